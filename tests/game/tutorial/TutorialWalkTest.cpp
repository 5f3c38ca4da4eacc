// The walkthrough's machine driven by tutorial events over a screen of the 14 targets, tapped through the
// overlay as a finger would.
#include "framework/net/NetHooks.h"
#include "framework/net/http/NetErrorCodeUtil.h"
#include "platform/engine/scene/Object.h"
#include "tests/game/tutorial/TutorialTestSupport.h"

namespace skarn::test {
namespace {

// The events that start each step, in order.
const std::vector<std::string>& WalkEvents() {
    // Entry i starts step i, counted from 0. Two names come twice, ui_home_ready at 0 and 7 and
    // garage_transition_in_end at 9 and 13, so a name alone does not tell the step; its place in
    // the order does.
    static const std::vector<std::string> events = {"ui_home_ready",
                                                    "chest_popup_transition_in_end",
                                                    "chest_unlocked",
                                                    "chest_drop_down_finished",
                                                    "chest_flip_0_start",
                                                    "chest_flip_1_start",
                                                    "chest_back_btn_ready",
                                                    "ui_home_ready",
                                                    "game_mode_popup_transition_in_end",
                                                    "garage_transition_in_end",
                                                    "garage_unlock_btn_ready",
                                                    "tank_upgrade_popup_transition_in_end",
                                                    "show_tank_transition_in_end",
                                                    "garage_transition_in_end"};
    return events;
}

// Logs in and opens the screen with the targets before the test body runs, so a body begins with a
// machine that is built but not started.
class TutorialWalkTest : public TutorialTest {
protected:
    void SetUp() override {
        TutorialTest::SetUp();
        LogIn();
        OpenWalkScreen();
    }
    // The first event, and the overlay open with its hand on the first target.
    void StartWalk() {
        // The event alone does not start step 0: it opens the overlay, and the step starts once
        // the frame is Ready, so the index is read after StepTo. A failed ASSERT leaves this
        // helper, not the test that called it.
        mgr().Emit("ui_home_ready");
        ASSERT_TRUE(StepTo(TutorialFrameLogic::ID, FS::Ready));
        ASSERT_EQ(walk()->NextIndex(), 1);
    }
    eng::SceneObject* Hand(const char* name) { return ui::FindObj(ClickAreaObj(), name); }
};

TEST_F(TutorialWalkTest, TheFirstHomeReadyOpensTheOverlayAndOnlyThenPointsAtTheFirstChest) {
    mgr().Emit("ui_home_ready");
    EXPECT_TRUE(walk()->Started());
    EXPECT_EQ(walk()->NextIndex(), 0) << "the first step waits for the overlay";
    EXPECT_NE(TutorialFrameLogic::GetInstance().ReferSceneObject(), Target("home_chest_0"));
    ASSERT_TRUE(StepTo(TutorialFrameLogic::ID, FS::Ready));
    EXPECT_EQ(fm().GetFrame(TutorialFrameLogic::ID)->FrameInfo()->Layer,
              fm().GetGUIFrameLayer("ui_foreground"));
    EXPECT_EQ(walk()->NextIndex(), 1);
    EXPECT_EQ(TutorialFrameLogic::GetInstance().ReferSceneObject(), Target("home_chest_0"));
    ASSERT_NE(ClickAreaObj(), nullptr);
    EXPECT_TRUE(ClickAreaObj()->activeInHierarchy());
    EXPECT_TRUE(Hand("HandBottom")->activeSelf());
    EXPECT_FALSE(Hand("HandUp")->activeSelf());

    // The next step now waits for chest_popup_transition_in_end. A repeated ui_home_ready gives
    // one mismatch line and changes neither the index nor the click area.
    mgr().Emit("ui_home_ready");
    EXPECT_EQ(CountLines("eventName mismatch:chest_popup_transition_in_end!=ui_home_ready"), 1);
    EXPECT_EQ(walk()->NextIndex(), 1);
    EXPECT_TRUE(ClickAreaObj()->activeInHierarchy());
}

TEST_F(TutorialWalkTest, EventsBeforeTheOverlayIsOpenLeaveTheFirstStepToIt) {
    // Three frames of load time keep the overlay from being open while the events below arrive, as
    // no frame is stepped between them.
    store().SetLatency("ui_tutorial.prefab", 3);
    mgr().Emit("ui_home_ready");
    mgr().Emit("ui_home_ready");
    // This is the name the second step waits for, yet it is dropped like the repeated
    // ui_home_ready, giving two ignored lines. Neither is replayed later, so the index ends at 1
    // and not 2.
    mgr().Emit("chest_popup_transition_in_end");
    EXPECT_EQ(walk()->NextIndex(), 0);
    EXPECT_EQ(CountLines("overlay opening, ignore:"), 2);
    ASSERT_TRUE(StepTo(TutorialFrameLogic::ID, FS::Ready));
    EXPECT_EQ(walk()->NextIndex(), 1);
    EXPECT_EQ(TutorialFrameLogic::GetInstance().ReferSceneObject(), Target("home_chest_0"));
    ASSERT_NE(ClickAreaObj(), nullptr);
    EXPECT_TRUE(ClickAreaObj()->activeInHierarchy());
    TapArea();
    ASSERT_TRUE(Pump([&] { return world->Records().size() == 1; }));
    EXPECT_EQ(RecordNames(), (std::vector<std::string>{"chest2_clicked"}));
}

TEST_F(TutorialWalkTest, TheWholeWalkRecordsEachStepInOrderThenReportsItsEnd) {
    std::vector<std::string> clicks;
    for (const std::string& id : WalkTargets())
        TargetButton(id)->onClick.AddListener([&clicks, id] { clicks.push_back(id); });
    // The last target's handlers run after the overlay has been told to close.
    bool closingBeforeLastClick = false;
    // Read inside the handler, since after TapArea returns the order of the two can no longer be
    // told. The state need not be Closed yet, just no longer Ready.
    TargetButton("garage_matching_btn")->onClick.AddListener([&] {
        closingBeforeLastClick = walk()->Ended() && StateOf(TutorialFrameLogic::ID) != FS::Ready;
    });

    const auto& events = WalkEvents();
    // One pass covers one step: its event, the checks while it shows, then its tap. For i = 3,
    // chest_drop_down_finished moves NextIndex from 3 to 4 and makes WalkTargets()[3] the object
    // pointed at.
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(events[i]);
        mgr().Emit(events[i]);
        // Later steps find the overlay open and start within Emit, so the first pass alone has to
        // wait.
        if (i == 0) ASSERT_TRUE(StepTo(TutorialFrameLogic::ID, FS::Ready));
        ASSERT_EQ(walk()->NextIndex(), static_cast<std::int32_t>(i + 1));
        ASSERT_EQ(TutorialFrameLogic::GetInstance().ReferSceneObject(), Target(WalkTargets()[i]));
        // The same name again is the next step's only when the table says so.
        if (events[i] == "garage_transition_in_end" && i + 1 < events.size()) {
            // Reached for i = 9 alone, since 13 is the last entry. Step 10 waits for
            // garage_unlock_btn_ready, so the repeat is a mismatch and NextIndex stays 10.
            mgr().Emit(events[i]);
            EXPECT_EQ(walk()->NextIndex(), static_cast<std::int32_t>(i + 1));
        }
        if (i + 1 == events.size()) {
            // After the last step has started only its tap counts.
            mgr().Emit("garage_transition_in_end");
            mgr().Emit("ui_home_ready");
            // 14 is one past the last step, so there is no step left for either name to start, and
            // ui_home_ready does not begin the walk again.
            EXPECT_EQ(walk()->NextIndex(), 14);
            EXPECT_FALSE(walk()->Ended());
        }
        TapArea();
        if (i + 1 < events.size()) {
            // The tap hides the area until the next event shows it for a new target. The last tap
            // is left out because it closes the overlay.
            ASSERT_NE(ClickAreaObj(), nullptr);
            EXPECT_FALSE(ClickAreaObj()->activeSelf()) << "hidden between steps";
        }
        th().Step();
    }
    EXPECT_TRUE(closingBeforeLastClick);
    EXPECT_EQ(clicks, WalkTargets()) << "each target clicked once, through the overlay";

    ASSERT_TRUE(Pump([&] { return world->Requests(TutorialWorld::FINISH_UNLOCK_TANK_PATH).size() == 1; }));
    // Thirteen names for 14 steps: counted from 1, chest2_opened belongs to step 4 and
    // blueprint_claimed to step 6.
    const std::vector<std::string> expected = {"chest2_clicked",
                                               "chest2_unlock_clicked",
                                               "chest2_claimed",
                                               "chest2_opened",
                                               "blueprint_claimed",
                                               "back_to_home",
                                               "game_mode_clicked",
                                               "rank_battle_clicked",
                                               "defender_selected",
                                               "defender_info_btn_clicked",
                                               "defender_unlock_btn_clicked",
                                               "back_to_garage",
                                               "select_btn_clicked"};
    ASSERT_TRUE(Pump([&] { return world->Records().size() == expected.size(); }));
    EXPECT_EQ(RecordNames(), expected) << "step 5 records nothing";
    const auto records = world->Records();
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].complete(), i + 1 == records.size()) << records[i].name();
        EXPECT_FALSE(records[i].start()) << records[i].name();
    }
    // The finish is posted once the machine ends, after the last record was sent.
    const auto all = world->Requests();
    EXPECT_EQ(all.back().path, TutorialWorld::FINISH_UNLOCK_TANK_PATH);
    ASSERT_TRUE(StepTo(TutorialFrameLogic::ID, FS::Closed));
    EXPECT_EQ(fm().GetFrame(TutorialFrameLogic::ID), nullptr);

    // The model learns of the finish from the answer to the request, so the test waits for it
    // before the next event. From then on the manager has no machine to hand an event to.
    ASSERT_TRUE(Pump([&] { return model->IsTutorialFinished("fte_unlock_tank"); }));
    mgr().Emit("ui_home_ready");
    EXPECT_EQ(CountLines("no active stateMechine"), 1);
}

// One way to make the first target unusable. breakIt gets the running test and the live object,
// and warning is the part of the log line that must appear exactly once. name becomes part of the
// test's name, so it has to be unique and made of letters, digits or underscores.
struct BrokenTarget {
    const char* name;
    std::function<void(TutorialWalkTest&, eng::SceneObject&)> breakIt;
    const char* warning;
};

class TutorialBrokenTargetTest : public TutorialWalkTest,
                                 public ::testing::WithParamInterface<BrokenTarget> {};

TEST_P(TutorialBrokenTargetTest, EndsTheWalkClosesTheOverlayAndReportsTheEnd) {
    eng::SceneObject* target = Target("home_chest_0");
    ASSERT_NE(target, nullptr);
    // Broken before the walk starts. The first step begins after the overlay has opened, and that
    // is when the target is found unusable, so Pump has to wait for the end.
    GetParam().breakIt(*this, *target);
    // The finish's answer waits until the ended walk has been updated once.
    world->HoldPath(TutorialWorld::FINISH_UNLOCK_TANK_PATH);
    th().Step();
    mgr().Emit("ui_home_ready");
    ASSERT_TRUE(Pump([&] { return walk()->Ended(); }));
    EXPECT_EQ(CountLines(GetParam().warning), 1);
    ASSERT_TRUE(StepTo(TutorialFrameLogic::ID, FS::Closed));
    ASSERT_TRUE(Pump([&] { return world->Requests(TutorialWorld::FINISH_UNLOCK_TANK_PATH).size() == 1; }));
    EXPECT_TRUE(world->Records().empty());

    // With the answer held back the model does not yet count the tutorial as finished, so the
    // ended machine is still the active one and refuses the event itself. After ReleaseHeld the
    // manager finds no machine and the log line is a different one.
    mgr().Emit("chest_popup_transition_in_end");
    EXPECT_EQ(CountLines("state mechine has ended, abort update"), 1) << "until the answer arrives";
    world->ReleaseHeld();
    ASSERT_TRUE(Pump([&] { return model->IsTutorialFinished("fte_unlock_tank"); }));
    mgr().Emit("chest_popup_transition_in_end");
    EXPECT_EQ(CountLines("no active stateMechine"), 1);
    EXPECT_EQ(world->Requests(TutorialWorld::FINISH_UNLOCK_TANK_PATH).size(), 1u);
}

// An inactive object is still found, and is refused for not being active in the hierarchy.
// Removing its id and destroying it both end in a null lookup, hence the same warning for the two.
INSTANTIATE_TEST_SUITE_P(
    Targets, TutorialBrokenTargetTest,
    ::testing::Values(BrokenTarget{"inactive",
                                   [](TutorialWalkTest&, eng::SceneObject& o) { o.SetActive(false); },
                                   "obj not activeInHierarchy"},
                      BrokenTarget{"unregistered",
                                   [](TutorialWalkTest&, eng::SceneObject&) {
                                       TutorialManager::GetInstance().RemoveSceneObject("home_chest_0");
                                   },
                                   "obj is null:home_chest_0"},
                      BrokenTarget{"destroyed",
                                   [](TutorialWalkTest&, eng::SceneObject& o) { eng::Destroy(&o); },
                                   "obj is null:home_chest_0"}),
    [](const ::testing::TestParamInfo<BrokenTarget>& i) { return std::string(i.param.name); });

TEST_F(TutorialWalkTest, ARequestFailureDuringTheWalkEndsIt) {
    StartWalk();
    // The shared error handler of every request.
    orn::NetErrorCodeUtil::CheckAndHandleErrorCode(1001);
    // Checked with no frame stepped in between: the handler ends the machine before it returns.
    // The overlay, by contrast, needs frames to close.
    EXPECT_TRUE(walk()->Ended());
    ASSERT_TRUE(StepTo(TutorialFrameLogic::ID, FS::Closed));
    ASSERT_TRUE(Pump([&] { return world->Requests(TutorialWorld::FINISH_UNLOCK_TANK_PATH).size() == 1; }));
    EXPECT_EQ(hooks.toast.shown.size(), 1u);
}

TEST_F(TutorialWalkTest, ARequestFailureBeforeTheWalkStartsLeavesItToCome) {
    // Say the avatar choice or the tutorial match fails for a new player.
    orn::NetErrorCodeUtil::CheckAndHandleErrorCode(1001);
    EXPECT_EQ(hooks.toast.shown.size(), 1u);
    // The machine exists but has not started, and the failure shows its toast without ending it.
    EXPECT_FALSE(walk()->Ended());
    StartWalk();
    EXPECT_EQ(TutorialFrameLogic::GetInstance().ReferSceneObject(), Target("home_chest_0"));
    EXPECT_TRUE(world->Requests(TutorialWorld::FINISH_UNLOCK_TANK_PATH).empty());
}

TEST_F(TutorialWalkTest, AnOverlayThatFailsToLoadEndsTheWalk) {
    store().Fail("ui_tutorial.prefab", 404);
    mgr().Emit("ui_home_ready");
    ASSERT_TRUE(Pump([&] { return walk()->Ended(); }));
    EXPECT_EQ(CountLines("tutorial overlay failed to load"), 1);
    ASSERT_TRUE(Pump([&] { return world->Requests(TutorialWorld::FINISH_UNLOCK_TANK_PATH).size() == 1; }));
    EXPECT_EQ(fm().GetFrame(TutorialFrameLogic::ID), nullptr);
}

TEST_F(TutorialWalkTest, AWalkEndedWhileTheOverlayLoadsLeavesNoOverlay) {
    // The load takes 5 frames and the test steps 20, so an open that went on despite the end would
    // have had time to show.
    store().SetLatency("ui_tutorial.prefab", 5);
    mgr().Emit("ui_home_ready");
    mgr().EndActiveStateMechine();
    EXPECT_TRUE(walk()->Ended());
    th().Step(20);
    EXPECT_EQ(StateOf(TutorialFrameLogic::ID), FS::Closed);
    EXPECT_EQ(walk()->NextIndex(), 0);
}

TEST_F(TutorialWalkTest, NoMachineIsActiveOnceTheWalkIsFinishedOrSkipped) {
    struct Case {
        const char* name;
        std::function<void(TutorialModel&)> finish;
    };
    const Case cases[] = {
        {"finished at log-in", [](TutorialModel& m) { m.SetTutorialFinished("fte_unlock_tank", true); }},
        {"skipped", [](TutorialModel& m) { m.SkipAllTutorials = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->OnStart();
        c.finish(*model);
        // The count below is of one line per case; without clearing, the second case would find
        // two.
        th().ClearLines();
        mgr().Emit("ui_home_ready");
        EXPECT_EQ(CountLines("no active stateMechine"), 1);
        EXPECT_FALSE(walk()->Started());
    }
    th().Step(5);
    EXPECT_EQ(fm().GetFrame(TutorialFrameLogic::ID), nullptr);
}

TEST_F(TutorialWalkTest, AfterItsLastStepStartedAMachineIgnoresEventsAndEndsOnce) {
    // One step, so the list holds no spare room past it.
    TutorialStateMechine m("one_step");
    int ends = 0;
    m.OnEnd = [&ends] { ++ends; };
    m.AddState(TutorialState("ui_home_ready", "home_chest_0", ""));
    m.Update("ui_home_ready");
    ASSERT_TRUE(StepTo(TutorialFrameLogic::ID, FS::Ready));
    ASSERT_EQ(m.NextIndex(), 1);
    th().ClearLines();
    // With one step, NextIndex 1 equals the number of states, so there is no entry to compare an
    // event with. That is why neither a mismatch nor a start line may appear.
    for (const char* e : {"ui_home_ready", "chest_popup_transition_in_end", ""})
        m.Update(e);
    EXPECT_EQ(m.NextIndex(), 1);
    EXPECT_FALSE(m.Ended());
    EXPECT_EQ(CountLines("eventName mismatch"), 0);
    EXPECT_EQ(CountLines("start: "), 0);

    m.EndCurrentState(); // the tap on the last target
    EXPECT_TRUE(m.Ended());
    EXPECT_EQ(ends, 1);
    // Both ways of ending are tried on the ended machine, the direct one and another tap; OnEnd
    // must not run again.
    m.End();
    m.EndCurrentState();
    EXPECT_EQ(ends, 1) << "a machine ends once";
    ASSERT_TRUE(StepTo(TutorialFrameLogic::ID, FS::Closed));
}

TEST_F(TutorialWalkTest, AStartedMachineTakesNoMoreSteps) {
    StartWalk();
    walk()->AddState(TutorialState("late", "home_chest_0", "late_step"));
    EXPECT_EQ(CountLines("state mechine has started, cannot add state"), 1);
    EXPECT_EQ(walk()->States().size(), 14u);
}

TEST_F(TutorialWalkTest, AFirstEventOtherThanTheFirstStepsStartsNothing) {
    // This is the name of the third entry. The walk cannot be entered midway, and no overlay is
    // asked for; five frames would give one the time to appear.
    mgr().Emit("chest_unlocked");
    EXPECT_EQ(CountLines("cannot start state mechine"), 1);
    EXPECT_FALSE(walk()->Started());
    th().Step(5);
    EXPECT_EQ(fm().GetFrame(TutorialFrameLogic::ID), nullptr);
}

TEST_F(TutorialWalkTest, TheRegistryKeepsTheNewestObjectPerId) {
    eng::SceneObject* first = Target("home_chest_0");
    eng::SceneObject* other = Target("home_chest_unlock");
    th().ClearLines();
    // The same object under its own id is no duplicate and logs nothing. A different object logs
    // the line and still replaces the old one.
    mgr().SetSceneObject("home_chest_0", first);
    EXPECT_EQ(CountLines("duplilcate object id"), 0);
    mgr().SetGameObject("home_chest_0", other);
    EXPECT_EQ(CountLines("duplilcate object id"), 1);
    EXPECT_EQ(mgr().GetSceneObject("home_chest_0"), other);
    mgr().RemoveSceneObject("never_registered");
    EXPECT_EQ(mgr().GetSceneObject("home_chest_unlock"), other);
    EXPECT_EQ(mgr().GetSceneObject("never_registered"), nullptr);
    mgr().RemoveSceneObject("home_chest_0");
    EXPECT_EQ(mgr().GetSceneObject("home_chest_0"), nullptr);
}

TEST_F(TutorialWalkTest, ARestartAndItsLogInStartTheWalkAfreshInTheNewApplication) {
    mgr().Emit("ui_home_ready"); // the overlay is on its way when the application goes
    Restart();
    LogIn();
    EXPECT_EQ(mgr().EventMgr().HandlerCount(TutorialManager::EVENT_NAME), 1u);
    ASSERT_NE(walk(), nullptr);
    EXPECT_EQ(walk()->States().size(), 14u);
    EXPECT_FALSE(walk()->Started());
    // The cast gives the interface part of ctl, the same part the hook refers to, so the addresses
    // can be compared. The hook must lead to the controller of the new application.
    EXPECT_EQ(&orn::NetHooks::Tutorial(), static_cast<orn::ITutorialHook*>(ctl));
    th().Step(10);
    EXPECT_EQ(fm().GetFrame(TutorialFrameLogic::ID), nullptr) << "the old application's open is gone";

    OpenWalkScreen();
    mgr().Emit("ui_home_ready");
    ASSERT_TRUE(StepTo(TutorialFrameLogic::ID, FS::Ready));
    EXPECT_EQ(walk()->NextIndex(), 1);
    TapArea();
    ASSERT_TRUE(Pump([&] { return world->Records().size() == 1; }));
    EXPECT_EQ(RecordNames(), (std::vector<std::string>{"chest2_clicked"}));
}

TEST_F(TutorialWalkTest, LogInsRebuildOneMachineBehindOneHandlerAndOneHook) {
    StartWalk();
    // Two more log-ins in the middle of a walk. The started machine is replaced by a new one, and
    // its progress is not kept.
    mgr().Init();
    mgr().Init();
    EXPECT_EQ(mgr().EventMgr().HandlerCount(TutorialManager::EVENT_NAME), 1u);
    ASSERT_NE(walk(), nullptr);
    EXPECT_EQ(walk()->States().size(), 14u);
    EXPECT_FALSE(walk()->Started()) << "rebuilt from step 1";
    EXPECT_EQ(&orn::NetHooks::Tutorial(), static_cast<orn::ITutorialHook*>(ctl));
    th().ClearLines();
    // A name other than the first step's is refused with one line, so the count shows how many
    // handlers answered: a second one would give two.
    mgr().Emit("chest_unlocked");
    EXPECT_EQ(CountLines("cannot start state mechine"), 1) << "one handler, one machine";
}

} // namespace
} // namespace skarn::test
