/*
 * Builds a running interface around the chat controller's fixture and gives tests the means to
 * open the chat frame, step it and read back what it shows. SetUp registers the bundle store, lets
 * the base class bring up the app through MakeFactory, then hooks the app into the host's frames
 * and adds layers, templates and recording doubles. Tests call Open, advance with StepUntil or
 * Quiet, and look at the scene through Items, At, Active and ToastTexts. The doubles keep what
 * they were called with, and the presenter also writes to the fixture's journal.
 */
#pragma once
// The chat frame's world: the chat controller's (database, HTTP with the social world's profiles u2 and u3,
// the red-dot service) plus the interface: the authored layers, the shipped "ui_chat" template and the
// shared dialog and toast screens in the fake bundle store, driven by the host's frames. The chat world's
// HTTP routes answer validation and gift claims; a recording reward presenter, system-mail controller and
// top bar stand in for the screens above.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/ui/frames/GUIAppFactory.h"
#include "framework/ui/frames/GUIFrameLayer.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "game/chat/ui/ChatFrameLogic.h"
#include "game/chat/ui/ChatScrollViewitem.h"
#include "game/chat/ui/ChatTemplates.h"
#include "game/data/HomeStoreSeams.h"
#include "game/economy/SysMailController.h"
#include "game/rooms/RoomSeams.h"
#include "game/ui/UiFind.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"
#include "protocol/item_store.pb.h"
#include "tests/game/chat/ChatControllerFixture.h"
#include "tests/framework/core/support/Pump.h"
#include "server/chat/ChatRoutes.h"
#include "tests/game/rooms/ShowroomDoubles.h"
#include "tests/support/ui/FakeResMgr.h"
#include "tests/support/uikit/FakeBundleStore.h"
#include "tests/support/uikit/gui/CommonKit.h"
#include "tests/support/uikit/gui/GuiKit.h"
#include "tests/support/uikit/skarn/SharedScreens.h"

namespace skarn::test {

using FS = orn::GUIFrame::FrameState;

// Passes the fixture's res_ on by reference, so the fixture can reach the fake resource manager
// once the app has it made. The interface manager comes from MakeGUIMgrSlot and is not a fake.
class ChatFrameAppFactory : public ChatAppFactory {
public:
    explicit ChatFrameAppFactory(orn::testing::FakeResMgr*& res) : res_(res) {}
    std::unique_ptr<orn::IResSlot> MakeResMgr(orn::IDownloadSlot&) override {
        auto r = std::make_unique<orn::testing::FakeResMgr>();
        // The raw pointer is taken before ownership moves to the caller, so it is good only as
        // long as the caller keeps the manager.
        res_ = r.get();
        return r;
    }
    std::unique_ptr<orn::IGUIMgr> MakeGUIMgr() override { return orn::MakeGUIMgrSlot(); }

private:
    orn::testing::FakeResMgr*& res_;
};

// Holds copies of one call's arguments, so a test can read them after the call has returned.
struct PresentedRewards {
    std::vector<std::string> ids;
    bool hasBase = false;
    int trades = 0;
    std::string itemId;
    eng::Vector3 point;
};

class RecordingPresenter : public orn::Controller, public IRewardPresenter {
public:
    std::string ID() const override { return "StoreController"; }
    void OnPlayerGetNewRedeemers(const RedeemerDataList& rewards, const proto::BaseUserProperty& base,
                                 const std::string& itemId, eng::Vector3 screenPoint) override {
        PresentedRewards p;
        // A null reward is kept as an empty id, so the count and positions match the list that was
        // passed.
        for (const auto& r : rewards)
            p.ids.push_back(r ? r->ID : "");
        // Compares addresses, not contents: the shared default instance means no base was given,
        // while a separately built but empty message still counts as one.
        p.hasBase = &base != &proto::BaseUserProperty::default_instance();
        p.trades = base.trades_size();
        p.itemId = itemId;
        p.point = eng::Vector3(screenPoint.x, screenPoint.y, screenPoint.z);
        shown.push_back(p);
        journal->push_back("present");
    }
    std::vector<PresentedRewards> shown;
    // Must point to a journal before the first reward is presented, as it is used without a check;
    // SetUp sets it right after adding the presenter.
    std::vector<std::string>* journal = nullptr;
};

// Claims get no answer by themselves. The handler waits in pending until the test runs it, which
// lets a test look at the frame while a claim is still open.
class RecordingMails : public SysMailController {
public:
    using Answer = std::function<void(orn::HttpHandler& handler)>;
    void Claim(const std::string& setId, orn::HttpHandler handler) override {
        claims.push_back(setId);
        // Only the latest handler is kept, so a second claim replaces the first one, although both
        // ids stay in claims.
        pending = std::move(handler);
    }
    void ReadMail(const std::string& setId) override { reads.push_back(setId); }
    std::vector<std::string> claims;
    std::vector<std::string> reads;
    orn::HttpHandler pending;
};

class ChatFrameTest : public ChatControllerTest {
protected:
    void SetUp() override {
        orn::Logger::SetLevel(orn::Logger::LogLevel::Msg);
        guikit::RegisterGuiBuiltins();
        store_ = uikit::FakeBundleStore::Register("ui");
        ChatControllerTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function. Without this check
        // the lines below would go on with an app that may be missing and a null res_.
        if (HasFatalFailure()) return;
        eng::Host& host = eng::Host::Current();
        // The app is looked up anew in each phase, not captured, so a host frame without an app
        // does nothing.
        host.AddPhaseHook(eng::Phase::Update, [] {
            if (orn::App* app = orn::App::Instance()) app->Update();
        });
        host.AddPhaseHook(eng::Phase::OnGUI, [] {
            if (orn::App* app = orn::App::Instance()) app->OnGUI();
        });
        fm().Prepare(*orn::GUIFrameLayerConfig::LoadBuiltin());
        // A template takes two steps: the store holds it under its name, and the resource manager
        // maps that name to the store's bundle. The loop below does the same for the shared
        // screens.
        store_->Add(ChatTemplates::ASSET, ChatTemplates::Chat());
        res_->AddAsset(std::string(ChatTemplates::ASSET), store_->bundle());
        for (const uikit::Tpl& t : {skarnkit::CommonDialog(), guikit::ToastScreen(), guikit::ToastItem(),
                                    skarnkit::RedeemerItemTpl()}) {
            store_->Add(t);
            res_->AddAsset(t.assetName(), store_->bundle());
        }
        routes = std::make_unique<ChatRoutes>(*server);
        // The manager takes ownership and hands back a plain pointer, so presenter, sysmail and
        // topBar are borrowed and must not be deleted here.
        presenter = gm().AddController(std::make_unique<RecordingPresenter>());
        presenter->journal = &journal;
        sysmail = gm().AddController(std::make_unique<RecordingMails>());
        topBar = gm().AddView(std::make_unique<RecordingTopBarView>());
    }
    void TearDown() override {
        ChatControllerTest::TearDown();
        routes.reset();
    }
    std::shared_ptr<orn::AppFactory> MakeFactory() override {
        return std::make_shared<ChatFrameAppFactory>(res_);
    }

    orn::GUIFrameMgr& fm() { return orn::GUIMgr::Instance()->GUIFrameMgr(); }
    FS StateOf(const std::string& id) {
        orn::GUIFrame* f = fm().GetFrame(id);
        // A frame that was never created reads as Closed, so callers need no separate null check.
        return f ? f->State() : FS::Closed;
    }
    // Host frames until `pred` holds: at least `frames`, then on while an answer is on its way, until both
    // clocks have passed 10 s (the chat's own timers run on the host's).
    bool StepUntil(const std::function<bool()>& pred, int frames = 60) {
        return orn::testing::PumpUntil(th().clock(), pred, [this] { th().Step(); },
                                       orn::testing::PumpBound::AtLeastFrames(frames, 10000));
    }
    // Frames with a little real time between them, for answers that must not come.
    void Quiet(int n = 20) {
        for (int i = 0; i < n; ++i) {
            th().Step();
            // The default of 20 rounds gives at least 100 ms of real time, in which a late answer
            // from the server's side could still show up.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ChatFrameLogic* Logic() {
        orn::GUIFrame* f = fm().GetFrame(ChatFrameLogic::ID);
        // Gives null both when the frame does not exist and when its logic is of another type.
        return f ? dynamic_cast<ChatFrameLogic*>(f->Logic()) : nullptr;
    }
    eng::SceneObject* Root() {
        orn::GUIFrame* f = fm().GetFrame(ChatFrameLogic::ID);
        return f ? f->Root() : nullptr;
    }
    template <class T> T* At(const std::string& path) { return ui::FindComp<T>(Root(), path); }
    eng::SceneObject* Obj(const std::string& path) { return ui::FindObj(Root(), path); }
    bool Active(const std::string& path) {
        eng::SceneObject* o = Obj(path);
        // A missing object counts as inactive. The flag is the object's own, so a hidden parent
        // does not make this false.
        return o != nullptr && o->activeSelf();
    }

    // Opens the frame for `uid` and waits until it is shown and its selection was made.
    ChatFrameLogic* Open(const std::string& uid) {
        ChatFrameLogic::OpenFrame(uid);
        EXPECT_TRUE(StepUntil([&] { return StateOf(ChatFrameLogic::ID) == FS::Ready; }));
        // An empty uid stands for the "system" conversation, so Open("") waits for that selection
        // and, below, for the System options.
        EXPECT_TRUE(StepUntil([&] { return c().GetSelectedUid() == (uid.empty() ? "system" : uid); }));
        // The options follow once the controller has refreshed the frame for the selection.
        const char* options = uid.empty() ? "center/right/options/System" : "center/right/options/Player";
        EXPECT_TRUE(StepUntil([&] {
            // The root is fetched again on each try, and the wait ends only when the options are
            // active and the controller has messages for the selection.
            eng::SceneObject* o = Root() ? ui::FindObj(Root(), options) : nullptr;
            return o != nullptr && o->activeSelf() && c().Messages(uid.empty() ? "system" : uid) != nullptr;
        }));
        Settle();
        th().Step(3);
        return Logic();
    }

    // The shown message objects, in display order.
    std::vector<ChatScrollViewitem*> Items() {
        std::vector<ChatScrollViewitem*> out;
        ChatFrameLogic* l = Logic();
        eng::SceneObject* content = l ? l->ScrollViewContent() : nullptr;
        if (content == nullptr) return out;
        eng::Transform* t = content->transform();
        for (int i = 0; i < t->childCount(); ++i) {
            eng::SceneObject* o = t->GetChild(i)->sceneObject();
            // An object marked for destruction can still hang under the content, and counting it
            // would show messages that are already on their way out.
            if (o->IsDestroyPending()) continue;
            // A child without the component adds a null entry, so tests should check an item
            // before using it.
            out.push_back(o->GetComponent<ChatScrollViewitem>());
        }
        return out;
    }
    static std::shared_ptr<ChatMessage> Pm(std::int64_t id, std::int64_t ts, const std::string& from,
                                           const std::string& to, const std::string& text = "text") {
        return std::make_shared<ChatMessage>(Msg(id, ts, from, to, text));
    }
    static bool TimeShown(const ChatScrollViewitem* item) {
        // False also for a null item or one without a time label, so a true result proves the
        // label is there and switched on.
        return item != nullptr && item->time && item->time->sceneObject()->activeSelf();
    }
    std::vector<std::string> ToastTexts() {
        std::vector<std::string> out;
        orn::GUIFrame* f = fm().GetFrame("ui_common_toast");
        if (f == nullptr || f->Root() == nullptr) return out;
        // A std::function is used because the walk calls itself by name. Parents come before their
        // children, and inactive objects are not skipped, so hidden texts are listed too.
        std::function<void(eng::Transform*)> walk = [&](eng::Transform* t) {
            if (auto* txt = t->sceneObject()->GetComponent<eng::Text>(); txt && !txt->text().empty())
                out.push_back(txt->text());
            for (int i = 0; i < t->childCount(); ++i)
                walk(t->GetChild(i));
        };
        walk(f->Root()->transform());
        return out;
    }

    std::shared_ptr<uikit::FakeBundleStore> store_;
    // Null until the app factory has made the resource manager, which then belongs to the app
    // side.
    orn::testing::FakeResMgr* res_ = nullptr;
    std::unique_ptr<ChatRoutes> routes;
    RecordingPresenter* presenter = nullptr;
    RecordingMails* sysmail = nullptr;
    RecordingTopBarView* topBar = nullptr;
    // Shared with the presenter, which adds "present" at each call; a test that adds its own
    // entries can check the order of events.
    std::vector<std::string> journal;
};

} // namespace skarn::test
