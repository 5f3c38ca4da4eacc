/*
 * Builds typed visual-effect records from table JSON. For a skill, the predicates of
 * SFXParamHelper are tried in turn and the first to accept the effect type decides the class; for
 * a buff state, the type is compared with the BuffSFXDef strings. Make then creates the record and
 * the Read overload for that class fills it. The functions that take text parse it without
 * exceptions and pass the result on, so broken text and a non-object value both end in a record
 * with default fields. Camera shakes take their own path, where a null result means no usable
 * object.
 */
#include "game/battle/skills/params/SFXParams.h"

#include <typeinfo>

#include <nlohmann/json.hpp>

#include "game/data/params/AFXParams.h"
#include "game/data/params/JsonFields.h"

namespace skarn {

namespace {

// Takes the JSON key from the field's own name: R(sfx_hit) becomes ReadJsonField(j, "sfx_hit",
// o.sfx_hit). Renaming a field therefore also changes the key that is looked up in the tables. It
// relies on the parameters being called j and o.
#define R(f) ReadJsonField(j, #f, o.f)
// One overload per record class, chosen by the type of o. A new overload has to stand above Make:
// the template finds these functions by ordinary lookup where it is defined, and
// argument-dependent lookup does not search an unnamed namespace.
void Read(const nlohmann::json& j, MachineGunBulletSFX& o) { R(sfx_projectile); R(sfx_muzzle); R(sfx_hit); R(sfx_dimiss); }
void Read(const nlohmann::json& j, FlameThrowerSFX& o) { R(sfx_projectile); }
void Read(const nlohmann::json& j, SniperBulletSFX& o) {
    R(sfx_projectile); R(sfx_muzzle); R(sfx_explode); R(sfx_explode_extra);
}
void Read(const nlohmann::json& j, SniperBounceBulletSFX& o) {
    R(sfx_projectile); R(sfx_muzzle); R(sfx_collision); R(sfx_explode); R(sfx_explode_extra);
}
void Read(const nlohmann::json& j, SlingBombSFX& o) { R(sfx_projectile); R(sfx_explode); R(sfx_explode_extra); }
void Read(const nlohmann::json& j, FlagMissileSFX& o) { R(sfx_projectile); R(sfx_explode); R(sfx_explode_extra); }
void Read(const nlohmann::json& j, AirStrikeSFX& o) {
    R(sfx_projectile); R(sfx_muzzle); R(sfx_warning); R(sfx_explode); R(sfx_explode_extra);
}
void Read(const nlohmann::json& j, TraceMineSFX& o) { R(sfx_projectile); R(sfx_explode); R(sfx_explode_extra); }
void Read(const nlohmann::json& j, NovaSFX& o) { R(sfx_projectile); R(sfx_explode); R(sfx_explode_extra); }
void Read(const nlohmann::json& j, ExplodeTrapSFX& o) {
    R(sfx_projectile); R(sfx_warning); R(sfx_explode); R(sfx_explode_extra);
}
void Read(const nlohmann::json& j, TeleportSFX& o) { R(sfx_teleport_begin); R(sfx_teleport_end); }
void Read(const nlohmann::json& j, MachineGunSummonSFX& o) {
    R(sfx_bullet); R(sfx_projectile); R(sfx_muzzle); R(sfx_hit); R(sfx_dimiss);
}
void Read(const nlohmann::json& j, BuffSimpleSFX& o) { R(sfx_main); }
void Read(const nlohmann::json& j, BuffThreeStageSFX& o) {
    R(sfx_begin); R(sfx_begin_time); R(sfx_loop); R(sfx_end); R(sfx_end_time);
}
// CamShakeControlParam is no SFXParam, so this overload is called straight from MakeCamShakeParam
// and not through Make.
void Read(const nlohmann::json& j, CamShakeControlParam& o) { R(name); R(delay); R(magnitude); }
#undef R

// Creates the record first and fills it only from an object. A discarded parse result is not an
// object, so it skips Read and the fields keep their defaults; the result is never null. T needs a
// Read overload, which is why the plain SFXParam is made directly elsewhere.
template <typename T> std::shared_ptr<SFXParam> Make(const nlohmann::json& j) {
    auto p = std::make_shared<T>();
    if (j.is_object()) Read(j, *p);
    return p;
}

} // namespace

// The families share the sound cues' type lists.
bool SFXParamHelper::IsMachineGunBulletSFX(std::string_view t) { return AFXParamHelper::IsMachineGunBulletAFX(t); }
bool SFXParamHelper::IsFlameThrowerSFX(std::string_view t) { return AFXParamHelper::IsFlameThrowerAFX(t); }
// Bounce snipers have a predicate and a record of their own, because SniperBounceBulletSFX adds
// sfx_collision.
bool SFXParamHelper::IsGeneralSniperBulletSFX(std::string_view t) { return AFXParamHelper::IsSniperBulletAFX(t); }
bool SFXParamHelper::IsSniperBounceBulletSFX(std::string_view t) { return AFXParamHelper::IsSniperBounceBulletAFX(t); }
bool SFXParamHelper::IsSlingBombSFX(std::string_view t) { return AFXParamHelper::IsSlingBombAFX(t); }
bool SFXParamHelper::IsFlagMissileSFX(std::string_view t) { return AFXParamHelper::IsFlagMissileAFX(t); }
bool SFXParamHelper::IsAirStrikeSFX(std::string_view t) { return AFXParamHelper::IsAirStrikeAFX(t); }
bool SFXParamHelper::IsTraceMineSFX(std::string_view t) { return AFXParamHelper::IsTraceMineAFX(t); }
bool SFXParamHelper::IsNovaSFX(std::string_view t) { return AFXParamHelper::IsNovaAFX(t); }
bool SFXParamHelper::IsExplodeTrapSFX(std::string_view t) { return AFXParamHelper::IsExplodeTrapAFX(t); }
bool SFXParamHelper::IsMachineGunSummon(std::string_view t) { return AFXParamHelper::IsMachineGunSummon(t); }
bool SFXParamHelper::IsTeleportSFX(std::string_view t) { return AFXParamHelper::IsTeleportAFX(t); }

std::string SFXParamHelper::GetSFXHit(const SFXParam* p) {
    // Must come before typeid, which throws std::bad_typeid when given a dereferenced null pointer
    // of a polymorphic class.
    if (p == nullptr) return {};
    // typeid matches the exact class, which makes the static_cast valid. A class derived from
    // SniperBounceBulletSFX would not match and would get the empty string.
    if (typeid(*p) == typeid(SniperBounceBulletSFX)) return static_cast<const SniperBounceBulletSFX*>(p)->sfx_collision;
    if (typeid(*p) == typeid(NovaSFX)) return static_cast<const NovaSFX*>(p)->sfx_explode_extra;
    return {};
}

std::shared_ptr<SFXParam> MakeSkillSFXParam(std::string_view t, std::string_view text) {
    // The false turns exceptions off: text that is empty or not JSON gives a discarded value
    // instead of throwing.
    return ReadSkillSFXParam(t, nlohmann::json::parse(text, nullptr, false));
}

// The order counts only if two predicates accept the same type, and then the earlier line wins. A
// type that none accepts gets a plain SFXParam, so callers can tell it by its class and need no
// null check.
std::shared_ptr<SFXParam> ReadSkillSFXParam(std::string_view t, const nlohmann::json& j) {
    using H = SFXParamHelper;
    if (H::IsMachineGunBulletSFX(t)) return Make<MachineGunBulletSFX>(j);
    if (H::IsFlameThrowerSFX(t)) return Make<FlameThrowerSFX>(j);
    if (H::IsGeneralSniperBulletSFX(t)) return Make<SniperBulletSFX>(j);
    if (H::IsSniperBounceBulletSFX(t)) return Make<SniperBounceBulletSFX>(j);
    if (H::IsSlingBombSFX(t)) return Make<SlingBombSFX>(j);
    if (H::IsFlagMissileSFX(t)) return Make<FlagMissileSFX>(j);
    if (H::IsAirStrikeSFX(t)) return Make<AirStrikeSFX>(j);
    if (H::IsTraceMineSFX(t)) return Make<TraceMineSFX>(j);
    if (H::IsNovaSFX(t)) return Make<NovaSFX>(j);
    if (H::IsExplodeTrapSFX(t)) return Make<ExplodeTrapSFX>(j);
    if (H::IsTeleportSFX(t)) return Make<TeleportSFX>(j);
    if (H::IsMachineGunSummon(t)) return Make<MachineGunSummonSFX>(j);
    return std::make_shared<SFXParam>();
}

std::shared_ptr<SFXParam> MakeBuffSFXParam(std::string_view sfxType, std::string_view text) {
    return ReadBuffSFXParam(sfxType, nlohmann::json::parse(text, nullptr, false));
}

std::shared_ptr<SFXParam> ReadBuffSFXParam(std::string_view sfxType, const nlohmann::json& j) {
    // Both simple kinds use the same record, which does not remember which one it was. A caller
    // that must know whether to loop has to keep sfxType.
    if (sfxType == BuffSFXDef::SIMPLE_ONCE || sfxType == BuffSFXDef::SIMPLE_LOOP) return Make<BuffSimpleSFX>(j);
    if (sfxType == BuffSFXDef::THREE_STAGES) return Make<BuffThreeStageSFX>(j);
    return std::make_shared<SFXParam>();
}

// An object without either shake still gives a record: "{}" returns one with both pointers null,
// while "[]" or broken text returns null. Callers therefore have two levels of null to check.
std::shared_ptr<CamShakeParam> MakeCamShakeParam(std::string_view text) {
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) return nullptr;
    auto out = std::make_shared<CamShakeParam>();
    // Each key is paired with the address of the member it fills, so both shakes go through the
    // same steps.
    for (auto [key, slot] : {std::pair{"cs_muzzle", &out->cs_muzzle}, std::pair{"cs_explode", &out->cs_explode}}) {
        auto it = j.find(key);
        // A missing key or a value that is not an object leaves that slot null:
        // {"cs_muzzle":{},"cs_explode":5} sets cs_muzzle only.
        if (it == j.end() || !it->is_object()) continue;
        *slot = std::make_shared<CamShakeControlParam>();
        Read(*it, **slot);
    }
    return out;
}

} // namespace skarn
