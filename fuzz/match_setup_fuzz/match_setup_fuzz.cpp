// Hostile match log-ins against the battle fixture tables: a log-in either decodes into a set-up whose map
// elements all lie within the map's tiles and whose actor ids are all distinct, or is refused; nothing
// escapes, nothing loops past the map.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unordered_set>

#include "framework/core/log/Logger.h"
#include "game/battle/flow/BattleMapData.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/map/MapModel.h"
#include "game/battle/map/NetOptimizeHelper.h"
#include "game/battle/map/TileHelper.h"
#include "platform/engine/host/Host.h"
#include "protocol/stage_setup.pb.h"
#include "tests/support/battle/BattleTables.h"

namespace {

struct World {
    eng::Host* host = nullptr;
    skarn::test::BattleTables* tables = nullptr;
    skarn::MapModel layouts;
    World() {
        orn::Logger::Init(orn::Logger::LogLevel::None, orn::Logger::LogTraceType::None);
        eng::HostConfig c;
        c.rootDir = (std::filesystem::temp_directory_path() / "match_setup_fuzz").string();
        c.fastClock = true;
        host = new eng::Host(c);
        tables = new skarn::test::BattleTables();
        layouts.Rebuild(skarn::test::BattleTables::MapConf());
    }
};

World& TheWorld() {
    static World* w = new World();
    return *w;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    World& w = TheWorld();
    proto::SCBattleMatchLogin login;
    if (!login.ParseFromArray(data, static_cast<int>(size))) return 0;
    const auto& info = login.matchinfo();
    skarn::NetOptimizeHelper::SetMapId(info.mapid());
    skarn::NetOptimizeHelper::SetGridInfo(skarn::GridInfo(info.grid()));
    skarn::TileHelper::SetStaticParamsBy(info.mapid());
    auto setUp = skarn::BattleMapData::Deserialize(info, &w.layouts);
    if (!setUp) return 0;
    if (!setUp->config || setUp->config->width <= 0 || setUp->config->height <= 0) std::abort();
    for (const auto& e : setUp->mapElementDatas) {
        if (!e.TileRect.IsInside(setUp->config->width, setUp->config->height)) std::abort();
        // A per-tile walk, as the map elements do, is bounded by the map.
        std::int64_t tiles = 0;
        for (std::int64_t x = e.TileRect.LB.x; x <= e.TileRect.RT.x; ++x)
            for (std::int64_t y = e.TileRect.LB.y; y <= e.TileRect.RT.y; ++y)
                ++tiles;
        if (tiles > std::int64_t(setUp->config->width) * setUp->config->height) std::abort();
    }
    // One actor per id: a tank, map actor or ball sharing one would be freed under the lists naming it.
    std::unordered_set<std::string> ids;
    for (const auto& p : setUp->playerDatas)
        if (!ids.insert(std::to_string(p.actorId)).second) std::abort();
    for (const auto& e : setUp->mapElementDatas)
        if (!ids.insert(e.ActorId).second) std::abort();
    if (setUp->ballData && !ids.insert(std::to_string(setUp->ballData->ActorId)).second) std::abort();
    skarn::BattleModel model;
    model.UpdateMapData(setUp);
    model.UpdateLocalPlayerId(login.playerid());
    (void)model.GetCampIndexCount(1);
    (void)model.LoadingPercentOf(login.playerid());
    (void)model.GetGemScoreByCamp(2);
    for (const auto& p : setUp->playerDatas)
        (void)model.GetCasterIdBySkillId(p.skills.empty() ? 0 : p.skills.front().SkillId);
    return 0;
}
