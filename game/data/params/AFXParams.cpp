/*
 * Builds skill effect parameters from JSON and reads single effects back out of them. A type
 * string selects the concrete AFXParam class through the AFXParamHelper predicates, Make creates
 * it, and a Read overload fills its fields. The caller then holds only a base pointer, and the
 * GetAFX functions recover the concrete class by its runtime type. A new skill class therefore
 * needs a Read overload, a predicate, a branch in ReadSkillAFXParam and an entry in each getter
 * list that applies to it.
 */
#include "game/data/params/AFXParams.h"

#include <algorithm>
#include <initializer_list>
#include <typeinfo>

#include <nlohmann/json.hpp>

#include "game/data/params/JsonFields.h"

namespace skarn {

void FromJson(const nlohmann::json& j, AFXControlParam& out) {
    ReadJsonField(j, "name", out.name);
    ReadJsonField(j, "loop", out.loop);
    ReadJsonField(j, "volume", out.volume);
    ReadJsonField(j, "delay", out.delay);
}

void FromJson(const nlohmann::json& j, BaseAFX& out) {
    ReadJsonField(j, "afx_shock", out.afx_shock);
    ReadJsonField(j, "afx_destroyed", out.afx_destroyed);
}

void FromJson(const nlohmann::json& j, DestructibleBarrierAFX& out) {
    ReadJsonField(j, "afx_destroyed", out.afx_destroyed);
}

} // namespace skarn

namespace skarn {

namespace {

// Matches the exact runtime type, so an object of a class derived from T gives null. The null test
// must come first, because typeid on a dereferenced null pointer of a polymorphic type throws.
template <typename T> const T* Exact(const AFXParam* p) {
    return p != nullptr && typeid(*p) == typeid(T) ? static_cast<const T*>(p) : nullptr;
}
// Tries the listed types in order and stops at the first match, through the short-circuit of ||.
// With a null p or no match, out keeps its default value. Each listed class must have the member
// that f reads, or the call does not compile.
template <typename First, typename... T, typename F> AFXControlParam Pick(const AFXParam* p, F f) {
    AFXControlParam out;
    (void)((Exact<First>(p) != nullptr ? (out = f(*Exact<First>(p)), true) : false) ||
           ((Exact<T>(p) != nullptr ? (out = f(*Exact<T>(p)), true) : false) || ...));
    return out;
}
bool OneOf(std::string_view v, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), v) != names.end();
}

// Uses the member name as the JSON key too, so renaming a member changes the key that is read.
// Expects the parameters to be called j and o.
#define R(f) ReadJsonField(j, #f, o.f)
// Each overload lists the effects its class carries. Make picks one by static type, so a class
// without an overload needs one before Make can be used with it.
void Read(const nlohmann::json& j, MachineGunBulletAFX& o) { R(afx_muzzle); }
void Read(const nlohmann::json& j, FlameThrowerAFX& o) { R(afx_projectile); }
void Read(const nlohmann::json& j, SniperBulletAFX& o) { R(afx_muzzle); R(afx_explode); }
void Read(const nlohmann::json& j, SniperBounceBulletAFX& o) { R(afx_muzzle); R(afx_collision); R(afx_explode); }
void Read(const nlohmann::json& j, SlingBombAFX& o) { R(afx_muzzle); R(afx_explode); }
void Read(const nlohmann::json& j, FlagMissileAFX& o) { R(afx_muzzle); R(afx_explode); }
void Read(const nlohmann::json& j, AirStrikeAFX& o) { R(afx_muzzle); R(afx_explode); }
void Read(const nlohmann::json& j, TraceMineAFX& o) { R(afx_running); R(afx_explode); }
void Read(const nlohmann::json& j, NovaAFX& o) { R(afx_muzzle); R(afx_collision); R(afx_explode); }
void Read(const nlohmann::json& j, ExplodeTrapAFX& o) { R(afx_landing); R(afx_warning); R(afx_explode); }
void Read(const nlohmann::json& j, TeleportAFX& o) { R(afx_teleport); }
void Read(const nlohmann::json& j, MachineGunSummonAFX& o) {
    R(afx_muzzle); R(afx_collision); R(afx_landing); R(afx_destroyed);
}
#undef R

template <typename T> std::shared_ptr<AFXParam> Make(const nlohmann::json& j) {
    auto p = std::make_shared<T>();
    // For anything but an object, including the discarded value of a failed parse, the result is
    // still a T, with its fields left as constructed.
    if (j.is_object()) Read(j, *p);
    return p;
}

} // namespace

void FromJson(const nlohmann::json& j, BuffAFX& out) { ReadJsonField(j, "afx_main", out.afx_main); }
void FromJson(const nlohmann::json& j, TankAFX& out) { ReadJsonField(j, "afx_driving", out.afx_driving); }

// The predicates compare whole names, case-sensitively. No name belongs to two of them, so the
// order of the tests in ReadSkillAFXParam does not affect the result.
bool AFXParamHelper::IsMachineGunBulletAFX(std::string_view t) {
    return OneOf(t, {"machine_gun_common", "machine_gun_dual"});
}
bool AFXParamHelper::IsFlameThrowerAFX(std::string_view t) { return t == "flame_thrower"; }
bool AFXParamHelper::IsSniperBulletAFX(std::string_view t) {
    return OneOf(t, {"sniper_common", "sniper_burst", "sniper_dual", "sniper_dual_burst", "sniper_air",
                     "sniper_charge"});
}
bool AFXParamHelper::IsSniperBounceBulletAFX(std::string_view t) { return t == "sniper_bounce"; }
bool AFXParamHelper::IsSlingBombAFX(std::string_view t) { return OneOf(t, {"artillery", "grenade", "throw_ball"}); }
bool AFXParamHelper::IsFlagMissileAFX(std::string_view t) { return t == "flag_missile"; }
bool AFXParamHelper::IsAirStrikeAFX(std::string_view t) { return t == "air_strike"; }
bool AFXParamHelper::IsTraceMineAFX(std::string_view t) { return t == "trace_mine"; }
bool AFXParamHelper::IsNovaAFX(std::string_view t) { return t == "nova"; }
bool AFXParamHelper::IsExplodeTrapAFX(std::string_view t) { return t == "explode_trap"; }
bool AFXParamHelper::IsMachineGunSummon(std::string_view t) { return t == "machine_gun_summon"; }
bool AFXParamHelper::IsTeleportAFX(std::string_view t) { return t == "teleport"; }

std::shared_ptr<AFXParam> MakeSkillAFXParam(std::string_view t, std::string_view text) {
    // With exceptions turned off, bad JSON text gives a discarded value instead of a throw. The
    // type still decides the class, so "nova" with broken text yields a NovaAFX without values
    // read.
    return ReadSkillAFXParam(t, nlohmann::json::parse(text, nullptr, false));
}

std::shared_ptr<AFXParam> ReadSkillAFXParam(std::string_view t, const nlohmann::json& j) {
    using H = AFXParamHelper;
    if (H::IsMachineGunBulletAFX(t)) return Make<MachineGunBulletAFX>(j);
    if (H::IsFlameThrowerAFX(t)) return Make<FlameThrowerAFX>(j);
    if (H::IsSniperBulletAFX(t)) return Make<SniperBulletAFX>(j);
    if (H::IsSniperBounceBulletAFX(t)) return Make<SniperBounceBulletAFX>(j);
    if (H::IsSlingBombAFX(t)) return Make<SlingBombAFX>(j);
    if (H::IsFlagMissileAFX(t)) return Make<FlagMissileAFX>(j);
    if (H::IsAirStrikeAFX(t)) return Make<AirStrikeAFX>(j);
    if (H::IsTraceMineAFX(t)) return Make<TraceMineAFX>(j);
    if (H::IsNovaAFX(t)) return Make<NovaAFX>(j);
    if (H::IsExplodeTrapAFX(t)) return Make<ExplodeTrapAFX>(j);
    if (H::IsTeleportAFX(t)) return Make<TeleportAFX>(j);
    if (H::IsMachineGunSummon(t)) return Make<MachineGunSummonAFX>(j);
    // An unknown type gives a plain AFXParam rather than null. It matches no list in the getters,
    // which then return a default AFXControlParam.
    return std::make_shared<AFXParam>();
}

// The list has to name each class with an afx_muzzle to be served: one left out compiles, but
// gives the default effect.
AFXControlParam AFXParamHelper::GetAFXMuzzle(const AFXParam* p) {
    return Pick<MachineGunBulletAFX, SniperBulletAFX, SniperBounceBulletAFX, SlingBombAFX, FlagMissileAFX,
                AirStrikeAFX, NovaAFX, MachineGunSummonAFX>(p, [](const auto& x) { return x.afx_muzzle; });
}
// Flame thrower, machine gun and teleport classes read no afx_explode, so they get the default
// here.
AFXControlParam AFXParamHelper::GetAFXExplode(const AFXParam* p) {
    return Pick<SniperBulletAFX, SniperBounceBulletAFX, SlingBombAFX, FlagMissileAFX, AirStrikeAFX, TraceMineAFX,
                NovaAFX, ExplodeTrapAFX>(p, [](const auto& x) { return x.afx_explode; });
}
AFXControlParam AFXParamHelper::GetAFXDestroy(const AFXParam* p) {
    // A single type leaves the pack in Pick empty; a fold over || is then false, so only First is
    // tried.
    return Pick<MachineGunSummonAFX>(p, [](const auto& x) { return x.afx_destroyed; });
}

} // namespace skarn
