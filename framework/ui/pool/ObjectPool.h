#pragma once
// A pool of ready clones of one template object: the template comes from the resource manager by name
// (LoadAsset) or is given as a scene object (Cache). Idle clones are parked at (0, 10000, 0) and, for
// Deactive, deactivated; they are destroyed only by Release.
// - Main thread only. A plain object: the asset answer is bound to a liveness token, so a pool destroyed
//   while its template loads leaves nothing behind. The destructor releases like Release.
// - Get hands out the last idle clone and makes one more when none is idle; when no clone can be made it
//   logs "no src to clone!" and returns null. Put ignores objects the pool did not hand out (O(1) lookup).
// - Clones destroyed by someone else (their parent went) are skipped.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/assets/AssetSource.h"
#include "framework/core/containers/OrderedMap.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class SceneObject;
}

namespace orn {

class ObjectPool {
public:
    enum class Strategy : std::int32_t { LoadAsset = 0, Cache = 1 };
    enum class HideType : std::int32_t { Deactive = 0, OutOfScreen = 1 };
    // (resource name, new clone)
    using LoadCallback = std::function<void(const std::string& resName, eng::SceneObject* clone)>;

    static constexpr std::string_view TEMPLATE_EXT = ".prefab";
    static constexpr float FAR_AWAY = 10000.0f;

    ObjectPool(std::string resName, std::int32_t capacity, eng::SceneObject* root, HideType hideType,
               LoadCallback loadCallback = nullptr);
    ObjectPool(eng::SceneObject* cached, std::int32_t capacity, eng::SceneObject* root, HideType hideType);
    ~ObjectPool();
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    // Asks the resource manager for the template; the answer arrives in a later frame.
    void Load();
    void AddLoadCallback(LoadCallback cb);
    bool IsReady() const { return isReady_; }
    void AddCapacityBeforeReady();
    eng::SceneObject* Get(bool show);
    void Put(eng::SceneObject* go);
    // Destroys every clone and drops the template's reference.
    void Release();

    Strategy strategy() const { return strategy_; }
    HideType hideType() const { return hideType_; }
    const std::string& resName() const { return resName_; }
    std::int32_t capacity() const { return capacity_; }
    std::size_t UsedCount() const { return usedCount_; }
    std::size_t UnusedCount() const { return unused_.size(); }
    IAssetHandle* asset() const { return asset_; }
    // The clone name for the load strategy: the resource name without the template extension.
    static std::string CloneName(std::string_view resName);

    // The resource manager's answer (public for the listener; tests may call it).
    void OnLoadRes(const std::string& name, IAssetHandle* assetRef, int err);

private:
    eng::SceneObject* CreateClone();
    void Hide(eng::SceneObject& go) const;
    void Show(eng::SceneObject& go) const;
    // Lists a new clone; its place in clones_.
    std::size_t AddClone(eng::SceneObject* go);

    Strategy strategy_;
    std::string resName_;
    eng::Weak<eng::SceneObject> cached_;
    IAssetHandle* asset_ = nullptr;
    std::int32_t capacity_;
    eng::Weak<eng::SceneObject> root_;
    HideType hideType_;
    bool isReady_ = false;
    struct Clone {
        eng::Weak<eng::SceneObject> obj;
        bool used = false; // handed out and not put back
    };
    // Every clone made since the last release; each knows whether it is handed out, so Get and Put only
    // flip that mark (the lookup by address is filled once per clone).
    std::vector<Clone> clones_;
    OrderedMap<const eng::SceneObject*, std::size_t> cloneIndex_;
    std::vector<std::size_t> unused_; // places in clones_ of the idle clones, the last one handed out first
    std::size_t usedCount_ = 0;
    std::vector<LoadCallback> loadCallback_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace orn
