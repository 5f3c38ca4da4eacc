#pragma once
// The resource manager as the image sources' index: its index and bundle loads (its asset requests reach
// the images through the core asset source). Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/images/ImgSources.h"
#include "platform/engine/scene/Object.h"

namespace orn {

class ResMgr;

// Adds the bundle asset kind "texture": PNG bytes decoded into a texture (refused when they do not decode).
// Idempotent; the adapter calls it.
void RegisterTextureAssetKind();

class ResMgrImgSource : public IImgResIndex, public eng::Tracked {
public:
    explicit ResMgrImgSource(ResMgr& res) : res_(res) { RegisterTextureAssetKind(); }

    bool HasAsset(const std::string& name) const override;
    std::string GetBundle(const std::string& name) const override;
    bool HasBundle(const std::string& bundle) const override;
    const std::vector<std::string>* GetAssetsInBundle(const std::string& bundle) const override;
    void GetBundle(const std::string& bundle, std::function<void(const std::string&, int)> listener) override;

    // The adapter over the running application's resource manager, or null when its slot holds another.
    static ResMgrImgSource* ForCurrentApp();

private:
    ResMgr& res_;
};

} // namespace orn
