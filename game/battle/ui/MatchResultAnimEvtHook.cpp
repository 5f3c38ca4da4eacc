/*
 * Turns clip events of the result screen into named events on the shared dispatcher. Constructing
 * a hook makes sure its clip members are registered with the engine by name, so a clip event can
 * find them. The member that gets called passes its constant to Emit, which adds the scene object
 * and sends both on. No order is checked here, so listeners receive the events in the order the
 * clips raise them.
 */
#include "game/battle/ui/MatchResultAnimEvtHook.h"

#include <any>
#include <string>

#include "framework/core/scene/AnimationEventDispatcher.h"
#include "platform/engine/anim/Animator.h"

namespace skarn {
namespace {

using H = MatchResultAnimEvtHook;

// The function-local static runs the lambda on the first call only. Later calls find it
// initialised and return, so creating many hooks doesn't register the names again.
void RegisterClipMembers() {
    static const bool once = [] {
        struct Entry {
            const char* name;
            void (H::*fn)();
        };
        // The string is what a clip event has to spell to reach the member. The two are paired by
        // hand, so renaming a member doesn't change the name the clips use, and a new clip member
        // needs a row here besides its declaration and body.
        static constexpr Entry entries[] = {{"OnBattleResultReady", &H::OnBattleResultReady},
                                            {"OnMyTeamBgIn", &H::OnMyTeamBgIn},
                                            {"OnMyTeamPlayerIn0", &H::OnMyTeamPlayerIn0},
                                            {"OnMyTeamPlayerIn1", &H::OnMyTeamPlayerIn1},
                                            {"OnMyTeamPlayerIn2", &H::OnMyTeamPlayerIn2},
                                            {"OnOppoTeamBgIn", &H::OnOppoTeamBgIn},
                                            {"OnOppoTeamPlayerIn0", &H::OnOppoTeamPlayerIn0},
                                            {"OnOppoTeamPlayerIn1", &H::OnOppoTeamPlayerIn1},
                                            {"OnOppoTeamPlayerIn2", &H::OnOppoTeamPlayerIn2},
                                            {"OnMvpShowReady", &H::OnMvpShowReady},
                                            {"OnVictoryEffectStart1", &H::OnVictoryEffectStart1},
                                            {"OnVictoryEffectStart2", &H::OnVictoryEffectStart2},
                                            {"OnExpContainerInReady", &H::OnExpContainerInReady},
                                            {"OnLevelUpReady", &H::OnLevelUpReady},
                                            {"OnLevelChange", &H::OnLevelChange},
                                            {"OnTierContainerInReady", &H::OnTierContainerInReady},
                                            {"OnTierUpgradeReady", &H::OnTierUpgradeReady},
                                            {"OnTierChange", &H::OnTierChange},
                                            {"OnResourceContainerInReady", &H::OnResourceContainerInReady},
                                            {"OnResourceItemInReady", &H::OnResourceItemInReady},
                                            {"OnProgressBarIn", &H::OnProgressBarIn}};
        for (const Entry& e : entries)
            eng::AnimationEvents::Register<H>(e.name, e.fn);
        // The value itself means nothing; it only gives the static an initialiser, which is what
        // runs the loop once.
        return true;
    }();
    (void)once;
}

} // namespace

MatchResultAnimEvtHook::MatchResultAnimEvtHook() {
    RegisterClipMembers();
}

// The base is named explicitly because a hand-written copy constructor would otherwise
// default-construct it and lose the state it copies.
MatchResultAnimEvtHook::MatchResultAnimEvtHook(const MatchResultAnimEvtHook& o) : eng::Behaviour(o) {
    RegisterClipMembers();
}

void MatchResultAnimEvtHook::Emit(std::string_view name) {
    // The name is copied into a std::string so that the any owns its text. A listener must
    // any_cast the first argument to std::string, since a cast to std::string_view or const char*
    // doesn't match the stored type.
    const std::array<std::any, 2> args{std::any(std::string(name)), std::any(sceneObject())};
    orn::AnimationEventDispatcher::Instance().Emit(name, args);
}

void MatchResultAnimEvtHook::OnBattleResultReady() {
    Emit(BATTLE_RESULT_READY);
}
void MatchResultAnimEvtHook::OnMyTeamBgIn() {
    Emit(MY_TEAM_BG_IN);
}
void MatchResultAnimEvtHook::OnMyTeamPlayerIn0() {
    Emit(MY_TEAM_PLAYER_IN_0);
}
void MatchResultAnimEvtHook::OnMyTeamPlayerIn1() {
    Emit(MY_TEAM_PLAYER_IN_1);
}
void MatchResultAnimEvtHook::OnMyTeamPlayerIn2() {
    Emit(MY_TEAM_PLAYER_IN_2);
}
void MatchResultAnimEvtHook::OnOppoTeamBgIn() {
    Emit(OPPO_TEAM_BG_IN);
}
void MatchResultAnimEvtHook::OnOppoTeamPlayerIn0() {
    Emit(OPPO_TEAM_PLAYER_IN_0);
}
void MatchResultAnimEvtHook::OnOppoTeamPlayerIn1() {
    Emit(OPPO_TEAM_PLAYER_IN_1);
}
void MatchResultAnimEvtHook::OnOppoTeamPlayerIn2() {
    Emit(OPPO_TEAM_PLAYER_IN_2);
}
void MatchResultAnimEvtHook::OnMvpShowReady() {
    Emit(MVP_READY);
}
// The event text says "start_effect1" where the clip member says "VictoryEffectStart1", so trace a
// clip to its listeners through the constant, not by searching for the member's name.
void MatchResultAnimEvtHook::OnVictoryEffectStart1() {
    Emit(EFFECT_1);
}
void MatchResultAnimEvtHook::OnVictoryEffectStart2() {
    Emit(EFFECT_2);
}
void MatchResultAnimEvtHook::OnExpContainerInReady() {
    Emit(EXP_CONTAINER_IN_READY);
}
void MatchResultAnimEvtHook::OnLevelUpReady() {
    Emit(LEVEL_UP_READY);
}
void MatchResultAnimEvtHook::OnLevelChange() {
    Emit(LEVEL_CHANGE);
}
void MatchResultAnimEvtHook::OnTierContainerInReady() {
    Emit(TIER_CONTAINER_IN_READY);
}
void MatchResultAnimEvtHook::OnTierUpgradeReady() {
    Emit(TIER_UPGRADE_READY);
}
void MatchResultAnimEvtHook::OnTierChange() {
    Emit(TIER_CHANGE);
}
void MatchResultAnimEvtHook::OnResourceContainerInReady() {
    Emit(RESOURCE_CONTAINER_IN_READY);
}
void MatchResultAnimEvtHook::OnResourceItemInReady() {
    Emit(RESOURCE_ITEM_IN_READY);
}
void MatchResultAnimEvtHook::OnProgressBarIn() {
    Emit(PROGRESS_BAR_IN);
}

} // namespace skarn
