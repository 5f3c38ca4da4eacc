/*
 * Builds the leaderboard frame's object tree in code and registers that builder in the built-in
 * template catalog. The tree nests two levels of tabs: an outer panel picks the board type, and
 * inside each type's content an inner panel picks the region and its scroll list. At both levels a
 * loop creates the buttons on a shared tab group and pairs each with its content; the panel then
 * takes those pairs, the same group and a default index. The three lists of one type share a
 * single inactive row as their prefab.
 */
#include "game/social/leaderboard/ui/LeaderboardTemplates.h"

#include <memory>
#include <string>
#include <vector>

#include "framework/ui/frames/TemplateParts.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/widget/OrnDynamicScrollView.h"
#include "framework/ui/widget/OrnTabs.h"
#include "game/social/leaderboard/LeaderboardModel.h"
#include "game/social/leaderboard/ui/LeaderboardItems.h"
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
using LM = LeaderboardModel;

// The order sets both the tab position and the index that SetDefaultSelectIndex counts in. The
// strings double as path segments for button and content, so code that looks objects up by path
// depends on them. The loop in Leaderboard runs to a literal 5 and must follow the length of this
// array.
const char* const TYPES[] = {LM::TypeRbIndividual, LM::TypeRbAlliance, LM::TypeMVPTimes, LM::TypeUserLikes,
                             LM::TypeCarRatings};
// Used like TYPES: index 0 is the region shown first, and the loop in TypeContent runs to a
// literal 3.
const char* const REGIONS[] = {LM::RegionGlobal, LM::RegionLocal, LM::RegionFriends};

// Null when the object's transform is not a RectTransform; Place and the row builders then leave
// position and size alone.
eng::RectTransform* Rt(eng::SceneObject& o) {
    return dynamic_cast<eng::RectTransform*>(o.transform());
}

void Place(eng::SceneObject& o, eng::Vector2 pos, eng::Vector2 size) {
    if (eng::RectTransform* rt = Rt(o)) {
        rt->SetAnchoredPosition(pos);
        rt->SetSizeDelta(size);
    }
}

eng::Text* TextAt(eng::SceneObject& parent, std::string_view path) {
    auto* t = At(parent, path).AddComponent<eng::Text>();
    // Player and alliance names are shown as sent.
    t->supportRichText = false;
    return t;
}

// The same group must go to the panel that later lists this button, because the two are tied
// together only through it.
orn::OrnResourceAndCornerTabButton* TabAt(eng::SceneObject& parent, std::string_view path, eng::Vector2 pos,
                                           orn::OrnTabButtonGroup* group) {
    eng::SceneObject& o = At(parent, path);
    auto* img = o.AddComponent<eng::Image>();
    auto* b = o.AddComponent<orn::OrnResourceAndCornerTabButton>();
    b->SetTargetGraphic(img);
    b->iconHead = At(o, "con/icon_head").AddComponent<orn::OrnImage>();
    b->SetShowCorner(false);
    TextAt(o, "con/Text");
    Place(o, pos, {160.0f, 60.0f});
    b->SetGroup(group);
    return b;
}

// The hash is derived from the same text as the name, so lookup by name and lookup by hash reach
// the same parameter.
eng::AnimatorControllerParameter Bool(const char* name) {
    eng::AnimatorControllerParameter p;
    p.name = name;
    p.nameHash = eng::Animator::StringToHash(name);
    p.type = eng::AnimatorControllerParameterType::Bool;
    return p;
}

// Serves two uses: a list row (floating false) and the player's own row (floating true). The own
// row goes without the rank backgrounds, the button and the animator.
void UserRow(eng::SceneObject& row, bool floating) {
    if (eng::RectTransform* rt = Rt(row)) rt->SetSizeDelta({1000.0f, LeaderboardTemplates::ROW_HEIGHT});
    TextAt(row, "Rank");
    if (!floating) {
        // Built inactive, so a row shows no rank background until one is switched on.
        for (const char* bg : {"RankBG1", "RankBG2", "RankBG3"})
            At(row, bg, false).AddComponent<eng::Image>();
        auto* img = row.AddComponent<eng::Image>();
        row.AddComponent<eng::Button>()->SetTargetGraphic(img);
        auto script = std::make_shared<eng::AnimatorScript>();
        // The script must be complete before SetScript, as the pointer is moved away there.
        script->parameters = {Bool("IsSelf")};
        script->states.push_back({"idle", 0.0f, false, "", {}});
        row.AddComponent<eng::Animator>()->SetScript(std::move(script));
    }
    PlayerPortrait::Attach(At(row, "Portrait"), true);
    At(row, "InfoGroup/User/Flag").AddComponent<orn::OrnImage>();
    TextAt(row, "InfoGroup/User/Name");
    At(row, "InfoGroup/Alliance/Badge").AddComponent<orn::OrnImage>();
    TextAt(row, "InfoGroup/Alliance/Name");
    TextAt(row, "Score/Number");
    TextAt(row, "Likes/Number");
    // The item component goes on last, when the children it works with exist, and is told which of
    // the two uses it has.
    row.AddComponent<LeaderboardUserItem>()->Floating = floating;
}

// Alliance counterpart of UserRow with the same meaning of floating; here only the list row gets a
// background image.
void AllianceRow(eng::SceneObject& row, bool floating) {
    if (eng::RectTransform* rt = Rt(row)) rt->SetSizeDelta({1000.0f, LeaderboardTemplates::ROW_HEIGHT});
    TextAt(row, "Rank");
    At(row, "Image/Badge").AddComponent<orn::OrnImage>();
    TextAt(row, "Name");
    TextAt(row, "Score/Number");
    TextAt(row, "Users/Number");
    if (!floating) row.AddComponent<eng::Image>();
    row.AddComponent<LeaderboardAllianceItem>()->Floating = floating;
}

// The view's rect and the scroll area get the same size; 600 of height over rows of 100 shows six
// full rows.
void List(eng::SceneObject& view, orn::OrnDynamicScrollViewItem* prefab) {
    Place(view, {0.0f, -50.0f}, {1000.0f, LeaderboardTemplates::LIST_HEIGHT});
    UiTemplates::AddScrollList(view, {1000.0f, LeaderboardTemplates::LIST_HEIGHT}, prefab,
                               LeaderboardTemplates::ROW_HEIGHT);
}

// One type's content: its region tabs over their lists, the header and the own row.
void TypeContent(eng::SceneObject& content, bool alliance) {
    // Shared by the three region buttons below and the panel at the end.
    auto* group = content.AddComponent<orn::OrnTabButtonGroup>();
    eng::SceneObject& lists = At(content, "con/con_tab_content");
    // Kept inactive because it is only a pattern for the lists and must not appear as a row
    // itself.
    eng::SceneObject& row = At(lists, "row_template", false);
    if (alliance) AllianceRow(row, false);
    else UserRow(row, false);
    // The cast on one branch gives the conditional expression its type; the other branch converts
    // to the same base implicitly.
    orn::OrnDynamicScrollViewItem* prefab = alliance ? static_cast<orn::OrnDynamicScrollViewItem*>(
                                                           row.GetComponent<LeaderboardAllianceItem>())
                                                     : row.GetComponent<LeaderboardUserItem>();
    std::vector<orn::OrnTabPanelData> datas;
    for (int i = 0; i < 3; ++i) {
        orn::OrnTabPanelData d;
        // The x positions come out as -300, -100 and 100.
        d.tabButton = TabAt(content, std::string("con/con_tab_buttons/") + REGIONS[i],
                            {-300.0f + 200.0f * static_cast<float>(i), 380.0f}, group);
        // Each view starts inactive; the panel's data pairs it with its button, so selecting the
        // tab decides which one shows.
        eng::SceneObject& view = At(lists, REGIONS[i], false);
        List(view, prefab);
        d.content = &view;
        datas.push_back(std::move(d));
    }
    TextAt(lists, "Header");
    Place(At(lists, "Header"), {0.0f, 300.0f}, {1000.0f, 40.0f});
    eng::SceneObject& self = At(lists, "self_info", false);
    // With centred pivots the list spans y 250 to -350 and this row -350 to -450, so it sits
    // directly under the list. A change to LIST_HEIGHT or ROW_HEIGHT needs these offsets adjusted
    // too.
    Place(self, {0.0f, -400.0f}, {1000.0f, LeaderboardTemplates::ROW_HEIGHT});
    if (alliance) AllianceRow(self, true);
    else UserRow(self, true);
    auto* panel = content.AddComponent<orn::OrnTabPanel>();
    panel->datas = std::move(datas);
    panel->group = group;
    panel->SetDefaultSelectIndex(0);
}

} // namespace

// The returned builder captures nothing, so it can run at a later time and more than once.
eng::TemplateBuilder LeaderboardTemplates::Leaderboard() {
    return [](eng::SceneObject& root) {
        Root(root);
        // Stays inactive while it is being filled and is activated as the last step, when groups,
        // tab data and default index are in place.
        eng::SceneObject& v = At(root, "vertical_tab_panel", false);
        auto* group = v.AddComponent<orn::OrnTabButtonGroup>();
        std::vector<orn::OrnTabPanelData> datas;
        for (int i = 0; i < 5; ++i) {
            orn::OrnTabPanelData d;
            // The y positions run from 300 down to -100 in steps of 100.
            d.tabButton = TabAt(v, std::string("con/con_tab_buttons/") + TYPES[i],
                                {-780.0f, 300.0f - 100.0f * static_cast<float>(i)}, group);
            eng::SceneObject& content = At(v, std::string("con/con_tab_content/") + TYPES[i], false);
            // Compares text, not pointers; only the alliance board gets alliance rows, the other
            // four get user rows.
            TypeContent(content, std::string(TYPES[i]) == LM::TypeRbAlliance);
            d.content = &content;
            datas.push_back(std::move(d));
        }
        At(v, "con/con_tab_content/Loading", false).AddComponent<eng::Image>();
        auto* panel = v.AddComponent<orn::OrnTabPanel>();
        panel->datas = std::move(datas);
        panel->group = group;
        panel->SetDefaultSelectIndex(0);
        v.SetActive(true);
    };
}

void LeaderboardTemplates::Register() {
    auto cat = eng::TemplateCatalog::Builtin();
    // The check keeps a template already registered under this name and makes repeated calls
    // harmless.
    if (!cat->Has(ASSET)) cat->Add(ASSET, Leaderboard());
}

} // namespace skarn
