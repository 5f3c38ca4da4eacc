/*
 * Loads one template asset, hands the actor its own copy and holds a reference on the asset
 * meanwhile. Load starts the request, OnLoadRes makes the copy, and both OnDestroy and the
 * destructor give the reference back.
 */
#include "game/battle/scene/SingleGoLoader.h"

#include "framework/core/assets/AssetSource.h"
#include "framework/core/log/Logger.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn {

SingleGoLoader::~SingleGoLoader() { ReleaseAsset(); }

void SingleGoLoader::Load(const SingleGoLoaderParam* param) {
    if (param == nullptr || param->resName.empty()) {
        orn::Logger::LogWarning("load param is invalid");
        invalid_ = true;
        return;
    }
    invalid_ = false;
    resName_ = param->resName;
    failed_ = false;
    destroyed_ = false;
    eng::Weak<eng::Tracked> self(this);
    orn::IAssetSource::Current().GetAssetAsync(
        resName_, [self, this](const std::string& name, orn::IAssetHandle* handle, int err) {
            // The weak check guards the read of destroyed_, which goes through this.
            if (self.Get() != nullptr && !destroyed_) {
                OnLoadRes(name, handle, err);
            }
        });
}

void SingleGoLoader::OnLoadRes(const std::string& name, orn::IAssetHandle* assetref, int err) {
    // Drops answers to an earlier request: after Load of A and then B, the answer for A stops
    // here.
    if (name != resName_) {
        orn::Logger::LogWarning("res name conflict");
        return;
    }
    auto* tpl = assetref != nullptr ? dynamic_cast<eng::SceneObject*>(assetref->Asset()) : nullptr;
    if (tpl == nullptr) {
        failed_ = true;
        orn::Logger::LogWarning("load go is null:{0}", name);
        return;
    }
    eng::SceneObject* copy = eng::Instantiate(tpl);
    ReleaseAsset(); // a second answer replaces the first copy and its reference
    asset_ = assetref;
    asset_->AddRef();
    copy->KeepAcrossSceneLoads();
    LoadFinish(copy, err);
}

// The base class tears down first, while the asset is still referenced.
void SingleGoLoader::OnDestroy() {
    destroyed_ = true;
    orn::ActorLoader::OnDestroy();
    ReleaseAsset();
}

// The field is emptied before Release, so a second or nested call finds null and releases nothing
// twice.
void SingleGoLoader::ReleaseAsset() {
    if (asset_ != nullptr) {
        auto* a = asset_;
        asset_ = nullptr;
        a->Release();
    }
}

} // namespace skarn
