/*
 * Builds the badge objects in code and puts them into the built-in template catalogue. Each
 * builder returns a function that fills a bare root with named children and components, and
 * Register stores it under its prefab name. Child names serve as paths for lookups, so a rename
 * has to be made on both sides.
 */
#include "game/social/achievements/ui/AchievementTemplates.h"

#include <string_view>

#include "framework/ui/frames/TemplateParts.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/widget/OrnButtons.h"
#include "game/social/achievements/ui/AchievementBadgeItem.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {
namespace {

using orn::tmpl::Child;
using orn::tmpl::Root;

} // namespace

eng::TemplateBuilder AchievementTemplates::BadgePopup() {
    return [](eng::SceneObject& root) {
        Root(root);
        auto* back = root.AddComponent<eng::Image>();
        root.AddComponent<eng::Button>()->SetTargetGraphic(back);
        eng::SceneObject& container = Child(root, "Container");
        Child(container, "Icon").AddComponent<orn::OrnImage>();
        eng::SceneObject& titles = Child(container, "title_container");
        Child(titles, "title").AddComponent<eng::Text>();
        Child(Child(titles, "name_bg"), "name").AddComponent<eng::Text>();
    };
}

eng::TemplateBuilder AchievementTemplates::BadgeCell() {
    return [](eng::SceneObject& root) {
        Root(root);
        // The cast gives null for a root with a plain transform, which then keeps its size.
        if (auto* rt = dynamic_cast<eng::RectTransform*>(root.transform())) rt->SetSizeDelta({120.0f, 120.0f});
        Child(root, "greyBadgeImg").AddComponent<orn::OrnPoolImage>();
        Child(root, "badgeImg").AddComponent<orn::OrnPoolImage>();
        Child(root, "lockImg").AddComponent<eng::Image>();
        for (const char* name : {"badgeBtn", "comingSoonBtn"}) {
            eng::SceneObject& b = Child(root, name);
            // The button is added before its image, since the object expression of a call is
            // evaluated before the arguments.
            b.AddComponent<orn::OrnPressButton>()->SetTargetGraphic(b.AddComponent<eng::Image>());
        }
        // Added last, when the children it may look up already exist.
        root.AddComponent<AchievementBadgeItem>();
    };
}

eng::TemplateBuilder AchievementTemplates::BadgeEffect() {
    // The effect is a bare root without children.
    return [](eng::SceneObject& root) { Root(root); };
}

void AchievementTemplates::Register() {
    auto cat = eng::TemplateCatalog::Builtin();
    auto add = [&](std::string_view name, eng::TemplateBuilder b) {
        // An entry already in the catalogue wins over the builder here, so a second Register
        // changes nothing.
        if (!cat->Has(name)) cat->Add(name, std::move(b));
    };
    add("ui_achievement_badge_popup.prefab", BadgePopup());
    add("fx_p_achievement_badge.prefab", BadgeEffect());
    add("AchievementBadgeItem.prefab", BadgeCell());
}

} // namespace skarn
