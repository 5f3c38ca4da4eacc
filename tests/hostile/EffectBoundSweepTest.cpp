// The hostile-cell sweep over the table cells that give a skill actor or an effect its lifetime: a bullet's
// speed (of the three machine guns) and a trap's trigger time. Each takes 1e39 (+inf once read as a float),
// 1e-39 (a denormal), NaN (a cell the reader cannot parse) and -1 in its JSON parameter cell; the rows go
// through the tables' reader, the server's spawns that use them are played on the skill kit's match (pools
// with the kit's templates, a collider world, the actor manager), and every skill actor and effect they
// made must have left within the stated bound (MAX_EFFECT_SECONDS and a second), its collider gone. The
// summons stay: the server ends them.
#include <gtest/gtest.h>

#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "game/battle/flow/MapEvents.h"
#include "game/battle/skills/EffectBounds.h"
#include "server/content/TableBlobWriter.h"
#include "tests/game/battle/skills/SkillTestKit.h"

namespace skarn {
namespace {

using W = test::TableBlobWriter;
using S = std::string;

enum class Fires { Bullets, TurretBullets, TrapWarning };

// A field of a skill row: the row's effect type, its parameter cell with the field at `value`, its effects.
struct Field {
    const char* type;
    const char* key;
    const char* params; // "{0}" stands for the field's value
    const char* sfx;
    Fires fires;
};

const char* const GUN_SFX =
    R"({"sfx_projectile":"fx_mg_bullet_{0}.prefab","sfx_hit":"fx_mg_hit_{0}.prefab","sfx_dimiss":"fx_mg_dismiss_{0}.prefab"})";
const char* const TURRET_SFX =
    R"({"sfx_projectile":"fx_turret_{0}.prefab","sfx_bullet":"fx_turret_bullet_{0}.prefab","sfx_muzzle":"fx_mg_muzzle_{0}.prefab","sfx_dimiss":"fx_turret_dismiss_{0}.prefab"})";
const char* const TRAP_SFX =
    R"({"sfx_projectile":"fx_trap_{0}.prefab","sfx_warning":"fx_trap_warning_{0}.prefab","sfx_explode":"fx_explode_{0}_{1}.prefab"})";

const Field FIELDS[] = {
    {"machine_gun_common", "bullet_speed", R"({"bullet_speed":{0},"bullet_radius":0.2})", GUN_SFX,
     Fires::Bullets},
    {"machine_gun_dual", "bullet_speed", R"({"bullet_speed":{0},"bullet_radius":0.2,"fire_by_turn":false})",
     GUN_SFX, Fires::Bullets},
    {"machine_gun_summon", "bullet_speed",
     R"({"gun_radius":0.5,"gun_height":1,"max_hp":100,"bullet_speed":{0},"bullet_radius":0.1})", TURRET_SFX,
     Fires::TurretBullets},
    {"explode_trap", "trigger_time", R"({"radius":0.5,"trigger_time":{0},"explode_radius":2})", TRAP_SFX,
     Fires::TrapWarning},
};

const char* const VALUES[] = {"1e39", "1e-39", "NaN", "-1"};

std::string WithValue(std::string text, const std::string& value) {
    const std::size_t at = text.find("{0}");
    return text.replace(at, 3, value);
}

class EffectBoundSweepTest : public test::SkillMgrFixture {
protected:
    EffectBoundSweepTest() {
        AddTank(1, {0, 0, 0});
        th().Step();
    }

    // Tank 4's main weapon ("skill_gun", id 41) becomes the field's row, with the cell as given; the tank is
    // made again on it, as a match's tanks are made on the tables of their match.
    void Deliver(const Field& f, const std::string& params) {
        auto basic = W::fromSchema("skill_basic");
        basic.row({{"id", S("skill_gun")}, {"category", S("main_weapon")}, {"sfx_config", S(f.sfx)}});
        skill_basic::Reset(basic.bytes());
        auto levels = W::fromSchema("skill_level_up");
        levels.row({{"id", S("skill_gun_lv1")}, {"effect_type", S(f.type)}, {"effect_params", params}});
        skill_level_up::Reset(levels.bytes());
        scene().RemoveActor(std::string_view("4"));
        th().Step();
        AddTank(4, {10, 0, 0});
        th().Step();
    }

    void Emit(const orn::Event& e) { bus().EmitEvent(e); }

    // What the server sends for the field's skill: three bullets of the gun, three of a turret, or a trap
    // and its warning. The ids of the bullets.
    std::vector<std::int32_t> Fire(Fires fires, std::int32_t& next) {
        std::vector<std::int32_t> bullets;
        std::int32_t caster = 4;
        if (fires != Fires::Bullets) {
            SkillSummonRespawn r;
            r.CasterId = 4;
            r.ActorId = ++next;
            r.SkillId = 41;
            r.ServerPosition = {4, 4, 0};
            Emit(SkillSummonRespawnEvent(std::span<const SkillSummonRespawn>(&r, 1), 1.0f));
            caster = r.ActorId;
        }
        if (fires == Fires::TrapWarning) {
            SkillSummonWarning w;
            w.CasterId = 4;
            w.ActorId = caster;
            w.SkillId = 41;
            w.ServerPosition = {4, 4, 0};
            Emit(SkillSummonWarningEvent(std::span<const SkillSummonWarning>(&w, 1), 1.1f));
            return bullets;
        }
        std::vector<SkillActorSpawn> spawns;
        for (int n = 0; n < 3; ++n) {
            SkillActorSpawn s = SpawnRec(caster, ++next, 41, {4, 4, 0}, {1, 0, 0});
            s.Length = 6;
            spawns.push_back(s);
            bullets.push_back(s.ActorId);
        }
        Emit(SkillActorRespawnEvent(std::span<const SkillActorSpawn>(spawns), 1.1f));
        return bullets;
    }

    // Every skill actor and effect has left and no bullet's collider is in the world.
    ::testing::AssertionResult AllLeft(const std::vector<std::int32_t>& bullets) {
        colliders.Update();
        if (!OfType("skill_actor").empty())
            return ::testing::AssertionFailure() << OfType("skill_actor").size() << " skill actors stay";
        if (!OfType("effect").empty()) {
            auto names = EffectNames();
            return ::testing::AssertionFailure()
                   << names.size() << " effects stay, the first " << names.front();
        }
        for (std::int32_t b : bullets)
            if (colliders.GetCollider(std::to_string(b)) != nullptr)
                return ::testing::AssertionFailure() << "the collider of bullet " << b << " stays";
        return ::testing::AssertionSuccess();
    }
};

TEST_F(EffectBoundSweepTest, EveryActorAndEffectOfAHostileLifetimeCellLeavesWithinTheBound) {
    std::int32_t next = 500;
    int ran = 0;
    for (const Field& f : FIELDS) {
        // The unchanged value first: the sweep's spawns do make what they should.
        for (const std::string& value : {S("12"), S(VALUES[0]), S(VALUES[1]), S(VALUES[2]), S(VALUES[3])}) {
            SCOPED_TRACE(std::string(f.type) + " " + f.key + " = " + value);
            Deliver(f, WithValue(f.params, value));
            const std::size_t before = OfType("skill_actor").size() + OfType("effect").size();
            const auto bullets = Fire(f.fires, next);
            if (value == "12") {
                EXPECT_GT(OfType("skill_actor").size() + OfType("effect").size(), before);
            }
            th().SetFrameDelta(0.25);
            th().StepFor(MAX_EFFECT_SECONDS + 1);
            th().SetFrameDelta(1.0 / 60.0);
            EXPECT_TRUE(AllLeft(bullets));
            // The server's summons leave when it says; the next mutant starts without them.
            scene().RemoveActorsByType("skill_summon");
            th().Step();
            ++ran;
        }
    }
    std::printf("effect bound sweep: %d (field, value) mutants\n", ran);
}

} // namespace
} // namespace skarn
