/*
 * Runs a reward card from face down to collected. SetData stores the reward, works out its rarity
 * and any blueprint counts, and draws the back. FlipCard and PlayCardOutAnim mostly just fire
 * animator triggers; the clips then call the handlers registered by name, which turn the face, run
 * the bar and report the end. The timing after a trigger therefore belongs to the animation asset.
 * The flags isFlipped_ and flipReported_ tie these steps together, and SetData clears both for the
 * next use.
 */
#include "game/store/ui/OpenChestRedeemerItem.h"

#include <cmath>
#include <map>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/core/sound/AFXControlParam.h"
#include "framework/core/sound/GlobalSoundService.h"
#include "framework/core/sound/SingleSoundPlayer.h"
#include "framework/ui/actors/GUIActor.h"
#include "framework/ui/actors/GUIActorMgr.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/widget/OrnProgressBars.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/data/Tables.h"
#include "game/garage/CarInfo.h"
#include "game/garage/GarageUtil.h"
#include "game/garage/UserGarageModel.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiFind.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/tween/Tweener.h"

namespace skarn {
namespace {

// The first two are compared with a redeemer's ID, the third with its Type(), so blueprints of
// different tanks all match it.
constexpr const char* GOLD = "resource_gold";
constexpr const char* DIAMOND = "resource_diamond";
constexpr const char* BLUEPRINT = "tank_blueprint";

// Rarity id -> its parsed flip cue; filled on first use of each rarity, shared by every card.
std::map<std::string, orn::AFXControlParam>& SoundCues() {
    // Entries stay until ClearSoundCache, so a changed `afx_config` is not heard for a rarity
    // already cached.
    static std::map<std::string, orn::AFXControlParam> cues;
    return cues;
}

// The cue of an `afx_config` text; none unless it is an object naming a clip. Hostile numbers are dropped.
std::optional<orn::AFXControlParam> ParseCue(const std::string& text) {
    // With exceptions turned off, malformed text gives a discarded value, which is not an object
    // and ends here as no cue.
    const auto j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) return std::nullopt;
    orn::AFXControlParam cue;
    orn::ReadAFXControlParam(j, cue);
    if (cue.name.empty()) return std::nullopt;
    // A volume of -0.5 or NaN becomes 1, while one above 1 passes unchanged; a bad delay becomes
    // 0.
    if (!std::isfinite(cue.volume) || cue.volume < 0.0f) cue.volume = 1.0f;
    if (!std::isfinite(cue.delay) || cue.delay < 0.0f) cue.delay = 0.0f;
    return cue;
}

// The static initialiser runs the registration once, however many cards are constructed. The
// strings are what clips refer to, so renaming a method must leave its string as it is.
void RegisterClipEvents() {
    static const bool once = [] {
        using I = OpenChestRedeemerItem;
        eng::AnimationEvents::Register<I>("OnCardIdleAnimStarted", &I::OnCardIdleAnimStarted);
        eng::AnimationEvents::Register<I>("ChangeToFrontCardView", &I::ChangeToFrontCardView);
        eng::AnimationEvents::Register<I>("ShowProgressBarWithOldValue", &I::ShowProgressBarWithOldValue);
        eng::AnimationEvents::Register<I>("PlayProgressAnim", &I::PlayProgressAnim);
        eng::AnimationEvents::Register<I>("OnFlipAnimFinished", &I::OnFlipAnimFinished);
        eng::AnimationEvents::Register<I>("OnCardOutAnimFinished", &I::OnCardOutAnimFinished);
        return true;
    }();
    (void)once;
}

} // namespace

OpenChestRedeemerItem::OpenChestRedeemerItem() {
    RegisterClipEvents();
}

// Copies only what the asset sets. Everything left out takes its default: bound_ is false, so the
// copy's own Bind adds its listener and makes its glow material, and it has no reward or idle
// effect yet. A new asset field must be added to this list, or copies will lack it.
OpenChestRedeemerItem::OpenChestRedeemerItem(const OpenChestRedeemerItem& o)
    : eng::Behaviour(o), goldBGSprite(o.goldBGSprite), diamondBGSprite(o.diamondBGSprite),
      carBlueprintBGSprite(o.carBlueprintBGSprite), cardBG(o.cardBG), iconBG(o.iconBG),
      redeemerIcon(o.redeemerIcon), iconFrame(o.iconFrame), cardBack(o.cardBack), lockIcon(o.lockIcon),
      upgradeIcon(o.upgradeIcon), cardFlowEffect(o.cardFlowEffect), glowEffect(o.glowEffect),
      countContainer(o.countContainer), countTxt(o.countTxt), itemAnimator(o.itemAnimator),
      cardBtn(o.cardBtn), blueprintProgressBar(o.blueprintProgressBar), fxRT(o.fxRT), tweenPos(o.tweenPos),
      greyMat(o.greyMat), glowMatTemplate(o.glowMatTemplate) {
    RegisterClipEvents();
}

OpenChestRedeemerItem::~OpenChestRedeemerItem() = default;

void OpenChestRedeemerItem::ClearSoundCache() {
    SoundCues().clear();
}

// OnCreate, OnEnable and SetData all call this, so it works whichever comes first. The guard keeps
// a card to one click listener and one glow material.
void OpenChestRedeemerItem::Bind() {
    if (bound_) return;
    bound_ = true;
    if (eng::Button* b = cardBtn.Get())
        b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this] { OnFlipCardClicked(); }));
    // Each card tints its own glow.
    if (glowMatTemplate) glowMat_ = std::make_shared<eng::Material>(*glowMatTemplate);
    // Targets given to SetTweenPosition are local coordinates. The tween stays disabled until
    // OnEnable plays it.
    if (eng::TweenPosition* t = tweenPos.Get()) {
        t->worldSpace = false;
        t->duration = TWEEN_DURATION;
        t->SetEnabled(false);
    }
    HideExtras();
}

void OpenChestRedeemerItem::OnCreate() {
    Bind();
}

// Restarts only the animator and the tween. The flip flags are untouched, so a reused card needs
// SetData before it can flip again.
void OpenChestRedeemerItem::OnEnable() {
    Bind();
    // A shown card starts face down in its idle clip, whatever its last show left.
    if (eng::Animator* a = itemAnimator.Get(); a && a->hasScript() && !a->script()->defaultState.empty())
        a->Play(a->script()->defaultState);
    if (eng::TweenPosition* t = tweenPos.Get()) {
        t->ResetToBeginning();
        t->PlayForward();
    }
}

void OpenChestRedeemerItem::OnDisable() {
    HideExtras();
    // The effect is hidden, not removed; SetData replaces it, and ChangeToFrontCardView shows it
    // again.
    if (cardIdleFxActor_) cardIdleFxActor_->SetActive(false);
}

void OpenChestRedeemerItem::OnDestroy() {
    // Clears every listener on the button, not just the one added by Bind.
    if (eng::Button* b = cardBtn.Get()) b->onClick.RemoveAllListeners();
    // Without the interface (the application is going) there is no manager to remove it from.
    RemoveIdleEffect();
    cardIdleFxActor_.reset();
}

void OpenChestRedeemerItem::HideExtras() {
    ui::SetActive(lockIcon.Get(), false);
    ui::SetActive(upgradeIcon.Get(), false);
    ui::SetActive(blueprintProgressBar.Get(), false);
    ui::SetActive(cardFlowEffect.Get(), false);
    ui::SetActive(glowEffect.Get(), false);
}

// Doubles as a null check: code behind a true answer may dereference curRedeemer_.
bool OpenChestRedeemerItem::IsBlueprint() const {
    return curRedeemer_ && curRedeemer_->Type() == BLUEPRINT;
}

// The order matters: the flags are reset before UpdateView so it draws the back, and the rarity is
// settled before the idle effect is loaded from it. A null redeemer is accepted and gets the
// default rarity.
void OpenChestRedeemerItem::SetData(const RedeemerDataPtr& redeemer) {
    Bind();
    isFlipped_ = false;
    flipReported_ = false;
    curRedeemer_ = redeemer;
    rarityId_ = DEFAULT_RARITY;
    if (redeemer && redeemer->ID == DIAMOND) {
        rarityId_ = DIAMOND_RARITY;
    } else if (IsBlueprint()) {
        // A blueprint without a row keeps the default rarity.
        if (tank_blueprint::Ptr row = tank_blueprint::GetById(redeemer->ID)) rarityId_ = row->rarity;
    }
    // When the rarity has no row, the frame colour, effects and flip sound are skipped and
    // GetRarityLevel answers -1.
    hasRarity_ = rarity::GetById(rarityId_) != nullptr;
    if (IsBlueprint()) ComputeBlueprintProgress();
    LoadCardIdleEffect();
    UpdateView();
}

void OpenChestRedeemerItem::SetTweenPosition(float x, float y) {
    if (eng::TweenPosition* t = tweenPos.Get()) {
        t->to = eng::Vector3{x, y, 0.0f};
        t->duration = TWEEN_DURATION;
    }
}

// Answers the tween's target, not where the card is now; zero without a tween.
eng::Vector2 OpenChestRedeemerItem::GetTweenPosition() const {
    const eng::TweenPosition* t = tweenPos.Get();
    return t ? eng::Vector2{t->to.x, t->to.y} : eng::Vector2{0.0f, 0.0f};
}

void OpenChestRedeemerItem::FlipCard(bool skipSound) {
    if (isFlipped_) return;
    // Set before the sound and callback, so a second tap or a nested call returns at once.
    isFlipped_ = true;
    if (!skipSound) PlayFlipSound();
    if (eng::Animator* a = itemAnimator.Get()) a->SetTrigger("flip");
    if (CardFlipCallback) {
        // Calling a copy lets the callback reassign CardFlipCallback while it runs.
        const std::function<void()> cb = CardFlipCallback;
        cb();
    }
}

// Keeps one callback, so a later call replaces an earlier one that has not run. It is stored
// before the trigger and runs when the clip calls OnCardOutAnimFinished.
void OpenChestRedeemerItem::PlayCardOutAnim(std::function<void()> callback) {
    cardOutAnimFinishCallback_ = std::move(callback);
    if (cardIdleFxActor_) cardIdleFxActor_->SetActive(false);
    if (eng::Button* b = cardBtn.Get()) b->SetInteractable(false);
    // The card keeps no pointer to this effect, unlike the idle one, which it must remove itself.
    if (orn::GUIActorMgr* mgr = orn::GUIActorMgr::Current())
        if (auto fx = orn::GUIActorFactory::CreateAutoDestroyUIGfx(CARD_OUT_FX_PATH, fxRT.Get()))
            mgr->AddActor(fx);
    if (eng::Animator* a = itemAnimator.Get()) a->SetTrigger("out");
}

std::int32_t OpenChestRedeemerItem::GetRarityLevel() const {
    rarity::Ptr row = hasRarity_ ? rarity::GetById(rarityId_) : nullptr;
    return row ? row->level : -1;
}

void OpenChestRedeemerItem::OnCardIdleAnimStarted() {
    // Undoes the lock set by PlayCardOutAnim, so a reused card takes taps again once its idle clip
    // starts.
    if (eng::Button* b = cardBtn.Get()) b->SetInteractable(true);
}

// Relies on FlipCard having set isFlipped_: the same UpdateView that drew the back now hides it
// and shows the count.
void OpenChestRedeemerItem::ChangeToFrontCardView() {
    UpdateView();
    rarity::Ptr row = hasRarity_ ? rarity::GetById(rarityId_) : nullptr;
    if (cardIdleFxActor_) {
        cardIdleFxActor_->SetActive(true);
        cardIdleFxActor_->UpdatePosition();
    }
    ui::SetActive(cardFlowEffect.Get(), row && row->card_flash_enabled);
    // The glow shows even without a rarity row, then in its template's colour.
    ui::SetActive(glowEffect.Get(), true);
    if (glowMat_ && row)
        glowMat_->SetColor(TINT_COLOR, BattleHelper::ConvertColorString(row->card_sfx_color));
}

// Expects the reward to be in the inventory already and works backwards: holding 30 after a reward
// of 12 gives new 30 and old 18. The counts are a snapshot, so later inventory changes do not
// reach this card.
void OpenChestRedeemerItem::ComputeBlueprintProgress() {
    const RedeemerDataPtr held = UserInventoryHelper::GetRedeemerInventory(curRedeemer_->ID);
    newCount_ = held ? held->Quantity : 0;
    oldCount_ = RedeemerDataHelper::SaturateQuantity(curRedeemer_->ID, static_cast<std::int64_t>(newCount_) -
                                                                           curRedeemer_->Quantity);
    // These defaults stand when nothing below matches: locked, with nothing needed.
    maxCount_ = 0;
    carLocked_ = true;
    carAtTop_ = false;
    tank_blueprint::Ptr bp = tank_blueprint::GetById(curRedeemer_->ID);
    const auto* garage = seams::FirstModel<UserGarageModel>();
    CarInfoPtr car = bp && garage ? garage->GetCarInfoById(bp->category) : nullptr;
    if (car && car->IsUnlocked) {
        carLocked_ = false;
        // The bar's goal is the first material of the next level, so a level 3 car uses the cost
        // of level 4.
        const GarageUtil::UpgradeCost cost = GarageUtil::GetUpgradeTankCost(car->ID, car->Level + 1);
        carAtTop_ = cost.isMaxLevel || cost.materials.empty();
        if (!cost.materials.empty() && cost.materials.front()) maxCount_ = cost.materials.front()->Quantity;
    } else if (bp) {
        // A car missing from the garage still gets its goal, from the tank table's unlock items.
        const tank::Ptr row = car && car->Config ? car->Config : tank::GetById(bp->category);
        const RedeemerDataList unlock =
            row ? RedeemerDataHelper::ParseRedeemerDataArray(row->unlock_items) : RedeemerDataList{};
        if (!unlock.empty() && unlock.front()) maxCount_ = unlock.front()->Quantity;
    }
}

// The pointers are borrowed from greyMat, which must outlive their use; null means no special
// material.
void OpenChestRedeemerItem::ApplyGrey(bool grey) {
    lockMat_ = grey ? greyMat.get() : nullptr;
    upgradeMat_ = grey ? greyMat.get() : nullptr;
}

// A locked car shows the lock, an unlocked one the upgrade icon, and one at top level neither.
// With old 18, new 30 and a goal of 20, icons start grey here and lose it when PlayProgressAnim
// ends.
void OpenChestRedeemerItem::ShowProgressBarWithOldValue() {
    if (!IsBlueprint()) return;
    ui::SetActive(lockIcon.Get(), carLocked_);
    ui::SetActive(upgradeIcon.Get(), !carLocked_ && !carAtTop_);
    ApplyGrey(oldCount_ < maxCount_);
    ui::SetActive(blueprintProgressBar.Get(), true);
    if (orn::BlueProgressBar* bar = blueprintProgressBar.Get())
        bar->SetProgress(oldCount_, maxCount_, true, false, false);
}

void OpenChestRedeemerItem::PlayProgressAnim() {
    if (!IsBlueprint()) {
        // Without a bar to wait for, the flip is finished now.
        ReportFlipFinished();
        return;
    }
    orn::BlueProgressBar* bar = blueprintProgressBar.Get();
    if (bar == nullptr) {
        ApplyGrey(newCount_ < maxCount_);
        ReportFlipFinished();
        return;
    }
    ui::SetActive(bar, true);
    bar->SetProgress(oldCount_, maxCount_, true, false, false);
    // Attached before the new count is set, so an end reported at once is not missed.
    bar->AnimFinishCallback = orn::SafeAction::Wrap<>(this, [this] {
        ApplyGrey(newCount_ < maxCount_);
        ReportFlipFinished();
    });
    bar->SetProgress(newCount_, maxCount_, false, false, false);
}

void OpenChestRedeemerItem::OnFlipAnimFinished() {
    ReportFlipFinished();
}

// The isFlipped_ test also drops a late bar end that arrives after SetData has turned the card
// back.
void OpenChestRedeemerItem::ReportFlipFinished() {
    // Assets may report through both clip events: the show counts each card once.
    if (flipReported_ || !isFlipped_) return;
    // Set before the callback, so a SetData made inside it is not overwritten.
    flipReported_ = true;
    if (CardFlipAnimFinishCallback) {
        const std::function<void()> cb = CardFlipAnimFinishCallback;
        cb();
    }
}

void OpenChestRedeemerItem::OnCardOutAnimFinished() {
    // Taken out before the call, so a repeated clip event does nothing and the callback may start
    // another PlayCardOutAnim. A moved-from function has no defined content, hence the explicit
    // null.
    std::function<void()> cb = std::move(cardOutAnimFinishCallback_);
    cardOutAnimFinishCallback_ = nullptr;
    if (cb) cb();
}

// Draws either face according to isFlipped_.
void OpenChestRedeemerItem::UpdateView() {
    const std::string id = curRedeemer_ ? curRedeemer_->ID : std::string();
    if (orn::OrnImage* bg = iconBG.Get()) {
        if (id == GOLD) {
            bg->SetAssetName(goldBGSprite);
        } else if (id == DIAMOND) {
            bg->SetAssetName(diamondBGSprite);
        } else if (IsBlueprint()) {
            bg->SetAssetName(carBlueprintBGSprite);
        }
    }
    rarity::Ptr row = hasRarity_ ? rarity::GetById(rarityId_) : nullptr;
    if (row) {
        if (eng::Image* f = iconFrame.Get())
            f->SetColor(BattleHelper::ConvertColorString(row->card_border_color));
        if (orn::OrnImage* c = cardBG.Get()) c->SetAssetName(row->card_bg, CARD_BG_BORDER);
    }
    if (orn::OrnImage* icon = redeemerIcon.Get()) icon->SetAssetName(GetIcon());
    ui::SetActive(cardBack.Get(), !isFlipped_);
    if (eng::SceneObject* c = countContainer.Get(); c && c->activeSelf() != isFlipped_)
        c->SetActive(isFlipped_);
    if (isFlipped_ && countTxt.Get() && curRedeemer_)
        countTxt.Get()->SetText(std::to_string(curRedeemer_->Quantity));
}

// A blueprint shows the large icon of its tank, found through the row's category, not one of its
// own. A missing row gives an empty name.
std::string OpenChestRedeemerItem::GetIcon() const {
    if (!curRedeemer_) return {};
    if (IsBlueprint()) {
        tank_blueprint::Ptr bp = tank_blueprint::GetById(curRedeemer_->ID);
        tank::Ptr car = bp ? tank::GetById(bp->category) : nullptr;
        return car ? car->icon_large : std::string();
    }
    redeemers::Ptr row = curRedeemer_->Config();
    return row ? row->icon_large : std::string();
}

void OpenChestRedeemerItem::RemoveIdleEffect() {
    if (!cardIdleFxActor_) return;
    // The manager was given the actor too, so dropping the pointer alone would not take it out.
    if (orn::GUIActorMgr* mgr = orn::GUIActorMgr::Current()) mgr->RemoveActor(cardIdleFxActor_->ID());
    cardIdleFxActor_.reset();
}

void OpenChestRedeemerItem::LoadCardIdleEffect() {
    // Removed first, so a reused card never holds two idle effects, even when the new rarity has
    // none.
    RemoveIdleEffect();
    rarity::Ptr row = hasRarity_ ? rarity::GetById(rarityId_) : nullptr;
    orn::GUIActorMgr* mgr = orn::GUIActorMgr::Current();
    if (!row || row->card_sfx.empty() || mgr == nullptr) return;
    cardIdleFxActor_ = orn::GUIActorFactory::CreateUIGfx(row->card_sfx, fxRT.Get());
    if (!cardIdleFxActor_) return;
    mgr->AddActor(cardIdleFxActor_);
    // Hidden until ChangeToFrontCardView, so it does not play over the card's back.
    cardIdleFxActor_->SetActive(false);
}

void OpenChestRedeemerItem::PlayFlipSound() {
    auto& cues = SoundCues();
    auto it = cues.find(rarityId_);
    if (it == cues.end()) {
        rarity::Ptr row = hasRarity_ ? rarity::GetById(rarityId_) : nullptr;
        std::optional<orn::AFXControlParam> cue = row ? ParseCue(row->afx_config) : std::nullopt;
        // Failures are not cached: each flip with sound tries again and logs again.
        if (!cue) {
            orn::Logger::LogError(SOUND_NULL_LOG);
            return;
        }
        it = cues.emplace(rarityId_, *cue).first;
    }
    if (orn::SingleSoundPlayer* p = orn::GlobalSoundService::Player())
        p->Play(it->second.name, it->second.volume, it->second.loop, it->second.delay,
                orn::PlayMode::PlayAdditively);
}

} // namespace skarn
