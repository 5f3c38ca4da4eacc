#pragma once
// The numbers the screens show, from the inventory's "resource" records: level, experience within the
// level, gold, diamonds and rank-battle points; and the last level-up the server reported. ID
// "UserEconomyModel"; main thread only.
// - Each change raises an EconomyChangedEvent on the model's own bus, in the order level, experience, gold,
//   diamonds, rank points. Setting LevelUpData raises "GameGeneralEvents.USER_LEVEL_UP" on the game bus.
// - Level arithmetic is 64-bit; values handed out as int32 saturate with "economy value saturated:".
// - Below the first level row the level is 1 and the experience is the total.
// - Registering fills it from the log-in data's inventory; the held total starts at -1, so the first
//   refresh always raises the experience event.
#include <cstdint>
#include <optional>
#include <string>

#include "framework/core/app/Modules.h"
#include "framework/core/containers/OrderedMap.h"
#include "framework/core/events/EventMgr.h"
#include "game/data/Tables.h"
#include "game/economy/UserInventoryModel.h"
#include "game/rooms/RoomSeams.h"
#include "game/social/user/UserSeams.h"
#include "protocol/item_store.pb.h"

namespace skarn {

class EconomyChangedEvent : public orn::Event {
public:
    EconomyChangedEvent(std::string name, std::int64_t oldValue, std::int64_t newValue)
        : orn::Event(std::move(name)), OldValue(oldValue), NewValue(newValue) {}
    std::int64_t OldValue;
    std::int64_t NewValue;
};

class UserEconomyModel : public orn::Model, public IRankPointSource, public IExpProgressSource {
public:
    std::string ID() const override { return "UserEconomyModel"; }
    void OnStart() override;

    std::int32_t PlayerLevel() const { return playerLevel; }
    // Experience within the current level.
    std::int64_t Experience() const { return experience; }
    std::int64_t TotalExp() const { return totalExp; }
    std::int64_t Gold() const { return gold; }
    std::int64_t HardCurrency() const { return hardCurrency; }
    std::int64_t RankBattlePoint() const override { return rankBattlePoint; }

    const std::optional<proto::UserLevelUp>& LevelUpData() const { return levelUpData; }
    const std::optional<proto::UserLevelUp>& GetLevelUpData() const { return levelUpData; }
    // Stores it; a level-up (not a clearing) raises USER_LEVEL_UP with it as the body.
    void SetLevelUpData(std::optional<proto::UserLevelUp> data);

    // Files the "resource" records (the caller's objects) and refreshes every value; null does nothing.
    void FilterAndUpdateRedeemers(const RedeemerChangeBody* list);

    // Experience from the start of `level` to the start of the next, or -1.
    static std::int64_t GetExpLimit(std::int32_t level);
    // (experience within the level, span of the level), saturated to int32.
    void GetLocalPlayerExpProgress(std::int32_t& current, std::int32_t& span) const override;
    // The row of `level`; none with "Fail to get level config. Level : <level>".
    static player_level_up::Ptr GetLvConfig(std::int32_t level);
    // The row of the level `totalExp` reaches, or none.
    static player_level_up::Ptr GetLvConfigByTotalExp(std::int32_t totalExp);
    // (experience within the level reached, span of that level or -1 at the top).
    static void GetExpProgressByTotalExp(std::int32_t totalExp, std::int32_t& current, std::int32_t& span);

private:
    void Refresh();
    std::int64_t ValueOf(const char* id) const;
    void SetLevel(std::int32_t v);
    void SetExp(std::int64_t total);
    void SetPlain(std::int64_t& field, std::int64_t v, std::string_view event);
    void Raise(std::string_view event, std::int64_t oldValue, std::int64_t newValue);

    std::int32_t playerLevel = 1;
    std::int64_t experience = 0;
    std::int64_t totalExp = -1;
    std::int64_t gold = 0;
    std::int64_t hardCurrency = 0;
    std::int64_t rankBattlePoint = 0;
    std::optional<proto::UserLevelUp> levelUpData;
    orn::OrderedMap<std::string, std::shared_ptr<const RedeemerData>> redeemerDict;
};

} // namespace skarn
