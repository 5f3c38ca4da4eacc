/*
 * Turns an effect type name and its JSON into a typed parameter record, and answers common
 * questions about such a record without the caller knowing its class. The Makers table maps each
 * type name to a Make instance, which creates the record and lets the matching Read overload fill
 * it. The EffectParamHelper getters go the other way: Pick compares the record's exact class with
 * a list and reads one field, giving zero for classes not listed. A new effect type therefore
 * needs a Read overload, a Makers entry and a place in each getter and name list that concerns it.
 */
#include "game/battle/skills/params/EffectParams.h"

#include <algorithm>
#include <functional>
#include <typeinfo>
#include <unordered_map>
#include <utility>

#include <nlohmann/json.hpp>

#include "game/data/params/JsonFields.h"

namespace skarn {

namespace {

// The member name itself becomes the JSON key, so renaming a member also changes the key that is
// read, and the old table data would then be passed over without an error. The macro relies on
// parameters named `j` and `o`.
#define R(f) ReadJsonField(j, #f, o.f)
// The fields common to the plain sniper kinds; the overloads that cast to SniperFields reuse this
// list.
void Read(const nlohmann::json& j, SniperFields& o) {
    R(bullet_speed); R(bullet_radius); R(range); R(amount); R(rounds); R(cadence); R(explode_radius);
    R(explode_effect_time); R(aim_width);
}
void Read(const nlohmann::json& j, machine_gun_common& o) {
    R(bullet_speed); R(bullet_v_speed); R(bullet_radius); R(range); R(random_range); R(random_angle); R(cadence);
    R(amount); R(rounds); R(fan_angle); R(aim_width); R(penetration);
}
void Read(const nlohmann::json& j, machine_gun_dual& o) {
    R(bullet_speed); R(bullet_v_speed); R(bullet_radius); R(fire_by_turn); R(range); R(random_range);
    R(random_angle); R(cadence); R(amount); R(rounds); R(fan_angle); R(aim_width); R(penetration);
}
// Holds two groups: the throw that places the gun (delay, gravity, throw speeds and angle) and the
// gun's own fire. The helpers treat it as a sling effect, not as a machine gun.
void Read(const nlohmann::json& j, machine_gun_summon& o) {
    R(delay); R(radius); R(gravity); R(throw_max_velocity); R(throw_min_velocity); R(throw_angle); R(gun_radius);
    R(gun_height); R(max_hp); R(bullet_speed); R(bullet_radius); R(fire_by_turn); R(fire_cd); R(range);
    R(random_angle); R(cadence); R(amount); R(rounds); R(penetration);
}
// The key is "candence", exactly as the member is spelled. GetCadence reads `cadence` and does not
// list this class, so it answers 0 for it.
void Read(const nlohmann::json& j, flame_thrower& o) {
    R(range); R(angle); R(spread_speed); R(candence); R(duration); R(aim_width);
}
// The cast to the base selects the SniperFields overload; without it the call would choose this
// same function again and recurse without end.
void Read(const nlohmann::json& j, sniper_common& o) { Read(j, static_cast<SniperFields&>(o)); }
void Read(const nlohmann::json& j, sniper_burst& o) { Read(j, static_cast<SniperFields&>(o)); }
void Read(const nlohmann::json& j, sniper_bounce& o) { Read(j, static_cast<SniperFields&>(o)); }
void Read(const nlohmann::json& j, sniper_dual& o) { R(fire_by_turn); Read(j, static_cast<SniperFields&>(o)); }
void Read(const nlohmann::json& j, sniper_dual_burst& o) {
    R(fire_by_turn);
    Read(j, static_cast<SniperFields&>(o));
}
// Reads its full list itself instead of going through SniperFields. GetRange blends min_range and
// range by charge_time.
void Read(const nlohmann::json& j, sniper_charge& o) {
    R(bullet_speed); R(bullet_radius); R(min_range); R(range); R(random_range); R(fan_angle); R(random_angle);
    R(amount); R(rounds); R(cadence); R(explode_radius); R(explode_effect_time); R(penetration); R(aim_width);
    R(explode_anyway); R(charge_time);
}
void Read(const nlohmann::json& j, sniper_air& o) {
    R(bullet_speed); R(bullet_radius); R(range); R(random_range); R(fan_angle); R(random_angle); R(amount);
    R(rounds); R(cadence); R(explode_radius); R(explode_effect_time); R(penetration); R(aim_width);
    R(explode_anyway);
}
void Read(const nlohmann::json& j, artillery& o) {
    R(radius); R(gravity); R(type); R(throw_max_velocity); R(throw_min_velocity); R(throw_angle); R(amount);
    R(rounds); R(cadence); R(explode_radius); R(explode_effect_time); R(explode_cd); R(max_hp);
}
void Read(const nlohmann::json& j, grenade& o) {
    R(radius); R(gravity); R(delay); R(type); R(throw_max_velocity); R(throw_min_velocity); R(throw_angle);
    R(amount); R(rounds); R(cadence); R(explode_radius); R(explode_effect_time); R(explode_cd); R(max_hp);
}
// No radius or gravity is read for this type; GetSlingBallRadius and GetSlingGravity answer with
// the caller's football values instead.
void Read(const nlohmann::json& j, throw_ball& o) {
    R(delay); R(throw_max_velocity); R(throw_min_velocity); R(throw_angle);
}
void Read(const nlohmann::json& j, trace_mine& o) {
    R(radius); R(gravity); R(delay); R(type); R(throw_max_velocity); R(throw_min_velocity); R(throw_angle);
    R(amount); R(rounds); R(cadence); R(mine_speed); R(trace_radius); R(steer_speed); R(mine_radius);
    R(mine_height); R(range); R(explode_radius); R(explode_effect_time);
}
void Read(const nlohmann::json& j, nova& o) {
    R(delay); R(radius); R(gravity); R(throw_max_velocity); R(throw_min_velocity); R(throw_angle); R(amount);
    R(rounds); R(cadence); R(explode_radius); R(explode_effect_time);
}
void Read(const nlohmann::json& j, explode_trap& o) {
    R(delay); R(radius); R(gravity); R(throw_max_velocity); R(throw_min_velocity); R(throw_angle); R(amount);
    R(rounds); R(cadence); R(trap_radius); R(trap_transparency); R(trigger_radius); R(trigger_time);
    R(explode_radius); R(explode_effect_time);
}
void Read(const nlohmann::json& j, flag_missile& o) {
    R(flying_height); R(range); R(min_range); R(explode_radius); R(explode_effect_time); R(amount); R(cadence);
}
void Read(const nlohmann::json& j, air_strike& o) {
    R(delay); R(flying_height); R(range); R(min_range); R(amount); R(cadence); R(center_radius);
    R(explode_radius); R(explode_effect_time);
}
void Read(const nlohmann::json& j, teleport& o) { R(delay); R(distance); }
// Not a registered effect type: it serves only the text overload of GetExplodeRadius, which wants
// this one field whatever the effect is.
void Read(const nlohmann::json& j, explode_radius_cls& o) { R(explode_radius); }
#undef R

using Maker = std::shared_ptr<EffectParam> (*)(const nlohmann::json&);
// JSON that is not an object, including a discarded parse, still yields a record of the right
// class with its default values, so the result is never null.
template <typename T> std::shared_ptr<EffectParam> Make(const nlohmann::json& j) {
    auto p = std::make_shared<T>();
    if (j.is_object()) Read(j, *p);
    return p;
}

// Built once, on the first call. The keys are views of string literals, which live as long as the
// program; a key made from a temporary string would dangle.
const std::unordered_map<std::string_view, Maker>& Makers() {
    static const std::unordered_map<std::string_view, Maker> m = {
        {"machine_gun_common", &Make<machine_gun_common>}, {"machine_gun_dual", &Make<machine_gun_dual>},
        {"flame_thrower", &Make<flame_thrower>},           {"sniper_common", &Make<sniper_common>},
        {"sniper_charge", &Make<sniper_charge>},           {"sniper_burst", &Make<sniper_burst>},
        {"sniper_dual", &Make<sniper_dual>},               {"sniper_dual_burst", &Make<sniper_dual_burst>},
        {"sniper_bounce", &Make<sniper_bounce>},           {"sniper_air", &Make<sniper_air>},
        {"artillery", &Make<artillery>},                   {"grenade", &Make<grenade>},
        {"throw_ball", &Make<throw_ball>},                 {"trace_mine", &Make<trace_mine>},
        {"nova", &Make<nova>},                             {"explode_trap", &Make<explode_trap>},
        {"machine_gun_summon", &Make<machine_gun_summon>}, {"flag_missile", &Make<flag_missile>},
        {"air_strike", &Make<air_strike>},                 {"teleport", &Make<teleport>},
    };
    return m;
}

// Matches the dynamic class exactly and not its bases, so a record of a derived class is not taken
// for its parent. Null and a plain EffectParam match none of the listed classes.
template <typename T> const T* Exact(const EffectParam* p) {
    return p != nullptr && typeid(*p) == typeid(T) ? static_cast<const T*>(p) : nullptr;
}

// The field `f` reads of the first listed class the record is exactly; a zero value otherwise.
template <typename First, typename... T, typename F> auto Pick(const EffectParam* p, F f) {
    // The result type comes from the first listed class, so what `f` returns for the others must
    // convert to it.
    decltype(f(std::declval<const First&>())) out{};
    (void)((Exact<First>(p) != nullptr ? (out = f(*Exact<First>(p)), true) : false) ||
           ((Exact<T>(p) != nullptr ? (out = f(*Exact<T>(p)), true) : false) || ...));
    return out;
}

bool OneOf(std::string_view v, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), v) != names.end();
}

} // namespace

// The last argument turns exceptions off: malformed text gives a discarded value, for which
// is_object() is false.
nlohmann::json ParseJsonOrDiscard(std::string_view text) { return nlohmann::json::parse(text, nullptr, false); }

bool IsKnownEffectType(std::string_view effectType) { return Makers().contains(effectType); }

// An unknown type returns a plain record before any parsing. The getters then answer 0 for it, so
// callers need not test for null.
std::shared_ptr<EffectParam> MakeEffectParam(std::string_view effectType, std::string_view text) {
    if (!IsKnownEffectType(effectType)) return std::make_shared<EffectParam>();
    return ReadEffectParam(effectType, ParseJsonOrDiscard(text));
}

std::shared_ptr<EffectParam> ReadEffectParam(std::string_view effectType, const nlohmann::json& j) {
    auto it = Makers().find(effectType);
    // Tested again because this function can also be called directly with JSON that is already
    // parsed.
    if (it == Makers().end()) return std::make_shared<EffectParam>();
    return it->second(j);
}

// These three tests go by type name while the getters go by class, so the two sets of lists have
// to be kept in step by hand.
bool EffectParamHelper::IsSniperEffect(std::string_view t) {
    return OneOf(t, {"sniper_bounce", "sniper_burst", "sniper_common", "sniper_dual", "sniper_dual_burst",
                     "sniper_air", "sniper_charge"});
}
bool EffectParamHelper::IsMachineGunEffect(std::string_view t) {
    return OneOf(t, {"machine_gun_common", "machine_gun_dual"});
}
// Names the same types as the class list in GetThrowEffectParam, the ones that carry throw angle
// and speeds.
bool EffectParamHelper::IsSlingEffect(std::string_view t) {
    return OneOf(t, {"artillery", "grenade", "trace_mine", "throw_ball", "nova", "explode_trap",
                     "machine_gun_summon"});
}

// Expands to a bare class list inside Pick's template arguments. GetRange does not use it, since
// sniper_charge needs its own formula there.
#define SNIPERS sniper_common, sniper_burst, sniper_bounce, sniper_dual, sniper_dual_burst, sniper_charge, sniper_air

float EffectParamHelper::GetSlingBallRadius(const EffectParam* p, float footballRadius) {
    if (Exact<throw_ball>(p)) return footballRadius;
    return Pick<artillery, grenade, trace_mine, nova, explode_trap, machine_gun_summon>(
        p, [](const auto& x) { return x.radius; });
}
float EffectParamHelper::GetSlingGravity(const EffectParam* p, float footballGravity) {
    if (Exact<throw_ball>(p)) return footballGravity;
    return Pick<artillery, grenade, trace_mine, nova, explode_trap, machine_gun_summon>(
        p, [](const auto& x) { return x.gravity; });
}
// sniper_charge and sniper_air read a fan_angle as well, but this getter covers machine guns only
// and answers 0 for them.
float EffectParamHelper::GetFanAngle(const EffectParam* p) {
    return Pick<machine_gun_common, machine_gun_dual>(p, [](const auto& x) { return x.fan_angle; });
}
float EffectParamHelper::GetAimWidth(const EffectParam* p) {
    return Pick<machine_gun_common, machine_gun_dual, SNIPERS, flame_thrower>(
        p, [](const auto& x) { return x.aim_width; });
}
float EffectParamHelper::GetExplodeRadius(const EffectParam* p) {
    return Pick<SNIPERS, artillery, grenade, flag_missile, air_strike, trace_mine, nova, explode_trap>(
        p, [](const auto& x) { return x.explode_radius; });
}
// Needs no effect type: any JSON object with an explode_radius member will do. Text that is not an
// object gives 0.
float EffectParamHelper::GetExplodeRadius(std::string_view json) {
    const nlohmann::json j = ParseJsonOrDiscard(json);
    if (!j.is_object()) return 0;
    explode_radius_cls c;
    Read(j, c);
    return c.explode_radius;
}
// nova, explode_trap and machine_gun_summon have a cadence field too but are not listed, so they
// answer 0.
float EffectParamHelper::GetCadence(const EffectParam* p) {
    return Pick<machine_gun_common, machine_gun_dual, SNIPERS, artillery, grenade, flag_missile, air_strike,
                trace_mine>(p, [](const auto& x) { return x.cadence; });
}
// chargeTime matters for sniper_charge only; the other classes answer their fixed range, and
// machine_gun_summon, which is not listed, gives 0.
float EffectParamHelper::GetRange(const EffectParam* p, float chargeTime) {
    if (const auto* c = Exact<sniper_charge>(p)) {
        // With min_range 4, range 10 and charge_time 2, a charge of 0.5 gives ratio 0.25 and a
        // range of 5.5. Longer than 2 stays at 10 and a negative charge at 4. A charge_time of 0
        // or less skips the division and counts as fully charged.
        const float ratio = c->charge_time > 0 ? std::clamp(chargeTime / c->charge_time, 0.0f, 1.0f) : 1.0f;
        return c->min_range + (c->range - c->min_range) * ratio;
    }
    return Pick<machine_gun_common, machine_gun_dual, flame_thrower, sniper_common, sniper_air, sniper_burst,
                sniper_dual, sniper_dual_burst, sniper_bounce, flag_missile, air_strike, trace_mine>(
        p, [](const auto& x) { return x.range; });
}
float EffectParamHelper::GetBulletRadius(const EffectParam* p) {
    return Pick<SNIPERS, machine_gun_common, machine_gun_dual, machine_gun_summon>(
        p, [](const auto& x) { return x.bullet_radius; });
}
// The braces fill ThrowEffectParam by position, so angle, maximum and minimum must follow its
// member order. A class outside the list gives a value-initialised result.
ThrowEffectParam EffectParamHelper::GetThrowEffectParam(const EffectParam* p) {
    return Pick<artillery, grenade, trace_mine, throw_ball, nova, explode_trap, machine_gun_summon>(
        p, [](const auto& x) { return ThrowEffectParam{x.throw_angle, x.throw_max_velocity, x.throw_min_velocity}; });
}
// artillery reads no delay, so unlike the other sling types it answers 0 here.
float EffectParamHelper::GetDelay(const EffectParam* p) {
    return Pick<grenade, throw_ball, air_strike, trace_mine, nova, explode_trap, teleport, machine_gun_summon>(
        p, [](const auto& x) { return x.delay; });
}
float EffectParamHelper::GetFlyingHeight(const EffectParam* p) {
    return Pick<flag_missile, air_strike>(p, [](const auto& x) { return x.flying_height; });
}
#undef SNIPERS

} // namespace skarn
