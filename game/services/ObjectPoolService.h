#pragma once
// Named pools of template clones (one per resource name) under a common root "object_pool", and the pools'
// share of the match loading progress.
// - Main thread only. Pools load their template through the resource manager when registered; a name is
//   registered once (a second registration is ignored whole).
// - The asynchronous Get answers at once from a ready pool, else once the pool has made its clones (a pool
//   still loading grows by one clone per waiting request; an unknown name gets a pool of one); requests of
//   one pool are answered first in, first out. Every answer is contained.
// - The service's pending loads and waiting requests hold it weakly: after OnDestroy (every pool released,
//   the root destroyed) nothing is answered.
// - A clone that cannot be made is handed out as null; so is every request of a pool whose template failed
//   to load (at once, later ones too), so that no requester waits for ever.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "framework/core/app/Modules.h"
#include "framework/core/containers/OrderedMap.h"
#include "framework/ui/pool/ObjectPool.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class SceneObject;
}

namespace skarn {

struct ObjectPoolRegisterData {
    std::string Res;
    std::int32_t Num = 0;
    orn::ObjectPool::HideType HideType = orn::ObjectPool::HideType::Deactive;
    orn::ObjectPool::LoadCallback LoadedCall;
};

class ObjectPoolService : public orn::Service {
public:
    using GetCallback = std::function<void(const std::string& name, eng::SceneObject* go)>;
    static constexpr const char* ROOT_NAME = "object_pool";
    // The pools' weight in the match loading progress.
    static constexpr double OBJ_POOL_WEIGHT = 45.0;

    explicit ObjectPoolService(bool attachToRoot) : attachToRoot(attachToRoot) {}
    std::string ID() const override { return "ObjectPoolService"; }
    void OnDestroy() override;

    void RegisterPool(const std::string& name, std::int32_t count, orn::ObjectPool::HideType hideType,
                      orn::ObjectPool::LoadCallback loadCallback = nullptr);
    void RegisterPool(const ObjectPoolRegisterData& data);
    // For ready pools: a clone, or null for an unknown name.
    eng::SceneObject* Get(const std::string& name, bool show);
    void Get(const std::string& name, GetCallback getSuccess, bool show);
    void Put(const std::string& name, eng::SceneObject* go);
    bool IsReady() const;
    double LoadingPercent() const;

    orn::ObjectPool* FindPool(std::string_view name) const;
    eng::SceneObject* Root() const { return root.Get(); }

private:
    struct Request {
        GetCallback callback;
        bool show = false;
    };
    struct PoolEntry {
        std::unique_ptr<orn::ObjectPool> pool;
        std::deque<Request> waiting;
        bool failed = false; // the template answer came without a usable object
    };

    void OnTemplate(const std::string& name, const PoolEntry* entry, orn::IAssetHandle* asset, int err);
    // Answers the pool's waiting requests in order while the pool is ready (or failed) and the service lives.
    void AnswerWaiting(const std::string& name);
    PoolEntry* FindEntry(std::string_view name) const;

    orn::OrderedMap<std::string, std::unique_ptr<PoolEntry>> poolMap;
    eng::Weak<eng::SceneObject> root;
    bool attachToRoot;
    bool destroyed = false;
};

} // namespace skarn
