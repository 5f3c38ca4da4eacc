/*
 * Checks a camera AI that puts the audio listener where the view meets the ground. Installing it
 * creates a separate listener object and switches off the camera's own, and each camera update
 * moves that object. Removing the AI destroys the object and turns the camera's listener back on.
 * A last small test covers the defaults of the camera events.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "framework/core/scene/GameCamera.h"
#include "game/battle/render/BattleCameraEvents.h"
#include "game/battle/render/CenterAudioListenerCameraAI.h"
#include "platform/engine/audio/AudioListener.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace skarn {
namespace {

using eng::Vector3;

class CenterAudioListenerCameraAITest : public orn::testing::CoreFixture {};

eng::AudioListener* OwnListener(const orn::GameCamera& gc) {
    return gc.EngineCamera()->GetComponent<eng::AudioListener>();
}

TEST_F(CenterAudioListenerCameraAITest, InstallMovesTheEarToTheViewsGroundPointAndRemovalGivesItBack) {
    orn::GameCamera gc;
    CenterAudioListenerCameraAI ai;
    gc.SetPosition({1, 10, 2});
    gc.SetEulerAngles({45, 0, 0}); // looks down at 45 degrees along +z
    gc.SetCameraAI(ai);
    eng::SceneObject* ear = ai.AudioListenerGO();
    ASSERT_NE(ear, nullptr);
    EXPECT_EQ(ear->name(), "center_audio_listener");
    ASSERT_NE(ear->GetComponent<eng::AudioListener>(), nullptr);
    EXPECT_FALSE(OwnListener(gc)->enabled());
    EXPECT_EQ(eng::AudioListener::Current(), ear->GetComponent<eng::AudioListener>());
    // Installing the AI makes the ear; its place is checked after an update. From height 10,
    // looking down at 45 degrees, the ray meets the ground 10 units ahead, so z is 2 + 10 = 12.
    gc.Update();
    const Vector3 p = ear->transform()->position();
    EXPECT_NEAR(p.x, 1, 1e-4);
    EXPECT_NEAR(p.y, 0, 1e-4);
    EXPECT_NEAR(p.z, 12, 1e-4);

    // The weak handle is taken while the ear still exists, so its end can be seen without touching
    // a dead pointer. A frame passes before the check to let the destruction take effect.
    eng::Weak<eng::SceneObject> gone(ear);
    gc.SetCameraAI(nullptr);
    th().Step();
    EXPECT_EQ(gone.Get(), nullptr);
    EXPECT_TRUE(OwnListener(gc)->enabled());
    EXPECT_EQ(ai.AudioListenerGO(), nullptr);

    gc.SetCameraAI(ai); // a second installation makes a new ear
    EXPECT_NE(ai.AudioListenerGO(), nullptr);
    // The AI is declared after the camera and so is destroyed first; taking it off here keeps the
    // camera from holding on to it.
    gc.SetCameraAI(nullptr);
}

TEST_F(CenterAudioListenerCameraAITest, AViewParallelToTheGroundHearsFromTheCamera) {
    orn::GameCamera gc;
    CenterAudioListenerCameraAI ai;
    gc.SetPosition({3, 5, -4});
    // With yaw alone the view ray stays at height 5 and has no ground point, so the ear sits at
    // the camera itself.
    gc.SetEulerAngles({0, 30, 0});
    gc.SetCameraAI(ai);
    gc.Update();
    const Vector3 p = ai.AudioListenerGO()->transform()->position();
    EXPECT_NEAR(p.x, 3, 1e-5);
    EXPECT_NEAR(p.y, 5, 1e-5);
    EXPECT_NEAR(p.z, -4, 1e-5);
    gc.SetCameraAI(nullptr);
}

TEST(BattleCameraEventsTest, AbsentTweenPartsAreDisabledAndPrefabKeysShortened) {
    SquintCamTweenPosWrap pos;
    pos.Enable = true;
    // Built from a position part alone, the event must leave the field-of-view part switched off.
    const SquintCamTweenEvent e(pos);
    EXPECT_TRUE(e.PosWrap.Enable);
    EXPECT_FALSE(e.FovWrap.Enable);
    EXPECT_EQ(BattleCameraShakeEvent({}, "fx_p_FireballExplosion.prefab", 1).Key, "fx_p_FireballExplosion");
}

} // namespace
} // namespace skarn
