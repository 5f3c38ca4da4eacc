#pragma once
// The chest-opening show "ui_open_chest" (layer "ui_panel", deactivated on close and reused): the chest drops
// onto the showroom platform, the player presses it, it opens, and up to five face-down cards (or a new car)
// show; at the end the cards fly to the top bar, gold and diamonds are added, and the player may buy or trade
// for the same chest again, whose show follows without the frame closing.
// - Five states driven by taps, clip events (the chest's, the bottom buttons', the cards', the car's landing)
//   and request answers; no timers of its own.
// - One chest waits while a show is past its first state; a later one replaces it ("waiting chest
//   replaced:").
// - Close callbacks run once when the frame has finished closing, then are dropped.
// - More than five rewards: five cards show and count; gold and diamonds of the rest are added at the
//   clear-out. An empty model path ("no chest model for box:") skips to the display.
// - Listeners and card callbacks hold the logic weakly. Main thread only.
#include <any>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/scene/AnimationEventListener.h"
#include "framework/ui/frames/GUIFrame.h"
#include "game/data/RedeemerData.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Animator;
class Button;
class RectTransform;
class SceneObject;
class Text;
} // namespace eng
namespace orn {
class OrnPressButton;
} // namespace orn

namespace skarn {

class OpenChestRedeemerItem;
class PriceButton;

class OpenChestFrameLogic : public orn::GUIFrameLogic, public eng::Tracked {
    ORN_ANIM_EVENT_METHODS(
        OpenChestFrameLogic, eng::Tracked,
        (OnChestDropDownFinished)(OnChestOpened)(OnChestIn)(OnBlastIn)(OnBlastBegin)(OnNewCarAnimLanded)(OnButtonTransitionOutFinished)(OnBtnsTransitionInEnd))

public:
    enum class FrameState : std::int32_t {
        State_ShowChest = 0,
        State_OpenChest = 1,
        State_DisplayReward = 2,
        State_DisplayRewardFinished = 3,
        State_RewardTransitionOut = 4
    };

    static constexpr const char* FRAME_ID = "ui_open_chest";
    static constexpr const char* LAYER = "ui_panel";
    static constexpr int MAX_REWARD_ITEM_NUM = 5;
    static constexpr float REWARD_ITEM_HORIZONTAL_SPACING = 90.0f;
    static constexpr float REWARD_ITEM_VERTICAL_SPACING = 50.0f;
    static constexpr const char* NEW_CAR_EFFECT = "fx_p_NewTankUnlocked.prefab";
    static constexpr const char* FTE_BATTLE = "fte_battle";
    static constexpr const char* KNIGHT_CLAIMED = "knight_claimed";
    static constexpr std::int32_t TUTORIAL_MATCH_ERROR = 10001;

    using CloseCallback = std::function<void()>;

    OpenChestFrameLogic() = default;
    ~OpenChestFrameLogic() override;

    // The chest-opening entry: reuses the frame (reopening it from Hide or Loaded) or opens a new one.
    static void SetChest(const std::string& boxId, const std::string& purchaseItemId,
                         RedeemerDataList rewards, CloseCallback closeCb, bool backwardForbidden,
                         bool honorChest);

    // `boxId` only names the chest in the logs.
    void SetData(const std::string& chestModelPath, const std::string& purchaseItemId,
                 RedeemerDataList rewards, bool honorChest, const std::string& boxId = {});
    void AddCloseCallback(CloseCallback cb);
    // Shown rewards: gold, diamonds and blueprints in order; else the first car alone; else none.
    static RedeemerDataList VerifyRedeemerList(const RedeemerDataList& list);

    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnPreShow(Callback frameEnterShow) override;
    void OnTransitionInBegin() override;
    void OnTransitionOutBegin() override;
    void OnTransitionOutEnd() override;
    void OnDestroy() override;

    // Clip and landing events.
    void OnChestDropDownFinished();
    void OnChestOpened();
    void OnChestIn();
    void OnBlastIn();
    void OnBlastBegin();
    void OnNewCarAnimLanded(std::any car);
    void OnButtonTransitionOutFinished();
    void OnBtnsTransitionInEnd();

    // Handlers.
    void OnChestPressDown();
    void OnChestPressUp();
    void OnFinishClicked();
    void OnFlipAllCardsClicked();
    void OnTryNewCarClicked();
    void OnPriceBtnClicked();
    // Offered, not called by the screen: re-enter the current state; refresh the buttons.
    void UpdateView();
    void OnConvertFinished();
    void ProceedToNextState() { StateTransitionOut(); }

    FrameState CurState() const { return curState_; }
    bool IsCar() const { return isCar_; }
    bool HaveNewChest() const { return haveNewChest_; }
    bool HasWaitingChest() const { return !waiting_.empty(); }
    std::size_t WaitingChestCount() const { return waiting_.size(); }
    const RedeemerDataList& RewardList() const { return rewardList_; }
    const std::string& ChestModelPath() const { return chestModelPath_; }
    const std::string& PurchaseChestID() const { return purchaseChestID_; }
    bool IsHonorChest() const { return isHonorChest_; }
    std::int32_t FlipFinishCount() const { return rewardItemFlipAnimFinishCount_; }
    std::size_t CloseCallbackCount() const { return closeCallbacks_.size(); }
    const std::vector<OpenChestRedeemerItem*>& Cards() const { return rewardItemList_; }

private:
    struct ChestSpec {
        std::string modelPath;
        RedeemerDataList rewards;
        std::string purchaseId;
        std::string boxId;
    };

    bool IsShowing() const;
    void CacheWidgets();
    void CreateRewardItems();
    void BindHandlers();
    void RegisterListeners();
    void UnregisterListeners();
    void ShowView();
    void RepositionRewardItems();
    void StateTransitionIn(FrameState s);
    void StateTransitionOut();
    void DoProceedToNextState();
    void UpdateButtons();
    void UpdatePriceButton();
    void ButtonsIn();
    void ButtonsOut();
    void PlayDisplayRewards();
    void PlayNewCarAnim();
    void PlayRewardTransitionOut();
    void PlayAddRedeemerAnim();
    void OnCardDisappearAnimFinished();
    void OnCardFlipCallback();
    void OnCardFlipAnimFinishedCallback();
    void PostEnterTutorialMatch();
    std::size_t ShownCount() const;
    static bool TutorialFinished();

    FrameState curState_ = FrameState::State_ShowChest;
    std::string chestModelPath_;
    RedeemerDataList rewardList_;
    std::string purchaseChestID_;
    bool isHonorChest_ = false;
    bool isCar_ = false;
    bool haveNewChest_ = false;
    std::deque<ChestSpec> waiting_; // chests handed over during a show, shown after it in order
    std::int32_t rewardItemFlipAnimFinishCount_ = 0;
    std::vector<OpenChestRedeemerItem*> rewardItemList_;
    std::vector<eng::Weak<eng::SceneObject>> rewardObjs_;
    std::vector<CloseCallback> closeCallbacks_;
    bool cached_ = false;
    bool handlersBound_ = false;
    bool hasRegisterEventListener_ = false;
    std::vector<std::pair<std::string_view, std::shared_ptr<orn::AnimationEventListener>>> listeners_;
    std::size_t outCardsLeft_ = 0;
    std::string boxId_;
    // Per show: rewards whose gold or diamonds have been handed to the inventory (a re-entered clear-out
    // must not add them twice).
    std::vector<bool> added_;
    // A move through the buttons' "out" is under way.
    bool leaving_ = false;
    bool buying_ = false;
    std::uint32_t pressDownId_ = 0, pressUpId_ = 0;

    eng::Weak<eng::SceneObject> rewardTemplate_, rewardContainer_, titleContainer_;
    eng::Weak<orn::OrnPressButton> chestArea_;
    eng::Weak<eng::Animator> bottomBtns_, titleAnimator_;
    eng::Weak<eng::Button> share_, flipAll_, continue_, finish_, tryCar_;
    eng::Weak<PriceButton> priceButton_;
    eng::Weak<eng::Text> tankName_;
};

} // namespace skarn
