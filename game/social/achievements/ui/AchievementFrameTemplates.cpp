/*
 * Builds the achievement screen's object tree in code and registers it as a template under its
 * asset name. Register stores a builder function, and the tree is made only when that builder runs
 * on a root. The builder makes the row template first and then the scroll list that takes it as
 * its item. Sizes and fade times come from the constants in AchievementFrameTemplates, so the
 * parts that depend on each other stay in step.
 */
#include "game/social/achievements/ui/AchievementFrameTemplates.h"

#include <memory>
#include <string>

#include "framework/ui/frames/TemplateParts.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/widget/OrnDynamicScrollView.h"
#include "framework/ui/widget/OrnProgressBars.h"
#include "game/social/achievements/ui/AchievementLogic.h"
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
using T = AchievementFrameTemplates;

// Null when the object has another kind of transform; Place and Row then leave its size alone.
eng::RectTransform* Rt(eng::SceneObject& o) {
    return dynamic_cast<eng::RectTransform*>(o.transform());
}

void Place(eng::SceneObject& o, eng::Vector2 pos, eng::Vector2 size) {
    if (eng::RectTransform* rt = Rt(o)) {
        rt->SetAnchoredPosition(pos);
        rt->SetSizeDelta(size);
    }
}

eng::AnimatorControllerParameter Trigger(const char* name) {
    eng::AnimatorControllerParameter p;
    p.name = name;
    // Name and hash come from the same string, so a lookup by either finds the same parameter.
    p.nameHash = eng::Animator::StringToHash(name);
    p.type = eng::AnimatorControllerParameterType::Trigger;
    return p;
}

// "Fadeout" raises FadeoutEnd at its end and waits faded; "Fadein" returns to the shown state.
std::shared_ptr<const eng::AnimatorScript> FadeScript() {
    // The states form a ring linked by name: shown, fadeout, faded, fadein and back to shown. The
    // timed states name their successor, while shown and faded name none and wait for a trigger.
    // Renaming a state means changing the links and transitions that mention it.
    auto s = std::make_shared<eng::AnimatorScript>();
    s->parameters = {Trigger("Fadeout"), Trigger("Fadein")};
    s->states.push_back({"shown", 0.0f, false, "", {}});
    eng::AnimatorScript::State out{"fadeout", T::FADE_SECONDS, false, "faded", {}};
    // Placed at the full length of the state, so the event comes when the fade is over and not
    // during it.
    out.events.push_back({-1, T::FADE_SECONDS, "FadeoutEnd", {}});
    s->states.push_back(std::move(out));
    s->states.push_back({"faded", 0.0f, false, "", {}});
    s->states.push_back({"fadein", T::FADE_SECONDS, false, "shown", {}});
    s->transitions.push_back({"", "Fadeout", "", true, "fadeout"});
    s->transitions.push_back({"", "Fadein", "", true, "fadein"});
    return s;
}

// Builds one list row: description, two reward slots, progress bar, claim button and claimed mark.
// The child names serve as lookup paths, so renaming one here also means changing the code that
// searches for it.
void Row(eng::SceneObject& row) {
    if (eng::RectTransform* rt = Rt(row)) rt->SetSizeDelta({1200.0f, T::ROW_HEIGHT});
    eng::SceneObject& c = At(row, "Container");
    c.AddComponent<AchievementItemContainer>();
    c.AddComponent<eng::Animator>()->SetScript(FadeScript());
    // With rich text off, markup in a description appears as plain characters.
    At(c, "Desc").AddComponent<eng::Text>()->supportRichText = false;
    for (const char* r : {"Redeemers/Redeemer0", "Redeemers/Redeemer1"}) {
        eng::SceneObject& o = At(c, r, false);
        At(o, "Image").AddComponent<orn::OrnImage>();
        At(o, "Text").AddComponent<eng::Text>();
    }
    eng::SceneObject& progress = At(c, "Progress");
    Place(progress, {0.0f, -40.0f}, {500.0f, 30.0f});
    auto* bar = progress.AddComponent<orn::OrnProgressBar>();
    // The bar's background is the image on the progress object itself, and the moving part is the
    // separate Front child. The bar works through these pointers, so each must be set here.
    bar->m_Back = progress.AddComponent<eng::Image>();
    eng::SceneObject& front = At(progress, "Front");
    auto* fill = front.AddComponent<eng::Image>();
    fill->type = eng::Image::Type::Filled;
    bar->m_Front = fill;
    // The progress text colours the player's number.
    bar->m_Txt = At(progress, "Text").AddComponent<eng::Text>();
    eng::SceneObject& btn = At(c, "BtnClaim", false);
    Place(btn, {450.0f, 0.0f}, {160.0f, 60.0f});
    auto* img = btn.AddComponent<eng::Image>();
    btn.AddComponent<eng::Button>()->SetTargetGraphic(img);
    At(c, "Claimed", false).AddComponent<eng::Image>();
    // Added last, when the row's children already exist.
    row.AddComponent<AchievementItem>();
}

} // namespace

eng::TemplateBuilder AchievementFrameTemplates::Achievement() {
    return [](eng::SceneObject& root) {
        Root(root);
        eng::SceneObject& lists = At(root, "orn_vertical_tab_panel_anim/con/con_tab_content");
        // The row has to be complete before AddScrollList below, which takes the AchievementItem
        // that Row adds. List and row share the 1200 width and ROW_HEIGHT; changing one alone
        // would make rows overlap, leave gaps or miss the list's edges.
        eng::SceneObject& row = At(lists, "row_template", false);
        Row(row);
        eng::SceneObject& view = At(lists, "achievement");
        Place(view, {0.0f, 0.0f}, {1200.0f, 700.0f});
        UiTemplates::AddScrollList(view, {1200.0f, 700.0f}, row.GetComponent<AchievementItem>(), ROW_HEIGHT);
        At(view, "Loading", false).AddComponent<eng::Image>();
    };
}

void AchievementFrameTemplates::Register() {
    auto cat = eng::TemplateCatalog::Builtin();
    // Registering twice is harmless, and a template already stored under this name is kept.
    if (!cat->Has(ASSET)) cat->Add(ASSET, Achievement());
}

} // namespace skarn
