/*
 * Turns the match set-up message into the data the battle works from. BattleMapData::Deserialize
 * first checks the map row, cell size, grid and actor ids, and returns null at the first failure,
 * before anything is built. It then converts players, map actors and the ball through their own
 * Deserialize methods, leaving out single map actors that do not fit the map. Tile details come
 * from the given layouts or, without them, from those of BattleHelper.
 */
#include "game/battle/flow/BattleMapData.h"

#include <unordered_set>

#include "framework/core/log/Logger.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/map/NetOptimizeHelper.h"
#include "game/data/KVConfTable.h"
#include "protocol/stage_setup.pb.h"
#include "protocol/stage_snapshot.pb.h"

namespace skarn {

namespace {

const MapModel* Layouts(const MapModel* given) {
    return given ? given : BattleHelper::MapLayouts();
}

// Returns a copy, so the element data does not depend on the layouts staying alive. Missing
// layouts, an unknown map and an empty position all give nullopt.
std::optional<MapTile> LayoutTile(const MapModel* layouts, const std::string& mapId, orn::Int2 lb) {
    if (!layouts) return std::nullopt;
    auto it = layouts->Maps.find(mapId);
    if (it == layouts->Maps.end()) return std::nullopt;
    const MapTile* t = MapInfoV2Helper::GetMapTile(it->second, lb.x, lb.y);
    return t ? std::optional<MapTile>(*t) : std::nullopt;
}

// Returns null so that a failed check can log and leave in one statement.
std::shared_ptr<BattleMapData> Refuse(const std::string& reason) {
    orn::Logger::LogError("bad match set-up: {0}", reason);
    return nullptr;
}

// The first id the set-up gives two actors (tanks, map actors, ball), if any: the scene keeps one actor per
// id, and the second would be built, started and freed under the managers that listed it.
std::optional<std::int32_t> RepeatedId(const proto::BattleMatchInfo& info) {
    // One set serves all three groups, so a tank and the ball sharing id 7 clash just as two tanks
    // would.
    std::unordered_set<std::int32_t> seen;
    for (const auto& p : info.players())
        if (!seen.insert(p.actorid()).second) return p.actorid();
    for (const auto& a : info.mapactors())
        if (!seen.insert(a.actorid()).second) return a.actorid();
    if (info.has_ball() && !seen.insert(info.ball().actorid()).second) return info.ball().actorid();
    return std::nullopt;
}

} // namespace

BattlePlayerData BattlePlayerData::Deserialize(const proto::BattlePlayer& m) {
    BattlePlayerData p;
    p.skills.reserve(static_cast<std::size_t>(m.skills_size()));
    for (const auto& s : m.skills())
        p.skills.push_back({s.skillid(), s.skillconfid(), s.skilllevel()});
    p.actorId = m.actorid();
    p.carId = m.carid();
    p.camp = m.camp();
    p.campIndex = m.campindex();
    p.spawnPostion = NetOptimizeHelper::UnTranslate3D(m.spawncenter());
    // Drops whatever z the message carried, so each player spawns at z 0.
    p.spawnPostion.z = 0;
    p.spawnForward = NetOptimizeHelper::UnTranslateForward3D(m.spawnforward());
    // An AI player starts as fully loaded, any other at 0.
    p.loadingPercent = m.isai() ? 100.0f : 0.0f;
    p.skin.Skin = m.skin().skin();
    p.paint.Paint = m.paint().paint();
    p.uid = m.uid();
    p.maxHp = m.maxhp();
    p.gemScore = 0;
    return p;
}

// No match gives a default-built record rather than an error, so the caller has to check what it
// received.
SkillData BattlePlayerData::GetSkillData(std::int32_t skillId) const {
    for (const auto& s : skills)
        if (s.SkillId == skillId) return s;
    return {};
}

// Config id and level must both match; the same skill at another level is not returned.
SkillData BattlePlayerData::GetSkillData(const std::string& skillConfId, std::int32_t skillLevel) const {
    for (const auto& s : skills)
        if (s.SkillConfId == skillConfId && s.SkillLevel == skillLevel) return s;
    return {};
}

// The sum is taken in 64 bits so it cannot overflow before it is clamped. A score of 3 changed by
// -5 gives -2, which is logged and stored as 0; 2147483647 plus 1 stays at 2147483647.
void BattlePlayerData::ChangeGemScore(std::int32_t change) {
    const std::int64_t next = static_cast<std::int64_t>(gemScore) + change;
    if (next < 0) {
        orn::Logger::LogError("gem score is less then zero");
        gemScore = 0;
        return;
    }
    gemScore = SaturateToInt32(next);
}

BattleMapElementData BattleMapElementData::Deserialize(const proto::BattleMapActorInfo& m,
                                                       const std::string& mapId, const MapModel* layouts) {
    BattleMapElementData e;
    e.ActorId = std::to_string(m.actorid());
    e.TileRect = skarn::TileRect(m.rect());
    // The tile is looked up by the rect's LB corner alone, whatever the rect's size.
    e.TileInfo = LayoutTile(Layouts(layouts), mapId, e.TileRect.LB);
    // This message carries only the maximum, so the element starts at full health.
    e.HP = e.MAX_HP = static_cast<float>(m.maxhp());
    return e;
}

BattleMapElementData BattleMapElementData::Deserialize(const proto::BattleBarrierInfo& m,
                                                       const std::string& mapId, const MapModel* layouts) {
    BattleMapElementData e;
    e.ActorId = std::to_string(m.actorid());
    e.TileRect = skarn::TileRect(m.rect());
    e.TileInfo = LayoutTile(Layouts(layouts), mapId, e.TileRect.LB);
    // A barrier message carries its current health beside the maximum, so a damaged barrier keeps
    // its damage.
    e.HP = static_cast<float>(m.hp());
    e.MAX_HP = static_cast<float>(m.maxhp());
    return e;
}

BattleBallData BattleBallData::Deserialize(const proto::BattleBall& m) {
    BattleBallData b;
    b.ActorId = m.actorid();
    b.RespawnPos = NetOptimizeHelper::UnTranslate3D(m.center());
    b.RespawnForward = NetOptimizeHelper::UnTranslateForward3D(m.forward());
    return b;
}

// One shared constant instance, built on first use, for callers that need a reference when there
// is no match data.
const BattleMapData& BattleMapData::Null() {
    static const BattleMapData n;
    return n;
}

bool BattleMapData::IsTutorial() const {
    // The null test lets this be asked of default-built data, which has no config and answers
    // false.
    return config && config->game_mode == "game_mode_tutorial";
}

std::shared_ptr<BattleMapData> BattleMapData::Deserialize(const proto::BattleMatchInfo& info,
                                                          const MapModel* layouts) {
    const auto& dic = map_list::dic();
    auto row = dic.find(info.mapid());
    if (row == dic.end() || !row->second) return Refuse("unknown map id " + info.mapid());
    const float cell = KVConfTable::Conf()->map_conf.cell_size;
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    if (!(cell > 0)) return Refuse("no map_conf cell_size");
    const map_list::Ptr config = row->second;
    if (config->width <= 0 || config->height <= 0) return Refuse("empty map " + info.mapid());
    const GridInfo grid(info.grid());
    const double mapW = static_cast<double>(config->width) * cell;
    const double mapH = static_cast<double>(config->height) * cell;
    // The grid must reach at least as far as the map on both axes. A map 40 cells wide with a cell
    // size of 1.5 needs 60, so 119 grid steps of 0.5, which reach 59.5, are refused.
    if (!grid.IsUsable() || grid.DWidth * static_cast<double>(grid.Dxy) < mapW ||
        grid.DHeight * static_cast<double>(grid.Dxy) < mapH)
        return Refuse("grid does not cover the map");
    // Tank moves are 2-byte offsets into the (2·Scope+1)² square: a larger square cannot be addressed.
    constexpr std::int32_t MAX_SCOPE = 127;
    // Scope 127 gives 255 × 255 = 65025 cells, which two bytes can number; 128 would give 257 ×
    // 257 = 66049, beyond their 65536 values.
    if (grid.Scope < 0 || grid.Scope > MAX_SCOPE) return Refuse("grid scope " + std::to_string(grid.Scope));
    // Runs on the raw message, so it also counts map actors that the rect test below would leave
    // out.
    if (const auto id = RepeatedId(info)) return Refuse("repeated actor id " + std::to_string(*id));

    auto d = std::make_shared<BattleMapData>();
    d->playerDatas.reserve(static_cast<std::size_t>(info.players_size()));
    for (const auto& p : info.players())
        d->playerDatas.push_back(BattlePlayerData::Deserialize(p));
    const MapModel* l = Layouts(layouts);
    for (const auto& a : info.mapactors()) {
        BattleMapElementData e = BattleMapElementData::Deserialize(a, info.mapid(), l);
        // A bad rect costs only this element, not the match; it is logged and the loop goes on.
        if (!e.TileRect.IsInside(config->width, config->height)) {
            orn::Logger::LogError("bad map actor rect: {0}", e.ActorId);
            continue;
        }
        d->mapElementDatas.push_back(std::move(e));
    }
    // Without a ball in the message, ballData keeps its default.
    if (info.has_ball()) d->ballData = BattleBallData::Deserialize(info.ball());
    d->mapId = info.mapid();
    d->config = config;
    d->width = static_cast<float>(mapW);
    d->height = static_cast<float>(mapH);
    d->sceneName = config->scene;
    d->gameModeParams = BattleGameModeParams::Parse(config->game_mode_params);
    return d;
}

} // namespace skarn
