/*
 * Shows redeemers as an icon with a quantity, and fills a container with copies of one shared
 * prefab. Redeemers::SetData stores its list and asks the cache for the asset; the answer,
 * immediate when the asset is already held, leads to Rebuild, which makes one copy per entry and
 * hands it its data. The cache turns overlapping requests into a single load and answers them
 * together.
 */
#include "game/ui/RedeemerItem.h"

#include "framework/core/app/App.h"
#include "framework/core/assets/AssetSource.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/log/ToText.h"
#include "framework/core/scene/TransformExtension.h"
#include "framework/ui/images/OrnImage.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"

namespace skarn {

void RedeemerItem::SetRedeemer(const proto::Redeemer* data, ClickFn overrideClick) {
    SetRedeemerData(data ? std::make_shared<RedeemerData>(data) : nullptr, std::move(overrideClick));
}

// Null data replaces the stored data and click handler, but Refresh then returns early, so the
// previous icon and quantity stay on display.
void RedeemerItem::SetRedeemerData(RedeemerDataPtr data, ClickFn overrideClick) {
    curData = std::move(data);
    overrideClickMethod = std::move(overrideClick);
    Refresh();
}

void RedeemerItem::Refresh() {
    if (!curData) return;
    curRedeemerConfig = curData->Config();
    if (redeemerImg)
        redeemerImg->SetAssetName(curRedeemerConfig ? curRedeemerConfig->icon_small : std::string());
    if (rightText) rightText->SetText(orn::ToText(curData->Quantity));
    if (bottomObj) bottomObj->SetActive(false);
    if (rightObj) rightObj->SetActive(true);
}

void RedeemerItem::Start() {
    if (hooked_ || !redeemerBtn) return;
    hooked_ = true;
    // Remembers the button that really got the listener, so OnDestroy removes it from that one
    // even if redeemerBtn is pointed elsewhere later.
    hookedBtn_ = redeemerBtn.Get();
    clickId_ = redeemerBtn->onClick.AddListener([this] { OnClick(); });
}

void RedeemerItem::OnDestroy() {
    if (eng::Button* b = hookedBtn_.Get()) b->onClick.RemoveListener(clickId_);
}

void RedeemerItem::OnClick() {
    // Items made by Redeemers::Rebuild get a null handler, so a click on them does nothing.
    if (overrideClickMethod) overrideClickMethod(curData);
}

RedeemerItemAssetCache* RedeemerItemAssetCache::Get() {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    if (gm == nullptr) return nullptr;
    if (auto* c = gm->GetService<RedeemerItemAssetCache>()) return c;
    return gm->AddService(std::make_unique<RedeemerItemAssetCache>());
}

void RedeemerItemAssetCache::Request(Ready ready) {
    if (handle_) {
        ready(handle_);
        return;
    }
    // Queued before the loading check, so the request that starts the load is answered from the
    // same list as those that join it.
    waiting_.push_back(std::move(ready));
    if (loading_) return;
    orn::IAssetSource& src = orn::IAssetSource::Current();
    if (&src == &orn::NullAssetSource::Instance()) { // no resource manager: it would never answer
        OnLoaded(nullptr);
        return;
    }
    // Set before the call because OnLoaded clears it: if the source answered at once and the flag
    // were set afterwards, it would stay true and later requests would wait for a load that had
    // already ended.
    loading_ = true;
    src.GetAssetAsync(RedeemerItem::RedeemerItemPath,
                      orn::SafeAction::Wrap<const std::string&, orn::IAssetHandle*, int>(
                          this, [this](const std::string&, orn::IAssetHandle* h, int) { OnLoaded(h); }));
}

void RedeemerItemAssetCache::OnLoaded(orn::IAssetHandle* handle) {
    loading_ = false;
    // The new handle is retained before the old one is released, and the same handle arriving
    // again adds no reference, so the cache owns exactly one.
    if (handle && handle != handle_) {
        handle->AddRef();
        if (handle_) handle_->Release();
        handle_ = handle;
    }
    // The list is moved out before the calls, so a callback that makes a new request adds to
    // waiting_ and not to the vector being walked.
    std::vector<Ready> waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& w : waiting)
        w(handle);
}

void RedeemerItemAssetCache::OnDestroy() {
    if (handle_) handle_->Release();
    handle_ = nullptr;
    waiting_.clear();
}

void Redeemers::SetData(RedeemerDataList list) {
    list_ = std::move(list);
    RedeemerItemAssetCache* cache = RedeemerItemAssetCache::Get();
    if (cache == nullptr) return;
    cache->Request(orn::SafeAction::Wrap<orn::IAssetHandle*>(this, [this](orn::IAssetHandle* h) {
        if (h) Rebuild(h); // a failed load leaves the container as it was
    }));
}

// Reads list_ when the asset arrives, not when it was requested. If lists A and B are set during
// one load, both answers build B, and the second clears the copies of the first. The container is
// cleared before the list is checked, so an empty list empties it.
void Redeemers::Rebuild(orn::IAssetHandle* handle) {
    eng::Transform* container = container_.Get();
    if (container == nullptr) return;
    orn::TransformExtension::ClearChildren(container);
    auto* original = handle ? dynamic_cast<eng::SceneObject*>(handle->Asset()) : nullptr;
    if (original == nullptr || list_.empty()) return;
    for (const RedeemerDataPtr& r : list_) {
        eng::SceneObject* copy = eng::Instantiate(original, container, false);
        if (copy == nullptr) continue;
        if (auto* item = copy->GetComponent<RedeemerItem>()) item->SetRedeemerData(r, nullptr);
    }
}

} // namespace skarn
