#include "game/services/ObjectPoolService.h"

#include <exception>
#include <utility>

#include "framework/core/assets/AssetSource.h"
#include "framework/core/log/Logger.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn {

using orn::Logger;
using orn::ObjectPool;

ObjectPoolService::PoolEntry* ObjectPoolService::FindEntry(std::string_view name) const {
    const auto* e = poolMap.try_get(name);
    return e == nullptr ? nullptr : e->get();
}

orn::ObjectPool* ObjectPoolService::FindPool(std::string_view name) const {
    PoolEntry* e = FindEntry(name);
    return e == nullptr ? nullptr : e->pool.get();
}

void ObjectPoolService::RegisterPool(const std::string& name, std::int32_t count, ObjectPool::HideType hideType,
                                     ObjectPool::LoadCallback loadCallback) {
    if (destroyed || FindEntry(name) != nullptr) return;
    if (attachToRoot && root.Get() == nullptr) {
        eng::SceneObject* r = eng::SceneObject::Create(ROOT_NAME);
        r->KeepAcrossSceneLoads();
        root = r;
    }
    auto entry = std::make_unique<PoolEntry>();
    entry->pool = std::make_unique<ObjectPool>(name, count, root.Get(), hideType, std::move(loadCallback));
    const PoolEntry* key = entry.get();
    poolMap.emplace(name, std::move(entry));

    // The service asks for the template on the pool's behalf, so that waiting requests are answered after
    // the pool has made every clone, outside the pool's own loop.
    orn::IAssetSource& src = orn::IAssetSource::Current();
    if (&src == &orn::NullAssetSource::Instance()) {
        Logger::LogWarning("no resource manager to load pool asset: {0}", name);
        return;
    }
    eng::Weak<ObjectPoolService> self(this);
    src.GetAssetAsync(name, [self, key](const std::string& n, orn::IAssetHandle* a, int err) {
        if (ObjectPoolService* s = self.Get()) s->OnTemplate(n, key, a, err);
    });
}

void ObjectPoolService::RegisterPool(const ObjectPoolRegisterData& data) {
    RegisterPool(data.Res, data.Num, data.HideType, data.LoadedCall);
}

void ObjectPoolService::OnTemplate(const std::string& name, const PoolEntry* entry, orn::IAssetHandle* asset,
                                   int err) {
    if (destroyed) return;
    // Found by the request, not by the answer's name: an answer under another name is the pool's to refuse,
    // and the pool keeps loading.
    for (const auto& [poolName, e] : poolMap) {
        if (e.get() != entry) continue;
        const std::string key = poolName; // the answer may free the entry's name
        e->pool->OnLoadRes(name, asset, err);
        if (name != key) return;
        PoolEntry* now = FindEntry(key);
        if (now != entry) return;
        now->failed = !now->pool->IsReady();
        AnswerWaiting(key);
        return;
    }
}

void ObjectPoolService::AnswerWaiting(const std::string& name) {
    const std::string key = name; // the callbacks may free what `name` refers to
    eng::Weak<ObjectPoolService> self(this);
    while (true) {
        // A callback may destroy or free the service: only locals are touched until it is known alive.
        ObjectPoolService* s = self.Get();
        if (s == nullptr || s->destroyed) return;
        PoolEntry* e = s->FindEntry(key);
        if (e == nullptr || e->waiting.empty()) return;
        const bool ready = e->pool->IsReady();
        if (!ready && !e->failed) return;
        Request r = std::move(e->waiting.front());
        e->waiting.pop_front();
        eng::SceneObject* go = ready ? e->pool->Get(r.show) : nullptr;
        try {
            r.callback(key, go);
        } catch (const std::exception& ex) {
            Logger::LogException(ex, "pool get callback failed: {0}", key);
        } catch (...) {
            Logger::LogError("pool get callback failed: {0}", key);
        }
    }
}

eng::SceneObject* ObjectPoolService::Get(const std::string& name, bool show) {
    PoolEntry* e = FindEntry(name);
    return e == nullptr ? nullptr : e->pool->Get(show);
}

void ObjectPoolService::Get(const std::string& name, GetCallback getSuccess, bool show) {
    if (!getSuccess || destroyed) return;
    PoolEntry* e = FindEntry(name);
    if (e == nullptr) {
        RegisterPool(name, 1, ObjectPool::HideType::Deactive);
        e = FindEntry(name);
        if (e == nullptr) return;
    } else if (!e->pool->IsReady()) {
        e->pool->AddCapacityBeforeReady();
    }
    e->waiting.push_back({std::move(getSuccess), show});
    // A ready (or failed) pool answers now, after any request that is still being answered.
    if (e->pool->IsReady() || e->failed) AnswerWaiting(name);
}

void ObjectPoolService::Put(const std::string& name, eng::SceneObject* go) {
    if (go == nullptr) return;
    if (PoolEntry* e = FindEntry(name)) e->pool->Put(go);
}

bool ObjectPoolService::IsReady() const {
    for (const auto& [name, e] : poolMap)
        if (!e->pool->IsReady()) return false;
    return true;
}

double ObjectPoolService::LoadingPercent() const {
    if (poolMap.empty()) return 1.0;
    std::size_t ready = 0;
    for (const auto& [name, e] : poolMap)
        if (e->pool->IsReady()) ++ready;
    return static_cast<double>(ready) * OBJ_POOL_WEIGHT / static_cast<double>(poolMap.size());
}

void ObjectPoolService::OnDestroy() {
    destroyed = true;
    // Pools are freed too: their pending template answers are dropped with them.
    auto pools = std::move(poolMap);
    poolMap.clear();
    for (auto& [name, e] : pools)
        e->pool->Release();
    pools.clear();
    if (eng::SceneObject* r = root.Get()) eng::Destroy(r);
    root = nullptr;
}

} // namespace skarn
