/*
 * Checks how a barrel control turns directions into a yaw in degrees and applies it to a turret
 * transform. ChangeBarrel and ChangeBarrelByServer store the wanted angle, and Update later writes
 * it to the target, if there is one and Enable is set. The first test reads the stored angle
 * without a target, and the second runs Update on a turret under a rotated parent.
 */
#include "game/battle/render/BattleBarrelControl.h"

#include <gtest/gtest.h>

#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace skarn {
namespace {

class BarrelControlTest : public orn::testing::CoreFixture {};

TEST_F(BarrelControlTest, AnglesAndChecks) {
    // With the first config flag set, a repeat of the current angle returns false; without it, as
    // in plain below, the repeat is accepted.
    BattleBarrelControl checked(BarrelControlConfig{true, {}, {}, false});
    EXPECT_TRUE(checked.ChangeBarrel(45.0f));
    EXPECT_FALSE(checked.ChangeBarrel(45.0f));
    BattleBarrelControl plain(BarrelControlConfig{});
    EXPECT_TRUE(plain.ChangeBarrel(45.0f));
    EXPECT_TRUE(plain.ChangeBarrel(45.0f));
    struct Case {
        eng::Vector3 forward;
        float deg;
    };
    // Yaw is measured from +z towards +x, so (1, 0, 0) gives 90 and (0, 0, -1) gives 180.
    for (const Case c : {Case{{1, 0, 0}, 90.0f}, Case{{0, 0, -1}, 180.0f}, Case{{0, 0, 1}, 0.0f}}) {
        plain.ChangeBarrel(c.forward);
        EXPECT_NEAR(plain.CurrentBarrelDegY(), c.deg, 1e-4) << c.forward.x << "," << c.forward.z;
    }
    plain.ChangeBarrelByServer(0.0f, 1.0f);
    EXPECT_NEAR(plain.CurrentBarrelDegY(), 0.0f, 1e-5);
    plain.ChangeBarrelByServer(1.0f, 0.0f);
    EXPECT_NEAR(plain.CurrentBarrelDegY(), 90.0f, 1e-4);
}

TEST_F(BarrelControlTest, UpdateDrivesOnlyTheYawInEitherSpaceAndOnlyWhenEnabled) {
    auto* parent = eng::SceneObject::Create("tank");
    parent->transform()->SetEulerAngles({0, 30, 0});
    auto* turret = eng::SceneObject::Create("turret", parent->transform());
    for (const bool local : {false, true}) {
        SCOPED_TRACE(local);
        // Each pass starts again from local yaw 0, which lets the disabled Update below be seen to
        // change nothing.
        turret->transform()->SetLocalEulerAngles({10, 0, 5});
        BattleBarrelControl b(BarrelControlConfig{false, eng::Weak<eng::Transform>(turret->transform()), {}, local});
        b.ChangeBarrel(60.0f);
        b.Enable = false;
        b.Update();
        EXPECT_NEAR(turret->transform()->localEulerAngles().y, 0.0f, 1e-3);
        b.Enable = true;
        b.Update();
        // The parent is turned by 30, so a world yaw of 60 needs a local yaw of 30, while local
        // mode writes 60 directly.
        const eng::Vector3 e = local ? turret->transform()->localEulerAngles() : turret->transform()->eulerAngles();
        EXPECT_NEAR(e.y, 60.0f, 1e-2);
        EXPECT_NEAR(e.x, local ? 10.0f : turret->transform()->eulerAngles().x, 1e-2);
        EXPECT_NEAR(turret->transform()->localEulerAngles().x, 10.0f, 1e-2); // pitch kept
        EXPECT_NEAR(turret->transform()->localEulerAngles().z, 5.0f, 1e-2);  // roll kept
    }
    // No target: nothing to touch, nothing fails.
    BattleBarrelControl none(BarrelControlConfig{});
    none.ChangeBarrel(10.0f);
    none.Update();
}

} // namespace
} // namespace skarn
