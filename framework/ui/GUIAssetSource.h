#pragma once
// How a frame asks for its screen asset: the resource manager's asynchronous asset request as the frames
// use it. The application's resource slot provides it when it implements IGUIAssetSource.
// - Main thread only. GetAssetAsync answers from the resource manager's per-frame update, or at once with
//   -1 when no bundle holds the asset; while the resource manager is not ready it never answers.
// - The handle is shared by every holder; a listener that keeps the asset calls AddRef during the call.
#include <functional>
#include <memory>
#include <string>

namespace eng {
class Object;
}

namespace orn {

class App;

class IGUIAsset {
public:
    virtual ~IGUIAsset() = default;
    virtual eng::Object* Asset() const = 0;
    virtual const std::string& Name() const = 0;
    virtual int RefCount() const = 0;
    virtual void AddRef() = 0;
    virtual void Release() = 0;
};

using GUIAssetHandle = std::shared_ptr<IGUIAsset>;
// (asset name, handle or null, error code; 0 = success)
using GUIAssetListener = std::function<void(const std::string& name, const GUIAssetHandle& asset, int err)>;

class IGUIAssetSource {
public:
    virtual ~IGUIAssetSource() = default;
    virtual void GetAssetAsync(const std::string& name, GUIAssetListener listener) = 0;

    // The running application's resource slot as an asset source, or null.
    static IGUIAssetSource* Current();
};

} // namespace orn
