/*
 * Builds the object trees for the store screen, the offer screen, the system mail popup and two
 * chest dialogs, then puts them in the built-in template catalog. Small helpers add one text,
 * button, timer or price block at a path, and the page builders combine them. The three screens
 * are closures that run on a root supplied later; the chest dialogs are Tpl values assembled at
 * once. Node paths and names are the contract with code that looks children up, so renaming one
 * here breaks that lookup. Register is the step that ties it together.
 */
#include "game/store/StoreTemplates.h"

#include <memory>
#include <string>
#include <string_view>

#include "framework/ui/frames/TemplateParts.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/widget/OrnProgressBars.h"
#include "game/services/Timer.h"
#include "game/store/ChestDialogs.h"
#include "game/ui/UiTemplates.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/assets/TemplateCatalog.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {
namespace {

using orn::tmpl::At;
using orn::tmpl::Root;

// The hash is derived from the same name, so a trigger set by hash and one set by name mean the
// same parameter.
eng::AnimatorControllerParameter Trigger(const char* name) {
    eng::AnimatorControllerParameter p;
    p.name = name;
    p.nameHash = eng::Animator::StringToHash(name);
    p.type = eng::AnimatorControllerParameterType::Trigger;
    return p;
}

// Four states: "hidden" and "shown" rest with a time of 0, while "in" and "out" take 0.25 and name
// the state that follows. Setting "In" therefore goes to "in" and then "shown"; "Out" goes to
// "out" and then "hidden".
std::shared_ptr<const eng::AnimatorScript> InOutScript() {
    auto s = std::make_shared<eng::AnimatorScript>();
    s->parameters = {Trigger("In"), Trigger("Out")};
    s->states.push_back({"hidden", 0.0f, false, "", {}});
    s->states.push_back({"in", 0.25f, false, "shown", {}});
    s->states.push_back({"shown", 0.0f, false, "", {}});
    s->states.push_back({"out", 0.25f, false, "hidden", {}});
    s->transitions.push_back({"", "In", "", true, "in"});
    s->transitions.push_back({"", "Out", "", true, "out"});
    return s;
}

void TextAt(eng::SceneObject& parent, std::string_view path) {
    At(parent, path).AddComponent<eng::Text>();
}

void ButtonOn(eng::SceneObject& o) {
    o.AddComponent<eng::Button>()->SetTargetGraphic(o.AddComponent<eng::Image>());
}

// The Timer gets the Text of its own node as timeText, so no separate label is needed.
void TimerAt(eng::SceneObject& parent, std::string_view path) {
    eng::SceneObject& o = At(parent, path);
    o.AddComponent<Timer>()->timeText = o.AddComponent<eng::Text>();
}

void PriceNode(eng::SceneObject& parent, std::string_view path) {
    eng::SceneObject& n = At(parent, path);
    TextAt(n, "Wrapper/Text");
    At(n, "Wrapper/Icon").AddComponent<orn::OrnPoolImage>();
}

// Builds the alternative price layouts side by side: a single price, raw beside sale, a count with
// a sale price, and free. Nothing here picks between them, so choosing one is left to whoever
// fills the cell.
void PriceRoot(eng::SceneObject& root) {
    PriceNode(root, "Price");
    PriceNode(root, "Prices/Raw");
    PriceNode(root, "Prices/Sale");
    TextAt(root, "Prices2/Count/Text");
    PriceNode(root, "Prices2/Sale");
    At(root, "Free");
}

// The parts a bundle or single page shares under "Items".
void LargeItem(eng::SceneObject& items) {
    TextAt(items, "Content/Label/Text");
    At(items, "Content/Mask", false);
    eng::SceneObject& buy = At(items, "Content/ButtonBuy");
    ButtonOn(buy);
    // The price nodes sit under the button here, whereas RegularPage puts them under "Content"
    // because there the whole cell is the button.
    PriceRoot(buy);
    TextAt(items, "TitleBlue/Text");
    TextAt(items, "TitleRed/Text");
    TimerAt(items, "timer");
}

void BundlePage(eng::SceneObject& page) {
    eng::SceneObject& items = At(page, "Items");
    LargeItem(items);
    // Gives "Slot0", "Slot1" and "Slot2"; Offer uses the same slot names and children under
    // "Body/Bg".
    for (int i = 0; i < 3; ++i) {
        eng::SceneObject& slot = At(items, "Content/Bg/Slot" + std::to_string(i));
        At(slot, "Icon").AddComponent<orn::OrnImage>();
        At(slot, "Quantity/Image").AddComponent<orn::OrnPoolImage>();
        TextAt(slot, "Quantity/Text");
    }
}

void SinglePage(eng::SceneObject& page) {
    eng::SceneObject& items = At(page, "Items");
    LargeItem(items);
    At(items, "Content/Icon").AddComponent<orn::OrnImage>();
}

void RegularPage(eng::SceneObject& page) {
    eng::SceneObject& items = At(page, "Items");
    for (int i = 0; i < 4; ++i) {
        // The first cell carries no number: i = 0 gives "Item", i = 3 gives "Item (3)". A lookup
        // of "Item (0)" would find nothing.
        eng::SceneObject& cell = At(items, i == 0 ? std::string("Item") : "Item (" + std::to_string(i) + ")");
        ButtonOn(cell);
        TextAt(cell, "TitleBlue/Text");
        TextAt(cell, "TitleRed/Text");
        eng::SceneObject& content = At(cell, "Content");
        TextAt(content, "Label");
        TimerAt(content, "timer");
        At(content, "Icon").AddComponent<orn::OrnImage>();
        At(content, "Icon2", false).AddComponent<orn::OrnImage>();
        At(content, "Quantity/Image").AddComponent<orn::OrnPoolImage>();
        TextAt(content, "Quantity/Text");
        TextAt(content, "Quantity2/Text");
        // Switched off at the parent after its text is added, so the text is hidden with it.
        At(content, "Quantity2").SetActive(false);
        TextAt(content, "Desc");
        At(content, "Desc").SetActive(false);
        At(content, "Mask", false);
        PriceRoot(content);
    }
}

// Common body of both chest dialogs. The id names the template, and each caller adds its one extra
// part to the returned value before it is registered.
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

eng::TemplateBuilder StoreTemplates::Store() {
    return [](eng::SceneObject& root) {
        Root(root);
        eng::SceneObject& strip = At(root, "Content");
        // The cast guards against a strip whose transform is not a RectTransform; the size is then
        // simply left alone.
        if (auto* rt = dynamic_cast<eng::RectTransform*>(strip.transform()))
            rt->SetSizeDelta({1920.0f, 1080.0f});
        BundlePage(At(root, "page_bundle"));
        RegularPage(At(root, "page_regular"));
        SinglePage(At(root, "page_single"));
        // Pages are switched off only after they are filled; At with the same path returns the
        // node built above.
        for (const char* p : {"page_bundle", "page_regular", "page_single"})
            At(root, p).SetActive(false);
        eng::SceneObject& bottom = At(root, "Bottom", false);
        bottom.AddComponent<eng::Animator>()->SetScript(InOutScript());
        eng::SceneObject& tab = At(root, "BottomBtn");
        ButtonOn(tab);
        TextAt(tab, "IconText/Text");
        At(tab, "ActiveBG");
        At(tab, "DeactiveBG");
        tab.SetActive(false);
        At(root, "Loading", false);
        TextAt(root, "LoadMetadataErrText");
        At(root, "LoadMetadataErrText").SetActive(false);
    };
}

eng::TemplateBuilder StoreTemplates::Offer() {
    return [](eng::SceneObject& root) {
        Root(root);
        eng::SceneObject& content = At(root, "Content");
        // Five tabs, "Left/Item" to "Left/Item (4)", numbered like the regular page's cells.
        for (int i = 0; i < 5; ++i) {
            eng::SceneObject& tab =
                At(content, i == 0 ? std::string("Left/Item") : "Left/Item (" + std::to_string(i) + ")");
            ButtonOn(tab);
            At(tab, "Icon").AddComponent<orn::OrnImage>();
            At(tab, "Selected", false);
        }
        TextAt(content, "Title/Text");
        TimerAt(content, "timer");
        TextAt(content, "Body/Label/Text");
        At(content, "Body/Mask", false);
        for (int i = 0; i < 3; ++i) {
            eng::SceneObject& slot = At(content, "Body/Bg/Slot" + std::to_string(i));
            At(slot, "Icon").AddComponent<orn::OrnImage>();
            At(slot, "Quantity/Image").AddComponent<orn::OrnPoolImage>();
            TextAt(slot, "Quantity/Text");
        }
        eng::SceneObject& buy = At(content, "Body/ButtonBuy");
        ButtonOn(buy);
        PriceRoot(buy);
    };
}

eng::TemplateBuilder StoreTemplates::SysMailPopup() {
    return [](eng::SceneObject& root) {
        Root(root);
        TextAt(root, "Title/Text");
        ButtonOn(At(root, "Title/CloseButton"));
        eng::SceneObject& content = At(root, "Body/Scroll View/Viewport/Content");
        eng::SceneObject& banner = At(content, "Banner");
        banner.AddComponent<orn::OrnImage>();
        if (auto* rt = dynamic_cast<eng::RectTransform*>(banner.transform()))
            rt->SetSizeDelta({800.0f, 200.0f});
        TextAt(content, "Text");
        eng::SceneObject& link = At(content, "LinkArea/LinkButton");
        ButtonOn(link);
        TextAt(link, "Text");
        At(root, "Body/Bottom/Redeemers");
        // "Body/Bottom" lies outside "Body/Scroll View", so the claim button and the redeemer row
        // do not scroll with the mail text.
        eng::SceneObject& claim = At(root, "Body/Bottom/Button");
        ButtonOn(claim);
        TextAt(claim, "IconText/Text");
    };
}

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
    if (!cat->Has(STORE)) cat->Add(STORE, Store());
    if (!cat->Has(OFFER)) cat->Add(OFFER, Offer());
    if (!cat->Has(SYS_MAIL_POPUP)) cat->Add(SYS_MAIL_POPUP, SysMailPopup());
    // The asset names come from the templates themselves, so both dialogs are built before the
    // check, even when the catalog already has them.
    for (const eng::Tpl& t : {HonorChestDialog(), ChestConfirmDialog()})
        if (!cat->Has(t.assetName())) cat->Add(t.assetName(), t.Builder());
}

} // namespace skarn
