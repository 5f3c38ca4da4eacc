/*
 * Builds the battle input frame's object tree in code: rectangles, images, press buttons and
 * animator scripts, with no per-frame logic. Builder hands out BuildBattleInput, which sizes the
 * root, splits it into a left and a right area and fills these through Joystick and SkillItem.
 * Those in turn place their parts with Box, for a fixed size at one anchor point, while Stretch
 * makes areas that follow their parent. Parts are told apart by object name, so renaming one here
 * breaks whoever looks it up.
 */
#include "game/battle/ui/BattleInputTemplate.h"

#include "framework/ui/frames/TemplateParts.h"
#include "framework/ui/widget/OrnButtons.h"
#include "game/battle/ui/BattleAnimationHooks.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"

namespace skarn {

namespace {

using P = eng::AnimatorControllerParameterType;
using E = eng::AnimatorScript::Event;
using orn::tmpl::Param;

// Reuses the object's rectangle when it already has one, so the root passed in by the caller and
// fresh children take the same path.
eng::RectTransform* Rect(eng::SceneObject& o) {
    auto* rt = dynamic_cast<eng::RectTransform*>(o.transform());
    return rt != nullptr ? rt : o.AddComponent<eng::RectTransform>();
}

// A child rectangle of `size` centred on its pivot, anchored at `anchor` of the parent, at `pos` from it.
eng::SceneObject* Box(eng::SceneObject& parent, const char* name, eng::Vector2 size,
                      eng::Vector2 anchor = {0.5f, 0.5f}, eng::Vector2 pos = {}) {
    eng::SceneObject* o = eng::SceneObject::Create(name, parent.transform());
    eng::RectTransform* rt = Rect(*o);
    // Both anchors on one point make the size delta the rectangle's real width and height,
    // whatever the parent's size.
    rt->SetAnchors(anchor, anchor);
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(pos);
    return o;
}

eng::SceneObject* Stretch(eng::SceneObject& parent, const char* name, eng::Vector2 min, eng::Vector2 max) {
    eng::SceneObject* o = eng::SceneObject::Create(name, parent.transform());
    eng::RectTransform* rt = Rect(*o);
    rt->SetAnchors(min, max);
    // With the anchors apart, a zero size delta makes the rectangle fill exactly the span between
    // them: anchors 0 to 0.4 on a 1920 wide parent give 768.
    rt->SetSizeDelta({0, 0});
    rt->SetAnchoredPosition({0, 0});
    return o;
}

// Each call makes a new script. The trigger starts the 0.3 s "blink" state, which names "idle" as
// its successor, so the animation ends by itself.
std::shared_ptr<eng::AnimatorScript> BlinkScript() {
    auto s = std::make_shared<eng::AnimatorScript>();
    Param(*s, "blink", P::Trigger);
    s->states.push_back({"idle", 1.0f, true, "", {}});
    s->states.push_back({"blink", 0.3f, false, "idle", {}});
    s->transitions.push_back({"", "blink", "", true, "blink"});
    s->defaultState = "idle";
    return s;
}

void Joystick(eng::SceneObject& parent, const char* name, eng::Vector2 size, eng::Vector2 pos) {
    // Anchored at the parent's bottom-left corner, so `pos` counts right and up from there.
    eng::SceneObject* base = Box(parent, name, size, {0, 0}, pos);
    base->AddComponent<eng::Image>();
    // The knob is 40 % of the base: 96 for a 240 base, 80 for a 200 one.
    Box(*base, "roller", {size.x * 0.4f, size.y * 0.4f})->AddComponent<eng::Image>();
    eng::SceneObject* cursor = Box(*base, "tutorial_cursor", {60, 60});
    cursor->AddComponent<eng::Image>();
    cursor->SetActive(false);
}

void SkillItem(eng::SceneObject& parent, const char* name, eng::Vector2 size, bool special) {
    eng::SceneObject* root = Box(parent, name, size);
    auto* energy = root->AddComponent<eng::Image>();
    energy->type = eng::Image::Type::Filled;
    eng::SceneObject* btn = Box(*root, "btn_skill", size);
    auto* target = btn->AddComponent<eng::Image>();
    btn->AddComponent<orn::OrnPressButton>()->SetTargetGraphic(target);
    eng::SceneObject* icon = Box(*root, "img_skill", size);
    // The icon has the button's size and is created after it, so it lies on top. It and the layers
    // above it take no raycasts, which lets a press reach "btn_skill" underneath.
    icon->AddComponent<eng::Image>()->raycastTarget = false;
    eng::SceneObject* disable = Box(*icon, "disable", size);
    disable->AddComponent<eng::Image>()->raycastTarget = false;
    disable->SetActive(false);
    eng::SceneObject* cd = Box(*icon, "img_cool_down", size);
    auto* sweep = cd->AddComponent<eng::Image>();
    sweep->type = eng::Image::Type::Filled;
    sweep->raycastTarget = false;
    cd->SetActive(false);
    eng::SceneObject* cursor = Box(*root, "tutorial_cursor", {60, 60});
    cursor->AddComponent<eng::Image>()->raycastTarget = false;
    cursor->SetActive(false);
    Box(*root, "cd_anim", size)->AddComponent<eng::Animator>()->SetScript(BlinkScript());
    if (special) {
        for (const char* n : {"activate_power_bg", "activate_power", "full"}) {
            auto* img = Box(*root, n, size)->AddComponent<eng::Image>();
            img->raycastTarget = false;
            // The string_view compares the text; comparing the bare pointers would not. Of the
            // three images this one is filled, so it can be shown in part as a gauge.
            if (std::string_view(n) == "activate_power") img->type = eng::Image::Type::Filled;
        }
    }
    // Switched off last, once all parts are in place, so the template itself doesn't show in the
    // frame.
    root->SetActive(false);
}

void BuildBattleInput(eng::SceneObject& root) {
    eng::RectTransform* rt = Rect(root);
    rt->SetSizeDelta({BattleInputTemplate::WIDTH, BattleInputTemplate::HEIGHT});
    eng::SceneObject* left = Stretch(root, "con_left", {0, 0}, {0.4f, 1});
    Joystick(*left, "con_roller", {240, 240}, {300, 300});
    eng::SceneObject* right = Stretch(root, "con_right", {0.4f, 0}, {1, 1});
    eng::SceneObject* atk = Stretch(*right, "con_right_atk_skill", {0, 0}, {1, 1});
    // The animator and the hook share one object because the clips' end events, OnShowEnd and
    // OnHideEnd, are meant for that hook.
    atk->AddComponent<eng::Animator>()->SetScript(BattleInputTemplate::ConRightScript());
    atk->AddComponent<BattleInputConRightAnimatorCompHook>();
    Stretch(*right, "con_right_abi_skill", {0, 0}, {1, 1});
    // Markers, from the bottom-right corner of the right-hand area.
    Box(*right, "main_skill_pos", {10, 10}, {1, 0}, {-220, 220});
    // Offsets run from the right edge: in the 1152 wide right area, -520 puts this marker at 632
    // from the left edge and 140 above the bottom.
    Box(*right, "sub_skill_pos", {10, 10}, {1, 0}, {-520, 140});
    Box(*right, "special_skill_pos", {10, 10}, {1, 0}, {-400, 400});
    Box(*right, "ball_skill_pos", {10, 10}, {1, 0}, {-220, 220});
    SkillItem(*right, "skill_main_item_prefab", {200, 200}, false);
    SkillItem(*right, "skill_sub_item_prefab", {140, 140}, false);
    SkillItem(*right, "skill_special_item_prefab", {160, 160}, true);
    SkillItem(*right, "skill_ball_item_prefab", {200, 200}, false);
    Joystick(*right, "con_skill_roller", {200, 200}, {800, 300});
    // Joystick returns nothing, so the new object is found again by name. Unlike the movement
    // joystick, this one starts hidden.
    right->transform()->Find("con_skill_roller")->sceneObject()->SetActive(false);
}

} // namespace

// Starts in "shown", so the group is visible before any trigger. "show" runs on into "shown",
// while "hide" names no successor. Both end events sit at CLIP_SECONDS, the clip's full length;
// change them together, or the callback no longer matches the end of the movement.
std::shared_ptr<eng::AnimatorScript> BattleInputTemplate::ConRightScript() {
    auto s = std::make_shared<eng::AnimatorScript>();
    Param(*s, "show", P::Trigger);
    Param(*s, "hide", P::Trigger);
    s->states.push_back({"shown", 1.0f, true, "", {}});
    s->states.push_back({"show", CLIP_SECONDS, false, "shown", {E{-1, CLIP_SECONDS, "OnShowEnd", {}}}});
    s->states.push_back({"hide", CLIP_SECONDS, false, "", {E{-1, CLIP_SECONDS, "OnHideEnd", {}}}});
    s->transitions.push_back({"", "show", "", true, "show"});
    s->transitions.push_back({"", "hide", "", true, "hide"});
    s->defaultState = "shown";
    return s;
}

// Returns the function itself; nothing is built until the caller runs it on a root.
eng::TemplateBuilder BattleInputTemplate::Builder() {
    return BuildBattleInput;
}

} // namespace skarn
