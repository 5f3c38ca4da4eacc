#pragma once
// The one entry to resources: owns the file loader, file manager, asset index, dependency map and the
// bundle, asset-bundle and scene-bundle managers; loads the maps once the loader is ready and reports a
// status; turns requests for assets, scenes, bundles and files into calls on its parts.
// - Every asset and scene result is delivered on the main thread from Update's dispatch, never inside the
//   request. Bundle answers (any thread) are only queued, under a lock, and dispatched outside it.
// - Before ready, requests are dropped (logged as a warning) and never answered. A negative status is final.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/app/AppSlots.h"
#include "framework/core/containers/OrderedMap.h"
#include "framework/res/files/FileMgr.h"
#include "framework/res/files/ResLoader.h"
#include "framework/res/bundles/AssetBundleMgr.h"
#include "framework/res/bundles/BundleMgr.h"
#include "framework/res/bundles/ResMaps.h"
#include "framework/res/bundles/SceneBundleMgr.h"

namespace orn {

class DownloadMgr;

struct ResMgrConfig {
    ResLoaderConfig loaderConf;
    std::string static_asset_map_file;
    std::string asset_map_ota_file;
    std::string asset_map_stream_file;
    std::string bundle_map_ota_file;
    std::string bundle_map_stream_file;
    bool asyncLoadAsset = false;
    bool skipBundle = false;
    std::string bundleRootPath;
};

enum ResMgrStatus : std::int32_t {
    ST_RES_READY = 0,
    ST_WAITING = 1,
    ST_DOWNLOADING_MAP = 2,
    ST_LOAD_OTA_BUNDLE_MAP_ERROR = -1,
    ST_LOAD_OTA_ASSET_MAP_ERROR = -2,
    ST_LOAD_STREAM_BUNDLE_MAP_ERROR = -3,
    ST_LOAD_STREAM_ASSET_MAP_ERROR = -4,
    ST_RES_LOADER_ERROR = -10,
};

struct LoadedBundleInfo {
    std::string name;
    std::int32_t errno_ = 0;
};

class ResMgr : public IResSlot, public IAssetSource, public eng::Tracked {
public:
    explicit ResMgr(DownloadMgr& downloader);
    ~ResMgr() override;
    ResMgr(const ResMgr&) = delete;
    ResMgr& operator=(const ResMgr&) = delete;

    void Start() override;
    void Prepare(const ResMgrConfig* config);
    void Update() override;
    void Shutdown() override;

    void GetAssetAsync(const std::string& name, AssetLoadListener listener);
    // The core interface: the same request, answered with the handle as an IAssetHandle.
    void GetAssetAsync(const std::string& name, AssetListener listener) override;
    IAssetSource& AssetSource() override { return *this; }
    void GetSceneAsync(const std::string& name, SceneLoadListener listener);
    void GetBundle(const std::string& name, BundleLoadListener listener);
    void FetchFile(const std::string& name, FileFetchListener listener);
    void GetFile(const std::string& name, FileLoadListener listener);
    void RefreshFileStatus(std::function<void(int)> callback) {
        loader.RefreshFileStatus(std::move(callback));
    }
    void GC();

    void OnLoadBundle(const std::string& bundle, int err);
    void OnLoadSceneBundle(const std::string& bundle, int err);
    void DispatchBundles();
    void DispatchSceneBundles();

    std::int32_t Status() const { return status_.load(); }
    bool IsReady() const { return Status() == ST_RES_READY; }
    bool IsError() const { return Status() < 0; }

    BundleDepMap& DepMap() { return depMap; }
    const BundleDepMap& DepMap() const { return depMap; }
    ResIdxMap& IdxMap() { return idxMap; }
    const ResIdxMap& IdxMap() const { return idxMap; }
    ResLoader& Loader() { return loader; }
    FileMgr& GetFileMgr() { return fileMgr; }
    BundleMgr& GetBundleMgr() { return bundleMgr; }
    AssetBundleMgr& GetAssetBundleMgr() { return assetMgr; }
    SceneBundleMgr& GetSceneBundleMgr() { return scnMgr; }

private:
    bool Ready(const std::string& what, const std::string& name) const;
    void LoadMissingMaps();

    BundleDepMap depMap;
    ResIdxMap idxMap;
    ResLoader loader;
    FileMgr fileMgr;
    BundleMgr bundleMgr;
    AssetBundleMgr assetMgr;
    SceneBundleMgr scnMgr;
    OrderedMap<std::string, OrderedMap<std::string, std::vector<AssetLoadListener>>> asyncAssetMap;
    OrderedMap<std::string, OrderedMap<std::string, std::vector<SceneLoadListener>>> asyncSceneMap;
    std::recursive_mutex loadBundleSyncRoot;
    std::vector<LoadedBundleInfo> loadedBundles;
    std::deque<LoadedBundleInfo> loadedScenes; // every scene-bundle answer, in arrival order
    std::string asset_map_ota_file, asset_map_stream_file, bundle_map_ota_file, bundle_map_stream_file;
    std::atomic<bool> asset_map_ota_loaded{false}, asset_map_stream_loaded{false};
    std::atomic<bool> bundle_map_ota_loaded{false}, bundle_map_stream_loaded{false};
    std::atomic<std::int32_t> status_{ST_WAITING};
};

} // namespace orn
