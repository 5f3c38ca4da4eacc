#include "game/rooms/MapScheduleModel.h"

#include <algorithm>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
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

void MapScheduleModel::InitLoginData() {
    orn::GameMgr* gm = Gm();
    const LoginModel* login = gm ? gm->GetModel<LoginModel>() : nullptr;
    if (login == nullptr) return;
    WeekStartTime = login->LoginData.weekstarttime();
}

void MapScheduleModel::Rebuild(const proto::MapConfResp& resp) {
    MapSchedule.clear();
    for (const proto::MapSchedule& schedule : resp.schedulelist()) {
        MapSchedule.insert_or_assign(
            schedule.matchmode(),
            std::vector<proto::MapScheduleItem>(schedule.items().begin(), schedule.items().end()));
    }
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
    const std::int64_t r = (now - WeekStartTime) % SECONDS_A_WEEK;
    WeekStartTime = now - r;
    const float hour = static_cast<float>(now - WeekStartTime) / 3600.0f;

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
            const std::int64_t end = std::min<std::int64_t>(HOURS_A_WEEK, start + item.duration());
            if (static_cast<float>(start) <= hour && hour < static_cast<float>(end)) {
                d.MapID = item.mapid();
                d.IsActive = true;
                d.StartTime = WeekStartTime + start * SECONDS_AN_HOUR;
                d.EndTime = WeekStartTime + end * SECONDS_AN_HOUR;
                found = true;
                break;
            }
            if (hour < static_cast<float>(start)) break;
        }
        if (!found) {
            const proto::MapScheduleItem& next = items[i % n];
            const std::int64_t week = static_cast<std::int64_t>(i / n);
            d.MapID = next.mapid();
            d.IsActive = false;
            d.StartTime =
                WeekStartTime + std::int64_t{next.start()} * SECONDS_AN_HOUR + week * SECONDS_A_WEEK;
            d.EndTime = d.StartTime + std::int64_t{next.duration()} * SECONDS_AN_HOUR;
        }
        const map_list::Ptr map = map_list::GetById(d.MapID);
        game_mode::Ptr gameMode = map ? game_mode::GetById(map->game_mode) : nullptr;
        if (!gameMode) {
            orn::Logger::LogWarning("schedule map without table row:{0}", d.MapID);
            continue;
        }
        const std::int64_t trophyAt = rank ? rank->GetTrophyAt(map->game_mode) : 0;
        d.IsGetTrophy = d.StartTime <= trophyAt && trophyAt < d.EndTime;
        entries.push_back({std::move(d), std::move(gameMode)});
    }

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
