// The battle cameras on a real stage with the kit's match (the kit's actor part has no local tank, so the
// cameras follow the map's centre).
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/events/EventMgr.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/GameCamera.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/cameras/AlternativeCameras.h"
#include "game/battle/cameras/BattleCameraMgr.h"
#include "game/battle/cameras/BattleConstraintedSquintCameraAI.h"
#include "game/battle/cameras/StartCameras.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleInputActions.h"
#include "game/battle/physics/phxBody.h"
#include "game/battle/physics/phxFactory.h"
#include "game/battle/render/BattleCameraEvents.h"
#include "game/config/AppDef.h"
#include "game/render/GlobalRenderMgr.h"
#include "game/render/PerformanceMgr.h"
#include "platform/engine/scene/SceneObject.h"
#include "tests/game/battle/flow/CameraKit.h"

namespace skarn::test {
namespace {

using Main = BattleConstraintedSquintCameraAI;

// Drives the battle cameras mostly through the same channels the game uses: bus events sent with
// Emit and roll-move actions handed to the manager by Drag. The results are read back from the
// manager, the main camera and the stage camera, with th() stepping frames or seconds where a
// change takes time. The fixture listens for DragTxtEvent throughout each test, so dragHints
// counts the hints since that test began. Several cases install cameras that live on the test's
// own stack, and these must be taken off the stage camera before the test returns.
class BattleCameraMgrTest : public CameraKit {
protected:
    // The base kit is set up first, then the handler goes on its event manager.
    void SetUp() override {
        CameraKit::SetUp();
        gm().EventMgr().RegisterHandler(
            DragTxtEvent::NAME, orn::EventMgr::EventHandler::Bind<&BattleCameraMgrTest::OnDragTxt>(this));
    }
    void TearDown() override {
        // Removal needs the same method and object as the registration. The handler points at this
        // fixture, so it must be gone before the fixture is.
        gm().EventMgr().UnRegisterHandler(
            DragTxtEvent::NAME, orn::EventMgr::EventHandler::Bind<&BattleCameraMgrTest::OnDragTxt>(this));
    }
    void OnDragTxt(const orn::Event&) { ++dragHints; }
    std::string Installed() { return Cam().CameraAI().ID(); }
    // Goes through the manager rather than straight to a camera, so the drag switch, the camp's
    // sign and the hint all take part.
    void Drag(float dx, float dy) {
        mgr->CaptureInputAction(std::make_shared<BattleRollMoveAction>(eng::Vector2(dx, dy)));
    }

    int dragHints = 0;
};

// The cycle has main at 0, top at 1 and simple behind at 2. SwitchToNormalCam installs the main
// camera but leaves the index at 1, so the next step goes on to 2, then wraps to 0 and comes round
// to 1 again.
TEST_F(BattleCameraMgrTest, TheCycleKeepsItsIndexAcrossTheNormalCameraAndReinstallsTheSameObjects) {
    ASSERT_TRUE(mgr->IsReady());
    EXPECT_EQ(mgr->CameraCount(), 3u);
    // Kept to compare addresses at the end: an equal ID alone would not show that the same object
    // came back.
    orn::CameraAI* top = mgr->CameraAt(1);
    mgr->NextCameraAI();
    EXPECT_EQ(Installed(), "BattleTopCameraAI");
    mgr->SwitchToNormalCam();
    EXPECT_EQ(Installed(), "BattleConstraintedSquintCameraAI");
    EXPECT_EQ(mgr->CameraIndex(), 1);
    mgr->NextCameraAI();
    EXPECT_EQ(Installed(), "BattleSimpleBehindCameraAI");
    mgr->NextCameraAI();
    EXPECT_EQ(Installed(), "BattleConstraintedSquintCameraAI");
    mgr->NextCameraAI();
    EXPECT_EQ(&Cam().CameraAI(), top) << "the same object, installed again";
    th().Step(3);

    mgr->Destroy();
    EXPECT_EQ(Installed(), "NullCameraAI");
    EXPECT_FALSE(mgr->IsReady());
    Emit(CamDragableEvent(true)); // no handler left
    EXPECT_FALSE(mgr->Dragable());
    // One more frame must run with the null camera installed and the manager's cameras gone.
    th().Step();
}

// With camp 1 a drag is scaled by -0.02, so 10 gives -0.2 and a second 10 gives -0.4. The hint has
// its own state: each CamDragableEvent(true) arms it, even when dragging is already on, and the
// next drag uses it up.
TEST_F(BattleCameraMgrTest, DragsMoveTheMainCameraAndTheHintGoesAtTheFirstDragOfEachSwitch) {
    mgr->SwitchToNormalCam();
    Main* main = mgr->MainCamera();
    Drag(10, 0);
    EXPECT_EQ(mgr->DragOffset(), eng::Vector2(0, 0)) << "dragging is off";
    EXPECT_EQ(dragHints, 0);

    Emit(CamDragableEvent(true));
    Drag(10, 0);
    EXPECT_NEAR(mgr->DragOffset().x, -0.2f, 1e-5) << "camp 1 drags against the touch";
    EXPECT_NEAR(main->DragOffset().x, -0.2f, 1e-5);
    Drag(10, 0);
    EXPECT_EQ(dragHints, 1);
    Emit(CamDragableEvent(true));
    EXPECT_NEAR(mgr->DragOffset().x, -0.4f, 1e-5) << "the same value keeps the offset";
    Drag(0, 5);
    EXPECT_EQ(dragHints, 2) << "but re-arms the hint";
    // An action of another kind must be passed over: y is still -0.1, which is the 5 of the last
    // drag times -0.02.
    mgr->CaptureInputAction(std::make_shared<orn::InputAction>(7));
    EXPECT_NEAR(mgr->DragOffset().y, -0.1f, 1e-5);

    // No frame is stepped before the checks, so the manager and the main camera must both be
    // zeroed inside the event itself.
    Emit(CamDragableEvent(false));
    EXPECT_EQ(mgr->DragOffset(), eng::Vector2(0, 0));
    EXPECT_EQ(main->DragOffset(), eng::Vector2(0, 0)) << "the main camera is reset at once";
}

// Each axis is judged alone. In the answer 1 means the component was taken and 0 that it was
// refused, and a refused component keeps its old value. With constraint (-1, 0) and a move from
// (1, 1) to (2, 1), x would grow against the push, so the answer is (0, 1) and the offset stays
// (1, 1).
TEST_F(BattleCameraMgrTest, TheMainCameraRefusesOnlyTheComponentTheConstraintPushesBackFrom) {
    Main main(nullptr);
    struct Case {
        eng::Vector2 constraint, proposed, answer, kept;
    };
    // SetDragOffset starts from (1, 1) each time; the constraint is the last frame's correction.
    const Case cases[] = {
        {{0, 0}, {3, 3}, {1, 1}, {3, 3}},
        {{-1, 0}, {2, 1}, {0, 1}, {1, 1}},       // pushed back from +x: +x refused
        {{0, -1}, {2, 2}, {1, 0}, {2, 1}},       // pushed back from +z
        {{-1, -1}, {2, 2}, {0, 0}, {1, 1}},      // both
        {{-1, 0}, {0.5f, 1}, {1, 1}, {0.5f, 1}}, // dragging back is taken
        {{-1, -1}, {0, 0}, {1, 1}, {0, 0}},      // a reset always is
    };
    for (const Case& c : cases) {
        // Without this the previous row's constraint could refuse the starting offset. Before the
        // last row x is 0.5 with a constraint of -1 still set, so going up to 1 would be refused
        // and the row would start from the wrong place.
        main.SetConstraintOffsetForTest({0, 0});
        (void)main.SetDragOffset({1, 1});
        main.SetConstraintOffsetForTest(c.constraint);
        EXPECT_EQ(main.SetDragOffset(c.proposed), c.answer) << c.proposed.x << "," << c.proposed.y;
        EXPECT_EQ(main.DragOffset(), c.kept);
    }
}

TEST_F(BattleCameraMgrTest, TheMainCameraFacesItsCampAndCentresTheFollowedPoint) {
    mgr->SwitchToNormalCam();
    EXPECT_FLOAT_EQ(Main::CampCamRotationEulerY(), 20);
    // The radians are rounded constants, 0.349 for 20 degrees and 3.491 for 200, so code that
    // converts the degrees exactly would fail this comparison.
    EXPECT_FLOAT_EQ(Main::CampCamRotationRadiusY(), 0.349f);
    EXPECT_NEAR(Cam().EulerAngles().x, 45, 1e-3);
    EXPECT_NEAR(Cam().EulerAngles().y, 20, 1e-3);
    EXPECT_FLOAT_EQ(Cam().Fov(), 15);
    EXPECT_FLOAT_EQ(Cam().Position().y, 20);
    th().Step();
    // The centring check below holds only for a view the map's edges have not shifted, so the
    // correction is checked to be zero first.
    EXPECT_EQ(mgr->MainCamera()->ConstraintOffset(), eng::Vector2(0, 0));
    const eng::Vector3 vp = Cam().WorldToViewportPoint({0, 0, 0});
    EXPECT_NEAR(vp.x, 0.5, 1e-3);
    // The offset formula's 0.785 against the 45 degree pitch leaves 0.0015 of the view at 15 degrees.
    EXPECT_NEAR(vp.y, 0.5, 2e-3);

    // The camp is read from the model at each call, so the angle turns by 180 degrees with no
    // camera switch.
    model->LocalPlayerData().camp = 2;
    EXPECT_FLOAT_EQ(Main::CampCamRotationEulerY(), 200);
    EXPECT_FLOAT_EQ(Main::CampCamRotationRadiusY(), 3.491f);
    model->LocalPlayerData().camp = 1;
}

// At 90 degrees the view overshoots the map's limits on both sides, and both corrections are added
// in the same frame. With a limit of 10 and a view from -14 to 12, the left side gives 4 and the
// right takes off 2, leaving 2.
TEST_F(BattleCameraMgrTest, AViewWiderThanTheMapIsPushedBackFromBothSidesInOneFrame) {
    mgr->SwitchToNormalCam();
    Emit(SquintCamChangeFovEvent(90));
    th().Step();
    Main* main = mgr->MainCamera();
    const eng::Vector2 c = main->ConstraintOffset();
    const float rh = BattleHelper::GetMapRadiusH() + Main::X_OFFSET;
    EXPECT_NE(c.x, 0.0f);
    // Both corrections together equal (-RH - xmin) - (xmax - RH) of the placed view.
    EXPECT_NEAR(c.x, (-rh - main->XMin()) - (main->XMax() - rh), 1e-3);
}

TEST_F(BattleCameraMgrTest, TheCountDownIntroGlidesBackAndNarrowsToFifteen) {
    mgr->SwitchStartAniCam(true);
    EXPECT_EQ(Installed(), "BattleTwoSideFixedAngleStartAnimCameraAI");
    EXPECT_FLOAT_EQ(Cam().Fov(), 40);
    mgr->SwitchStartAniCam(false);
    Main* main = mgr->MainCamera();
    // The place the main camera chose for itself is both the end of the glide and the value
    // checked last. The glide starts 5 further back in z.
    const eng::Vector3 placed = Cam().Position();
    Emit(SquintCamChangePosEvent({placed.x, placed.y, placed.z - 5}));
    Emit(SquintCamChangeFovEvent(23));
    SquintCamTweenPosWrap pos;
    // The position part takes ground coordinates, x and z, and carries no height.
    pos.Pos = {placed.x, placed.z};
    pos.Duration = 1.5f;
    pos.TweenMethod = 3;
    pos.Enable = true;
    SquintCamTweenFovWrap fov;
    fov.Fov = 15;
    fov.Duration = 1.5f;
    fov.TweenMethod = 3;
    // Following and the constraint are both off while the tween runs, and the field of view part
    // alone carries the flags that turn them on again.
    fov.Enable = fov.DisableCamAI = fov.ReEnableCamAI = fov.LockConstraint = fov.ReUnlockConstraint = true;
    Emit(SquintCamTweenEvent(pos, fov));
    EXPECT_FALSE(main->Enabled());
    EXPECT_FALSE(main->Constraintable());
    EXPECT_FLOAT_EQ(Cam().Fov(), 23);
    // Half of the 1.5 seconds, so the angle must lie strictly between 23 and 15. The 0.8 after it
    // makes 1.55, just past the end.
    th().StepFor(0.75);
    EXPECT_LT(Cam().Fov(), 23);
    EXPECT_GT(Cam().Fov(), 15);
    th().StepFor(0.8);
    EXPECT_FLOAT_EQ(Cam().Fov(), 15);
    EXPECT_TRUE(main->Enabled());
    EXPECT_TRUE(main->Constraintable());
    EXPECT_NEAR(Cam().Position().z, placed.z, 1e-3);
}

// The two parts end apart, at 0.2 and 0.5 seconds. The check at 0.3 falls between them, when
// following is still off, and the one at 0.6 comes after the field of view part has turned it on.
TEST_F(BattleCameraMgrTest, AFieldOfViewPartAloneReEnablesFollowing) {
    mgr->SwitchToNormalCam();
    Main* main = mgr->MainCamera();
    SquintCamTweenPosWrap pos;
    pos.Enable = pos.DisableCamAI = true; // never re-enables
    pos.Duration = 0.2f;
    SquintCamTweenFovWrap fov;
    fov.Enable = fov.DisableCamAI = fov.ReEnableCamAI = true;
    fov.Fov = 20;
    fov.Duration = 0.5f;
    Emit(SquintCamTweenEvent(pos, fov));
    th().StepFor(0.3);
    EXPECT_FALSE(main->Enabled()) << "the position part ended without re-enabling";
    th().StepFor(0.3);
    EXPECT_TRUE(main->Enabled());
}

TEST_F(BattleCameraMgrTest, ATweenEndingAfterItsCameraWasReplacedChangesNothing) {
    mgr->SwitchToNormalCam();
    Main* main = mgr->MainCamera();
    SquintCamTweenFovWrap fov;
    fov.Enable = fov.DisableCamAI = fov.ReEnableCamAI = true;
    fov.Duration = 0.5f;
    fov.Fov = 20;
    Emit(SquintCamTweenEvent({}, fov));
    EXPECT_FALSE(main->Enabled());
    mgr->Destroy(); // frees the main camera while its tween runs: ASan would catch the late call
    // Longer than the tween's 0.5 seconds, so its end would fall inside this wait.
    th().StepFor(0.7);
    EXPECT_EQ(Installed(), "NullCameraAI");
}

// A travel to a base that cannot be found must still report its end, or whoever waits for the
// finish event would wait for good. The event comes within Emit, with no frame stepped, and
// carries the ID that was asked for.
TEST_F(BattleCameraMgrTest, AMissingBaseEndsTheTravelAtOnceAndFollowingGoesOn) {
    mgr->SwitchToNormalCam();
    int finished = 0;
    std::string id;
    struct Ear {
        int* n;
        std::string* id;
        // The cast is to a reference, so an event of another type would throw instead of being
        // counted.
        void On(const orn::Event& e) {
            ++*n;
            *id = dynamic_cast<const BattleCamMoveToBaseFinishEvent&>(e).ActorId;
        }
    } ear{&finished, &id};
    const auto bound = orn::EventMgr::EventHandler::Bind<&Ear::On>(&ear);
    gm().EventMgr().RegisterHandler(BattleCamMoveToBaseFinishEvent::NAME, bound);
    Emit(BaseDestroyEvent(2, "no_such_base"));
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(id, "no_such_base");
    EXPECT_TRUE(mgr->MainCamera()->Enabled());
    // The handler points at the local ear, so it has to go before the test returns.
    gm().EventMgr().UnRegisterHandler(BattleCamMoveToBaseFinishEvent::NAME, bound);
}

// A change spans 30 frames and eases by the power 1.2 of its progress. The last step is taken at
// 29/30, so an offset of 4 stops near 3.84. The timer then returns to 0, but the offset is not
// snapped to its goal.
TEST_F(BattleCameraMgrTest, AnOffsetChangeEndsOneStepShortAndAnInterruptionKeepsItsTimer) {
    mgr->SwitchToNormalCam();
    Main* main = mgr->MainCamera();
    const float dt = 1.0f / 60;
    Emit(SquintCamChangeOffsetEvent({0, 4, 0}, false));
    EXPECT_NEAR(main->ChangeOffsetTimer(), dt, 1e-5) << "the first step runs at once";
    th().Step(40);
    // The last step ran at a timer of 29 frames: t below 1 stays until the next change.
    EXPECT_NEAR(main->Offset().y, 4 * std::pow(29.0f / 30, 1.2f), 1e-3);
    EXPECT_LT(main->Offset().y, 4);
    EXPECT_FLOAT_EQ(main->ChangeOffsetTimer(), 0);
    EXPECT_NEAR(Cam().Position().y, 20 + main->Offset().y, 1e-4);

    Emit(SquintCamChangeOffsetEvent({0, 0, 0}, false));
    th().Step(10);
    const float timer = main->ChangeOffsetTimer();
    // Asking for the offset the camera has right now is no new change, so neither the goal nor the
    // timer is touched.
    Emit(SquintCamChangeOffsetEvent(main->Offset(), true)); // the current offset: nothing, the change runs on
    EXPECT_FLOAT_EQ(main->ChangeOffsetTimer(), timer);
    Emit(SquintCamChangeOffsetEvent({0, 8, 0}, false));
    EXPECT_NEAR(main->ChangeOffsetTimer(), timer + dt, 1e-5) << "the interrupted change's timer goes on";
    // With the flag true the timer is set back by 0.05 or by half its value, whichever is less,
    // before the step adds a frame. At 12 frames, 0.2 seconds, that gives 0.2 - 0.05 + 0.0167,
    // about 0.167.
    Emit(SquintCamChangeOffsetEvent({0, 2, 0}, true));
    const float t2 = timer + dt;
    EXPECT_NEAR(main->ChangeOffsetTimer(), t2 - std::min(0.05f, t2 * 0.5f) + dt, 1e-5) << "less a little";
}

TEST_F(BattleCameraMgrTest, TheStartCameraCutsToEachCampsPoseAndShowsTheDarkCorners) {
    StartCamConfig c = StartCamConfig::DefaultValue();
    c.c1_p = eng::Vector3(1, 10, -20);
    c.c1_o = eng::Vector3(30, 0, 0);
    c.c2_p = eng::Vector3(-1, 10, 20);
    c.c2_o = eng::Vector3(30, 180, 0);
    BattleTwoSideFixedAngleStartAnimCameraAI start(c);
    int corners = 0;
    struct Ear {
        int* n;
        void On(const orn::Event& e) {
            const auto* g = dynamic_cast<const orn::GeneralEvent*>(&e);
            // Counts the requests to show the corners and passes over those to hide them. The
            // any_cast throws if the body holds anything but a bool.
            if (g != nullptr && std::any_cast<bool>(g->body)) ++*n;
        }
    } ear{&corners};
    const auto bound = orn::EventMgr::EventHandler::Bind<&Ear::On>(&ear);
    gm().EventMgr().RegisterHandler(orn::GameGeneralEvents::SHOW_DARK_CORNER, bound);
    Cam().SetCameraAI(start);
    EXPECT_FLOAT_EQ(Cam().Fov(), 40);
    EXPECT_EQ(corners, 1);
    const eng::Vector3 before = Cam().Position();
    Emit(StartAnimSwitchCampEvent(3));
    EXPECT_EQ(Cam().Position(), before) << "no pose for camp 3";
    Emit(StartAnimSwitchCampEvent(2));
    EXPECT_EQ(Cam().Position(), eng::Vector3(-1, 10, 20));
    EXPECT_NEAR(Cam().EulerAngles().y, 180, 1e-3);
    Emit(StartAnimSwitchCampEvent(1));
    EXPECT_EQ(Cam().Position(), eng::Vector3(1, 10, -20));
    // Ends the start camera, which lives on this stack and must not stay installed after the test.
    // The event for camp 2 that follows must then move nothing.
    Cam().SetCameraAI(nullptr);
    Emit(StartAnimSwitchCampEvent(2));
    EXPECT_EQ(Cam().Position(), eng::Vector3(1, 10, -20)) << "unsubscribed at its end";
    gm().EventMgr().UnRegisterHandler(orn::GameGeneralEvents::SHOW_DARK_CORNER, bound);
}

// The field of view jumps to 30 at once while the position takes its 2 seconds: not there after
// 1.0, there after 2.1. The yaw stays at the main camera's value and does not go to the pose's 10,
// although tweenRot is set.
TEST_F(BattleCameraMgrTest, AFixedCameraGlidesToItsPoseAndKeepsTheRotationItWasLeft) {
    mgr->SwitchToNormalCam();
    const eng::Vector3 euler = Cam().EulerAngles();
    FixedCamPose pose;
    pose.pos = {5, 6, 7};
    pose.rot = {10, 10, 0};
    pose.fov = 30;
    pose.tweenPos = pose.tweenRot = true;
    pose.duration = 2;
    mgr->SwitchToFixedCam(pose);
    EXPECT_EQ(Installed(), "BattleFixedPosAndRotCameraAI");
    EXPECT_FLOAT_EQ(Cam().Fov(), 30);
    th().StepFor(1.0);
    EXPECT_NE(Cam().Position(), eng::Vector3(5, 6, 7));
    th().StepFor(1.1);
    EXPECT_EQ(Cam().Position(), eng::Vector3(5, 6, 7));
    EXPECT_NEAR(Cam().EulerAngles().y, euler.y, 1e-3);
}

TEST_F(BattleCameraMgrTest, AFollowTargetThatIsNoTankIsLoggedAndTheHandlersGoAtTheEnd) {
    mgr->SwitchToNormalCam();
    Main* main = mgr->MainCamera();
    auto bare = std::make_unique<orn::Actor>();
    // The event carries the number 77 and the actor is found by the text "77".
    bare->SetID("77");
    gm().SceneMgr().AddActor(std::move(bare));
    // Drops earlier log lines, so the two found below come from these two events.
    th().ClearLines();
    Emit(SquintCamChangeTargetEvent(999));
    Emit(SquintCamChangeTargetEvent(77));
    EXPECT_TRUE(th().HasLine(eng::LogKind::Info, "no actor for cam to follow:999"));
    EXPECT_TRUE(th().HasLine(eng::LogKind::Info, "no entity comp for cam to follow:77"));
    EXPECT_EQ(main->Target(), nullptr);

    mgr->NextCameraAI(); // the main camera stops: none of its events reach it any more
    // Read after the switch, because it is the top view's angle that the main camera's events must
    // leave alone.
    const float fov = Cam().Fov();
    Emit(SquintCamChangeFovEvent(50));
    Emit(SquintCamChangePosEvent({1, 2, 3}));
    EXPECT_FLOAT_EQ(Cam().Fov(), fov);
    EXPECT_NE(Cam().Position(), eng::Vector3(1, 2, 3));
}

// The body's position (3, 4) is x and z on the ground, and it faces +x. The simple view therefore
// sits 20 behind at x = 3 - 20 = -17, and the behind view 15 behind at -12.
TEST_F(BattleCameraMgrTest, TheOtherViewsPlaceThemselvesFromTheFollowedTank) {
    orn::Actor tank;
    tank.SetGo(eng::SceneObject::Create("tank1"));
    auto body = phxFactory::CreateBallBody(*stage->PhxWorld(), 0.5f);
    body->SetPosition({3, 4, 0});
    body->SetForward3D({1, 0, 0});
    // The manager owns the component and e is borrowed. The tank is declared before the cameras
    // that hold e, so it outlives them.
    EntityComp* e = tank.CompMgr().AddComp(std::make_unique<EntityComp>(body));
    const auto near = [&](eng::Vector3 want) {
        const eng::Vector3 p = Cam().Position();
        EXPECT_NEAR(p.x, want.x, 1e-3);
        EXPECT_NEAR(p.y, want.y, 1e-3);
        EXPECT_NEAR(p.z, want.z, 1e-3);
    };
    Cam().SetFov(15);
    BattleTopCameraAI top(e);
    Cam().SetCameraAI(top);
    near({3, 30, 4});
    EXPECT_NEAR(Cam().EulerAngles().x, 90, 1e-3);
    EXPECT_FLOAT_EQ(Cam().Fov(), 15) << "keeps the field of view it was left";
    BattleSimpleBehindCameraAI simple(e);
    Cam().SetCameraAI(simple);
    th().Step();
    near({-17, 6, 4});
    BattleBehindCameraAI behind(e); // smoothing time 0: on the goal at once
    Cam().SetCameraAI(behind);
    th().Step();
    near({-12, 10, 4});
    BattleFocusGoalCameraAI focus(e);
    Cam().SetCameraAI(focus);
    // This view eases to its place, so it gets 60 frames to settle before the check.
    th().Step(60);
    // The view looks from the tank at the point (map radius, 0, 0) and stands 20 back along that
    // line at height 13.
    const eng::Vector3 dir = eng::Vector3(BattleHelper::GetMapRadiusH() - 3, 0, -4).normalized();
    near(eng::Vector3(3, 13, 4) - dir * 20);
    // All four cameras are locals, so the last one is taken off before they are destroyed.
    Cam().SetCameraAI(nullptr);
}

TEST_F(BattleCameraMgrTest, ACampTwoPlayerDragsWithTheTouchAndTheHintGoesEvenOverAFixedView) {
    model->LocalPlayerData().camp = 2;
    mgr->SwitchToNormalCam();
    Emit(CamDragableEvent(true));
    Drag(10, 0);
    EXPECT_NEAR(mgr->DragOffset().x, 0.2f, 1e-5) << "camp 2 looks the other way";
    EXPECT_NEAR(mgr->MainCamera()->DragOffset().x, 0.2f, 1e-5);
    EXPECT_EQ(dragHints, 1);

    // From here the main camera is out of the cycle's current place, yet switching off must still
    // zero its offset. The two later steps go over the simple view back to it.
    mgr->NextCameraAI(); // the top view takes no drag
    Emit(CamDragableEvent(false));
    EXPECT_EQ(mgr->MainCamera()->DragOffset(), eng::Vector2(0, 0))
        << "switching off resets a view not installed";
    Emit(CamDragableEvent(true));
    Drag(0, 10);
    EXPECT_EQ(mgr->DragOffset(), eng::Vector2(0, 0)) << "no drag offset without a dragable view";
    EXPECT_EQ(dragHints, 2) << "but the hint goes at the first drag";
    Drag(0, 10);
    EXPECT_EQ(dragHints, 2);
    mgr->NextCameraAI();
    mgr->NextCameraAI();
    ASSERT_EQ(Installed(), "BattleConstraintedSquintCameraAI");
    EXPECT_EQ(mgr->MainCamera()->DragOffset(), eng::Vector2(0, 0)) << "back on the main view, centred";
    // Puts back the kit's camp, as the angle test does.
    model->LocalPlayerData().camp = 1;
}

// The start camera cuts the shadow distance to 30 while installed, and the switch back must
// restore the battle value. The render manager is put in and started here first, because its
// PerformanceMgr holds that distance.
TEST_F(BattleCameraMgrTest, TheStartCameraShortensTheShadowsUntilItsEnd) {
    gm().SceneMgr().SetRenderMgr(std::make_unique<GlobalRenderMgr>());
    auto* rm = gm().SceneMgr().GetRenderMgr<GlobalRenderMgr>();
    ASSERT_NE(rm, nullptr);
    rm->OnStart();
    ASSERT_NE(rm->PerformanceMgr(), nullptr);
    mgr->SwitchStartAniCam(true);
    EXPECT_FLOAT_EQ(rm->PerformanceMgr()->ShadowDistance(), 30);
    EXPECT_FALSE(Cam().Orthographic());
    mgr->SwitchStartAniCam(false);
    EXPECT_FLOAT_EQ(rm->PerformanceMgr()->ShadowDistance(), AppDef::ShadowDistanceInBattle);
    EXPECT_FLOAT_EQ(AppDef::ShadowDistanceInBattle, 100);
}

// A match needs the poses of both camps, while the tutorial is content with camp 1's, so the same
// text is valid or not by the flag. Empty or broken text must come back as an invalid config, and
// a number written as a string does not count as one.
TEST(StartCamConfigTest, ReadingAndValidity) {
    const char* both = R"({"c1_p":{"x":1,"y":2,"z":3},"c1_o":{"x":40,"y":0,"z":0},)"
                       R"("c2_p":{"x":-1,"y":2,"z":3},"c2_o":{"x":40,"y":180,"z":0}})";
    const char* camp1 = R"({"c1_p":{"x":1,"y":2,"z":3},"c1_o":{"x":40,"y":0,"z":0}})";
    struct Case {
        const char* text;
        bool tutorial, valid;
    };
    const Case cases[] = {
        {both, false, true},
        {camp1, true, true},
        {camp1, false, false},
        {"", false, false},
        {"not json", true, false},
        {R"({"c1_p":{"x":1},"c1_o":{"x":1,"y":1,"z":1}})", true, false}, // an incomplete vector is absent
        {R"({"c1_p":{"x":"1","y":2,"z":3},"c1_o":{"x":1,"y":1,"z":1}})", true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StartCamConfig::IsValid(StartCamConfig::Parse(c.text), c.tutorial), c.valid) << c.text;
    // Validity shows only that the vectors are present, so one of them is compared by value too.
    EXPECT_EQ(*StartCamConfig::Parse(both)->c2_o, eng::Vector3(40, 180, 0));
}

} // namespace
} // namespace skarn::test
