#pragma once
// Pool templates of the battle's effects, the shipped builders (BattleTemplates::Effect): each one a root
// with a non-looping particle system that plays for `seconds` (so an auto-destroying effect ends by itself),
// the flame jets with a length controller under the root. Registered in a FakeBundleStore and indexed by a
// FakeResMgr, the way the shared-screen kit serves its screens; the object pools then load them by name.
// Header-only: the tests that use it link the interface test kits already.
#include <algorithm>
#include <string>
#include <vector>

#include "game/battle/skills/CommonSfx.h"
#include "game/battle/ui/BattleInputTemplate.h"
#include "game/battle/ui/BattleTemplates.h"
#include "platform/engine/render/ParticleSystem.h"
#include "platform/engine/scene/SceneObject.h"
#include "tests/support/ui/FakeResMgr.h"
#include "tests/support/uikit/FakeBundleStore.h"

namespace skarn::test {

struct EffectPoolKit {
    // The fixed effect names of the match flow (respawn, death, landing, goal, ball, gems, pick-up).
    static std::vector<std::string> FixedNames() { return BattleTemplates::EffectNames(); }

    // The effect names of the fixture skills (formatted as the handlers format them, both camp colours).
    static std::vector<std::string> SkillNames() {
        std::vector<std::string> out;
        for (const char* colour : {"red", "blue"}) {
            const std::string c(colour);
            for (const std::string& stem : {std::string("fx_mg_bullet_"),      std::string("fx_mg_muzzle_"),
                                            std::string("fx_mg_hit_"),         std::string("fx_mg_dismiss_"),
                                            std::string("fx_sn_bullet_"),      std::string("fx_sn_muzzle_"),
                                            std::string("fx_sling_ball_"),     std::string("fx_as_missile_"),
                                            std::string("fx_as_muzzle_"),      std::string("fx_as_warning_"),
                                            std::string("fx_mine_"),           std::string("fx_trap_"),
                                            std::string("fx_trap_warning_"),   std::string("fx_turret_"),
                                            std::string("fx_turret_bullet_"),  std::string("fx_turret_hit_"),
                                            std::string("fx_turret_dismiss_"), std::string("fx_nova_"),
                                            std::string("fx_flag_"),           std::string("fx_bounce_")}) {
                out.push_back(stem + c + ".prefab");
            }
            out.push_back("fx_flame_" + c + ".prefab");
            for (const char* r : {"1.5", "2", "3"})
                out.push_back("fx_explode_" + std::string(r) + "_" + c + ".prefab");
        }
        for (const char* r : {"1.5", "2", "3"})
            out.push_back("fx_explode_extra_" + std::string(r) + ".prefab");
        for (const std::string& n :
             {std::string("fx_as_extra.prefab"), std::string("fx_mine_extra.prefab"),
              std::string("fx_nova_extra.prefab"), std::string("fx_bounce_hit.prefab"),
              std::string("fx_teleport_begin.prefab"), std::string("fx_teleport_end.prefab"),
              // The effects only tests create: the sized air-strike warning and the two collision bursts.
              std::string("fx_as_warning_sized.prefab"), std::string("fx_dash_collision.prefab"),
              std::string("fx_collision.prefab")}) {
            out.push_back(n);
        }
        return out;
    }

    // One effect template, the shipped one: its particles play for `seconds`; a flame jet ("fx_flame_")
    // carries a length controller on a child.
    static eng::TemplateBuilder Builder(const std::string& name, float seconds) {
        return BattleTemplates::Effect(name, seconds);
    }

    static bool IsSummon(const std::string& name) {
        const auto names = BattleTemplates::SummonNames();
        return std::find(names.begin(), names.end(), name) != names.end();
    }
    static void Register(uikit::FakeBundleStore& store, orn::testing::FakeResMgr& res,
                         const std::vector<std::string>& names, float seconds = 0.5f) {
        for (const auto& n : names) {
            // The summons are the shipped builders (mine, trap, turret).
            store.Add(n, IsSummon(n) ? BattleTemplates::Summon(n) : Builder(n, seconds));
            res.AddAsset(n, store.bundle());
        }
    }
    // The shipped tank ring "tank_instructor.prefab".
    static void RegisterRing(uikit::FakeBundleStore& store, orn::testing::FakeResMgr& res) {
        store.Add("tank_instructor.prefab", BattleTemplates::TankInstructor());
        res.AddAsset("tank_instructor.prefab", store.bundle());
    }
    // The shipped aiming guide "skill_instructor.prefab".
    static void RegisterAimGuide(uikit::FakeBundleStore& store, orn::testing::FakeResMgr& res) {
        store.Add("skill_instructor.prefab", BattleTemplates::SkillInstructor());
        res.AddAsset("skill_instructor.prefab", store.bundle());
    }
    // A buff effect: a particle system (looping, or playing `seconds`) and `renderers` particle renderers
    // whose own materials have "_alpha" (1 to start).
    static eng::TemplateBuilder BuffBuilder(bool loop, float seconds = 0.5f, int renderers = 2) {
        return BattleTemplates::BuffEffect(loop, seconds, renderers);
    }
    // The buff states' effects of the battle tables: "fx_loop.prefab", "b.prefab", "l.prefab" and "e.prefab"
    // loop, "fx_once.prefab" plays `onceSeconds`.
    static void RegisterBuffEffects(uikit::FakeBundleStore& store, orn::testing::FakeResMgr& res,
                                    float onceSeconds = 0.5f) {
        for (const char* n : {"fx_loop.prefab", "b.prefab", "l.prefab", "e.prefab"}) {
            store.Add(n, BuffBuilder(true));
            res.AddAsset(n, store.bundle());
        }
        store.Add("fx_once.prefab", BuffBuilder(false, onceSeconds));
        res.AddAsset("fx_once.prefab", store.bundle());
    }
    // The shipped input frame "ui_battle_input.prefab", for tests that open the frame themselves.
    static void RegisterBattleInput(uikit::FakeBundleStore& store, orn::testing::FakeResMgr& res) {
        const std::string name = std::string(BattleInputTemplate::FRAME) + ".prefab";
        store.Add(name, BattleInputTemplate::Builder());
        res.AddAsset(name, store.bundle());
    }
    // The effects, the tank ring and the aiming guide.
    static void RegisterAll(uikit::FakeBundleStore& store, orn::testing::FakeResMgr& res,
                            float seconds = 0.5f) {
        Register(store, res, FixedNames(), seconds);
        Register(store, res, SkillNames(), seconds);
        RegisterRing(store, res);
        RegisterAimGuide(store, res);
    }
};

} // namespace skarn::test
