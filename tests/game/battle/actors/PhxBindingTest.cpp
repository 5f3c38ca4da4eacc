// The physics binding over the built store and its two test variants.
#include <gtest/gtest.h>

#include <cstring>

#include "game/battle/physics/phx3dGlobal.h"
#include "game/battle/physics/phxBody.h"
#include "game/battle/physics/phxCollider.h"
#include "game/battle/physics/phxFactory.h"
#include "game/battle/physics/phxWorld.h"
#include "platform/engine/testing/TestHost.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "tests/support/battle/BattleTables.h"

namespace skarn {
namespace {

// Process-wide state in phx3dGlobal outlives a test, so it is reset on both sides of each one. The
// library is not opened here: a test picks the file through the constructor and loads it by
// calling Start or Init.
class PhxBindingTest : public orn::testing::CoreFixture {
protected:
    // The reset comes first because it also drops a file name set for the test; the other order
    // would lose lib. Derived fixtures pass a different build of the library.
    explicit PhxBindingTest(const char* lib = PHX3D_TEST_LIB) {
        phx3dGlobal::ResetForTest();
        phx3dGlobal::SetLibraryFileForTest(lib);
    }
    ~PhxBindingTest() override { phx3dGlobal::ResetForTest(); }
    // Init may run again in the same test, so this can be called for a second world after the
    // first was released.
    std::shared_ptr<phxWorld> Start() {
        phx3dGlobal::Init();
        return phxWorld::NewWorld(phxWorldParam{0, 16, 16, 16}, phxVect3(100, 100, 100));
    }
};

TEST(PhxValueTypes, BoxCentreSizeAndText) {
    // Size is maximum minus minimum and the centre is their mean: on z, 3 - 0 gives 3 and (0 + 3)
    // / 2 gives 1.5.
    const phxBox box(phxVect3(-1, -2, 0), phxVect3(1, 2, 3));
    EXPECT_EQ(box.Size().x, 2);
    EXPECT_EQ(box.Size().y, 4);
    EXPECT_EQ(box.Size().z, 3);
    EXPECT_EQ(box.Center().x, 0);
    EXPECT_EQ(box.Center().y, 0);
    EXPECT_EQ(box.Center().z, 1.5f);
    const phxVect3 v(eng::Vector3(1, 2, 3));
    EXPECT_EQ(v.ToVector3().y, 2); // no exchange of components
    EXPECT_EQ(phxVect3(1, 2.5f, -3).ToString(), "(1,2.5,-3)");
}

TEST_F(PhxBindingTest, InitTwiceReplacesTheCallbacks) {
    phx3dGlobal::Init();
    int calls = 0;
    phx3dGlobal::SetCustomLogger([&](const std::string&) { ++calls; });
    // This Init puts the default callbacks back, so the counter set just above must stay at 0.
    phx3dGlobal::Init(); // back to the error log
    auto world = phxWorld::NewWorld(phxWorldParam{}, phxVect3());
    world->Release();
    // Cleared so that the line found at the end can come only from the calls below.
    th().ClearLines();
    EXPECT_EQ(phxBody::GetBodyFromPtr(0), nullptr);
    (void)phxWorld::GetWorldFromPtr(world->ptr());
    // Building the wrapper by hand skips NewWorld, so the call goes down to the library, which
    // reports the handle through the installed logger.
    phxWorld stale(0x100000001ull); // a handle of no live world
    (void)stale.GetBody(1);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "stale phx handle:"));
}

TEST_F(PhxBindingTest, OpensTheLibraryByNameThroughTheRunPath) {
    phx3dGlobal::ResetForTest(); // no test file: "libphx3d.so"
    auto world = Start();
    ASSERT_NE(world, nullptr);
    EXPECT_NE(world->ptr(), 0u);
    EXPECT_FALSE(th().HasLine(eng::LogKind::Error, "phx3d library not loaded"));
}

TEST_F(PhxBindingTest, PositionReadsBackUnchangedAndInOrder) {
    auto world = Start();
    auto body = phxFactory::CreateBallBody(*world, 0.5f);
    // The negative zero is deliberate: -0.0f == 0.0f holds for floats, so the byte comparison
    // below is what notices a lost sign.
    const phxVect3 p(1.25f, -0.0f, 3.5f);
    body->SetPosition(p);
    body->SetForward3D(phxVect3(0, 1, 0));
    const phxVect3 got = body->Position();
    EXPECT_EQ(std::memcmp(&got, &p, sizeof got), 0);
    EXPECT_EQ(body->Forward3D().y, 1);
    EXPECT_EQ(body->Collider()->Radius(), 0.5f);
}

TEST_F(PhxBindingTest, RegistriesReplaceAndForget) {
    auto world = Start();
    auto collider = phxCollider::NewSphere(*world, 1);
    auto body = phxBody::NewDynamic(*world, *collider);
    EXPECT_EQ(phxBody::GetBodyFromPtr(body->ptr()), body);
    EXPECT_EQ(phxWorld::GetWorldFromPtr(world->ptr()), world);

    // A wrapper made for a handle value an older wrapper holds replaces it.
    auto again = std::make_shared<phxBody>(body->ptr(), world->ptr());
    // The new wrapper carries the same handle but is a distinct object, so registry lookups by
    // handle must not mix the two up.
    EXPECT_NE(again, body);

    // A body whose collider handle was never wrapped here has no collider wrapper.
    const phxCollider::Handle raw = collider->ptr();
    // Releasing the collider takes it out of the registry. The body is still alive and finds its
    // collider through that registry, so it gets null, not a dead wrapper.
    collider->Release();
    EXPECT_EQ(phxCollider::GetColliderFromPtr(raw), nullptr);
    EXPECT_EQ(body->Collider(), nullptr);

    // Releasing the world also forgets the bodies in it, although the test still holds shared
    // pointers to the wrappers.
    world->Release();
    EXPECT_EQ(phxWorld::GetWorldFromPtr(world->ptr()), nullptr);
    EXPECT_EQ(phxBody::GetBodyFromPtr(body->ptr()), nullptr);
    th().ClearLines();
    // A released wrapper answers with defaults (a zero vector, false) and logs a warning that
    // names the call.
    EXPECT_EQ(body->Position().x, 0);
    EXPECT_FALSE(body->Sleeping());
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "phx wrapper released: phxBody.Position"));
    EXPECT_FALSE(th().HasLine(eng::LogKind::Error, "stale phx handle:")); // never reached the library

    // Made on the released world: the library refuses, and the dead wrapper is never registered.
    auto dead = phxBody::NewDynamic(*world, *collider);
    // A failed creation still returns a wrapper, not null; its handle of 0 is how a caller
    // recognises it.
    EXPECT_EQ(dead->ptr(), 0u);
    EXPECT_EQ(phxBody::GetBodyFromPtr(0), nullptr);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "stale phx handle:"));

    // The next world reuses the slots: the old wrapper still reaches nothing.
    auto next = Start();
    auto fresh = phxFactory::CreateBallBody(*next, 2);
    fresh->SetPosition(phxVect3(7, 7, 7));
    body->SetPosition(phxVect3(1, 1, 1));
    // 7 and not 1 shows that the write through the old wrapper did not land on the body now living
    // in the reused slot.
    EXPECT_EQ(fresh->Position().x, 7);
}

TEST_F(PhxBindingTest, FactoryRows) {
    // CreateCarBody looks the car up by name, so the tables are set up before the rows below are
    // built.
    test::BattleTables tables;
    auto world = Start();
    // The size is the full extent of the collider's box, not half of it: a ball of radius 1 gives
    // 2 on each axis, and a cylinder of radius 0.5 and height 0.4 gives 1, 1, 0.4.
    struct Case {
        const char* what;
        std::shared_ptr<phxBody> body;
        phxBodyType type;
        phxVect3 size;
    };
    const Case cases[] = {
        {"car", phxFactory::CreateCarBody(*world, "tank_b"), phxBodyType::PHX_BODY_TYPE_DYNAMIC, {2.4f, 2.4f, 1.6f}},
        {"cylinder", phxFactory::CreateCylinderBody(*world, 0.5f, 0.4f), phxBodyType::PHX_BODY_TYPE_DYNAMIC,
         {1, 1, 0.4f}},
        {"dynamic trigger", phxFactory::CreateDynamicTrigger(*world, 9, 0.25f), phxBodyType::PHX_BODY_TYPE_DYNAMIC,
         {0.5f, 0.5f, 0.5f}},
        {"ball", phxFactory::CreateBallBody(*world, 1), phxBodyType::PHX_BODY_TYPE_DYNAMIC, {2, 2, 2}},
        {"static trigger", phxFactory::CreateStaticTrigger(*world, 9, 1), phxBodyType::PHX_BODY_TYPE_STATIC, {2, 2, 2}},
        {"square trigger", phxFactory::CreateSquareTrigger(*world, phxVect3(1, 2, 3)),
         phxBodyType::PHX_BODY_TYPE_STATIC, {1, 2, 3}},
        {"square barrier", phxFactory::CreateSquareBarrier(*world, phxVect3(4, 4, 1)),
         phxBodyType::PHX_BODY_TYPE_STATIC, {4, 4, 1}},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.body, nullptr) << c.what;
        // Each factory hands its body over asleep, dynamic ones included.
        EXPECT_TRUE(c.body->Sleeping()) << c.what;
        EXPECT_EQ(c.body->Type(), c.type) << c.what;
        const phxVect3 size = c.body->Collider()->GetBox().Size();
        EXPECT_FLOAT_EQ(size.x, c.size.x) << c.what;
        EXPECT_FLOAT_EQ(size.y, c.size.y) << c.what;
        EXPECT_FLOAT_EQ(size.z, c.size.z) << c.what;
    }
    EXPECT_EQ(phxFactory::CreateCarBody(*world, "no_such_car"), nullptr);
}

TEST_F(PhxBindingTest, CollisionSubscribersAreContained) {
    auto world = Start();
    std::vector<int> seen;
    const int a = world->SubscribeCollision([&](const phxCollisionInfo&) {
        // The value is stored before the throw, which proves that the handler ran and that its
        // exception stopped neither the caller nor the next subscriber.
        seen.push_back(1);
        throw std::runtime_error("handler fault");
    });
    world->SubscribeCollision([&](const phxCollisionInfo& i) { seen.push_back(static_cast<int>(i.body2)); });
    phxCollisionInfo info;
    info.body2 = 5;
    world->OnCollision(info);
    world->UnsubscribeCollision(a);
    world->OnCollision(info);
    // The first collision gives 1 from the throwing handler and 5 from the other; after the first
    // unsubscribes, the second collision adds just 5.
    EXPECT_EQ(seen, (std::vector<int>{1, 5, 5}));
}

class PhxMissingEntryTest : public PhxBindingTest {
protected:
    PhxMissingEntryTest() : PhxBindingTest(PHX3D_TEST_LIB_NOFORWARD) {}
};

TEST_F(PhxMissingEntryTest, MissingEntryPointThrowsOnceLoggedAndIsNotLookedUpAgain) {
    auto world = Start();
    auto body = phxFactory::CreateBallBody(*world, 1);
    body->SetForward3D(phxVect3(0, 1, 0)); // the setter is there
    // Taken after the calls above have resolved their own entry points, so the difference counts
    // the getter's lookup alone.
    const int before = phx3dGlobal::LookupCountForTest();
    try {
        (void)body->Forward3D();
        FAIL() << "no exception";
    } catch (const phx3dException& e) {
        EXPECT_NE(std::string(e.what()).find("phxBodyGetForward3D"), std::string::npos);
    }
    EXPECT_EQ(phx3dGlobal::LookupCountForTest(), before + 1);
    EXPECT_THROW((void)body->Forward3D(), phx3dException);
    // The failed lookup is remembered: the second call throws again without searching the library.
    EXPECT_EQ(phx3dGlobal::LookupCountForTest(), before + 1);
    int logged = 0;
    for (const auto& l : th().Lines(eng::LogKind::Error)) {
        logged += l.find("phxBodyGetForward3D") != std::string::npos ? 1 : 0;
    }
    // Two calls threw, yet the log holds one line, because the report belongs to the lookup and
    // not to the call.
    EXPECT_EQ(logged, 1);
    EXPECT_EQ(body->Position().x, 0); // other entry points still work
}

class PhxAbortTest : public PhxBindingTest {
protected:
    PhxAbortTest() : PhxBindingTest(PHX3D_TEST_LIB_ABORTS) {}
};

// The error is raised once the native function is back, since a C++ exception must not unwind
// through the library's own frames.
TEST_F(PhxAbortTest, AbortIsRaisedAfterTheNativeCallReturns) {
    phx3dGlobal::Init();
    try {
        (void)phxWorld::NewWorld(phxWorldParam{}, phxVect3());
        FAIL() << "no exception";
    } catch (const phx3dException& e) {
        EXPECT_STREQ(e.what(), "phx3d crashed");
    }
    // A callback that does not throw leaves the call to finish normally.
    int aborts = 0;
    // The custom callback replaces the one that led to the exception above, so NewWorld now
    // completes and returns a usable world.
    phx3dGlobal::SetCustomAbortFunc([&] { ++aborts; });
    auto world = phxWorld::NewWorld(phxWorldParam{}, phxVect3());
    EXPECT_EQ(aborts, 1);
    ASSERT_NE(world, nullptr);
    EXPECT_NE(world->ptr(), 0u);
}

} // namespace
} // namespace skarn
