/*
 * Tests the queue that opens home popups one after another. Entries made by Item only write their
 * id to `opened`, so the order of opening can be read from that list without real popups in the
 * way. The tests hold the queue, mostly by marking the tutorial unfinished, add entries while it
 * waits, then release it and compare. An id that has once been opened is ignored for the rest of a
 * test, which is why the loops make fresh ids for each case.
 */
#include <limits>

#include "game/home/HomePopupController.h"
#include "game/ui/UiSeams.h"
#include "tests/game/home/HomeTestSupport.h"

namespace skarn::test {
namespace {

// One flag answers both questions about the tutorial. Changing it raises no event, so the queue
// learns of it only when something else makes it look.
class FakeTutorial : public orn::Controller, public ITutorialBridge {
public:
    std::string ID() const override { return "TutorialController"; }
    bool IsTutorialFinished(const std::string&) const override { return finished; }
    bool IsAllTutorialFinished() const override { return finished; }
    void ChooseAvatarForNewUser() override {}
    std::shared_ptr<orn::GUIFrameLogic> MakeTutorialMatchLoadingLogic() override { return nullptr; }
    bool finished = true;
};

class HomePopupTest : public HomeTest {
protected:
    // The home screen has to be Ready and on top, or the queue would hold back the entries of all
    // the tests.
    void SetUp() override {
        tutorial = gm().AddController(std::make_unique<FakeTutorial>());
        queue = gm().AddController(std::make_unique<HomePopupController>());
        OpenReady("ui_home", "ui_panel");
    }
    HomePopupItem Item(const std::string& id, std::int32_t category = 0, std::int32_t priority = 0) {
        // The id is captured by value because the action may run long after this call has
        // returned.
        return HomePopupItem(id, category, priority, [this, id] { opened.push_back(id); });
    }
    void Close(const std::string& id) {
        fm().Close(id);
        ASSERT_TRUE(StepUntil([&] {
            const FS s = StateOf(id);
            // Either state counts as closed, since a frame may be kept hidden or be gone
            // altogether.
            return s == FS::Hide || s == FS::Closed;
        })) << id;
    }
    // Opens what is waiting, one by one, as the popups it opens would close in turn.
    void Drain() {
        while (!queue->Items().empty()) {
            // Each pass must open or spend something, or the assertion ends the loop, which would
            // otherwise spin forever on a held queue. Both lists count, as an entry without an
            // action never reaches `opened`.
            const std::size_t before = opened.size() + queue->PopedItems().size();
            queue->Open();
            ASSERT_LT(before, opened.size() + queue->PopedItems().size()) << "the queue is held";
        }
    }

    FakeTutorial* tutorial = nullptr;
    HomePopupController* queue = nullptr;
    std::vector<std::string> opened;
};

TEST_F(HomePopupTest, AnIdWaitingOrOpenedIsIgnored) {
    EXPECT_GE(CountContaining("init HomePopupController"), 1);
    queue->Add(Item("mail_1"));
    // Nothing holds the queue, so Add opens the entry at once, with no call to Open.
    EXPECT_EQ(opened, (std::vector<std::string>{"mail_1"}));
    queue->Add(Item("mail_1"));
    // Holds the queue so that mail_2 stays waiting and its second Add meets a waiting entry, not
    // an opened one.
    tutorial->finished = false;
    queue->Add(Item("mail_2"));
    queue->Add(Item("mail_2"));
    EXPECT_EQ(queue->Items().size(), 1u);
    tutorial->finished = true;
    queue->Open();
    queue->Add(Item("mail_1"));
    queue->Add(Item("mail_2"));
    EXPECT_EQ(opened, (std::vector<std::string>{"mail_1", "mail_2"}));
    EXPECT_TRUE(queue->Items().empty());
}

TEST_F(HomePopupTest, EachConditionHoldsTheQueueUntilItClears) {
    struct Case {
        const char* name;
        std::function<void()> block;
        std::function<void()> release;
        bool nextFrame; // the entry opens on the frame after the release, not at once
    } cases[] = {
        {"another panel on top", [&] { OpenReady("ui_other", "ui_panel"); }, [&] { fm().Open("ui_home"); },
         false},
        // A screen asked over the home (the store, a chest show) is about to cover it.
        {"another panel opening", [&] { fm().Open(Info("ui_garage", "ui_panel")); },
         [&] {
             // Let the panel finish opening first, so that the home screen comes back over a Ready
             // panel.
             ASSERT_TRUE(StepUntil([&] { return StateOf("ui_garage") == FS::Ready; }));
             fm().Open("ui_home");
         },
         false},
        {"a popup shown", [&] { OpenReady("ui_some_popup", "ui_popup"); }, [&] { Close("ui_some_popup"); },
         true},
        {"a dialog shown", [&] { OpenReady("ui_some_dialog", "ui_dialog"); },
         [&] { Close("ui_some_dialog"); }, true},
        // Gone without a hide: the popup's end is its Closed state.
        {"a popup destroyed straight from Ready", [&] { OpenReady("ui_some_popup", "ui_popup"); },
         [&] {
             fm().Destroy("ui_some_popup");
             // Makes sure the popup skipped the hidden state, which is the point of this case.
             ASSERT_EQ(StateOf("ui_some_popup"), FS::Closed);
         },
         true},
        {"a popup opening", [&] { fm().Open(Info("ui_some_popup", "ui_popup")); },
         [&] {
             ASSERT_TRUE(StepUntil([&] { return StateOf("ui_some_popup") == FS::Ready; }));
             Close("ui_some_popup");
         },
         true},
        {"a tutorial running", [&] { tutorial->finished = false; },
         [&] {
             tutorial->finished = true;
             // The flag alone tells the queue nothing; the dialog's closing is what makes it check
             // its conditions again.
             OpenReady("ui_some_dialog", "ui_dialog");
             Close("ui_some_dialog");
         },
         true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh ids, "mail_0" to "mail_6", since a repeated one would be ignored.
        const std::string id = "mail_" + std::to_string(n++);
        c.block();
        queue->Add(Item(id));
        // Several frames, so that an entry that is only late by a frame isn't taken for a held
        // one.
        for (int i = 0; i < 3; ++i)
            th().Step();
        // `opened` keeps the ids of earlier cases, so only its last element matters here; it is
        // empty in the first case.
        EXPECT_TRUE(opened.empty() || opened.back() != id) << "held";
        c.release();
        if (c.nextFrame) th().Step();
        ASSERT_TRUE(StepUntil([&] { return !opened.empty() && opened.back() == id; }));
        EXPECT_TRUE(queue->Items().empty());
    }
}

TEST_F(HomePopupTest, TheLowerKeyOpensFirstAndEqualKeysKeepTheirOrder) {
    // The extremes catch a key or a comparison that overflows: MIN minus MAX doesn't fit in 32
    // bits, and neither would MAX raised by a category.
    constexpr std::int32_t MAX = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t MIN = std::numeric_limits<std::int32_t>::min();
    // Category and priority weigh together: category 1 with priority 0 opens before category 0
    // with priority 150. At equal priority the lower category goes first, as "c0min" before
    // "c1min" shows.
    struct Case {
        std::vector<std::tuple<const char*, std::int32_t, std::int32_t>> items; // id, category, priority
        std::vector<std::string> want;
    } cases[] = {
        {{{"p5", 0, 5}, {"p1", 0, 1}}, {"p1", "p5"}},
        {{{"c0p150", 0, 150}, {"c1p0", 1, 0}}, {"c1p0", "c0p150"}},
        {{{"first", 0, 7}, {"second", 0, 7}, {"third", 0, 7}}, {"first", "second", "third"}},
        {{{"max", 0, MAX}, {"min", 0, MIN}, {"max-1", 0, MAX - 1}}, {"min", "max-1", "max"}},
        {{{"c1max", 1, MAX}, {"c0min", 0, MIN}, {"c1min", 1, MIN}}, {"c0min", "c1min", "c1max"}},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(round);
        opened.clear();
        // Without this hold the first entry would open as soon as it is added, before there is
        // anything to sort.
        tutorial->finished = false;
        for (const auto& [id, cat, prio] : c.items)
            queue->Add(Item(std::to_string(round) + id, cat, prio));
        // Adding is over; Drain now calls Open itself, as the flag doesn't wake the queue.
        tutorial->finished = true;
        Drain();
        std::vector<std::string> want;
        for (const auto& w : c.want)
            want.push_back(std::to_string(round) + w);
        EXPECT_EQ(opened, want);
        ++round;
    }
}

TEST_F(HomePopupTest, AnEntryWithoutAnActionIsSpentAndAnActionMayAddAnother) {
    queue->Add(HomePopupItem("silent", 0, 0, nullptr));
    // With no action to run, the entry still leaves the queue and counts as opened, so it can't
    // block those behind it.
    ASSERT_EQ(queue->PopedItems().size(), 1u);
    EXPECT_EQ(queue->PopedItems()[0].Id(), "silent");
    queue->Add(HomePopupItem("chain", 0, 0, [this] {
        opened.push_back("chain");
        // Added from inside its own action: the entry already counts as opened, so this one is
        // dropped while "next" goes through.
        queue->Add(Item("chain"));
        queue->Add(Item("next"));
    }));
    EXPECT_EQ(opened, (std::vector<std::string>{"chain", "next"})) << "the running entry is not opened again";
}

} // namespace
} // namespace skarn::test
