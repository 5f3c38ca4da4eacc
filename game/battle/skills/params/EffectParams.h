/*
 * Weapon numbers as plain records, one small class per effect type, together with the strings by
 * which the data names triggers, categories, ranges and effects. A type name and its JSON go into
 * MakeEffectParam or ReadEffectParam, and a shared EffectParam comes back whose dynamic class
 * tells what the weapon is. Code that holds only the base pointer asks EffectParamHelper for a
 * value, so it needs no cast of its own. The records hold no behaviour and check no ranges.
 */
#pragma once
// Weapon parameter records, one class per effect type, named exactly like it. Filled from the skill level's
// effect JSON (member names equal field names; unknown members ignored, absent ones keep 0/false/empty).
// No class derives from another subclass: a record's class is tested exactly.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace skarn {

struct EffectParam {
    // Makes the base polymorphic. Without a virtual member, typeid on a base pointer would report
    // EffectParam for each record, and the exact class test could not work.
    virtual ~EffectParam() = default;
};

// clang-format off
struct machine_gun_common : EffectParam {
    float bullet_speed = 0, bullet_v_speed = 0, bullet_radius = 0, range = 0, random_range = 0, random_angle = 0,
          cadence = 0;
    std::int32_t amount = 0, rounds = 0;
    float fan_angle = 0, aim_width = 0;
    bool penetration = false;
};
// Repeats the fields of machine_gun_common and adds fire_by_turn. Nothing ties the two lists
// together, so a field meant for both has to be added twice.
struct machine_gun_dual : EffectParam {
    float bullet_speed = 0, bullet_v_speed = 0, bullet_radius = 0;
    bool fire_by_turn = false;
    float range = 0, random_range = 0, random_angle = 0, cadence = 0;
    std::int32_t amount = 0, rounds = 0;
    float fan_angle = 0, aim_width = 0;
    bool penetration = false;
};
// Joins the throw fields of the sling records to the bullet fields of a gun. Three radii sit side
// by side (radius, gun_radius, bullet_radius), so check which one a caller means. Unlike the other
// two gun records it has no fan_angle, aim_width, random_range or bullet_v_speed.
struct machine_gun_summon : EffectParam {
    float delay = 0, radius = 0, gravity = 0, throw_max_velocity = 0, throw_min_velocity = 0, throw_angle = 0,
          gun_radius = 0, gun_height = 0, max_hp = 0, bullet_speed = 0, bullet_radius = 0;
    bool fire_by_turn = false;
    float fire_cd = 0, range = 0, random_angle = 0, cadence = 0;
    std::int32_t amount = 0, rounds = 0;
    bool penetration = false;
};
// The rate member is spelt "candence" in the data.
struct flame_thrower : EffectParam {
    float range = 0, angle = 0, spread_speed = 0, candence = 0, duration = 0, aim_width = 0;
};
// Fields shared by five of the sniper records. It is a second base and not an EffectParam, so each
// sniper class still derives directly from EffectParam and stays distinct under the exact class
// test. An EffectParam pointer cannot be static_cast to SniperFields: go through the concrete
// class first. It has no virtual destructor, so a record must not be deleted through a
// SniperFields pointer.
struct SniperFields {
    float bullet_speed = 0, bullet_radius = 0, range = 0;
    std::int32_t amount = 0, rounds = 0;
    float cadence = 0, explode_radius = 0, explode_effect_time = 0, aim_width = 0;
};
struct sniper_common : EffectParam, SniperFields {};
struct sniper_burst : EffectParam, SniperFields {};
struct sniper_bounce : EffectParam, SniperFields {};
// Has the same members as sniper_dual_burst; only the class tells the two apart.
struct sniper_dual : EffectParam, SniperFields {
    bool fire_by_turn = false;
};
struct sniper_dual_burst : EffectParam, SniperFields {
    bool fire_by_turn = false;
};
// Lists its fields itself instead of using SniperFields, so code written against SniperFields does
// not reach it. It is the one record with a charge_time, and it holds both a min_range and a
// range.
struct sniper_charge : EffectParam {
    float bullet_speed = 0, bullet_radius = 0, min_range = 0, range = 0, random_range = 0, fan_angle = 0,
          random_angle = 0;
    std::int32_t amount = 0, rounds = 0;
    float cadence = 0, explode_radius = 0, explode_effect_time = 0;
    bool penetration = false;
    float aim_width = 0;
    bool explode_anyway = false;
    float charge_time = 0;
};
// The fields of sniper_charge without min_range and charge_time. Like that record it stands
// outside SniperFields.
struct sniper_air : EffectParam {
    float bullet_speed = 0, bullet_radius = 0, range = 0, random_range = 0, fan_angle = 0, random_angle = 0;
    std::int32_t amount = 0, rounds = 0;
    float cadence = 0, explode_radius = 0, explode_effect_time = 0;
    bool penetration = false;
    float aim_width = 0;
    bool explode_anyway = false;
};
struct artillery : EffectParam {
    float radius = 0, gravity = 0;
    std::string type;
    float throw_max_velocity = 0, throw_min_velocity = 0, throw_angle = 0;
    std::int32_t amount = 0, rounds = 0;
    float cadence = 0, explode_radius = 0, explode_effect_time = 0, explode_cd = 0, max_hp = 0;
};
// The fields of artillery plus delay. The two remain separate classes, so a test for one does not
// match the other.
struct grenade : EffectParam {
    float radius = 0, gravity = 0, delay = 0;
    std::string type;
    float throw_max_velocity = 0, throw_min_velocity = 0, throw_angle = 0;
    std::int32_t amount = 0, rounds = 0;
    float cadence = 0, explode_radius = 0, explode_effect_time = 0, explode_cd = 0, max_hp = 0;
};
// Unlike the other records with throw velocities, it has no radius and no gravity, so neither can
// be read from the record itself.
struct throw_ball : EffectParam {
    float delay = 0, throw_max_velocity = 0, throw_min_velocity = 0, throw_angle = 0;
};
// Four different radii: radius, trace_radius, mine_radius and explode_radius. They are plain
// floats, so mixing them up compiles without a warning.
struct trace_mine : EffectParam {
    float radius = 0, gravity = 0, delay = 0;
    std::string type;
    float throw_max_velocity = 0, throw_min_velocity = 0, throw_angle = 0;
    std::int32_t amount = 0, rounds = 0;
    float cadence = 0, mine_speed = 0, trace_radius = 0, steer_speed = 0, mine_radius = 0, mine_height = 0,
          range = 0, explode_radius = 0, explode_effect_time = 0;
};
struct nova : EffectParam {
    float delay = 0, radius = 0, gravity = 0, throw_max_velocity = 0, throw_min_velocity = 0, throw_angle = 0;
    std::int32_t amount = 0, rounds = 0;
    float cadence = 0, explode_radius = 0, explode_effect_time = 0;
};
// The fields of nova plus the trap and trigger values. As in trace_mine, radius is only one of
// several radii here.
struct explode_trap : EffectParam {
    float delay = 0, radius = 0, gravity = 0, throw_max_velocity = 0, throw_min_velocity = 0, throw_angle = 0;
    std::int32_t amount = 0, rounds = 0;
    float cadence = 0, trap_radius = 0, trap_transparency = 0, trigger_radius = 0, trigger_time = 0,
          explode_radius = 0, explode_effect_time = 0;
};
struct flag_missile : EffectParam {
    float flying_height = 0, range = 0, min_range = 0, explode_radius = 0, explode_effect_time = 0;
    std::int32_t amount = 0;
    float cadence = 0;
};
// The fields of flag_missile plus delay and center_radius. Neither record has a rounds member,
// unlike the gun and sling records that carry an amount.
struct air_strike : EffectParam {
    float delay = 0, flying_height = 0, range = 0, min_range = 0;
    std::int32_t amount = 0;
    float cadence = 0, center_radius = 0, explode_radius = 0, explode_effect_time = 0;
};
// The length is called distance here, not range, so code that looks for a range member will not
// find one.
struct teleport : EffectParam {
    float delay = 0, distance = 0;
};
// No EffectDef constant has this name, so it lies outside the twenty effect types.
struct explode_radius_cls : EffectParam {
    float explode_radius = 0;
};
// clang-format on

// Not an effect record: the throw of a sling projectile.
struct ThrowEffectParam {
    // The angle comes first here, while the effect records list the velocities first. Filling it
    // by position in the records' order would go wrong: {12, 6, 45} sets throw_angle to 12 and
    // throw_min_velocity to 45. Assign by member name.
    float throw_angle = 0, throw_max_velocity = 0, throw_min_velocity = 0;
};

// CHARGE has no trigger record of its own: ReadEffectTriggerParam returns the plain base for it.
// That function compares with its own literals, so a string changed here must be changed there
// too.
struct EffectTriggerDef {
    static constexpr std::string_view ONCE = "once";
    static constexpr std::string_view HOLD = "hold";
    static constexpr std::string_view BURST = "burst";
    static constexpr std::string_view IMMEDIATE = "immediate";
    static constexpr std::string_view PASSIVE = "passive";
    static constexpr std::string_view HIDDEN = "hidden";
    static constexpr std::string_view CHARGE = "charge";
};
// Constant and text differ in places: SPECIAL is "special_weapon" and BALL is "football". PASSIVE
// has the same text as EffectTriggerDef::PASSIVE, so the string alone does not say which of the
// two sets it belongs to.
struct SkillCategoryDef {
    static constexpr std::string_view MAIN_WEAPON = "main_weapon";
    static constexpr std::string_view ABILITY = "ability";
    static constexpr std::string_view SPECIAL = "special_weapon";
    static constexpr std::string_view BALL = "football";
    static constexpr std::string_view PASSIVE = "passive";
};
struct SkillRangeDef {
    static constexpr std::string_view SINGLE = "single";
    static constexpr std::string_view AOE = "aoe";
};
// What a skill level does: creating buffs, or one of the twenty effect types.
struct EffectDef {
    static constexpr std::string_view CREATE_BUFFS = "create_buffs";
    static constexpr std::string_view MACHINE_GUN_COMMON = "machine_gun_common";
    static constexpr std::string_view MACHINE_GUN_DUAL = "machine_gun_dual";
    static constexpr std::string_view FLAME_THROWER = "flame_thrower";
    static constexpr std::string_view SNIPER_COMMON = "sniper_common";
    static constexpr std::string_view SNIPER_CHARGE = "sniper_charge";
    static constexpr std::string_view SNIPER_BURST = "sniper_burst";
    static constexpr std::string_view SNIPER_DUAL = "sniper_dual";
    static constexpr std::string_view SNIPER_DUAL_BURST = "sniper_dual_burst";
    static constexpr std::string_view SNIPER_BOUNCE = "sniper_bounce";
    static constexpr std::string_view SNIPER_AIR = "sniper_air";
    static constexpr std::string_view ARTILLERY = "artillery";
    static constexpr std::string_view GRENADE = "grenade";
    static constexpr std::string_view THROW_BALL = "throw_ball";
    static constexpr std::string_view FLAG_MISSILE = "flag_missile";
    static constexpr std::string_view AIR_STRIKE = "air_strike";
    static constexpr std::string_view TRACE_MINE = "trace_mine";
    static constexpr std::string_view NOVA = "nova";
    static constexpr std::string_view EXPLODE_TRAP = "explode_trap";
    static constexpr std::string_view TELEPORT = "teleport";
    static constexpr std::string_view MACHINE_GUN_SUMMON = "machine_gun_summon";
    // CREATE_BUFFS plus the twenty effect types, hence 21. The size is written out: one entry too
    // many fails to compile, but one too few compiles and leaves an empty string at the end.
    // Change the number together with the list.
    static constexpr std::array<std::string_view, 21> ALL = {
        CREATE_BUFFS, MACHINE_GUN_COMMON, MACHINE_GUN_DUAL, FLAME_THROWER, SNIPER_COMMON, SNIPER_CHARGE,
        SNIPER_BURST, SNIPER_DUAL, SNIPER_DUAL_BURST, SNIPER_BOUNCE, SNIPER_AIR, ARTILLERY, GRENADE, THROW_BALL,
        FLAG_MISSILE, AIR_STRIKE, TRACE_MINE, NOVA, EXPLODE_TRAP, TELEPORT, MACHINE_GUN_SUMMON};
};
struct BuffCatDef {
    static constexpr std::string_view BUFF = "buff";
    static constexpr std::string_view DEBUFF = "debuff";
};

// The record of `effectType` read from `text`; a plain EffectParam (text unread) for an empty or unknown
// type. Text that is empty or not JSON leaves the defaults.
std::shared_ptr<EffectParam> MakeEffectParam(std::string_view effectType, std::string_view text);
// The same from a parsed cell; anything but an object leaves the defaults.
std::shared_ptr<EffectParam> ReadEffectParam(std::string_view effectType, const nlohmann::json& j);
// Whether `effectType` names one of the twenty classes.
bool IsKnownEffectType(std::string_view effectType);

// Reads a JSON text; a text that is empty or not JSON gives a discarded value.
nlohmann::json ParseJsonOrDiscard(std::string_view text);

// Readers of a value whatever the record's class. A null record counts as none of the classes. The two
// football-dependent answers take the battle configuration's values from the caller.
struct EffectParamHelper {
    static bool IsSniperEffect(std::string_view type);
    static bool IsMachineGunEffect(std::string_view type);
    static bool IsSlingEffect(std::string_view type);
    static float GetSlingBallRadius(const EffectParam* p, float footballRadius);
    static float GetSlingGravity(const EffectParam* p, float footballGravity);
    static float GetFanAngle(const EffectParam* p);
    static float GetAimWidth(const EffectParam* p);
    static float GetExplodeRadius(const EffectParam* p);
    // For a caller that has only the JSON text and no record.
    static float GetExplodeRadius(std::string_view json);
    static float GetCadence(const EffectParam* p);
    // chargeTime is asked for whatever the class, although sniper_charge is the only record with a
    // charge_time to set it against.
    static float GetRange(const EffectParam* p, float chargeTime);
    static float GetBulletRadius(const EffectParam* p);
    static ThrowEffectParam GetThrowEffectParam(const EffectParam* p);
    static float GetDelay(const EffectParam* p);
    static float GetFlyingHeight(const EffectParam* p);
};

} // namespace skarn
