#pragma once
// How core code asks for an asset by name: the resource manager's asynchronous request as the sound and
// music players and the interface code (frames, pools, images) use it. The application's resource slot
// gives it (IResSlot::AssetSource).
// - Main thread only. GetAssetAsync answers on the main thread in a later frame with (name, handle or null,
//   error number; 0 = success); only a name no bundle holds is answered inside the call, with -1. A source
//   that is not ready never answers.
// - Handles are reference counted and belong to the source: a listener that keeps one calls AddRef during
//   the call and Release once per AddRef later. The handle stays valid while referenced, even past its
//   source (the application ends the resource manager before the interface that holds screens).
#include <functional>
#include <string>

namespace eng {
class Object;
}

namespace orn {

class IAssetHandle {
public:
    virtual ~IAssetHandle() = default;
    virtual const std::string& Name() const = 0;
    virtual eng::Object* Asset() const = 0;
    // The holders' references (shown by memory snapshots and checked by tests).
    virtual int RefCount() const = 0;
    virtual void AddRef() = 0;
    virtual void Release() = 0;
};

using AssetListener = std::function<void(const std::string& name, IAssetHandle* handle, int err)>;

class IAssetSource {
public:
    virtual ~IAssetSource() = default;
    virtual void GetAssetAsync(const std::string& name, AssetListener listener) = 0;

    // The running application's resource slot's source, else the null source.
    static IAssetSource& Current();
};

// Never answers, like a resource manager that is not ready.
class NullAssetSource : public IAssetSource {
public:
    void GetAssetAsync(const std::string&, AssetListener) override {}
    static NullAssetSource& Instance();
};

} // namespace orn
