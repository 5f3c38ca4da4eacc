// Buff effects and buff sounds on real tanks, driven through the tanks' buff component.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/assets/AssetSource.h"
#include "game/battle/actors/BuffComp.h"
#include "game/battle/scene/ObjectPoolLoader.h"
#include "game/battle/flow/MapEventRecords.h"
#include "game/battle/render/BattleTransparentControl.h"
#include "game/battle/actors/PlayerBuffAfxComp.h"
#include "game/battle/actors/PlayerBuffSfxComp.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/render/Renderer.h"
#include "tests/game/battle/skills/SkillTestKit.h"

namespace skarn {
namespace {

// The driver template handed to a tank, so that it sets up its transparency control.
struct DriverHandle : orn::IAssetHandle {
    std::string name = "pilot_battle";
    // Borrowed pointer. Make sets it before handing the handle over, because Asset() returns
    // whatever is stored here at the moment of the call.
    eng::SceneObject* tpl = nullptr;
    int refs = 0;
    const std::string& Name() const override { return name; }
    eng::Object* Asset() const override { return tpl; }
    int RefCount() const override { return refs; }
    void AddRef() override { ++refs; }
    // Reaching 0 deletes nothing: the handle is a plain member of the fixture, so its lifetime
    // does not depend on the count.
    void Release() override { --refs; }
};

// Drives buffs the way a battle does and reads the result back from the scene. Make builds a tank,
// Add and Remove go through its BuffComp, and Effects, Shown and Alphas look at the effect actors
// that appear. Nothing shows until the host is stepped, so the tests step between acting and
// checking.
class BuffEffectsTest : public test::SkillFixture {
protected:
    // Plain pointers into one tank. The components belong to the actor's component manager, so a
    // pointer must not be used once its component or its actor has been removed. `afx` stays null
    // on a tank that is not the local one.
    struct Tank {
        PlayerComp* player = nullptr;
        BuffComp* buffs = nullptr;
        PlayerBuffSfxComp* sfx = nullptr;
        PlayerBuffAfxComp* afx = nullptr;
    };
    BuffEffectsTest() { test::EffectPoolKit::RegisterBuffEffects(store(), res(), 0.5f); }

    // A tank of player `id` with the buff components the factory gives it (the sound one on the local
    // tank only), seated so that it has a transparency control.
    Tank Make(std::int32_t id) {
        Tank t;
        t.player = &AddTank(id);
        orn::Actor* a = t.player->Owner();
        t.sfx = a->CompMgr().AddComp(std::make_unique<PlayerBuffSfxComp>());
        if (t.player->IsLocal()) t.afx = a->CompMgr().AddComp(std::make_unique<PlayerBuffAfxComp>());
        t.buffs = a->CompMgr().AddComp(std::make_unique<BuffComp>());
        auto* tpl = eng::SceneObject::Create("pilot_tpl");
        test::BuildDriver(*tpl);
        // Has to come before OnLoadAvatarFinish, which receives the handle and can reach the
        // template through it. A second Make replaces the template in the shared handle.
        driver.tpl = tpl;
        t.player->OnLoadAvatarFinish(driver.name, &driver, 0);
        return t;
    }
    // The default caster 99 matches no tank added in these tests (they use 1, 4 and 5), so the
    // effect record comes from the shared table and not from a caster.
    static void Add(Tank& t, std::int32_t buffId, const std::string& state, std::int32_t caster = 99) {
        t.buffs->AddBuff(buffId, state, t.player->PlayerData().actorId, caster, 5);
    }
    static void Remove(Tank& t, std::int32_t buffId) { t.buffs->RemoveBuff(buffId); }

    // The effect actors in the scene of template `res`.
    std::vector<orn::Actor*> Effects(const std::string& res) {
        // Picks effect actors by the resource name of their pool loader and skips those with
        // another kind of loader. The object itself is not looked at, so an effect whose object is
        // switched off still counts.
        std::vector<orn::Actor*> out;
        for (orn::Actor* a : OfType("effect")) {
            auto* l = dynamic_cast<ObjectPoolLoader*>(&a->Loader());
            if (l != nullptr && l->ResName() == res) out.push_back(a);
        }
        return out;
    }
    int Shown(const std::string& res) { return static_cast<int>(Effects(res).size()); }
    static std::vector<float> Alphas(const orn::Actor& a) {
        std::vector<float> out;
        // `true` takes in renderers on inactive objects too, so the values can also be read while
        // an effect is hidden.
        for (auto* r : a.Go()->GetComponentsInChildren<eng::Renderer>(true))
            out.push_back(r->material()->GetFloat("_alpha"));
        return out;
    }

    DriverHandle driver;
};

// Each case is a sequence of calls and steps on the local tank; then the templates shown.
TEST_F(BuffEffectsTest, CallSequencesShowEachStatesEffectsAsItsKindSays) {
    // `what` labels a failure. The five numbers are the effect actors expected at the end for
    // fx_loop, fx_once, b, l and e.prefab, in that order; the last three are the begin, loop and
    // end stages of a three-stage state.
    struct Case {
        const char* what;
        std::function<void(eng::TestHost&, Tank&)> run;
        int loop, once, begin, mid, end;
    };
    const Case cases[] = {
        {"same state twice, shown once until both go",
         [](eng::TestHost& h, Tank& t) {
             Add(t, 1, "buff_loop");
             Add(t, 2, "buff_loop");
             h.Step(3);
             // Buff 2 still holds the state, so its one effect stays.
             Remove(t, 1);
             h.Step(2);
         },
         1, 0, 0, 0, 0},
        {"both removed",
         [](eng::TestHost& h, Tank& t) {
             Add(t, 1, "buff_loop");
             Add(t, 2, "buff_loop");
             h.Step(3);
             Remove(t, 1);
             Remove(t, 2);
             h.Step(2);
         },
         0, 0, 0, 0, 0},
        {"same buff id twice, one removal ends it",
         [](eng::TestHost& h, Tank& t) {
             Add(t, 1, "buff_loop");
             Add(t, 1, "buff_loop");
             h.Step(3);
             // The second add used an id already present and did not become a second holder, so
             // this single removal takes the effect away.
             Remove(t, 1);
             h.Step(2);
         },
         0, 0, 0, 0, 0},
        {"a direct second add changes nothing",
         [](eng::TestHost& h, Tank& t) {
             Add(t, 1, "buff_loop");
             BattleBuffMessage m;
             m.BuffState = "buff_loop";
             m.CastActorId = 99;
             // Goes past BuffComp straight to the effect component, which shows that the component
             // itself refuses a state it already has.
             t.sfx->AddBuffSFX(m);
             h.Step(3);
         },
         1, 0, 0, 0, 0},
        {"three stages: begin, then loop",
         [](eng::TestHost& h, Tank& t) {
             Add(t, 1, "buff_three");
             h.StepFor(0.7);
         },
         0, 0, 0, 1, 0},
        {"three stages removed before the begin time: end only, no loop ever",
         [](eng::TestHost& h, Tank& t) {
             Add(t, 1, "buff_three");
             h.StepFor(0.2);
             // At 0.2 s the begin stage is still waiting. The end effect starts now and is still
             // there 0.6 s later, while the case below finds it gone 1.2 s after the removal.
             Remove(t, 1);
             h.StepFor(0.6);
         },
         0, 0, 0, 0, 1},
        {"three stages: the end effect leaves after its time",
         [](eng::TestHost& h, Tank& t) {
             Add(t, 1, "buff_three");
             h.StepFor(0.2);
             Remove(t, 1);
             h.StepFor(1.2);
         },
         0, 0, 0, 0, 0},
        {"three stages removed and added again during the wait: the first wait starts the loop",
         [](eng::TestHost& h, Tank& t) {
             Add(t, 1, "buff_three");
             h.StepFor(0.2);
             Remove(t, 1);
             h.StepFor(0.1);
             // Added at 0.3 s and checked at 0.6 s. For one loop to show by then, the begin wait
             // must be longer than 0.3 s and shorter than 0.6 s: the first wait, begun at 0, is
             // over, and this one is not. Removing a buff therefore does not cancel its wait; the
             // wait looks at whether the state is held when it runs out. The end effect of the
             // first removal is still playing, hence the 1 in the last column.
             Add(t, 2, "buff_three");
             h.StepFor(0.3); // past the first wait, before the second
         },
         0, 0, 0, 1, 1},
        {"... and the second wait changes nothing",
         [](eng::TestHost& h, Tank& t) {
             Add(t, 1, "buff_three");
             h.StepFor(0.2);
             Remove(t, 1);
             h.StepFor(0.1);
             Add(t, 2, "buff_three");
             h.StepFor(0.6);
         },
         0, 0, 0, 1, 1},
        {"a once effect removed while playing plays on; a re-add shows no second",
         [](eng::TestHost& h, Tank& t) {
             Add(t, 1, "buff_once");
             h.StepFor(0.1);
             Remove(t, 1);
             // The first effect is still playing, so the state counts as shown although its buff
             // has gone.
             Add(t, 2, "buff_once");
             h.StepFor(0.1);
         },
         0, 1, 0, 0, 0},
        {"a once effect ends by itself and its state can show again",
         [](eng::TestHost& h, Tank& t) {
             Add(t, 1, "buff_once");
             h.StepFor(0.8);
             // The entry goes when the effect ends, even though buff 1 is still on the tank. That
             // is what lets the later add show a new effect.
             EXPECT_EQ(t.sfx->BuffSFXs()->size(), 0u);
             Remove(t, 1);
             Add(t, 2, "buff_once");
             h.StepFor(0.1);
         },
         0, 1, 0, 0, 0},
        {"a state of no kind or a bad record shows nothing",
         [](eng::TestHost& h, Tank& t) {
             Add(t, 1, "buff_slow");
             Add(t, 2, "buff_bad");
             Add(t, 3, "buff_missing");
             h.Step(3);
             (void)t;
         },
         0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        Tank t = Make(1);
        c.run(th(), t);
        EXPECT_EQ(Shown("fx_loop.prefab"), c.loop) << c.what;
        EXPECT_EQ(Shown("fx_once.prefab"), c.once) << c.what;
        EXPECT_EQ(Shown("b.prefab"), c.begin) << c.what;
        EXPECT_EQ(Shown("l.prefab"), c.mid) << c.what;
        EXPECT_EQ(Shown("e.prefab"), c.end) << c.what;
        // The total catches an effect of some other template, which the five counts above would
        // miss.
        EXPECT_EQ(OfType("effect").size(),
                  static_cast<std::size_t>(c.loop + c.once + c.begin + c.mid + c.end))
            << c.what;
        // Effects such as an end stage can outlive their buff, and the counts cover the whole
        // scene, so leftovers would be added to the next case. Removing the tank as well lets the
        // next Make use id 1 again.
        scene().RemoveActorsByType("effect");
        scene().RemoveActor(std::string_view(t.player->Owner()->ID()));
        th().Step(2);
    }
}

TEST_F(BuffEffectsTest, EffectsFollowTheTankAndFadeAndHideWithIt) {
    Tank t = Make(1);
    ASSERT_NE(t.player->TransparentControl(), nullptr);
    Add(t, 1, "buff_loop");
    Add(t, 2, "buff_three");
    // Long enough for the three-stage state to pass its begin wait, so that l.prefab exists below.
    th().StepFor(0.7);
    orn::Actor* loop = Effects("fx_loop.prefab").at(0);
    orn::Actor* mid = Effects("l.prefab").at(0);
    // The move is given to the physics body, with y and z swapped for its axes; the tank's own
    // update then carries it to the scene object.
    t.player->body()->SetPosition(phxVect3(orn::Vector3Extension::SwapYZ({3, 0, 4})));
    th().Step(2);
    const eng::Vector3 at = t.player->Go()->transform()->position();
    EXPECT_NEAR(at.x, 3.0f, 1e-3f);
    // Compared with the tank's transform as it is now, not with the numbers asked for, so a small
    // physics error cannot fail the test.
    EXPECT_EQ(loop->Go()->transform()->position(), at);

    t.player->TransparentControl()->SetTransparent(0.4f);
    th().Step();
    for (float a : Alphas(*loop))
        EXPECT_FLOAT_EQ(a, 0.4f);
    for (float a : Alphas(*mid))
        EXPECT_FLOAT_EQ(a, 0.4f);

    t.player->TransparentControl()->SetTransparent(0);
    th().Step();
    // At 0 the objects are switched off, while their actors stay in the scene so that they can be
    // shown again.
    EXPECT_FALSE(loop->Go()->activeSelf());
    EXPECT_FALSE(mid->Go()->activeSelf());
    Remove(t, 2); // the end effect is not faded
    th().Step();
    orn::Actor* end = Effects("e.prefab").at(0);
    EXPECT_TRUE(end->Go()->activeSelf());

    t.player->TransparentControl()->SetTransparent(1);
    th().Step();
    EXPECT_TRUE(loop->Go()->activeSelf());
    for (float a : Alphas(*loop))
        EXPECT_FLOAT_EQ(a, 1.0f);
    EXPECT_EQ(Shown("fx_loop.prefab"), 1); // a hidden loop stays
}

TEST_F(BuffEffectsTest, AOnceEffectHiddenByItsTankEndsAndDoesNotComeBack) {
    Tank t = Make(1);
    Add(t, 1, "buff_once");
    // Well within the playing time of a once effect, so it is the hiding that ends it here. A loop
    // survives the same hiding, but a once effect loses its actor and its entry, which leaves
    // nothing to bring back.
    th().StepFor(0.1);
    t.player->TransparentControl()->SetTransparent(0);
    th().Step(3);
    EXPECT_EQ(Shown("fx_once.prefab"), 0);
    EXPECT_TRUE(t.sfx->BuffSFXs()->empty());
    t.player->TransparentControl()->SetTransparent(1);
    th().Step(3);
    EXPECT_EQ(Shown("fx_once.prefab"), 0);
}

TEST_F(BuffEffectsTest, RecordsComeFromTheCasterThenTheCacheThenTheTable) {
    Tank t = Make(1);
    PlayerComp& caster = AddTank(4);
    auto own = std::make_shared<BuffSimpleSFX>();
    // Differs on purpose from the table's fx_loop.prefab for this state, so the template tells
    // which source answered.
    own->sfx_main = "fx_once.prefab";
    PlayerComp::BuffSFXTable table;
    table.insert_or_assign("buff_loop", own);
    table.insert_or_assign("buff_three", nullptr); // held as missing
    caster.SetBuffSFXParams(std::move(table));
    BattleBuffMessage m;
    m.BuffState = "buff_loop";
    m.CastActorId = 4;
    // The same pointer: the caster's record is handed on as it is, and the next line shows that it
    // does not enter the cache.
    EXPECT_EQ(t.sfx->GetBuffSFXParam(m), own);
    EXPECT_TRUE(t.sfx->NonSkillBuffSFXs()->empty());
    m.BuffState = "buff_three";
    auto parsed = t.sfx->GetBuffSFXParam(m);
    ASSERT_NE(dynamic_cast<const BuffThreeStageSFX*>(parsed.get()), nullptr);
    EXPECT_EQ(dynamic_cast<const BuffThreeStageSFX*>(parsed.get())->sfx_begin, "b.prefab");
    // `parsed` keeps the first record alive, so the second cannot reuse its address and look equal
    // by chance.
    EXPECT_NE(t.sfx->GetBuffSFXParam(m), parsed); // parsed again, never cached
    EXPECT_TRUE(t.sfx->NonSkillBuffSFXs()->empty());
    // A caster that is gone (or none): parsed once, then cached.
    m.CastActorId = 77;
    m.BuffState = "buff_loop";
    auto first = t.sfx->GetBuffSFXParam(m);
    EXPECT_EQ(dynamic_cast<const BuffSimpleSFX*>(first.get())->sfx_main, "fx_loop.prefab");
    EXPECT_EQ(t.sfx->GetBuffSFXParam(m), first);
    EXPECT_EQ(t.sfx->NonSkillBuffSFXs()->size(), 1u);

    // Through the buff component, the caster's own effect shows.
    Add(t, 1, "buff_loop", 4);
    th().Step(2);
    // The cache holds fx_loop.prefab for this state after the lookups above, so seeing
    // fx_once.prefab proves that the caster is asked before the cache.
    EXPECT_EQ(Shown("fx_once.prefab"), 1);
    EXPECT_EQ(Shown("fx_loop.prefab"), 0);
}

TEST_F(BuffEffectsTest, RoutinesAndCallbacksAfterTheComponentIsGoneDoNothingButEndTheirEndEffect) {
    Tank t = Make(1);
    Add(t, 1, "buff_three");
    Add(t, 2, "buff_once");
    th().StepFor(0.1);
    Remove(t, 1); // end effect started
    // Leaves two begin waits pending when the component goes, that of buff 1 and this one. Both
    // run out during the 1.5 s below and have to cope without their component.
    Add(t, 3, "buff_three");
    th().Step();
    t.player->Owner()->CompMgr().RemoveComp(t.sfx);
    th().StepFor(1.5);
    // The begin effect stays (owned by nobody now), no loop starts, the end effect has gone.
    EXPECT_EQ(Shown("b.prefab"), 1);
    EXPECT_EQ(Shown("l.prefab"), 0);
    EXPECT_EQ(Shown("e.prefab"), 0);
    EXPECT_EQ(Shown("fx_once.prefab"), 0);
}

// ---- sounds ----

class BuffSoundsTest : public BuffEffectsTest {
protected:
    BuffSoundsTest() { UseSounds({"buzz.ogg", "ding.ogg"}); }
    // A caster whose record for "buff_once" is the cue `ding.ogg` with `delay`.
    PlayerComp& Caster(float delay, bool loop) {
        // Tests must pass 5 as the caster in Add, or this record is not consulted.
        PlayerComp& c = AddTank(5);
        auto afx = std::make_shared<BuffAFX>();
        afx->afx_main.name = "ding.ogg";
        afx->afx_main.delay = delay;
        afx->afx_main.loop = loop;
        PlayerComp::BuffAFXTable table;
        table.insert_or_assign("buff_once", afx);
        c.SetBuffAFXParams(std::move(table));
        return c;
    }
};

TEST_F(BuffSoundsTest, ALoopingCueSoundsUntilItsStatesLastBuffGoes) {
    Tank t = Make(1);
    Add(t, 1, "buff_loop");
    Add(t, 2, "buff_loop");
    th().Step(3);
    // One sound for two buffs, though two direct AddBuffAFX calls give two sounds in a later test.
    // The single sound per state is thus the work of BuffComp, not of the sound component.
    EXPECT_EQ(Plays("buzz.ogg").size(), 1u);
    Remove(t, 1);
    th().Step();
    EXPECT_TRUE(Stops("buzz.ogg").empty());
    Remove(t, 2);
    th().Step();
    EXPECT_FALSE(Stops("buzz.ogg").empty());
}

TEST_F(BuffSoundsTest, AStateRemovedDuringItsCuesDelayNeverSounds) {
    Tank t = Make(1);
    Caster(0.5f, true);
    Add(t, 1, "buff_once", 5);
    // 0.2 s is inside the 0.5 s delay, and the further 1.0 s goes well past the moment the cue was
    // due.
    th().StepFor(0.2);
    Remove(t, 1);
    th().StepFor(1.0);
    EXPECT_TRUE(Plays("ding.ogg").empty());
    // Without the removal the delayed cue sounds, and a once state's cue is still stopped at removal.
    Add(t, 2, "buff_once", 5);
    th().StepFor(0.7);
    // Nothing had sounded before, so this one play belongs to the second add.
    EXPECT_EQ(Plays("ding.ogg").size(), 1u);
    Remove(t, 2);
    th().Step();
    EXPECT_FALSE(Stops("ding.ogg").empty());
}

TEST_F(BuffSoundsTest, EveryAddStartsANewSoundAndOtherTanksPlayNone) {
    Tank local = Make(1);
    Tank other = Make(4);
    EXPECT_EQ(other.afx, nullptr);
    Add(other, 1, "buff_loop");
    th().Step(3);
    EXPECT_TRUE(Plays("buzz.ogg").empty());
    BattleBuffMessage m;
    m.BuffState = "buff_loop";
    m.CastActorId = 99;
    // Direct calls skip BuffComp and its check for a state already held. Unlike the effect
    // component, the sound component does not refuse the repeat.
    local.afx->AddBuffAFX(m);
    local.afx->AddBuffAFX(m);
    th().Step(3);
    EXPECT_EQ(Plays("buzz.ogg").size(), 2u);
}

TEST_F(BuffSoundsTest, ADestroyedComponentStopsItsPendingCues) {
    Tank t = Make(1);
    Caster(0.5f, false);
    Add(t, 1, "buff_once", 5);
    th().Step();
    // One step in, the cue is still waiting out its 0.5 s delay; the 1.0 s that follows would have
    // let it sound.
    t.player->Owner()->CompMgr().RemoveComp(t.afx);
    th().StepFor(1.0);
    EXPECT_TRUE(Plays("ding.ogg").empty());
}

} // namespace
} // namespace skarn
