/*
 * Turns the player's "resource" records into the level, experience and balances shown on screen.
 * Records come in at start from the log-in inventory, later through FilterAndUpdateRedeemers; they
 * are filed by ID, and then Refresh recomputes each number and raises an event for each one that
 * differs. Level and experience are both worked out from a single total by walking the
 * player_level_up rows upwards. The static functions answer the same questions for a given level
 * or total without touching the model's state.
 */
#include "game/economy/UserEconomyModel.h"

#include <algorithm>
#include <limits>

#include "framework/core/log/Logger.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/economy/LoginInventory.h"
#include "game/ui/SeamLookup.h"

namespace skarn {

using GGE = orn::GameGeneralEvents;

namespace {

constexpr const char* RESOURCE_TYPE = "resource";

// The level row without the table's missing-id line.
player_level_up::Ptr Row(std::int64_t level) {
    // Row ids are the prefix plus the number, so level 7 is "player_level_7". A missing id is
    // normal here: LevelOf finds the end of the table by asking one row too far.
    const player_level_up::Ptr* r = player_level_up::dic().try_get("player_level_" + std::to_string(level));
    return r ? *r : nullptr;
}

// For example 3000000000 comes back as 2147483647 with a warning. The clamp comes before the cast,
// so the cast can't change the value.
std::int32_t Saturate(std::string_view what, std::int64_t v) {
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    if (v < lo || v > hi) orn::Logger::LogWarning("economy value saturated:{0} {1}", what, v);
    return static_cast<std::int32_t>(std::clamp(v, lo, hi));
}

// The level a total reaches: the last row passed walking from level 1; 1 when none is passed.
std::int32_t LevelOf(std::int64_t total) {
    std::int32_t level = 1;
    // The walk has no upper bound and stops at the first missing id or the first row above the
    // total, so ids must run on from 1 without a gap and total_exp must rise. With rows starting
    // at 0, 100 and 250, a total of 120 stops at the third row and gives level 2.
    for (std::int64_t n = 1;; ++n) {
        player_level_up::Ptr r = Row(n);
        if (!r || std::int64_t{r->total_exp} > total) break;
        level = r->level;
    }
    return level;
}

} // namespace

void UserEconomyModel::OnStart() {
    // Only the records are dropped. The numbers keep their values, so a repeated start raises
    // events just for what differs.
    redeemerDict.clear();
    const RedeemerDataList login = RedeemerDataHelper::ParseRedeemerDataList(LoginInventory());
    const RedeemerChangeBody records(login.begin(), login.end());
    FilterAndUpdateRedeemers(&records);
}

void UserEconomyModel::SetLevelUpData(std::optional<proto::UserLevelUp> data) {
    // Stored before the event goes out, so a listener that reads LevelUpData finds the new value.
    levelUpData = std::move(data);
    if (!levelUpData) return;
    if (orn::GameMgr* gm = seams::Gm())
        gm->EventMgr().EmitEvent(orn::GeneralEvent(std::string(GGE::USER_LEVEL_UP), *levelUpData));
}

void UserEconomyModel::FilterAndUpdateRedeemers(const RedeemerChangeBody* list) {
    if (list == nullptr) return;
    // The list may be partial: ids it lacks keep their earlier record, and of two records with one
    // ID the later wins.
    for (const auto& r : *list)
        if (r && r->Type() == RESOURCE_TYPE) redeemerDict.insert_or_assign(r->ID, r);
    Refresh();
}

void UserEconomyModel::Refresh() {
    SetExp(ValueOf("resource_xp"));
    SetPlain(gold, ValueOf("resource_gold"), GGE::ECONOMY_GOLD_CHANGED);
    SetPlain(hardCurrency, ValueOf("resource_diamond"), GGE::ECONOMY_HARD_CURRENCY_CHANGED);
    SetPlain(rankBattlePoint, ValueOf("resource_rb_point"), GGE::ECONOMY_RANK_BATTLE_POINT_CHANGED);
}

// A missing record counts as 0, so the number shown falls to 0 rather than keeping its last value.
std::int64_t UserEconomyModel::ValueOf(const char* id) const {
    const auto* r = redeemerDict.try_get(std::string_view(id));
    if (r == nullptr || !*r) {
        orn::Logger::LogWarning("Fail to get value of redeemer: {0}", id);
        return 0;
    }
    return (*r)->Quantity;
}

void UserEconomyModel::Raise(std::string_view event, std::int64_t oldValue, std::int64_t newValue) {
    EventMgr().EmitEvent(EconomyChangedEvent(std::string(event), oldValue, newValue));
}

// The field is written before the event, so listeners read the new value from the model; an equal
// value raises nothing.
void UserEconomyModel::SetPlain(std::int64_t& field, std::int64_t v, std::string_view event) {
    if (field == v) return;
    const std::int64_t old = field;
    field = v;
    Raise(event, old, v);
}

void UserEconomyModel::SetLevel(std::int32_t v) {
    if (playerLevel == v) return;
    const std::int32_t old = playerLevel;
    playerLevel = v;
    Raise(GGE::ECONOMY_PLAYER_LEVEL_CHANGED, old, v);
}

void UserEconomyModel::SetExp(std::int64_t v) {
    if (v == totalExp) return;
    // The level goes first because the row lookup below uses playerLevel. A listener to the level
    // event still reads the old total and experience.
    SetLevel(LevelOf(v));
    std::int64_t newRel = v;
    std::int64_t oldRel = totalExp;
    // Below the first row no row was passed: the experience is the total itself.
    if (player_level_up::Ptr first = Row(1); first && std::int64_t{first->total_exp} <= v) {
        player_level_up::Ptr prev = player_level_up::GetById("player_level_" + std::to_string(playerLevel));
        if (prev) {
            // Both values count from the start of the new level, so the old one can be negative
            // after a level-up. With level 2 starting at 100, going from 80 to 120 reports -20 to
            // 20.
            newRel = v - prev->total_exp;
            oldRel = totalExp - prev->total_exp;
        } else {
            orn::Logger::LogError("prevLvConfig is null. level: {0}", playerLevel);
        }
    }
    totalExp = v;
    experience = newRel;
    Raise(GGE::ECONOMY_PLAYER_EXP_CHANGED, oldRel, newRel);
}

std::int64_t UserEconomyModel::GetExpLimit(std::int32_t level) {
    player_level_up::Ptr a = Row(level);
    // The sum is 64-bit so that the highest int32 level can't overflow. Rows starting at 100 and
    // 250 give 150.
    player_level_up::Ptr b = Row(std::int64_t{level} + 1);
    if (!a || !b) return -1;
    return std::int64_t{b->total_exp} - a->total_exp;
}

void UserEconomyModel::GetLocalPlayerExpProgress(std::int32_t& current, std::int32_t& span) const {
    current = Saturate("experience", experience);
    span = Saturate("exp limit", GetExpLimit(playerLevel));
}

player_level_up::Ptr UserEconomyModel::GetLvConfig(std::int32_t level) {
    player_level_up::Ptr r = Row(level);
    if (!r) orn::Logger::LogWarning("Fail to get level config. Level : {0}", level);
    return r;
}

player_level_up::Ptr UserEconomyModel::GetLvConfigByTotalExp(std::int32_t totalExp) {
    player_level_up::Ptr best;
    const std::size_t rows = player_level_up::dic().size();
    // Bounded by the table size, unlike LevelOf, because GetLvConfig warns about a missing row and
    // a walk past the last one would log each time.
    for (std::size_t n = 1; n <= rows; ++n) {
        player_level_up::Ptr r = GetLvConfig(static_cast<std::int32_t>(n));
        if (!r || totalExp < r->total_exp) break;
        best = std::move(r);
    }
    return best;
}

void UserEconomyModel::GetExpProgressByTotalExp(std::int32_t totalExp, std::int32_t& current,
                                                std::int32_t& span) {
    player_level_up::Ptr r = GetLvConfigByTotalExp(totalExp);
    if (!r) {
        // Below the first row: level 1, and the experience is the total.
        current = totalExp;
        span = Saturate("exp limit", GetExpLimit(1));
        return;
    }
    // With rows starting at 100 and 250, a total of 120 gives 20 of 150. At the top level the
    // lookup of the next row logs its warning and the span is -1.
    current = Saturate("experience", std::int64_t{totalExp} - r->total_exp);
    player_level_up::Ptr next = GetLvConfig(Saturate("level", std::int64_t{r->level} + 1));
    span = next ? Saturate("exp limit", std::int64_t{next->total_exp} - r->total_exp) : -1;
}

} // namespace skarn
