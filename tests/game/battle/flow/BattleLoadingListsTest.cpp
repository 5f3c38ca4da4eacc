// The effect pools and sound cues a match preloads, from its players' skills and the data tables.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/core/sound/GlobalConfigAFXHelper.h"
#include "game/battle/flow/BattleLoadingLists.h"
#include "game/data/LevelKeys.h"
#include "game/data/Tables.h"
#include "server/content/TableBlobWriter.h"
#include "tests/game/battle/flow/StageKit.h"

namespace skarn::test {
namespace {

using W = TableBlobWriter;
using Hide = orn::ObjectPool::HideType;

// Picks the string alternative by its index, so no implicit conversion can choose another one. The
// index must match the order of alternatives in TableValue.
TableValue S(std::string s) {
    return TableValue(std::in_place_index<3>, std::move(s));
}
// The string list alternative, also chosen by index.
TableValue Ss(std::vector<std::string> v) {
    return TableValue(std::in_place_index<4>, std::move(v));
}

// Loads four small tables that refer to each other: a skill's level row names its effect type and
// buffs, the effect type says how it triggers, and the buff row names its own effects and sound. A
// case needs all four to agree, so an id changed in one table has to be changed in the others too.
class BattleLoadingListsTest : public StageKit {
protected:
    BattleLoadingListsTest() {
        // The placeholder takes the camp's colour, so "fx_mg_{0}" becomes "fx_mg_blue" for the
        // local camp and "fx_mg_red" for the other. The empty entry stands for an effect the skill
        // doesn't have and must yield no pool.
        const std::string mgSfx =
            R"({"sfx_projectile":"fx_mg_{0}","sfx_hit":"fx_mg_hit_{0}","sfx_dimiss":"",)"
            R"("sfx_muzzle":"fx_mg_muzzle_{0}"})";
        // The explosion names are filled differently: {0} is the explode radius and {1} the
        // colour, giving "fx_boom_2.5_red", while the extra effect takes the radius alone and
        // gives "fx_extra_2.5". In the projectile name {0} is still the colour.
        const std::string nadeSfx = R"({"sfx_projectile":"fx_nade_{0}","sfx_explode":"fx_boom_{0}_{1}",)"
                                    R"("sfx_explode_extra":"fx_extra_{0}"})";
        skill_basic::Reset(std::string_view(
            W::fromSchema("skill_basic")
                .row({{"id", S("mg")},
                      {"category", S("active")},
                      {"sfx_config", S(mgSfx)},
                      {"afx_config", S(R"({"afx_muzzle":{"name":"afx_mg"}})")}})
                .row({{"id", S("nade")},
                      {"category", S("active")},
                      {"sfx_config", S(nadeSfx)},
                      {"afx_config", S(R"({"afx_explode":{"name":"afx_boom"},"afx_muzzle":{"name":""}})")}})
                .row({{"id", S("aura")},
                      {"category", S("passive")},
                      {"sfx_config", S(mgSfx)},
                      {"afx_config", S(R"({"afx_muzzle":{"name":"afx_aura"}})")}})
                .row({{"id", S("hide")}, {"category", S("active")}, {"sfx_config", S(mgSfx)}})
                .bytes()));
        // The keys are built for level 1, the level Match gives every skill. The empty buff id
        // beside "slow" must be passed over. The passive and the hidden skill carry "slow" as
        // well, so counting either by mistake would push that buff's pools above the expected
        // number.
        skill_level_up::Reset(std::string_view(W::fromSchema("skill_level_up")
                                                   .row({{"id", S(LevelKey("mg", 1))},
                                                         {"effect_type", S("machine_gun_common")},
                                                         {"buff_state", Ss({"slow", ""})}})
                                                   .row({{"id", S(LevelKey("nade", 1))},
                                                         {"effect_type", S("grenade")},
                                                         {"effect_params", S(R"({"explode_radius":2.5})")}})
                                                   .row({{"id", S(LevelKey("aura", 1))},
                                                         {"effect_type", S("machine_gun_common")},
                                                         {"buff_state", Ss({"slow"})}})
                                                   .row({{"id", S(LevelKey("hide", 1))},
                                                         {"effect_type", S("stealth")},
                                                         {"buff_state", Ss({"slow"})}})
                                                   .bytes()));
        // The "hidden" trigger is what keeps the stealth skill out of the lists, although its
        // category is active like that of the machine gun.
        effect_types::Reset(
            std::string_view(W::fromSchema("effect_types")
                                 .row({{"id", S("machine_gun_common")}, {"effect_trigger", S("once")}})
                                 .row({{"id", S("grenade")}, {"effect_trigger", S("once")}})
                                 .row({{"id", S("stealth")}, {"effect_trigger", S("hidden")}})
                                 .bytes()));
        // The buff's names have no placeholder, so both camps share the same pools. The empty last
        // stage adds nothing, which leaves two pools for three stages.
        buff_states::Reset(std::string_view(
            W::fromSchema("buff_states")
                .row({{"id", S("slow")},
                      {"sfx_type", S("type_three_stages")},
                      {"sfx_params", S(R"({"sfx_begin":"fx_slow_in","sfx_loop":"fx_slow","sfx_end":""})")},
                      {"afx_params", S(R"({"afx_main":{"name":"afx_slow"}})")}})
                .bytes()));
    }
    // Players 1 (camp 1, the local camp) and 2 (camp 2), each with the given skill conf ids.
    static BattleMapData Match(std::vector<std::string> skills1, std::vector<std::string> skills2) {
        BattleMapData d;
        d.mapId = BattleTables::MAP_ID;
        auto player = [](std::int32_t id, std::int32_t camp, const std::vector<std::string>& skills) {
            BattlePlayerData p;
            p.actorId = id;
            p.camp = camp;
            // Skill ids combine the player's id and the slot, so player 2's second skill is 21 and
            // ids don't clash between players as long as nobody has more than ten skills.
            for (std::size_t i = 0; i < skills.size(); ++i)
                p.skills.push_back(SkillData{static_cast<std::int32_t>(id * 10 + i), skills[i], 1});
            return p;
        };
        d.playerDatas = {player(1, 1, skills1), player(2, 2, skills2)};
        return d;
    }
    // Gives lookup by name at the cost of order, and a repeated name would silently keep its last
    // entry. Order and duplicates are therefore checked on the vector itself.
    static std::map<std::string, std::pair<int, Hide>> AsMap(const std::vector<BattlePoolEntry>& pools) {
        std::map<std::string, std::pair<int, Hide>> m;
        for (const auto& p : pools)
            m[p.Name] = {p.Num, p.HideType};
        return m;
    }
};

TEST_F(BattleLoadingListsTest, SkillPoolsSumOverPlayersAndSkipPassiveAndHiddenSkills) {
    const auto pools =
        BattleLoadingLists::SkillAndBuffPools(Match({"mg", "aura", "hide"}, {"mg", "nade"}), 1);
    std::vector<std::string> names;
    for (const auto& p : pools)
        names.push_back(p.Name);
    // Pools follow the first appearance of each name: player 1's machine gun, then its buff, then
    // player 2's skills. The buff's names don't come again after the red machine gun, because
    // player 2's share is added to the existing pools.
    EXPECT_EQ(names,
              (std::vector<std::string>{"fx_mg_blue", "fx_mg_hit_blue", "fx_mg_muzzle_blue", "fx_slow_in",
                                        "fx_slow", "fx_mg_red", "fx_mg_hit_red", "fx_mg_muzzle_red",
                                        "fx_nade_red", "fx_boom_2.5_red", "fx_extra_2.5"}));
    const auto m = AsMap(pools);
    // A machine gun asks for 10 of each effect. The two players are in different camps here, so
    // their coloured names differ and the counts aren't added together.
    EXPECT_EQ(m.at("fx_mg_blue"), (std::pair<int, Hide>{10, Hide::OutOfScreen}));
    // The buff is requested twice over by each of the two players, 2 + 2 = 4. It is hidden by
    // deactivation, whereas the machine gun's pool moves its objects off screen.
    EXPECT_EQ(m.at("fx_slow_in"), (std::pair<int, Hide>{4, Hide::Deactive}))
        << "the buff of both players, n each";
    EXPECT_EQ(m.at("fx_nade_red").first, 2);

    // The same machine gun on two players of one camp: one pool of 20 per name.
    const auto same = AsMap(BattleLoadingLists::SkillAndBuffPools(Match({"mg"}, {}), 1));
    BattleMapData two = Match({"mg"}, {"mg"});
    // Moving player 2 into the local camp makes both machine guns blue, so the requests meet under
    // one name: 10 + 10 = 20.
    two.playerDatas[1].camp = 1;
    EXPECT_EQ(AsMap(BattleLoadingLists::SkillAndBuffPools(two, 1)).at("fx_mg_blue").first, 20);
    EXPECT_EQ(same.at("fx_mg_blue").first, 10);
}

// The players have no skills, so what remains is the common pools followed by those of the mode.
// An unknown mode adds nothing and isn't an error.
TEST_F(BattleLoadingListsTest, CommonAndModePools) {
    struct Case {
        const char* mode;
        std::vector<std::pair<std::string, int>> extra;
    };
    const Case cases[] = {
        {"game_mode_football", {{"fx_p_FireballExplosion.prefab", 1}, {"fx_p_FireballRespawn.prefab", 1}}},
        {"game_mode_gem", {{"fx_p_GemPickUp.prefab", 10}}},
        {"game_mode_tutorial", {{"fx_p_TutorialMoveTarget.prefab", 1}}},
        {"game_mode_turf", {{"fx_p_ColorPaint_blue.prefab", 20}, {"fx_p_ColorPaint_red.prefab", 20}}},
        {"game_mode_other", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const auto pools = BattleLoadingLists::Pools(Match({}, {}), 1, c.mode);
        std::vector<std::pair<std::string, int>> got;
        for (const auto& p : pools)
            got.emplace_back(p.Name, p.Num);
        std::vector<std::pair<std::string, int>> want = {{"fx_p_CommonTankRespawn.prefab", 2},
                                                         {"fx_P_CommonTankDeath.prefab", 2},
                                                         {"fx_p_CommonTankLandingSmoke.prefab", 2}};
        want.insert(want.end(), c.extra.begin(), c.extra.end());
        // Compares vectors, not maps, so the order and the absence of extra entries are checked
        // along with the counts.
        EXPECT_EQ(got, want);
    }
}

// The cars' driving cues come before the skills', once each; a car without one, or unknown, adds nothing.
TEST_F(BattleLoadingListsTest, DrivingCuesOfTheCarsComeFirst) {
    // Replaces the tank table for this test with the three kinds of row that matter: a driving
    // cue, a cue with an empty name, and no sound configuration at all.
    tank::Reset(std::string_view(
        W::fromSchema("tank")
            .row({{"id", S("tank_a")}, {"afx_config", S(R"({"afx_driving":{"name":"drive.ogg"}})")}})
            .row({{"id", S("tank_b")}, {"afx_config", S(R"({"afx_driving":{"name":""}})")}})
            .row({{"id", S("tank_c")}})
            .bytes()));
    BattleMapData d = Match({"mg"}, {"nade"});
    // These extra players have a car and no skills, so they can add driving cues only. The last id
    // has no row in the table and must be skipped without failing.
    for (const char* car : {"tank_b", "tank_a", "tank_c", "no_such_car"}) {
        BattlePlayerData p;
        p.carId = car;
        d.playerDatas.push_back(p);
    }
    // Now two players drive tank_a, which makes its cue a duplicate that has to be listed once.
    d.playerDatas[0].carId = "tank_a";
    const auto cues = BattleLoadingLists::SoundCues(d, "game_mode_turf");
    ASSERT_GE(cues.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(cues.begin(), cues.begin() + 4),
              (std::vector<std::string>{"drive.ogg", "afx_mg", "afx_slow", "afx_boom"}));
}

TEST_F(BattleLoadingListsTest, CuesOnceEachWithoutEmptyNames) {
    // Takes the expected names from the same global sound configuration that the game uses, so the
    // test holds whatever the keys map to. Keys without a name are dropped, just as the list under
    // test must drop them.
    auto global = [](std::vector<const char*> keys) {
        std::vector<std::string> out;
        for (const char* k : keys) {
            const std::string n = orn::GlobalConfigAFXHelper::GetGlobalAFXControlParam(k).name;
            if (!n.empty()) out.push_back(n);
        }
        return out;
    };
    const std::vector<const char*> common = {"afx_battle_tank_drop", "afx_battle_tank_destroyed_alliance",
                                             "afx_battle_tank_destroyed_enemy", "afx_battle_tank_revival"};
    std::vector<const char*> football = common;
    football.insert(football.end(), {"afx_battle_goal", "afx_battle_ball_landing", "afx_battle_ball_throw"});
    std::vector<const char*> gem = common;
    gem.insert(gem.end(), {"afx_battle_gem_born", "afx_battle_gem_landing", "afx_battle_get_gem"});

    // Skills first (the passive and hidden ones add nothing, the empty muzzle name neither), each once.
    std::vector<std::string> want = {"afx_mg", "afx_slow", "afx_boom"};
    for (const std::string& n : global(football))
        want.push_back(n);
    EXPECT_EQ(
        BattleLoadingLists::SoundCues(Match({"mg", "aura", "hide"}, {"mg", "nade"}), "game_mode_football"),
        want);
    EXPECT_EQ(BattleLoadingLists::SoundCues(Match({}, {}), "game_mode_gem"), global(gem));
    // Turf has effect pools of its own but no extra cues, so only the common ones are expected.
    EXPECT_EQ(BattleLoadingLists::SoundCues(Match({}, {}), "game_mode_turf"), global(common));
}

} // namespace
} // namespace skarn::test
