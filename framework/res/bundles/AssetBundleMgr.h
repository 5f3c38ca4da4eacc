#pragma once
// Opens asset bundles from their cached files, reads assets out of them and hands each out through a shared,
// explicitly counted handle (AssetRef). Each handle counts its holders; each open bundle counts the holders
// of its handles plus reads in progress; a dependency bundle counts the open bundles that need it.
// - Once per frame (Update) handles nobody holds are dropped, bundles nobody needs are closed with their
//   objects, and then the owner's GC runs (only when something went). Only handles and bundles whose count
//   fell since the last frame are looked at.
// - A bundle that fails to open is not remembered: a later request tries again.
// - Clear (and the manager's end) lets every handle go: objects are dropped and counts read 0, but a handle
//   still held through AddRef stays valid, belonging to no manager, until its holders have released it
//   (holders of the core handle keep only the raw pointer, and may outlive the manager).
// - Main thread only. Listener exceptions are logged, never passed on.
#include <memory>
#include <string>
#include <vector>

#include "framework/core/assets/AssetSource.h"
#include "framework/core/containers/OrderedMap.h"
#include "framework/res/bundles/BundleListeners.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class AssetBundle;
struct AssetRequestState;
} // namespace eng

namespace orn {

class ResMgr;
class AssetBundleMgr;

// The core asset handle interface is implemented so core code (sound, music) runs on real bundles.
class AssetRef : public IAssetHandle {
public:
    AssetRef(AssetBundleMgr* owner, std::string name, eng::Object* asset, std::string bundleName);
    AssetRef(const AssetRef&) = delete;
    AssetRef& operator=(const AssetRef&) = delete;

    const std::string& Name() const override { return name_; }
    eng::Object* Asset() const override { return asset_.Get(); }
    template <class T> T* AssetAs() const { return dynamic_cast<T*>(Asset()); }
    const std::string& BundleName() const { return bundleName_; }
    int RefCount() const override { return count_; }

    void AddRef() override;
    void Release() override;
    bool IsAlive() const;

    static bool IsSame(const AssetRef* a, const AssetRef* b) { return a && b && a->name_ == b->name_; }
    static bool IsSame(const std::shared_ptr<AssetRef>& a, const std::shared_ptr<AssetRef>& b) {
        return IsSame(a.get(), b.get());
    }
    // True for everything but scene-object templates.
    static bool IsPlainAsset(const eng::Object* obj);

private:
    friend class AssetBundleMgr;
    // Counts down the references held when the manager let it go; frees it after the last.
    void ReleaseDetached();
    eng::Weak<AssetBundleMgr> owner_;
    int count_ = 1;
    int detachedRefs_ = 0;
    std::string name_;
    eng::Weak<eng::Object> asset_;
    std::string bundleName_;
};

struct BundleInfo {
    std::string name;
    int count = 0;
    std::string bundle; // the engine bundle's name, "" when none
    std::string ToString() const;
};

class AssetBundleMgr : public eng::Tracked {
public:
    explicit AssetBundleMgr(ResMgr& owner);
    ~AssetBundleMgr() override;
    AssetBundleMgr(const AssetBundleMgr&) = delete;
    AssetBundleMgr& operator=(const AssetBundleMgr&) = delete;

    void Config(bool asyncLoadAsset, bool skipBundle, std::string bundleRootPath);
    void Start() {}
    void Update();
    void Shutdown() { Clear(); }
    void Clear();

    void GetAsset(const std::string& name, AssetLoadListener listener);
    void AddAssetRef(const std::string& name);
    void SubAssetRef(const std::string& name);
    bool IsAssetAlive(const std::string& name) const;
    std::vector<BundleInfo> GetAliveBundles() const;
    std::string GetBundleMemSnapshot() const;
    std::string GetAssetMemSnapshot() const;

    bool asyncLoadAsset() const { return asyncLoadAsset_; }
    bool skipBundle() const { return skipBundle_; }
    const std::string& bundleRootPath() const { return bundleRootPath_; }
    // Diagnostics for tests: -1 when the bundle is not open for its assets / as a dependency.
    int BundleCount(const std::string& bundle) const;
    int BaseBundleCount(const std::string& bundle) const;
    std::size_t liveAssetCount() const { return assetMap.size(); }
    std::size_t loadingCount() const { return loadingAssets.size(); }

    void UpdateLoadAsset();
    bool DoUnloadAsset();
    bool DoUnloadBundle();

private:
    struct AssetBundleInfo {
        std::string name;
        std::shared_ptr<eng::AssetBundle> bundle;
        int count = 0;
        std::vector<std::string> childBundles;
        bool hasChildren = false;
    };
    struct BaseBundleInfo {
        std::string name;
        std::shared_ptr<eng::AssetBundle> bundle;
        int count = 0;
    };
    struct LoadAssetInfo {
        std::string name;
        std::string bdName;
        std::shared_ptr<eng::AssetBundle> bundle;
        std::shared_ptr<eng::AssetRequestState> request;
        std::vector<AssetLoadListener> listeners;
    };

    std::shared_ptr<eng::AssetBundle> CreateBundle(const std::string& name);
    void CreateAsset(const std::string& name, const std::string& bundleName,
                     const std::shared_ptr<eng::AssetBundle>& bundle, AssetLoadListener listener);
    void ReleaseBaseBundle(const std::string& name);
    AssetBundleInfo* FindBundleOf(const std::string& asset, bool warn);
    void MarkAssetDirty(const std::string& name) { dirtyAssets.push_back(name); }
    void MarkBundleDirty(const std::string& name) { dirtyBundles.push_back(name); }
    void DetachAssets();

    friend class AssetRef;
    ResMgr& owner_;
    bool asyncLoadAsset_ = false;
    bool skipBundle_ = false;
    std::string bundleRootPath_;
    OrderedMap<std::string, AssetBundleInfo> assetBundleMap;
    OrderedMap<std::string, BaseBundleInfo> baseBundleMap;
    OrderedMap<std::string, std::shared_ptr<AssetRef>> assetMap;
    OrderedMap<std::string, LoadAssetInfo> loadingAssets;
    // Names whose count fell to 0 or below since the last Update (may repeat or be stale).
    std::vector<std::string> dirtyAssets;
    std::vector<std::string> dirtyBundles;
};

} // namespace orn
