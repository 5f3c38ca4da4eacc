/*
 * Builds the top bar's object tree in code and puts the builder in the built-in template catalog.
 * The catalog keeps a function, so the tree is made when that function runs on a root object, not
 * at registration. Small helpers add one part each: a placed button, a counter, the profile block,
 * and the animator scripts those parts share. Object names and paths are the contract with the
 * frame logic, which finds its widgets by them, so a rename here needs the same rename there.
 */
#include "game/home/ui/TopBarTemplates.h"

#include <memory>
#include <string>
#include <string_view>

#include "framework/ui/frames/TemplateParts.h"
#include "framework/ui/widget/OrnProgressBars.h"
#include "game/ui/PlayerPortrait.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {
namespace {

using orn::tmpl::At;
using orn::tmpl::Root;

// The hash comes from the same string as the name, so a lookup by hash and one by name reach the
// same parameter.
eng::AnimatorControllerParameter Param(const char* name, eng::AnimatorControllerParameterType type) {
    eng::AnimatorControllerParameter p;
    p.name = name;
    p.nameHash = eng::Animator::StringToHash(name);
    p.type = type;
    return p;
}

// "shown" and "hidden" with a quarter-second clip between them each way.
std::shared_ptr<const eng::AnimatorScript> InOutScript() {
    using T = eng::AnimatorControllerParameterType;
    // A timed state names the state that follows it: "in" lasts 0.25 s and then passes to "shown",
    // while "shown" and "hidden" have zero length and no successor, so the bar rests there until a
    // trigger arrives.
    auto s = std::make_shared<eng::AnimatorScript>();
    s->parameters = {Param("TransitionIn", T::Trigger), Param("TransitionOut", T::Trigger)};
    s->states.push_back({"hidden", 0.0f, false, "", {}});
    s->states.push_back({"in", 0.25f, false, "shown", {}});
    s->states.push_back({"shown", 0.0f, false, "", {}});
    s->states.push_back({"out", 0.25f, false, "hidden", {}});
    s->transitions.push_back({"", "TransitionIn", "", true, "in"});
    s->transitions.push_back({"", "TransitionOut", "", true, "out"});
    return s;
}

// One-shot: the trigger enters "glow", which falls back to "idle" by itself after 0.3 s, so the
// caller has nothing to reset.
std::shared_ptr<const eng::AnimatorScript> GlowScript() {
    auto s = std::make_shared<eng::AnimatorScript>();
    s->parameters = {Param("glow", eng::AnimatorControllerParameterType::Trigger)};
    s->states.push_back({"idle", 0.0f, false, "", {}});
    s->states.push_back({"glow", 0.3f, false, "idle", {}});
    s->transitions.push_back({"", "glow", "", true, "glow"});
    return s;
}

// Driven by a Bool instead of a trigger, because the shake lasts as long as the flag is held. The
// 0.5 s state loops, so a flag held for 2 s covers four rounds, and clearing it leads back to
// "idle".
std::shared_ptr<const eng::AnimatorScript> ShakeScript() {
    auto s = std::make_shared<eng::AnimatorScript>();
    s->parameters = {Param("Shake", eng::AnimatorControllerParameterType::Bool)};
    s->states.push_back({"idle", 0.0f, false, "", {}});
    s->states.push_back({"shake", 0.5f, true, "", {}});
    s->transitions.push_back({"idle", "", "Shake", true, "shake"});
    s->transitions.push_back({"shake", "", "Shake", false, "idle"});
    return s;
}

// Does nothing on an object whose transform is not a RectTransform.
void Place(eng::SceneObject& o, eng::Vector2 pos, eng::Vector2 size) {
    if (auto* rt = dynamic_cast<eng::RectTransform*>(o.transform())) {
        rt->SetAnchoredPosition(pos);
        rt->SetSizeDelta(size);
    }
}

// The image added here is the button's target graphic. The object is returned so that callers can
// hang children under it or switch it off.
eng::SceneObject& ButtonAt(eng::SceneObject& parent, std::string_view path, eng::Vector2 pos) {
    eng::SceneObject& o = At(parent, path);
    o.AddComponent<eng::Button>()->SetTargetGraphic(o.AddComponent<eng::Image>());
    Place(o, pos, {80.0f, 80.0f});
    return o;
}

// Both counters share this layout and differ in name and x. At x 0 and 300 with a width of 240,
// they leave a gap of 60 between them.
void Counter(eng::SceneObject& resources, const char* name, float x) {
    eng::SceneObject& c = At(resources, name);
    Place(c, {x, 0.0f}, {240.0f, 60.0f});
    c.AddComponent<eng::Animator>()->SetScript(GlowScript());
    Place(At(c, "image"), {-90.0f, 0.0f}, {50.0f, 50.0f});
    At(c, "image").AddComponent<eng::Image>();
    At(c, "text").AddComponent<eng::Text>();
    ButtonAt(c, "more", {100.0f, 0.0f});
}

// The portrait is itself a button, and the level text and experience bar are its children, so they
// move and hide with it.
void Profile(eng::SceneObject& container) {
    eng::SceneObject& p = At(container, "user_profile_container");
    Place(p, {-700.0f, 0.0f}, {420.0f, 120.0f});
    eng::SceneObject& portrait = ButtonAt(p, "player_portrait", {-150.0f, 0.0f});
    PlayerPortrait::Attach(portrait, false);
    At(portrait, "level").AddComponent<eng::Text>();
    eng::SceneObject& bar = At(portrait, "exp_progress_bar");
    auto* pb = bar.AddComponent<orn::OrnProgressBar>();
    pb->m_Front = At(bar, "front").AddComponent<eng::Image>();
    pb->m_Txt = At(bar, "label").AddComponent<eng::Text>();
    pb->InitFlags(true, false);
    At(p, "country_img").AddComponent<eng::RawImage>();
    At(p, "player_name_bg/player_name").AddComponent<eng::Text>();
    At(p, "alliance_name_bg/alliance_name").AddComponent<eng::Text>();
}

} // namespace

eng::TemplateBuilder TopBarTemplates::TopBar() {
    return [](eng::SceneObject& root) {
        Root(root);
        // Backdrop only: it lies over the panels' middle in this layout, and their taps go through it.
        At(root, "background").AddComponent<eng::Image>()->raycastTarget = false;
        // The transition animator sits here and not on the root, which leaves the background
        // outside the animated subtree.
        eng::SceneObject& container = At(root, "container");
        container.AddComponent<eng::Animator>()->SetScript(InOutScript());
        Profile(container);
        ButtonAt(container, "back_button", {-880.0f, 0.0f});
        At(container, "title", false).AddComponent<eng::Text>();
        eng::SceneObject& resources = At(container, "resources_container");
        Counter(resources, "gold", 0.0f);
        Counter(resources, "hc", 300.0f);
        eng::SceneObject& buttons = At(container, "button_container");
        // Starts inactive, so the offer button stays out of sight until something activates it.
        ButtonAt(buttons, "offer_btn", {600.0f, 0.0f}).SetActive(false);
        eng::SceneObject& chat = ButtonAt(buttons, "chat_btn", {700.0f, 0.0f});
        eng::SceneObject& icon = At(chat, "Image");
        icon.AddComponent<eng::Image>();
        icon.AddComponent<eng::Animator>()->SetScript(ShakeScript());
        ButtonAt(buttons, "option_btn", {800.0f, 0.0f});
        // Labels show, they take no taps: the bar lies over the panels below it.
        for (eng::Text* t : root.GetComponentsInChildren<eng::Text>(true))
            t->raycastTarget = false;
    };
}

// The name is checked before TopBar() is called, so a template registered earlier under it wins.
void TopBarTemplates::Register() {
    auto cat = eng::TemplateCatalog::Builtin();
    if (!cat->Has(TOP_BAR)) cat->Add(TOP_BAR, TopBar());
}

} // namespace skarn
