/*
 * Shows the player's experience bar and counts the match's reward into it. SetData stores the
 * reward and draws the bar as it stood before the match; PlayAnimation then starts a routine that
 * raises the shown total frame by frame up to TotalExp. At a level-up the routine records the
 * values for ChangeLevel and waits until its owner clears PauseAnimation. The economy model is
 * expected to hold the reward already, so the starting point is found by subtracting it.
 */
#include "game/battle/ui/MatchResultExpItem.h"

#include <limits>
#include <utility>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/ToText.h"
#include "framework/core/sound/GlobalSoundService.h"
#include "game/economy/UserEconomyModel.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/math/Mathf.h"
#include "platform/engine/ui/Graphic.h"
#include "protocol/item_store.pb.h"

namespace skarn {
namespace {

UserEconomyModel* Economy() {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    return gm ? gm->GetModel<UserEconomyModel>() : nullptr;
}

std::int32_t LevelOf(std::int32_t total) {
    player_level_up::Ptr row = UserEconomyModel::GetLvConfigByTotalExp(total);
    return row ? row->level : 0;
}

} // namespace

// Adds in 64 bits and clamps to the 32-bit range, so that extreme server values cannot wrap. With
// 50 points into a level whose row starts at 1200, the result is 1250.
std::int32_t MatchResultExpItem::TotalExp() {
    UserEconomyModel* m = Economy();
    if (m == nullptr) return 0;
    player_level_up::Ptr row = UserEconomyModel::GetLvConfig(m->PlayerLevel());
    const std::int64_t total = m->Experience() + (row ? row->total_exp : 0);
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(total < lo ? lo : total > hi ? hi : total);
}

void MatchResultExpItem::SetData(const proto::Redeemer* reward) {
    StoreReward(reward);
    levelText = ui::FindComp<eng::Text>(root.Get(), "text");
    InitExpProgress();
}

void MatchResultExpItem::SetExpProgress(std::int32_t total, std::int32_t delta, bool noDelta, bool fullFill) {
    std::int32_t cur = 0;
    std::int32_t max = -1;
    UserEconomyModel::GetExpProgressByTotalExp(total, cur, max);
    player_level_up::Ptr row = UserEconomyModel::GetLvConfigByTotalExp(total);
    std::int32_t level = row ? row->level : 0;
    // At the moment of a level-up the progress within the new level is 0. With fullFill the bar
    // shows the old level as complete instead: level 5 with 0 of 300 is drawn as level 4 with
    // 300/300, until ChangeLevel redraws it without fullFill.
    if (cur == 0 && fullFill && max > 0) {
        cur = max;
        level -= 1;
    }
    if (eng::Text* t = levelText.Get()) t->SetText(seams::LocFormatString("ID_COMMON_LEVEL_FORMAT", level));
    // A negative max means there is no next threshold to count towards: the bar is drawn full,
    // with the row's total_exp on both sides of the label. A max of 0 gives an empty fill and
    // avoids the division.
    if (max >= 0) {
        SetLabel(ProgressText(cur, max), max > 0 ? static_cast<float>(cur) / static_cast<float>(max) : 0.0f);
    } else {
        const std::int32_t top = row ? row->total_exp : 0;
        SetLabel(ProgressText(top, top), 1.0f);
    }
    // A zero delta reads "+0" before the count starts, where noDelta is false, and goes blank once
    // the count has used it up.
    const bool up = max >= 0 && delta != 0;
    SetDelta(up ? orn::ToText(delta) : noDelta ? "" : "+0", up, false);
}

void MatchResultExpItem::SetFrontProgressBar(bool enable, std::int32_t total, bool fullFill) {
    std::int32_t cur = 0;
    std::int32_t max = -1;
    if (enable) UserEconomyModel::GetExpProgressByTotalExp(total, cur, max);
    ShowFront(enable, cur, max, fullFill);
}

void MatchResultExpItem::InitExpProgress() {
    const std::int32_t d = RewardCount();
    ShowBar();
    ui::SetActive(levelText.Get() ? levelText.Get()->sceneObject() : nullptr, true);
    // With a total of 1250 and a reward of 50 this draws 1200 with a delta of 50, the state before
    // the match.
    SetExpProgress(TotalExp() - d, d, false, false);
    SetFrontProgressBar(false, 0, false);
}

void MatchResultExpItem::ResetProgressBar() {
    SetExpProgress(TotalExp(), 0, true, false);
    SetFrontProgressBar(false, 0, false);
    ScaleBar(1.0f);
}

// Called from the level-up clip's LEVEL_CHANGE event, while the routine is paused. It uses the
// values the routine recorded, because the total in the model is already the final one.
void MatchResultExpItem::ChangeLevel() {
    SetExpProgress(expWhenLevelup, deltaExpWhenLevelup, true, false);
    SetFrontProgressBar(false, 0, false);
}

void MatchResultExpItem::PlayAnimation(std::function<void()> finish, std::function<void()> levelUp) {
    finishCb = std::move(finish);
    levelUpCb = std::move(levelUp);
    Start(PlayExpProgressAnimation());
}

eng::Routine MatchResultExpItem::PlayExpProgressAnimation() {
    if (root.Get() == nullptr) co_return;
    // Spent experience counts as none: the count finishes at once. In 64 bits: a server's quantity and
    // total may sit at the ends of the 32-bit range.
    const std::int64_t q = std::max(RewardCount(), 0);
    // O is the total before the match, T the one after, and k the distance counted. With T 1000, q
    // 3 and a step of 1, t runs through 997, 998, 999 and 1000. ClampCount holds t within O and T,
    // so a larger step still lands on T and the loop ends.
    const std::int64_t T = TotalExp();
    const std::int64_t O = T - q;
    const std::int64_t step = CountStep(q);
    ScaleBar(1.2f);
    if (q > 0) SetFrontProgressBar(true, Shown(O), false);
    std::int64_t t = O;
    std::int64_t k = 0;
    counted_ = 0;
    while (t != T) {
        const std::int32_t prevLevel = LevelOf(Shown(t));
        t = ClampCount(O + k, O, T);
        counted_ = Shown(t - O);
        player_level_up::Ptr now = UserEconomyModel::GetLvConfigByTotalExp(Shown(t));
        if (now && prevLevel < now->level) {
            // Snaps back to the threshold in case a larger step jumped past it, so the bar is seen
            // full exactly at the level-up. With a threshold of 1000 and O + k at 1005, t becomes
            // 1000 and the remaining delta is taken from there; the next pass goes on from k plus
            // one step.
            t = now->total_exp;
            expWhenLevelup = Shown(t);
            deltaExpWhenLevelup = Shown(O + q - t);
            SetExpProgress(Shown(t), deltaExpWhenLevelup, true, true);
            if (q > 0) SetFrontProgressBar(true, Shown(t), true);
            PlayAvatarAnim(IShowroom::AvatarAnim::Level_Up);
            orn::GlobalSoundService::PlaySound(LEVEL_UP_SOUND, orn::PlayMode::PlayAdditively);
            if (levelUpCb) levelUpCb();
            PauseAnimation = true;
            while (PauseAnimation)
                co_await eng::NextFrame();
            k += PROGRESS_ANIM_SPEED * step;
            continue;
        }
        orn::GlobalSoundService::PlaySound(COUNT_SOUND, orn::PlayMode::PlayAdditively);
        SetExpProgress(Shown(t), Shown(O + q - t), true, false);
        if (q > 0) SetFrontProgressBar(true, Shown(t), false);
        co_await eng::NextFrame();
        k += step;
    }
    // A caller that passes finishCb takes over resetting the bar, and MatchResultFrameLogic does
    // so after its own delay.
    if (finishCb) {
        finishCb();
    } else {
        ResetProgressBar();
    }
}

} // namespace skarn
