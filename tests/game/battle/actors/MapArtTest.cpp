// The element, ball and gem art components in prefab trees and clones, and the ball's spin.
#include <gtest/gtest.h>

#include "game/battle/actors/MapElementArt.h"
#include "game/battle/render/MatFieldAnimator.h"
#include "platform/engine/assets/bundle/BundleAssets.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/scene/SceneObject.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace skarn {
namespace {

class MapArtTest : public orn::testing::CoreFixture {};

TEST_F(MapArtTest, PrefabTreesCarryTheArtComponents) {
    RegisterMapElementArtComponents();
    RegisterMapElementArtComponents(); // idempotent
    const std::string json = R"({"name":"wall","components":[
          {"type":"DestructibleBarrierHangingPoint","breakEft":"break","normalBody":"body"},
          {"type":"GemRespawnerHangingLogic","burst":"body/fx"},
          {"type":"GoalHangingLogic","Eft":"body"},
          {"type":"BallHangingPoint","Eft":"missing"},
          {"type":"SpeedRotate","radius":0.25}],
        "children":[{"name":"break"},
          {"name":"body","children":[{"name":"fx","components":[
            {"type":"MatFieldAnimator","Field":"_blink","Curve":[[0,0],[0.1,5],[0.2,0]]}]}]}]})";
    std::string error;
    eng::SceneObject* wall = eng::BuildPrefab(json, nullptr, error);
    ASSERT_NE(wall, nullptr) << error;
    auto* hp = wall->GetComponent<DestructibleBarrierHangingPoint>();
    ASSERT_NE(hp, nullptr);
    EXPECT_EQ(hp->BreakEft(), wall->transform()->Find("break"));
    EXPECT_EQ(hp->NormalBody(), wall->transform()->Find("body"));
    EXPECT_EQ(wall->GetComponent<GemRespawnerHangingLogic>()->Burst(), wall->transform()->Find("body/fx"));
    EXPECT_EQ(wall->GetComponent<GoalHangingLogic>()->GetEft(), wall->transform()->Find("body"));
    EXPECT_EQ(wall->GetComponent<BallHangingPoint>()->GetEft(), nullptr);
    EXPECT_FLOAT_EQ(wall->GetComponent<SpeedRotate>()->radius, 0.25f);
    auto* anim = wall->GetComponentInChildren<MatFieldAnimator>(true);
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->Field, "_blink");
    EXPECT_EQ(anim->Curve.length(), 3);
    EXPECT_FLOAT_EQ(anim->Curve.Evaluate(0.1f), 5.0f);

    // A clone points into its own copy, its animator at its own renderer.
    anim->sceneObject()->AddComponent<eng::MeshRenderer>();
    EXPECT_NE(anim->CachedRenderer(), nullptr);
    eng::SceneObject* copy = eng::Instantiate(wall);
    EXPECT_EQ(copy->GetComponent<DestructibleBarrierHangingPoint>()->BreakEft(), copy->transform()->Find("break"));
    auto* copied = copy->GetComponentInChildren<MatFieldAnimator>(true);
    EXPECT_EQ(copied->CachedRenderer(), copied->sceneObject()->GetComponent<eng::Renderer>());
    EXPECT_NE(copied->CachedRenderer(), anim->CachedRenderer());
}

TEST_F(MapArtTest, SpeedRotateRollsOnlyWhileEnabledAndMoving) {
    auto* ball = eng::SceneObject::Create("ball");
    auto* spin = ball->AddComponent<SpeedRotate>();
    th().Step(2);
    const eng::Quaternion still = ball->transform()->rotation();
    th().Step(3);
    EXPECT_EQ(ball->transform()->rotation(), still);
    ball->transform()->SetPosition({0, 0, 0.5f}); // half a unit along +z on radius 0.5: one radian about +x
    th().Step();
    EXPECT_NEAR(ball->transform()->eulerAngles().x, 57.296f, 0.01f);
    spin->SetEnabled(false);
    const eng::Quaternion before = ball->transform()->rotation();
    ball->transform()->SetPosition({0, 0, 3});
    th().Step();
    EXPECT_EQ(ball->transform()->rotation(), before);
}

} // namespace
} // namespace skarn
