// The physics store through its C interface: layout, exports, read-back, boxes, and stale handles.
#include "platform/phx3d/include/phx3d.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// These are globals because the library takes plain function pointers, which cannot carry a test
// object. SetUp clears them before each test.
std::vector<std::string> g_logs;
int g_aborts = 0;

// The message is copied into a string, so the library's pointer need not stay valid after the
// call.
void CaptureLog(const char* m) { g_logs.emplace_back(m); }
void CountAbort() { ++g_aborts; }

// Gives each test a freshly initialised store with one world, and captures the library's log and
// abort calls.
class Phx3dStore : public ::testing::Test {
protected:
    void SetUp() override {
        g_logs.clear();
        g_aborts = 0;
        phx3d_init();
        phx_set_custom_logger(&CaptureLog);
        phx_set_custom_abort_fn(&CountAbort);
        world = phxWorldNew(phxWorldParam{0.0f, 16, 16, 16}, phxVect3{100, 100, 100}, nullptr);
        ASSERT_NE(world, 0u);
    }
    void TearDown() override {
        // The store is shut down while the hooks are still set, so an abort during shutdown is
        // counted too. Tests leave their worlds and bodies in place, which makes this a check that
        // shutting down with live objects does not abort.
        phx3d_deinit();
        EXPECT_EQ(g_aborts, 0);
        phx_set_custom_logger(nullptr);
        phx_set_custom_abort_fn(nullptr);
    }
    // Creates the collider in the world first, as the body needs its handle. The body is not in
    // the world's body list until phxWorldAddBody is called.
    phxHandle Sphere(float r) {
        phxHandle c = phxColliderNewSphere(world, r);
        return phxBodyNewDynamic(world, c);
    }
    bool LoggedStale() const {
        for (const auto& l : g_logs) {
            // rfind with position 0 can match only at the start, so this is a prefix test.
            if (l.rfind("stale phx handle:", 0) == 0) {
                return true;
            }
        }
        return false;
    }
    phxHandle world = 0;
};

// Copies the bits, because a numeric conversion would give a different value and could not produce
// a chosen NaN.
float FromBits(std::uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The record has no padding: a type and two body fields of 4 bytes each fill 0 to 12, and three
// 12-byte vectors start at 12, 24 and 36 and end at 48. Its body fields are thus 4 bytes wide,
// while a phxHandle is as wide as a pointer.
TEST(Phx3dAbi, RecordLayoutMatchesTheBoundary) {
    EXPECT_EQ(sizeof(phxCollisionInfo), 48u);
    EXPECT_EQ(offsetof(phxCollisionInfo, type), 0u);
    EXPECT_EQ(offsetof(phxCollisionInfo, body1), 4u);
    EXPECT_EQ(offsetof(phxCollisionInfo, body2), 8u);
    EXPECT_EQ(offsetof(phxCollisionInfo, center1), 12u);
    EXPECT_EQ(offsetof(phxCollisionInfo, center2), 24u);
    EXPECT_EQ(offsetof(phxCollisionInfo, cp), 36u);
    EXPECT_EQ(sizeof(phxVect3), 12u);
    EXPECT_EQ(sizeof(phxBox), 24u);
    EXPECT_EQ(sizeof(phxWorldParam), 16u);
    EXPECT_EQ(sizeof(phxBool), 4u);
    EXPECT_EQ(sizeof(phxHandle), sizeof(void*));
}

TEST(Phx3dAbi, BuiltLibraryExportsEveryEntryPoint) {
    // RTLD_NOW resolves the library's own undefined functions at load, so a missing dependency
    // fails here. RTLD_LOCAL keeps its symbols out of later lookups by other libraries.
    void* lib = dlopen(PHX3D_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    const char* names[] = {
        "phx3d_init", "phx3d_deinit", "phx_set_custom_logger", "phx_set_custom_abort_fn", "phxWorldNew",
        "phxWorldSetCollisionHandler", "phxWorldFree", "phxWorldAddBody", "phxWorldRemoveBody", "phxWorldGetBody",
        "phxWorldBeginTick", "phxWorldEndTick", "phxWorldTick", "phxBodyNewDynamic", "phxBodyNewStatic",
        "phxBodyFree", "phxBodyGetType", "phxBodyIsSleeping", "phxBodySetSleeping", "phxBodyGetId",
        "phxBodyGetPosition", "phxBodySetPosition", "phxBodyGetForward3D", "phxBodySetForward3D",
        "phxBodyGetVelocity3D", "phxBodySetVelocity3D", "phxBodyGetCollider", "phxBodyCanCollide",
        "phxBodyBoxCollision", "phxBodyStopMotion", "phxColliderNewSphere", "phxColliderNewAABB",
        "phxColliderNewCylinder", "phxColliderFree", "phxColliderGetCenter", "phxColliderSetCenter",
        "phxColliderGetAABBSize", "phxColliderSetAABBSize", "phxColliderGetSphereRadius",
        "phxColliderSetSphereRadius", "phxColliderIsContinuous", "phxColliderSetIsContinuous",
        "phxColliderGetBox", "phxColliderGetCollisionFlag", "phxColliderSetCollisionFlag",
        "phxColliderGetCollisionMask", "phxColliderSetCollisionMask", "phxColliderCanCollide"};
    // dlsym looks up the plain name, so an entry point exported with C++ name mangling would be
    // reported as absent.
    for (const char* n : names) {
        EXPECT_NE(dlsym(lib, n), nullptr) << n;
    }
    dlclose(lib);
}

TEST_F(Phx3dStore, PositionAndForwardReadBackBitIdentical) {
    const phxHandle body = Sphere(1.0f);
    const std::vector<phxVect3> cases = {
        {1.0f, 2.0f, 3.0f},
        {-0.0f, 0.0f, -0.0f},
        {FromBits(0x7fc00001u), FromBits(0xffa5a5a5u), FromBits(0x7f800001u)}, // NaN payloads, quiet and signalling
        {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min(), -1e38f},
        {0.1f, -123456.789f, 7e-39f},
    };
    for (const auto& v : cases) {
        phxBodySetPosition(body, v);
        // For example {1, 2, 3} is stored as position and {3, 1, 2} as forward.
        const phxVect3 fwd{v.z, v.x, v.y}; // a different value, so the two fields are told apart
        phxBodySetForward3D(body, fwd);
        const phxVect3 p = phxBodyGetPosition(body);
        const phxVect3 f = phxBodyGetForward3D(body);
        // Compared as bytes because == would call a NaN unequal to itself and would not tell -0
        // from 0.
        EXPECT_EQ(std::memcmp(&p, &v, sizeof p), 0);
        EXPECT_EQ(std::memcmp(&f, &fwd, sizeof f), 0);
    }
    EXPECT_FALSE(LoggedStale());
}

// Set values must come back as stored, apart from the sleeping flag, which is normalised to 0 or
// 1.
TEST_F(Phx3dStore, SleepingAndRadiiReadBackAsLastSet) {
    const phxHandle sc = phxColliderNewSphere(world, 0.25f);
    const phxHandle cc = phxColliderNewCylinder(world, 0.5f, 0.4f);
    const phxHandle body = phxBodyNewDynamic(world, sc);
    EXPECT_EQ(phxBodyIsSleeping(body), 0);
    phxBodySetSleeping(body, 7); // any non-zero is true
    EXPECT_EQ(phxBodyIsSleeping(body), 1);
    phxBodySetSleeping(body, 0);
    EXPECT_EQ(phxBodyIsSleeping(body), 0);
    EXPECT_EQ(phxColliderGetSphereRadius(sc), 0.25f);
    EXPECT_EQ(phxColliderGetSphereRadius(cc), 0.5f); // a cylinder starts with its radius
    phxColliderSetSphereRadius(cc, 0.75f);
    phxColliderSetSphereRadius(sc, -0.0f);
    EXPECT_EQ(phxColliderGetSphereRadius(cc), 0.75f);
    // -0 equals 0 under ==, so the sign bit is what shows that the value was stored unchanged.
    EXPECT_TRUE(std::signbit(phxColliderGetSphereRadius(sc)));
    EXPECT_EQ(phxBodyGetType(body), PHX_BODY_TYPE_DYNAMIC);
    EXPECT_EQ(phxBodyGetCollider(body), sc);
    EXPECT_FALSE(LoggedStale());
}

// A sphere's box is 2r on each axis; a cylinder's is 2r in x and y and h in z, so it stands along
// z. With r = 0.5 and h = 0.4 at (1, 2, 3) the size is (1, 1, 0.4), min.x is 0.5 and max.z is 3.2.
TEST_F(Phx3dStore, BoxOfSphereAndCylinderAtTheBody) {
    struct Case {
        bool cylinder;
        float r, h;
        phxVect3 p;
        phxVect3 size;
    };
    const Case cases[] = {
        {false, 1.5f, 0.0f, {1, 2, 3}, {3, 3, 3}},
        {false, 0.5f, 0.0f, {-4, 0, 0.5f}, {1, 1, 1}},
        {true, 0.5f, 0.4f, {1, 2, 3}, {1, 1, 0.4f}},
        {true, 2.0f, 1.0f, {0, 0, 0}, {4, 4, 1}},
    };
    for (const auto& c : cases) {
        const phxHandle col = c.cylinder ? phxColliderNewCylinder(world, c.r, c.h) : phxColliderNewSphere(world, c.r);
        const phxHandle body = phxBodyNewDynamic(world, col);
        phxBodySetPosition(body, c.p);
        // Only the body was moved, yet the box and centre are read through the collider, so the
        // collider must follow the body it belongs to.
        const phxBox box = phxColliderGetBox(col);
        EXPECT_FLOAT_EQ(box.max.x - box.min.x, c.size.x);
        EXPECT_FLOAT_EQ(box.max.y - box.min.y, c.size.y);
        EXPECT_FLOAT_EQ(box.max.z - box.min.z, c.size.z);
        EXPECT_FLOAT_EQ(box.min.x, c.p.x - c.size.x / 2);
        EXPECT_FLOAT_EQ(box.max.z, c.p.z + c.size.z / 2);
        const phxVect3 centre = phxColliderGetCenter(col);
        EXPECT_EQ(std::memcmp(&centre, &c.p, sizeof centre), 0);
    }
}

// The world stores state and does not simulate. Ten ticks of 0.1 s at velocity 5 would move a body
// by 5 units, and the overlapping spheres would be pushed apart, if either were done here.
TEST_F(Phx3dStore, TicksAndBodyListsMoveNothing) {
    const phxHandle a = Sphere(1.0f);
    const phxHandle b = Sphere(1.0f);
    phxBodySetPosition(a, {1, 2, 3});
    phxBodySetForward3D(a, {0, 1, 0});
    phxBodySetVelocity3D(a, {5, 5, 5});
    phxBodySetPosition(b, {1, 2, 3.5f}); // overlapping a
    EXPECT_EQ(phxWorldAddBody(world, a), 0);
    EXPECT_EQ(phxWorldAddBody(world, b), 0);
    // The lookup takes the body's id and not its handle, and gives the handle back.
    EXPECT_EQ(phxWorldGetBody(world, phxBodyGetId(b)), b);
    for (int i = 0; i < 10; ++i) {
        phxWorldBeginTick(world);
        phxWorldTick(world, 0.1f);
        phxWorldEndTick(world);
    }
    // Even this call leaves the stored velocity alone, as the check for 5 below shows.
    phxBodyStopMotion(a);
    phxWorldRemoveBody(world, b);
    const phxVect3 p = phxBodyGetPosition(a);
    const phxVect3 f = phxBodyGetForward3D(a);
    const phxVect3 v = phxBodyGetVelocity3D(a);
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 2);
    EXPECT_EQ(p.z, 3);
    EXPECT_EQ(f.y, 1);
    EXPECT_EQ(v.z, 5);
    // Removing b from the world's list did not free it: its handle still works, and the boxes
    // overlap because the centres are only 0.5 apart.
    EXPECT_EQ(phxBodyBoxCollision(a, b), 1);
    EXPECT_FALSE(LoggedStale());
}

// A handle that no longer fits its object must give zeros and a log line, never the data of
// whatever now uses the slot.
TEST_F(Phx3dStore, StaleHandlesReturnZerosAndReport) {
    const phxHandle col = phxColliderNewSphere(world, 1.0f);
    const phxHandle body = phxBodyNewDynamic(world, col);
    phxBodySetPosition(body, {1, 2, 3});
    phxBodySetSleeping(body, 1);
    const phxHandle oldWorld = world;
    // Freeing the world also retires the colliders and bodies created in it, so all three old
    // handles become stale.
    phxWorldFree(world);
    // The next world reuses the freed slots under a new generation.
    world = phxWorldNew(phxWorldParam{}, phxVect3{}, nullptr);
    const phxHandle col2 = phxColliderNewSphere(world, 2.0f);
    const phxHandle body2 = phxBodyNewDynamic(world, col2);
    // The generation sits above the low 32 bits, so adding 1 << 32 keeps the slot and changes only
    // the generation.
    const phxHandle wrongGeneration = body2 + (phxHandle{1} << 32);
    struct Case {
        const char* what;
        phxHandle body;
        phxHandle collider;
        phxHandle world;
    };
    const Case cases[] = {
        {"zero", 0, 0, 0},
        {"freed world's", body, col, oldWorld},
        {"wrong generation", wrongGeneration, col2 + (phxHandle{7} << 32), oldWorld},
        {"wrong kind", col2, body2, body2},
        {"out of range", 0x100000fffull, 0x100000ffeull, 0x1000000ffull},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so the log line checked at the end comes from this case and not
        // from an earlier one.
        g_logs.clear();
        const phxVect3 p = phxBodyGetPosition(c.body);
        EXPECT_EQ(p.x, 0) << c.what;
        EXPECT_EQ(p.z, 0) << c.what;
        EXPECT_EQ(phxBodyIsSleeping(c.body), 0) << c.what;
        EXPECT_EQ(phxBodyGetId(c.body), 0u) << c.what;
        EXPECT_EQ(phxBodyGetCollider(c.body), 0u) << c.what;
        EXPECT_EQ(phxColliderGetSphereRadius(c.collider), 0.0f) << c.what;
        const phxBox box = phxColliderGetBox(c.collider);
        EXPECT_EQ(box.max.x, 0.0f) << c.what;
        EXPECT_EQ(phxWorldGetBody(c.world, 1), 0u) << c.what;
        EXPECT_EQ(phxBodyNewDynamic(c.world, c.collider), 0u) << c.what;
        EXPECT_EQ(phxColliderNewSphere(c.world, 1.0f), 0u) << c.what;
        EXPECT_EQ(phxColliderFree(c.collider), -1) << c.what;
        // These calls return nothing to check. Their effect would show as damage to the live
        // objects, which are read after the loop.
        phxBodySetPosition(c.body, {9, 9, 9});
        phxBodyFree(c.body);
        phxWorldFree(c.world);
        EXPECT_TRUE(LoggedStale()) << c.what;
    }
    // The live objects were not touched by any of it.
    EXPECT_EQ(phxColliderGetSphereRadius(col2), 2.0f);
    EXPECT_EQ(phxBodyGetCollider(body2), col2);
}

// The foreign collider is alive and of the right kind; only its world differs. It is refused the
// same way as a stale handle, with 0 and the same log line.
TEST_F(Phx3dStore, ABodyCannotUseAnotherWorldsCollider) {
    const phxHandle other = phxWorldNew(phxWorldParam{}, phxVect3{}, nullptr);
    const phxHandle foreign = phxColliderNewSphere(other, 1.0f);
    EXPECT_EQ(phxBodyNewDynamic(world, foreign), 0u);
    EXPECT_TRUE(LoggedStale());
}

} // namespace
