#include "game/store/StoreTemplates.h"

#include "framework/ui/images/OrnImage.h"
#include "framework/ui/widget/OrnProgressBars.h"
#include "game/store/ChestDialogs.h"
#include "game/ui/UiTemplates.h"
#include "platform/engine/assets/TemplateCatalog.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {
namespace {

eng::Tpl ChestDialog(const char* id) {
    eng::Tpl t(id);
    t.Root()
        .Child("Body/ChestName", eng::Text{})
        .Child("Body/Chest", orn::OrnImage{})
        .Child("Body/AmountGold", eng::Text{})
        .Child("Body/ContentLabel", eng::Text{})
        .Child("Body/ContentList/Viewport/Content")
        .Child("Body/ContentList/Viewport/Content/ContentItem/Icon", orn::OrnImage{})
        .Child("Body/ContentList/Viewport/Content/ContentItem/Amount", eng::Text{})
        .Child("BottomButtons/Cancel", eng::Image{}, eng::Button{});
    UiTemplates::AddPriceButton(t, "BottomButtons/Purchase");
    return t;
}

} // namespace

eng::Tpl StoreTemplates::HonorChestDialog() {
    eng::Tpl t = ChestDialog(HonorChestConfirmDialogLogic::RES_ID);
    t.Child("Body/progress_bar", orn::BlueProgressBar{});
    return t;
}

eng::Tpl StoreTemplates::ChestConfirmDialog() {
    eng::Tpl t = ChestDialog(BoxConfirmDialogLogic::RES_ID);
    t.Child("Body/FreeIcon", eng::Image{});
    return t;
}

void StoreTemplates::Register() {
    auto cat = eng::TemplateCatalog::Builtin();
    for (const eng::Tpl& t : {HonorChestDialog(), ChestConfirmDialog()})
        if (!cat->Has(t.assetName())) cat->Add(t.assetName(), t.Builder());
}

} // namespace skarn
