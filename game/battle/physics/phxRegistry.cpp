/*
 * Owns the maps from native handles to shared wrappers and cuts wrappers off when their world
 * ends. The wrapper classes add and remove their own entries, while phxWorld::Release calls
 * PurgeWorld for everything created in that world. No native object is freed here.
 */
#include "game/battle/physics/phxRegistry.h"

#include "game/battle/physics/phxBody.h"
#include "game/battle/physics/phxCollider.h"
#include "game/battle/physics/phxWorld.h"

namespace skarn {

namespace {
struct Registries {
    std::unordered_map<phxRegistry::Handle, std::shared_ptr<phxWorld>> worlds;
    std::unordered_map<phxRegistry::Handle, std::shared_ptr<phxBody>> bodies;
    std::unordered_map<phxRegistry::Handle, std::shared_ptr<phxCollider>> colliders;
};
Registries& R() {
    static Registries r;
    return r;
}
} // namespace

std::unordered_map<phxRegistry::Handle, std::shared_ptr<phxWorld>>& phxRegistry::worlds() { return R().worlds; }
std::unordered_map<phxRegistry::Handle, std::shared_ptr<phxBody>>& phxRegistry::bodies() { return R().bodies; }
std::unordered_map<phxRegistry::Handle, std::shared_ptr<phxCollider>>& phxRegistry::colliders() {
    return R().colliders;
}

void phxRegistry::PurgeWorld(Handle world) {
    for (auto it = R().bodies.begin(); it != R().bodies.end();) {
        if (it->second->world_ == world) {
            // Done before the erase, which may destroy the wrapper; anyone else holding it then
            // sees handle 0.
            it->second->ptr_ = 0;
            // erase returns the next valid iterator; advancing the erased one would be undefined.
            it = R().bodies.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = R().colliders.begin(); it != R().colliders.end();) {
        if (it->second->world_ == world) {
            it->second->ptr_ = 0;
            it = R().colliders.erase(it);
        } else {
            ++it;
        }
    }
}

void phxRegistry::ResetForTest() {
    // Bodies and colliders of all worlds are disconnected before the maps are emptied.
    for (auto& [h, b] : R().bodies) {
        b->ptr_ = 0;
    }
    for (auto& [h, c] : R().colliders) {
        c->ptr_ = 0;
    }
    R() = Registries{};
}

} // namespace skarn
