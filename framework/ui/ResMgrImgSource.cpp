/*
 * Adapts the resource manager to the asset interface that the frames use, and teaches the engine
 * to turn a "texture" payload into a texture object. Requests go to the manager, and its
 * references come back wrapped in a view; name and bundle lookups go to its index map. One adapter
 * is kept for the current manager and is rebuilt when that manager changes.
 */
#include "framework/ui/ResMgrImgSource.h"

#include "framework/core/App.h"
#include "framework/res/bundles/ResMgr.h"
#include "platform/engine/assets/bundle/BundleAssets.h"
#include "platform/engine/ui/Texture2D.h"

namespace orn {
namespace {

// Shares ownership of the AssetRef object but does not touch its count: making or dropping a view
// is neither an AddRef nor a Release. Each delivery makes a new view, so compare assets, not
// handles.
class AssetRefView : public IGUIAsset {
public:
    explicit AssetRefView(std::shared_ptr<AssetRef> ref) : ref_(std::move(ref)) {}
    eng::Object* Asset() const override { return ref_->Asset(); }
    const std::string& Name() const override { return ref_->Name(); }
    int RefCount() const override { return ref_->RefCount(); }
    void AddRef() override { ref_->AddRef(); }
    void Release() override { ref_->Release(); }

private:
    std::shared_ptr<AssetRef> ref_;
};

} // namespace

void RegisterTextureAssetKind() {
    static const bool once = [] {
        eng::RegisterAssetKind("texture", [](std::string_view, std::string_view payload) {
            eng::AssetKindResult r;
            auto tex = std::make_unique<eng::Texture2D>(2, 2);
            std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(payload.data()),
                                                payload.size());
            // The texture is handed over only if it decodes; otherwise it dies with the local
            // pointer and just the error text goes back.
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

void ResMgrImgSource::GetAssetAsync(const std::string& name, GUIAssetListener listener) {
    res_.GetAssetAsync(name, AssetLoadListener(this, [listener = std::move(listener)](
                                                         const std::string& n,
                                                         const std::shared_ptr<AssetRef>& ref, int err) {
                           if (!listener) return;
                           // A missing asset stays a null handle. A view around a null reference
                           // would look valid and crash on its first call.
                           GUIAssetHandle h = ref ? std::make_shared<AssetRefView>(ref) : nullptr;
                           listener(n, h, err);
                       }));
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

// An empty listener is allowed: the bundle is still requested, and its answer is dropped.
void ResMgrImgSource::GetBundle(const std::string& bundle,
                                std::function<void(const std::string&, int)> listener) {
    res_.GetBundle(bundle,
                   BundleLoadListener(this, [listener = std::move(listener)](const std::string& b, int err) {
                       if (listener) listener(b, err);
                   }));
}

ResMgrImgSource* ResMgrImgSource::ForCurrentApp() {
    static eng::Weak<ResMgr> of;
    static std::unique_ptr<ResMgrImgSource> adapter;
    App* app = App::Instance();
    auto* res = app == nullptr ? nullptr : dynamic_cast<ResMgr*>(app->GetResMgr());
    if (res == nullptr) return nullptr;
    // Replacing the adapter destroys the one before, so a pointer from an earlier call must not be
    // kept across a change of manager. Ask again for each use.
    if (of.Get() != res || !adapter) {
        adapter = std::make_unique<ResMgrImgSource>(*res);
        of = eng::Weak<ResMgr>(res);
    }
    return adapter.get();
}

} // namespace orn
