#pragma once
// Asset bundles: a ZIP holding "manifest.json" ({"format":"eng-bundle","version":1,"assets":[{"name",
// "kind","entry"}]}) and one entry per asset.
// - Bundle files are downloaded data: the manifest is at most 1 MiB with at most 4,096 assets, each entry at
//   most 64 MiB uncompressed (checked against the ZIP header and again while reading); names are 1-255
//   printable characters without "/", "\\", ".." or NUL, and unique. A bundle breaking a rule is refused
//   whole with an error line; an asset of an unregistered kind is skipped with a warning.
// - Entries are read into memory on first use, never extracted. Reading an asset twice gives the same object.
// - An open bundle is an asset source (LoadAssetAsync completes on a later frame, through eng::Assets) and a
//   scene source (scenes of kind "scene" load by name through SceneManager).
// - Unload(true) destroys every object read from the bundle; Unload(false) hands them to the host, which
//   keeps them until UnloadUnusedAssets. Main thread only.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/assets/Assets.h"

namespace eng {

inline constexpr std::size_t BUNDLE_MAX_MANIFEST_BYTES = 1u << 20;
inline constexpr std::size_t BUNDLE_MAX_ASSETS = 4096;
inline constexpr std::uint64_t BUNDLE_MAX_ENTRY_BYTES = 64ull << 20;

// The asset-name rule of bundles.
bool IsSafeAssetName(std::string_view name);

class AssetBundle {
public:
    // The open bundle, or null with an error line (and `error` set when given).
    static std::shared_ptr<AssetBundle> LoadFromFile(const std::string& path, std::string* error = nullptr);
    // The same checks over bytes in memory (the bundle reader without a file).
    static std::shared_ptr<AssetBundle> LoadFromMemory(std::string bytes, std::string name,
                                                       std::string* error = nullptr);
    ~AssetBundle();
    AssetBundle(const AssetBundle&) = delete;
    AssetBundle& operator=(const AssetBundle&) = delete;

    const std::string& name() const { return name_; }
    bool isUnloaded() const { return unloaded_; }
    bool Contains(std::string_view asset) const;
    std::vector<std::string> GetAllAssetNames() const;
    std::vector<std::string> GetAllScenePaths() const;
    std::string KindOf(std::string_view asset) const; // "" when unknown

    // Null when the bundle lacks the asset, it is refused, or the bundle is unloaded.
    Object* LoadAsset(std::string_view asset);
    template <class T> T* LoadAsset(std::string_view asset) { return dynamic_cast<T*>(LoadAsset(asset)); }
    AssetRequest LoadAssetAsync(std::string_view asset,
                                std::function<void(const AssetRequestState&)> done = nullptr);

    void Unload(bool unloadAllLoadedObjects);

    // Frees what Unload(false) kept; the count freed.
    static int UnloadUnusedAssets();
    static int keptObjectCount();
    static int openBundleCount();

private:
    struct Impl;
    explicit AssetBundle(std::unique_ptr<Impl> impl);
    static std::shared_ptr<AssetBundle> LoadFromMemory(std::string bytes, std::string name,
                                                       std::string* error, std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
    std::string name_;
    bool unloaded_ = false;
};

// The garbage collector's hook: CollectGarbage calls it (when set) and counts the runs.
void SetGarbageCollectHook(std::function<void()> hook);
void CollectGarbage();
int garbageCollectCount();

} // namespace eng
