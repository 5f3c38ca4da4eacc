/*
 * Shows the rank points of a match as a bar with a tier badge and counts them from the old total
 * to the new one. SetData stores the reward and, through InitTierProgress, draws the old total and
 * works out tierStatus, which the animation reads at its end, so it has to come before
 * PlayAnimation. The account's points are taken as already including the match, so the old total
 * is the current one minus the reward. At a promotion the routine leaves its numbers in members
 * for ChangeBadge and waits until PauseAnimation is cleared.
 */
#include "game/battle/ui/MatchResultTierItem.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/ToText.h"
#include "framework/core/math/CheckedNumbers.h"
#include "framework/core/sound/GlobalSoundService.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/widget/OrnProgressBars.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/economy/UserEconomyModel.h"
#include "game/rooms/RankBattleModelHelper.h"
#include "game/ui/UiFind.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/math/Mathf.h"
#include "platform/engine/ui/Graphic.h"
#include "protocol/item_store.pb.h"

namespace skarn {
namespace {

using Helper = RankBattleModelHelper;

std::int32_t TierPoints(std::int32_t p) {
    auto tier = Helper::GetTierDataByPoint(p);
    return tier ? tier->points() : 0;
}

} // namespace

// The model's 64-bit points are clamped to the 32-bit range instead of being cut off; without a
// model the result is 0.
std::int32_t MatchResultTierItem::RankPoints() {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    auto* m = gm ? gm->GetModel<UserEconomyModel>() : nullptr;
    if (m == nullptr) return 0;
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(m->RankBattlePoint(), lo, hi));
}

void MatchResultTierItem::SetData(const proto::Redeemer* reward) {
    StoreReward(reward);
    tierIcon = ui::FindComp<orn::OrnImage>(root.Get(), "icon");
    InitTierProgress();
}

void MatchResultTierItem::SetTierProgress(std::int32_t p, std::int32_t d, bool noDelta, bool fullFill) {
    std::int32_t cur = 0;
    // Stays -1 when the helper gives no range, and the bar is then drawn full with the tier's own
    // points. A max of 0 draws an empty bar, and cur 30 of max 120 fills a quarter.
    std::int32_t max = -1;
    Helper::GetTierProgressByPoint(p, cur, max);
    // A total exactly on a tier's threshold reads as 0 in the new tier. fullFill shows it as a
    // finished bar instead, for the moment of promotion.
    if (max >= 1 && cur == 0 && fullFill) cur = max;
    if (max < 0) {
        SetLabel(ProgressText(p, TierPoints(p)), 1.0f);
    } else {
        auto next = Helper::GetNextTierDataByPoint(p);
        SetLabel(ProgressText(p, next ? next->points() : 0),
                 max > 0 ? static_cast<float>(cur) / static_cast<float>(max) : 0.0f);
    }
    // A zero delta shows as "+0", or as nothing when noDelta is set. It counts as neither gain nor
    // loss here, though the text below takes the gain colour.
    SetDelta(d != 0 ? orn::ToText(d) : noDelta ? "" : "+0", d >= 1, d <= -1);
    if (eng::Text* t = progressDeltaTxt.Get())
        t->SetColor(BattleHelper::ConvertColorString(d <= -1 ? LOSS_COLOUR : GAIN_COLOUR));
}

void MatchResultTierItem::SetFrontProgressBar(bool enable, std::int32_t p, bool fullFill) {
    std::int32_t cur = 0;
    std::int32_t max = -1;
    if (enable) Helper::GetTierProgressByPoint(p, cur, max);
    ShowFront(enable, cur, max, fullFill);
}

void MatchResultTierItem::InitTierProgress() {
    const std::int32_t d = RewardCount();
    ShowBar();
    if (orn::OrnImage* icon = tierIcon.Get()) icon->sceneObject()->SetActive(false);
    const std::int32_t P = RankPoints();
    // With 120 points now, a reward of 30 gives an old total of 90 and a loss of 20 gives 140. A
    // reward larger than the total stops at 0. The difference is taken in 64 bits because a large
    // loss can pass the 32-bit range.
    const std::int32_t O =
        orn::SaturateCast<std::int32_t>(static_cast<double>(std::max<std::int64_t>(std::int64_t(P) - d, 0)));
    SetTierProgress(O, d, false, false);
    SetFrontProgressBar(false, 0, false);
    auto before = Helper::GetTierDataByPoint(O);
    auto after = Helper::GetTierDataByPoint(P);
    if (before) curBadgeImg = before->img();
    if (after) nextBadgeImg = after->img();
    if (orn::OrnImage* icon = tierIcon.Get()) {
        icon->SetAssetName(curBadgeImg);
        icon->sceneObject()->SetActive(true);
        icon->transform()->SetLocalRotation(eng::Quaternion::identity());
    }
    // For a tier starting at 100, going from 120 to 90 falls below the old tier's start and gives
    // -1, while 90 to 120 passes the new tier's start and gives 1.
    if (before && P < before->points()) {
        tierStatus = -1;
    } else if (after && O < after->points()) {
        tierStatus = 1;
    } else {
        tierStatus = 0;
    }
}

void MatchResultTierItem::ResetProgressBar() {
    SetTierProgress(RankPoints(), 0, true, false);
    SetFrontProgressBar(false, 0, false);
    ScaleBar(1.0f);
}

void MatchResultTierItem::ChangeBadge() {
    if (!nextBadgeImg.empty()) {
        if (orn::OrnImage* icon = tierIcon.Get()) icon->SetAssetName(nextBadgeImg);
    }
    // Uses what the routine stored at the promotion. Without fullFill the bar drops from full to
    // the start of the new tier. The routine stays paused until PauseAnimation is cleared
    // elsewhere.
    SetTierProgress(pointsWhenTierup, deltaPointsWhenTierup, true, false);
    SetFrontProgressBar(false, 0, false);
}

void MatchResultTierItem::PlayAnimation(std::function<void()> finish, std::function<void()> upgrade) {
    finishCb = std::move(finish);
    upgradeCb = std::move(upgrade);
    Start(PlayTierProgressAnimation());
}

eng::Routine MatchResultTierItem::PlayTierProgressAnimation() {
    if (root.Get() == nullptr) co_return;
    // In 64 bits: a server's quantity and points may sit at the ends of the 32-bit range.
    const std::int64_t q = RewardCount();
    const std::int64_t P = RankPoints();
    const std::int64_t O = std::max<std::int64_t>(P - q, 0);
    const std::int64_t step = CountStep(q);
    ScaleBar(1.2f);
    if (q > 0) SetFrontProgressBar(true, Shown(O), false);
    std::int64_t t = O;
    std::int64_t k = 0;
    while (t != P) {
        const std::int32_t prev = TierPoints(Shown(t));
        // k is the distance from the old total, and clamping makes the last step land exactly on
        // P, which ends the loop. A reward of 0 never enters it.
        t = q >= 0 ? ClampCount(O + k, O, P) : ClampCount(O - k, P, O);
        auto now = Helper::GetTierDataByPoint(Shown(t));
        if (now && prev < now->points()) {
            // Steps back to the threshold so the promotion shows exactly there. From 90 in steps
            // of 4 the count goes 94, 98, 102; with a tier at 100 it shows 100, then goes on at
            // 106 without promoting again.
            t = now->points();
            pointsWhenTierup = Shown(t);
            deltaPointsWhenTierup = Shown(O + q - t);
            SetTierProgress(Shown(t), deltaPointsWhenTierup, true, true);
            if (q > 0) SetFrontProgressBar(true, Shown(t), true);
            PlayAvatarAnim(IShowroom::AvatarAnim::Rank_Up);
            orn::GlobalSoundService::PlaySound(PROMOTE_SOUND, orn::PlayMode::PlayAdditively);
            if (orn::OrnProgressBar* bar = progressBar.Get()) {
                if (auto* anim = bar->sceneObject()->GetComponent<eng::Animator>())
                    anim->SetTrigger("fade_out");
            }
            if (upgradeCb) upgradeCb();
            // Set after upgradeCb has returned, so clearing it inside that callback has no effect;
            // it has to be cleared later, for example by an animation event.
            PauseAnimation = true;
            while (PauseAnimation)
                co_await eng::NextFrame();
            k += step;
            continue;
        }
        orn::GlobalSoundService::PlaySound(COUNT_SOUND, orn::PlayMode::PlayAdditively);
        SetTierProgress(Shown(t), Shown(O + q - t), true, false);
        if (q > 0) SetFrontProgressBar(true, Shown(t), false);
        co_await eng::NextFrame();
        k += step;
    }
    if (tierStatus < 0) {
        orn::GlobalSoundService::PlaySound(DEMOTE_SOUND, orn::PlayMode::PlayAdditively);
        PlayAvatarAnim(IShowroom::AvatarAnim::Rank_Down);
    }
    // With a callback, the final look of the bar is left to it; otherwise the bar goes back to
    // plain points at normal size.
    if (finishCb) {
        finishCb();
    } else {
        ResetProgressBar();
    }
}

} // namespace skarn
