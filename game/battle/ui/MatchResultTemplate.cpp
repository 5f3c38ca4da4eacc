// The result screen "ui_match_result" and its victory effect "fx_p_victory". Every animated object carries a
// MatchResultAnimEvtHook (the buttons their own hook) and a scripted controller whose clips emit the event
// the screen's next step waits for.
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/images/OrnImage.h"
#include "game/battle/ui/BattleAnimationHooks.h"
#include "game/battle/ui/BattleTemplates.h"
#include "game/battle/ui/MatchResultAnimEvtHook.h"
#include "game/battle/ui/MatchResultFrameLogic.h"
#include "game/battle/ui/MatchResultState.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/render/ParticleSystem.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/Tpl.h"

namespace skarn {
namespace {

using E = eng::AnimatorScript::Event;
using F = MatchResultFrameLogic;

// One trigger and the clip it plays, with its events (clip time, hook member).
struct Clip {
    // Serves as the parameter's name, the state's name and the transition's condition, so it has
    // to be unique within one script.
    const char* trigger;
    float length;
    std::vector<E> events;
};

E At(float t, const char* fn) {
    return E{-1, t, fn, {}};
}

// Each trigger plays its clip from any state; every clip returns to rest.
std::shared_ptr<eng::AnimatorScript> Clips(std::initializer_list<Clip> clips) {
    // Builds one script from the list: the idle state first, then a trigger parameter, a state and
    // a transition for each clip. The four clips of a team panel give five states, four parameters
    // and four transitions.
    auto s = std::make_shared<eng::AnimatorScript>();
    s->states.push_back({"idle", 1.0f, true, "", {}});
    for (const Clip& c : clips) {
        eng::AnimatorControllerParameter p;
        p.name = c.trigger;
        // The hash has to come from the same text as the name, or the two would point at different
        // triggers.
        p.nameHash = eng::Animator::StringToHash(c.trigger);
        p.type = eng::AnimatorControllerParameterType::Trigger;
        s->parameters.push_back(p);
        s->states.push_back({c.trigger, c.length, false, "idle", c.events});
        s->transitions.push_back({"", c.trigger, "", true, c.trigger});
    }
    s->defaultState = "idle";
    return s;
}

// Callers count on the same path giving the same object again: BuildScreen asks for loading_status
// twice, once to add its image and once to hide it.
eng::SceneObject& Obj(eng::SceneObject& root, const std::string& path) {
    return *eng::Tpl::Ensure(root, path);
}

// The events in the clips name members of the hook, so animator and hook go on the same object.
// Call it once per object, with all of that object's clips in one script.
void Animate(eng::SceneObject& o, std::shared_ptr<eng::AnimatorScript> script) {
    o.AddComponent<eng::Animator>()->SetScript(std::move(script));
    o.AddComponent<MatchResultAnimEvtHook>();
}

// An object without a RectTransform keeps its size.
void Size(eng::SceneObject& o, float w, float h) {
    if (auto* rt = o.GetComponent<eng::RectTransform>()) rt->SetSizeDelta(eng::Vector2(w, h));
}

// Clip lengths. Most of them are also the time of the clip's closing event, so a longer clip also
// delays the step that waits for it.
constexpr float kBanner = 0.6f;
constexpr float kPanelBg = 0.3f;
constexpr float kRow = 0.25f;
constexpr float kCrown = 0.5f;
constexpr float kContainer = 0.3f;
constexpr float kBarFade = 0.2f;
constexpr float kChange = 0.4f;
constexpr float kButtons = 0.3f;

void Banner(eng::SceneObject& root) {
    eng::SceneObject& banner = Obj(root, "player_detail_state/battle_result");
    // All three outcomes share this list, so the two OnVictoryEffectStart events are emitted after
    // a defeat or a draw as well. Their names alone do not tell the receiver who won.
    std::vector<E> events{At(0.2f, "OnVictoryEffectStart1"), At(0.4f, "OnVictoryEffectStart2"),
                          At(kBanner, "OnBattleResultReady")};
    Animate(banner, Clips({{"start_victory", kBanner, events},
                           {"start_defeat", kBanner, events},
                           {"start_draw", kBanner, events}}));
    for (const char* child : {"victory", "draw", "defeat"})
        Obj(banner, child).AddComponent<eng::Image>();
    Obj(banner, "Text").AddComponent<eng::Text>();
}

// Builds one team's panel; mine picks the paths, the row names and the event names. With true the
// events are OnMyTeamBgIn and OnMyTeamPlayerIn0 to 2, with false OnOppoTeamBgIn and
// OnOppoTeamPlayerIn0 to 2.
void Panel(eng::SceneObject& root, bool mine) {
    const char* team = mine ? "My" : "Oppo";
    eng::SceneObject& panel = Obj(root, mine ? F::MY_TEAM_DETAIL : F::OPPONENT_TEAM_DETAIL);
    const std::string fn = std::string("On") + team + "Team";
    // The three player_in clips are written out by hand while the rows below follow TEAM_ROWS, so
    // a change of the team size has to be made in both places.
    Animate(panel, Clips({{"bg_in", kPanelBg, {At(kPanelBg, (fn + "BgIn").c_str())}},
                          {"player_in_0", kRow, {At(kRow, (fn + "PlayerIn0").c_str())}},
                          {"player_in_1", kRow, {At(kRow, (fn + "PlayerIn1").c_str())}},
                          {"player_in_2", kRow, {At(kRow, (fn + "PlayerIn2").c_str())}}}));
    const eng::TemplateBuilder row = BattleTemplates::PlayerRow().Builder();
    for (int i = 0; i < F::TEAM_ROWS; ++i) {
        eng::SceneObject& r =
            Obj(panel, (mine ? F::MY_ROW_PREFIX : F::OPPONENT_ROW_PREFIX) + std::to_string(i));
        row(r);
        // Rows of both teams get both crown triggers. The two clips end in the same event, so
        // whoever waits for the crown need not know which one was played.
        Animate(r, Clips({{"my_team_mvp", kCrown, {At(kCrown, "OnMvpShowReady")}},
                          {"opponent_team_mvp", kCrown, {At(kCrown, "OnMvpShowReady")}}}));
        // The row starts hidden, and nothing in the template turns it on.
        r.SetActive(false);
    }
}

// A bar item under its container: the bar fades in (then emits) and out.
void BarItem(eng::SceneObject& container, const char* name, const eng::TemplateBuilder& build) {
    eng::SceneObject& item = Obj(container, name);
    build(item);
    for (const char* part : {"icon_upgrade_bg", "reward_bg_up"})
        Obj(item, part).AddComponent<eng::Image>();
    // The bar has an animator of its own, apart from its container's, so it can fade while the
    // container plays another clip. fade_out carries no event, so no step can wait for its end.
    eng::SceneObject& bar = Obj(item, "exp_progress_bar");
    Animate(bar,
            Clips({{"fade_in", kBarFade, {At(kBarFade, "OnProgressBarIn")}}, {"fade_out", kBarFade, {}}}));
}

void Rewards(eng::SceneObject& root) {
    eng::SceneObject& state = Obj(root, "rewards_state");
    eng::SceneObject& exp = Obj(state, "reward_container_exp");
    // level_up emits twice: OnLevelChange at 0.2, halfway through the 0.4 clip, and OnLevelUpReady
    // at its end. The first allows the content to be swapped in mid-movement, the second tells
    // that the movement is over.
    Animate(
        exp,
        Clips({{"exp_in", kContainer, {At(kContainer, "OnExpContainerInReady")}},
               {"level_up", kChange, {At(kChange / 2, "OnLevelChange"), At(kChange, "OnLevelUpReady")}}}));
    BarItem(exp, "reward_item_exp", BattleTemplates::ExpItem().Builder());
    eng::SceneObject& tier = Obj(state, "reward_container_tier");
    // Same pattern as the exp container, with event names of its own: OnTierChange at 0.2 and
    // OnTierUpgradeReady at 0.4.
    Animate(tier, Clips({{"tier_in", kContainer, {At(kContainer, "OnTierContainerInReady")}},
                         {"tier_upgrade",
                          kChange,
                          {At(kChange / 2, "OnTierChange"), At(kChange, "OnTierUpgradeReady")}}}));
    BarItem(tier, "reward_item_tier", BattleTemplates::TierItem().Builder());
    eng::SceneObject& resource = Obj(state, "reward_container_resource");
    Animate(resource, Clips({{"resource_in", kContainer, {At(kContainer, "OnResourceContainerInReady")}}}));
    Obj(resource, "resource_empty").AddComponent<eng::Text>();
    Size(Obj(resource, "resource_group"), BattleTemplates::RESULT_RESOURCE_ROW_WIDTH, 160.0f);
    // The resource item templates the screen copies: hidden themselves.
    const struct {
        const char* name;
        eng::TemplateBuilder build;
    } items[] = {{"reward_item_gold", BattleTemplates::ResourceItem().Builder()},
                 {"reward_item_diamond", BattleTemplates::ResourceItem().Builder()},
                 {"reward_item_chest", BattleTemplates::ChestItem().Builder()}};
    for (const auto& it : items) {
        // The templates hang directly under rewards_state, beside the containers and not inside
        // resource_group. Gold and diamond are built alike and differ only in their object name.
        eng::SceneObject& item = Obj(state, it.name);
        it.build(item);
        Size(item, BattleTemplates::RESULT_RESOURCE_ITEM_WIDTH, 140.0f);
        // Each template has its own animator and hook, so an item's entry is separate from that of
        // its container and ends in a different event.
        Animate(item, Clips({{"resource_item_in", kContainer, {At(kContainer, "OnResourceItemInReady")}}}));
        item.SetActive(false);
    }
    // Hides the whole reward half at once; the containers inside stay active themselves, so
    // switching this one object on brings them back.
    state.SetActive(false);
}

void Buttons(eng::SceneObject& root) {
    eng::SceneObject& buttons = Obj(root, "bottom_buttons");
    // Animate is not used here because it would add MatchResultAnimEvtHook, while these two events
    // belong to the buttons' own hook.
    buttons.AddComponent<eng::Animator>()->SetScript(
        Clips({{"fade_in", kButtons, {At(kButtons, "OnButtonsFadeIn")}},
               {"fade_out", kButtons, {At(kButtons, "OnButtonsFadeOut")}}}));
    buttons.AddComponent<MatchResultAnimationButtonsHook>();
    // Side by side, so a tap on one never lands on another.
    const struct {
        const char* name;
        float x;
    } row[] = {{"share_button", -560.0f}, {"again_button", -160.0f}, {"continue_button", 160.0f}};
    for (const auto& b : row) {
        eng::SceneObject& o = Obj(buttons, b.name);
        o.AddComponent<eng::Image>();
        o.AddComponent<eng::Button>();
        // At a width of 240 and with positions 400 and 320 apart, the gaps between the buttons are
        // 160 and 80. A wider button or a closer position eats into these gaps.
        Size(o, 240.0f, 90.0f);
        o.GetComponent<eng::RectTransform>()->SetAnchoredPosition(eng::Vector2(b.x, 0.0f));
    }
    Size(buttons, 1280.0f, 120.0f);
    buttons.GetComponent<eng::RectTransform>()->SetAnchoredPosition(eng::Vector2(0.0f, -260.0f));
    Obj(buttons, "continue_button/hand_container").SetActive(false);
    buttons.SetActive(false);
}

// Puts the screen together. The parts player_detail_state, rewards_state and bottom_buttons are
// left inactive, so none of them shows until it is switched on.
void BuildScreen(eng::SceneObject& root) {
    Obj(root, "bg").AddComponent<eng::Image>();
    Banner(root);
    Panel(root, true);
    Panel(root, false);
    Obj(root, "player_detail_state/loading_status").AddComponent<eng::Image>();
    Obj(root, "player_detail_state/loading_status").SetActive(false);
    // Its children are added first; Banner has already brought this object into being through its
    // longer path.
    Obj(root, "player_detail_state").SetActive(false);
    Rewards(root);
    Buttons(root);
}

} // namespace

eng::Tpl BattleTemplates::ResultScreen() {
    // The template takes its name from the id that MatchResultState polls for, so the two cannot
    // drift apart.
    eng::Tpl t(MatchResultState::RES_ID);
    t.Root();
    t.With(BuildScreen);
    return t;
}

eng::TemplateBuilder BattleTemplates::VictoryEffect() {
    // The builder captures nothing and can be applied to different roots. It creates its children
    // instead of asking for them by path, so it should run once per root.
    return [](eng::SceneObject& root) {
        for (int i = 1; i <= VICTORY_PARTICLES; ++i) {
            eng::SceneObject* ps =
                eng::SceneObject::Create("ParticleSystem" + std::to_string(i), root.transform());
            auto* p = ps->AddComponent<eng::ParticleSystem>();
            p->main.duration = EFFECT_SECONDS;
            // A single run of EFFECT_SECONDS for each system. They start inactive, so each can be
            // started at its own moment.
            p->main.loop = false;
            ps->SetActive(false);
        }
    };
}

} // namespace skarn
