/*
 * Builds the object trees of four profile popups in code and adds them to the built-in template
 * catalog under their frames' resource ids. Each function first declares children by path with
 * their components, then uses With for settings that need the real objects, such as sizes, tweens
 * and links between components. The paths are a contract with the logic classes:
 * PlayerProfileLogic, for one, finds its widgets by the same strings. Register puts the finished
 * templates into the catalog.
 */
#include "game/social/user/ui/ProfileTemplates.h"

#include <string>

#include "framework/ui/images/OrnImage.h"
#include "framework/ui/widget/OrnDynamicScrollView.h"
#include "game/social/user/ui/ChangeNameFrameLogic.h"
#include "game/social/user/ui/CountryItem.h"
#include "game/social/user/ui/PlayerProfileLogic.h"
#include "game/social/user/ui/SelectCountryController.h"
#include "game/social/user/ui/UserLikesDetailItem.h"
#include "game/social/user/ui/UserLikesDetailPopupLogic.h"
#include "game/ui/PlayerPortrait.h"
#include "platform/engine/assets/TemplateCatalog.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/tween/Tweener.h"

#include "platform/engine/ui/RectTransform.h"
namespace skarn {
namespace {

// The label path is fixed, so a logic can reach any button's text as the button's path plus
// "/IconText/Text", as PlayerProfileLogic does for AddFriend.
void AddButton(eng::Tpl& t, const std::string& path) {
    t.Child(path, eng::Image{}, eng::Button{}).Child(path + "/IconText/Text", eng::Text{});
}

// Anchors at opposite corners with a zero size delta make the object as large as its parent and
// let it follow the parent's size. An object without a RectTransform is left alone.
void Stretch(eng::SceneObject& o) {
    auto* rt = dynamic_cast<eng::RectTransform*>(o.transform());
    if (rt == nullptr) return;
    rt->SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    rt->SetSizeDelta({0.0f, 0.0f});
}

eng::RectTransform* Rect(eng::SceneObject* o) {
    return o ? dynamic_cast<eng::RectTransform*>(o->transform()) : nullptr;
}

// A vertical recycling list at `path` (an area with "Viewport/Content" and "EmptyListLabel") over the row
// template at `rowPath`, which stays inactive: the list clones it.
void ScrollList(eng::Tpl& t, const std::string& path, const std::string& rowPath, eng::Vector2 rowSize,
                int perLine) {
    t.Child(path, eng::Image{}).Child(path + "/Viewport").Child(path + "/Viewport/Content");
    t.Child(path + "/EmptyListLabel", eng::Text{});
    // Captures by value, because the step is stored in the template and must not refer to this
    // function's arguments after it has returned.
    t.With([=](eng::SceneObject& root) {
        eng::SceneObject* view = eng::Tpl::Ensure(root, path);
        // The width fits one full line of rows: 120 wide with 4 per line gives 480, 600 wide with
        // 1 per line gives 600. The height is the same for each list.
        Rect(view)->SetSizeDelta({rowSize.x * static_cast<float>(perLine), 600.0f});
        eng::RectTransform* vrt = Rect(eng::Tpl::Ensure(*view, "Viewport"));
        vrt->SetAnchors({0, 0}, {1, 1});
        vrt->SetSizeDelta({0, 0});
        vrt->SetPivot({0, 1});
        eng::RectTransform* crt = Rect(eng::Tpl::Ensure(*view, "Viewport/Content"));
        // Both anchors and the pivot sit at the top left corner, so the content keeps its own size
        // and grows downwards from the top of the viewport.
        crt->SetAnchors({0, 1}, {0, 1});
        crt->SetPivot({0, 1});
        auto* scroll = view->AddComponent<eng::ScrollArea>();
        scroll->vertical = true;
        scroll->horizontal = false;
        scroll->SetViewport(vrt);
        scroll->SetContent(crt);
        eng::SceneObject* row = eng::Tpl::Ensure(root, rowPath);
        Rect(row)->SetSizeDelta(rowSize);
        row->SetActive(false);
        auto* list = view->AddComponent<orn::OrnDynamicScrollView>();
        // The row must already carry its item component at this point, or the list gets no prefab;
        // that is why callers add the component before they call ScrollList.
        list->ItemPrefab = row->GetComponent<orn::OrnDynamicScrollViewItem>();
        list->scrollViewAlignmentInfo.itemHeight = rowSize.y;
        list->scrollViewAlignmentInfo.fitScrollViewWidth = true;
        list->scrollViewAlignmentInfo.maxItemsPerLine = perLine;
    });
}

} // namespace

eng::Tpl ProfileTemplates::PlayerProfile() {
    eng::Tpl t(PlayerProfileLogic::RES_ID);
    t.Root();
    // First child, so it lies behind the card: a tap beside the card closes it.
    t.Child("Mask", eng::Image{}, eng::Button{});
    t.Child("Top/Portrait")
        .Child("Top/Level", eng::Text{})
        .Child("Top/Player/NickName", eng::Text{})
        .Child("Top/Player/CountryFlag", orn::OrnPoolImage{})
        .Child("Top/PlayerAID", eng::Text{})
        .Child("Top/Alliance/Text", eng::Text{})
        .Child("Top/Like/Text", eng::Text{});
    for (const char* b : {"Top/BlockUser", "Top/UnblockUser", "Bottom/PrivateMessage", "Bottom/AddFriend",
                          "Bottom/DeleteFriend", "Bottom/CheckWholeProfile", "Bottom/Like", "Bottom/PayLike"})
        AddButton(t, b);
    // Both tweens sit on one object, so the heart fades while it moves.
    t.Child("Bottom/heart_anim", eng::Image{}, eng::TweenAlpha{}, eng::TweenPosition{});
    t.With([](eng::SceneObject& root) {
        Stretch(*eng::Tpl::Ensure(root, "Mask"));
        // The portrait component is attached here, not declared above, and PlayerProfileLogic
        // later finds it at this same path.
        PlayerPortrait::Attach(*eng::Tpl::Ensure(root, "Top/Portrait"), true);
        eng::SceneObject* heart = eng::Tpl::Ensure(root, "Bottom/heart_anim");
        auto* alpha = heart->GetComponent<eng::TweenAlpha>();
        alpha->from = 1.0f;
        alpha->to = 0.0f;
        alpha->duration = 1.0f;
        // The tweens start disabled on an inactive object, so nothing shows or moves when the card
        // opens; PlayerProfileLogic hands both to LikeFlow::PlayHeart after a like has succeeded.
        // Alpha runs from 1 to 0 in the same second in which the position moves to 120 on the y
        // axis.
        alpha->SetEnabled(false);
        auto* pos = heart->GetComponent<eng::TweenPosition>();
        pos->to = {0.0f, 120.0f, 0.0f};
        pos->duration = 1.0f;
        pos->SetEnabled(false);
        heart->SetActive(false);
    });
    return t;
}

eng::Tpl ProfileTemplates::ChangeName() {
    eng::Tpl t(ChangeNameFrameLogic::RES_ID);
    t.Root();
    AddButton(t, "Title/CloseButton");
    t.Child("Title/Text", eng::Text{})
        .Child("error", eng::Text{})
        .Child("InputField", eng::Image{}, eng::InputField{})
        .Child("InputField/Text", eng::Text{})
        .Child("InputField/Placeholder", eng::Text{})
        .Child("desc/desc_text", eng::Text{})
        .Child("confirm_desc", eng::Text{})
        .Child("confirm_name", eng::Text{});
    for (const char* b : {"button_aligner/edit_btn", "button_aligner/ok_btn", "button_aligner/cancel_btn"})
        AddButton(t, b);
    // The input field needs a pointer to its text component, which can only be set once both
    // objects exist, so it is done in a With step and not in the declarations above.
    t.With([](eng::SceneObject& root) {
        eng::SceneObject* field = eng::Tpl::Ensure(root, "InputField");
        field->GetComponent<eng::InputField>()->SetTextComponent(
            eng::Tpl::Ensure(*field, "Text")->GetComponent<eng::Text>());
    });
    return t;
}

eng::Tpl ProfileTemplates::SelectCountry() {
    eng::Tpl t(SelectCountryController::RES_ID);
    t.Root();
    AddButton(t, "Title/CloseButton");
    t.Child("Title/Text", eng::Text{});
    // A row: the whole flag is its button; the mark over it.
    t.Child("CountryItem", eng::Image{}, eng::Button{})
        .Child("CountryItem/Flag", orn::OrnImage{})
        .Child("CountryItem/Selected", eng::Image{})
        .Child("CountryItem", CountryItem{});
    ScrollList(t, "Body/scroll_view", "CountryItem", {120.0f, 90.0f}, 4);
    return t;
}

eng::Tpl ProfileTemplates::UserLikesDetail() {
    eng::Tpl t(UserLikesDetailPopupLogic::RES_ID);
    t.Root();
    AddButton(t, "Title/CloseButton");
    t.Child("Title/Text", eng::Text{});
    t.Child("UserLikesDetailItem", eng::Image{})
        .Child("UserLikesDetailItem/player_portrait")
        .Child("UserLikesDetailItem/Name", eng::Text{})
        .Child("UserLikesDetailItem/Likes", eng::Text{});
    // This step is added before the one in ScrollList, which looks for the item component on the
    // same row. The portrait and the two background colours are set on the row template, from
    // which the list makes its rows.
    t.With([](eng::SceneObject& root) {
        eng::SceneObject* row = eng::Tpl::Ensure(root, "UserLikesDetailItem");
        PlayerPortrait::Attach(*eng::Tpl::Ensure(*row, "player_portrait"), false);
        auto* item = row->AddComponent<UserLikesDetailItem>();
        item->bgColor1 = eng::Color(0.16f, 0.18f, 0.24f);
        item->bgColor2 = eng::Color(0.22f, 0.25f, 0.32f);
    });
    ScrollList(t, "Body/ScrollView", "UserLikesDetailItem", {600.0f, 100.0f}, 1);
    return t;
}

void ProfileTemplates::Register() {
    auto cat = eng::TemplateCatalog::Builtin();
    // A name already in the catalog keeps its present template, so calling this again adds
    // nothing, and a template added earlier under the same name takes precedence over the one
    // built here.
    for (const eng::Tpl& t : {PlayerProfile(), ChangeName(), SelectCountry(), UserLikesDetail()})
        if (!cat->Has(t.assetName())) cat->Add(t.assetName(), t.Builder());
}

} // namespace skarn
