/*
 * Supplies the game screens that tests open, from two sources. Most come from the shipped
 * templates, either forwarded as they are or extended with test parts, while the common and info
 * popups are spelled out here as lists of child paths. Those paths are the contract with the
 * screen logic, which looks children up by name, so renaming one here breaks the lookup.
 * Transition parts go on last, just before the template is returned by value.
 */
#include "tests/support/uikit/skarn/SharedScreens.h"

#include "framework/ui/frames/GUIFrameTransition.h"
#include "framework/ui/images/OrnImage.h"
#include "game/ui/PriceButton.h"
#include "game/ui/RedeemerItem.h"
#include "game/ui/RedeemerToast.h"
#include "game/ui/UiTemplates.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/tween/Tweener.h"
#include "tests/support/uikit/UiKit.h"
#include "tests/support/uikit/gui/GuiKit.h"

namespace skarnkit {
namespace {

eng::SceneObject* At(eng::SceneObject& root, const std::string& path) {
    return uikit::Tpl::Ensure(root, path);
}

// Adds to the template passed in, so call it on the local copy about to be returned. When
// `animated` is false the template is unchanged.
void Animate(uikit::Tpl& t, bool animated) {
    if (!animated) return;
    t.With([](eng::SceneObject& root) {
        root.AddComponent<orn::GUIFrameTransition>();
        auto* a = root.AddComponent<eng::Animator>();
        a->SetScript(uikit::TransitionScript());
        // The animator starts disabled, so the script does not play just because the screen was
        // built.
        a->SetEnabled(false);
    });
}

// The label sits two levels below the button: "BottomButtons/Cancel" puts its text at
// "BottomButtons/Cancel/IconText/Text".
void AddButton(uikit::Tpl& t, const std::string& path) {
    t.Child(path, eng::Image{}, eng::Button{}).Child(path + "/IconText/Text", eng::Text{});
}

} // namespace

void AddPriceButton(uikit::Tpl& t, const std::string& path, bool withButton) {
    skarn::UiTemplates::AddPriceButton(t, path, withButton);
}

uikit::Tpl CommonDialog(bool animated) {
    uikit::Tpl t = skarn::UiTemplates::CommonDialog();
    // The shipped dialog is extended, not rebuilt, so its child names stay those of the game
    // whether or not it is animated.
    Animate(t, animated);
    return t;
}

uikit::Tpl CommonPopup(bool animated) {
    uikit::Tpl t("ui_common_popup");
    t.Root()
        .Child("Title/Text", eng::Text{})
        .Child("Title/CloseButton", eng::Image{}, eng::Button{})
        .Child("Body/Content", eng::Text{})
        .Child("Body/Remark", eng::Text{})
        .Child("Body/Redeemer/Image", orn::OrnImage{})
        .Child("Body/Redeemer/Text", eng::Text{});
    AddButton(t, "BottomButtons/Cancel");
    AddButton(t, "BottomButtons/Confirm");
    // Relies on the default withButton = true, so the purchase entry is requested with a button
    // like its two neighbours.
    AddPriceButton(t, "BottomButtons/Purchase");
    Animate(t, animated);
    return t;
}

// Viewport, Content and TextWrapper appear just as steps in the text's path and are given no
// component here; the scroll area itself is declared one line earlier.
uikit::Tpl InfoPopup(bool animated) {
    uikit::Tpl t("ui_info_popup");
    t.Root()
        .Child("Title/Text", eng::Text{})
        .Child("Title/CloseButton", eng::Image{}, eng::Button{})
        .Child("Body/Scroll View", eng::ScrollArea{})
        .Child("Body/Scroll View/Viewport/Content/TextWrapper/Text", eng::Text{});
    Animate(t, animated);
    return t;
}

uikit::Tpl RedeemerItemTpl() {
    return skarn::UiTemplates::RedeemerItemTpl();
}

uikit::Tpl RedeemerToastItemTpl() {
    return skarn::UiTemplates::RedeemerToastItemTpl();
}

uikit::Tpl RedeemerToastScreen() {
    return skarn::UiTemplates::RedeemerToastScreen();
}

uikit::Tpl MatchLoadingScreen() {
    uikit::Tpl t = skarn::UiTemplates::MatchLoadingScreen();
    t.With([](eng::SceneObject& root) {
        // Visits both cards, for example "left_loading_item_prefab/player_portrait". Each card
        // gets its own recorder with its own `calls` list, so a test can tell which side received
        // which url and frame.
        for (const char* card : {"left_loading_item_prefab", "right_loading_item_prefab"})
            At(root, std::string(card) + "/player_portrait")->AddComponent<RecordingPortrait>();
    });
    return t;
}

uikit::Tpl FadeScreen(const std::string& name) {
    return skarn::UiTemplates::FadeScreen(name);
}

} // namespace skarnkit
