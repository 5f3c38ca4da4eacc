/*
 * Builds the shared UI templates and adds them to the built-in catalogue, and sets up scroll lists
 * on live objects. A template first declares its children and components by path; steps given to
 * With then work on the root object, where component pointers can be taken and wired. Register is
 * the entry point that puts the finished templates in the catalogue. The paths are a contract: the
 * wiring steps here look up the same names that the declarations use, so both must change
 * together.
 */
#include "game/ui/UiTemplates.h"

#include "framework/ui/images/OrnImage.h"
#include "framework/ui/widget/OrnDynamicScrollView.h"
#include "framework/ui/widget/OrnProgressBars.h"
#include "game/ui/LoadingFrameLogic.h"
#include "game/ui/MatchLoading.h"
#include "game/ui/PlayerPortrait.h"
#include "game/ui/PriceButton.h"
#include "game/ui/RedeemerItem.h"
#include "game/ui/RedeemerToast.h"
#include "platform/engine/assets/TemplateCatalog.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/tween/Tweener.h"

namespace skarn {
namespace {

// Callers use the result at once without a null test, so every path passed here must yield an
// object.
eng::SceneObject* At(eng::SceneObject& root, const std::string& path) {
    return eng::Tpl::Ensure(root, path);
}

// With the anchors on opposite corners, the size delta is the difference from the parent's size.
// Zero therefore means equal size: under a 1920 by 1080 parent the object is 1920 by 1080. An
// object without a RectTransform is left as it is.
void Stretch(eng::SceneObject& o) {
    auto* rt = dynamic_cast<eng::RectTransform*>(o.transform());
    if (rt == nullptr) return;
    rt->SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    rt->SetSizeDelta({0.0f, 0.0f});
    rt->SetAnchoredPosition({0.0f, 0.0f});
}

// The label sits two levels down: "BottomButtons/Cancel" gets its text at
// "BottomButtons/Cancel/IconText/Text".
void AddButton(eng::Tpl& t, const std::string& path) {
    t.Child(path, eng::Image{}, eng::Button{}).Child(path + "/IconText/Text", eng::Text{});
}

} // namespace

// Works directly on a live object instead of a template, so the parts are created and wired in one
// pass. The scroll area must get both the viewport and the content made above it. The prefab
// pointer is stored in the list, so it must stay valid while the list makes rows.
orn::OrnDynamicScrollView* UiTemplates::AddScrollList(eng::SceneObject& view, eng::Vector2 size,
                                                      orn::OrnDynamicScrollViewItem* prefab, float itemHeight) {
    if (auto* rt = dynamic_cast<eng::RectTransform*>(view.transform())) rt->SetSizeDelta(size);
    view.AddComponent<eng::Image>();
    auto* vrt = dynamic_cast<eng::RectTransform*>(At(view, "Viewport")->transform());
    vrt->SetAnchors({0, 0}, {1, 1});
    vrt->SetSizeDelta({0, 0});
    vrt->SetPivot({0, 1});
    vrt->SetAnchoredPosition({0, 0});
    auto* crt = dynamic_cast<eng::RectTransform*>(At(view, "Viewport/Content")->transform());
    // Both anchors are the same point, the top left, so the content's size delta is its real size
    // and does not follow the viewport. With the pivot on that corner too, position zero puts the
    // content's top edge on the viewport's top edge.
    crt->SetAnchors({0, 1}, {0, 1});
    crt->SetPivot({0, 1});
    crt->SetAnchoredPosition({0, 0});
    // Names in rows come from other players: the label is plain text too.
    At(view, "EmptyListLabel")->AddComponent<eng::Text>()->supportRichText = false;
    auto* scroll = view.AddComponent<eng::ScrollArea>();
    scroll->vertical = true;
    scroll->horizontal = false;
    scroll->SetViewport(vrt);
    scroll->SetContent(crt);
    auto* list = view.AddComponent<orn::OrnDynamicScrollView>();
    list->ItemPrefab = prefab;
    list->scrollViewAlignmentInfo.itemHeight = itemHeight;
    list->scrollViewAlignmentInfo.fitScrollViewWidth = true;
    return list;
}

// Declares the parts first and wires them in a later step, because the PriceButton given to Child
// is only a prototype and the real components exist on the built object.
void UiTemplates::AddPriceButton(eng::Tpl& t, const std::string& path, bool withButton) {
    if (withButton)
        t.Child(path, eng::Image{}, eng::Button{}, PriceButton{});
    else
        t.Child(path, PriceButton{});
    t.Child(path + "/Content", eng::Text{})
        .Child(path + "/Icon", orn::OrnImage{})
        .Child(path + "/Price", eng::Text{})
        .Child(path + "/CommonBG", eng::Image{})
        .Child(path + "/DiamondBG", eng::Image{});
    // Path and flag are captured by value: the step is kept in the template and runs after this
    // call has returned, when references to the arguments would be dangling.
    t.With([path, withButton](eng::SceneObject& root) {
        eng::SceneObject* o = At(root, path);
        auto* pb = o->GetComponent<PriceButton>();
        // Lookups from here on are relative to the button object, so for "BottomButtons/Purchase"
        // the name "Price" means "BottomButtons/Purchase/Price".
        pb->txtContent = At(*o, "Content")->GetComponent<eng::Text>();
        pb->imgIcon = At(*o, "Icon")->GetComponent<orn::OrnImage>();
        pb->txtPrice = At(*o, "Price")->GetComponent<eng::Text>();
        pb->imgCommonBG = At(*o, "CommonBG");
        pb->imgDiamondBG = At(*o, "DiamondBG");
        // Without the flag no Button was declared on this object, so the field keeps its default.
        if (withButton) pb->btnPrice = o->GetComponent<eng::Button>();
    });
}

eng::Tpl UiTemplates::FadeScreen(const std::string& name) {
    eng::Tpl t(name);
    t.Root(eng::CanvasGroup{});
    return t;
}

eng::Tpl UiTemplates::CommonDialog() {
    eng::Tpl t("ui_common_dialog");
    t.Root()
        .Child("Title/Text", eng::Text{})
        .Child("Body/Content", eng::Text{})
        .Child("Body/Remark", eng::Text{})
        .Child("Body/Redeemer/Image", orn::OrnImage{})
        .Child("Body/Redeemer/Text", eng::Text{});
    // These names must match exactly, including the space and brackets. The second slot's icon,
    // for example, is at "Body/Redeemers/Redeemer (1)/IconBG/Icon". The row is separate from the
    // single "Body/Redeemer" above.
    for (const char* slot : {"Redeemer", "Redeemer (1)", "Redeemer (2)"}) {
        const std::string base = std::string("Body/Redeemers/") + slot;
        t.Child(base + "/IconBG/Icon", orn::OrnImage{}).Child(base + "/Quantity", eng::Text{});
    }
    t.Child("Body/ToggleWrapper/Toggle", eng::Toggle{}).Child("Body/ToggleWrapper/Toggle/Label", eng::Text{});
    AddButton(t, "BottomButtons/Cancel");
    AddButton(t, "BottomButtons/Confirm");
    AddPriceButton(t, "BottomButtons/Purchase");
    t.With([](eng::SceneObject& root) { Stretch(root); });
    return t;
}

eng::Tpl UiTemplates::RedeemerToastItemTpl() {
    eng::Tpl t("RedeemerToastItem");
    t.Root(eng::CanvasGroup{}, eng::TweenPosition{}, eng::TweenAlpha{}, skarn::RedeemerToastItem{})
        .Child("Icon", eng::Image{})
        .Child("Name", eng::Text{})
        .Child("Amount", eng::Text{});
    return t;
}

eng::Tpl UiTemplates::RedeemerItemTpl() {
    eng::Tpl t("RedeemerItem");
    t.Root(skarn::RedeemerItem{})
        .Child("Button", eng::Image{}, eng::Button{})
        .Child("Icon", orn::OrnImage{})
        .Child("Right/Text", eng::Text{})
        .Child("Bottom/Text", eng::Text{});
    // "Right" and "Bottom" are not declared on their own; they arise as parents of their "Text"
    // children. The cell keeps both the parent object and the text of each.
    t.With([](eng::SceneObject& root) {
        auto* item = root.GetComponent<skarn::RedeemerItem>();
        item->redeemerBtn = At(root, "Button")->GetComponent<eng::Button>();
        item->redeemerImg = At(root, "Icon")->GetComponent<orn::OrnImage>();
        item->rightObj = At(root, "Right");
        item->rightText = At(root, "Right/Text")->GetComponent<eng::Text>();
        item->bottomObj = At(root, "Bottom");
        item->bottomText = At(root, "Bottom/Text")->GetComponent<eng::Text>();
    });
    return t;
}

eng::Tpl UiTemplates::RedeemerToastScreen() {
    eng::Tpl t(RedeemerToastFrameLogic::RES_ID);
    t.Root();
    return t;
}

eng::Tpl UiTemplates::MatchLoadingScreen() {
    eng::Tpl t(BattleMatchLoadingView::MATCH_LOADING);
    t.Root(eng::CanvasGroup{});
    // The cards are clone sources: they stay inactive, the view activates its copies.
    for (const char* card : {"left_loading_item_prefab", "right_loading_item_prefab"}) {
        const std::string c = card;
        t.Child(c + "/name", eng::Text{})
            .Child(c + "/player_portrait")
            .Child(c + "/progress_bar", orn::BlueProgressBar{})
            .Child(c + "/country", orn::OrnImage{})
            .Child(c + "/tank_img", orn::OrnImage{});
    }
    t.Child("con_camp1").Child("con_camp2");
    // Portraits are attached to the source cards, so copies made from a card come with the
    // portrait already in place.
    t.With([](eng::SceneObject& root) {
        for (const char* card : {"left_loading_item_prefab", "right_loading_item_prefab"})
            PlayerPortrait::Attach(*At(root, std::string(card) + "/player_portrait"), true);
        At(root, "left_loading_item_prefab")->SetActive(false);
        At(root, "right_loading_item_prefab")->SetActive(false);
    });
    return t;
}

void UiTemplates::Register() {
    auto cat = eng::TemplateCatalog::Builtin();
    // All six templates are built before the loop starts, even those that are then skipped. The
    // asset name is the key for both the test and the insertion, so a second call adds nothing. A
    // new template has to be listed here to reach the catalogue.
    for (const eng::Tpl& t : {FadeScreen(ReconnStageFrameLogic::RES_ID), CommonDialog(),
                              RedeemerToastItemTpl(), RedeemerToastScreen(), MatchLoadingScreen(),
                              RedeemerItemTpl()})
        if (!cat->Has(t.assetName())) cat->Add(t.assetName(), t.Builder());
}

} // namespace skarn
