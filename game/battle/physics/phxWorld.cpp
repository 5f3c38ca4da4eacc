/*
 * Runs a physics world through its native handle and passes the library's collision reports to C++
 * subscribers. A report enters through one C function, which finds the world wrapper in the
 * registry by handle, and OnCollision then calls each subscriber. Release first cuts off the
 * world's bodies and colliders, then frees the native world.
 */
#include "game/battle/physics/phxWorld.h"

#include "framework/core/log/Logger.h"
#include "game/battle/physics/phx3dEntries.h"
#include "game/battle/physics/phxBody.h"
#include "game/battle/physics/phxRegistry.h"

namespace skarn {

namespace {

// One process-wide forwarder: the library may keep it for as long as it lives.
extern "C" void PhxCollisionForwarder(::phxHandle world, const ::phxCollisionInfo* info) {
    if (info == nullptr) {
        return;
    }
    // Copied field by field, so subscribers never hold a pointer into the library's memory.
    phxCollisionInfo copy;
    copy.type = static_cast<CollisionType>(info->type);
    copy.body1 = info->body1;
    copy.body2 = info->body2;
    copy.center1 = phxVect3(info->center1);
    copy.center2 = phxVect3(info->center2);
    copy.cp = phxVect3(info->cp);
    // Holding the shared pointer keeps the world wrapper alive even if a subscriber releases the
    // world. A world no longer registered gets no reports.
    auto w = phxWorld::GetWorldFromPtr(world);
    if (!w) {
        return;
    }
    // An outer net for what OnCollision lets through, such as a thrown object not derived from
    // std::exception; the caller is C code.
    try {
        w->OnCollision(copy);
    } catch (const std::exception& e) {
        orn::Logger::LogException(e);
    } catch (...) {
        orn::Logger::LogError("phx collision handler threw");
    }
}

} // namespace

std::shared_ptr<phxWorld> phxWorld::NewWorld(const phxWorldParam& param, phxVect3 extent) {
    // Filled by position, so the order must match the C struct's fields.
    const ::phxWorldParam p{param.contactOffset, param.collisionInfoPoolInitSize, param.colliderPoolInitSize,
                            param.bodyPoolInitSize};
    const Handle h = PHX_CALL(phxWorldNew, p, extent.Native(), static_cast<void*>(nullptr));
    (void)PHX_CALL(phxWorldSetCollisionHandler, h, &PhxCollisionForwarder);
    auto w = std::make_shared<phxWorld>(h);
    // A failed creation still returns a wrapper, but a dead one that is not registered.
    if (h != 0) {
        phxRegistry::worlds()[h] = w;
    }
    return w;
}

std::shared_ptr<phxWorld> phxWorld::GetWorldFromPtr(Handle h) {
    auto it = phxRegistry::worlds().find(h);
    return it == phxRegistry::worlds().end() ? nullptr : it->second;
}

bool phxWorld::Live(const char* op) const {
    if (ptr_ == 0) {
        orn::Logger::LogWarning("phx wrapper released: {0}", op);
        return false;
    }
    return true;
}

void phxWorld::Release() {
    if (!Live("phxWorld.Release")) {
        return;
    }
    const Handle h = ptr_;
    ptr_ = 0;
    // Wrappers die before the native world does, so none of them can pass on a handle that the
    // free has made stale.
    phxRegistry::PurgeWorld(h);
    auto keep = GetWorldFromPtr(h); // this wrapper may be the registry's last reference
    // Unregistered before the free: a collision reported during it finds no world and is dropped.
    phxRegistry::worlds().erase(h);
    PHX_CALL(phxWorldFree, h);
}

// Creating a body for a world and adding it are separate steps; this is the second.
void phxWorld::AddBody(const phxBody& body) {
    if (Live("phxWorld.AddBody")) {
        (void)PHX_CALL(phxWorldAddBody, ptr_, body.ptr());
    }
}

void phxWorld::RemoveBody(const phxBody& body) {
    if (Live("phxWorld.RemoveBody")) {
        PHX_CALL(phxWorldRemoveBody, ptr_, body.ptr());
    }
}

// Goes from id to native handle to registered wrapper; a handle without a wrapper gives null.
std::shared_ptr<phxBody> phxWorld::GetBody(std::uint32_t id) {
    if (!Live("phxWorld.GetBody")) {
        return nullptr;
    }
    return phxBody::GetBodyFromPtr(PHX_CALL(phxWorldGetBody, ptr_, id));
}

void phxWorld::BeginTick() {
    if (Live("phxWorld.BeginTick")) {
        PHX_CALL(phxWorldBeginTick, ptr_);
    }
}

void phxWorld::EndTick() {
    if (Live("phxWorld.EndTick")) {
        PHX_CALL(phxWorldEndTick, ptr_);
    }
}

// The time step is passed on unchanged. An abort during the step surfaces here, after the native
// call returns.
void phxWorld::Tick(float deltaTime) {
    if (Live("phxWorld.Tick")) {
        PHX_CALL(phxWorldTick, ptr_, deltaTime);
    }
}

// Ids come from a rising counter and are not reused after removal: with 5 and 6 given out,
// removing 5 and subscribing again gives 7.
int phxWorld::SubscribeCollision(CollisionCallback cb) {
    const int id = nextSubscriber_++;
    handlers_.emplace_back(id, std::move(cb));
    return id;
}

// An unknown id changes nothing. The return right after the erase matters, as the iterator is no
// longer valid.
void phxWorld::UnsubscribeCollision(int id) {
    for (auto it = handlers_.begin(); it != handlers_.end(); ++it) {
        if (it->first == id) {
            handlers_.erase(it);
            return;
        }
    }
}

void phxWorld::OnCollision(const phxCollisionInfo& info) {
    // Subscribers may subscribe or unsubscribe while being called, which would upset a loop over
    // the live list. One removed during a report can therefore still receive it, and one added
    // waits for the next.
    const auto snapshot = handlers_;
    for (const auto& [id, cb] : snapshot) {
        // Caught per subscriber, so a standard exception from one does not keep the report from
        // the rest.
        try {
            cb(info);
        } catch (const std::exception& e) {
            orn::Logger::LogException(e);
        }
    }
}

} // namespace skarn
