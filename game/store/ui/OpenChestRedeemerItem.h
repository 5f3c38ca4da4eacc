#pragma once
// One reward card of the chest-opening show: face down until flipped (a tap or flip-all), then the reward's
// icon and amount in its rarity's colours and idle effect; a blueprint fills its bar from the old count to
// the new one. Its animator's clips call the operations below ("flip" and "out" triggers).
// - Rarity: "epic" for diamonds, the `tank_blueprint` row's for a blueprint, "com" otherwise.
// - A card reports its flip finished at most once per SetData, whichever clip reports it.
// - The glow tints its own copy of its material; the lock and upgrade icons draw with `greyMat` or none
//   (answered by LockIconMaterial / UpgradeIconMaterial: interface images have no material slot).
// - Flip cues parsed from a rarity's `afx_config` are cached per rarity for every card.
// - Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "game/data/RedeemerData.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Component.h"

namespace eng {
class Animator;
class Button;
class Image;
class Material;
class RectTransform;
class SceneObject;
class Text;
class TweenPosition;
} // namespace eng
namespace orn {
class BlueProgressBar;
class GUIActor;
class OrnImage;
struct AFXControlParam;
} // namespace orn

namespace skarn {

class OpenChestRedeemerItem : public eng::Behaviour {
public:
    static constexpr const char* CARD_OUT_FX_PATH = "fx_p_Getcard.prefab";
    static constexpr float TWEEN_DURATION = 0.3f;
    static constexpr eng::Vector4 CARD_BG_BORDER{37.0f, 0.0f, 37.0f, 0.0f};
    static constexpr const char* DEFAULT_RARITY = "com";
    static constexpr const char* DIAMOND_RARITY = "epic";
    static constexpr const char* TINT_COLOR = "_TintColor";
    static constexpr const char* SOUND_NULL_LOG = "sound is null please check GDS->Rarity.";

    OpenChestRedeemerItem();
    // A copy finds its own parts and makes its own glow material; callbacks stay with the original.
    OpenChestRedeemerItem(const OpenChestRedeemerItem& o);
    ~OpenChestRedeemerItem() override;

    void SetData(const RedeemerDataPtr& redeemer);
    void SetTweenPosition(float x, float y);
    eng::Vector2 GetTweenPosition() const;
    void FlipCard(bool skipSound);
    void PlayCardOutAnim(std::function<void()> callback);
    std::int32_t GetRarityLevel() const;
    bool IsFlipped() const { return isFlipped_; }
    const RedeemerDataPtr& CurRedeemer() const { return curRedeemer_; }
    const std::string& RarityId() const { return rarityId_; }

    // Called by the card's clips.
    void OnCardIdleAnimStarted();
    void ChangeToFrontCardView();
    void ShowProgressBarWithOldValue();
    void PlayProgressAnim();
    void OnFlipAnimFinished();
    void OnCardOutAnimFinished();
    void OnFlipCardClicked() { FlipCard(false); }

    const eng::Material* LockIconMaterial() const { return lockMat_; }
    const eng::Material* UpgradeIconMaterial() const { return upgradeMat_; }
    const eng::Material* GlowMaterial() const { return glowMat_.get(); }
    orn::GUIActor* IdleFx() const { return cardIdleFxActor_.get(); }
    std::int32_t OldCount() const { return oldCount_; }
    std::int32_t NewCount() const { return newCount_; }
    std::int32_t MaxCount() const { return maxCount_; }

    // Drops the shared flip cues (tests, table reloads).
    static void ClearSoundCache();

    // Parts, set by the asset.
    std::string goldBGSprite, diamondBGSprite, carBlueprintBGSprite;
    eng::Ref<orn::OrnImage> cardBG, iconBG, redeemerIcon;
    eng::Ref<eng::Image> iconFrame, cardBack, lockIcon, upgradeIcon, cardFlowEffect, glowEffect;
    eng::Ref<eng::SceneObject> countContainer;
    eng::Ref<eng::Text> countTxt;
    eng::Ref<eng::Animator> itemAnimator;
    eng::Ref<eng::Button> cardBtn;
    eng::Ref<orn::BlueProgressBar> blueprintProgressBar;
    eng::Ref<eng::RectTransform> fxRT;
    eng::Ref<eng::TweenPosition> tweenPos;
    std::shared_ptr<eng::Material> greyMat, glowMatTemplate;

    std::function<void()> CardFlipCallback;
    std::function<void()> CardFlipAnimFinishCallback;

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void VisitRefs(eng::RefVisitor& v) override {
        v(cardBG, iconBG, redeemerIcon, iconFrame, cardBack, lockIcon, upgradeIcon, cardFlowEffect,
          glowEffect, countContainer, countTxt, itemAnimator, cardBtn, blueprintProgressBar, fxRT, tweenPos);
    }

private:
    void Bind();
    void UpdateView();
    std::string GetIcon() const;
    void LoadCardIdleEffect();
    void RemoveIdleEffect();
    void PlayFlipSound();
    bool IsBlueprint() const;
    void ComputeBlueprintProgress();
    void ApplyGrey(bool grey);
    void ReportFlipFinished();
    void HideExtras();

    RedeemerDataPtr curRedeemer_;
    std::string rarityId_;
    bool hasRarity_ = false;
    bool isFlipped_ = false;
    bool flipReported_ = false;
    bool bound_ = false;
    std::shared_ptr<orn::GUIActor> cardIdleFxActor_;
    std::function<void()> cardOutAnimFinishCallback_;
    std::shared_ptr<eng::Material> glowMat_;
    const eng::Material* lockMat_ = nullptr;
    const eng::Material* upgradeMat_ = nullptr;
    std::int32_t oldCount_ = 0, newCount_ = 0, maxCount_ = 0;
    bool carLocked_ = false, carAtTop_ = false;
};

} // namespace skarn
