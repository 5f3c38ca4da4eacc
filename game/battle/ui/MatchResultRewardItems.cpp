/*
 * Copies a reward message into its item, looks the widgets up under the root and writes icon and
 * text from the copy. Both set calls repeat the lookup, so after SetRoot the next set call binds
 * to the new root, while UpdateView alone redraws through the handles already found. The chest
 * item also depends on live state, since it asks the chest model at each redraw whether the slots
 * are full.
 */
#include "game/battle/ui/MatchResultRewardItems.h"

#include <string>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/ToText.h"
#include "framework/ui/images/OrnImage.h"
#include "game/data/Tables.h"
#include "game/economy/ChestModel.h"
#include "game/economy/TierPrices.h"
#include "game/ui/UiFind.h"
#include "platform/engine/ui/Graphic.h"
#include "protocol/car_chest.pb.h"
#include "protocol/item_store.pb.h"

namespace skarn {
namespace {

orn::GameMgr* Gm() {
    orn::App* app = orn::App::Instance();
    return app ? app->GetGameMgr() : nullptr;
}

// An id without a table row gives an empty name, which the callers pass on to SetAssetName
// unchanged.
std::string LargeIcon(const std::string& id) {
    redeemers::Ptr row = redeemers::GetById(id);
    return row ? row->icon_large : std::string();
}

template <class T> void Show(const eng::Weak<T>& w, bool on) {
    if (T* c = w.Get()) c->sceneObject()->SetActive(on);
}

} // namespace

// Defined here because deleting the stored proto::Chest needs its complete type, which the header
// only forward-declares.
MatchResultChestItem::~MatchResultChestItem() = default;

void MatchResultChestItem::Find() {
    eng::SceneObject* r = root.Get();
    chestIcon = ui::FindComp<orn::OrnImage>(r, "icon_bg/icon");
    chestFullMask = ui::FindComp<eng::Image>(r, "icon_bg/full_mask");
    chestFullIcon = ui::FindComp<eng::Image>(r, "icon_bg/full_icon");
    chestCount = ui::FindComp<eng::Text>(r, "count_text");
    priceCount = ui::FindComp<eng::Text>(r, "price_text");
    priceIcon = ui::FindComp<orn::OrnImage>(r, "price_text/price_icon");
}

void MatchResultChestItem::SetChestData(const proto::Chest& chest) {
    curChest = std::make_unique<proto::Chest>(chest);
    Find();
    UpdateView();
}

void MatchResultChestItem::UpdateView() {
    if (!curChest || root.Get() == nullptr) return;
    if (orn::OrnImage* icon = chestIcon.Get()) icon->SetAssetName(LargeIcon(curChest->box().id()));
    if (orn::OrnImage* icon = priceIcon.Get()) icon->SetAssetName(LargeIcon("resource_diamond"));
    orn::GameMgr* gm = Gm();
    auto* chests = gm ? gm->GetModel<ChestModel>() : nullptr;
    // Without a game manager or chest model the slots count as not full, so the plain count is
    // shown and no price.
    const bool full = chests != nullptr && chests->IsSoltFull();
    for (const auto* w : {&chestFullMask, &chestFullIcon})
        Show(*w, full);
    Show(priceIcon, full);
    Show(priceCount, full);
    Show(chestCount, !full);
    if (!full) {
        if (eng::Text* t = chestCount.Get()) t->SetText("1");
        return;
    }
    // Reached only with full slots, when the count is hidden and the price, worked out from the
    // chest's duration, takes its place.
    const std::int32_t price = TierPrices::CalcTimePrice(curChest->duration());
    if (eng::Text* t = priceCount.Get()) t->SetText(orn::ToText(price));
}

MatchResultResourceItem::~MatchResultResourceItem() = default;

void MatchResultResourceItem::SetData(const proto::Redeemer* reward) {
    // Null drops the stored copy; UpdateView then returns early and leaves the icon and text as
    // they were.
    rewardData = reward ? std::make_unique<proto::Redeemer>(*reward) : nullptr;
    rewardText = ui::FindComp<eng::Text>(root.Get(), "count_text");
    rewardIcon = ui::FindComp<orn::OrnImage>(root.Get(), "icon_bg/icon");
    UpdateView();
}

void MatchResultResourceItem::UpdateView() {
    if (!rewardData) return;
    if (orn::OrnImage* icon = rewardIcon.Get()) icon->SetAssetName(LargeIcon(rewardData->id()));
    if (eng::Text* t = rewardText.Get()) t->SetText(orn::ToText(rewardData->quantity()));
}

} // namespace skarn
