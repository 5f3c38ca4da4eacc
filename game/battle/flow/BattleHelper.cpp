/*
 * Answers battle questions by going from the app to the game manager, then to the match model or
 * the scene manager, and doing arithmetic on what is found there. The map is centred on the world
 * origin while paint cells are counted from its lowest corner, so the grid functions share one
 * column count and one shift of minus half the map size. A cell is half a unit wide, which makes
 * two cells per unit of map. Sizes drop to 0 without a map, so functions that divide by a size
 * test it first.
 */
#include "game/battle/flow/BattleHelper.h"

#include <algorithm>
#include <cmath>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/math/CheckedNumbers.h"
#include "framework/core/math/ValueExtension.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/IBattleStage.h"
#include "game/battle/map/MapModel.h"
#include "game/battle/map/NetOptimizeHelper.h"
#include "game/battle/map/TileHelper.h"
#include "game/data/ColorText.h"
#include "game/data/KVConfTable.h"
#include "game/data/Tables.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/ui/Texture2D.h"
#include "protocol/misc.pb.h"

namespace skarn {

namespace {
// The app itself can be absent, so callers test the result before going on to models or scenes.
orn::GameMgr* Gm() {
    orn::App* app = orn::App::Instance();
    return app ? app->GetGameMgr() : nullptr;
}
std::int32_t RoundToInt(double v) {
    return SaturateToInt32(static_cast<std::int64_t>(std::nearbyint(v)));
}
} // namespace

// The cast is checked at run time, so a model of another type under this id also gives null.
BattleModel* BattleHelper::Model() {
    orn::GameMgr* gm = Gm();
    return gm ? dynamic_cast<BattleModel*>(gm->GetModel(BattleModel::MODEL_ID)) : nullptr;
}

MapModel* BattleHelper::MapLayouts() {
    orn::GameMgr* gm = Gm();
    return gm ? dynamic_cast<MapModel*>(gm->GetModel(MapModel::MODEL_ID)) : nullptr;
}

IBattleStage* BattleHelper::Stage() {
    orn::GameMgr* gm = Gm();
    return gm ? gm->SceneMgr().GetStage<IBattleStage>() : nullptr;
}

phxWorld* BattleHelper::PhxWorld() {
    IBattleStage* s = Stage();
    return s ? s->PhxWorld() : nullptr;
}

orn::Actor* BattleHelper::LocalPlayerActor() {
    orn::GameMgr* gm = Gm();
    BattleModel* m = Model();
    return gm && m ? gm->SceneMgr().GetActor(static_cast<std::int64_t>(m->LocalPlayerId)) : nullptr;
}

// Empty in three cases: no map data, a map id without a table row, or a row whose pointer is null.
std::string BattleHelper::GetGameMode() {
    BattleModel* m = Model();
    if (!m || !m->MapData) return {};
    const auto& dic = map_list::dic();
    auto it = dic.find(m->MapData->mapId);
    return it == dic.end() || !it->second ? std::string() : it->second->game_mode;
}

float BattleHelper::GetMapRadiusH() {
    BattleModel* m = Model();
    return m && m->MapData ? m->MapData->width * 0.5f : 0.0f;
}

float BattleHelper::GetMapRadiusV() {
    BattleModel* m = Model();
    return m && m->MapData ? m->MapData->height * 0.5f : 0.0f;
}

std::optional<std::array<eng::Vector3, 4>> BattleHelper::GetMapCornerWithOffset(float offset) {
    BattleModel* m = Model();
    if (!m || !m->MapData) return std::nullopt;
    const float w = m->MapData->width, h = m->MapData->height;
    const float k = h != 0 ? w / h : 0;
    return std::array<eng::Vector3, 4>{eng::Vector3(-w / 2 - k * offset, 0, -h / 2 - offset),
                                       eng::Vector3(w / 2 + k * offset, 0, -h / 2 - offset),
                                       eng::Vector3(-w / 2 - k * offset, 0, h / 2 + offset),
                                       eng::Vector3(w / 2 + k * offset, 0, h / 2 + offset)};
}

// Added to a position measured from the map's lowest corner, this gives the position around the
// centre. A 60 by 40 map yields (-30, -20).
eng::Vector2 BattleHelper::GetOffsetClientToServerGrid() {
    return {-GetMapRadiusH(), -GetMapRadiusV()};
}
// The first doubling turns the radius back into the width, the second counts two cells per unit: a
// width of 60 gives 120 columns.
std::int32_t BattleHelper::GetGridXNumber() {
    return RoundToInt(GetMapRadiusH() * 2.0 * 2.0);
}
std::int32_t BattleHelper::GetGridYNumber() {
    return RoundToInt(GetMapRadiusV() * 2.0 * 2.0);
}
std::int32_t BattleHelper::GetGridXNumber(float width, float) {
    return RoundToInt(width * 0.5 * 2.0 * 2.0);
}
// Only the last argument enters the result; the other three are ignored.
std::int32_t BattleHelper::GetGridYNumber(float, float, float, float height) {
    return RoundToInt(height * 0.5 * 2.0 * 2.0);
}
// Cells are numbered row by row: with 120 columns, cell (5, 2) is 5 + 2 * 120 = 245. The sum is
// done in 64 bits so that it saturates instead of overflowing. x is not range-checked, so x = 120
// in row 2 gives the same index as x = 0 in row 3.
std::int32_t BattleHelper::GetGridIndexByMeshPos(std::int32_t x, std::int32_t y) {
    return SaturateToInt32(static_cast<std::int64_t>(x) + static_cast<std::int64_t>(y) * GetGridXNumber());
}
std::int32_t BattleHelper::GetGridIndexByMeshPos(std::int32_t x, std::int32_t y, float width, float height) {
    return SaturateToInt32(static_cast<std::int64_t>(x) +
                           static_cast<std::int64_t>(y) * GetGridXNumber(width, height));
}

// Reverses the row-by-row numbering: with 120 columns, 245 gives (5, 2). The check on n prevents a
// division by zero without a map; its (0, 0) looks the same as the first cell.
eng::Vector2 BattleHelper::GetMeshPosByGridIndex(std::int32_t gridIndex) {
    const std::int32_t n = GetGridXNumber();
    if (n <= 0) return {0, 0};
    return {static_cast<float>(gridIndex % n), static_cast<float>(gridIndex / n)};
}

// Halves the cell position to get units, then shifts it to the centred map. On a 60 by 40 map,
// cell (5, 2) spans -27.5 to -27 across and -19 to -18.5 along the other axis.
eng::Rect BattleHelper::GetEngineRectByGridIndex(std::int32_t gridIndex) {
    const eng::Vector2 m = GetMeshPosByGridIndex(gridIndex);
    const eng::Vector2 o = GetOffsetClientToServerGrid();
    return eng::Rect::MinMaxRect(m.x * 0.5f + o.x, m.y * 0.5f + o.y, (m.x + 1) * 0.5f + o.x,
                                 (m.y + 1) * 0.5f + o.y);
}

// Finds the cell's centre as the mean of its two edges, then steps back a quarter unit. Whole
// positions give the same rectangle as the index version; fractional ones give a cell-sized
// rectangle lying between cells.
eng::Rect BattleHelper::GetEngineRectByMesh(eng::Vector2 meshPos) {
    const eng::Vector2 o = GetOffsetClientToServerGrid();
    const float cx = (meshPos.x * 0.5f + (meshPos.x + 1) * 0.5f) / 2 + o.x;
    const float cy = (meshPos.y * 0.5f + (meshPos.y + 1) * 0.5f) / 2 + o.y;
    return {cx - 0.25f, cy - 0.25f, 0.5f, 0.5f};
}

std::int32_t BattleHelper::TexXYToInitMeshGrid(std::int32_t x, std::int32_t y, std::int32_t w,
                                               std::int32_t h) {
    // Dividing by w - 1 makes the first texel 0 and the last one 1; a texture one texel wide would
    // divide by zero, so it gets 0. With 101 texels and 120 columns, x = 50 gives 0.5 and column
    // 60.
    const double u = w > 1 ? std::clamp(static_cast<double>(x) / (w - 1), 0.0, 1.0) : 0.0;
    const double v = h > 1 ? std::clamp(static_cast<double>(y) / (h - 1), 0.0, 1.0) : 0.0;
    return GetGridIndexByMeshPos(FloorToInt32(u * GetGridXNumber()), FloorToInt32(v * GetGridYNumber()));
}

// Grows `rect` to the smallest rectangle holding both it and the cell. Its incoming value counts,
// so the caller has to start it from an area that belongs in the result.
void BattleHelper::UnwrapMeshGrid(std::int32_t gridIndex, eng::Rect& rect) {
    const eng::Rect cell = GetEngineRectByGridIndex(gridIndex);
    rect = eng::Rect::MinMaxRect(std::min(rect.xMin(), cell.xMin()), std::min(rect.yMin(), cell.yMin()),
                                 std::max(rect.xMax(), cell.xMax()), std::max(rect.yMax(), cell.yMax()));
}

void BattleHelper::UnwrapMeshGrid(eng::Vector2 meshPos, eng::Rect& rect) {
    const eng::Rect cell = GetEngineRectByMesh(meshPos);
    orn::Logger::LogMsg("mesh:({0}, {1})", meshPos.x, meshPos.y);
    orn::Logger::LogMsg("gridRect:(x:{0}, y:{1}, width:{2}, height:{3})", cell.x, cell.y, cell.width,
                        cell.height);
    rect = eng::Rect::MinMaxRect(std::min(rect.xMin(), cell.xMin()), std::min(rect.yMin(), cell.yMin()),
                                 std::max(rect.xMax(), cell.xMax()), std::max(rect.yMax(), cell.yMax()));
    orn::Logger::LogMsg("unwrap:(x:{0}, y:{1}, width:{2}, height:{3})", rect.x, rect.y, rect.width,
                        rect.height);
}

orn::Int2 BattleHelper::GetTileIndex(const eng::Transform& t) {
    return TileHelper::EnginePosToTileIndex(t.position());
}

// Prefers the live actor's position and falls back to the spawn point while the actor or its scene
// object is missing. The spawn has y and z exchanged first, unlike the transform's position.
orn::Int2 BattleHelper::GetPlayerTileIndex(std::int32_t playerId) {
    orn::GameMgr* gm = Gm();
    if (gm)
        if (orn::Actor* a = gm->SceneMgr().GetActor(static_cast<std::int64_t>(playerId)); a && a->Go())
            return GetTileIndex(*a->Go()->transform());
    BattleModel* m = Model();
    if (!m) return {0, 0};
    const eng::Vector3 spawn = m->GetPlayerDataByActorId(playerId).spawnPostion;
    return TileHelper::EnginePosToTileIndex(orn::Vector3Extension::SwapYZ(spawn));
}

orn::Int2 BattleHelper::LocalPlayerTileIndex() {
    BattleModel* m = Model();
    return m ? GetPlayerTileIndex(m->LocalPlayerId) : orn::Int2{0, 0};
}

float BattleHelper::GrassVis() {
    return static_cast<float>(KVConfTable::Conf()->battle_conf.grass_vision);
}

float BattleHelper::GrassHiddenStart() {
    auto c = KVConfTable::Conf();
    return c ? c->battle_conf.grass_hidden_start_time : 0.0f;
}

float BattleHelper::GrassHiddenDuration() {
    auto c = KVConfTable::Conf();
    return c ? c->battle_conf.grass_hidden_duration : 0.0f;
}

// A duration of 0.5 gives 15 levels, as 0.5 / 0.033 is about 15.2; anything shorter than one step
// gives 0.
std::int32_t BattleHelper::GrassFadeLevels() {
    return orn::SaturateCast<std::int32_t>(std::floor(GrassHiddenDuration() / 0.033f));
}

// Sight is a square, not a circle, and its border counts. With vision 3, a source at (10, 10) sees
// (13, 7) but not (14, 10). Subtracting as double keeps far-apart tile numbers from overflowing.
bool BattleHelper::VisToTile(std::int32_t sx, std::int32_t sy, std::int32_t tx, std::int32_t ty) {
    const double vis = GrassVis();
    return std::abs(static_cast<double>(tx) - sx) <= vis && std::abs(static_cast<double>(ty) - sy) <= vis;
}

bool BattleHelper::VisToTile(const eng::Transform& source, const eng::Transform& target) {
    const orn::Int2 s = GetTileIndex(source), t = GetTileIndex(target);
    return VisToTile(s.x, s.y, t.x, t.y);
}

bool BattleHelper::VisToTile(const eng::Transform& source, std::int32_t tx, std::int32_t ty) {
    const orn::Int2 s = GetTileIndex(source);
    return VisToTile(s.x, s.y, tx, ty);
}

// Without a model every camp counts as an enemy, which matches the "red" that GetColorByCamp gives
// then.
bool BattleHelper::GetIsLocalPlayerEnemyByCamp(std::int32_t camp) {
    BattleModel* m = Model();
    return !m || camp != m->LocalPlayerData().camp;
}

eng::Vector3 BattleHelper::ProtoVector3ToEngineVector3(const proto::Vector3& v) {
    return {v.x(), v.y(), v.z()};
}
// Exchanges y and z, so (1, 2, 3) becomes (1, 3, 2). EngineVector3ToProtoPhxVector3 makes the same
// exchange, so the two undo each other and must change together.
eng::Vector3 BattleHelper::ProtoPhxVector3ToEngineVector3(const proto::Vector3& v) {
    return {v.x(), v.z(), v.y()};
}
proto::Vector3 BattleHelper::EngineVector3ToProtoPhxVector3(eng::Vector3 v) {
    proto::Vector3 p;
    p.set_x(v.x);
    p.set_y(v.z);
    p.set_z(v.y);
    return p;
}

// x is passed first, so the angle in radians is measured from the up direction, and the minus
// makes it grow anticlockwise: up gives 0, right gives -pi/2.
float BattleHelper::ScreenDirVecToWorldRotation(eng::Vector2 v) {
    return -std::atan2(v.x, v.y);
}
// The result has length 1 and equals (y, -x) scaled: up (0, 1) becomes (1, 0), right (1, 0)
// becomes (0, -1). A zero vector also gives (1, 0), so it cannot be recognised afterwards.
eng::Vector2 BattleHelper::ScreenDirVecToWorldXZDir(eng::Vector2 v) {
    const float t = ScreenDirVecToWorldRotation(v);
    return {std::cos(t), std::sin(t)};
}
float BattleHelper::WorldXZDirVecToWorldRotation(eng::Vector2 v) {
    return -std::atan2(v.x, v.y);
}
// A square dead zone: both parts must be below 0.15, so (0.14, 0.14) is ignored while (0.2, 0)
// counts.
bool BattleHelper::IsSkillDirParamIgnored(eng::Vector2 p) {
    return std::abs(p.x) < 0.15f && std::abs(p.y) < 0.15f;
}

std::string BattleHelper::GetColorByCamp(std::int32_t camp) {
    BattleModel* m = Model();
    return m && camp == m->LocalPlayerData().camp ? "blue" : "red";
}

eng::Color BattleHelper::ConvertColorString(std::string_view text) {
    std::string_view digits = text;
    if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits.remove_prefix(2);
    if (digits.empty()) return ParseColorText(text); // the error names the whole text
    return ParseColorText(digits);
}

// Picks the strongest channel: 0 blue, 1 red, 2 green. The order of the tests settles ties, so
// grey gives 0 and equal red and green above blue give 1.
std::int32_t BattleHelper::GetColorAreaByColor(eng::Color c) {
    if (c.r <= c.b && c.g <= c.b) return 0;
    if (c.r >= c.b && c.r >= c.g) return 1;
    if (c.g >= c.r && c.g >= c.b) return 2;
    return 0;
}

std::int32_t BattleHelper::GetColorAreaAtPos(float x, float z, const eng::Texture2D& texture) {
    // The larger half-size serves both axes, so the texture covers a square around the origin and
    // is not stretched on an oblong map. With 60 by 40, m is 30 and z = -20 gives v = 10 / 60.
    const double m = std::max(GetMapRadiusH(), GetMapRadiusV());
    if (!(m > 0)) return GetColorAreaByColor(texture.GetPixel(0, 0));
    const double u = std::clamp((m + x) / (2 * m), 0.0, 1.0), v = std::clamp((m + z) / (2 * m), 0.0, 1.0);
    return GetColorAreaByColor(
        texture.GetPixel(RoundToInt(u * texture.width()), RoundToInt(v * texture.height())));
}

// The first match wins. A skill without a configuration id also returns an empty string, but only
// an unknown id is logged.
std::string BattleHelper::GetSkillConfIdBySkillId(const BattlePlayerData& player, std::int32_t skillId) {
    for (const auto& s : player.skills)
        if (s.SkillId == skillId) return s.SkillConfId.value_or("");
    orn::Logger::LogError("invalid skill id");
    return {};
}

SkillData BattleHelper::GetSkillBySkillId(const BattlePlayerData& player, std::int32_t skillId) {
    for (const auto& s : player.skills)
        if (s.SkillId == skillId) return s;
    orn::Logger::LogError("invalid skill id");
    return {};
}

bool BattleHelper::IsSkillUsingAvatarPoint(std::string_view skillConfId) {
    const auto row = skill_basic::GetById(skillConfId);
    if (!row) return false;
    return std::find(row->binding_points.begin(), row->binding_points.end(), "Avatar") !=
           row->binding_points.end();
}

// Checks each placeholder's number against the argument count before formatting: "a_{0}_{1}"
// passes with two arguments and fails with one. A doubled opening brace is literal text and is
// skipped as a pair.
bool BattleHelper::FormatIndicesWithin(std::string_view f, std::size_t count) {
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (f[i] == '{') {
            if (i + 1 < f.size() && f[i + 1] == '{') {
                ++i;
                continue;
            }
            std::size_t j = i + 1;
            std::size_t index = 0;
            bool any = false;
            while (j < f.size() && f[j] >= '0' && f[j] <= '9') {
                index = index * 10 + static_cast<std::size_t>(f[j] - '0');
                // Leaving as soon as the number exceeds the count also keeps a long run of digits
                // from overflowing `index`.
                if (index > count) return false;
                any = true;
                ++j;
            }
            if (!any || index >= count) return false;
            i = j;
        }
    }
    return true;
}

} // namespace skarn
