#include "tests/support/uikit/UiKit.h"

#include "platform/engine/assets/Assets.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/scene/Layers.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"

namespace uikit {

namespace {

struct BuiltinState : eng::HostExtensionBase {
    std::shared_ptr<eng::TemplateCatalog> catalog;
};

void AddCanvas(eng::SceneObject& root, eng::RenderMode mode) {
    Tpl::Ensure(root, "");
    auto* c = root.AddComponent<eng::Canvas>();
    c->SetRenderMode(mode);
    if (mode == eng::RenderMode::ScreenSpaceCamera) {
        c->SetPlaneDistance(100.0f);
    }
    auto* s = root.AddComponent<eng::CanvasScaler>();
    s->uiScaleMode = eng::CanvasScaler::ScaleMode::ScaleWithScreenSize;
    s->referenceResolution = {1920.0f, 1080.0f};
    s->matchWidthOrHeight = 1.0f;
    root.AddComponent<eng::Raycaster>();
}

} // namespace

std::shared_ptr<eng::TemplateCatalog> RegisterBuiltins() {
    auto& st = eng::Host::Current().Extension<BuiltinState>();
    if (st.catalog) {
        return st.catalog;
    }
    // The effect layer drawn by the UI effect camera; "UI" is built in.
    if (eng::LayerMask::NameToLayer(UI_GFX_LAYER) < 0) {
        eng::LayerMask::SetLayerName(UI_GFX_LAYER_INDEX, UI_GFX_LAYER);
    }
    auto cat = std::make_shared<eng::TemplateCatalog>("");
    cat->Add(CANVAS_OVERLAY_PATH,
             [](eng::SceneObject& root) { AddCanvas(root, eng::RenderMode::ScreenSpaceOverlay); });
    cat->Add(CANVAS_CAM_PATH,
             [](eng::SceneObject& root) { AddCanvas(root, eng::RenderMode::ScreenSpaceCamera); });
    cat->Add(EVENTSYSTEM_PATH, [](eng::SceneObject& root) { root.AddComponent<eng::EventSystem>(); });
    eng::Assets::RegisterSource(cat);
    st.catalog = cat;
    return cat;
}

std::shared_ptr<const eng::AnimatorScript> TransitionScript() {
    auto s = std::make_shared<eng::AnimatorScript>();
    for (const char* t : {"TransitionInBegin", "TransitionInEnd", "TransitionOutBegin", "TransitionOutEnd"}) {
        eng::AnimatorControllerParameter p;
        p.name = t;
        p.type = eng::AnimatorControllerParameterType::Trigger;
        s->parameters.push_back(p);
    }
    s->states.push_back({"Idle", 0.0f, true, "", {}});
    s->states.push_back({"TransitionIn", 0.25f, false, "", {{3, -1.0f, "OnTransitionInEnd", {}}}});
    s->states.push_back({"Shown", 0.0f, true, "", {}});
    s->states.push_back({"TransitionOut", 0.25f, false, "", {{3, -1.0f, "OnTransitionOutEnd", {}}}});
    s->states.push_back({"Hidden", 0.0f, true, "", {}});
    s->transitions.push_back({"", "TransitionInBegin", "", true, "TransitionIn"});
    s->transitions.push_back({"TransitionIn", "TransitionInEnd", "", true, "Shown"});
    s->transitions.push_back({"", "TransitionOutBegin", "", true, "TransitionOut"});
    s->transitions.push_back({"TransitionOut", "TransitionOutEnd", "", true, "Hidden"});
    s->defaultState = "Idle";
    return s;
}

Tpl SampleScreen(bool withAnimator) {
    Tpl t("ui_sample");
    t.Child("Body", eng::Image{})
        .Child("Body/Title", eng::Text{})
        .Child("Body/Close", eng::Image{}, eng::Button{});
    t.With([withAnimator](eng::SceneObject& root) {
        eng::Transform* close = root.transform()->Find("Body/Close");
        auto* button = close->sceneObject()->GetComponent<eng::Button>();
        button->SetTargetGraphic(close->sceneObject()->GetComponent<eng::Image>());
        if (withAnimator) {
            auto* a = root.AddComponent<eng::Animator>();
            a->SetScript(TransitionScript());
        }
    });
    return t;
}

} // namespace uikit
