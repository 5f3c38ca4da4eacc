#pragma once
// The result screen's clip events: each member, called by a clip of the object it sits on, emits its event
// on the shared animation-event dispatcher with the arguments (event name, this hook's scene object).
// - Main thread only (clip events come from the animation update). The hook holds nothing.
#include <array>
#include <string_view>

#include "platform/engine/scene/Component.h"

namespace skarn {

class MatchResultAnimEvtHook : public eng::Behaviour {
public:
    static constexpr const char* BATTLE_RESULT_READY = "match_result_battle_result_ready";
    static constexpr const char* MY_TEAM_BG_IN = "match_result_my_team_bg_in";
    static constexpr const char* MY_TEAM_PLAYER_IN_0 = "match_result_my_team_player_in_0";
    static constexpr const char* MY_TEAM_PLAYER_IN_1 = "match_result_my_team_player_in_1";
    static constexpr const char* MY_TEAM_PLAYER_IN_2 = "match_result_my_team_player_in_2";
    static constexpr const char* OPPO_TEAM_BG_IN = "match_result_oppo_team_bg_in";
    static constexpr const char* OPPO_TEAM_PLAYER_IN_0 = "match_result_oppo_team_player_in_0";
    static constexpr const char* OPPO_TEAM_PLAYER_IN_1 = "match_result_oppo_team_player_in_1";
    static constexpr const char* OPPO_TEAM_PLAYER_IN_2 = "match_result_oppo_team_player_in_2";
    static constexpr const char* MVP_READY = "match_result_mvp_ready";
    static constexpr const char* EFFECT_1 = "match_result_battle_result_start_effect1";
    static constexpr const char* EFFECT_2 = "match_result_battle_result_start_effect2";
    static constexpr const char* EXP_CONTAINER_IN_READY = "match_result_exp_container_in_ready";
    static constexpr const char* LEVEL_UP_READY = "match_result_level_up_ready";
    static constexpr const char* LEVEL_CHANGE = "match_result_level_change";
    static constexpr const char* TIER_CONTAINER_IN_READY = "match_result_tier_container_in_ready";
    static constexpr const char* TIER_UPGRADE_READY = "match_result_tier_upgrade_ready";
    static constexpr const char* TIER_CHANGE = "match_result_tier_change";
    static constexpr const char* RESOURCE_CONTAINER_IN_READY = "match_result_resource_container_in_ready";
    static constexpr const char* RESOURCE_ITEM_IN_READY = "match_result_resource_item_in_ready";
    static constexpr const char* PROGRESS_BAR_IN = "match_result_progress_bar_fadein_ready";

    // The events the player-detail half listens to, then those of the reward half.
    static constexpr std::array<const char*, 12> DETAIL_EVENTS = {EFFECT_1,
                                                                  EFFECT_2,
                                                                  BATTLE_RESULT_READY,
                                                                  MY_TEAM_BG_IN,
                                                                  MY_TEAM_PLAYER_IN_0,
                                                                  MY_TEAM_PLAYER_IN_1,
                                                                  MY_TEAM_PLAYER_IN_2,
                                                                  OPPO_TEAM_BG_IN,
                                                                  OPPO_TEAM_PLAYER_IN_0,
                                                                  OPPO_TEAM_PLAYER_IN_1,
                                                                  OPPO_TEAM_PLAYER_IN_2,
                                                                  MVP_READY};
    static constexpr std::array<const char*, 9> REWARD_EVENTS = {
        EXP_CONTAINER_IN_READY,  PROGRESS_BAR_IN,    LEVEL_UP_READY, LEVEL_CHANGE,
        TIER_CONTAINER_IN_READY, TIER_UPGRADE_READY, TIER_CHANGE,    RESOURCE_CONTAINER_IN_READY,
        RESOURCE_ITEM_IN_READY};

    MatchResultAnimEvtHook();
    MatchResultAnimEvtHook(const MatchResultAnimEvtHook& o);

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
    void Emit(std::string_view name);
};

} // namespace skarn
