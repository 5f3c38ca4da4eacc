#pragma once
// The result screen "ui_match_result": the player-detail half (banner, both teams' rows sliding in, the MVP
// crown) and, for a valid match with rewards, the reward half (experience bar, rank-point bar, resource
// row). Its template's clips emit the screen's events (MatchResultAnimEvtHook) and each event moves the
// sequence on; the bottom buttons fade through their own controller and hook.
// - Main thread only. Delayed steps and the items' callbacks do nothing once the logic is gone; the logic
//   owns its rows and reward items, the copied resource objects live under the frame root. The battle
//   snapshot is shared with the model, never copied or freed here.
// - Continue and again act once per press: while a quit, a match-again, the invalid-match dialog or the chest
//   dialog is under way further clicks do nothing (a failed leave or match-again lets them act again).
// - The in-transition waits for the victory effect's object, or EFFECT_WAIT_MS of game time at most (a load
//   that fails never answers): without it the banner plays with no particles.
// - Without the local player's statistics the match counts as not valid: continue opens the invalid-match
//   dialog.
// - Steps(): the sequence as it ran ("detail", "mvp", "buttons", "continue", "rewards", "exp", "tier",
//   "gold", "diamond", "chest", ...); a step sink set by the run's reporter hears each as it happens.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/scene/AnimationEventListener.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/ui/frames/GUIFrame.h"
#include "platform/engine/scene/Object.h"
#include "platform/engine/ui/event/Multicast.h"

namespace eng {
class Animator;
class Button;
class RectTransform;
class SceneObject;
class Text;
} // namespace eng
namespace orn {
class GUIActor;
}
namespace proto {
class Redeemer;
}

namespace skarn {

class MatchResultAnimationButtonsHook;
class MatchResultChestItem;
class MatchResultExpItem;
class MatchResultPlayerResultItem;
class MatchResultResourceItem;
class MatchResultTierItem;

class MatchResultFrameLogic : public orn::GUIFrameLogic, public eng::Tracked {
    ORN_ANIM_EVENT_METHODS(MatchResultFrameLogic, eng::Tracked, (OnDetailAnimEvent)(OnRewardAnimEvent))

public:
    enum class ResultFrameState : std::int32_t { None = 0, PlayerDetailState = 1, RewardState = 2 };

    static constexpr int TEAM_ROWS = 3;
    static constexpr const char* MY_TEAM_DETAIL = "player_detail_state/my_team_details";
    static constexpr const char* OPPONENT_TEAM_DETAIL = "player_detail_state/opponent_team_details";
    static constexpr const char* MY_ROW_PREFIX = "my_player_detail_";
    static constexpr const char* OPPONENT_ROW_PREFIX = "oppo_player_detail_";
    static constexpr const char* VICTORY_EFFECT = "fx_p_victory";
    static constexpr const char* FTE_KEY = "fte_unlock_tank";
    static constexpr const char* MUSIC = "bgm_main.mp3";
    static constexpr float MUSIC_VOLUME = 0.6f;
    static constexpr const char* WIN_SOUND = "afx_ui_battle_win";
    static constexpr const char* LOSE_SOUND = "afx_ui_battle_lose";
    static constexpr const char* NO_REWARD_TEXT = "ID_RESULT_NO_REWARD";
    static constexpr int BAR_RESET_MS = 150;
    static constexpr int NEXT_CONTAINER_MS = 1000;
    // Longest wait for the victory effect: a load that never settles leaves the screen without particles.
    static constexpr int EFFECT_WAIT_MS = 5000;

    using StepSink = std::function<void(const std::string& step)>;

    MatchResultFrameLogic();
    ~MatchResultFrameLogic() override;
    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnTransitionInBegin() override;
    void OnTransitionOutEnd() override;
    void OnDestroy() override;

    // Called by the view.
    void SetLoadingStatus(bool loading);
    void FadeInButtons();
    void OnNextStateReady() { FadeInButtons(); }
    void SwitchOffPlayerDetailState() { FadeOutButtons(); }

    void OnContinueClicked();
    void OnAgainClicked();
    void OnDetailAnimEvent(std::any name, std::any sender);
    void OnRewardAnimEvent(std::any name, std::any sender);
    void OnButtonsFadeIn(eng::SceneObject* sender);
    void OnButtonsFadeout(eng::SceneObject* sender);

    bool HasBattleRewards() const;
    void InitView();

    ResultFrameState CurState() const { return curState; }
    bool IsRewardViewReady() const { return isRewardViewReady; }
    using RowList = std::vector<std::unique_ptr<MatchResultPlayerResultItem>>;
    const RowList& MyTeamRows() const { return myTeamResultItems; }
    const RowList& OpponentTeamRows() const { return opponentTeamResultItems; }
    MatchResultExpItem* ExpItem() const { return rewardItemExp.get(); }
    MatchResultTierItem* TierItem() const { return rewardItemTier.get(); }
    MatchResultResourceItem* GoldItem() const { return rewardItemGold.get(); }
    MatchResultResourceItem* DiamondItem() const { return rewardItemDiamond.get(); }
    MatchResultChestItem* ChestItem() const { return rewardItemChest.get(); }
    orn::GUIActor* VictoryEffect() const { return victoryEffect.get(); }
    const std::vector<std::string>& Steps() const { return steps_; }
    // The hashes of "transition_in" and "transition_out"; nothing here reads them.
    static std::int32_t TransitionInHash();
    static std::int32_t TransitionOutHash();

    // One sink for the whole process (the run's reporter); empty clears it.
    static void SetStepSink(StepSink sink);
    static const StepSink& GetStepSink();

private:
    void FindWidgets(eng::SceneObject* root);
    void ShowSnapshot(eng::SceneObject* root);
    void CreateVictoryEffect();
    void RegisterHandlers();
    void UnregisterEvents();
    void StopBattleResultEffect();
    bool EffectLoaded() const;
    void FadeOutButtons();
    bool ButtonsIn() const;

    void InitPlayerDetailView();
    void InitBattleRewardsView();
    void InitRewardResourceGroup();
    void ClearPlayerDetailList();
    void ClearRewardList();
    void CreateExpItem(const proto::Redeemer* reward);
    void CreateTierItem(const proto::Redeemer* reward);
    eng::SceneObject* CopyTemplate(eng::SceneObject* pfb);

    void SwitchOnPlayerDetailState();
    void SwitchOnRewardState();
    void PlayRewardStateAnimation();
    void SideReady(bool mine);
    void CheckMvp();
    void ExpIn();
    void TierIn();
    void ResourceIn();
    void ItemIn(eng::SceneObject* itemRoot, const char* current);
    void NextResourceItem();
    void StartExp(bool withReward);
    void StartTier(bool withReward);
    void AfterBar(bool exp);
    void QuitMatch();
    void RecordTutorialStep(const char* step);
    void Step(const std::string& step);

    bool myTeamReady = false;
    bool oppoTeamReady = false;
    eng::Weak<eng::SceneObject> playerDetailStateObj;
    eng::Weak<eng::SceneObject> battleResult;
    eng::Weak<eng::Text> battleResultText;
    eng::Weak<eng::RectTransform> myTeamDetail;
    eng::Weak<eng::RectTransform> opponentTeamDetail;
    eng::Weak<eng::SceneObject> loadingStatus;
    std::shared_ptr<orn::GUIActor> victoryEffect;
    RowList myTeamResultItems;
    RowList opponentTeamResultItems;
    eng::Weak<eng::SceneObject> rewardStateObj;
    eng::Weak<eng::RectTransform> rewardContentExp;
    eng::Weak<eng::RectTransform> rewardContentTier;
    eng::Weak<eng::RectTransform> rewardContentResource;
    std::unique_ptr<MatchResultExpItem> rewardItemExp;
    std::unique_ptr<MatchResultTierItem> rewardItemTier;
    eng::Weak<eng::SceneObject> resourceEmptyObj;
    eng::Weak<eng::SceneObject> resourceItemGoldPfb;
    eng::Weak<eng::SceneObject> resourceItemDiamondPfb;
    eng::Weak<eng::SceneObject> resourceItemChestPfb;
    std::unique_ptr<MatchResultResourceItem> rewardItemGold;
    std::unique_ptr<MatchResultResourceItem> rewardItemDiamond;
    std::unique_ptr<MatchResultChestItem> rewardItemChest;
    std::string currentAnimResourceItem;
    std::shared_ptr<orn::AnimationEventListener> rewardAnimEvtListener;
    std::shared_ptr<orn::AnimationEventListener> detailAnimEvtListener;
    eng::Weak<eng::Button> shareBtn;
    eng::Weak<eng::Button> continueBtn;
    eng::Weak<eng::Button> againBtn;
    eng::Weak<eng::SceneObject> handContainer;
    eng::Weak<eng::Animator> btnsAnim;
    eng::Weak<MatchResultAnimationButtonsHook> animHook;
    ResultFrameState curState = ResultFrameState::None;
    bool isRewardViewReady = false;

    bool eventsRegistered_ = false;
    eng::ListenerId fadeOutSub_ = 0;
    eng::ListenerId fadeInSub_ = 0;
    bool mvpChecked_ = false;
    bool quitting_ = false;
    bool matchingAgain_ = false;
    bool fadingToRewards_ = false;
    bool effectWaitOver_ = false;
    orn::CoroutineMgr::TimeoutHandle effectWait_;
    orn::CoroutineMgr::TimeoutHandle effectTimeout_;
    std::vector<orn::CoroutineMgr::TimeoutHandle> timers_;
    std::vector<std::string> steps_;
};

} // namespace skarn
