#pragma once
// Visual-effect records: resource-name patterns of effect templates, read from table JSON (member names equal
// field names, "sfx_dimiss" as spelt in the data). An absent member is an empty name: no effect.
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace skarn {

struct SFXParam {
    virtual ~SFXParam() = default;
};

struct MachineGunBulletSFX : SFXParam { std::string sfx_projectile, sfx_muzzle, sfx_hit, sfx_dimiss; };
struct FlameThrowerSFX : SFXParam { std::string sfx_projectile; };
struct SniperBulletSFX : SFXParam { std::string sfx_projectile, sfx_muzzle, sfx_explode, sfx_explode_extra; };
struct SniperBounceBulletSFX : SFXParam {
    std::string sfx_projectile, sfx_muzzle, sfx_collision, sfx_explode, sfx_explode_extra;
};
struct SlingBombSFX : SFXParam { std::string sfx_projectile, sfx_explode, sfx_explode_extra; };
struct FlagMissileSFX : SFXParam { std::string sfx_projectile, sfx_explode, sfx_explode_extra; };
struct AirStrikeSFX : SFXParam {
    std::string sfx_projectile, sfx_muzzle, sfx_warning, sfx_explode, sfx_explode_extra;
};
struct TraceMineSFX : SFXParam { std::string sfx_projectile, sfx_explode, sfx_explode_extra; };
struct NovaSFX : SFXParam { std::string sfx_projectile, sfx_explode, sfx_explode_extra; };
struct ExplodeTrapSFX : SFXParam { std::string sfx_projectile, sfx_warning, sfx_explode, sfx_explode_extra; };
struct TeleportSFX : SFXParam { std::string sfx_teleport_begin, sfx_teleport_end; };
struct MachineGunSummonSFX : SFXParam { std::string sfx_bullet, sfx_projectile, sfx_muzzle, sfx_hit, sfx_dimiss; };

struct BuffSimpleSFX : SFXParam { std::string sfx_main; };
struct BuffThreeStageSFX : SFXParam {
    std::string sfx_begin;
    float sfx_begin_time = 0;
    std::string sfx_loop;
    std::string sfx_end;
    float sfx_end_time = 0;
};

struct BuffSFXDef {
    static constexpr std::string_view SIMPLE_LOOP = "type_simple_loop";
    static constexpr std::string_view SIMPLE_ONCE = "type_simple_once";
    static constexpr std::string_view THREE_STAGES = "type_three_stages";
};

// A skill's camera shakes.
struct CamShakeControlParam {
    std::string name;
    float delay = 0;
    float magnitude = 0;
};
struct CamShakeParam {
    std::shared_ptr<CamShakeControlParam> cs_muzzle; // null when the text has none
    std::shared_ptr<CamShakeControlParam> cs_explode;
};

// The record of a skill's effect type read from `text` (a plain SFXParam, text unread, for a type no family
// claims); empty or non-JSON text leaves empty names.
std::shared_ptr<SFXParam> MakeSkillSFXParam(std::string_view effectType, std::string_view text);
std::shared_ptr<SFXParam> ReadSkillSFXParam(std::string_view effectType, const nlohmann::json& j);
// A buff state's record by its sfx_type: BuffSimpleSFX, BuffThreeStageSFX, else a plain SFXParam.
std::shared_ptr<SFXParam> MakeBuffSFXParam(std::string_view sfxType, std::string_view text);
std::shared_ptr<SFXParam> ReadBuffSFXParam(std::string_view sfxType, const nlohmann::json& j);
// Null when the text yields no object.
std::shared_ptr<CamShakeParam> MakeCamShakeParam(std::string_view text);

struct SFXParamHelper {
    static bool IsMachineGunBulletSFX(std::string_view type);
    static bool IsFlameThrowerSFX(std::string_view type);
    static bool IsGeneralSniperBulletSFX(std::string_view type);
    static bool IsSniperBounceBulletSFX(std::string_view type);
    static bool IsSlingBombSFX(std::string_view type);
    static bool IsFlagMissileSFX(std::string_view type);
    static bool IsAirStrikeSFX(std::string_view type);
    static bool IsTraceMineSFX(std::string_view type);
    static bool IsNovaSFX(std::string_view type);
    static bool IsExplodeTrapSFX(std::string_view type);
    static bool IsMachineGunSummon(std::string_view type);
    static bool IsTeleportSFX(std::string_view type);
    // sfx_collision of a SniperBounceBulletSFX, sfx_explode_extra of a NovaSFX, else empty.
    static std::string GetSFXHit(const SFXParam* p);
};

} // namespace skarn
