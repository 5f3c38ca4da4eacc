/*
 * Builds the tutorial's frames in code and adds them to the built-in template catalog under the
 * names their frames load. The overlay gets a tap area with four hands around it, while the other
 * two frames are bare full-size roots. Register has to run before one of these frames is opened.
 */
#include "game/tutorial/TutorialTemplates.h"

#include <string_view>

#include "framework/ui/frames/TemplateParts.h"
#include "game/tutorial/TutorialButton.h"
#include "game/tutorial/TutorialFrameLogic.h"
#include "game/tutorial/TutorialShells.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"

namespace skarn {
namespace {

using orn::tmpl::At;
using orn::tmpl::Root;

// Anchors at opposite corners with a zero size delta make the root exactly as large as its parent,
// whatever the resolution.
void FullSize(eng::SceneObject& root) {
    Root(root);
    if (auto* rt = dynamic_cast<eng::RectTransform*>(root.transform())) {
        rt->SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
        rt->SetSizeDelta({0.0f, 0.0f});
    }
}

// Both anchors share one point on the area's edge, so the hand keeps its 60 x 60 size and follows
// that edge when the area is resized. HandUp, for example, hangs 40 below the middle of the bottom
// edge. Its image takes no raycasts, so it cannot swallow a tap.
void Hand(eng::SceneObject& area, std::string_view name, eng::Vector2 anchor, eng::Vector2 pos) {
    eng::SceneObject& hand = At(area, name, false);
    hand.AddComponent<eng::Image>()->raycastTarget = false;
    if (auto* rt = dynamic_cast<eng::RectTransform*>(hand.transform())) {
        rt->SetAnchors(anchor, anchor);
        rt->SetSizeDelta({60.0f, 60.0f});
        rt->SetAnchoredPosition(pos);
    }
}

std::string Asset(const char* id) {
    return std::string(id) + ".prefab";
}

} // namespace

eng::TemplateBuilder TutorialTemplates::Overlay() {
    return [](eng::SceneObject& root) {
        FullSize(root);
        eng::SceneObject& area = At(root, "ClickArea", false);
        auto* img = area.AddComponent<eng::Image>();
        area.AddComponent<orn::TutorialButton>()->SetTargetGraphic(img);
        if (auto* rt = dynamic_cast<eng::RectTransform*>(area.transform()))
            rt->SetSizeDelta({100.0f, 100.0f});
        // Each hand sits outside the edge it points from.
        Hand(area, "HandUp", {0.5f, 0.0f}, {0.0f, -40.0f});
        Hand(area, "HandRight", {0.0f, 0.5f}, {-40.0f, 0.0f});
        Hand(area, "HandBottom", {0.5f, 1.0f}, {0.0f, 40.0f});
        Hand(area, "HandLeft", {1.0f, 0.5f}, {40.0f, 0.0f});
    };
}

eng::TemplateBuilder TutorialTemplates::EmptyScreen() {
    return [](eng::SceneObject& root) { FullSize(root); };
}

// Register picks these names by index, so the order here must match its calls.
const std::vector<std::string>& TutorialTemplates::Names() {
    static const std::vector<std::string> names = {Asset(TutorialFrameLogic::ID),
                                                   Asset(TutorialChooseAvatarFrameLogic::ID),
                                                   Asset(OpenChestTutorialFrameLogic::ID)};
    return names;
}

void TutorialTemplates::Register() {
    auto cat = eng::TemplateCatalog::Builtin();
    auto add = [&](const std::string& name, eng::TemplateBuilder b) {
        // A name already in the catalog is left as it is, which makes repeated calls harmless and
        // lets an earlier template take precedence.
        if (!cat->Has(name)) cat->Add(name, std::move(b));
    };
    add(Names()[0], Overlay());
    add(Names()[1], EmptyScreen());
    add(Names()[2], EmptyScreen());
}

} // namespace skarn
