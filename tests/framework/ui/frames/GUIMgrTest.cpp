// The GUI root's orders, UI messages, the message sender and the manager's shutdown.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/core/app/App.h"
#include "framework/core/events/EventMgr.h"
#include "framework/ui/frames/GUIMsgSender.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/time/Time.h"
#include "platform/engine/ui/Selectable.h"
#include "tests/framework/ui/frames/RecLogic.h"
#include "tests/support/ui/GuiFixture.h"
#include "tests/support/uikit/gui/GuiKit.h"

namespace orn::testing {
namespace {

using FS = GUIFrame::FrameState;

// Start only records, while Update and Shutdown record first and then run the real GUIMsgMgr code.
// Messages are therefore still dispatched and dropped as usual, and a journal line marks when each
// call began.
class RecMsgMgr : public GUIMsgMgr {
public:
    explicit RecMsgMgr(Journal& j) : j_(j) {}
    void Start() override { j_.push_back("msg.Start"); }
    void Update() override {
        j_.push_back("msg.Update");
        GUIMsgMgr::Update();
    }
    void Shutdown() override {
        j_.push_back("msg.Shutdown");
        GUIMsgMgr::Shutdown();
    }

private:
    Journal& j_;
};

class RecActorMgr : public GUIActorMgr {
public:
    // The manager is held as a reference to a pointer because this object is built before the
    // GUIMgr that receives it. The test fills in the pointer after construction, and must do so
    // before Start, which dereferences it.
    RecActorMgr(Journal& j, GUIMgr*& gui) : j_(j), gui_(gui) {}
    void Start() override {
        // The overlay root serves as evidence of order: if it exists when this runs, the frame
        // manager has already been started.
        j_.push_back(gui_->GUIFrameMgr().ScreenOverlayRoot() ? "actor.Start(after frames)" : "actor.Start");
    }
    void Update() override { j_.push_back("actor.Update"); }
    void OnGUI() override { j_.push_back("actor.OnGUI"); }
    void Shutdown() override { j_.push_back("actor.Shutdown"); }

private:
    Journal& j_;
    GUIMgr*& gui_;
};

// Writes to the same journal as the recording managers, so the calls of a frame can be placed
// between theirs.
class LoggingLogic : public GUIFrameLogic {
public:
    explicit LoggingLogic(Journal& j) : j_(j) {}
    void Update() override { j_.push_back("frame.Update"); }
    void OnGUI() override { j_.push_back("frame.OnGUI"); }
    void OnDestroy() override { j_.push_back("frame.OnDestroy"); }

private:
    Journal& j_;
};

class GUIMgrTest : public GuiFixture {
protected:
    GUIMgrTest() {
        PrepareTestLayers();
        AddScreen(guikit::FullScreen("ui_a"));
        AddScreen(guikit::FullScreen("ui_b"));
    }
    // Gives up after 20 steps. A frame that is not there yet counts as "not in this state", so it
    // may be called before the frame exists.
    bool StepTo(GUIFrameMgr& m, const std::string& id, FS state) {
        return th().StepUntil([&] { return m.GetFrame(id) && m.GetFrame(id)->State() == state; }, 20);
    }

public:
    // Public because a test body is a class derived from GUIMgrTest, and C++ does not let it form
    // &GUIMgrTest::Ignore from a protected member.
    void Ignore(const Event&) {}

protected:
    Journal j;
};

TEST_F(GUIMgrTest, StartUpdateOnGUIAndShutdownRunTheirManagersInOrder) {
    GUIMgr* self = nullptr;
    GUIMgr gui(std::make_unique<RecMsgMgr>(j), std::make_unique<RecActorMgr>(j, self));
    self = &gui;
    gui.Start();
    // RecMsgMgr would have written "msg.Start", so the single line also proves that GUIMgr::Start
    // does not call it.
    EXPECT_EQ(j, (Journal{"actor.Start(after frames)"})) << "the message manager needs no start";
    GUIFrameMgr& m = gui.GUIFrameMgr();
    m.Prepare(MakeConfig(TestLayers()));
    auto info = std::make_shared<GUIFrameInfo>();
    info->ID = "ui_a";
    info->Layer = m.GetGUIFrameLayer("multi");
    info->Logic = std::make_shared<LoggingLogic>(j);
    m.Open(info);
    ASSERT_TRUE(th().StepUntil(
        [&] {
            // This manager is a local one, so the test drives its Update by hand on each step
            // until the load has finished.
            gui.Update();
            return m.GetFrame("ui_a")->State() == FS::Ready;
        },
        10));
    // The waiting loop above has already written update lines, which would spoil the comparison of
    // a single round.
    j.clear();
    gui.Update();
    gui.OnGUI();
    EXPECT_EQ(j, (Journal{"msg.Update", "frame.Update", "actor.Update", "frame.OnGUI", "actor.OnGUI"}));
    j.clear();
    gui.Shutdown();
    // The frame goes last, so its OnDestroy runs after the message and actor managers have been
    // shut down.
    EXPECT_EQ(j, (Journal{"msg.Shutdown", "actor.Shutdown", "frame.OnDestroy"}));
}

TEST_F(GUIMgrTest, NothingRunsForAManagerThatIsGone) {
    // Declared outside the block because the load callback refers to it and the steps that follow
    // run after the manager is destroyed.
    bool loaded = false;
    {
        GUIMgr gui;
        gui.Start();
        GUIFrameMgr& m = gui.GUIFrameMgr();
        m.Prepare(MakeConfig(TestLayers()));
        auto a = std::make_shared<GUIFrameInfo>();
        a->ID = "ui_a";
        a->Layer = m.GetGUIFrameLayer("multi");
        a->Logic = std::make_shared<NullGUIFrameLogic>();
        m.Load(a, [&] { loaded = true; });
        gui.Shutdown();
    }
    th().Step(3); // the load result arrives for a frame that is gone
    EXPECT_FALSE(loaded);
    EXPECT_EQ(res().RefCount("ui_a.prefab"), 0);
}

// Covers the queue rules: a message sent by a handler joins the running loop, the first handler of
// an id wins, and unregistering takes effect for messages already queued.
TEST_F(GUIMgrTest, MessagesAreHandledInOneLoopUntilTheQueueIsEmpty) {
    GUIMsgMgr& msgs = gui().GUIMsgMgr();
    msgs.RegisterHandler("a", [&](const GUIMsgPtr& m) {
        j.push_back("a:" + m->Type);
        // Handling "1" queues "2" while Update is running. The single Update call below yields a:1
        // and a:2 and leaves the queue empty.
        if (m->Type == "1") msgs.SendMsg(std::make_shared<GUIMsg>("a", "2", nullptr));
    });
    // The second registration only logs a warning. The first handler stays in place, so "second
    // handler" never reaches the journal.
    msgs.RegisterHandler("a", [&](const GUIMsgPtr&) { j.push_back("second handler"); });
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "duplicate msg: a"));
    msgs.SendMsg(nullptr);
    msgs.SendMsg(std::make_shared<GUIMsg>("a", "1", nullptr));
    msgs.Update();
    EXPECT_EQ(j, (Journal{"a:1", "a:2"}));
    EXPECT_EQ(msgs.QueueSize(), 0u);

    j.clear();
    msgs.RegisterHandler("stop", [&](const GUIMsgPtr&) {
        j.push_back("stop");
        // Of the four queued messages a, stop, a, a, the first two are handled. The last two then
        // find no handler and give one "unknown msg: a" warning each.
        msgs.UnRegisterHandler("a");
    });
    for (const char* id : {"a", "stop", "a", "a"})
        msgs.SendMsg(std::make_shared<GUIMsg>(id, "x", nullptr));
    msgs.Update();
    EXPECT_EQ(j, (Journal{"a:x", "stop"}));
    auto w = Warnings();
    EXPECT_EQ(std::count(w.begin(), w.end(), "unknown msg: a"), 2);
    EXPECT_FALSE(msgs.IsMsgRegistered("a"));
    EXPECT_TRUE(msgs.IsMsgRegistered("stop"));

    // Left in the queue on purpose: Shutdown has to drop both the message and the handler, so the
    // later Update adds nothing and the journal stays at two lines.
    msgs.SendMsg(std::make_shared<GUIMsg>("stop", "x", nullptr));
    msgs.Shutdown();
    EXPECT_EQ(msgs.QueueSize(), 0u);
    EXPECT_FALSE(msgs.IsMsgRegistered("stop"));
    msgs.Update();
    EXPECT_EQ(j.back(), "stop") << "the dropped message was never handled";
    EXPECT_EQ(j.size(), 2u);
}

TEST_F(GUIMgrTest, AMessageSentByAScreenDuringItsUpdateIsHandledNextFrame) {
    int handledAt = -1;
    int sentAt = -1;
    gui().GUIMsgMgr().RegisterHandler("ping", [&](const GUIMsgPtr&) { handledAt = eng::Time::frameCount(); });
    auto logic = std::make_shared<RecLogic>(j);
    fm().Open(Info("ui_a", "multi", logic));
    ASSERT_TRUE(StepTo(fm(), "ui_a", FS::Ready));
    // The hook fires once. If it stayed set, the second step would send again and overwrite
    // sentAt. Clearing it has to stay the last statement, since that destroys the closure being
    // run.
    logic->onUpdate = [&] {
        sentAt = eng::Time::frameCount();
        fm().GetFrame("ui_a")->Root()->GetComponent<GUIMsgSender>()->SendMsg("ping", "t", nullptr);
        logic->onUpdate = nullptr;
    };
    // The first step sends and the second handles. The message manager updates before the frames
    // do, so a message sent by a frame in step N waits for step N+1.
    th().Step(2);
    EXPECT_EQ(handledAt - sentAt, 1);
}

// The object of a message sent during a screen's update and destroyed in that frame is freed before the
// message is handled: the handler reads null, while a living sender's object reads as itself.
TEST_F(GUIMgrTest, AMessageObjectDestroyedInTheSendingFrameReadsNull) {
    std::vector<std::pair<std::string, std::string>> got; // type, the object's name or "null"
    gui().GUIMsgMgr().RegisterHandler("ping", [&](const GUIMsgPtr& m) {
        // The message is asked for its object only here, at handling time, so the result shows
        // what became of the object after the send.
        eng::SceneObject* go = m->Go.Get();
        got.emplace_back(m->Type, go ? go->name() : "null");
    });
    auto logic = std::make_shared<RecLogic>(j);
    fm().Open(Info("ui_a", "multi", logic));
    ASSERT_TRUE(StepTo(fm(), "ui_a", FS::Ready));
    eng::SceneObject* root = fm().GetFrame("ui_a")->Root();
    eng::SceneObject* doomed = eng::SceneObject::Create("doomed", root->transform());
    logic->onUpdate = [&] {
        auto* sender = root->GetComponent<GUIMsgSender>();
        sender->SendMsg("ping", "gone", doomed);
        sender->SendMsg("ping", "alive", root);
        // Both messages are already queued at this point. The destroy must follow the sends, or
        // the first one would be given an object already marked for destruction.
        eng::Destroy(doomed);
        logic->onUpdate = nullptr;
    };
    th().Step(2);
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{{"gone", "null"}, {"alive", "ui_a"}}));
}

TEST_F(GUIMgrTest, MessageSenderWiresButtons) {
    fm().Open(Info("ui_a", "multi"));
    ASSERT_TRUE(StepTo(fm(), "ui_a", FS::Ready));
    eng::SceneObject* root = fm().GetFrame("ui_a")->Root();
    auto* sender = root->GetComponent<GUIMsgSender>();
    eng::SceneObject* button = root->transform()->Find("Button")->sceneObject();
    // Each row breaks one precondition of AddButtonClick and names the error it must log. A
    // missing handler is reported with the same text as a missing object.
    struct Case {
        const char* name;
        eng::SceneObject* go;
        bool withHandler;
        const char* error;
    } cases[] = {{"null object", nullptr, true, "game object is null"},
                 {"null handler", button, false, "game object is null"},
                 {"no button", root, true, "missing button component"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first two rows expect the same text, so without clearing, the second could pass on
        // the line of the first.
        th().ClearLines();
        sender->AddButtonClick(c.go, c.withHandler ? GUIMsgSender::OnButtonClick([](eng::SceneObject*) {})
                                                   : nullptr);
        EXPECT_TRUE(th().HasLine(eng::LogKind::Error, c.error));
    }
    th().ClearLines();
    sender->ClearButtonClick(root);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "missing button component"));

    std::vector<eng::SceneObject*> clicked;
    sender->AddButtonClick(button, [&](eng::SceneObject* go) { clicked.push_back(go); });
    button->GetComponent<eng::Button>()->onClick.Invoke();
    EXPECT_EQ(clicked, (std::vector<eng::SceneObject*>{button}));
    // The second Invoke after this must not reach the handler, so the count stays at the one click
    // made before.
    sender->ClearButtonClick(button);
    button->GetComponent<eng::Button>()->onClick.Invoke();
    EXPECT_EQ(clicked.size(), 1u);
}

TEST_F(GUIMgrTest, ShutdownDestroysFramesThenLayersEventSystemAndCanvases) {
    // Notes at the moment of OnDestroy whether the layers and the event system still exist, which
    // turns the order of the teardown into text that can be compared.
    struct Probe : GUIFrameLogic {
        Probe(Journal& j, GUIFrameMgr& m) : j_(j), m_(m) {}
        void OnDestroy() override {
            j_.push_back(std::string("OnDestroy layers=") + (m_.Layers().empty() ? "gone" : "live") +
                         " eventsystem=" + (m_.EventSystem() ? "live" : "gone"));
        }
        Journal& j_;
        GUIFrameMgr& m_;
    };
    // One persistent and one ordinary frame are opened, and Shutdown has to destroy both, hence
    // two equal lines in the journal.
    auto persistent = Info("ui_a", "multi", std::make_shared<Probe>(j, fm()));
    persistent->Persistent = true;
    fm().Open(persistent);
    fm().Open(Info("ui_b", "stack", std::make_shared<Probe>(j, fm())));
    ASSERT_TRUE(StepTo(fm(), "ui_b", FS::Ready));
    // Weak references let the test ask after the shutdown whether the engine objects are gone,
    // without keeping them alive.
    eng::Weak<eng::SceneObject> layer(Layer("stack")->LayerTransform->sceneObject());
    eng::Weak<eng::SceneObject> es(fm().EventSystem());
    eng::Weak<eng::SceneObject> canvas(fm().ScreenCamRoot()->sceneObject());
    eng::Weak<eng::SceneObject> screen(fm().GetFrame("ui_a")->Root());
    fm().EventMgr().RegisterHandler(
        "x", EventMgr::EventHandler(static_cast<GUIMgrTest*>(this), &GUIMgrTest::Ignore));
    // Shutdown empties the frame manager but leaves the object itself in place, so this reference
    // can still be queried afterwards.
    GUIFrameMgr& m = fm();

    gui().Shutdown(); // the application's shutdown runs it again: a second one finds nothing to do
    EXPECT_EQ(j,
              (Journal{"OnDestroy layers=live eventsystem=live", "OnDestroy layers=live eventsystem=live"}));
    EXPECT_TRUE(m.Layers().empty());
    EXPECT_EQ(m.EventSystem(), nullptr);
    EXPECT_EQ(m.ScreenCamRoot(), nullptr);
    EXPECT_EQ(res().RefCount("ui_a.prefab"), 0);
    EXPECT_EQ(m.FrameCount(), 0u);
    EXPECT_EQ(m.EventMgr().HandlerCount("x"), 0u);
    th().Step();
    for (auto* w : {&layer, &es, &canvas, &screen})
        EXPECT_EQ(w->Get(), nullptr);
}

} // namespace
} // namespace orn::testing
