#include "game/battle/ui/MatchResultExpItem.h"

#include <limits>
#include <utility>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/ToText.h"
#include "framework/core/sound/GlobalSoundService.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/ui/text/StringHelper.h"
#include "framework/ui/widget/OrnProgressBars.h"
#include "game/placeholders/UserEconomyModel.h"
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

MatchResultExpItem::~MatchResultExpItem() {
    orn::CoroutineMgr::StopCo(routine);
}

std::string MatchResultExpItem::ProgressText(std::int32_t cur, std::int32_t max) {
    const std::string values[] = {orn::ToText(cur), orn::ToText(max)};
    return orn::StringHelper::FormatStrings(PROGRESS_FORMAT, values);
}

std::int32_t MatchResultExpItem::TotalExp() {
    UserEconomyModel* m = Economy();
    if (m == nullptr) return 0;
    player_level_up::Ptr row = UserEconomyModel::GetLvConfig(m->PlayerLevel());
    const std::int64_t total = m->Experience() + (row ? row->total_exp : 0);
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(total < lo ? lo : total > hi ? hi : total);
}

void MatchResultExpItem::Find() {
    eng::SceneObject* r = root.Get();
    levelText = ui::FindComp<eng::Text>(r, "text");
    progressBar = ui::FindComp<orn::OrnProgressBar>(r, "exp_progress_bar");
    frontFill = ui::FindComp<eng::Image>(r, "exp_progress_bar/mask_ft");
    progressDeltaTxt = ui::FindComp<eng::Text>(r, "exp_progress_bar/con/delta");
    upIcon = ui::FindObj(r, "exp_progress_bar/con/icon_up");
    downIcon = ui::FindObj(r, "exp_progress_bar/con/icon_down");
}

void MatchResultExpItem::SetData(const proto::Redeemer* reward) {
    rewardData = reward ? std::make_unique<proto::Redeemer>(*reward) : nullptr;
    Find();
    InitExpProgress();
}

std::string MatchResultExpItem::RewardType() const {
    return rewardData ? rewardData->id() : std::string();
}

std::int32_t MatchResultExpItem::RewardCount() const {
    return rewardData ? rewardData->quantity() : 0;
}

void MatchResultExpItem::SetExpProgress(std::int32_t total, std::int32_t delta, bool noDelta, bool fullFill) {
    std::int32_t cur = 0;
    std::int32_t max = -1;
    UserEconomyModel::GetExpProgressByTotalExp(total, cur, max);
    player_level_up::Ptr row = UserEconomyModel::GetLvConfigByTotalExp(total);
    std::int32_t level = row ? row->level : 0;
    if (cur == 0 && fullFill && max > 0) {
        cur = max;
        level -= 1;
    }
    if (eng::Text* t = levelText.Get()) t->SetText(seams::LocFormatString("ID_COMMON_LEVEL_FORMAT", level));
    if (orn::OrnProgressBar* bar = progressBar.Get()) {
        if (max >= 0) {
            bar->SetText(ProgressText(cur, max));
            bar->SetPercent(max > 0 ? static_cast<float>(cur) / static_cast<float>(max) : 0.0f);
        } else {
            const std::int32_t top = row ? row->total_exp : 0;
            bar->SetText(ProgressText(top, top));
            bar->SetPercent(1.0f);
        }
    }
    const bool up = max >= 0 && delta != 0;
    ui::SetActive(upIcon.Get(), up);
    ui::SetActive(downIcon.Get(), false);
    if (eng::Text* t = progressDeltaTxt.Get()) t->SetText(up ? orn::ToText(delta) : noDelta ? "" : "+0");
}

void MatchResultExpItem::SetFrontProgressBar(bool enable, std::int32_t total, bool fullFill) {
    eng::Image* img = frontFill.Get();
    if (img == nullptr) return;
    img->sceneObject()->SetActive(enable);
    if (!enable) return;
    std::int32_t cur = 0;
    std::int32_t max = -1;
    UserEconomyModel::GetExpProgressByTotalExp(total, cur, max);
    if (cur == 0 && fullFill && max > 0) cur = max;
    img->fillAmount = max > 0 ? eng::Mathf::Clamp01(static_cast<float>(cur) / static_cast<float>(max)) : 1.0f;
}

void MatchResultExpItem::InitExpProgress() {
    const std::int32_t d = RewardCount();
    if (orn::OrnProgressBar* bar = progressBar.Get()) bar->sceneObject()->SetActive(true);
    ui::SetActive(levelText.Get() ? levelText.Get()->sceneObject() : nullptr, true);
    SetExpProgress(TotalExp() - d, d, false, false);
    SetFrontProgressBar(false, 0, false);
}

void MatchResultExpItem::ResetProgressBar() {
    SetExpProgress(TotalExp(), 0, true, false);
    SetFrontProgressBar(false, 0, false);
    if (orn::OrnProgressBar* bar = progressBar.Get()) bar->transform()->SetLocalScale({1, 1, 1});
}

void MatchResultExpItem::ChangeLevel() {
    SetExpProgress(expWhenLevelup, deltaExpWhenLevelup, true, false);
    SetFrontProgressBar(false, 0, false);
}

void MatchResultExpItem::PlayAnimation(std::function<void()> finish, std::function<void()> levelUp) {
    finishCb = std::move(finish);
    levelUpCb = std::move(levelUp);
    orn::CoroutineMgr::StopCo(routine);
    routine = orn::CoroutineMgr::RunCo(PlayExpProgressAnimation());
}

eng::Routine MatchResultExpItem::PlayExpProgressAnimation() {
    if (root.Get() == nullptr) co_return;
    // Spent experience counts as none: the count finishes at once.
    const std::int32_t q = std::max(RewardCount(), 0);
    const std::int32_t T = TotalExp();
    const std::int32_t O = T - q;
    if (orn::OrnProgressBar* bar = progressBar.Get()) bar->transform()->SetLocalScale({1, 1.2f, 1});
    if (q > 0) SetFrontProgressBar(true, O, false);
    std::int32_t t = O;
    std::int32_t k = 0;
    while (t != T) {
        const std::int32_t prevLevel = LevelOf(t);
        t = eng::Mathf::Clamp(O + k, O, T);
        player_level_up::Ptr now = UserEconomyModel::GetLvConfigByTotalExp(t);
        if (now && prevLevel < now->level) {
            t = now->total_exp;
            expWhenLevelup = t;
            deltaExpWhenLevelup = O + q - t;
            SetExpProgress(t, deltaExpWhenLevelup, true, true);
            if (q > 0) SetFrontProgressBar(true, t, true);
            orn::GlobalSoundService::PlaySound(LEVEL_UP_SOUND, orn::PlayMode::PlayAdditively);
            if (levelUpCb) levelUpCb();
            PauseAnimation = true;
            while (PauseAnimation)
                co_await eng::NextFrame();
            k += PROGRESS_ANIM_SPEED;
            continue;
        }
        orn::GlobalSoundService::PlaySound(COUNT_SOUND, orn::PlayMode::PlayAdditively);
        SetExpProgress(t, O + q - t, true, false);
        if (q > 0) SetFrontProgressBar(true, t, false);
        co_await eng::NextFrame();
        k += 1;
    }
    if (finishCb) {
        finishCb();
    } else {
        ResetProgressBar();
    }
}

} // namespace skarn
