#include "game/battle/ui/MatchResultTierItem.h"

#include <algorithm>
#include <utility>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/ToText.h"
#include "framework/core/sound/GlobalSoundService.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/widget/OrnProgressBars.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/ui/MatchResultExpItem.h"
#include "game/placeholders/UserEconomyModel.h"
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

MatchResultTierItem::~MatchResultTierItem() {
    orn::CoroutineMgr::StopCo(routine);
}

std::int32_t MatchResultTierItem::RankPoints() {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    auto* m = gm ? gm->GetModel<UserEconomyModel>() : nullptr;
    return m ? m->RankBattlePoint() : 0;
}

void MatchResultTierItem::Find() {
    eng::SceneObject* r = root.Get();
    tierIcon = ui::FindComp<orn::OrnImage>(r, "icon");
    progressBar = ui::FindComp<orn::OrnProgressBar>(r, "exp_progress_bar");
    frontFill = ui::FindComp<eng::Image>(r, "exp_progress_bar/mask_ft");
    progressDeltaTxt = ui::FindComp<eng::Text>(r, "exp_progress_bar/con/delta");
    upIcon = ui::FindObj(r, "exp_progress_bar/con/icon_up");
    downIcon = ui::FindObj(r, "exp_progress_bar/con/icon_down");
}

void MatchResultTierItem::SetData(const proto::Redeemer* reward) {
    rewardData = reward ? std::make_unique<proto::Redeemer>(*reward) : nullptr;
    Find();
    InitTierProgress();
}

std::string MatchResultTierItem::RewardType() const {
    return rewardData ? rewardData->id() : std::string();
}

std::int32_t MatchResultTierItem::RewardCount() const {
    return rewardData ? rewardData->quantity() : 0;
}

void MatchResultTierItem::SetTierProgress(std::int32_t p, std::int32_t d, bool noDelta, bool fullFill) {
    std::int32_t cur = 0;
    std::int32_t max = -1;
    Helper::GetTierProgressByPoint(p, cur, max);
    if (max >= 1 && cur == 0 && fullFill) cur = max;
    if (orn::OrnProgressBar* bar = progressBar.Get()) {
        if (max < 0) {
            bar->SetText(MatchResultExpItem::ProgressText(p, TierPoints(p)));
            bar->SetPercent(1.0f);
        } else {
            auto next = Helper::GetNextTierDataByPoint(p);
            bar->SetText(MatchResultExpItem::ProgressText(p, next ? next->points() : 0));
            bar->SetPercent(max > 0 ? static_cast<float>(cur) / static_cast<float>(max) : 0.0f);
        }
    }
    ui::SetActive(upIcon.Get(), d >= 1);
    ui::SetActive(downIcon.Get(), d <= -1);
    if (eng::Text* t = progressDeltaTxt.Get()) {
        t->SetText(d != 0 ? orn::ToText(d) : noDelta ? "" : "+0");
        t->SetColor(BattleHelper::ConvertColorString(d <= -1 ? LOSS_COLOUR : GAIN_COLOUR));
    }
}

void MatchResultTierItem::SetFrontProgressBar(bool enable, std::int32_t p, bool fullFill) {
    eng::Image* img = frontFill.Get();
    if (img == nullptr) return;
    img->sceneObject()->SetActive(enable);
    if (!enable) return;
    std::int32_t cur = 0;
    std::int32_t max = -1;
    Helper::GetTierProgressByPoint(p, cur, max);
    if (cur == 0 && fullFill && max > 0) cur = max;
    img->fillAmount = max > 0 ? eng::Mathf::Clamp01(static_cast<float>(cur) / static_cast<float>(max)) : 1.0f;
}

void MatchResultTierItem::InitTierProgress() {
    const std::int32_t d = RewardCount();
    if (orn::OrnProgressBar* bar = progressBar.Get()) bar->sceneObject()->SetActive(true);
    if (orn::OrnImage* icon = tierIcon.Get()) icon->sceneObject()->SetActive(false);
    const std::int32_t P = RankPoints();
    const std::int32_t O = static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t(P) - d, 0));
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
    if (orn::OrnProgressBar* bar = progressBar.Get()) bar->transform()->SetLocalScale({1, 1, 1});
}

void MatchResultTierItem::ChangeBadge() {
    if (!nextBadgeImg.empty()) {
        if (orn::OrnImage* icon = tierIcon.Get()) icon->SetAssetName(nextBadgeImg);
    }
    SetTierProgress(pointsWhenTierup, deltaPointsWhenTierup, true, false);
    SetFrontProgressBar(false, 0, false);
}

void MatchResultTierItem::PlayAnimation(std::function<void()> finish, std::function<void()> upgrade) {
    finishCb = std::move(finish);
    upgradeCb = std::move(upgrade);
    orn::CoroutineMgr::StopCo(routine);
    routine = orn::CoroutineMgr::RunCo(PlayTierProgressAnimation());
}

eng::Routine MatchResultTierItem::PlayTierProgressAnimation() {
    if (root.Get() == nullptr) co_return;
    const std::int32_t q = RewardCount();
    const std::int32_t P = RankPoints();
    const std::int32_t O = static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t(P) - q, 0));
    if (orn::OrnProgressBar* bar = progressBar.Get()) bar->transform()->SetLocalScale({1, 1.2f, 1});
    if (q > 0) SetFrontProgressBar(true, O, false);
    std::int32_t t = O;
    std::int32_t k = 0;
    while (t != P) {
        const std::int32_t prev = TierPoints(t);
        t = q >= 0 ? eng::Mathf::Clamp(O + k, O, P) : eng::Mathf::Clamp(O - k, P, O);
        auto now = Helper::GetTierDataByPoint(t);
        if (now && prev < now->points()) {
            t = now->points();
            pointsWhenTierup = t;
            deltaPointsWhenTierup = O + q - t;
            SetTierProgress(t, deltaPointsWhenTierup, true, true);
            if (q > 0) SetFrontProgressBar(true, t, true);
            orn::GlobalSoundService::PlaySound(PROMOTE_SOUND, orn::PlayMode::PlayAdditively);
            if (orn::OrnProgressBar* bar = progressBar.Get()) {
                if (auto* anim = bar->sceneObject()->GetComponent<eng::Animator>())
                    anim->SetTrigger("fade_out");
            }
            if (upgradeCb) upgradeCb();
            PauseAnimation = true;
            while (PauseAnimation)
                co_await eng::NextFrame();
            k += 1;
            continue;
        }
        orn::GlobalSoundService::PlaySound(MatchResultExpItem::COUNT_SOUND, orn::PlayMode::PlayAdditively);
        SetTierProgress(t, O + q - t, true, false);
        if (q > 0) SetFrontProgressBar(true, t, false);
        co_await eng::NextFrame();
        k += 1;
    }
    if (tierStatus < 0) orn::GlobalSoundService::PlaySound(DEMOTE_SOUND, orn::PlayMode::PlayAdditively);
    if (finishCb) {
        finishCb();
    } else {
        ResetProgressBar();
    }
}

} // namespace skarn
