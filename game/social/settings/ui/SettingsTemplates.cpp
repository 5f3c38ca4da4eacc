/*
 * Builds the object trees of the settings panel and its popups in code and registers five of them
 * in the built-in catalog. Small helpers create a child at a path, add its components and place
 * it; each builder combines them into one frame. The paths are the contract with the logic
 * classes, which find their buttons by the same strings, so a renamed path must change on both
 * sides.
 */
#include "game/social/settings/ui/SettingsTemplates.h"

#include <string>
#include <string_view>

#include "framework/ui/frames/TemplateParts.h"
#include "framework/ui/layout/LayoutHelpers.h"
#include "framework/ui/widget/OrnButtons.h"
#include "game/social/settings/ui/UserSettingGraphicsLogic.h"
#include "game/social/settings/ui/UserSettingLangLogic.h"
#include "game/social/settings/ui/UserSettingLogic.h"
#include "game/social/settings/ui/UserSettingPopups.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {
namespace {

using orn::tmpl::At;
using orn::tmpl::Root;

// Does nothing for an object whose transform is not a RectTransform.
void Place(eng::SceneObject& o, eng::Vector2 pos, eng::Vector2 size) {
    if (auto* rt = dynamic_cast<eng::RectTransform*>(o.transform())) {
        rt->SetAnchoredPosition(pos);
        rt->SetSizeDelta(size);
    }
}

void TextAt(eng::SceneObject& parent, std::string_view path) {
    At(parent, path).AddComponent<eng::Text>();
}

// A button of type B at `path` whose image is its target, with a label "IconText/Text".
template <class B> eng::SceneObject& ButtonAt(eng::SceneObject& parent, std::string_view path, eng::Vector2 pos) {
    eng::SceneObject& o = At(parent, path);
    // The image comes first because the button needs it as its target graphic.
    auto* img = o.AddComponent<eng::Image>();
    o.AddComponent<B>()->SetTargetGraphic(img);
    Place(o, pos, {160.0f, 50.0f});
    TextAt(o, "IconText/Text");
    return o;
}

// Like ButtonAt but without a label child, and with the toggle component as the control.
void ToggleAt(eng::SceneObject& parent, std::string_view path, eng::Vector2 pos) {
    eng::SceneObject& o = At(parent, path);
    auto* img = o.AddComponent<eng::Image>();
    o.AddComponent<orn::UserSettingToggle>()->SetTargetGraphic(img);
    Place(o, pos, {100.0f, 50.0f});
}

// A plain button without a label. Account uses it for its logout button as well, so a change here
// affects more than closing.
void CloseButton(eng::SceneObject& root, std::string_view path, eng::Vector2 pos) {
    eng::SceneObject& o = At(root, path);
    auto* img = o.AddComponent<eng::Image>();
    o.AddComponent<eng::Button>()->SetTargetGraphic(img);
    Place(o, pos, {60.0f, 60.0f});
}

} // namespace

eng::TemplateBuilder SettingsTemplates::Panel() {
    return [](eng::SceneObject& root) {
        Root(root);
        eng::SceneObject& tab = At(root, "vertical_tab_panel/con/con_tab_content");
        // These two get a second image in a child named "Image", besides the one on the button
        // itself.
        for (auto [path, x] : {std::pair{"System/Music", -700.0f}, std::pair{"System/Sound", -500.0f}}) {
            eng::SceneObject& sw = ButtonAt<orn::OrnAnimButton>(tab, path, {x, 300.0f});
            At(sw, "Image").AddComponent<eng::Image>();
        }
        // Seven buttons 200 apart, from x -700 to 500; with a width of 160 that leaves gaps of 40.
        float x = -700.0f;
        for (const char* name : {"Graphics", "Lang", "Account", "Terms", "Privacy", "Support", "Producers"}) {
            ButtonAt<eng::Button>(tab, std::string("System/") + name, {x, 150.0f});
            x += 200.0f;
        }
        TextAt(tab, "System/Bottom/Version");
        TextAt(tab, "System/Bottom/Aid");
        // The running x starts over for the toggles, which fill a row of their own at y -150 and
        // again end at 500.
        x = -700.0f;
        for (const char* path : {"Privacy/PmOfStranger", "Privacy/FriendConfirm", "Privacy/FriendNearby",
                                 "Privacy/JoinMatch", "Notification/OpenChest", "Notification/PrivateMessage",
                                 "Notification/FriendRequest"}) {
            ToggleAt(tab, path, {x, -150.0f});
            x += 200.0f;
        }
    };
}

eng::TemplateBuilder SettingsTemplates::Graphics() {
    return [](eng::SceneObject& root) {
        Root(root);
        float y = 150.0f;
        // The names complete the paths listed in the CHOICES table of the graphics popup. The
        // buttons stand at y 150, 50, -50 and -150.
        for (const char* name : {"High", "Medium", "Low", "Auto"}) {
            eng::SceneObject& b = ButtonAt<orn::OrnAnimButton>(
                root, std::string("Body/Scroll View/Viewport/Content/") + name, {0.0f, y});
            // Starts inactive; setBtnStatus in the popup's logic shows it on the stored choice
            // only.
            At(b, "Border", false).AddComponent<eng::Image>();
            y -= 100.0f;
        }
        CloseButton(root, "Title/CloseButton", {300.0f, 300.0f});
    };
}

eng::TemplateBuilder SettingsTemplates::Lang() {
    return [](eng::SceneObject& root) {
        Root(root);
        // Only one row is built, under the content path that the language logic itself defines, so
        // both sides use the same constant.
        eng::SceneObject& row = ButtonAt<orn::OrnAnimButton>(
            root, std::string(UserSettingLangLogic::CONTENT) + "/Button", {0.0f, 0.0f});
        At(row, "Border", false).AddComponent<eng::Image>();
        // Hidden after it is complete, so the popup starts without a visible language row.
        row.SetActive(false);
        CloseButton(root, "Title/CloseButton", {300.0f, 300.0f});
    };
}

eng::TemplateBuilder SettingsTemplates::Producers() {
    return [](eng::SceneObject& root) {
        Root(root);
        eng::SceneObject& names = At(root, "Names");
        names.AddComponent<eng::Text>();
        Place(names, {0.0f, -400.0f}, {800.0f, 1000.0f});
        // The closing button sits directly under the root as "Button" here, not under "Title" as
        // in the other popups.
        CloseButton(root, "Button", {800.0f, 450.0f});
    };
}

eng::TemplateBuilder SettingsTemplates::Account() {
    return [](eng::SceneObject& root) {
        Root(root);
        CloseButton(root, "Title/CloseButton", {300.0f, 300.0f});
        // Same helper as the line above, but this object is the logout entry inside the scroll
        // content.
        CloseButton(root, "Body/Scroll View/Viewport/Content/Logout", {0.0f, -100.0f});
        TextAt(root, "Body/Aid");
    };
}

// Only two texts, with no button to close the page.
eng::TemplateBuilder SettingsTemplates::Terms() {
    return [](eng::SceneObject& root) {
        Root(root);
        TextAt(root, "Title/Text");
        TextAt(root, "ScrollView/Viewport/Content/Text");
    };
}

void SettingsTemplates::Register() {
    auto cat = eng::TemplateCatalog::Builtin();
    // Appends ".prefab" to the frame id and keeps an entry that is already there. The builder is
    // moved into the catalog only when the name is free; otherwise it is discarded.
    const auto add = [&](const char* id, eng::TemplateBuilder b) {
        const std::string name = std::string(id) + ".prefab";
        if (!cat->Has(name)) cat->Add(name, std::move(b));
    };
    // The names come from the logic classes' own ID constants, so frame and template cannot drift
    // apart.
    add(UserSettingLogic::ID, Panel());
    add(UserSettingGraphicsLogic::ID, Graphics());
    add(UserSettingLangLogic::ID, Lang());
    add(UserSettingProducersLogic::ID, Producers());
    add(UserSettingAccountLogic::ID, Account());
}

} // namespace skarn
