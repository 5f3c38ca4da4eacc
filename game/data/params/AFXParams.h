#pragma once
// Sound cues read from table JSON. A cue with an empty name plays nothing.
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "framework/core/sound/AFXControlParam.h"

namespace skarn {

// The one cue record, shared with the framework's sound services.
using AFXControlParam = orn::AFXControlParam;

// Base of the cue sets; an AFXParam that is neither kind has nothing to play.
struct AFXParam {
    virtual ~AFXParam() = default;
};

struct BaseAFX : AFXParam {
    AFXControlParam afx_shock;
    AFXControlParam afx_destroyed;
};

struct DestructibleBarrierAFX : AFXParam {
    AFXControlParam afx_destroyed;
};

// Skill cue sets by weapon family.
struct MachineGunBulletAFX : AFXParam { AFXControlParam afx_muzzle; };
struct FlameThrowerAFX : AFXParam { AFXControlParam afx_projectile; };
struct SniperBulletAFX : AFXParam { AFXControlParam afx_muzzle, afx_explode; };
struct SniperBounceBulletAFX : AFXParam { AFXControlParam afx_muzzle, afx_collision, afx_explode; };
struct SlingBombAFX : AFXParam { AFXControlParam afx_muzzle, afx_explode; };
struct FlagMissileAFX : AFXParam { AFXControlParam afx_muzzle, afx_explode; };
struct AirStrikeAFX : AFXParam { AFXControlParam afx_muzzle, afx_explode; };
struct TraceMineAFX : AFXParam { AFXControlParam afx_running, afx_explode; };
struct NovaAFX : AFXParam { AFXControlParam afx_muzzle, afx_collision, afx_explode; };
struct ExplodeTrapAFX : AFXParam { AFXControlParam afx_landing, afx_warning, afx_explode; };
struct TeleportAFX : AFXParam { AFXControlParam afx_teleport; };
struct MachineGunSummonAFX : AFXParam { AFXControlParam afx_muzzle, afx_collision, afx_landing, afx_destroyed; };
// A buff state's main cue, and the car's driving cue.
struct BuffAFX : AFXParam { AFXControlParam afx_main; };
struct TankAFX : AFXParam { AFXControlParam afx_driving; };

// Fill from a JSON object; members that are absent, of the wrong type or in a non-object keep their values.
void FromJson(const nlohmann::json& j, AFXControlParam& out);
void FromJson(const nlohmann::json& j, BaseAFX& out);
void FromJson(const nlohmann::json& j, DestructibleBarrierAFX& out);
void FromJson(const nlohmann::json& j, BuffAFX& out);
void FromJson(const nlohmann::json& j, TankAFX& out);

// The cue set of a skill's effect type read from `text` (a plain AFXParam, text unread, for a type no family
// claims); empty or non-JSON text leaves default cues.
std::shared_ptr<AFXParam> MakeSkillAFXParam(std::string_view effectType, std::string_view text);
std::shared_ptr<AFXParam> ReadSkillAFXParam(std::string_view effectType, const nlohmann::json& j);

struct AFXParamHelper {
    static bool IsMachineGunBulletAFX(std::string_view type);
    static bool IsFlameThrowerAFX(std::string_view type);
    static bool IsSniperBulletAFX(std::string_view type);
    static bool IsSniperBounceBulletAFX(std::string_view type);
    static bool IsSlingBombAFX(std::string_view type);
    static bool IsFlagMissileAFX(std::string_view type);
    static bool IsAirStrikeAFX(std::string_view type);
    static bool IsTraceMineAFX(std::string_view type);
    static bool IsNovaAFX(std::string_view type);
    static bool IsExplodeTrapAFX(std::string_view type);
    static bool IsMachineGunSummon(std::string_view type);
    static bool IsTeleportAFX(std::string_view type);
    // A copy of the cue, or a fresh empty cue when the record's class has none (or there is no record).
    static AFXControlParam GetAFXMuzzle(const AFXParam* p);
    static AFXControlParam GetAFXExplode(const AFXParam* p);
    static AFXControlParam GetAFXDestroy(const AFXParam* p);
};

} // namespace skarn
