/*
 * Serves asset requests by opening the bundle that holds the asset, along with its dependencies,
 * and handing listeners a counted handle. GetAsset answers from the handle map, joins a running
 * read, or opens the bundle and goes on to CreateAsset, which reads at once or leaves the read for
 * UpdateLoadAsset to finish. Names whose counts reach 0 land in dirty lists that Update works
 * through. A listener that wants to keep its asset should call AddRef in the callback, because the
 * creation reference is dropped right after.
 */
#include "framework/res/bundles/AssetBundleMgr.h"

#include <algorithm>
#include <filesystem>

#include "framework/res/files/ResLoader.h"
#include "framework/res/bundles/ResMaps.h"
#include "framework/res/bundles/ResMgr.h"
#include "platform/engine/app/Paths.h"
#include "platform/engine/assets/bundle/AssetBundle.h"
#include "platform/engine/scene/SceneObject.h"

namespace orn {
namespace {

// Handles still held when their manager let them go. Never freed itself: a holder may release during exit.
std::vector<std::shared_ptr<AssetRef>>& Detached() {
    static auto* held = new std::vector<std::shared_ptr<AssetRef>>();
    return *held;
}

} // namespace

AssetRef::AssetRef(AssetBundleMgr* owner, std::string name, eng::Object* asset, std::string bundleName)
    : owner_(owner), name_(std::move(name)), asset_(asset), bundleName_(std::move(bundleName)) {}

void AssetRef::AddRef() {
    if (count_ < 0) Logger::LogWarning("illegal ref count:{0},{1}", name_, count_);
    ++count_;
    if (AssetBundleMgr* m = owner_.Get()) m->AddAssetRef(name_);
}

// With a count of 0, the call can only belong to a reference carried over by DetachAssets; without
// one it is ignored, so Release never takes the count below 0.
void AssetRef::Release() {
    if (count_ <= 0) {
        if (detachedRefs_ > 0) ReleaseDetached();
        return;
    }
    --count_;
    if (AssetBundleMgr* m = owner_.Get()) {
        if (count_ <= 0) m->MarkAssetDirty(name_);
        m->SubAssetRef(name_);
    }
}

void AssetRef::ReleaseDetached() {
    // Two references carried over need two calls: 2 becomes 1 and returns, then 0 removes the
    // list's shared pointer.
    if (--detachedRefs_ > 0) return;
    auto& held = Detached();
    for (auto it = held.begin(); it != held.end(); ++it) {
        if (it->get() == this) {
            held.erase(it); // may free this handle: nothing follows
            return;
        }
    }
}

bool AssetRef::IsAlive() const {
    AssetBundleMgr* m = owner_.Get();
    return m != nullptr && m->IsAssetAlive(name_);
}

bool AssetRef::IsPlainAsset(const eng::Object* obj) {
    return obj == nullptr || dynamic_cast<const eng::SceneObject*>(obj) == nullptr;
}

std::string BundleInfo::ToString() const {
    return "name: " + name + ", ref count: " + std::to_string(count) + ", bundle: " + bundle;
}

AssetBundleMgr::AssetBundleMgr(ResMgr& owner) : owner_(owner), bundleRootPath_(eng::Paths::dataPath()) {}

AssetBundleMgr::~AssetBundleMgr() {
    DetachAssets();
}

// Cuts the handles loose from the manager. A handle with count 2 gets detachedRefs_ 2 and then
// reads 0, so its next two Release calls go through ReleaseDetached. Held handles join the
// Detached list before the map is cleared, which could otherwise free them under a raw pointer.
void AssetBundleMgr::DetachAssets() {
    for (auto& [n, h] : assetMap) {
        h->asset_ = nullptr;
        h->owner_ = nullptr;
        if (h->count_ > 0) {
            h->detachedRefs_ += h->count_;
            Detached().push_back(h);
        }
        h->count_ = 0;
    }
    assetMap.clear();
}

void AssetBundleMgr::Config(bool asyncLoadAsset, bool skipBundle, std::string bundleRootPath) {
    asyncLoadAsset_ = asyncLoadAsset;
    skipBundle_ = skipBundle;
    bundleRootPath_ = std::move(bundleRootPath);
}

void AssetBundleMgr::Update() {
    UpdateLoadAsset();
    // Both results are stored before the test, since || on the calls themselves would skip bundle
    // unloading whenever an asset was removed. Handles go before the bundles their objects came
    // from.
    const bool assets = DoUnloadAsset();
    const bool bundles = DoUnloadBundle();
    if (assets || bundles) owner_.GC();
}

int AssetBundleMgr::BundleCount(const std::string& bundle) const {
    const auto* i = assetBundleMap.try_get(bundle);
    return i ? i->count : -1;
}

int AssetBundleMgr::BaseBundleCount(const std::string& bundle) const {
    const auto* i = baseBundleMap.try_get(bundle);
    return i ? i->count : -1;
}

// The listener gets 0 with a handle or -1 with none, and may run before this method returns.
void AssetBundleMgr::GetAsset(const std::string& name, AssetLoadListener listener) {
    if (listener.Empty()) {
        Logger::LogWarning("listener is null");
        return;
    }
    if (name.empty()) {
        Logger::LogWarning("asset name is ileagal");
        SafeInvoke(listener, name, nullptr, -1);
        return;
    }
    // A cached handle is passed on without touching its count, even one at 0 that waits for
    // unloading; AddRef in the listener saves it.
    if (auto* h = assetMap.try_get(name)) {
        auto handle = *h; // the listener may change the map
        SafeInvoke(listener, name, handle, 0);
        return;
    }
    // Requests for an asset being read share one request and one bundle reference, taken by the
    // first caller.
    if (auto* info = loadingAssets.try_get(name)) {
        info->listeners.push_back(std::move(listener));
        return;
    }
    const std::string bundleName = owner_.IdxMap().GetBundle(name);
    if (bundleName.empty()) {
        Logger::LogWarning("no bundle for asset: {0}", name);
        SafeInvoke(listener, name, nullptr, -1);
        return;
    }
    std::shared_ptr<eng::AssetBundle> bundle;
    if (auto* open = assetBundleMap.try_get(bundleName)) {
        // Counts this read. The reference then passes to the new handle, whose starting count of 1
        // matches it.
        ++open->count;
        bundle = open->bundle;
    } else {
        AssetBundleInfo fresh;
        fresh.name = bundleName;
        fresh.count = 1;
        if (const auto* deps = owner_.DepMap().GetDepBundles(bundleName)) {
            fresh.childBundles = *deps;
            fresh.hasChildren = true;
        }
        // Dependencies open before the bundle itself, and each is counted even when it fails to
        // open, so ReleaseBaseBundle can later take back exactly one per name.
        for (const auto& dep : fresh.childBundles) {
            if (auto* base = baseBundleMap.try_get(dep)) {
                ++base->count;
                if (!base->bundle) Logger::LogWarning("null bundle: {0}", dep);
            } else {
                BaseBundleInfo b;
                b.name = dep;
                b.count = 1;
                b.bundle = CreateBundle(dep);
                baseBundleMap.insert_or_assign(dep, std::move(b));
            }
        }
        fresh.bundle = CreateBundle(bundleName);
        bundle = fresh.bundle;
        if (bundle) {
            assetBundleMap.insert_or_assign(bundleName, std::move(fresh));
        } else {
            // Not remembered: give back what the dependencies counted so a later request retries.
            for (const auto& dep : fresh.childBundles)
                ReleaseBaseBundle(dep);
        }
    }
    CreateAsset(name, bundleName, bundle, std::move(listener));
}

std::shared_ptr<eng::AssetBundle> AssetBundleMgr::CreateBundle(const std::string& name) {
    const std::string path = owner_.Loader().GetResPath(name);
    if (path.empty()) {
        Logger::LogError("bundle is not in local file system: {0},{1}", name, path);
        return nullptr;
    }
    std::error_code ec;
    // The error_code overload keeps a file system error from throwing; it then reads as no file.
    if (!std::filesystem::is_regular_file(path, ec)) {
        Logger::LogError("bundle is not exist in local system: {0}", name);
        return nullptr;
    }
    auto b = eng::AssetBundle::LoadFromFile(path);
    if (!b) Logger::LogError("create bundle failed: {0}", name);
    return b;
}

void AssetBundleMgr::CreateAsset(const std::string& name, const std::string& bundleName,
                                 const std::shared_ptr<eng::AssetBundle>& bundle,
                                 AssetLoadListener listener) {
    if (!bundle) {
        Logger::LogError("bundle is null for res: {0}", name);
        SafeInvoke(listener, name, nullptr, -1);
        return;
    }
    if (asyncLoadAsset_ && !skipBundle_) {
        if (auto* info = loadingAssets.try_get(name)) {
            info->listeners.push_back(std::move(listener));
            return;
        }
        LoadAssetInfo info;
        info.name = name;
        info.bdName = bundleName;
        info.bundle = bundle;
        info.request = bundle->LoadAssetAsync(name);
        info.listeners.push_back(std::move(listener));
        loadingAssets.insert_or_assign(name, std::move(info));
        return;
    }
    // With skipBundle_ set, the handle is made with a null object and the listener still gets 0.
    eng::Object* obj = skipBundle_ ? nullptr : bundle->LoadAsset(name);
    auto handle = std::make_shared<AssetRef>(this, name, obj, bundleName);
    // The map entry must exist before the listener runs, because FindBundleOf refuses names not in
    // assetMap and an AddRef would then miss the bundle count.
    assetMap.insert_or_assign(name, handle);
    SafeInvoke(listener, name, handle, 0);
    // Drops the creation reference. For a bundle opened by this request, a listener's AddRef took
    // both counts from 1 to 2 and they now return to 1; without it both reach 0 and are marked
    // dirty.
    handle->Release();
}

void AssetBundleMgr::UpdateLoadAsset() {
    if (loadingAssets.empty()) return;
    // Names are gathered first because listeners can call GetAsset and change loadingAssets during
    // the walk.
    std::vector<std::string> finished;
    for (const auto& [name, info] : loadingAssets)
        if (info.request && info.request->isDone) finished.push_back(name);
    for (const auto& name : finished) {
        auto* slot = loadingAssets.try_get(name);
        if (slot == nullptr) continue;
        // Taken out before the listeners run, so one that asks for the same name gets the finished
        // handle from assetMap.
        LoadAssetInfo info = std::move(*slot);
        loadingAssets.erase(name);
        std::shared_ptr<AssetRef> handle;
        bool created = false;
        if (auto* h = assetMap.try_get(name)) {
            handle = *h;
        } else {
            eng::Object* obj = info.request->status == 0 ? info.request->asset : nullptr;
            handle = std::make_shared<AssetRef>(this, name, obj, info.bdName);
            assetMap.insert_or_assign(name, handle);
            created = true;
        }
        for (const auto& l : info.listeners)
            SafeInvoke(l, name, handle, 0);
        if (created) handle->Release();
    }
}

bool AssetBundleMgr::DoUnloadAsset() {
    if (dirtyAssets.empty()) return false;
    auto names = std::move(dirtyAssets);
    dirtyAssets.clear();
    bool removed = false;
    for (const auto& n : names) {
        auto* h = assetMap.try_get(n);
        // A handle released to 0 and then taken again with AddRef has count 1 here and stays; a
        // repeated name finds no entry.
        if (h == nullptr || (*h)->count_ > 0) continue;
        (*h)->asset_ = nullptr;
        (*h)->count_ = 0;
        assetMap.erase(n);
        removed = true;
    }
    return removed;
}

bool AssetBundleMgr::DoUnloadBundle() {
    if (dirtyBundles.empty()) return false;
    auto names = std::move(dirtyBundles);
    dirtyBundles.clear();
    bool closed = false;
    for (const auto& n : names) {
        auto* info = assetBundleMap.try_get(n);
        if (info == nullptr || info->count > 0) continue;
        // Moved out before the erase because childBundles is needed afterwards. The bundle closes
        // before its dependencies are released.
        AssetBundleInfo gone = std::move(*info);
        assetBundleMap.erase(n);
        if (gone.bundle) gone.bundle->Unload(true);
        gone.bundle.reset();
        for (const auto& dep : gone.childBundles)
            ReleaseBaseBundle(dep);
        closed = true;
    }
    return closed;
}

// Takes back one count that GetAsset gave a dependency: from 2 it only drops to 1, from 1 the
// bundle closes.
void AssetBundleMgr::ReleaseBaseBundle(const std::string& name) {
    if (name.empty()) return;
    auto* base = baseBundleMap.try_get(name);
    if (base == nullptr) return;
    if (--base->count > 0) return;
    if (base->bundle) base->bundle->Unload(true);
    baseBundleMap.erase(name);
}

// Finds the open bundle that an asset's counts belong to, or null after a warning. The asset must
// still be in assetMap.
AssetBundleMgr::AssetBundleInfo* AssetBundleMgr::FindBundleOf(const std::string& name, bool) {
    if (name.empty()) {
        Logger::LogWarning("illegal asset name");
        return nullptr;
    }
    if (!assetMap.contains(name)) {
        Logger::LogWarning("unknown asset: {0}", name);
        return nullptr;
    }
    const std::string& bundle = owner_.IdxMap().GetBundle(name);
    if (bundle.empty()) {
        Logger::LogWarning("can not find bundle for asset: {0}", name);
        return nullptr;
    }
    auto* info = assetBundleMap.try_get(bundle);
    if (info == nullptr) Logger::LogWarning("bundle not cache: {0}", bundle);
    return info;
}

void AssetBundleMgr::AddAssetRef(const std::string& name) {
    if (auto* info = FindBundleOf(name, true)) ++info->count;
}

void AssetBundleMgr::SubAssetRef(const std::string& name) {
    if (auto* info = FindBundleOf(name, true)) {
        if (--info->count <= 0) MarkBundleDirty(info->name);
    }
}

// Tells whether the asset's bundle is open, not whether a handle exists: another asset of the same
// bundle can make this true.
bool AssetBundleMgr::IsAssetAlive(const std::string& name) const {
    if (name.empty()) return false;
    const std::string& bundle = owner_.IdxMap().GetBundle(name);
    return !bundle.empty() && assetBundleMap.contains(bundle);
}

std::vector<BundleInfo> AssetBundleMgr::GetAliveBundles() const {
    std::vector<BundleInfo> out;
    for (const auto& [n, b] : baseBundleMap)
        out.push_back({n, b.count, b.bundle ? b.bundle->name() : ""});
    for (const auto& [n, b] : assetBundleMap)
        out.push_back({n, b.count, b.bundle ? b.bundle->name() : ""});
    return out;
}

// For a bundle ui with count 2 that needs common, counted once, the line is
// "2#ui:common#exist#1|"; a dependency without an entry shows "#miss#0|".
std::string AssetBundleMgr::GetBundleMemSnapshot() const {
    std::string s = "bundle_mem_snap_shot_begin--------\n";
    for (const auto& [n, b] : assetBundleMap) {
        s += std::to_string(b.count) + "#" + n + ":";
        for (const auto& dep : b.childBundles) {
            if (const auto* base = baseBundleMap.try_get(dep))
                s += dep + "#exist#" + std::to_string(base->count) + "|";
            else
                s += dep + "#miss#0|";
        }
        s += "\n";
    }
    return s + "bundle_mem_snap_shot_end--------\n";
}

std::string AssetBundleMgr::GetAssetMemSnapshot() const {
    OrderedMap<std::string, std::string> groups;
    for (const auto& [n, h] : assetMap)
        groups[h->bundleName_] += std::to_string(h->count_) + "#" + n + ":" + h->bundleName_ + "\n";
    std::string s = "asset_mem_snap_shot_begin--------\n";
    for (const auto& [b, lines] : groups)
        s += lines + "\n";
    std::string_view v = TrimMapPart(s);
    return std::string(v) + "\nassete_mem_snap_shot_end--------\n";
}

void AssetBundleMgr::Clear() {
    Logger::LogMsg("asset bundle mgr clear...");
    // Handles drop their objects first, as the bundles below close with Unload(true) whatever
    // their counts say.
    DetachAssets();
    for (auto& [n, b] : assetBundleMap)
        if (b.bundle) b.bundle->Unload(true);
    for (auto& [n, b] : baseBundleMap)
        if (b.bundle) b.bundle->Unload(true);
    assetBundleMap.clear();
    baseBundleMap.clear();
    dirtyAssets.clear();
    dirtyBundles.clear();
    owner_.GC();
}

} // namespace orn
