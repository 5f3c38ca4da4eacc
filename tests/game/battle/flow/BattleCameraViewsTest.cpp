// The replay camera and the views nothing in a match builds, on the kit's stage, and the main camera's
// mini-map handlers.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "framework/core/assets/BuiltinText.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/GameCamera.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/cameras/AlternativeCameras.h"
#include "game/battle/cameras/BattleCameraMgr.h"
#include "game/battle/cameras/BattleConstraintedSquintCameraAI.h"
#include "game/battle/cameras/BattleReplayCameraAI.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleMatchModel.h"
#include "game/battle/physics/phxBody.h"
#include "game/battle/physics/phxFactory.h"
#include "game/battle/render/BattleCameraEvents.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/math/Mathf.h"
#include "platform/engine/scene/SceneObject.h"
#include "tests/game/battle/flow/CameraKit.h"

namespace skarn::test {
namespace {

using Replay = BattleReplayCameraAI;

// Stands tanks on the kit's stage and compares the camera's position with a place worked out by
// hand, whichever camera a test installs.
class BattleCameraViewsTest : public CameraKit {
protected:
    // A tank actor "id" on the stage's world at ground point (x, z), facing +x.
    EntityComp* Tank(const char* id, float x, float z) {
        auto a = std::make_unique<orn::Actor>();
        a->SetID(id);
        a->SetGo(eng::SceneObject::Create(id));
        auto body = phxFactory::CreateBallBody(*stage->PhxWorld(), 0.5f);
        // The body takes the ground's z as its second component, so ground point (3, 4) goes in as
        // (3, 4, 0).
        body->SetPosition({x, z, 0});
        body->SetForward3D({1, 0, 0});
        // The component belongs to the actor, and the actor to the scene manager after the next
        // line; the returned pointer is borrowed and good while the actor stays in the scene.
        EntityComp* e = a->CompMgr().AddComp(std::make_unique<EntityComp>(body));
        gm().SceneMgr().AddActor(std::move(a));
        return e;
    }
    void Near(eng::Vector3 want, float eps = 1e-3f) {
        const eng::Vector3 p = Cam().Position();
        EXPECT_NEAR(p.x, want.x, eps);
        EXPECT_NEAR(p.y, want.y, eps);
        EXPECT_NEAR(p.z, want.z, eps);
    }
};

TEST_F(BattleCameraViewsTest, TheReplayCameraNarrowsNearTheFocusAndLeavesTheViewAloneInTheGoalView) {
    // Set before the replay camera is installed, which takes the field of view it finds as its
    // original; the shares below are of this 40.
    Cam().SetFov(40);
    mgr->SwitchReplayCam(true);
    Replay* replay = mgr->BallCamera();
    ASSERT_NE(replay, nullptr);
    EXPECT_EQ(Cam().CameraAI().ID(), "BallCompCameraAI");
    EXPECT_EQ(replay->CurDir(), Replay::Dir::Right) << "no goal camp of 1";
    EXPECT_NEAR(Cam().EulerAngles().y, 90, 1e-3);
    EXPECT_FLOAT_EQ(Cam().Position().y, 6);

    Emit(ReplayCamChangeNearFocusEvent(true));
    th().Step();
    // One step takes 40 * 0.008 = 0.32, giving 39.68. The fall of 28 to the floor of 12 needs 88
    // steps, so the 101 run in all reach it and show that it holds.
    EXPECT_NEAR(Cam().Fov(), 40 * 0.992f, 1e-4) << "0.8 % of the original per frame";
    th().Step(100);
    EXPECT_NEAR(Cam().Fov(), 12, 1e-4) << "down to 30 %";
    Emit(ReplayCamChangeNearFocusEvent(false));
    th().Step(10);
    EXPECT_NEAR(Cam().Fov(), 40 * 0.38f, 1e-3) << "back at the same rate";

    Emit(ReplayCamGoalViewEvent(1));
    const float fov = Cam().Fov();
    th().Step(20);
    EXPECT_FLOAT_EQ(Cam().Fov(), fov) << "the goal view leaves the field of view alone";
    EXPECT_EQ(replay->CurView(), Replay::View::GoalView);

    mgr->SwitchReplayCam(false);
    EXPECT_FLOAT_EQ(Cam().Fov(), 15) << "the main camera's, after the replay put its original back";
    Emit(ReplayCamGoalViewEvent(1)); // unsubscribed
    // The same object is installed again after being left in the goal view, so the focus view
    // checked next has to come from the installation.
    mgr->SwitchReplayCam(true);
    EXPECT_EQ(replay->CurView(), Replay::View::FocusView) << "a new installation starts in the focus view";
    mgr->SwitchReplayCam(false);
}

TEST_F(BattleCameraViewsTest, TheGoalViewGlidesToTheMiddleByTheRootOfItsProgressAndTheJitterFades) {
    // The model is in place before the switch. Its GoalCamp of 1 gives the left side, where the
    // test above, without a model, gets the right.
    gm().AddModel(std::make_unique<BattleMatchModel>())->GoalCamp = 1;
    mgr->SwitchReplayCam(true);
    EXPECT_EQ(mgr->BallCamera()->CurDir(), Replay::Dir::Left);
    Cam().SetPosition({12, 6, 4});
    Emit(ReplayCamGoalViewEvent(1));
    // 15 of 60 frames is a quarter of the 1 s tween, and its root is 0.5: x has covered half the
    // way, from 12 to 6, and the noise on y has shrunk to at most 0.5.
    th().StepFor(0.25);
    // x: the built-in x curve is flat; y and z: start plus noise of at most 1 - b.
    const float b = std::sqrt(15.0f / 60);
    EXPECT_NEAR(Cam().Position().x, 12 * (1 - b), 1e-3);
    EXPECT_GE(Cam().Position().y, 6);
    EXPECT_LE(Cam().Position().y, 6 + (1 - b) + 1e-4);
    // 1.05 s in all, past the full second: the tween has ended at x 0 and the noise is gone, so y
    // is back at 6.
    th().StepFor(0.8);
    Near({0, 6, 4});

    // No time to tween over: at the end at once. A frame without time has no jitter.
    Cam().SetPosition({-8, 6, 4});
    Emit(ReplayCamGoalViewEvent(0));
    th().Step();
    Near({0, 6, 4});
    Cam().SetPosition({-8, 6, 4});
    Emit(ReplayCamGoalViewEvent(10));
    th().SetFrameDelta(0);
    th().Step(3);
    Near({-8, 6, 4});
    th().SetFrameDelta(1.0 / 60);
    mgr->SwitchReplayCam(false);
    gm().RemoveModel("BattleMatchModel");
}

TEST_F(BattleCameraViewsTest, AFocusOnAnActorInTheSceneFreezesTheFocusView) {
    mgr->SwitchReplayCam(true);
    Replay* replay = mgr->BallCamera();
    Emit(ReplayFocusActorEvent("nobody"));
    EXPECT_EQ(replay->Target(), nullptr);
    EXPECT_FALSE(replay->IsChangingFocus());
    EntityComp* kicker = Tank("31", 3, 4);
    const eng::Vector3 before = Cam().Position();
    Emit(ReplayFocusActorEvent("31"));
    EXPECT_EQ(replay->Target(), kicker);
    EXPECT_TRUE(replay->IsChangingFocus());
    th().Step(3);
    Near(before); // held once the focus changes, as nothing clears the change
    mgr->SwitchReplayCam(false);
}

TEST_F(BattleCameraViewsTest, TheReplayShakeCurvesAreTheBuiltInFlatOnes) {
    ASSERT_TRUE(orn::BuiltinText::Exists(ReplayCamCurve::PATH));
    const ReplayCamCurve& c = mgr->BallCamera()->CurveData();
    for (const eng::AnimationCurve* curve : {&c.shakeXCurve, &c.shakeYCurve, &c.shakeZCurve}) {
        EXPECT_GE(curve->length(), 2);
        for (float t : {0.0f, 0.7f, 2.0f, 5.0f})
            EXPECT_FLOAT_EQ(curve->Evaluate(t), 0);
    }
    EXPECT_FLOAT_EQ(c.shakeTime, 2);
    ReplayCamCurve bad;
    for (const char* text : {"", "[]", R"({"shakeXCurve":[[0,1]]})", R"({"shakeTime":"2"})"})
        EXPECT_FALSE(bad.Parse(text)) << text;
    // The object that refused the texts above still takes a good one, and a text may give one
    // curve and leave the rest out.
    ASSERT_TRUE(bad.Parse(R"({"shakeYCurve":[[0,1,0,0],[1,3,0,0]]})"));
    EXPECT_FLOAT_EQ(bad.shakeYCurve.Evaluate(1), 3);
}

TEST_F(BattleCameraViewsTest, TheViewsNothingBuildsPlaceThemselvesFromTheirTargets) {
    EntityComp* tank = Tank("41", 3, 4);
    // The earlier squint camera: a 45 degree heading, no constraint.
    BattleSquintCameraAI squint(tank);
    Cam().SetCameraAI(squint);
    th().Step();
    EXPECT_NEAR(Cam().EulerAngles().y, 45, 1e-3);
    EXPECT_FLOAT_EQ(Cam().Fov(), 15);
    // At a pitch of 0.785 rad a camera 20 up stands about 20 back along the ground to look at the
    // tank. The 45 degree heading splits that into about 14.15 on x and 14.16 on z, so from (3, 4)
    // it lands near (-11.15, 20, -10.16).
    const float d = 20 * std::tan(eng::Mathf::PI / 2 - 0.785f);
    Near({3 - d * std::sin(0.785f), 20, 4 - d * std::cos(0.785f)});
    Emit(orn::GeneralEvent(std::string(orn::GameGeneralEvents::BATTLE_KILLER_VIEW)));
    th().Step(40);
    EXPECT_GT(squint.Offset().y, 7) << "raised towards the killer view (28 - 20)";
    th().ClearLines();
    Emit(SquintCamChangeTargetEvent(999));
    EXPECT_TRUE(th().HasLine(eng::LogKind::Info, "no actor for cam to follow:999"));
    EXPECT_EQ(squint.Target(), tank);

    // The scale camera: the height needed for the second actor, within 18..25.
    struct Case {
        float x, z, height;
    };
    // The first partner is half a unit from the tank and the second 64 away, so the height needed
    // falls outside the band on either side and is held at 18 and at 25.
    for (const Case& c : {Case{3.5f, 4, 18}, Case{3, -60, 25}}) {
        EntityComp* other = Tank(c.z > 0 ? "42" : "43", c.x, c.z);
        // CamHeight is static and so shared by the scale cameras. It is zeroed so that the second
        // case cannot lean on the first, and the default is put back after the loop for later
        // tests.
        BattleSquintScaleCameraAI::CamHeight = 0;
        BattleSquintScaleCameraAI scale(tank, other);
        Cam().SetCameraAI(scale);
        th().Step();
        EXPECT_FLOAT_EQ(BattleSquintScaleCameraAI::CamHeight, c.height) << c.z;
        EXPECT_FLOAT_EQ(Cam().Fov(), 50);
        EXPECT_NEAR(Cam().EulerAngles().x, 50, 1e-3);
    }
    BattleSquintScaleCameraAI::CamHeight = BattleSquintScaleCameraAI::DEFAULT_CAM_HEIGHT;

    // The new behind camera with no smoothing: at its goal behind the tank at once, looking ahead.
    BattleNewBehindCameraAI behind(tank);
    behind.SmoothTime = 0;
    Cam().SetCameraAI(behind);
    th().Step();
    // 15 units back at 45 degrees make about 10.61 behind and 10.61 up. The tank faces +x, so
    // behind means -x.
    const float h = 15 * std::cos(eng::Mathf::PI / 4);
    const eng::Vector3 o = tank->Go()->transform()->position();
    Near(o + eng::Vector3(-h, h, 0));
    EXPECT_EQ(behind.TargetOffset, eng::Vector3(3, 0, 0)) << "camp 1 looks 3 units ahead";
    // Takes the camera off behind while that local object still exists.
    Cam().SetCameraAI(nullptr);
}

TEST_F(BattleCameraViewsTest, TheMiniMapHidesTheCameraAtTheEndOfTheFrameAndShowsItAtOnce) {
    mgr->SwitchToNormalCam();
    BattleConstraintedSquintCameraAI* main = mgr->MainCamera();
    eng::SceneObject* go = Cam().EngineCamera()->sceneObject();
    // The handlers are called directly, so the test does not depend on who sends the events. The
    // hide needs a step before it shows, the return none.
    main->OnShowMiniMap(orn::GeneralEvent("mini"));
    EXPECT_TRUE(go->activeSelf()) << "still drawn this frame";
    th().Step();
    EXPECT_FALSE(go->activeSelf());
    main->OnShowMiniMap(orn::GeneralEvent("mini")); // already hidden: nothing to wait for
    main->OnHideMiniMap(orn::GeneralEvent("mini"));
    EXPECT_TRUE(go->activeSelf());
}

} // namespace
} // namespace skarn::test
