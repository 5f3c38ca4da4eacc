/*
 * Declares a flat C interface of plain functions, fixed-layout structs passed by value and integer
 * handles, so that a binding can call it without knowing any C++ type. A caller makes a world,
 * then colliders in it, then bodies over those colliders, and reads or writes their state through
 * the handles. Freeing a world also ends its bodies and colliders. The closing assertions pin the
 * struct layouts that both sides rely on.
 */
#ifndef PHX3D_H
#define PHX3D_H
/* phx3d: the physics store's C interface, shared by the library and its binding.
 * - The store keeps worlds, bodies and colliders; it never simulates: ticks, body lists, motion stop and the
 *   collision handler are accepted and never move or call anything.
 * - Handles are (generation << 32 | index + 1); 0 is none. A stale, zero or wrong-kind handle makes a call
 *   return zeros or false and report "stale phx handle:" through the logger hook.
 * - Positions, forwards, the sleeping flag and radii read back bit-identical.
 * - Not thread-safe: one thread at a time. */
#include <stdint.h>

#if defined(PHX3D_BUILD)
/* Keeps the functions in the export table even when the library is built with hidden symbols. */
#define PHX3D_API __attribute__((visibility("default")))
#else
#define PHX3D_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A fixed 4 bytes, unlike C++ bool, so both sides agree on the width. */
typedef int32_t phxBool;
/* Needs a 64-bit uintptr_t, as the generation sits in the upper 32 bits: generation 1 at index 0
   is 0x100000001. */
typedef uintptr_t phxHandle;

typedef struct phxVect3 {
    float x, y, z;
} phxVect3;

typedef struct phxBox {
    phxVect3 min, max;
} phxBox;

/* The store keeps these values with the world but sizes nothing by them. */
typedef struct phxWorldParam {
    float contactOffset;
    uint32_t collisionInfoPoolInitSize;
    uint32_t colliderPoolInitSize;
    uint32_t bodyPoolInitSize;
} phxWorldParam;

/* body1 and body2 are 32 bits wide, too narrow for a phxHandle. */
typedef struct phxCollisionInfo {
    int32_t type;
    uint32_t body1;
    uint32_t body2;
    phxVect3 center1;
    phxVect3 center2;
    phxVect3 cp;
} phxCollisionInfo;

enum { CT_NONE = 0, CT_BODY = 1, CT_WALL = 2, CT_GROUND = 4 };
/* Bodies are created as dynamic or static only; sleeping is a separate flag, read with
   phxBodyIsSleeping. */
enum { PHX_BODY_TYPE_DYNAMIC = 0, PHX_BODY_TYPE_STATIC = 1, PHX_BODY_TYPE_SLEEPING = 2 };
enum { PHX_COLLIDER_SPHERE = 0, PHX_COLLIDER_AABB = 1, PHX_COLLIDER_CYLINDER = 2 };

typedef void (*phxLogFn)(const char* message);
typedef void (*phxAbortFn)(void);
typedef void (*phxCollisionFn)(phxHandle world, const phxCollisionInfo* info);

PHX3D_API void phx3d_init(void);
PHX3D_API void phx3d_deinit(void);
/* A null function turns the reports off. */
PHX3D_API void phx_set_custom_logger(phxLogFn fn);
PHX3D_API void phx_set_custom_abort_fn(phxAbortFn fn);

PHX3D_API phxHandle phxWorldNew(phxWorldParam param, phxVect3 extent, void* userData);
PHX3D_API int32_t phxWorldSetCollisionHandler(phxHandle world, phxCollisionFn fn);
PHX3D_API void phxWorldFree(phxHandle world);
/* Functions with a plain int32_t status give 0 on success and -1 on a bad handle. Adding a body
   twice is a success. */
PHX3D_API int32_t phxWorldAddBody(phxHandle world, phxHandle body);
PHX3D_API void phxWorldRemoveBody(phxHandle world, phxHandle body);
/* The id is the world's own body counter, not a handle; 0 comes back if no body has it. */
PHX3D_API phxHandle phxWorldGetBody(phxHandle world, uint32_t id);
PHX3D_API void phxWorldBeginTick(phxHandle world);
PHX3D_API void phxWorldEndTick(phxHandle world);
PHX3D_API void phxWorldTick(phxHandle world, float deltaTime);

/* The collider must belong to the same world, otherwise the result is 0. */
PHX3D_API phxHandle phxBodyNewDynamic(phxHandle world, phxHandle collider);
PHX3D_API phxHandle phxBodyNewStatic(phxHandle world, phxHandle collider);
/* Leaves the collider alive; it is freed on its own or with its world. */
PHX3D_API void phxBodyFree(phxHandle body);
PHX3D_API int32_t phxBodyGetType(phxHandle body);
PHX3D_API phxBool phxBodyIsSleeping(phxHandle body);
PHX3D_API void phxBodySetSleeping(phxHandle body, phxBool sleeping);
PHX3D_API uint32_t phxBodyGetId(phxHandle body);
PHX3D_API phxVect3 phxBodyGetPosition(phxHandle body);
PHX3D_API void phxBodySetPosition(phxHandle body, phxVect3 v);
PHX3D_API phxVect3 phxBodyGetForward3D(phxHandle body);
PHX3D_API void phxBodySetForward3D(phxHandle body, phxVect3 v);
PHX3D_API phxVect3 phxBodyGetVelocity3D(phxHandle body);
PHX3D_API void phxBodySetVelocity3D(phxHandle body, phxVect3 v);
PHX3D_API phxHandle phxBodyGetCollider(phxHandle body);
/* Compares collision flags and masks only; phxBodyBoxCollision compares positions and sizes only. */
PHX3D_API phxBool phxBodyCanCollide(phxHandle a, phxHandle b);
PHX3D_API phxBool phxBodyBoxCollision(phxHandle a, phxHandle b);
PHX3D_API void phxBodyStopMotion(phxHandle body);

PHX3D_API phxHandle phxColliderNewSphere(phxHandle world, float radius);
PHX3D_API phxHandle phxColliderNewAABB(phxHandle world, phxVect3 size);
PHX3D_API phxHandle phxColliderNewCylinder(phxHandle world, float radius, float height);
PHX3D_API int32_t phxColliderFree(phxHandle collider);
PHX3D_API phxVect3 phxColliderGetCenter(phxHandle collider);
/* Sets the offset from the body, while phxColliderGetCenter returns the sum: offset (0, 0, 2) on a
   body at (1, 0, 0) reads back as (1, 0, 2). */
PHX3D_API void phxColliderSetCenter(phxHandle collider, phxVect3 v);
PHX3D_API phxVect3 phxColliderGetAABBSize(phxHandle collider);
PHX3D_API void phxColliderSetAABBSize(phxHandle collider, phxVect3 v);
PHX3D_API float phxColliderGetSphereRadius(phxHandle collider);
PHX3D_API void phxColliderSetSphereRadius(phxHandle collider, float r);
PHX3D_API phxBool phxColliderIsContinuous(phxHandle collider);
PHX3D_API int32_t phxColliderSetIsContinuous(phxHandle collider, phxBool on);
PHX3D_API phxBox phxColliderGetBox(phxHandle collider);
PHX3D_API uint32_t phxColliderGetCollisionFlag(phxHandle collider);
PHX3D_API void phxColliderSetCollisionFlag(phxHandle collider, uint32_t v);
PHX3D_API uint32_t phxColliderGetCollisionMask(phxHandle collider);
PHX3D_API void phxColliderSetCollisionMask(phxHandle collider, uint32_t v);
PHX3D_API phxBool phxColliderCanCollide(phxHandle a, phxHandle b);

#ifdef __cplusplus
}

/* A changed field would otherwise build cleanly and be misread on the other side of the boundary. */
static_assert(sizeof(phxVect3) == 12, "phxVect3 crosses the boundary as 12 bytes");
static_assert(sizeof(phxBox) == 24, "phxBox crosses the boundary as 24 bytes");
static_assert(sizeof(phxWorldParam) == 16, "phxWorldParam crosses the boundary as 16 bytes");
/* Three 4-byte fields and three 12-byte vectors: 12 + 36 = 48. */
static_assert(sizeof(phxCollisionInfo) == 48, "phxCollisionInfo is 48 bytes without gaps");
static_assert(__builtin_offsetof(phxCollisionInfo, body1) == 4 && __builtin_offsetof(phxCollisionInfo, body2) == 8 &&
                  __builtin_offsetof(phxCollisionInfo, center1) == 12 &&
                  __builtin_offsetof(phxCollisionInfo, center2) == 24 &&
                  __builtin_offsetof(phxCollisionInfo, cp) == 36,
              "phxCollisionInfo field offsets");
#endif

#endif
