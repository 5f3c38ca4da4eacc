/*
 * Turns the weekly schedule into the list of maps on now or coming next. Rebuild stores the
 * accepted items per match mode, and InitLoginData supplies a week start that may be weeks old.
 * GetCurMapData moves that start to the current week, picks one item per mode, joins it with the
 * table rows and the trophy time, and sorts the result. MapIdAt indexes a newly built list, so a
 * slot can name another map once the rotation moves on.
 */
#include "game/rooms/MapScheduleModel.h"

#include <algorithm>
#include <limits>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/math/CheckedNumbers.h"
#include "framework/net/http/ServerTimeService.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/config/LoginModel.h"
#include "game/rooms/RankBattleModel.h"
#include "game/services/ServiceHelper.h"

namespace skarn {

namespace {

orn::GameMgr* Gm() {
    orn::App* app = orn::App::Instance();
    return app ? app->GetGameMgr() : nullptr;
}

struct Entry {
    GameMapData data;
    game_mode::Ptr mode;
};

} // namespace

std::int64_t MapScheduleModel::WeekRemainder(std::int64_t now, std::int64_t weekStart) {
    if (const auto diff = orn::CheckedSub(now, weekStart)) return *diff % SECONDS_A_WEEK;
    // The difference does not fit: the same remainder, with its sign, from the parts reduced first.
    std::int64_t m = (now % SECONDS_A_WEEK - weekStart % SECONDS_A_WEEK) % SECONDS_A_WEEK;
    // First brings the remainder into 0 up to a week, then shifts it below zero if now is the
    // earlier instant. With reduced parts 5 and 10, m goes from -5 to 604795, and back to -5 only
    // when now is before weekStart.
    if (m < 0) m += SECONDS_A_WEEK;
    if (now < weekStart && m != 0) m -= SECONDS_A_WEEK;
    return m;
}

void MapScheduleModel::InitLoginData() {
    orn::GameMgr* gm = Gm();
    const LoginModel* login = gm ? gm->GetModel<LoginModel>() : nullptr;
    if (login == nullptr) return;
    WeekStartTime = login->LoginData.weekstarttime();
}

void MapScheduleModel::Rebuild(const proto::MapConfResp& resp) {
    MapSchedule.clear();
    for (const proto::MapSchedule& schedule : resp.schedulelist()) {
        std::vector<proto::MapScheduleItem> items;
        for (const proto::MapScheduleItem& item : schedule.items()) {
            // An hour outside the week would put a waiting entry's start in the past.
            if (item.start() < 0 || item.start() >= HOURS_A_WEEK || item.duration() < 0) {
                orn::Logger::LogWarning("schedule item outside the week refused:{0},{1},{2},{3}",
                                        schedule.matchmode(), item.mapid(), item.start(), item.duration());
                continue;
            }
            items.push_back(item);
        }
        // A mode listed twice keeps its last list. A mode whose items were all refused is stored
        // empty, and GetCurMapData skips it.
        MapSchedule.insert_or_assign(schedule.matchmode(), std::move(items));
    }
    // Emitted last, so that listeners find the complete schedule.
    EventMgr().EmitEvent(orn::GeneralEvent(std::string(orn::GameGeneralEvents::MAP_SCHEDULE_DATA_CHANGED)));
}

std::vector<GameMapData> MapScheduleModel::GetCurMapData() {
    std::vector<GameMapData> result;
    const orn::ServerTimeService* time = ServiceHelper::serverTimeService();
    if (time == nullptr) {
        orn::Logger::LogError("no server time for the map schedule");
        return result;
    }
    const std::int64_t now = time->CurrentTimestamp();
    // Whatever the two instants, the week start moves by whole weeks without overflow; the hours added to it
    // later stay in range.
    if (now > std::numeric_limits<std::int64_t>::max() - 4 * SECONDS_A_WEEK ||
        now < std::numeric_limits<std::int64_t>::min() + 4 * SECONDS_A_WEEK) {
        orn::Logger::LogError("server time out of range for the map schedule:{0}", now);
        return result;
    }
    const std::int64_t r = WeekRemainder(now, WeekStartTime);
    // Two weeks and 5400 seconds after the old start, r is 5400: the start moves forward two weeks
    // and hour becomes 1.5. If now lies before the start, r is zero or negative, and a negative
    // hour makes the first item with a duration the waiting one.
    WeekStartTime = now - r;
    const float hour = static_cast<float>(r) / 3600.0f;

    const RankBattleModel* rank = nullptr;
    if (orn::GameMgr* gm = Gm()) rank = gm->GetModel<RankBattleModel>();

    std::vector<Entry> entries;
    for (const auto& [mode, items] : MapSchedule) {
        if (items.empty()) continue;
        const std::size_t n = items.size();
        GameMapData d;
        bool found = false;
        std::size_t i = 0;
        for (; i < n; ++i) {
            const proto::MapScheduleItem& item = items[i];
            if (item.duration() == 0) continue;
            const std::int64_t start = item.start();
            // An item is cut off at the end of the week: start 160 with duration 20 ends at hour
            // 168, not 180. The end hour itself is excluded, so back-to-back items do not overlap.
            const std::int64_t end = std::min<std::int64_t>(HOURS_A_WEEK, start + item.duration());
            if (static_cast<float>(start) <= hour && hour < static_cast<float>(end)) {
                d.MapID = item.mapid();
                d.IsActive = true;
                d.StartTime = WeekStartTime + start * SECONDS_AN_HOUR;
                d.EndTime = WeekStartTime + end * SECONDS_AN_HOUR;
                found = true;
                break;
            }
            // Stopping at the first later item relies on ascending start hours; Rebuild keeps the
            // order it receives. The index left in i is the next item.
            if (hour < static_cast<float>(start)) break;
        }
        if (!found) {
            // When the scan ran off the end, i equals n and the first item of next week is taken:
            // with n = 3 and i = 3, that is items[0] one week on. Otherwise the week is 0.
            const proto::MapScheduleItem& next = items[i % n];
            const std::int64_t week = static_cast<std::int64_t>(i / n);
            d.MapID = next.mapid();
            d.IsActive = false;
            d.StartTime =
                WeekStartTime + std::int64_t{next.start()} * SECONDS_AN_HOUR + week * SECONDS_A_WEEK;
            d.EndTime = d.StartTime + std::int64_t{next.duration()} * SECONDS_AN_HOUR;
            // A waiting entry starts ahead: its countdown must not end at once.
            if (d.StartTime <= now) {
                d.StartTime += SECONDS_A_WEEK;
                d.EndTime += SECONDS_A_WEEK;
            }
        }
        const map_list::Ptr map = map_list::GetById(d.MapID);
        game_mode::Ptr gameMode = map ? game_mode::GetById(map->game_mode) : nullptr;
        if (!gameMode) {
            orn::Logger::LogWarning("schedule map without table row:{0}", d.MapID);
            continue;
        }
        // A mode row implies a map row, so map is not null here. The trophy counts only if won
        // within this entry's own period, end excluded; one from an earlier period does not.
        const std::int64_t trophyAt = rank ? rank->GetTrophyAt(map->game_mode) : 0;
        d.IsGetTrophy = d.StartTime <= trophyAt && trophyAt < d.EndTime;
        entries.push_back({std::move(d), std::move(gameMode)});
    }

    // Active maps come first, then lower priority values; equal entries keep the schedule's order.
    // Practice slots index this order.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.data.IsActive != b.data.IsActive) return a.data.IsActive;
        return a.mode->priority < b.mode->priority;
    });
    result.reserve(entries.size());
    for (Entry& e : entries)
        result.push_back(std::move(e.data));
    return result;
}

std::optional<std::string> MapScheduleModel::MapIdAt(std::int32_t slot) {
    std::vector<GameMapData> list = GetCurMapData();
    if (slot < 0 || static_cast<std::size_t>(slot) >= list.size()) {
        orn::Logger::LogWarning("practice slot out of range:{0}", slot);
        return std::nullopt;
    }
    return std::move(list[static_cast<std::size_t>(slot)].MapID);
}

} // namespace skarn
