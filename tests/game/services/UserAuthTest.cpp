/*
 * Checks how camera permission is queried and requested through a faked Java bridge, and how the
 * answer gets back to the caller's callback. A request is recorded by the fake class and answered
 * from an Update hook, which delivers a message by object name to the component. The answer is
 * therefore asynchronous, and a test has to run a frame before it looks for it. The editor variant
 * needs neither bridge nor frame.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game/services/UserAuth.h"
#include "platform/android/JavaClass.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/scene/SceneObject.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace skarn {
namespace {

// The Android helper class: answers hasPermission with `status`, and answers requestPermission on the next
// frame by the engine's message to the object "UserAuth".
class UserAuthTest : public orn::testing::CoreFixture {
protected:
    UserAuthTest() {
        eng::JavaBridge::RegisterStatic(
            AndroidUserAuth::JAVA_CLASS, "hasPermission", [this](std::span<const eng::JavaValue> args) {
                permissionAsked = std::get<std::string>(args[0]);
                return eng::JavaCallResult{eng::JAVA_OK, std::int32_t{status}, {}};
            });
        eng::JavaBridge::RegisterStatic(AndroidUserAuth::JAVA_CLASS, "requestPermission",
                                        [this](std::span<const eng::JavaValue>) {
                                            ++requests;
                                            // The answer is fixed when the request is made, so a
                                            // later change of `grant` affects only later requests.
                                            pending.push_back(grant ? "OnPermit" : "NotPermit");
                                            return eng::JavaCallResult{};
                                        });
        hook = eng::Host::Current().AddPhaseHook(eng::Phase::Update, [this] {
            // The list is taken over before delivery, so a request made from within a callback
            // waits for the next frame and cannot disturb the loop.
            auto answers = std::move(pending);
            pending.clear();
            for (const auto& a : answers)
                AndroidUserAuth::Deliver(UserAuthorizationHelper::OBJECT_NAME, a);
        });
    }
    // The registered functions capture this fixture, so they must not outlive it.
    ~UserAuthTest() override { eng::JavaBridge::Reset(); }

    int status = 0;
    bool grant = true;
    int requests = 0;
    std::string permissionAsked;
    std::vector<std::string> pending;
    eng::PhaseHookId hook{};
};

TEST_F(UserAuthTest, StatusComesFromTheBridge) {
    struct Case {
        int answer;
        UserAuthorizationHelper::UserAuthorizationStatus status;
    };
    using S = UserAuthorizationHelper::UserAuthorizationStatus;
    // 7 stands for a code outside the known ones, which counts as not determined.
    const Case cases[] = {{0, S::NotDetermined}, {1, S::Authorized}, {2, S::Denied}, {7, S::NotDetermined}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        status = c.answer;
        EXPECT_EQ(c.status, UserAuthorizationHelper::GetCameraAuthorizationStatus());
    }
    EXPECT_EQ("android.permission.CAMERA", permissionAsked);
    // The component's object is made on first use and lives in the persistent scene, so a scene
    // change does not take a pending answer with it.
    eng::SceneObject* obj = eng::SceneObject::Find("/UserAuth");
    ASSERT_NE(nullptr, obj);
    EXPECT_EQ(&eng::Host::Current().PersistentScene(), obj->scene());
    EXPECT_EQ(UserAuthorizationHelper::UserAuth(), UserAuthorizationHelper::UserAuth()); // one component
}

TEST_F(UserAuthTest, AnswersArriveAFrameLaterAndOnlyThePendingRequestIsAnswered) {
    std::vector<std::string> answers;
    // The first request will be answered with "NotPermit" and the second with "OnPermit". The
    // second request replaces the first one's callback, so the first message reaches the second
    // callback as "no" and the second message finds nothing pending.
    grant = false;
    UserAuthorizationHelper::RequestCameraAuthorization(
        [&](bool ok) { answers.push_back(std::string("first:") + (ok ? "yes" : "no")); });
    grant = true;
    UserAuthorizationHelper::RequestCameraAuthorization(
        [&](bool ok) { answers.push_back(std::string("second:") + (ok ? "yes" : "no")); });
    EXPECT_TRUE(answers.empty());
    th().Step();
    EXPECT_EQ(2, requests);
    EXPECT_EQ((std::vector<std::string>{"second:no"}),
              answers); // the first answer goes to the only pending callback
    // An answer with nothing pending does nothing.
    EXPECT_TRUE(AndroidUserAuth::Deliver("UserAuth", "OnPermit"));
    EXPECT_EQ(1u, answers.size());
}

TEST_F(UserAuthTest, AComponentDestroyedBeforeTheAnswerGetsNothing) {
    int answered = 0;
    UserAuthorizationHelper::RequestCameraAuthorization([&](bool) { ++answered; });
    // The answer is already queued in the fixture at this point. Its message is sent to an object
    // name that no longer has a receiver.
    eng::Destroy(eng::SceneObject::Find("/UserAuth"));
    th().Step();
    th().Step();
    EXPECT_EQ(0, answered);
    // The next use makes a new one.
    EXPECT_NE(nullptr, UserAuthorizationHelper::UserAuth());
}

TEST_F(UserAuthTest, ACallbackThatThrowsIsContained) {
    // The callback runs inside the frame's Update hook, so an exception that got out would break
    // the frame. It has to end as a log line.
    UserAuthorizationHelper::RequestCameraAuthorization([](bool) { throw std::runtime_error("cb failed"); });
    th().Step();
    bool logged = false;
    for (const auto& l : th().Lines())
        logged |= l.text.find("camera permission callback failed") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(UserAuthTest, EditorVariantAnswersTrueBeforeReturning) {
    eng::SceneObject* obj = eng::SceneObject::Create("editor");
    auto* editor = obj->AddComponent<EditorUserAuth>();
    EXPECT_EQ(IUserAuth::Status::Authorized, editor->GetCameraAuthorizationStatus());
    std::optional<bool> got;
    editor->RequestCameraAuthorization([&](bool ok) { got = ok; });
    // No frame is run before this check, so the answer must have come within the call.
    ASSERT_TRUE(got.has_value());
    EXPECT_TRUE(*got);
}

TEST_F(UserAuthTest, WithoutTheAndroidClassNothingIsDetermined) {
    // Drops the functions the fixture registered, as on a device that lacks the Java class. The
    // status query then falls back and does not fail.
    eng::JavaBridge::Reset();
    eng::SceneObject* obj = eng::SceneObject::Create("bare");
    auto* a = obj->AddComponent<AndroidUserAuth>();
    EXPECT_EQ(IUserAuth::Status::NotDetermined, a->GetCameraAuthorizationStatus());
    int answered = 0;
    a->RequestCameraAuthorization([&](bool) { ++answered; });
    // The message is called by hand, as no bridge is left to send it; in total the callback runs
    // exactly once.
    a->NotPermit();
    EXPECT_EQ(1, answered);
}

} // namespace
} // namespace skarn
