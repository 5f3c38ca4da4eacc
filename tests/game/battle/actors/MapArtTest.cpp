// The element, ball and gem art components in prefab trees and clones, and the ball's spin.
#include <gtest/gtest.h>

#include "game/battle/actors/MapElementArt.h"
#include "game/battle/render/ArtScripts.h"
#include "game/battle/render/MatFieldAnimator.h"
#include "platform/engine/assets/bundle/BundleAssets.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/scene/SceneObject.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace skarn {
namespace {

// A wall prefab is built from JSON text with art components on its root and a nested child, and
// the names and slash paths in it must come out as transforms of that same tree. The tree is then
// cloned to show that the references follow the copy. The spin test needs no prefab: it moves a
// ball between frame steps and reads the rotation of a child model. Component registration has to
// come before the prefab is built, since the JSON names its components by type.
class MapArtTest : public orn::testing::CoreFixture {};

TEST_F(MapArtTest, PrefabTreesCarryTheArtComponents) {
    RegisterMapElementArtComponents();
    RegisterMapElementArtComponents(); // idempotent
    const std::string json = R"({"name":"wall","components":[
          {"type":"DestructibleBarrierHangingPoint","breakEft":"break","normalBody":"body"},
          {"type":"GemRespawnerHangingLogic","burst":"body/fx"},
          {"type":"GoalHangingLogic","Eft":"body"},
          {"type":"BallHangingPoint","Eft":"missing"},
          {"type":"SpeedRotate","speed_r":2.5,"rotateT":"body"}],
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
    // No child is called missing, so the lookup gives null, while the prefab itself still builds
    // without failing.
    EXPECT_EQ(wall->GetComponent<BallHangingPoint>()->GetEft(), nullptr);
    EXPECT_FLOAT_EQ(wall->GetComponent<SpeedRotate>()->speed_r, 2.5f);
    EXPECT_EQ(wall->GetComponent<SpeedRotate>()->rotateT.Get(*wall->GetComponent<SpeedRotate>()),
              wall->transform()->Find("body"));
    auto* anim = wall->GetComponentInChildren<MatFieldAnimator>(true);
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->Field, "_blink");
    EXPECT_EQ(anim->Curve.length(), 3);
    // Time 0.1 is the middle of the three keys, so the value is that key's 5 with no interpolation
    // involved.
    EXPECT_FLOAT_EQ(anim->Curve.Evaluate(0.1f), 5.0f);

    // A clone points into its own copy, its animator at its own renderer.
    anim->sceneObject()->AddComponent<eng::MeshRenderer>();
    // Asking for the renderer before cloning matters: a pointer already held here and carried over
    // into the clone would be caught by the last check.
    EXPECT_NE(anim->CachedRenderer(), nullptr);
    eng::SceneObject* copy = eng::Instantiate(wall);
    EXPECT_EQ(copy->GetComponent<DestructibleBarrierHangingPoint>()->BreakEft(), copy->transform()->Find("break"));
    auto* copied = copy->GetComponentInChildren<MatFieldAnimator>(true);
    EXPECT_EQ(copied->CachedRenderer(), copied->sceneObject()->GetComponent<eng::Renderer>());
    EXPECT_NE(copied->CachedRenderer(), anim->CachedRenderer());
}

TEST_F(MapArtTest, SpeedRotateRollsItsModelOnlyWhileEnabledAndMoving) {
    auto* ball = eng::SceneObject::Create("ball");
    eng::Transform* model = eng::SceneObject::Create("model", ball->transform())->transform();
    auto* spin = ball->AddComponent<SpeedRotate>();
    spin->rotateT = model;
    // Frames pass before the first move, so the model must still be unrotated.
    th().Step(3);
    EXPECT_EQ(model->rotation(), eng::Quaternion::identity());
    // 2 units along +x at speed_r 5: 10 degrees about cross(up, +x) = -z.
    ball->transform()->SetPosition({2, 0, 0});
    th().Step();
    EXPECT_NEAR(eng::Quaternion::Angle(eng::Quaternion::identity(), model->rotation()), 10.0f, 1e-3f);
    // Ten degrees about -z reads as 360 - 10 = 350 in Euler angles.
    EXPECT_NEAR(model->eulerAngles().z, 350.0f, 1e-3f);
    EXPECT_EQ(ball->transform()->rotation(), eng::Quaternion::identity()); // the root keeps its heading
    // Standing still turns nothing.
    const eng::Quaternion rolled = model->rotation();
    th().Step(2);
    EXPECT_EQ(model->rotation(), rolled);
    // A jump while disabled turns nothing once enabled again.
    spin->SetEnabled(false);
    ball->transform()->SetPosition({0, 0, 3});
    th().Step();
    spin->SetEnabled(true);
    // The jump from (2, 0, 0) to (0, 0, 3) is about 3.6 units long, so counting it late would roll
    // the model by about 18 degrees.
    th().Step();
    EXPECT_EQ(model->rotation(), rolled);
}

} // namespace
} // namespace skarn
