#pragma once
// Static battle look-ups and conversions: the match's objects, map and paint-grid sizes, tiles and grass
// vision, vector and direction conversions, camp colours and skills. Keeps no data: everything is read
// from the match model, the scene manager and the tables at the moment of the call.
// - Outside a match (no model, no battle stage) the object accessors answer null and the sizes 0.
// - Accessors returning types of later parts are declared here and defined with their type.
// - Main thread only.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/core/log/Logger.h"
#include "framework/core/math/Int2.h"
#include "framework/ui/text/StringHelper.h"
#include "platform/engine/math/Color.h"
#include "platform/engine/math/Rect.h"
#include "platform/engine/math/Vector.h"

namespace eng {
class Transform;
class Texture2D;
} // namespace eng
namespace orn {
class Actor;
}
namespace proto {
class Vector3;
}

namespace skarn {

class BattleModel;
class MapModel;
class IBattleStage;
class phxWorld;
class PlayerComp;
class EntityComp;
class HeroSkillInstructorComp;
struct BattlePlayerData;
struct SkillData;

class BattleHelper {
public:
    // Match objects.
    static BattleModel* Model();
    static MapModel* MapLayouts();
    static IBattleStage* Stage();
    static phxWorld* PhxWorld();
    static orn::Actor* LocalPlayerActor();
    static PlayerComp* LocalPlayer();
    static EntityComp* LocalPlayerEntityComp();
    static HeroSkillInstructorComp* SkillInstructor();
    static std::string GetGameMode();
    static PlayerComp* GetCasterPlayerComp(std::int32_t casterId);

    // Map size and paint grid.
    static float GetMapRadiusH();
    static float GetMapRadiusV();
    static float GetMapRadiusH(float width, float height) { return (void)height, width * 0.5f; }
    static float GetMapRadiusV(float width, float height) { return (void)width, height * 0.5f; }
    static std::optional<std::array<eng::Vector3, 4>> GetMapCornerWithOffset(float offset);
    static eng::Vector2 GetOffsetClientToServerGrid();
    static std::int32_t GetGridXNumber();
    static std::int32_t GetGridYNumber();
    static std::int32_t GetGridXNumber(float width, float height);
    static std::int32_t GetGridYNumber(float a, float b, float width, float height);
    static std::int32_t GetGridIndexByMeshPos(std::int32_t x, std::int32_t y);
    static std::int32_t GetGridIndexByMeshPos(std::int32_t x, std::int32_t y, float width, float height);
    static eng::Vector2 GetMeshPosByGridIndex(std::int32_t gridIndex);
    static eng::Rect GetEngineRectByGridIndex(std::int32_t gridIndex);
    static eng::Rect GetEngineRectByMesh(eng::Vector2 meshPos);
    static std::int32_t TexXYToInitMeshGrid(std::int32_t x, std::int32_t y, std::int32_t texWidth,
                                            std::int32_t texHeight);
    static void UnwrapMeshGrid(std::int32_t gridIndex, eng::Rect& rect);
    static void UnwrapMeshGrid(eng::Vector2 meshPos, eng::Rect& rect);

    // Tiles and grass vision.
    static orn::Int2 GetTileIndex(const eng::Transform& t);
    static orn::Int2 GetPlayerTileIndex(std::int32_t playerId);
    static orn::Int2 LocalPlayerTileIndex();
    static float GrassVis();
    // How long a tank or turret that hit or attacked stays shown in grass, and how long it fades (the battle
    // config's, 0 without one); the fade in whole 33 ms steps, saturated.
    static float GrassHiddenStart();
    static float GrassHiddenDuration();
    static std::int32_t GrassFadeLevels();
    static bool VisToTile(std::int32_t sx, std::int32_t sy, std::int32_t tx, std::int32_t ty);
    static bool VisToTile(const eng::Transform& source, const eng::Transform& target);
    static bool VisToTile(const eng::Transform& source, std::int32_t tx, std::int32_t ty);
    static bool GetIsLocalPlayerEnemyByCamp(std::int32_t camp);
    static bool GetIsVisibleToLocalPlayerAlliances(const eng::Transform& source, std::int32_t camp);

    // Vectors and directions.
    static eng::Vector3 ProtoVector3ToEngineVector3(const proto::Vector3& v);
    static eng::Vector3 ProtoPhxVector3ToEngineVector3(const proto::Vector3& v);
    static proto::Vector3 EngineVector3ToProtoPhxVector3(eng::Vector3 v);
    static float ScreenDirVecToWorldRotation(eng::Vector2 v);
    static eng::Vector2 ScreenDirVecToWorldXZDir(eng::Vector2 v);
    static float WorldXZDirVecToWorldRotation(eng::Vector2 v);
    static bool IsSkillDirParamIgnored(eng::Vector2 p);

    // Colours.
    static std::string GetColorByCamp(std::int32_t camp);
    // RRGGBBAA hex with an optional "0x"/"0X"; bad text: opaque white and "invalid colour text:".
    static eng::Color ConvertColorString(std::string_view text);
    static std::int32_t GetColorAreaByColor(eng::Color c);
    static std::int32_t GetColorAreaAtPos(float x, float z, const eng::Texture2D& texture);

    // Skills.
    static std::string GetSkillConfIdBySkillId(const BattlePlayerData& player, std::int32_t skillId);
    static SkillData GetSkillBySkillId(const BattlePlayerData& player, std::int32_t skillId);
    static bool IsSkillUsingAvatarPoint(std::string_view skillConfId);

    // A resource name from a data format: "" and "bad resource name format:" when the format names an
    // argument that is not given or does not read.
    template <typename... Args>
    static std::string FormatResName(std::string_view format, const Args&... args) {
        if (!FormatIndicesWithin(format, sizeof...(Args))) {
            orn::Logger::LogWarning("bad resource name format:{0}", format);
            return {};
        }
        return orn::StringHelper::Format(format, args...);
    }
    static bool FormatIndicesWithin(std::string_view format, std::size_t count);
};

} // namespace skarn
