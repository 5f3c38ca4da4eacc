/*
 * Checks that the home camera AI copies its target's pose on each update, and that the operation
 * manager passes a touch action to its subscribers in order. The fixture starts an application
 * with a default config and destroys it again around each test. No frames are stepped: the tests
 * call Update and the listener's callback by hand, so the result of one call can be checked
 * straight away.
 */
#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/input/InputAction.h"
#include "framework/core/scene/GameCamera.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/home/HomeCameraAI.h"
#include "game/home/HomeOpMgr.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace skarn::test {
namespace {

class HomeCameraTest : public orn::testing::CoreFixture {
protected:
    HomeCameraTest() { orn::App::Start(orn::App::AppConfig{}); }
    ~HomeCameraTest() override { orn::App::Destroy(); }
    orn::SceneMgr& scene() { return orn::App::GameMgr().SceneMgr(); }
};

TEST_F(HomeCameraTest, TheCameraFollowsItsTargetWithAFixedFieldOfView) {
    orn::GameCamera& cam = scene().Camera();
    cam.SetEngineCamera(nullptr);
    ASSERT_NE(cam.EngineCamera(), nullptr);
    // A value other than 40, so that the 40 read below must come from setting the AI.
    cam.SetFov(60.0f);
    eng::SceneObject* target = eng::SceneObject::Create("point_cam");
    cam.SetCameraAI(std::make_unique<HomeCameraAI>(target->transform()));
    EXPECT_EQ(cam.Fov(), 40.0f);
    EXPECT_EQ(cam.CameraAI().ID(), "HomeCameraAI");

    eng::Transform* ct = cam.EngineCamera()->transform();
    for (float x : {1.0f, 2.5f, -4.0f}) {
        // The yaw is 30, 75 and -120 degrees in turn. One Update must bring the camera all the way
        // there, so easing towards the target would fail.
        target->transform()->SetPositionAndRotation({x, 2.0f, 3.0f},
                                                    eng::Quaternion::Euler(0.0f, 30.0f * x, 0.0f));
        cam.CameraAI().Update();
        EXPECT_EQ(ct->position().x, x);
        EXPECT_EQ(ct->position().z, 3.0f);
        EXPECT_FLOAT_EQ(ct->rotation().y, target->transform()->rotation().y);
    }
    EXPECT_EQ(cam.Fov(), 40.0f);

    // Without a target the camera stays.
    cam.SetCameraAI(std::make_unique<HomeCameraAI>(nullptr));
    // Far from the last followed position (-4, 2, 3), so a camera still tied to the old target
    // would move and fail the check.
    ct->SetPosition({9.0f, 9.0f, 9.0f});
    cam.CameraAI().Update();
    EXPECT_EQ(ct->position().x, 9.0f);
}

TEST_F(HomeCameraTest, TouchActionsFanOutInSubscriptionOrder) {
    scene().SetOperationMgr(std::make_unique<HomeOpMgr>());
    auto* ops = scene().GetOperationMgr<HomeOpMgr>();
    ASSERT_NE(ops, nullptr);
    EXPECT_EQ(ops->IA_Listener().prior, orn::InputActionPrior::INPUT_OP);
    EXPECT_TRUE(ops->IA_Listener().active);
    const auto drag = std::make_shared<orn::IA_OnePointDrag>();
    ops->IA_Listener().callBack(drag); // nobody listens: ignored

    std::vector<std::string> calls;
    HomeOpMgr::Token late = 0;
    auto home = [&](const std::shared_ptr<orn::InputAction>& a) {
        calls.push_back("home:" + std::to_string(a->id));
        // Subscribes while an action is being handed out. A token of 0 stands for "not yet
        // subscribed", so the second run of this callback doesn't add another.
        if (late == 0) late = ops->SubscribeCaptureInput([&](const auto&) { calls.push_back("late"); });
    };
    const HomeOpMgr::Token t1 = ops->SubscribeCaptureInput(home);
    ops->SubscribeCaptureInput([&](const auto&) { calls.push_back("garage"); });
    // The same callable again, under its own token: removal has to go by token, not by callable.
    const HomeOpMgr::Token t3 = ops->SubscribeCaptureInput(home);
    ops->IA_Listener().callBack(drag);
    const std::string d = "home:" + std::to_string(orn::InputActionID::IA_ONEPOINT_DRAG);
    EXPECT_EQ(calls, (std::vector<std::string>{d, "garage", d}))
        << "the late listener waits for the next action";

    calls.clear();
    ops->UnsubscribeCaptureInput(t1);
    ops->IA_Listener().callBack(drag);
    EXPECT_EQ(calls, (std::vector<std::string>{"garage", d, "late"})) << "one subscription removed";
    ops->UnsubscribeCaptureInput(t3);
    // Removing a spent token must change nothing. Of the four subscriptions t1 and t3 are gone,
    // which leaves "garage" and "late".
    ops->UnsubscribeCaptureInput(t3);
    EXPECT_EQ(ops->SubscriberCount(), 2u);
}

} // namespace
} // namespace skarn::test
