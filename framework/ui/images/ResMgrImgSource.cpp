/*
 * Answers the image sources' questions about names and bundles from the resource manager's index,
 * and passes bundle loads on to that manager. ForCurrentApp keeps a single adapter and builds a
 * new one when the application's manager has changed. Building an adapter also registers the
 * decoder that turns a bundle's texture bytes into a texture.
 */
#include "framework/ui/images/ResMgrImgSource.h"

#include "framework/core/app/App.h"
#include "framework/res/bundles/ResMgr.h"
#include "platform/engine/assets/bundle/BundleAssets.h"
#include "platform/engine/ui/Texture2D.h"

namespace orn {
void RegisterTextureAssetKind() {
    // The initialiser of a function-local static runs once, so adapters built later do not
    // register the kind again.
    static const bool once = [] {
        eng::RegisterAssetKind("texture", [](std::string_view, std::string_view payload) {
            eng::AssetKindResult r;
            auto tex = std::make_unique<eng::Texture2D>(2, 2);
            std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(payload.data()),
                                                payload.size());
            // Ownership moves to the result only after a successful decode; otherwise the
            // unique_ptr frees the texture and the result carries just the error text.
            if (tex->LoadImage(bytes)) {
                r.owned = std::move(tex);
            } else {
                r.error = "texture does not decode";
            }
            return r;
        });
        return true;
    }();
    (void)once;
}

bool ResMgrImgSource::HasAsset(const std::string& name) const {
    return res_.IdxMap().HasRes(name);
}

std::string ResMgrImgSource::GetBundle(const std::string& name) const {
    return res_.IdxMap().GetBundle(name);
}

bool ResMgrImgSource::HasBundle(const std::string& bundle) const {
    return res_.IdxMap().HasBundle(bundle);
}

const std::vector<std::string>* ResMgrImgSource::GetAssetsInBundle(const std::string& bundle) const {
    return res_.IdxMap().GetAssetsInBundle(bundle);
}

void ResMgrImgSource::GetBundle(const std::string& bundle,
                                std::function<void(const std::string&, int)> listener) {
    res_.GetBundle(bundle,
                   BundleLoadListener(this, [listener = std::move(listener)](const std::string& b, int err) {
                       // The listener may be empty, and calling an empty std::function would
                       // throw.
                       if (listener) listener(b, err);
                   }));
}

ResMgrImgSource* ResMgrImgSource::ForCurrentApp() {
    static eng::Weak<ResMgr> of;
    static std::unique_ptr<ResMgrImgSource> adapter;
    App* app = App::Instance();
    auto* res = app == nullptr ? nullptr : dynamic_cast<ResMgr*>(app->GetResMgr());
    if (res == nullptr) return nullptr;
    // The adapter holds a plain reference to its manager, so it is rebuilt as soon as the
    // remembered manager is not the current one. Pointers returned earlier end with the old
    // adapter.
    if (of.Get() != res || !adapter) {
        adapter = std::make_unique<ResMgrImgSource>(*res);
        of = eng::Weak<ResMgr>(res);
    }
    return adapter.get();
}

} // namespace orn
