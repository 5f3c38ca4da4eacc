/*
 * Describes the tutorial screens in code and puts them in the engine's built-in template
 * catalogue. The template functions build nothing themselves: each returns a builder that fills in
 * the root object it is later given. Every builder starts with FullSize, then adds its own
 * children through the helpers. Register pairs names with builders by position, so the order of
 * Names and the calls in Register must change together.
 */
#include "game/tutorial/ui/TutorialTemplates.h"

#include <string_view>

#include "framework/ui/frames/TemplateParts.h"
#include "framework/ui/widget/OrnButtons.h"
#include "game/tutorial/ui/BattleTutorialMatchLoadingFrameLogic.h"
#include "game/tutorial/ui/OpenChestTutorialFrameLogic.h"
#include "game/tutorial/ui/TutorialButton.h"
#include "game/tutorial/ui/TutorialChooseAvatarFrameLogic.h"
#include "game/tutorial/ui/TutorialFrameLogic.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {
namespace {

using orn::tmpl::At;
using orn::tmpl::Root;

// Anchors at opposite corners with a zero size delta make the root exactly as big as its parent:
// under a 1280 by 720 parent it is 1280 by 720.
void FullSize(eng::SceneObject& root) {
    Root(root);
    if (auto* rt = dynamic_cast<eng::RectTransform*>(root.transform())) {
        rt->SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
        rt->SetSizeDelta({0.0f, 0.0f});
    }
}

void Hand(eng::SceneObject& area, std::string_view name, eng::Vector2 anchor, eng::Vector2 pos) {
    eng::SceneObject& hand = At(area, name, false);
    // The hand is only a picture, so it must not catch taps meant for what lies beneath it.
    hand.AddComponent<eng::Image>()->raycastTarget = false;
    if (auto* rt = dynamic_cast<eng::RectTransform*>(hand.transform())) {
        // With both anchors on one point, the size delta is the real size and `pos` is the offset
        // from that point. In the 100 by 100 tap area, HandUp's anchor is on the bottom edge, 50
        // below the centre, so its -40 puts it 90 below. If the area is resized, the hand keeps
        // its 40 from the edge.
        rt->SetAnchors(anchor, anchor);
        rt->SetSizeDelta({60.0f, 60.0f});
        rt->SetAnchoredPosition(pos);
    }
}

// A 120 by 60 button at `pos` (from the centre).
template <class B> B& Button(eng::SceneObject& parent, std::string_view path, eng::Vector2 pos) {
    eng::SceneObject& o = At(parent, path);
    auto* b = o.AddComponent<B>();
    // The same object holds the image and the button, so the image is both what is tapped and what
    // shows the button's state.
    b->SetTargetGraphic(o.AddComponent<eng::Image>());
    if (auto* rt = dynamic_cast<eng::RectTransform*>(o.transform())) {
        rt->SetSizeDelta({120.0f, 60.0f});
        rt->SetAnchoredPosition(pos);
    }
    return *b;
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

// A bare full-size root without children; Register does not add it to the catalogue.
eng::TemplateBuilder TutorialTemplates::EmptyScreen() {
    return [](eng::SceneObject& root) { FullSize(root); };
}

eng::TemplateBuilder TutorialTemplates::ChooseAvatar() {
    return [](eng::SceneObject& root) {
        FullSize(root);
        Button<orn::OrnButton>(root, "left_btn", {-300.0f, 0.0f});
        Button<orn::OrnButton>(root, "right_btn", {300.0f, 0.0f});
        Button<eng::Button>(root, "ok_btn", {0.0f, -260.0f});
    };
}

eng::TemplateBuilder TutorialTemplates::ChestOverlay() {
    return [](eng::SceneObject& root) {
        FullSize(root);
        eng::SceneObject& hand = At(root, "container/hand");
        hand.AddComponent<eng::Image>()->raycastTarget = false;
        At(root, "container/hand_glow").AddComponent<eng::Image>()->raycastTarget = false;
        At(root, "container/title_container/title");
        // A corner button without a visible hint: only a developer knows it is there.
        Button<eng::Button>(root, "container/skip_fte_btn", {-560.0f, 320.0f});
    };
}

eng::TemplateBuilder TutorialTemplates::MatchLoading() {
    return [](eng::SceneObject& root) {
        FullSize(root);
        root.AddComponent<eng::CanvasGroup>();
        eng::SceneObject& txt = At(root, "loading_txt");
        txt.AddComponent<eng::Animator>();
        txt.AddComponent<TutorialMatchLoadingAnimatorCompHook>();
    };
}

const std::vector<std::string>& TutorialTemplates::Names() {
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid.
    static const std::vector<std::string> names = {
        Asset(TutorialFrameLogic::ID), Asset(TutorialChooseAvatarFrameLogic::ID),
        Asset(OpenChestTutorialFrameLogic::ID), Asset(BattleTutorialMatchLoadingFrameLogic::ID)};
    return names;
}

void TutorialTemplates::Register() {
    auto cat = eng::TemplateCatalog::Builtin();
    auto add = [&](const std::string& name, eng::TemplateBuilder b) {
        // The check comes first so that a second Register, or a template added earlier under the
        // same name, is left alone.
        if (!cat->Has(name)) cat->Add(name, std::move(b));
    };
    add(Names()[0], Overlay());
    add(Names()[1], ChooseAvatar());
    add(Names()[2], ChestOverlay());
    add(Names()[3], MatchLoading());
}

} // namespace skarn
