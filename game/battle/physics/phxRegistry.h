#pragma once
// The three process-wide registries of physics wrappers (handle -> wrapper), in one holder.
// - Main thread only. Each registry holds one reference to each wrapper; a new wrapper under a handle value
//   replaces the older one.
// - PurgeWorld drops every body and collider wrapper of a world and zeroes their handles, so a wrapper held
//   past its world's end (or a handle value reused by a later world) never reaches another object.
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace skarn {

class phxWorld;
class phxBody;
class phxCollider;

class phxRegistry {
public:
    using Handle = std::uintptr_t;
    static std::unordered_map<Handle, std::shared_ptr<phxWorld>>& worlds();
    static std::unordered_map<Handle, std::shared_ptr<phxBody>>& bodies();
    static std::unordered_map<Handle, std::shared_ptr<phxCollider>>& colliders();

    static void PurgeWorld(Handle world);
    static void ResetForTest();
};

} // namespace skarn
