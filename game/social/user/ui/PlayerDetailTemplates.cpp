/*
 * Builds the player detail frame and the car collection cell in code, as trees of objects with
 * their components, and registers both builders in the template catalog. PlayerDetail creates the
 * tabs and three empty contents, then has NameCard, RankAndStatistics, Statistics and Avatars fill
 * them. Object names and paths are a contract with the code that looks them up, such as
 * PlayerDetailFrameLogic, so a rename has to be made on both sides. The builders count on At
 * giving back the same object when a path is used again.
 */
#include "game/social/user/ui/PlayerDetailTemplates.h"

#include <memory>
#include <string>
#include <vector>

#include "framework/ui/frames/TemplateParts.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/widget/OrnButtons.h"
#include "framework/ui/widget/OrnDynamicScrollView.h"
#include "framework/ui/widget/OrnProgressBars.h"
#include "framework/ui/widget/OrnTabs.h"
#include "game/social/achievements/ui/AchievementBadgeItem.h"
#include "game/social/achievements/ui/AchievementTemplates.h"
#include "game/social/user/ui/CarCollectionItem.h"
#include "game/social/user/ui/PlayerAvatarView.h"
#include "game/social/user/ui/PlayerInfoView.h"
#include "game/ui/PlayerPortrait.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/render/Shader.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {
namespace {

using orn::tmpl::At;
using orn::tmpl::Root;

constexpr int FONT_SIZE = 24;

eng::Text* TextAt(eng::SceneObject& parent, std::string_view path, bool active = true) {
    auto* t = At(parent, path, active).AddComponent<eng::Text>();
    t->fontSize = FONT_SIZE;
    // Names and descriptions come from players: never read as markup.
    t->supportRichText = false;
    return t;
}

// The type parameter lets press buttons and tab buttons share this setup: an image on the same
// object, which the button takes as its target graphic.
template <class B = eng::Button>
B* ButtonAt(eng::SceneObject& parent, std::string_view path, bool active = true) {
    eng::SceneObject& o = At(parent, path, active);
    auto* img = o.AddComponent<eng::Image>();
    auto* b = o.AddComponent<B>();
    b->SetTargetGraphic(img);
    return b;
}

// The position is relative to the object's anchors. An object without a RectTransform is left as
// it is.
void Place(eng::SceneObject& o, eng::Vector2 pos, eng::Vector2 size) {
    if (auto* rt = dynamic_cast<eng::RectTransform*>(o.transform())) {
        rt->SetAnchoredPosition(pos);
        rt->SetSizeDelta(size);
    }
}

void NameCard(eng::SceneObject& info) {
    eng::SceneObject& card = At(info, "left_container/player_name_card");
    // With a centred pivot, 800 wide at x -450 spans -850 to -50. The right column at 450 spans 50
    // to 850, which leaves a gap of 100 between them.
    Place(At(info, "left_container"), {-450.0f, 0.0f}, {800.0f, 900.0f});
    PlayerPortrait::Attach(At(card, "player_portrait"), false);
    TextAt(card, "portrait_status", false);
    TextAt(card, "exp_container/level");
    eng::SceneObject& bar = At(card, "exp_container/exp_progress_bar");
    auto* pb = bar.AddComponent<orn::OrnProgressBar>();
    pb->m_Front = At(bar, "front").AddComponent<eng::Image>();
    pb->m_Txt = TextAt(bar, "label");
    pb->InitFlags(true, false);
    At(card, "info_aligner/name_container/country_flag").AddComponent<orn::OrnImage>();
    TextAt(card, "info_aligner/name_container/player_name");
    TextAt(card, "info_aligner/name_container/player_id");
    TextAt(card, "info_aligner/alliance_container/alliance_name");
    eng::SceneObject& input = At(card, "self_desc/InputField");
    Place(input, {0.0f, -100.0f}, {600.0f, 120.0f});
    input.AddComponent<eng::Image>();
    input.AddComponent<eng::InputField>()->SetTextComponent(TextAt(input, "Text"));
    eng::SceneObject& buttons = At(card, "bottom_button_container");
    Place(buttons, {0.0f, -350.0f}, {800.0f, 100.0f});
    const char* const names[] = {"add_friend_button", "chat_button", "change_name_button",
                                 "change_country_button"};
    // The four buttons land at x -300, -100, 100 and 300. At 180 wide they leave gaps of 20 and
    // reach from -390 to 390 inside the 800 wide container; a fifth at 500 would fall outside it.
    float x = -300.0f;
    for (const char* n : names) {
        eng::Button* b = ButtonAt(buttons, n);
        Place(*b->sceneObject(), {x, 0.0f}, {180.0f, 80.0f});
        x += 200.0f;
    }
    // Goes under the button made in the loop above.
    TextAt(buttons, "add_friend_button/IconText/Text");
}

void RankAndStatistics(eng::SceneObject& info) {
    eng::SceneObject& right = At(info, "right_container");
    Place(right, {450.0f, 0.0f}, {800.0f, 900.0f});
    At(right, "player_rank_battle_info/tier_badge").AddComponent<orn::OrnPoolImage>();
    auto* mask = At(right, "player_rank_battle_info/tier_progress/mask").AddComponent<eng::Image>();
    // The tier progress starts out empty.
    mask->fillAmount = 0.0f;
    TextAt(right, "player_rank_battle_info/tier_txt");
    // Built inactive with its two texts already bound to the item, while statistics_container
    // below starts without rows.
    eng::SceneObject& row = At(right, "statistics_item", false);
    auto* item = row.AddComponent<PlayerStatisticsItem>();
    item->titleTxt = TextAt(row, "title");
    item->valueTxt = TextAt(row, "value");
    At(right, "statistics_container");

    // Shares its position with bottom_container_other, so only one of the two can be visible
    // without overlapping.
    eng::SceneObject& mine = At(right, "player_popularity_info/bottom_container_myself");
    Place(mine, {0.0f, -350.0f}, {400.0f, 100.0f});
    mine.AddComponent<eng::Image>();
    mine.AddComponent<eng::Button>();
    TextAt(mine, "my_popularity/count");
    eng::SceneObject& other = At(right, "player_popularity_info/bottom_container_other");
    Place(other, {0.0f, -350.0f}, {600.0f, 100.0f});
    TextAt(other, "popularity/bottom/count");
    // The like and pay-like buttons have the same rectangle and cover each other exactly when both
    // are active.
    Place(*ButtonAt(other, "like_button")->sceneObject(), {200.0f, 0.0f}, {150.0f, 80.0f});
    Place(*ButtonAt(other, "pay_like_button")->sceneObject(), {200.0f, 0.0f}, {150.0f, 80.0f});
    At(other, "heart_anim");
}

// A vertical list at `path` with its cell built by `cell` under it (inactive), its prefab.
template <class Item>
void CellList(eng::SceneObject& parent, std::string_view path, const eng::TemplateBuilder& cell,
              eng::Vector2 size, eng::Vector2 cellSize, int perLine) {
    // The view carries the scroll area and the list. Viewport and Content sit below it, and the
    // cell template is a child of the view itself, so it stays out of Content.
    eng::SceneObject& view = At(parent, path);
    Place(view, {0.0f, 0.0f}, size);
    view.AddComponent<eng::Image>();
    eng::SceneObject& viewport = At(view, "Viewport");
    auto* vrt = static_cast<eng::RectTransform*>(viewport.transform());
    // Anchors from corner to corner with a zero size delta make the viewport exactly as large as
    // the view, whatever size is passed in.
    vrt->SetAnchors({0, 0}, {1, 1});
    vrt->SetSizeDelta({0, 0});
    vrt->SetPivot({0, 1});
    eng::SceneObject& content = At(viewport, "Content");
    if (auto* crt = static_cast<eng::RectTransform*>(content.transform())) {
        // Anchored to the whole top edge with the pivot at the top, so the content is as wide as
        // the viewport and added height extends downwards. Its height starts at 0.
        crt->SetAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
        crt->SetPivot({0.5f, 1.0f});
        crt->SetSizeDelta({0.0f, 0.0f});
    }
    auto* scroll = view.AddComponent<eng::ScrollArea>();
    scroll->vertical = true;
    scroll->horizontal = false;
    scroll->SetViewport(vrt);
    scroll->SetContent(static_cast<eng::RectTransform*>(content.transform()));
    eng::SceneObject& tpl = At(view, "item_template", false);
    cell(tpl);
    auto* list = view.AddComponent<orn::OrnDynamicScrollView>();
    // Looked up on the template's root, so the cell builder must have run and must have put an
    // Item there.
    list->ItemPrefab = tpl.GetComponent<Item>();
    list->scrollViewAlignmentInfo.itemWidth = cellSize.x;
    list->scrollViewAlignmentInfo.itemHeight = cellSize.y;
    list->scrollViewAlignmentInfo.maxItemsPerLine = perLine;
}

void Statistics(eng::SceneObject& stats) {
    // Four cells of 170 take 680 of the 700 width; a fifth would not fit.
    CellList<AchievementBadgeItem>(stats, "left_container/badge_scroll_view",
                                   AchievementTemplates::BadgeCell(), {700.0f, 800.0f}, {170.0f, 170.0f}, 4);
    TextAt(stats, "right_container/info/unlock_info/value");
    // Three cells of 230 take 690 of the 700 width. The cell itself is only 120 by 120, so the
    // rest is spacing.
    CellList<CarCollectionItem>(stats, "right_container/car_scroll_view",
                                PlayerDetailTemplates::CarCollectionCell(), {700.0f, 700.0f},
                                {230.0f, 170.0f}, 3);
    Place(*ButtonAt<orn::OrnPressButton>(stats, "model_area")->sceneObject(), {0.0f, 0.0f}, {200.0f, 600.0f});
}

void AvatarCard(eng::SceneObject& card) {
    Place(card, {0.0f, 0.0f}, {200.0f, 260.0f});
    card.AddComponent<eng::Image>();
    // As large as the card, so a click anywhere on it counts as a selection.
    Place(*ButtonAt(card, "select_button")->sceneObject(), {0.0f, 0.0f}, {200.0f, 260.0f});
    // The selected background, grey icon, lock, selected mark and coming_soon start inactive, so a
    // card nobody has filled shows the plain unlocked look.
    At(card, "bg_selected", false).AddComponent<eng::Image>();
    At(card, "avatar_icon").AddComponent<orn::OrnPoolImage>();
    At(card, "avatar_icon_grey", false).AddComponent<orn::OrnPoolImage>();
    At(card, "name_bg").AddComponent<orn::OrnPoolImage>();
    TextAt(card, "avatar_name");
    At(card, "lockedIcon", false).AddComponent<eng::Image>();
    At(card, "selectedIcon", false).AddComponent<eng::Image>();
    // Has the same rectangle as select_button, so it spans the whole card once it is shown.
    Place(*ButtonAt<orn::OrnPressButton>(card, "coming_soon", false)->sceneObject(), {0.0f, 0.0f},
          {200.0f, 260.0f});
    // Added last, when the parts the item works with are all in place.
    card.AddComponent<PlayerAvatarViewItem>();
}

void Avatars(eng::SceneObject& tab) {
    // Three cells of 220 take 660 of the 700 width. Cards are 200 by 260 in cells of 220 by 280,
    // which leaves 20 between neighbours both ways.
    CellList<PlayerAvatarViewItem>(tab, "left_container/avatar_scroll_view", AvatarCard, {700.0f, 800.0f},
                                   {220.0f, 280.0f}, 3);
    eng::SceneObject& group = At(tab, "right_container/button_group");
    Place(group, {450.0f, -380.0f}, {400.0f, 100.0f});
    // The unlock button, the select button and the in-use mark all start inactive, so the group
    // shows nothing until one of them is switched on.
    eng::Button* unlock = ButtonAt(group, "UnlockButton", false);
    At(*unlock->sceneObject(), "price_container/icon").AddComponent<orn::OrnPoolImage>();
    TextAt(*unlock->sceneObject(), "price_container/value");
    ButtonAt(group, "SelectButton", false);
    At(group, "SelectedAvatar", false);
    Place(*ButtonAt<orn::OrnPressButton>(tab, "model_area")->sceneObject(), {0.0f, 0.0f}, {200.0f, 600.0f});
}

} // namespace

// The returned builder captures nothing and makes new objects on each run, so it can fill any
// number of roots.
eng::TemplateBuilder PlayerDetailTemplates::PlayerDetail() {
    return [](eng::SceneObject& root) {
        Root(root);
        eng::SceneObject& panelObj = At(root, "tab_panel");
        auto* group = panelObj.AddComponent<orn::OrnTabButtonGroup>();
        // The order fixes the tab indices: 0 info, 1 result, 2 avatar. PlayerDetailFrameLogic
        // stores these numbers and compares these names, so both must change together.
        const char* const contents[] = {"info_content", "result_content", "avatar_content"};
        std::vector<orn::OrnTabPanelData> datas;
        // The tabs land at x -400, 0 and 400; at 300 wide they are 100 apart.
        float x = -400.0f;
        for (const char* name : contents) {
            // A tab button has the same name as its content and differs only in the parent path,
            // so a lookup by bare name would be ambiguous.
            auto* b = ButtonAt<orn::OrnResourceAndCornerTabButton>(panelObj, std::string("tabs/") + name);
            Place(*b->sceneObject(), {x, 480.0f}, {300.0f, 80.0f});
            x += 400.0f;
            b->SetGroup(group);
            orn::OrnTabPanelData d;
            d.tabButton = b;
            // Contents start inactive. The entry keeps hold of this object, and the code after the
            // loop fills the same one by repeating its path.
            d.content = &At(panelObj, std::string("con/con_tab_content/") + name, false);
            datas.push_back(std::move(d));
        }
        eng::SceneObject& info = At(panelObj, "con/con_tab_content/info_content", false);
        NameCard(info);
        RankAndStatistics(info);
        // Each content is a subtree of its own, so each of the three tabs gets its own model_area
        // with the same place and size.
        Place(*ButtonAt<orn::OrnPressButton>(info, "model_area")->sceneObject(), {0.0f, 0.0f},
              {200.0f, 600.0f});
        Statistics(At(panelObj, "con/con_tab_content/result_content", false));
        Avatars(At(panelObj, "con/con_tab_content/avatar_content", false));
        auto* panel = panelObj.AddComponent<orn::OrnTabPanel>();
        panel->datas = std::move(datas);
        // The same group the tab buttons joined in the loop, so panel and buttons work on one set.
        panel->group = group;
    };
}

// Serves both as a catalog entry and, through Statistics, as the cell of the car list; there root
// is the list's inactive item_template.
eng::TemplateBuilder PlayerDetailTemplates::CarCollectionCell() {
    return [](eng::SceneObject& root) {
        Root(root);
        if (auto* rt = dynamic_cast<eng::RectTransform*>(root.transform()))
            rt->SetSizeDelta({120.0f, 120.0f});
        At(root, "carImg").AddComponent<eng::Image>();
        At(root, "lockImg").AddComponent<eng::Image>();
        // Added directly, so it keeps the default font size and markup setting that TextAt would
        // replace.
        At(root, "level").AddComponent<eng::Text>();
        eng::SceneObject& b = At(root, "pressBtn");
        b.AddComponent<orn::OrnPressButton>()->SetTargetGraphic(b.AddComponent<eng::Image>());
        auto* item = root.AddComponent<CarCollectionItem>();
        // Every run of the builder creates a grey material of its own for the item.
        item->greyMaterial = std::make_shared<eng::Material>(eng::Shader::Create("ui_grey", {}));
    };
}

// The Has checks let this run more than once, and an entry already present under either name is
// kept rather than replaced.
void PlayerDetailTemplates::Register() {
    auto cat = eng::TemplateCatalog::Builtin();
    if (!cat->Has(ASSET)) cat->Add(ASSET, PlayerDetail());
    if (!cat->Has(CAR_COLLECTION_ITEM)) cat->Add(CAR_COLLECTION_ITEM, CarCollectionCell());
}

} // namespace skarn
