/*
 * Fills store cells by finding their parts by child path and setting text, images and visibility.
 * PackContents chooses the entries a pack shows, and FillSlots draws such a list into three slots.
 * No state is kept between calls, so a reused cell is simply filled again.
 */
#include "game/store/ui/StoreCells.h"

#include "framework/ui/images/OrnImage.h"
#include "game/data/Tables.h"
#include "game/ui/UiFind.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "protocol/item_store.pb.h"

namespace skarn::cells {

void Show(eng::SceneObject* o, bool on) {
    ui::SetActive(o, on);
}

void SetText(eng::SceneObject* o, const std::string& text) {
    if (o == nullptr) return;
    auto* t = o->GetComponent<eng::Text>();
    if (t == nullptr) t = ui::FindComp<eng::Text>(o, "Text");
    if (t != nullptr) t->SetText(text);
}

void SetImage(eng::SceneObject* o, const std::string& name) {
    if (auto* img = o != nullptr ? o->GetComponent<orn::OrnImage>() : nullptr) img->SetAssetName(name);
}

void SetPriceTextIcon(eng::SceneObject* node, const std::string& text, const std::string& icon) {
    SetText(ui::FindObj(node, "Wrapper/Text"), text);
    eng::SceneObject* iconObj = ui::FindObj(node, "Wrapper/Icon");
    // An empty icon leaves the old asset on the hidden object; only a real name replaces it.
    Show(iconObj, !icon.empty());
    if (!icon.empty()) SetImage(iconObj, icon);
}

RedeemerDataList PackContents(const ProtoRedeemerList& list) {
    // A list of two or five uses only entry 0; the rest are not shown.
    if (list.size() == 3) return RedeemerDataHelper::ParseRedeemerDataList(&list);
    if (list.empty()) return {};
    const redeemers::Ptr row = redeemers::GetById(list.Get(0).id());
    return row ? RedeemerDataHelper::ParseRedeemerDataArray(row->effect) : RedeemerDataList{};
}

void FillSlots(eng::SceneObject* root, const std::string& prefix, const RedeemerDataList& contents,
               bool hideQuantity) {
    // Two entries fill slots 0 and 1 and clear slot 2; entries past the third are ignored.
    for (std::size_t i = 0; i < 3; ++i) {
        eng::SceneObject* slot = ui::FindObj(root, prefix + std::to_string(i));
        eng::SceneObject* icon = ui::FindObj(slot, "Icon");
        eng::SceneObject* quantity = ui::FindObj(slot, "Quantity");
        if (i < contents.size() && contents[i]) {
            const RedeemerData& c = *contents[i];
            const redeemers::Ptr row = c.Config();
            SetImage(icon, row ? row->icon_large : std::string());
            // Shown explicitly, because an earlier, shorter list may have hidden this slot.
            Show(icon, true);
            SetImage(ui::FindObj(slot, "Quantity/Image"), row ? row->icon_small : std::string());
            SetText(ui::FindObj(slot, "Quantity/Text"), std::to_string(c.Quantity));
            Show(quantity, !hideQuantity);
        } else {
            Show(icon, false);
            Show(quantity, false);
        }
    }
}

} // namespace skarn::cells
