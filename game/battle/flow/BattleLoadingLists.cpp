/*
 * Works out which effect prefabs to pool and which sound cues to load for a match. Two constant
 * tables map a skill's effect type to the JSON fields worth reading, Live picks the skills that
 * count, and the small JSON readers turn absent or mistyped fields into empty names. Both
 * collectors drop empty names, so incomplete table data shortens the lists instead of failing.
 * PoolTable merges effects by name and adds up their sizes, while SoundCues keeps a set beside its
 * list so that each cue appears once.
 */
#include "game/battle/flow/BattleLoadingLists.h"

#include <initializer_list>
#include <string_view>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "framework/core/sound/GlobalConfigAFXHelper.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleMapData.h"
#include "game/data/GDSHelper.h"
#include "game/data/Tables.h"
#include "game/data/params/AFXParams.h"

namespace skarn {

namespace {

using Hide = orn::ObjectPool::HideType;

// How a name of an effect family is formatted: with the colour, with (radius, colour), with the radius alone,
// or as it stands.
enum class Args { Colour, RadiusColour, Radius, Plain };

// One effect to read from a skill's sfx_config: the JSON key, and which arguments go into the
// pattern stored under it.
struct SfxName {
    const char* field;
    Args args;
};

// The size is added for each listed name and each skill that uses the family, so repeating a name
// enlarges its pool: sfx_muzzle stands three times under machine_gun_summon, which gives 3 objects
// per skill at size 1. The braces initialise the lists in place, which keeps their backing arrays
// alive as long as the table; a list assigned later from a temporary would dangle.
struct SfxFamily {
    std::initializer_list<const char*> types;
    std::int32_t size;
    Hide hide;
    std::initializer_list<SfxName> names;
};

// The effect families in the order their tests are tried; a name listed twice is collected twice.
const SfxFamily kSfxFamilies[] = {
    {{"machine_gun_common", "machine_gun_dual"},
     10,
     Hide::OutOfScreen,
     {{"sfx_projectile", Args::Colour},
      {"sfx_hit", Args::Colour},
      {"sfx_dimiss", Args::Colour},
      {"sfx_muzzle", Args::Colour}}},
    {{"flame_thrower"}, 1, Hide::Deactive, {{"sfx_projectile", Args::Colour}}},
    {{"sniper_common", "sniper_burst", "sniper_dual", "sniper_dual_burst", "sniper_air", "sniper_charge"},
     2,
     Hide::Deactive,
     {{"sfx_projectile", Args::Colour},
      {"sfx_explode", Args::RadiusColour},
      {"sfx_explode_extra", Args::Radius},
      {"sfx_muzzle", Args::Colour}}},
    {{"sniper_bounce"},
     3,
     Hide::Deactive,
     {{"sfx_projectile", Args::Colour},
      {"sfx_explode", Args::RadiusColour},
      {"sfx_explode_extra", Args::Radius},
      {"sfx_collision", Args::Colour},
      {"sfx_muzzle", Args::Colour}}},
    {{"artillery", "grenade", "throw_ball"},
     2,
     Hide::Deactive,
     {{"sfx_projectile", Args::Colour},
      {"sfx_explode", Args::RadiusColour},
      {"sfx_explode_extra", Args::Radius}}},
    {{"flag_missile"},
     2,
     Hide::Deactive,
     {{"sfx_explode", Args::RadiusColour},
      {"sfx_explode_extra", Args::Radius},
      {"sfx_projectile", Args::Colour}}},
    {{"air_strike"},
     6,
     Hide::Deactive,
     {{"sfx_explode", Args::RadiusColour},
      {"sfx_explode_extra", Args::Radius},
      {"sfx_projectile", Args::Colour},
      {"sfx_warning", Args::Colour},
      {"sfx_muzzle", Args::Colour}}},
    {{"trace_mine"},
     3,
     Hide::Deactive,
     {{"sfx_explode", Args::RadiusColour},
      {"sfx_explode_extra", Args::Radius},
      {"sfx_projectile", Args::Colour}}},
    {{"nova"},
     1,
     Hide::Deactive,
     {{"sfx_explode_extra", Args::Colour},
      {"sfx_explode", Args::RadiusColour},
      {"sfx_projectile", Args::Colour}}},
    {{"explode_trap"},
     3,
     Hide::Deactive,
     {{"sfx_explode", Args::RadiusColour},
      {"sfx_explode_extra", Args::Radius},
      {"sfx_warning", Args::Colour},
      {"sfx_projectile", Args::Colour}}},
    {{"teleport"},
     1,
     Hide::Deactive,
     {{"sfx_teleport_begin", Args::Plain}, {"sfx_teleport_end", Args::Plain}}},
    {{"machine_gun_summon"},
     1,
     Hide::Deactive,
     {{"sfx_projectile", Args::Colour},
      {"sfx_muzzle", Args::Colour},
      {"sfx_dimiss", Args::Colour},
      {"sfx_bullet", Args::Colour},
      {"sfx_muzzle", Args::Colour},
      {"sfx_dimiss", Args::Colour},
      {"sfx_bullet", Args::Colour},
      {"sfx_muzzle", Args::Colour},
      {"sfx_dimiss", Args::Colour},
      {"sfx_bullet", Args::Colour},
      {"sfx_hit", Args::Plain},
      {"sfx_hit", Args::Plain},
      {"sfx_hit", Args::Plain}}},
};

// Cues carry no size, unlike effects, because a cue is only named once for the player however many
// skills use it.
struct AfxFamily {
    std::initializer_list<const char*> types;
    std::initializer_list<const char*> cues;
};

// Covers the same effect types as the effects table but groups them differently: flag_missile and
// air_strike share the artillery row here. A new effect type needs a row in both tables, or its
// effects or its cues are left out of the lists.
const AfxFamily kAfxFamilies[] = {
    {{"machine_gun_common", "machine_gun_dual"}, {"afx_muzzle"}},
    {{"flame_thrower"}, {"afx_projectile"}},
    {{"sniper_common", "sniper_burst", "sniper_dual", "sniper_dual_burst", "sniper_air", "sniper_charge"},
     {"afx_explode", "afx_muzzle"}},
    {{"sniper_bounce"}, {"afx_explode", "afx_muzzle", "afx_collision"}},
    {{"artillery", "grenade", "throw_ball", "flag_missile", "air_strike"}, {"afx_explode", "afx_muzzle"}},
    {{"trace_mine"}, {"afx_explode", "afx_running"}},
    {{"nova"}, {"afx_explode", "afx_collision", "afx_muzzle"}},
    {{"explode_trap"}, {"afx_explode", "afx_landing", "afx_warning"}},
    {{"teleport"}, {"afx_teleport"}},
    {{"machine_gun_summon"}, {"afx_destroyed", "afx_collision", "afx_landing", "afx_muzzle"}},
};

// Scans the rows in order and returns the first that lists the type, as a pointer into the
// constant table, or null. The string_view makes the comparison one of characters, not of
// pointers.
template <typename Range> auto* Find(const Range& families, std::string_view type) {
    for (const auto& f : families)
        for (const char* t : f.types)
            if (type == t) return &f;
    // The cast gives this return the same type as the one in the loop; a bare nullptr would not
    // deduce as auto*.
    return static_cast<decltype(&*std::begin(families))>(nullptr);
}

// The false argument turns off exceptions, so malformed or empty text yields a discarded value.
// That value, like an array or a number, is not an object and becomes an empty object, so callers
// can look up keys without checking first.
nlohmann::json Parse(const std::string& text) {
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    return j.is_object() ? j : nlohmann::json::object();
}

// The type is tested before the read because get would throw on a number or an object; such a
// value counts as absent.
std::string Str(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A cue record's name ("name" of the object under `key`).
std::string CueName(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    // With {"afx_muzzle": {"name": "x"}} the key afx_muzzle gives "x"; a bare string under that
    // key gives an empty name.
    if (it == j.end() || !it->is_object()) return {};
    return Str(*it, "name");
}

// An absent or non-numeric radius becomes 0, and that 0 is still formatted into the names that
// take a radius.
float ExplodeRadius(const std::string& effectParams) {
    const nlohmann::json j = Parse(effectParams);
    auto it = j.find("explode_radius");
    return it != j.end() && it->is_number() ? it->get<float>() : 0.0f;
}

// A skill that counts for preloading: its rows, or null when passive, hidden or unknown.
struct LiveSkill {
    // Both rows are set or both are null, so callers test only this one.
    skill_basic::Ptr basic;
    skill_level_up::Ptr level;
};

// The tests run from the skill's own id to its rows, each one guarding the next dereference. Any
// rejection returns both pointers null, which also keeps the skill's buffs out of the lists.
LiveSkill Live(const SkillData& s) {
    if (!s.SkillConfId || s.SkillConfId->empty()) return {};
    auto basic = skill_basic::GetById(*s.SkillConfId);
    if (!basic || basic->category == "passive") return {};
    auto level = GDSHelper::GetSkillLevelUp(*s.SkillConfId, s.SkillLevel);
    if (!level) return {};
    auto type = effect_types::GetById(level->effect_type);
    // Only a row that says hidden or passive excludes the skill; an effect type with no row of its
    // own still counts.
    if (type && (type->effect_trigger == "hidden" || type->effect_trigger == "passive")) return {};
    return {basic, level};
}

// Collects entries in the order their names first appear, so the pool list follows the order of
// players and skills.
class PoolTable {
public:
    // Two players of one camp whose sniper_common skills name the same muzzle effect enter it
    // twice at size 2, which leaves one entry of 4. The hide type of the later call applies to the
    // whole entry, including objects counted earlier under another type.
    void Enter(const std::string& name, std::int32_t num, Hide hide) {
        if (name.empty()) return;
        for (BattlePoolEntry& e : entries_) {
            if (e.Name == name) {
                e.Num += num;
                e.HideType = hide;
                return;
            }
        }
        entries_.push_back({name, num, hide});
    }
    // Moves the entries out, so this must be the last call on the table.
    std::vector<BattlePoolEntry> Take() { return std::move(entries_); }

private:
    std::vector<BattlePoolEntry> entries_;
};

} // namespace

// Walks players, then their skills. Each live skill first adds its own effects at the family's
// size, then those of the buffs it lists at one object per player.
std::vector<BattlePoolEntry> BattleLoadingLists::SkillAndBuffPools(const BattleMapData& data,
                                                                   std::int32_t localCamp) {
    (void)localCamp;
    PoolTable table;
    // Buff sizes also add up per skill: in a match of 6 players, two skills that list the same
    // buff make its pool 12.
    const auto n = static_cast<std::int32_t>(data.playerDatas.size());
    for (const BattlePlayerData& player : data.playerDatas) {
        const std::string colour = BattleHelper::GetColorByCamp(player.camp);
        for (const SkillData& s : player.skills) {
            const LiveSkill live = Live(s);
            if (!live.basic) continue;
            const float radius = ExplodeRadius(live.level->effect_params);
            if (!live.basic->sfx_config.empty()) {
                // A type without a row adds no effects of its own, but the skill's buffs are still
                // collected below.
                if (const SfxFamily* fam = Find(kSfxFamilies, live.level->effect_type)) {
                    const nlohmann::json j = Parse(live.basic->sfx_config);
                    for (const SfxName& nm : fam->names) {
                        const std::string fmt = Str(j, nm.field);
                        if (fmt.empty()) continue;
                        std::string name;
                        // Names formatted with the colour split into one pool per colour word;
                        // those formatted with the radius alone are shared by both camps when
                        // pattern and radius agree.
                        switch (nm.args) {
                        case Args::Colour:
                            name = BattleHelper::FormatResName(fmt, colour);
                            break;
                        case Args::RadiusColour:
                            name = BattleHelper::FormatResName(fmt, radius, colour);
                            break;
                        case Args::Radius:
                            name = BattleHelper::FormatResName(fmt, radius);
                            break;
                        case Args::Plain:
                            name = fmt;
                            break;
                        }
                        table.Enter(name, fam->size, fam->hide);
                    }
                }
            }
            for (const std::string& buffId : live.level->buff_state) {
                if (buffId.empty()) continue;
                auto buff = buff_states::GetById(buffId);
                if (!buff || buff->sfx_params.empty()) continue;
                const nlohmann::json j = Parse(buff->sfx_params);
                // The sfx type decides which keys are read: one main effect for the simple types,
                // three for the staged one. Any other type adds nothing.
                if (buff->sfx_type == "type_simple_loop" || buff->sfx_type == "type_simple_once") {
                    table.Enter(Str(j, "sfx_main"), n, Hide::Deactive);
                } else if (buff->sfx_type == "type_three_stages") {
                    // Each stage gets its own pool of n objects; a stage missing from the JSON
                    // reads as an empty name, which Enter drops.
                    for (const char* f : {"sfx_begin", "sfx_loop", "sfx_end"})
                        table.Enter(Str(j, f), n, Hide::Deactive);
                }
            }
        }
    }
    return table.Take();
}

// These names are fixed and complete, with no colour or radius to format. A mode not listed here
// gets no extra pools.
std::vector<BattlePoolEntry> BattleLoadingLists::GameModePools(const std::string& mode) {
    if (mode == "game_mode_football")
        return {{"fx_p_FireballExplosion.prefab", 1, Hide::Deactive},
                {"fx_p_FireballRespawn.prefab", 1, Hide::Deactive}};
    if (mode == "game_mode_gem") return {{"fx_p_GemPickUp.prefab", 10, Hide::Deactive}};
    if (mode == "game_mode_tutorial") return {{"fx_p_TutorialMoveTarget.prefab", 1, Hide::Deactive}};
    if (mode == "game_mode_turf")
        return {{"fx_p_ColorPaint_blue.prefab", 20, Hide::Deactive},
                {"fx_p_ColorPaint_red.prefab", 20, Hide::Deactive}};
    return {};
}

// Merging by name happens only inside SkillAndBuffPools. The common, skill and mode parts are
// simply appended, so a name present in two parts would be listed twice.
std::vector<BattlePoolEntry> BattleLoadingLists::Pools(const BattleMapData& data, std::int32_t localCamp,
                                                       const std::string& gameMode) {
    const auto n = static_cast<std::int32_t>(data.playerDatas.size());
    std::vector<BattlePoolEntry> out = {{"fx_p_CommonTankRespawn.prefab", n, Hide::Deactive},
                                        {"fx_P_CommonTankDeath.prefab", n, Hide::Deactive},
                                        {"fx_p_CommonTankLandingSmoke.prefab", n, Hide::Deactive}};
    // The returned temporary lives until the loop ends, so its entries can be moved from.
    for (BattlePoolEntry& e : SkillAndBuffPools(data, localCamp))
        out.push_back(std::move(e));
    for (BattlePoolEntry& e : GameModePools(gameMode))
        out.push_back(std::move(e));
    return out;
}

// Collects cues from cars, skills with their buffs, global keys and map elements, in that order,
// which fixes where a cue shared by several sources appears.
std::vector<std::string> BattleLoadingLists::SoundCues(const BattleMapData& data,
                                                       const std::string& gameMode) {
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    // The insert reports whether the name is new, and only then is it appended; the set itself
    // would not keep the order.
    auto add = [&](const std::string& name) {
        if (!name.empty() && seen.insert(name).second) out.push_back(name);
    };
    // Each car's driving cue first: a cue the player was never given is not played.
    for (const BattlePlayerData& player : data.playerDatas)
        if (auto car = tank::GetById(player.carId); car && !car->afx_config.empty())
            add(CueName(Parse(car->afx_config), "afx_driving"));
    // A second pass over the players, so that every car's driving cue comes before the first skill
    // cue.
    for (const BattlePlayerData& player : data.playerDatas) {
        for (const SkillData& s : player.skills) {
            const LiveSkill live = Live(s);
            if (!live.basic) continue;
            if (!live.basic->afx_config.empty()) {
                if (const AfxFamily* fam = Find(kAfxFamilies, live.level->effect_type)) {
                    const nlohmann::json j = Parse(live.basic->afx_config);
                    for (const char* cue : fam->cues)
                        add(CueName(j, cue));
                }
            }
            // Buff cues depend only on afx_params; the sfx type that steers the buff's effects
            // plays no part here.
            for (const std::string& buffId : live.level->buff_state) {
                if (buffId.empty()) continue;
                auto buff = buff_states::GetById(buffId);
                if (!buff || buff->afx_params.empty()) continue;
                add(CueName(Parse(buff->afx_params), "afx_main"));
            }
        }
    }
    // Four keys apply in every mode; football and gem add three each, and the other modes add
    // none.
    std::vector<const char*> globals = {"afx_battle_tank_drop", "afx_battle_tank_destroyed_alliance",
                                        "afx_battle_tank_destroyed_enemy", "afx_battle_tank_revival"};
    if (gameMode == "game_mode_football")
        globals.insert(globals.end(),
                       {"afx_battle_goal", "afx_battle_ball_landing", "afx_battle_ball_throw"});
    else if (gameMode == "game_mode_gem")
        globals.insert(globals.end(),
                       {"afx_battle_gem_born", "afx_battle_gem_landing", "afx_battle_get_gem"});
    // The strings above are lookup keys; what goes into the list is the cue name in the record
    // found under each.
    for (const char* key : globals)
        add(orn::GlobalConfigAFXHelper::GetGlobalAFXControlParam(key).name);
    // Walks the whole map_element table, not just the elements placed on this map, so the result
    // does not depend on the map.
    for (const auto& [id, row] : map_element::dic()) {
        (void)row;
        const auto cues = GDSHelper::GetMapElementAFXParam(id);
        // The cue record's runtime type decides which names it holds. A null record fails both
        // casts and is skipped, as is a record of any other type.
        if (auto* base = dynamic_cast<const BaseAFX*>(cues.get())) {
            add(base->afx_destroyed.name);
            add(base->afx_shock.name);
        } else if (auto* barrier = dynamic_cast<const DestructibleBarrierAFX*>(cues.get())) {
            add(barrier->afx_destroyed.name);
        }
    }
    return out;
}

} // namespace skarn
