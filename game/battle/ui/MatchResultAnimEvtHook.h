/*
 * Declares the hook that clips call and the event names it sends. Two macro lists hold the names
 * once, and the class expands each list twice: first into one string constant per event, then into
 * an array of those constants. A listener can subscribe to a whole half through its array or to
 * one event through its constant. The members called by clips take no arguments, and what they
 * send is put together in the private Emit.
 */
#pragma once
// The result screen's clip events: each member, called by a clip of the object it sits on, emits its event
// on the shared animation-event dispatcher with the arguments (event name, this hook's scene object).
// - Main thread only (clip events come from the animation update). The hook holds nothing.
#include <array>
#include <string_view>

#include "platform/engine/scene/Component.h"

namespace skarn {

// The clip events, one constant each: those the player-detail half listens to, then those of the reward
// half. X(name, value)
#define SKARN_MATCH_RESULT_DETAIL_EVENTS(X)                                                                  \
    X(EFFECT_1, "match_result_battle_result_start_effect1")                                                  \
    X(EFFECT_2, "match_result_battle_result_start_effect2")                                                  \
    X(BATTLE_RESULT_READY, "match_result_battle_result_ready")                                               \
    X(MY_TEAM_BG_IN, "match_result_my_team_bg_in")                                                           \
    X(MY_TEAM_PLAYER_IN_0, "match_result_my_team_player_in_0")                                               \
    X(MY_TEAM_PLAYER_IN_1, "match_result_my_team_player_in_1")                                               \
    X(MY_TEAM_PLAYER_IN_2, "match_result_my_team_player_in_2")                                               \
    X(OPPO_TEAM_BG_IN, "match_result_oppo_team_bg_in")                                                       \
    X(OPPO_TEAM_PLAYER_IN_0, "match_result_oppo_team_player_in_0")                                           \
    X(OPPO_TEAM_PLAYER_IN_1, "match_result_oppo_team_player_in_1")                                           \
    X(OPPO_TEAM_PLAYER_IN_2, "match_result_oppo_team_player_in_2")                                           \
    X(MVP_READY, "match_result_mvp_ready")

// An entry added here reaches both the constants and REWARD_EVENTS without further edits. It is
// still never sent until a member emits it and that member is registered under its clip name in
// the source file.
#define SKARN_MATCH_RESULT_REWARD_EVENTS(X)                                                                  \
    X(EXP_CONTAINER_IN_READY, "match_result_exp_container_in_ready")                                         \
    X(PROGRESS_BAR_IN, "match_result_progress_bar_fadein_ready")                                             \
    X(LEVEL_UP_READY, "match_result_level_up_ready")                                                         \
    X(LEVEL_CHANGE, "match_result_level_change")                                                             \
    X(TIER_CONTAINER_IN_READY, "match_result_tier_container_in_ready")                                       \
    X(TIER_UPGRADE_READY, "match_result_tier_upgrade_ready")                                                 \
    X(TIER_CHANGE, "match_result_tier_change")                                                               \
    X(RESOURCE_CONTAINER_IN_READY, "match_result_resource_container_in_ready")                               \
    X(RESOURCE_ITEM_IN_READY, "match_result_resource_item_in_ready")

class MatchResultAnimEvtHook : public eng::Behaviour {
public:
// Helper macros are undefined right after use, so they don't leak into files that include this
// header. The two list macros stay defined.
#define SKARN_MRA_CONST(name, value) static constexpr const char* name = value;
    // The constants have to be expanded before the arrays below, whose initialisers use them by
    // name.
    SKARN_MATCH_RESULT_DETAIL_EVENTS(SKARN_MRA_CONST)
    SKARN_MATCH_RESULT_REWARD_EVENTS(SKARN_MRA_CONST)
#undef SKARN_MRA_CONST

#define SKARN_MRA_NAME(name, value) name,
    static constexpr std::array DETAIL_EVENTS = {SKARN_MATCH_RESULT_DETAIL_EVENTS(SKARN_MRA_NAME)};
    // The element type and size are deduced from the list, here const char* and 9, so the size
    // follows the list. The elements are pointers, so compare them with a received name by text,
    // not by address.
    static constexpr std::array REWARD_EVENTS = {SKARN_MATCH_RESULT_REWARD_EVENTS(SKARN_MRA_NAME)};
#undef SKARN_MRA_NAME

    MatchResultAnimEvtHook();
    // Declaring this copy constructor suppresses the implicit move constructor, so moving a hook
    // copies it.
    MatchResultAnimEvtHook(const MatchResultAnimEvtHook& o);

    // Clip events find these members through the names registered in the source file, so a member
    // without a direct caller in C++ is still in use.
    void OnBattleResultReady();
    void OnMyTeamBgIn();
    void OnMyTeamPlayerIn0();
    void OnMyTeamPlayerIn1();
    void OnMyTeamPlayerIn2();
    void OnOppoTeamBgIn();
    void OnOppoTeamPlayerIn0();
    void OnOppoTeamPlayerIn1();
    void OnOppoTeamPlayerIn2();
    void OnMvpShowReady();
    void OnVictoryEffectStart1();
    void OnVictoryEffectStart2();
    void OnExpContainerInReady();
    void OnLevelUpReady();
    void OnLevelChange();
    void OnTierContainerInReady();
    void OnTierUpgradeReady();
    void OnTierChange();
    void OnResourceContainerInReady();
    void OnResourceItemInReady();
    void OnProgressBarIn();

private:
    // Every clip member goes through here, which keeps the argument layout the same for all
    // events.
    void Emit(std::string_view name);
};

} // namespace skarn
