/*
 * Builds the object tree of the home screen in code and registers it in the built-in template
 * catalog. Home returns a builder that, run on a root object, creates the right column, the left
 * column, the main buttons and the car area by path; the small helpers add the components that a
 * button, a bar, a timer, a banner or a chest slot needs. The chest icons share one animator
 * script, made on first use. Object names and paths are what the screen's logic looks parts up by,
 * so a rename here has to be matched there.
 */
#include "game/home/ui/HomeScreenTemplates.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "framework/ui/frames/TemplateParts.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/screens/CommonAnimatorCompHook.h"
#include "framework/ui/widget/OrnButtons.h"
#include "framework/ui/widget/OrnProgressBars.h"
#include "game/services/Timer.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {
namespace {

using orn::tmpl::At;
using orn::tmpl::Root;

// An object whose transform is not a RectTransform is left as it is, without an error.
void Place(eng::SceneObject& o, eng::Vector2 pos, eng::Vector2 size) {
    if (auto* rt = dynamic_cast<eng::RectTransform*>(o.transform())) {
        rt->SetAnchoredPosition(pos);
        rt->SetSizeDelta(size);
    }
}

void ButtonAt(eng::SceneObject& parent, std::string_view path, eng::Vector2 pos) {
    eng::SceneObject& o = At(parent, path);
    o.AddComponent<eng::Button>()->SetTargetGraphic(o.AddComponent<eng::Image>());
    Place(o, pos, {120.0f, 120.0f});
}

// Returns the bar so that a caller can wire it into a larger widget, as Home does with the honor
// chest.
orn::OrnProgressBar* BarAt(eng::SceneObject& parent, std::string_view path) {
    eng::SceneObject& bar = At(parent, path);
    auto* pb = bar.AddComponent<orn::OrnProgressBar>();
    pb->m_Front = At(bar, "front").AddComponent<eng::Image>();
    pb->m_Txt = At(bar, "label").AddComponent<eng::Text>();
    pb->InitFlags(true, false);
    return pb;
}

void TimerAt(eng::SceneObject& banner, const char* holder) {
    // The holder name is used twice: "endTimer" gives the path "endTimer_bg/endTimer", a label
    // inside its own background.
    eng::SceneObject& o = At(banner, std::string(holder) + "_bg/" + holder);
    o.AddComponent<Timer>()->timeText = o.AddComponent<eng::Text>();
}

void Banner(eng::SceneObject& box) {
    // Created inactive, since it serves as a template and not as a banner to show.
    eng::SceneObject& b = At(box, "banner", false);
    Place(b, {0.0f, 0.0f}, {360.0f, 140.0f});
    b.AddComponent<orn::OrnImage>();
    b.AddComponent<orn::OrnAnimButton>();
    for (const char* img : {"icon", "img"})
        At(b, img).AddComponent<orn::OrnImage>();
    At(b, "trophyIcon").AddComponent<eng::Image>();
    At(b, "mask").AddComponent<eng::Image>();
    At(b, "name").AddComponent<eng::Text>();
    TimerAt(b, "endTimer");
    TimerAt(b, "startTimer");
}

void ChestSlot(eng::SceneObject& chests, int i) {
    eng::SceneObject& slot = At(chests, "ui_chest_item_" + std::to_string(i));
    // Slots 0 to 3 land at x = -180, -60, 60 and 180; at 110 wide they leave a gap of 10 between
    // neighbours.
    Place(slot, {-180.0f + 120.0f * static_cast<float>(i), -250.0f}, {110.0f, 110.0f});
    At(slot, "EmptyText").AddComponent<eng::Text>();
    At(slot, "OpeningBG", false).AddComponent<eng::Image>();
    At(slot, "ReadyBG", false).AddComponent<eng::Image>();
    eng::SceneObject& icon = At(slot, "Icon", false);
    Place(icon, {0.0f, 0.0f}, {100.0f, 80.0f});
    // The image doubles as the button's target graphic, which is why the loop at the end must
    // leave its raycast target on.
    icon.AddComponent<eng::Button>()->SetTargetGraphic(icon.AddComponent<orn::OrnImage>());
    icon.AddComponent<eng::Animator>()->SetScript(HomeScreenTemplates::ChestIconScript());
    icon.AddComponent<orn::CommonAnimatorCompHook>();
    At(slot, "Duration", false).AddComponent<eng::Text>();
    eng::SceneObject& count = At(slot, "CountDown", false);
    count.AddComponent<Timer>()->timeText = count.AddComponent<eng::Text>();
    At(slot, "StatusBG", false).AddComponent<eng::Image>();
    At(slot, "StatusBG/Status").AddComponent<eng::Text>();
    At(slot, "Price", false).AddComponent<eng::Image>();
    At(slot, "Price/PriceIcon").AddComponent<orn::OrnImage>();
    At(slot, "Price/PriceNum").AddComponent<eng::Text>();
    // The labels and backgrounds lie over the icon: only the icon takes taps.
    for (eng::Graphic* g : slot.GetComponentsInChildren<eng::Graphic>(true))
        if (g->sceneObject() != &icon) g->raycastTarget = false;
}

} // namespace

std::shared_ptr<const eng::AnimatorScript> HomeScreenTemplates::ChestIconScript() {
    // A function-local static, so the script is built once and the same const object is handed to
    // each icon; a change to it would show in all four slots.
    static const std::shared_ptr<const eng::AnimatorScript> script = [] {
        using T = eng::AnimatorControllerParameterType;
        auto s = std::make_shared<eng::AnimatorScript>();
        for (auto [name, type] :
             {std::pair{"Normal", T::Trigger}, std::pair{"Drop", T::Trigger}, std::pair{"Blend", T::Float}}) {
            eng::AnimatorControllerParameter p;
            p.name = name;
            p.nameHash = eng::Animator::StringToHash(name);
            p.type = type;
            s->parameters.push_back(p);
        }
        s->states.push_back({"Normal", 1.0f, true, "", {}});
        eng::AnimatorScript::Event end;
        // The event sits at the very end of the clip, 0.4 s in, so a listener hears of the drop
        // when the motion is over.
        end.atTime = CHEST_DROP_SECONDS;
        end.function = "EmitEvent";
        end.arg = std::string(CHEST_DROP_END_EVENT);
        // Unlike "Normal", this state plays once and names "Normal" as its successor, so no second
        // trigger is needed to return.
        s->states.push_back({"Drop", CHEST_DROP_SECONDS, false, "Normal", {end}});
        // Trigger and target state share a name in both transitions: setting "Drop" enters the
        // state "Drop".
        s->transitions.push_back({"", "Normal", "", true, "Normal"});
        s->transitions.push_back({"", "Drop", "", true, "Drop"});
        s->defaultState = "Normal";
        return s;
    }();
    return script;
}

eng::TemplateBuilder HomeScreenTemplates::Home() {
    // The builder captures nothing, so it can run on several roots and each gets its own tree.
    return [](eng::SceneObject& root) {
        Root(root);
        eng::SceneObject& right = At(root, "right_container");
        Place(right, {700.0f, 100.0f}, {400.0f, 700.0f});
        // The banners above the tier bar, apart, so each takes its own taps.
        eng::SceneObject& box = At(right, "game_mode_container");
        // With centred pivots the box ends at 150 - 160 = -10 and the tier bar below starts at
        // -250 + 60 = -190, so the two do not overlap.
        Place(box, {0.0f, 150.0f}, {380.0f, 320.0f});
        Banner(box);
        At(box, "Scroll View/Viewport/Content");
        eng::SceneObject& tier = At(right, "tier_container");
        Place(tier, {0.0f, -250.0f}, {380.0f, 120.0f});
        At(tier, "badge").AddComponent<orn::OrnImage>();
        BarAt(tier, "progress_bar");
        ButtonAt(tier, "infoBtn", {150.0f, 0.0f});

        eng::SceneObject& left = At(root, "left_container");
        Place(left, {-700.0f, 0.0f}, {400.0f, 700.0f});
        ButtonAt(left, "honor_chest", {0.0f, 250.0f});
        // Hangs under the button made just above, so the icon and the bar move with the honor
        // chest.
        eng::SceneObject& honor = At(left, "honor_chest/container");
        At(honor, "chest_icon").AddComponent<orn::OrnImage>();
        eng::SceneObject& hbar = At(honor, "progress_bar");
        auto* blue = hbar.AddComponent<orn::BlueProgressBar>();
        blue->progressBar = BarAt(hbar, "bar");
        // Has to be the same image that the inner bar fills, so it is taken from the bar and not
        // created anew.
        blue->frontImg = blue->progressBar->m_Front;
        eng::SceneObject& chests = At(left, "chest_container");
        for (int i = 0; i < 4; ++i)
            ChestSlot(chests, i);

        // The five buttons stand at x = -400, -260, -120, 20 and 160: a step of 140 for a width of
        // 120 leaves 20 between them.
        float x = -400.0f;
        for (const char* b : {"friend_btn", "achievement_btn", "rank_btn", "alliance_btn", "garage_btn"}) {
            ButtonAt(root, std::string("main_btn_group/") + b, {x, -450.0f});
            x += 140.0f;
        }
        ButtonAt(root, "shop_btn_group/store_btn", {800.0f, -450.0f});
        eng::SceneObject& car = At(root, "car_area");
        car.AddComponent<orn::OrnPressButton>()->SetTargetGraphic(car.AddComponent<eng::Image>());
        Place(car, {0.0f, 0.0f}, {800.0f, 600.0f});
    };
}

void HomeScreenTemplates::Register() {
    auto cat = eng::TemplateCatalog::Builtin();
    if (!cat->Has(HOME)) cat->Add(HOME, Home());
}

} // namespace skarn
