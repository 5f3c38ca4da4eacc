/*
 * Builds the friends screen in code instead of loading it from an asset. Register puts the builder
 * into the catalog; when the builder runs, it creates the tab panel, fills three tabs with scroll
 * lists and one with the add-friend form, and links buttons to contents. The object paths are a
 * contract: FriendListView looks up "Top/Right/Text", "Bottom/ScrollView" and "Bottom/Loading" by
 * the same strings, so a renamed path has to change on both sides.
 */
#include "game/social/friends/ui/FriendTemplates.h"

#include <string>

#include "framework/ui/frames/TemplateParts.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/widget/OrnDynamicScrollView.h"
#include "framework/ui/widget/OrnTabs.h"
#include "game/social/friends/ui/FriendInfoItem.h"
#include "game/ui/PlayerPortrait.h"
#include "game/ui/UiTemplates.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {
namespace {

using orn::tmpl::At;
using orn::tmpl::Root;

// Gives null when the object's transform is not a RectTransform; Place and FriendRow then skip the
// layout.
eng::RectTransform* Rt(eng::SceneObject& o) {
    return dynamic_cast<eng::RectTransform*>(o.transform());
}

void Place(eng::SceneObject& o, eng::Vector2 pos, eng::Vector2 size) {
    if (eng::RectTransform* rt = Rt(o)) {
        rt->SetAnchoredPosition(pos);
        rt->SetSizeDelta(size);
    }
}

eng::Text* TextAt(eng::SceneObject& parent, std::string_view path, bool active = true) {
    auto* t = At(parent, path, active).AddComponent<eng::Text>();
    // Names and alliances come from other players: never read as markup.
    t->supportRichText = false;
    return t;
}

// The image is added first because the button needs it as its target graphic. The size is fixed at
// 100 by 50; B lets the tab buttons share this set-up with plain ones.
template <class B = eng::Button>
B* ButtonAt(eng::SceneObject& parent, std::string_view path, eng::Vector2 pos, bool active = true) {
    eng::SceneObject& o = At(parent, path, active);
    auto* img = o.AddComponent<eng::Image>();
    auto* b = o.AddComponent<B>();
    b->SetTargetGraphic(img);
    Place(o, pos, {100.0f, 50.0f});
    return b;
}

// A vertical scroll list at "Bottom/ScrollView" over the inactive row "Bottom/Row", with the loading mark.
void ListTab(eng::SceneObject& tab) {
    // "Top" is asked for here and again for its placement, which relies on At handing back the
    // object that already exists at a path.
    TextAt(At(tab, "Top"), "Right/Text");
    Place(At(tab, "Top"), {0.0f, 350.0f}, {1200.0f, 60.0f});
    eng::SceneObject& bottom = At(tab, "Bottom");
    // The row is the pattern the list makes its rows from, so it stays inactive. FriendRow has to
    // run before the list is added, since it attaches the FriendInfoItem fetched below.
    eng::SceneObject& row = At(bottom, "Row", false);
    FriendTemplates::FriendRow(row);
    // A height of 600 with rows of 120 shows five full rows at a time.
    UiTemplates::AddScrollList(At(bottom, "ScrollView"), {1200.0f, FriendTemplates::LIST_HEIGHT},
                               row.GetComponent<FriendInfoItem>(), FriendTemplates::ROW_HEIGHT);
    At(bottom, "Loading", false).AddComponent<eng::Image>();
}

void AddFriendTab(eng::SceneObject& tab) {
    eng::SceneObject& input = At(tab, "orn_input_field");
    Place(input, {-200.0f, 250.0f}, {500.0f, 60.0f});
    input.AddComponent<eng::Image>();
    auto* field = input.AddComponent<eng::InputField>();
    // The field's text comes from TextAt too, so typed markup shows as plain characters.
    field->SetTextComponent(TextAt(input, "Text"));
    ButtonAt(tab, "SearchButton", {150.0f, 250.0f});
    ButtonAt(tab, "copy_button", {-200.0f, 100.0f});
    TextAt(tab, "copy_button/IconText/Text");
    ButtonAt(tab, "scan_button", {150.0f, 100.0f});
    eng::SceneObject& qr = At(tab, "QRImage");
    Place(qr, {0.0f, -150.0f}, {256.0f, 256.0f});
    qr.AddComponent<eng::RawImage>();
}

} // namespace

// The action buttons start inactive because the row's style decides which ones apply. Gift and
// reject share the slot at x 300, and chat, accept and remove the one at x 420, so buttons of
// different styles must not be shown together. FriendInfoItem is added last, once the parts it
// looks up exist.
void FriendTemplates::FriendRow(eng::SceneObject& row) {
    if (eng::RectTransform* rt = Rt(row)) rt->SetSizeDelta({1200.0f, ROW_HEIGHT});
    eng::SceneObject& portrait = At(row, "Portrait");
    PlayerPortrait::Attach(portrait, false);
    auto* img = portrait.AddComponent<eng::Image>();
    portrait.AddComponent<eng::Button>()->SetTargetGraphic(img);
    Place(portrait, {-520.0f, 0.0f}, {100.0f, 100.0f});
    At(row, "New", false).AddComponent<eng::Image>();
    At(row, "CountryImg").AddComponent<orn::OrnImage>();
    TextAt(row, "CountryImg/PlayerName");
    TextAt(row, "ClubImg/ClubName");
    TextAt(row, "Popularity");
    TextAt(row, "Status");
    ButtonAt(row, "ButtonContainer/GiftButton", {300.0f, 0.0f}, false);
    ButtonAt(row, "ButtonContainer/ChatButton", {420.0f, 0.0f}, false);
    ButtonAt(row, "ButtonContainer/RejectButton", {300.0f, 0.0f}, false);
    ButtonAt(row, "ButtonContainer/AcceptButton", {420.0f, 0.0f}, false);
    ButtonAt(row, "ButtonContainer/RemoveButton", {420.0f, 0.0f}, false);
    TextAt(row, "LeftTopText", false);
    TextAt(row, "LeftBottomText", false);
    row.AddComponent<FriendInfoItem>();
}

eng::TemplateBuilder FriendTemplates::Friends() {
    return [](eng::SceneObject& root) {
        Root(root);
        // Built inactive and switched on as the last step, after the tab data, the group and the
        // default index are set, so the panel is not active while half built.
        eng::SceneObject& panel = At(root, "orn_vertical_tab_panel", false);
        auto* group = panel.AddComponent<orn::OrnTabButtonGroup>();
        // The order is the tab order and must match the loop: index 2 is the add-friend form,
        // which the check on i below relies on, and the loop bound of 4 is the length of this
        // array.
        static constexpr const char* CONTENTS[] = {"FriendList", "FriendRequestList", "AddFriendView", "BlackList"};
        std::vector<orn::OrnTabPanelData> datas;
        for (int i = 0; i < 4; ++i) {
            const std::string n = std::to_string(i);
            // Tabs go down in steps of 120, so y is 300, 180, 60 and -60 for tabs 0 to 3.
            auto* b = ButtonAt<orn::OrnResourceAndCornerTabButton>(panel, "tabs/tab_" + n,
                                                                   {-780.0f, 300.0f - 120.0f * static_cast<float>(i)});
            b->iconHead = At(*b->sceneObject(), "head").AddComponent<eng::Image>();
            // The corner text is active itself but sits under this inactive object, so switching
            // the corner on shows both.
            b->iconCorner = At(*b->sceneObject(), "corner", false).AddComponent<eng::Image>();
            b->txtCorner = TextAt(*b->sceneObject(), "corner/text");
            b->SetGroup(group);
            // Contents start inactive; the default index 0 set below selects "FriendList".
            eng::SceneObject& content = At(panel, std::string("con/con_tab_content/") + CONTENTS[i], false);
            if (i == 2) AddFriendTab(content);
            else ListTab(content);
            orn::OrnTabPanelData d;
            d.tabButton = b;
            d.content = &content;
            datas.push_back(std::move(d));
        }
        auto* tabs = panel.AddComponent<orn::OrnTabPanel>();
        tabs->datas = std::move(datas);
        tabs->group = group;
        tabs->SetDefaultSelectIndex(0);
        panel.SetActive(true);
    };
}

void FriendTemplates::Register() {
    auto cat = eng::TemplateCatalog::Builtin();
    // An entry already present under this name is kept, not replaced.
    if (!cat->Has(ASSET)) cat->Add(ASSET, Friends());
}

} // namespace skarn
