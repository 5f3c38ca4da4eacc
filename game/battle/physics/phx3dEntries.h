/*
 * Expands one X-macro list into an enumeration and a name table, so both keep the same order.
 * PHX_CALL turns an entry's name into its phxFn value and a function type taken from the C
 * declaration, then hands both to phxCall, which fetches the pointer, calls it and raises a
 * pending abort. A name in the list must therefore also be declared in phx3d.h.
 */
#pragma once
// The library's entry points, in one list: slot numbers for the binding's cache and the names it looks up.
// Binding-internal.
#include <cstddef>

#include "game/battle/physics/phx3dGlobal.h"
#include "platform/phx3d/include/phx3d.h"

// A new entry needs only a line here: the slot, the name and the size of the tried flags follow
// from it.
#define SKARN_PHX_ENTRIES(X) \
    X(phx3d_init) \
    X(phx3d_deinit) \
    X(phx_set_custom_logger) \
    X(phx_set_custom_abort_fn) \
    X(phxWorldNew) \
    X(phxWorldSetCollisionHandler) \
    X(phxWorldFree) \
    X(phxWorldAddBody) \
    X(phxWorldRemoveBody) \
    X(phxWorldGetBody) \
    X(phxWorldBeginTick) \
    X(phxWorldEndTick) \
    X(phxWorldTick) \
    X(phxBodyNewDynamic) \
    X(phxBodyNewStatic) \
    X(phxBodyFree) \
    X(phxBodyGetType) \
    X(phxBodyIsSleeping) \
    X(phxBodySetSleeping) \
    X(phxBodyGetId) \
    X(phxBodyGetPosition) \
    X(phxBodySetPosition) \
    X(phxBodyGetForward3D) \
    X(phxBodySetForward3D) \
    X(phxBodyGetVelocity3D) \
    X(phxBodySetVelocity3D) \
    X(phxBodyGetCollider) \
    X(phxBodyCanCollide) \
    X(phxBodyBoxCollision) \
    X(phxBodyStopMotion) \
    X(phxColliderNewSphere) \
    X(phxColliderNewAABB) \
    X(phxColliderNewCylinder) \
    X(phxColliderFree) \
    X(phxColliderGetCenter) \
    X(phxColliderSetCenter) \
    X(phxColliderGetAABBSize) \
    X(phxColliderSetAABBSize) \
    X(phxColliderGetSphereRadius) \
    X(phxColliderSetSphereRadius) \
    X(phxColliderIsContinuous) \
    X(phxColliderSetIsContinuous) \
    X(phxColliderGetBox) \
    X(phxColliderGetCollisionFlag) \
    X(phxColliderSetCollisionFlag) \
    X(phxColliderGetCollisionMask) \
    X(phxColliderSetCollisionMask) \
    X(phxColliderCanCollide)

namespace skarn {

// Slots count from 0 in list order: phx3d_init is 0, phxWorldNew is 4, and Count comes out as 48.
enum class phxFn : std::size_t {
// The enumerators bear the names of the C functions; the scoped enum keeps the two apart.
#define SKARN_PHX_ENUM(n) n,
    SKARN_PHX_ENTRIES(SKARN_PHX_ENUM)
#undef SKARN_PHX_ENUM
    Count
};

// Indexed by phxFn, so element 4 is "phxWorldNew".
inline constexpr const char* kPhxEntryNames[] = {
#define SKARN_PHX_NAME(n) #n,
    SKARN_PHX_ENTRIES(SKARN_PHX_NAME)
#undef SKARN_PHX_NAME
};

} // namespace skarn

// PHX_CALL(phxBodyGetPosition, handle): the bound entry point called with the C interface's own signature.
#define PHX_CALL(fn, ...) \
    ::skarn::phxCall<static_cast<std::size_t>(::skarn::phxFn::fn), decltype(&::fn)>(#fn __VA_OPT__(, ) __VA_ARGS__)
