#pragma once
// Loads a model template by name through the asset-request seam and owns a private copy of it; the copy keeps
// one reference on the template's asset handle while it lives.
// - Main thread only.
// - A missing parameter or an empty name: warning "load param is invalid", nothing requested.
// - An answer for another name than the last requested: warning "res name conflict", ignored.
// - No asset or not a scene-object template: warning "load go is null:<name>"; Failed() is true from then on
//   (a failed load has settled). A later Load clears it.
// - An answer that arrives after the loader was destroyed (OnDestroy) is dropped.
// - Settled(): the load will not change any more without a new Load (refused parameter, failure or copy).
#include <memory>
#include <string>

#include "framework/core/scene/ActorLoader.h"

namespace orn {
class IAssetHandle;
}

namespace skarn {

class SingleGoLoaderParam : public orn::ActorLoaderParam {
public:
    explicit SingleGoLoaderParam(std::string name = {}) : resName(std::move(name)) {}
    std::string resName;
};

class SingleGoLoader : public orn::ActorLoader {
public:
    ~SingleGoLoader() override;
    std::string ID() const override { return "SingleGoLoader"; }
    void Load(const SingleGoLoaderParam* param);
    void OnLoadRes(const std::string& name, orn::IAssetHandle* assetref, int err);
    void OnDestroy() override;

    bool Failed() const { return failed_; }
    bool Settled() const { return failed_ || invalid_ || asset_ != nullptr; }
    const std::string& ResName() const { return resName_; }
    orn::IAssetHandle* Asset() const { return asset_; }

private:
    void ReleaseAsset();
    std::string resName_;
    orn::IAssetHandle* asset_ = nullptr;
    bool failed_ = false;
    bool invalid_ = false;
    bool destroyed_ = false;
};

} // namespace skarn
