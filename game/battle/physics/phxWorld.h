#pragma once
// The physics world wrapper. Made by NewWorld and kept in the world registry until Release.
// - Main thread only. Calls may throw phx3dException (see phx3dGlobal).
// - Release drops the world's body and collider wrappers from their registries and zeroes them; a released
//   wrapper answers zeros and logs "phx wrapper released:" with the operation.
// - Collision subscribers are called contained, over a snapshot; the library never calls them in the match.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "game/battle/physics/phxTypes.h"

namespace skarn {

class phxBody;

class phxWorld {
public:
    using Handle = std::uintptr_t;
    using CollisionCallback = std::function<void(const phxCollisionInfo&)>;

    explicit phxWorld(Handle ptr) : ptr_(ptr) {}
    virtual ~phxWorld() = default;

    static std::shared_ptr<phxWorld> NewWorld(const phxWorldParam& param, phxVect3 extent);
    static std::shared_ptr<phxWorld> GetWorldFromPtr(Handle h);

    Handle ptr() const { return ptr_; }
    void Release();
    void AddBody(const phxBody& body);
    void RemoveBody(const phxBody& body);
    std::shared_ptr<phxBody> GetBody(std::uint32_t id);
    void BeginTick();
    void EndTick();
    void Tick(float deltaTime);

    int SubscribeCollision(CollisionCallback cb);
    void UnsubscribeCollision(int id);
    virtual void OnCollision(const phxCollisionInfo& info);

private:
    bool Live(const char* op) const;
    Handle ptr_;
    int nextSubscriber_ = 1;
    std::vector<std::pair<int, CollisionCallback>> handlers_;
};

} // namespace skarn
