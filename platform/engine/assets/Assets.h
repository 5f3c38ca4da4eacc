#pragma once
// The asset layer's one entry: sources answer loads of built-in paths (bundle "") and of named assets in
// bundles; callers load at once (LoadBuiltin) or asynchronously (LoadAsync).
// - Main thread only. Sources are asked in registration order; the first that knows the asset answers.
// - LoadAsync never completes inside the call: the result arrives in the start phase of a later frame
//   (the answer's delay, at least one frame), through the request and the callback.
// - A failed or unknown load gives a null asset and a negative status; the failure is logged as a warning.
// - Assets belong to their source (the source keeps them alive); template assets are inactive roots that
//   callers clone with Instantiate.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace eng {

class Object;

inline constexpr int ASSET_OK = 0;
inline constexpr int ASSET_NOT_FOUND = -1;
inline constexpr int ASSET_LOAD_FAILED = -2;

struct AssetAnswer {
    int status = ASSET_OK;
    Object* asset = nullptr;
    int delayFrames = 1; // for asynchronous loads; values below 1 count as 1
};

class AssetSource {
public:
    virtual ~AssetSource() = default;
    // Whether this source holds `name` in `bundle` ("" for built-in paths).
    virtual bool Knows(std::string_view bundle, std::string_view name) const = 0;
    // Loads a known asset (a failure is a negative status).
    virtual AssetAnswer Load(std::string_view bundle, std::string_view name) = 0;
};

struct AssetRequestState {
    std::string bundle;
    std::string name;
    bool isDone = false;
    int status = ASSET_OK;
    Object* asset = nullptr;
    std::function<void(const AssetRequestState&)> done;
    int framesLeft = 0;
};
using AssetRequest = std::shared_ptr<AssetRequestState>;

using AssetSourceId = std::uint32_t;

class Assets {
public:
    static AssetSourceId RegisterSource(std::shared_ptr<AssetSource> source);
    static void UnregisterSource(AssetSourceId id);
    // A built-in resource by path without extension; null when none.
    static Object* LoadBuiltin(std::string_view path);
    static AssetRequest LoadAsync(std::string_view bundle, std::string_view name,
                                  std::function<void(const AssetRequestState&)> done = nullptr);
    static std::size_t pendingCount();
    // Nothing is held past its owner here: the call is only counted.
    static void UnloadUnusedAssets();
    static int unloadCount();
};

} // namespace eng
