// Caster records and the skill map events' records and wrappers: the ten creation forms and their messages,
// summon casters, packed positions, and lifetimes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/battle/actors/BattleCasters.h"
#include "game/battle/flow/ActorTypeDef.h"
#include "game/battle/flow/BattleCasterSeams.h"
#include "game/battle/flow/CasterPlayer.h"
#include "game/battle/flow/SkillMapEvents.h"
#include "game/battle/map/NetOptimizeHelper.h"
#include "game/battle/skills/SkillSummonComp.h"
#include "protocol/stage_update.pb.h"
#include "tests/game/battle/actors/ActorMgrKit.h"

namespace skarn {
namespace {

using test::MatchBuilder;

// Runs caster records against a small match. The constructor builds the match, adds actor 50 as a
// caster that exists but has no player component, and empties the log. Tests then build records
// from ids or event data and compare what these resolve to with the scene's own actors and
// components. Most of them also count the error lines, so they clear the log just before the step
// they check.
class CasterPlayerTest : public test::ActorMgrTest {
protected:
    CasterPlayerTest() {
        Make(MatchBuilder::Standard().Build()); // tanks 1-6; the ball and elements are not needed here
        AddPlain(50, std::string(ActorTypeDef::TANK)); // a "tank" without a player component
        // Anything logged while the match was built is dropped, so that the exact line counts in
        // the tests cover only their own calls.
        th().ClearLines();
    }
    // Adds an actor with an id and a type and nothing else. The scene manager takes ownership, and
    // the returned pointer holds only until the actor is removed. The id is stored as decimal
    // text, while the records look actors up by number.
    static orn::Actor* AddPlain(std::int32_t id, std::optional<std::string> type) {
        auto a = std::make_unique<orn::Actor>();
        a->SetID(std::to_string(id));
        a->SetType(std::move(type));
        return orn::App::GameMgr().SceneMgr().AddActor(std::move(a));
    }
    // A summon with its component, summoned by tank `owner`.
    static orn::Actor* AddSummon(std::int32_t id, std::int32_t owner) {
        orn::Actor* summon = AddPlain(id, std::string(ActorTypeDef::SKILL_SUMMON));
        SkillSummonRespawn own;
        own.CasterId = owner;
        own.ActorId = id;
        // The respawn record inside the component names the owner. That is the link by which a
        // projectile fired by the summon is traced back to a tank.
        summon->CompMgr().AddComp(
            std::make_unique<SkillSummonComp>(std::make_shared<const SkillSummonRespawnData>(own)));
        return summon;
    }
    // Projectile 16400 of skill 31.
    static SkillActorSpawn Spawn(std::int32_t caster) {
        // Only the three ids are set, the rest keeps its defaults. The actor id 16400 appears in
        // the error messages and skill 31 is handed on to the caster record.
        SkillActorSpawn spawn;
        spawn.CasterId = caster;
        spawn.ActorId = 16400;
        spawn.SkillId = 31;
        return spawn;
    }
};

// One way of creating a CasterPlayer, with the errors expected from its two lookups. The builder
// takes the caster id, so the same code runs for the absent 77, the incomplete 50 and the complete
// 2.
struct Form {
    const char* what;
    std::function<CasterPlayer(std::int32_t caster)> make;
    std::string noActor;  // with caster 77 (absent)
    std::string noComp;   // with caster 50 (no player component)
};

// Creation looks for the actor first and for its player component second. The first lookup that
// fails logs a single error and leaves the record without actor, component or set-up data.
TEST_F(CasterPlayerTest, TheTenFormsAndTheirMessages) {
    // Shared by the three effect forms. Update and stop have the start record nested inside them,
    // and the caster comes from there, so the builders below fill it in.
    const auto start = [](std::int32_t caster) {
        EffectStart s;
        s.CasterId = caster;
        s.SkillId = 21;
        s.EffectId = 8;
        return s;
    };
    // The number in a message depends on the form: the skill id 21 for ids, cast and teleport, the
    // actor's own id for projectiles and summons, and effect 8 for effects.
    const std::vector<Form> forms = {
        {"ids", [](std::int32_t c) { return CasterPlayer(c, 21); }, "skill21 has no caster77 to wrap caster player",
         "skill21 has no playercomp50 to wrap caster player"},
        {"cast",
         [](std::int32_t c) {
             ActorCastSkill r;
             r.CasterId = c;
             r.SkillId = 21;
             return CasterPlayer(r);
         },
         "cast skill21 has no caster77 to wrap caster player", "cast skill21 has no playercomp50 to wrap caster player"},
        {"skill actor",
         [](std::int32_t c) {
             SkillActorSpawn r;
             r.CasterId = c;
             r.SkillId = 21;
             r.ActorId = 16390;
             return CasterPlayer(r);
         },
         "skill actor16390 has no caster77 to wrap caster player",
         "skill actor16390 has no playercomp50 to wrap caster player"},
        {"summon",
         [](std::int32_t c) {
             SkillSummonRespawn r;
             r.CasterId = c;
             r.SkillId = 21;
             r.ActorId = 20001;
             return CasterPlayer(r);
         },
         "summon actor20001 has no caster77 to wrap caster player",
         "summon actor20001 has no playercomp50 to wrap caster player"},
        {"skill actor warn",
         [](std::int32_t c) {
             SkillActorWarn r;
             r.CasterId = c;
             r.SkillId = 21;
             r.ActorId = 16391;
             return CasterPlayer(r);
         },
         "skill actor warn16391 has no caster77 to wrap caster player",
         "skill actor warn16391 has no playercomp50 to wrap caster player"},
        {"summon warn",
         [](std::int32_t c) {
             SkillSummonWarning r;
             r.CasterId = c;
             r.SkillId = 21;
             r.ActorId = 20002;
             return CasterPlayer(r);
         },
         "summon actor warn20002 has no caster77 to wrap caster player",
         "summon actor warn20002 has no playercomp50 to wrap caster player"},
        {"effect start", [&](std::int32_t c) { return CasterPlayer(start(c)); },
         "effect start8 has no caster77 to wrap caster player", "effect start8 has no playercomp50 to wrap caster player"},
        {"effect update",
         [&](std::int32_t c) {
             EffectUpdate r;
             r.EffectId = 8;
             r.EffectStart = start(c);
             return CasterPlayer(r);
         },
         "effect update8 has no caster77 to wrap caster player",
         "effect update8 has no playercomp50 to wrap caster player"},
        {"effect stop",
         [&](std::int32_t c) {
             EffectStop r;
             r.EffectId = 8;
             r.EffectStart = start(c);
             return CasterPlayer(r);
         },
         "effect stop8 has no caster77 to wrap caster player", "effect stop8 has no playercomp50 to wrap caster player"},
        {"teleport",
         [](std::int32_t c) {
             // A move status has no separate caster: the moved actor is the caster, and the skill
             // id is passed beside it. This form also has its own wording for a missing component,
             // without the skill.
             BattleActorMoveStatus s;
             s.ActorId = c;
             return CasterPlayer(21, s);
         },
         "skill21 move has no caster77 to wrap caster player", "no player comp:50"},
    };
    for (const Form& f : forms) {
        for (const auto& [caster, message] : {std::pair{77, f.noActor}, std::pair{50, f.noComp}}) {
            // Cleared for each caster, so that a count of one also proves that the second lookup
            // did not log after the first had failed.
            th().ClearLines();
            const CasterPlayer c = f.make(caster);
            EXPECT_FALSE(c.Valid) << f.what << caster;
            EXPECT_FALSE(c.IsUsable()) << f.what << caster;
            EXPECT_EQ(c.CasterPlayerAct(), nullptr) << f.what;
            EXPECT_EQ(c.CasterPlayerComp(), nullptr) << f.what;
            EXPECT_EQ(c.CasterPlayerData, nullptr) << f.what;
            // An assertion that stops the test, because the next line indexes the first entry.
            ASSERT_EQ(th().Lines(eng::LogKind::Error).size(), 1u) << f.what << caster;
            EXPECT_EQ(th().Lines(eng::LogKind::Error)[0], "error:\n" + message) << f.what;
        }
        th().ClearLines();
        // Tank 2 is complete, so the same builder must now succeed in silence. This shows that the
        // failures above came from the caster and not from the way the record was filled.
        const CasterPlayer ok = f.make(2);
        EXPECT_TRUE(ok.Valid) << f.what;
        EXPECT_EQ(ok.CasterPlayerComp(), Tank(2)) << f.what;
        EXPECT_EQ(ok.CasterPlayerAct(), Find(2)) << f.what;
        EXPECT_TRUE(th().Lines(eng::LogKind::Error).empty()) << f.what;
    }
}

TEST_F(CasterPlayerTest, AValidRecordSharesTheSetUpAndFindsItsSkill) {
    const CasterPlayer a(2, 21);
    const CasterPlayer b(2, 21);
    ASSERT_NE(a.CasterPlayerData, nullptr);
    // Compares addresses: two records of one caster share a single entry, so creating many records
    // does not multiply the set-up data.
    EXPECT_EQ(a.CasterPlayerData.get(), b.CasterPlayerData.get()); // the model's record, not a copy
    EXPECT_EQ(a.CasterPlayerData.get(), &model->GetPlayerDataByActorId(2));
    // Skill 21 is one of tank 2's skills. The record finds both its configuration and the level-up
    // entry that goes with it.
    EXPECT_EQ(a.CasterSkill.SkillConfId, std::optional<std::string>("skill_gun"));
    ASSERT_NE(a.CasterSKillLevelUp, nullptr);
    EXPECT_EQ(a.CasterSKillLevelUp->id, "skill_gun_lv1");
    // The caster component's own records, not copies.
    const PlayerComp& tank = *Tank(2);
    ASSERT_NE(a.CasterSkillEffectParam, nullptr);
    // The map entry must exist, as find's result is used directly. Comparing the pointers shows
    // that the record refers to the component's parameters and does not load its own.
    EXPECT_EQ(a.CasterSkillEffectParam, tank.SkillEffectParams().find(21)->second);
    EXPECT_EQ(a.CasterSkillSFXParam, tank.SkillSFXParams().find(21)->second);
    EXPECT_EQ(a.CasterSkillAFXParam, tank.SkillAFXParams().find(21)->second);
    EXPECT_EQ(a.CasterSkillCamShakeParam, tank.SkillCamSkaleParams().find(21)->second);
    EXPECT_EQ(a.CasterSkillEffectParam, b.CasterSkillEffectParam);
    EXPECT_EQ(a.CasterSkillSFXParam, b.CasterSkillSFXParam);
    EXPECT_EQ(a.CasterSkillAFXParam, b.CasterSkillAFXParam);
    EXPECT_EQ(a.CasterSkillCamShakeParam, b.CasterSkillCamShakeParam);
    // Tank 2 has no skill 99. Validity depends on the caster alone, so the record stays valid,
    // with a default skill and null parameters that users of the record have to expect.
    const CasterPlayer unknownSkill(2, 99);
    EXPECT_TRUE(unknownSkill.Valid);
    EXPECT_EQ(unknownSkill.CasterSkill, SkillData{});
    EXPECT_EQ(unknownSkill.CasterSKillLevelUp, nullptr);
    EXPECT_EQ(unknownSkill.CasterSkillEffectParam, nullptr);
}

TEST_F(CasterPlayerTest, ARecordOutlivesItsCasterWithoutDanglingAndTheSetUpStays) {
    // The start record is filled in a lambda that is called on the spot, so the shared data can be
    // const from the beginning.
    auto data = std::make_shared<const SkillEffectStartData>([] {
        EffectStart s;
        s.CasterId = 4;
        s.SkillId = 41;
        return s;
    }());
    EXPECT_TRUE(data->CasterPlayer.IsUsable());
    orn::App::GameMgr().SceneMgr().RemoveActor(std::int64_t{4});
    // The same record was usable a moment ago. IsUsable therefore asks for the caster at the time
    // of the call, and a holder has to ask again before each use instead of keeping the answer.
    EXPECT_FALSE(data->CasterPlayer.IsUsable());
    EXPECT_EQ(data->CasterPlayer.CasterPlayerComp(), nullptr);
    model->Reset(); // the set-up goes; the record keeps the player's entry alive
    // The record shares ownership of the entry, so reading it after the model was reset is still
    // valid.
    EXPECT_EQ(data->CasterPlayer.CasterPlayerData->actorId, 4);
}

TEST_F(CasterPlayerTest, SkillActorCastersByActorType) {
    // Three casters besides the match's own: a full summon owned by tank 3, an actor of the summon
    // type without the component, and a gem, whose type is no caster for a projectile.
    AddSummon(20001, 3);
    AddPlain(20002, std::string(ActorTypeDef::SKILL_SUMMON));
    AddPlain(60, std::string(ActorTypeDef::GEM));
    // The flag valid and the flag summonRecord are separate, because an actor of the summon type
    // gets its record even when the component behind it is missing.
    struct Case {
        std::int32_t caster;
        bool valid;
        bool summonRecord;
        std::int32_t tank; // the resolved caster player, 0 for none
        std::string error;
    };
    // Caster 2 resolves directly. Caster 20001 resolves through its component to the owner, tank
    // 3. Caster 20002 stops at the missing component with an error. The gem ends up invalid
    // without any log line, unlike the absent 77.
    const Case cases[] = {
        {77, false, false, 0, "no caster77 to cast skill actor16400"},
        {2, true, false, 2, ""},
        {20001, true, true, 3, ""},
        {20002, false, true, 0, "no skill summon comp20002 to cast skill actor16400"},
        {60, false, false, 0, ""},
    };
    for (const Case& c : cases) {
        th().ClearLines();
        const SkillActorRespawnData d(Spawn(c.caster));
        EXPECT_EQ(d.Valid, c.valid) << c.caster;
        EXPECT_EQ(d.IsUsable(), c.valid) << c.caster;
        EXPECT_EQ(d.CasterSkillActor.has_value(), c.summonRecord) << c.caster;
        if (c.tank != 0) {
            ASSERT_TRUE(d.CasterPlayer.has_value()) << c.caster;
            EXPECT_EQ(d.CasterPlayer->CasterPlayerComp(), Tank(c.tank)) << c.caster;
            // The skill stays that of the projectile, 31, also when the caster player was found
            // through a summon.
            EXPECT_EQ(d.CasterPlayer->SkillId, 31) << c.caster;
        } else {
            // No caster player can mean an empty optional or a record that is present but invalid.
            // Both are accepted.
            EXPECT_FALSE(d.CasterPlayer && d.CasterPlayer->Valid) << c.caster;
        }
        const auto& errors = th().Lines(eng::LogKind::Error);
        if (c.error.empty()) {
            EXPECT_TRUE(errors.empty()) << c.caster;
        } else {
            ASSERT_EQ(errors.size(), 1u) << c.caster;
            EXPECT_EQ(errors[0], "error:\n" + c.error) << c.caster;
        }
    }
}

TEST_F(CasterPlayerTest, WithoutTheActorsLookupsACasterInTheSceneResolvesAsOneWithoutAPlayerComponent) {
    // Kept for the last part of the test, where the component found through the record is compared
    // with this actor's own.
    orn::Actor* summon = AddSummon(20001, 3);
    // The defaults are the values that the test rejects, so a field left unset would fail instead
    // of passing by accident.
    struct Outcome {
        bool valid = true;
        bool usable = true;
        bool resolved = true; // any component, actor or record reached
    };
    // Checks the stored flag and the live lookups together, so a record that is marked invalid but
    // still reaches something is noticed.
    const auto ofCaster = [](const CasterPlayer& c) {
        return Outcome{c.Valid, c.IsUsable(),
                       c.CasterPlayerComp() != nullptr || c.CasterPlayerAct() != nullptr || c.CasterPlayerData != nullptr};
    };
    // That a summon record exists does not count as resolved. It counts only if its component can
    // be reached, or if the caster player reached anything.
    const auto ofSpawn = [&](const SkillActorRespawnData& d) {
        return Outcome{d.Valid, d.IsUsable(),
                       (d.CasterPlayer && ofCaster(*d.CasterPlayer).resolved) ||
                           (d.CasterSkillActor && d.CasterSkillActor->SkillSummonComp() != nullptr)};
    };
    struct Case {
        const char* what;
        std::function<Outcome()> resolve;
        std::string error;
    };
    // Tank 2 is in the scene with its component, yet it is reported as having none. The absent 77
    // keeps its usual message, so finding the actor does not depend on the lookups that are
    // cleared below.
    const Case cases[] = {
        {"tank", [&] { return ofCaster(CasterPlayer(2, 21)); }, "skill21 has no playercomp2 to wrap caster player"},
        {"teleport",
         [&] {
             BattleActorMoveStatus s;
             s.ActorId = 2;
             return ofCaster(CasterPlayer(21, s));
         },
         "no player comp:2"},
        {"missing", [&] { return ofCaster(CasterPlayer(77, 21)); }, "skill21 has no caster77 to wrap caster player"},
        {"tank's projectile", [&] { return ofSpawn(SkillActorRespawnData(Spawn(2))); },
         "skill actor16400 has no playercomp2 to wrap caster player"},
        {"summon's projectile", [&] { return ofSpawn(SkillActorRespawnData(Spawn(20001))); },
         "no skill summon comp20001 to cast skill actor16400"},
    };

    // Cleared for this test alone; a failed assertion still puts the actors' lookups back.
    struct Reinstall {
        ~Reinstall() { InstallBattleCasters(); }
    } reinstall;
    // The lookups are shared by the whole program and not owned by the fixture. Left empty, they
    // would make later tests fail.
    seams::BattleCasters() = {};
    for (const Case& c : cases) {
        th().ClearLines();
        // Resolving creates the record, and creation is what logs, so it has to come after the log
        // was cleared.
        const Outcome o = c.resolve();
        EXPECT_FALSE(o.valid) << c.what;
        EXPECT_FALSE(o.usable) << c.what;
        EXPECT_FALSE(o.resolved) << c.what;
        const auto& errors = th().Lines(eng::LogKind::Error);
        ASSERT_EQ(errors.size(), 1u) << c.what;
        EXPECT_EQ(errors[0], "error:\n" + c.error) << c.what;
        EXPECT_TRUE(th().Lines(eng::LogKind::Warning).empty()) << c.what;
    }

    // Installed here so that the rest of the test runs with the lookups. The guard installs them
    // once more when the test ends, so a repeated install must be harmless.
    InstallBattleCasters();
    th().ClearLines();
    const CasterPlayer tank(2, 21);
    // The same scene, not rebuilt, resolves again, so the failed attempts left nothing behind in
    // the actors.
    EXPECT_TRUE(tank.IsUsable());
    EXPECT_EQ(tank.CasterPlayerComp(), Tank(2));
    EXPECT_EQ(tank.CasterSkillEffectParam, Tank(2)->SkillEffectParams().find(21)->second);
    const SkillActorRespawnData bySummon(Spawn(20001));
    EXPECT_TRUE(bySummon.IsUsable());
    ASSERT_TRUE(bySummon.CasterSkillActor.has_value());
    EXPECT_EQ(bySummon.CasterSkillActor->SkillSummonComp(), summon->CompMgr().GetComp<SkillSummonComp>());
    EXPECT_EQ(bySummon.CasterPlayer->CasterPlayerComp(), Tank(3));
    EXPECT_TRUE(th().Lines(eng::LogKind::Error).empty());
}

TEST_F(CasterPlayerTest, RecordsDecodeTheirPackedPositionsAndDirections) {
    MatchBuilder b;
    const std::int32_t cell = b.Cell3D(7, 9, 2);
    const std::int32_t dir = MatchBuilder::Forward(10, -20, 5);
    // The expected position comes from the 3D decoder itself. The test therefore checks that each
    // record decodes its packed centre this way, not which world position the cell stands for.
    const eng::Vector3 pos = NetOptimizeHelper::UnTranslate3D(cell);
    const eng::Vector3 fwd{10, -20, 5};
    // With a zero here, a record that decoded only the flat position would pass all the
    // comparisons below.
    EXPECT_NE(pos.z, 0.0f); // the height is kept

    // Every field gets a value other than its default, so one that is not copied from the message
    // cannot pass.
    proto::SkillActorSpawn s;
    s.set_casterid(1);
    s.set_actorid(16390);
    s.set_skillid(11);
    s.set_center(cell);
    s.set_dir(dir);
    s.set_castoffsetindex(2);
    s.set_length(3.5f);
    s.set_lastround(true);
    const SkillActorSpawn spawn(s);
    EXPECT_EQ(spawn.ServerPostion, pos);
    EXPECT_EQ(spawn.ServerForward, fwd);
    EXPECT_EQ(spawn.CastOffsetIndex, 2);
    EXPECT_FLOAT_EQ(spawn.Length, 3.5f);
    EXPECT_TRUE(spawn.LastRound);

    proto::SkillSummonRespawn r;
    r.set_center(cell);
    r.set_dir(dir);
    r.set_lastround(true);
    const SkillSummonRespawn summon(r);
    EXPECT_EQ(summon.ServerPosition, pos);
    EXPECT_EQ(summon.ServerForward, fwd);
    EXPECT_TRUE(summon.LastRound);

    proto::SkillActorWarn w;
    w.set_center(cell);
    EXPECT_EQ(SkillActorWarn(w).ServerPosition, pos);
    proto::SkillSummonWarning sw;
    sw.set_center(cell);
    EXPECT_EQ(SkillSummonWarning(sw).ServerPosition, pos);
    proto::SkillSummonDismiss dm;
    dm.set_actorid(5);
    dm.set_center(cell);
    EXPECT_EQ(SkillSummonDismiss(dm).ServerPosition, pos);
    proto::SkillSummonDestroy ds;
    ds.set_center(cell);
    EXPECT_EQ(SkillSummonDestroy(ds).ServerPosition, pos);
    // This message is checked for its hit points and attacker only; no position is set.
    proto::SkillSummonChange ch;
    ch.set_actorid(4);
    ch.set_hp(12);
    ch.set_attackerid(3);
    const SkillSummonChange change(ch);
    EXPECT_EQ(change.HP, 12);
    EXPECT_EQ(change.AttackerId, 3);
}

TEST_F(CasterPlayerTest, EventsWrapEachRecordInOrderAndTheClientsDestroyHasTimeZero) {
    // The middle spawn gets the absent caster 77. A bad record between two good ones shows whether
    // the event skips it, stops at it or keeps it.
    std::vector<SkillActorSpawn> spawns(3);
    for (int i = 0; i < 3; ++i) {
        spawns[static_cast<std::size_t>(i)].CasterId = i == 1 ? 77 : 2;
        spawns[static_cast<std::size_t>(i)].ActorId = 16385 + i;
    }
    const SkillActorRespawnEvent e(spawns, 2.5f);
    // The event's own name is in id, while Name returns the general "MapEvent". The splat event at
    // the end returns its own name from Name instead.
    EXPECT_EQ(e.id, "SkillActorRespawnEvent");
    EXPECT_EQ(e.Name(), "MapEvent");
    ASSERT_EQ(e.RespawnDatas.size(), 3u);
    // The wrappers keep the order and the number of the input, 16385 to 16387, so an index into
    // the event matches an index into the spawns.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(e.RespawnDatas[static_cast<std::size_t>(i)]->Data.ActorId, 16385 + i);
    EXPECT_FALSE(e.RespawnDatas[1]->Valid); // kept, but not acted upon
    EXPECT_TRUE(e.RespawnDatas[2]->Valid);

    // Without a time argument the event carries time zero. The form with an explicit time follows
    // below.
    const SkillActorDestroyEvent local(16390);
    EXPECT_EQ(local.ServerTime, 0.0f);
    EXPECT_EQ(local.Mes.ActorId, 16390);
    EXPECT_FLOAT_EQ(SkillActorDestroyEvent(16390, 3.0f).ServerTime, 3.0f);

    SkillActorMoveSplatEvent splat;
    EXPECT_EQ(splat.Name(), "SkillActorMoveSplatEvent");
}

} // namespace
} // namespace skarn
