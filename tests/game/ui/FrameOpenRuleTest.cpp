// The rule of an open that cannot happen now, on the real frame manager with the authored layers: it is
// shown later, once, with its own data; only one whose own frame was destroyed before its show is dropped,
// with a warning. Fixed sequences that each once lost or misplaced an open, then random programs of
// opens, closes, destroys and transitions checked against that rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "framework/core/time/CoroutineMgr.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "game/ui/FrameOpenQueue.h"
#include "tests/support/ui/GuiFixture.h"
#include "tests/support/uikit/gui/GuiKit.h"

namespace skarn::test {
namespace {

using FS = orn::GUIFrame::FrameState;
using CT = orn::GUIFrameClosedType;

// A screen's data: which ask it shows.
class DataLogic : public orn::GUIFrameLogic {
public:
    int data = -1;
};

class FrameOpenRuleTest : public orn::testing::GuiFixture {
protected:
    FrameOpenRuleTest() {
        Prepare(*orn::GUIFrameLayerConfig::LoadBuiltin());
        for (const char* id : {"s_plain", "s_other", "s_third"})
            AddScreen(guikit::Popup(id));
        for (const char* id : {"s_anim", "s_anim2"})
            AddScreen(guikit::Popup(id, true));
        handler_ = fm().AddStateChangedHandler([this](const orn::GUIFrameInfoPtr& info, FS s) {
            if (info && s == FS::TransitionIn) shows.push_back(info);
            if (onState) onState(info, s);
        });
    }
    void TearDown() override {
        fm().RemoveStateChangedHandler(handler_);
        onState = nullptr;
        GuiFixture::TearDown();
    }

    orn::GUIFrameInfoPtr New(const std::string& id, const char* layer, CT closed, int data = -1) {
        auto logic = std::make_shared<DataLogic>();
        logic->data = data;
        return Info(id, layer, logic, closed);
    }
    FS StateOf(const std::string& id) {
        orn::GUIFrame* f = fm().GetFrame(id);
        return f ? f->State() : FS::Closed;
    }
    bool StepTo(const std::string& id, FS s, int frames = 30) {
        return th().StepUntil([&] { return StateOf(id) == s; }, frames);
    }
    bool ShowsOf(const orn::GUIFrameInfoPtr& info, std::size_t n) const {
        std::size_t k = 0;
        for (const auto& s : shows)
            k += s == info ? 1 : 0;
        return k == n;
    }
    // Lines that say an open was refused or lost.
    std::vector<std::string> Refusals() {
        std::vector<std::string> out;
        for (const auto& kind : {eng::LogKind::Warning, eng::LogKind::Error})
            for (const std::string& l : th().Lines(kind))
                for (const char* bad : {"Opening,u should not open", "why pre-add", "frame is null to show",
                                        "duplicate gui frame", "non-top frame", "not in proper state",
                                        "open dropped", "queued reopen", "not ready,u should not close"})
                    if (l.find(bad) != std::string::npos) out.push_back(l);
        return out;
    }

    std::vector<orn::GUIFrameInfoPtr> shows;
    std::function<void(const orn::GUIFrameInfoPtr&, FS)> onState;

private:
    orn::GUIFrameMgr::HandlerId handler_ = 0;
};

TEST_F(FrameOpenRuleTest, TwoDescriptorsOfAReusedScreenEachShowTheirOwnData) {
    // Another popup holds the layer while both are asked.
    fm().Open(New("s_other", "ui_popup", CT::Destroy));
    auto first = New("s_plain", "ui_popup", CT::Deactive, 1);
    auto second = New("s_plain", "ui_popup", CT::Deactive, 2);
    int firstRuns = 0, secondRuns = 0;
    frames::OpenWhenFree(first, [&] { ++firstRuns; });
    frames::OpenWhenFree(second, [&] { ++secondRuns; });
    ASSERT_TRUE(StepTo("s_other", FS::Ready));
    fm().Close("s_other", nullptr, true);
    ASSERT_TRUE(StepTo("s_plain", FS::Ready));
    EXPECT_EQ(fm().GetFrame("s_plain")->FrameInfo(), first);
    fm().Close("s_plain", nullptr, true);
    ASSERT_TRUE(th().StepUntil([&] { return frames::WaitingOpens() == 0 && StateOf("s_plain") == FS::Ready; }));
    EXPECT_EQ(fm().GetFrame("s_plain")->FrameInfo(), second) << "the second ask shows its own descriptor";
    EXPECT_EQ(firstRuns, 1);
    EXPECT_EQ(secondRuns, 1);
    EXPECT_TRUE(ShowsOf(first, 1));
    EXPECT_TRUE(ShowsOf(second, 1));
    EXPECT_EQ(Refusals(), std::vector<std::string>{});
}

TEST_F(FrameOpenRuleTest, AnAskInTheFrameOfTheSameScreensCloseShows) {
    // Opened straight through the frame manager, so the queue never saw it live.
    fm().Open(New("s_plain", "ui_popup", CT::Destroy));
    ASSERT_TRUE(StepTo("s_plain", FS::Ready));
    fm().Close("s_plain", nullptr, true); // ends at once: destroyed, its removal still pending
    auto next = New("s_plain", "ui_popup", CT::Destroy);
    int runs = 0;
    frames::OpenWhenFree(next, [&] { ++runs; });
    ASSERT_TRUE(th().StepUntil([&] { return StateOf("s_plain") == FS::Ready; }, 30));
    EXPECT_EQ(fm().GetFrame("s_plain")->FrameInfo(), next);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Refusals(), std::vector<std::string>{});
}

TEST_F(FrameOpenRuleTest, AScreenShownAndFreedWithoutTheQueueLeavesItsIdFree) {
    auto info = New("s_plain", "ui_popup", CT::Destroy);
    frames::OpenWhenFree(info);
    ASSERT_TRUE(StepTo("s_plain", FS::Ready));
    // Closed without going back, so its descriptor stays on the layer's stack; freed a frame later.
    fm().Close("s_plain", nullptr, false);
    th().Step(3);
    ASSERT_EQ(fm().GetFrame("s_plain"), nullptr);
    auto again = New("s_plain", "ui_popup", CT::Destroy);
    int runs = 0;
    frames::OpenWhenFree(again, [&] { ++runs; });
    ASSERT_TRUE(th().StepUntil([&] { return runs == 1; }, 30)) << "the id is not on its way for good";
    EXPECT_EQ(frames::WaitingOpens(), 0u);
    EXPECT_EQ(Refusals(), std::vector<std::string>{});
}

TEST_F(FrameOpenRuleTest, AReopenAskedAsTheScreenHidesShowsIt) {
    auto info = New("s_plain", "ui_popup", CT::Deactive);
    frames::OpenWhenFree(info);
    ASSERT_TRUE(StepTo("s_plain", FS::Ready));
    int runs = 0;
    bool asked = false;
    onState = [&](const orn::GUIFrameInfoPtr& i, FS s) {
        if (i == info && s == FS::Hide && !asked) {
            asked = true;
            frames::OpenWhenFree("s_plain", [&] { ++runs; });
        }
    };
    shows.clear();
    fm().Close("s_plain", nullptr, false);
    ASSERT_TRUE(th().StepUntil([&] { return runs == 1; }, 30)) << "the reopen is not released by the close";
    EXPECT_TRUE(StepTo("s_plain", FS::Ready));
    EXPECT_TRUE(ShowsOf(info, 1));
    EXPECT_EQ(frames::WaitingOpens(), 0u);
    EXPECT_EQ(Refusals(), std::vector<std::string>{});
}

TEST_F(FrameOpenRuleTest, AnOpenWaitingOnATopDestroyedMidCloseStillShows) {
    fm().Open(New("s_anim", "ui_popup", CT::Destroy));
    ASSERT_TRUE(StepTo("s_anim", FS::Ready));
    auto next = New("s_plain", "ui_popup", CT::Destroy);
    int runs = 0;
    frames::OpenWhenFree(next, [&] { ++runs; });
    // The open closes the top first; the top goes for good halfway through its close.
    ASSERT_TRUE(StepTo("s_anim", FS::TransitionOut, 5));
    fm().Destroy("s_anim");
    ASSERT_TRUE(th().StepUntil([&] { return runs == 1; }, 30));
    EXPECT_TRUE(StepTo("s_plain", FS::Ready));
    EXPECT_EQ(fm().GetFrame("s_plain")->FrameInfo(), next);
    EXPECT_EQ(Refusals(), std::vector<std::string>{});
}

TEST_F(FrameOpenRuleTest, AGoBackOvertakenByAnotherScreenLeavesAStackThatCloses) {
    orn::GUIFrameLayer* popup = Layer("ui_popup");
    auto below = New("s_plain", "ui_popup", CT::Deactive);
    frames::OpenWhenFree(below);
    ASSERT_TRUE(StepTo("s_plain", FS::Ready));
    frames::OpenWhenFree(New("s_anim", "ui_popup", CT::Destroy));
    ASSERT_TRUE(StepTo("s_anim", FS::Ready));
    th().Step(); // its open leaves the layer's slot
    // Going back from the animated top; another screen is asked while it closes and comes in first.
    fm().Close("s_anim", nullptr, true);
    auto over = New("s_other", "ui_popup", CT::Destroy);
    frames::OpenWhenFree(over);
    ASSERT_TRUE(th().StepUntil([&] { return fm().GetFrame("s_anim") == nullptr; }, 30));
    th().Step(5);
    ASSERT_EQ(StateOf("s_other"), FS::Ready);
    ASSERT_NE(fm().GetTopFrameInReady(popup), nullptr);
    EXPECT_EQ(fm().GetTopFrameInReady(popup)->FrameInfo(), over) << "the Ready screen is the stack's top";
    // Each screen closes in turn, back to the one below.
    fm().Close("s_other", nullptr, true);
    ASSERT_TRUE(StepTo("s_plain", FS::Ready));
    fm().Close("s_plain", nullptr, true);
    ASSERT_TRUE(StepTo("s_plain", FS::Hide));
    EXPECT_EQ(Refusals(), std::vector<std::string>{});
}

TEST_F(FrameOpenRuleTest, AnOpenOfAnIdWhoseFrameWentBeforeItsShowIsDroppedWithAWarning) {
    auto info = New("s_plain", "ui_popup", CT::Deactive);
    frames::OpenWhenFree(info);
    ASSERT_TRUE(StepTo("s_plain", FS::Ready));
    fm().Close("s_plain", nullptr, false);
    ASSERT_TRUE(StepTo("s_plain", FS::Hide));
    // Shown again once the animated top has closed; the screen goes for good before that.
    fm().Open(New("s_anim", "ui_popup", CT::Destroy));
    ASSERT_TRUE(StepTo("s_anim", FS::Ready));
    int runs = 0;
    frames::OpenWhenFree("s_plain", [&] { ++runs; });
    ASSERT_TRUE(StepTo("s_anim", FS::TransitionOut, 5));
    fm().Destroy("s_plain");
    ASSERT_TRUE(th().StepUntil([&] { return fm().GetFrame("s_anim") == nullptr; }, 30));
    th().Step(3);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(fm().GetFrame("s_plain"), nullptr);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "open dropped, its frame destroyed before its show:s_plain"));
    EXPECT_EQ(frames::WaitingOpens(), 0u);
}

// ---------------------------------------------------------------- the windows of one frame's phases

TEST_F(FrameOpenRuleTest, ACloseEndingInsideTheUpdateWalkDoesNotLoseTheNextOpenOfItsId) {
    // The logic closes its own screen from its Update and asks for the next one of its id at once.
    class SelfClosing : public DataLogic {
    public:
        std::function<void()> onUpdate;
        void Update() override {
            if (auto f = std::move(onUpdate)) f();
        }
    };
    for (const char* layer : {"ui_popup", "ui_floating_panel"}) {
        SCOPED_TRACE(layer);
        th().ClearLines();
        auto logic = std::make_shared<SelfClosing>();
        auto first = Info("s_plain", layer, logic, CT::Destroy);
        frames::OpenWhenFree(first);
        ASSERT_TRUE(StepTo("s_plain", FS::Ready));
        auto next = New("s_plain", layer, CT::Destroy);
        int runs = 0;
        logic->onUpdate = [&] {
            fm().Close("s_plain", nullptr, false);
            frames::OpenWhenFree(next, [&] { ++runs; });
        };
        ASSERT_TRUE(th().StepUntil([&] { return runs == 1; }, 30));
        EXPECT_TRUE(StepTo("s_plain", FS::Ready));
        EXPECT_EQ(fm().GetFrame("s_plain")->FrameInfo(), next);
        EXPECT_EQ(Refusals(), std::vector<std::string>{});
        fm().Close("s_plain", nullptr, false);
        fm().ClearOpenFrameInfoStack(layer);
        th().Step(3);
    }
}

TEST_F(FrameOpenRuleTest, TwoOpensOfOneIdOnALayerWithoutAStackShowInOrder) {
    // A Ready screen of another id holds the layer; the open closes it first (an animated close).
    frames::OpenWhenFree(New("s_anim", "ui_floating_panel", CT::Destroy));
    ASSERT_TRUE(StepTo("s_anim", FS::Ready));
    auto first = New("s_plain", "ui_floating_panel", CT::Destroy);
    auto second = New("s_plain", "ui_floating_panel", CT::Destroy);
    std::vector<int> order;
    frames::OpenWhenFree(first, [&] { order.push_back(1); });
    frames::OpenWhenFree(second, [&] { order.push_back(2); });
    ASSERT_TRUE(StepTo("s_plain", FS::Ready));
    EXPECT_EQ(fm().GetFrame("s_plain")->FrameInfo(), first);
    fm().Close("s_plain", nullptr, false);
    ASSERT_TRUE(th().StepUntil([&] { return order.size() == 2; }, 30));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_TRUE(StepTo("s_plain", FS::Ready));
    EXPECT_EQ(fm().GetFrame("s_plain")->FrameInfo(), second);
    EXPECT_EQ(Refusals(), std::vector<std::string>{});
}

TEST_F(FrameOpenRuleTest, OpensWaitingWhenTheRoutineManagerIsReplacedStillOpen) {
    fm().Open(New("s_other", "ui_popup", CT::Destroy));
    int runs = 0;
    frames::OpenWhenFree(New("s_plain", "ui_popup", CT::Destroy), [&] { ++runs; });
    ASSERT_EQ(frames::WaitingOpens(), 1u);
    // The pump waits on this routine manager, which goes; a new one takes its place.
    orn::CoroutineMgr::DeInit();
    th().Step();
    orn::CoroutineMgr::Init();
    frames::OpenWhenFree(New("s_third", "ui_popup", CT::Destroy), [&] { ++runs; });
    ASSERT_TRUE(StepTo("s_other", FS::Ready));
    fm().Close("s_other", nullptr, false);
    ASSERT_TRUE(th().StepUntil([&] { return runs == 1; }, 30)) << "the pump is scheduled on the new manager";
    fm().Close("s_plain", nullptr, false);
    ASSERT_TRUE(th().StepUntil([&] { return runs == 2; }, 30));
    EXPECT_EQ(frames::WaitingOpens(), 0u);
}

// ---------------------------------------------------------------- random programs against the rule

// One ask and what the rule expects of it.
struct Ask {
    orn::GUIFrameInfoPtr info;
    std::string layer;
    int runs = 0;
    bool badShow = false;  // its callback ran while another descriptor's frame was showing
    bool mayDrop = false;  // its own frame was destroyed before its show
    int showIndex = -1;    // position among the layer's shows
    std::size_t order = 0; // its place in asking order: a joined ask takes the place of the one it joined
};

class FrameOpenModelTest : public FrameOpenRuleTest {
protected:
    static constexpr const char* LAYERS[] = {"ui_panel", "ui_popup", "ui_dialog"};
    static constexpr const char* IDS[] = {"s_plain", "s_other", "s_anim", "s_anim2"};

    // A new screen each time (the shape of info popups and reveals).
    void AskNew(const std::string& id, const char* layer, CT closed) {
        auto info = New(id, layer, closed, static_cast<int>(asks.size()));
        Watch(info, layer);
    }
    // A reused screen: shown again by id when it exists and is not on show, its waiting ask joined, else
    // a new descriptor (the shape of the chest popup).
    void AskReused(const std::string& id, const char* layer) {
        if (orn::GUIFrame* f = fm().GetFrame(id)) {
            if (f->State() == FS::Hide || f->State() == FS::Loaded) Watch(f->FrameInfo(), layer, true);
            return;
        }
        if (orn::GUIFrameInfoPtr asked = frames::AskedOpen(id)) {
            Watch(asked, asked->Layer->Name().c_str());
            return;
        }
        Watch(New(id, layer, CT::Deactive), layer);
    }
    void Watch(const orn::GUIFrameInfoPtr& info, const std::string& layer, bool byId = false) {
        const std::size_t k = asks.size();
        asks.push_back(Ask{info, layer});
        asks[k].order = k;
        for (std::size_t j = 0; j < k; ++j)
            if (asks[j].info == info && asks[j].runs == 0 && !asks[j].mayDrop) {
                asks[k].order = asks[j].order;
                break;
            }
        auto cb = [this, k, gen = generation] {
            if (gen != generation) return; // an earlier program's
            Ask& a = asks[k];
            ++a.runs;
            orn::GUIFrame* f = fm().GetFrame(a.info->ID);
            if (f == nullptr || f->FrameInfo() != a.info || f->State() != FS::TransitionIn) a.badShow = true;
            a.showIndex = layerShows[a.layer]++;
        };
        if (byId)
            frames::OpenWhenFree(info->ID, cb);
        else
            frames::OpenWhenFree(info, cb);
    }

    std::vector<Ask> asks;
    std::map<std::string, int> layerShows;
    unsigned generation = 0;

    void RunProgram(unsigned seed) {
        ++generation;
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        onState = [this](const orn::GUIFrameInfoPtr& info, FS s) {
            if (s != FS::Closed || !info) return;
            for (Ask& a : asks)
                if (a.info == info && a.runs == 0) a.mayDrop = true;
        };
        for (int step = 0; step < 30; ++step) {
            const char* layer = LAYERS[pick(3)];
            const std::string id = std::string(IDS[pick(4)]) + "_" + layer;
            const int op = pick(6);
            switch (op) {
            case 0:
                AskNew(id, layer, CT::Destroy);
                break;
            case 1:
                AskReused(id, layer);
                break;
            case 2:
            case 3:
                if (orn::GUIFrame* top = fm().GetTopFrameInReady(fm().GetGUIFrameLayer(layer)))
                    fm().Close(top->FrameInfo()->ID, nullptr, pick(2) == 0);
                break;
            case 4:
                if (pick(3) == 0) fm().Destroy(id);
                break;
            default:
                th().Step(1 + pick(3));
                break;
            }
        }
        // Every ask gets its show: the screens are closed in turn until nothing waits or moves.
        for (int round = 0; round < 400; ++round) {
            th().Step();
            bool busy = frames::WaitingOpens() > 0;
            for (const char* layer : LAYERS) {
                orn::GUIFrameLayer* l = fm().GetGUIFrameLayer(layer);
                busy = busy || fm().HasOpeningFrame(l);
                if (orn::GUIFrame* top = fm().GetTopFrameInReady(l)) {
                    busy = true;
                    fm().Close(top->FrameInfo()->ID, nullptr, false);
                }
            }
            if (!busy) break;
        }
        onState = nullptr;
    }
};

TEST_F(FrameOpenModelTest, RandomProgramsKeepTheRule) {
    // Screens of each id on each layer, half of them with an animated transition.
    for (const char* layer : LAYERS) {
        for (const char* id : IDS) {
            const std::string name = std::string(id) + "_" + layer;
            AddScreen(guikit::Popup(name, std::string(id).find("anim") != std::string::npos));
        }
    }
    for (unsigned seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        asks.clear();
        layerShows.clear();
        th().ClearLines();
        RunProgram(seed);
        ASSERT_EQ(frames::WaitingOpens(), 0u) << "nothing waits at the end";
        std::map<std::string, std::vector<std::pair<std::size_t, int>>> byLayer; // asking order, show
        for (std::size_t k = 0; k < asks.size(); ++k) {
            const Ask& a = asks[k];
            SCOPED_TRACE("ask " + std::to_string(k) + " " + a.info->ID);
            if (a.runs == 0) {
                EXPECT_TRUE(a.mayDrop) << "only an ask whose own frame went before its show is dropped";
                continue;
            }
            EXPECT_EQ(a.runs, 1) << "each ask's callback runs once";
            EXPECT_FALSE(a.badShow) << "its callback runs at the show of its own descriptor";
            byLayer[a.layer].push_back({a.order, a.showIndex});
        }
        for (auto& [layer, seen] : byLayer) {
            std::stable_sort(seen.begin(), seen.end(),
                             [](const auto& x, const auto& y) { return x.first < y.first; });
            for (std::size_t i = 1; i < seen.size(); ++i)
                EXPECT_LT(seen[i - 1].second, seen[i].second)
                    << "shows follow asking order on " << layer << ": ask " << seen[i].first;
        }
        // The only lines allowed are the drops of asks whose own frame went.
        for (const std::string& l : Refusals())
            EXPECT_TRUE(l.find("open dropped") != std::string::npos ||
                        l.find("queued reopen of a destroyed frame dropped") != std::string::npos)
                << "no refusal line: " << l;
        if (HasFailure()) break;
        // A clean slate for the next program.
        fm().GCFrames();
        for (const char* layer : LAYERS)
            fm().ClearOpenFrameInfoStack(layer);
        th().Step(3);
    }
}

} // namespace
} // namespace skarn::test
