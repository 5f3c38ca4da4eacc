/*
 * Answers tier questions for a point total or a tier name by walking the tiers of the current
 * ladder configuration from front to back. The walks share one accessor, which gives null when the
 * app, the game manager, the model or its configuration is absent. Progress within a tier is
 * worked out by combining the current-tier and next-tier look-ups.
 */
#include "game/rooms/RankBattleModelHelper.h"

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/math/CheckedNumbers.h"
#include "game/rooms/RankBattleModel.h"

namespace skarn {

namespace {

const RankBattleModel* Model() {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    return gm ? gm->GetModel<RankBattleModel>() : nullptr;
}

// The configuration, kept alive while a look-up walks it.
std::shared_ptr<const proto::RankBattleConfigRes> Config() {
    const RankBattleModel* model = Model();
    return model ? model->Config : nullptr;
}

} // namespace

// Keeps the last tier whose threshold is not above the points and stops at the first one that is.
// With thresholds 0, 100 and 300, both 100 and 150 points give the 100 tier, while -5 gives none.
std::optional<proto::RankBattleTier> RankBattleModelHelper::GetTierDataByPoint(std::int32_t points) {
    const auto conf = Config();
    if (!conf) {
        orn::Logger::LogError("Tier Config is null.");
        return std::nullopt;
    }
    const proto::RankBattleTier* last = nullptr;
    for (const proto::RankBattleTier& tier : conf->tiers()) {
        if (points < tier.points()) break;
        last = &tier;
    }
    if (last == nullptr) return std::nullopt;
    return *last;
}

// The comparison is strict: with thresholds 0, 100 and 300, exactly 100 points give the 300 tier,
// and 300 points or more give none.
std::optional<proto::RankBattleTier> RankBattleModelHelper::GetNextTierDataByPoint(std::int32_t points) {
    const auto conf = Config();
    if (!conf) return std::nullopt;
    for (const proto::RankBattleTier& tier : conf->tiers()) {
        if (tier.points() > points) return tier;
    }
    orn::Logger::LogError("Fail to find Tier, TierPoint : {0}", points);
    return std::nullopt;
}

// With thresholds 0, 100 and 300, 150 points give gained 50 and span 200, while 350 points give
// gained 50 and span -1. A caller dividing by span has to rule out -1 first.
void RankBattleModelHelper::GetTierProgressByPoint(std::int32_t points, std::int32_t& gained,
                                                   std::int32_t& span) {
    const std::optional<proto::RankBattleTier> cur = GetTierDataByPoint(points);
    if (!cur) {
        orn::Logger::LogError("no tier for points:{0}", points);
        gained = 0;
        span = -1;
        return;
    }
    // Tier points are the server's: a difference past the int range saturates rather than wraps.
    gained = orn::SaturateCast<std::int32_t>(static_cast<double>(std::int64_t{points} - cur->points()));
    const std::optional<proto::RankBattleTier> next = GetNextTierDataByPoint(points);
    // The subtraction is done in 64 bits, so it is the final cast that limits the result to the
    // int range.
    span = next ? orn::SaturateCast<std::int32_t>(static_cast<double>(std::int64_t{next->points()} - cur->points()))
                : -1;
}

std::optional<proto::RankBattleTier> RankBattleModelHelper::GetTierDataByName(const std::string& name) {
    const auto conf = Config();
    if (!conf) return std::nullopt;
    for (const proto::RankBattleTier& tier : conf->tiers()) {
        if (tier.name() == name) return tier;
    }
    return std::nullopt;
}

std::string RankBattleModelHelper::GetTierImgByTierName(const std::string& name) {
    const std::optional<proto::RankBattleTier> tier = GetTierDataByName(name);
    return tier ? tier->img() : std::string(RankBattleModel::NO_TIER_BADGE_IMG);
}

bool RankBattleModelHelper::IsRankBattleConfigVaild() {
    const RankBattleModel* model = Model();
    return model != nullptr && model->Config != nullptr;
}

} // namespace skarn
