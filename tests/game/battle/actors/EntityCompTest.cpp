// The entity component over bodies of the built physics store.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/Actor.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/physics/phx3dGlobal.h"
#include "game/battle/physics/phxBody.h"
#include "game/battle/physics/phxFactory.h"
#include "game/battle/physics/phxWorld.h"
#include "game/services/GizmosBehaviour.h"
#include "game/services/GizmosService.h"
#include "platform/engine/debug/Gizmos.h"
#include "platform/engine/scene/SceneObject.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace skarn {
namespace {

// Runs the entity component without a scene or battle: the fixture makes a physics world from the
// test library, and Make puts one component on a bare actor. Tests then feed it commands, call
// UpdateLerp and UpdateTrans themselves in place of the game loop, and read the centre, the queue
// or the object's transform.
class EntityCompTest : public orn::testing::CoreFixture {
protected:
    EntityCompTest() {
        phx3dGlobal::ResetForTest();
        phx3dGlobal::SetLibraryFileForTest(PHX3D_TEST_LIB);
        phx3dGlobal::Init();
        world = phxWorld::NewWorld(phxWorldParam{0, 16, 16, 16}, phxVect3(100, 100, 100));
    }
    ~EntityCompTest() override { phx3dGlobal::ResetForTest(); }

    // A component on a loaded actor, its body a ball of radius 0.5.
    EntityComp& Make(std::shared_ptr<phxBody> body = nullptr) {
        if (!body) {
            body = phxFactory::CreateBallBody(*world, 0.5f);
        }
        // Replaces the component of an earlier call, so a reference from that call is dead
        // afterwards and must not be used again. The actor is reused and gets a fresh object.
        comp = std::make_unique<EntityComp>(std::move(body));
        go = eng::SceneObject::Create("actor");
        actor.SetGo(go);
        // The owner is set before OnResLoaded, as it would be on a real actor. The object is
        // handed over directly, so a null loader is enough.
        comp->SetOwner(&actor);
        orn::NullActorLoader loader;
        comp->OnResLoaded(loader, go, 0);
        return *comp;
    }
    // Builds a command in server coordinates, where z is the height. The times are absolute
    // seconds; tests that look just at positions leave the forward at its default.
    static LerpCommand Cmd(float start, float end, eng::Vector3 pos, eng::Vector3 fwd = {1, 0, 0}) {
        LerpCommand c;
        c.StartTime = start;
        c.EndTime = end;
        c.Status.ServerPosition = pos;
        c.Status.ServerForward = fwd;
        return c;
    }
    std::shared_ptr<phxWorld> world;
    orn::Actor actor;
    eng::SceneObject* go = nullptr;
    std::unique_ptr<EntityComp> comp;
};

// The clock starts at the command's StartTime and moves by the delta passed to UpdateLerp. At
// 10.05 half of the 0.1 seconds is gone, so the centre is half-way to (2, 4, 0), at (1, 2, 0).
TEST_F(EntityCompTest, OneCommandAtTwentiethsOfASecond) {
    EntityComp& e = Make();
    e.SetCenter({0, 0, 0});
    e.LerpTo(Cmd(10.0f, 10.1f, {2, 4, 0}));
    e.UpdateLerp(0.05f);
    EXPECT_NEAR(e.Center().x, 1, 1e-4f);
    EXPECT_NEAR(e.Center().y, 2, 1e-4f);
    e.UpdateLerp(0.05f);
    EXPECT_NEAR(e.Center().x, 2, 1e-4f);
    EXPECT_EQ(e.lerpEndQueue().size(), 1u) << "10.1 is not past 10.1";
    // Now the clock reads 10.15, which is past the end. The target leaves the queue and the centre
    // is set to it, which is why the next checks compare exactly.
    e.UpdateLerp(0.05f);
    EXPECT_TRUE(e.lerpEndQueue().empty());
    EXPECT_EQ(e.Center().x, 2); // exactly on the target
    EXPECT_EQ(e.Center().y, 4);
}

TEST_F(EntityCompTest, OneLongFramePassesSeveralTargets) {
    EntityComp& e = Make();
    e.SetCenter({0, 0, 0});
    e.LerpTo(std::vector<LerpCommand>{Cmd(10.0f, 10.1f, {1, 0, 0}), Cmd(10.1f, 10.2f, {2, 0, 0}),
                                      Cmd(10.2f, 10.3f, {3, 0, 0})});
    // The clock goes from 10.0 to 10.25 in one step, past the ends at 10.1 and 10.2. The rest is
    // blended in the third segment: half-way from x = 2 at 10.2 to x = 3 at 10.3 gives 2.5.
    e.UpdateLerp(0.25f);
    ASSERT_EQ(e.lerpEndQueue().size(), 1u);
    EXPECT_FLOAT_EQ(e.lerpEndQueue().front().time, 10.3f);
    EXPECT_NEAR(e.Center().x, 2.5f, 1e-3f);
}

TEST_F(EntityCompTest, ANewCommandDropsTargetsEndingByItsStart) {
    EntityComp& e = Make();
    e.SetCenter({0, 0, 0});
    e.LerpTo(std::vector<LerpCommand>{Cmd(10.0f, 10.1f, {1, 0, 0}), Cmd(10.1f, 10.2f, {2, 0, 0}),
                                      Cmd(10.2f, 10.3f, {3, 0, 0})});
    e.UpdateLerp(0.05f); // half-way to the first: (0.5, 0, 0)
    // Its start, 10.2, drops the targets ending at 10.1 and 10.2, equality included; 10.3 stays
    // and 10.4 is appended. The clock jumps from 10.05 to 10.2 while the body stays where it was,
    // so the new segment starts at x = 0.5.
    e.LerpTo(Cmd(10.2f, 10.4f, {5, 0, 0}));
    ASSERT_EQ(e.lerpEndQueue().size(), 2u);
    EXPECT_FLOAT_EQ(e.lerpEndQueue()[0].time, 10.3f);
    EXPECT_FLOAT_EQ(e.lerpEndQueue()[1].time, 10.4f);
    EXPECT_FLOAT_EQ(e.lerpStart().time, 10.2f);
    EXPECT_FLOAT_EQ(e.lerpCurrent().time, 10.2f);
    EXPECT_NEAR(e.lerpStart().pos.x, 0.5f, 1e-4f);

    // A target not after the segment's start is dropped without moving the body.
    EntityComp& f = Make();
    f.SetCenter({7, 7, 7});
    // Start and end are equal, so there is no span of time to take a fraction of.
    f.LerpTo(Cmd(10.0f, 10.0f, {1, 1, 1}));
    f.UpdateLerp(0.01f);
    EXPECT_TRUE(f.lerpEndQueue().empty());
    EXPECT_EQ(f.Center().x, 7);
}

// Half-way through, the angle is 45 degrees and the length 2. Blending the components instead
// would give (0.5, 1.5, 0), which is about 72 degrees and a length of 1.58, so the two checks tell
// the methods apart.
TEST_F(EntityCompTest, ForwardsBlendByAngleAndLength) {
    EntityComp& e = Make();
    e.SetForward3D({1, 0, 0});
    e.SetCenter({0, 0, 0});
    e.LerpTo(Cmd(0.0f, 1.0f, {0, 0, 0}, {0, 3, 0})); // a quarter turn, length 1 to 3
    e.UpdateLerp(0.5f);
    const eng::Vector3 f = e.lerpCurrent().forward3D;
    EXPECT_NEAR(std::atan2(f.y, f.x), 3.14159265f / 4, 1e-4f);
    EXPECT_NEAR(f.magnitude(), 2, 1e-4f);
    EXPECT_NEAR(e.Forward3D().magnitude(), 1, 1e-5f); // read back normalised
    e.UpdateLerp(5.0f);                             // past the end: clamped, then exactly on it
    EXPECT_NEAR(e.Forward3D().y, 1, 1e-6f);
}

TEST_F(EntityCompTest, PlacesTheObjectWithYAndZExchanged) {
    EntityComp& e = Make();
    e.SetCenter({1, 2, 3});
    e.SetForward3D({0, 0, 0});
    e.UpdateTrans();
    EXPECT_EQ(go->transform()->position().x, 1);
    EXPECT_EQ(go->transform()->position().y, 3);
    EXPECT_EQ(go->transform()->position().z, 2);
    const eng::Vector3 fwd = go->transform()->forward(); // a zero forward faces (0, 0, 1)
    EXPECT_NEAR(fwd.z, 1, 1e-5f);
    // Moving compares with the previous placement: the first UpdateTrans moved the object, the
    // second finds it already in place.
    EXPECT_TRUE(e.Moving());
    e.UpdateTrans();
    EXPECT_FALSE(e.Moving());

    // A mine: cylinder r 0.5, h 0.4, dropped by 0.5 along its own up axis.
    EntityComp& mine = Make(phxFactory::CreateCylinderBody(*world, 0.5f, 0.4f));
    // The centre (1, 2, 3) becomes (1, 3, 2) in the engine, and the offset of -0.5 along the
    // mine's up axis lowers it to y = 2.5. If the steep forward tilted the mine, its up axis would
    // lean and the offset would no longer point straight down.
    mine.EntityCenter = {0, -0.5f, 0};
    mine.ControlRotationConstraintXZ = true;
    mine.SetCenter({1, 2, 3});
    mine.SetForward3D({0, 1, 5}); // steep: the constraint keeps it level
    mine.UpdateTrans();
    EXPECT_NEAR(go->transform()->position().y, 2.5f, 1e-5f);
    EXPECT_NEAR(go->transform()->position().x, 1, 1e-5f);
    EXPECT_NEAR(go->transform()->up().y, 1, 1e-5f);

    // The football is placed but never turned.
    EntityComp& ball = Make();
    // The forward given below points along x; with UseForward off the object still faces z, while
    // its position is updated as usual.
    ball.UseForward = false;
    ball.SetCenter({4, 0, 0});
    ball.SetForward3D({1, 0, 0});
    ball.UpdateTrans();
    EXPECT_EQ(go->transform()->position().x, 4);
    EXPECT_NEAR(go->transform()->forward().z, 1, 1e-6f);
}

TEST_F(EntityCompTest, StatusAndActivityResetTheQueue) {
    EntityComp& e = Make();
    e.LerpTo(Cmd(0, 1, {1, 0, 0}));
    e.SetActive(true); // same value: kept
    EXPECT_EQ(e.lerpEndQueue().size(), 1u);
    BattleActorMoveStatus s;
    s.ServerPosition = {5, 6, 7};
    s.ServerForward = {0, 1, 0};
    // A status is a jump, not a blend: it empties the queue and moves the object at once, without
    // a call to UpdateTrans. Server z, 7, arrives as the engine's y.
    e.SetStatus(s);
    EXPECT_TRUE(e.lerpEndQueue().empty());
    EXPECT_EQ(e.Center().y, 6);
    EXPECT_EQ(go->transform()->position().y, 7);

    e.LerpTo(Cmd(0, 1, {1, 0, 0}));
    // From here the component ignores movement: the queue is empty after the command and status
    // below, and the centre keeps the 5 of the earlier status instead of taking the 9.
    e.SetActive(false);
    EXPECT_TRUE(e.lerpEndQueue().empty());
    e.LerpTo(Cmd(0, 1, {1, 0, 0}));
    s.ServerPosition = {9, 9, 9};
    e.SetStatus(s);
    EXPECT_TRUE(e.lerpEndQueue().empty());
    EXPECT_EQ(e.Center().x, 5);
    EXPECT_EQ(BattleHelper::LocalPlayerEntityComp(), nullptr); // no match
}

TEST_F(EntityCompTest, GizmoSphereAtTheColliderCentre) {
    EntityComp& e = Make(phxFactory::CreateBallBody(*world, 0.75f));
    e.SetCenter({1, 2, 3});
    const auto g = e.DrawGizmos();
    // An ASSERT, because the optional is dereferenced right after it.
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(g->center.y, 3);
    EXPECT_EQ(g->center.z, 2);
    EXPECT_EQ(g->radius, 0.75f);
    EXPECT_EQ(g->color.r, 1);
    EXPECT_EQ(g->color.g, 0);
}

TEST_F(EntityCompTest, WithTheGizmoServiceTheColliderIsDrawnUntilTheComponentGoes) {
    // The gizmo service lives in the game manager, so this test starts an application of its own
    // and destroys it at the end.
    orn::App::Start(orn::App::AppConfig{});
    auto* gizmos = orn::App::GameMgr().AddService(std::make_unique<GizmosService>());
    ASSERT_NE(gizmos, nullptr);
    EntityComp& e = Make(phxFactory::CreateBallBody(*world, 0.75f));
    e.SetCenter({1, 2, 3});
    go->SetActive(true); // shown, as an actor in play is
    th().Step();
    ASSERT_NE(go->GetComponent<GizmosBehaviour>(), nullptr);
    ASSERT_TRUE(e.DrawGizmos().has_value());
    eng::Gizmos::DrawAll();
    ASSERT_EQ(eng::Gizmos::WireSpheres().size(), 1u);
    // A reference into the recorder's list, valid until the records are cleared further down.
    const eng::GizmoSphereRecord& s = eng::Gizmos::WireSpheres()[0];
    EXPECT_EQ(s.center.y, 3);
    EXPECT_EQ(s.center.z, 2);
    EXPECT_EQ(s.radius, 0.75f);
    EXPECT_EQ(s.color.r, 1);
    EXPECT_EQ(s.color.g, 0);
    comp->OnDestroy();
    th().Step();
    // Without this the sphere drawn earlier would still be in the list and hide whether the new
    // pass drew one.
    eng::Gizmos::ClearRecords();
    eng::Gizmos::DrawAll();
    EXPECT_TRUE(eng::Gizmos::WireSpheres().empty());
    // Released while the application is still up, before the game manager and its service go away.
    comp.reset();
    orn::App::Destroy();
}

} // namespace
} // namespace skarn
