/*
 * Brings the resource system up and routes asset, scene, bundle and file requests to their
 * managers. Update drives it: once the loader is ready it loads the map files, and the status
 * turns ready when all four are in or not needed; requests before that are dropped. An asset or
 * scene request is queued under its bundle while bundleMgr fetches the files. The bundle's answer
 * is only recorded under loadBundleSyncRoot, and a dispatch in Update then hands the queued
 * listeners to assetMgr or scnMgr.
 */
#include "framework/res/bundles/ResMgr.h"

#include <istream>
#include <iterator>
#include <sstream>

#include "framework/res/files/DownloadMgr.h"
#include "platform/engine/assets/bundle/AssetBundle.h"

namespace orn {

// Members are built in the order the class declares them, so loader must be declared before
// fileMgr. The managers given *this get an object still under construction and may only keep the
// reference.
ResMgr::ResMgr(DownloadMgr& downloader)
    : loader(downloader), fileMgr(loader), bundleMgr(*this), assetMgr(*this), scnMgr(*this) {}

ResMgr::~ResMgr() = default;

void ResMgr::Start() {
    loader.Start();
    fileMgr.Start();
    bundleMgr.Start();
    assetMgr.Start();
    scnMgr.Start();
}

void ResMgr::Prepare(const ResMgrConfig* config) {
    if (config == nullptr) {
        Logger::LogError("res mgr config is null");
        return;
    }
    asset_map_ota_file = config->asset_map_ota_file;
    asset_map_stream_file = config->asset_map_stream_file;
    bundle_map_ota_file = config->bundle_map_ota_file;
    bundle_map_stream_file = config->bundle_map_stream_file;
    assetMgr.Config(config->asyncLoadAsset, config->skipBundle, config->bundleRootPath);
    loader.Prepare(&config->loaderConf);
}

// The status is read once, so a call makes at most one step: maps requested in this call are
// checked for completion in the next one at the earliest.
void ResMgr::Update() {
    const std::int32_t st = Status();
    if (st == ST_DOWNLOADING_MAP) {
        if (asset_map_ota_loaded && asset_map_stream_loaded && bundle_map_ota_loaded &&
            bundle_map_stream_loaded)
            status_ = ST_RES_READY;
    } else if (st == ST_WAITING) {
        if (loader.Status() == ST_READY) {
            // A map with no file name, or an OTA map while OTA is off, counts as loaded. With OTA
            // off and both stream names set, two requests go out and the status waits for just
            // those.
            if (asset_map_ota_file.empty() || !loader.EnableOta) asset_map_ota_loaded = true;
            if (bundle_map_ota_file.empty() || !loader.EnableOta) bundle_map_ota_loaded = true;
            if (asset_map_stream_file.empty()) asset_map_stream_loaded = true;
            if (bundle_map_stream_file.empty()) bundle_map_stream_loaded = true;
            if (asset_map_ota_loaded && asset_map_stream_loaded && bundle_map_ota_loaded &&
                bundle_map_stream_loaded) {
                status_ = ST_RES_READY;
            } else {
                // Set before the loads start: if a callback runs inside the call and stores an
                // error, setting the status afterwards would overwrite it.
                status_ = ST_DOWNLOADING_MAP;
                LoadMissingMaps();
            }
        } else if (loader.Status() < 0) {
            status_ = ST_RES_LOADER_ERROR;
        }
    }
    // Bundle requests answered inside bundleMgr.Update are recorded by OnLoadBundle or
    // OnLoadSceneBundle, and the dispatches below handle them in the same pass.
    fileMgr.Update();
    bundleMgr.Update();
    assetMgr.Update();
    DispatchBundles();
    DispatchSceneBundles();
    loader.Update();
}

// Each callback sets its flag only after Parse, so the status cannot turn ready with a map still
// unfilled. Texts for the same map add up, and the one parsed later wins for bundles both name.
void ResMgr::LoadMissingMaps() {
    auto readAll = [](std::istream* in) { return std::string(std::istreambuf_iterator<char>(*in), {}); };
    if (!bundle_map_stream_loaded) {
        loader.LoadStreamRes(
            bundle_map_stream_file,
            [this, readAll](const std::string&, std::istream* in, std::int32_t code) {
                if (code != 0 || in == nullptr) {
                    Logger::LogError("load stream bundle map error: {0}", code);
                    // With this status Update no longer checks the flags, so one failed map keeps
                    // the manager from becoming ready even if the others arrive.
                    status_ = ST_LOAD_STREAM_BUNDLE_MAP_ERROR;
                    return;
                }
                depMap.Parse(readAll(in));
                bundle_map_stream_loaded = true;
            },
            false);
    }
    if (!asset_map_stream_loaded) {
        loader.LoadStreamRes(
            asset_map_stream_file,
            [this, readAll](const std::string&, std::istream* in, std::int32_t code) {
                if (code != 0 || in == nullptr) {
                    Logger::LogError("load stream asset map error: {0}", code);
                    status_ = ST_LOAD_STREAM_ASSET_MAP_ERROR;
                    return;
                }
                idxMap.Parse(readAll(in));
                asset_map_stream_loaded = true;
            },
            false);
    }
    // A missing result becomes an empty text, which Parse ignores; the map then still counts as
    // loaded.
    auto bytesOf = [](const DownloadStatus& st) {
        return st.result ? std::string(st.result->begin(), st.result->end()) : std::string();
    };
    if (!bundle_map_ota_loaded) {
        loader.LoadOtaRes(
            bundle_map_ota_file,
            [this, bytesOf](const std::string&, const DownloadStatus& st) {
                if (st.status != 0) {
                    Logger::LogError("load ota bundle error: {0}", st.status);
                    status_ = ST_LOAD_OTA_BUNDLE_MAP_ERROR;
                    return;
                }
                depMap.Parse(bytesOf(st));
                bundle_map_ota_loaded = true;
            },
            DownloadType::NonStream, false);
    }
    if (!asset_map_ota_loaded) {
        loader.LoadOtaRes(
            asset_map_ota_file,
            [this, bytesOf](const std::string&, const DownloadStatus& st) {
                if (st.status != 0) {
                    Logger::LogError("load ota asset map error: {0}", st.status);
                    status_ = ST_LOAD_OTA_ASSET_MAP_ERROR;
                    return;
                }
                idxMap.Parse(bytesOf(st));
                asset_map_ota_loaded = true;
            },
            DownloadType::NonStream, false);
    }
}

// Listeners still queued for a bundle are dropped here without an answer.
void ResMgr::Shutdown() {
    asyncAssetMap.clear();
    asyncSceneMap.clear();
    fileMgr.Shutdown();
    bundleMgr.Shutdown();
    assetMgr.Shutdown();
    scnMgr.Shutdown();
    loader.SaveLocalIndexFile();
    idxMap.Clear();
    depMap.Clear();
}

// The log line is the only sign of a dropped request: the caller's listener is not called.
bool ResMgr::Ready(const std::string& what, const std::string& name) const {
    if (IsReady()) return true;
    Logger::LogWarning("res mgr not ready, request dropped: {0} {1}", what, name);
    return false;
}

void ResMgr::GetAssetAsync(const std::string& name, AssetLoadListener listener) {
    if (!Ready("asset", name)) return;
    if (name.empty()) {
        Logger::LogWarning("asset name is empty");
        return;
    }
    const std::string bundle = idxMap.GetBundle(name);
    if (bundle.empty()) {
        Logger::LogWarning("no bundle for asset: {0}", name);
        SafeInvoke(listener, name, nullptr, -1);
        return;
    }
    // One bundle request serves every asset queued under it. Asking for a1 twice and a2 once, all
    // in bundle x, calls bundleMgr once and leaves two listeners under a1 and one under a2.
    if (auto* entry = asyncAssetMap.try_get(bundle)) {
        (*entry)[name].push_back(std::move(listener));
        return;
    }
    asyncAssetMap[bundle][name].push_back(std::move(listener));
    bundleMgr.GetBundle(
        bundle, BundleLoadListener(this, [this](const std::string& b, int err) { OnLoadBundle(b, err); }));
}

// The callback gets a raw pointer without a share in the handle, and it is null when the load
// failed.
void ResMgr::GetAssetAsync(const std::string& name, AssetListener listener) {
    if (!listener) return;
    GetAssetAsync(name, AssetLoadListener(this, [fn = std::move(listener)](
                                                    const std::string& n, const std::shared_ptr<AssetRef>& h,
                                                    int err) { fn(n, h.get(), err); }));
}

void ResMgr::GetSceneAsync(const std::string& name, SceneLoadListener listener) {
    if (!Ready("scene", name)) return;
    if (name.empty()) {
        Logger::LogWarning("invalid scene name");
        return;
    }
    const std::string bundle = idxMap.GetBundle(name);
    if (bundle.empty()) {
        Logger::LogWarning("no bundle for scene: {0}", name);
        return;
    }
    if (auto* entry = asyncSceneMap.try_get(bundle)) {
        (*entry)[name].push_back(std::move(listener));
        return;
    }
    // Scenes have their own queue, so a bundle can be asked for once here and once for assets;
    // bundleMgr joins the two while it is loading.
    asyncSceneMap[bundle][name].push_back(std::move(listener));
    bundleMgr.GetBundle(bundle, BundleLoadListener(this, [this](const std::string& b, int err) {
                            OnLoadSceneBundle(b, err);
                        }));
}

// This listener goes straight to bundleMgr and may run on the thread that finished the file, not
// from the dispatch in Update.
void ResMgr::GetBundle(const std::string& name, BundleLoadListener listener) {
    if (!Ready("bundle", name)) return;
    bundleMgr.GetBundle(name, std::move(listener));
}

void ResMgr::FetchFile(const std::string& name, FileFetchListener listener) {
    if (!Ready("file", name)) return;
    fileMgr.FetchFile(name, std::move(listener));
}

void ResMgr::GetFile(const std::string& name, FileLoadListener listener) {
    if (!Ready("file", name)) return;
    fileMgr.GetFile(name, std::move(listener));
}

void ResMgr::GC() {
    eng::AssetBundle::UnloadUnusedAssets();
    eng::CollectGarbage();
}

// May run under bundleMgr's lock, so it only appends; asyncAssetMap is left to the requests and
// the dispatch.
void ResMgr::OnLoadBundle(const std::string& bundle, int err) {
    std::lock_guard<std::recursive_mutex> lk(loadBundleSyncRoot);
    loadedBundles.push_back({bundle, err});
}

// Any thread: only recorded; the dispatch on the main thread looks the bundle up in asyncSceneMap.
void ResMgr::OnLoadSceneBundle(const std::string& bundle, int err) {
    std::lock_guard<std::recursive_mutex> lk(loadBundleSyncRoot);
    loadedScenes.push_back({bundle, err});
}

void ResMgr::DispatchBundles() {
    // Swapping the list out keeps the lock free while listeners run. The loop repeats because a
    // listener may ask for a cached bundle, whose answer is recorded at once and is then handled
    // in this same call.
    for (;;) {
        std::vector<LoadedBundleInfo> batch;
        {
            std::lock_guard<std::recursive_mutex> lk(loadBundleSyncRoot);
            batch.swap(loadedBundles);
        }
        if (batch.empty()) return;
        for (const auto& info : batch) {
            auto* entry = asyncAssetMap.try_get(info.name);
            if (entry == nullptr) {
                Logger::LogError("unknown bundle: {0}", info.name);
                continue;
            }
            // The entry goes before any listener runs. Otherwise a listener asking for another
            // asset of this bundle would join the list being walked, and no new bundle request
            // would be made for it.
            auto assets = std::move(*entry);
            asyncAssetMap.erase(info.name);
            for (auto& [asset, listeners] : assets)
                for (auto& l : listeners) {
                    // A failed bundle gives its error number to each queued listener; otherwise
                    // the listener moves on to assetMgr, which takes over answering it.
                    if (info.errno_ != 0)
                        SafeInvoke(l, asset, nullptr, info.errno_);
                    else
                        assetMgr.GetAsset(asset, std::move(l));
                }
        }
    }
}

void ResMgr::DispatchSceneBundles() {
    for (;;) {
        LoadedBundleInfo info;
        {
            std::lock_guard<std::recursive_mutex> lk(loadBundleSyncRoot);
            if (loadedScenes.empty()) return;
            // Results are taken one at a time in order of arrival, so those added by listeners
            // during the loop are handled before it returns.
            info = std::move(loadedScenes.front());
            loadedScenes.pop_front();
        }
        auto* entry = asyncSceneMap.try_get(info.name);
        if (entry == nullptr) {
            Logger::LogError("unknown bundle: {0}", info.name);
            continue;
        }
        // Taken out and erased first for the same reason as in DispatchBundles: a new request for
        // this bundle must start its own entry.
        auto scenes = std::move(*entry);
        asyncSceneMap.erase(info.name);
        for (auto& [scene, listeners] : scenes)
            for (auto& l : listeners) {
                if (info.errno_ != 0)
                    SafeInvoke(l, scene, info.errno_);
                else
                    scnMgr.GetScene(scene, std::move(l));
            }
    }
}

} // namespace orn
