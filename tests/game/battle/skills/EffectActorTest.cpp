// Effect actors: the factory's forms, and their components placing, following and ending themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/actors/ActorFactory.h"
#include "game/battle/scene/ObjectPoolLoader.h"
#include "game/battle/flow/BattleMap.h"
#include "game/battle/skills/CommonSfx.h"
#include "game/battle/skills/GetItemEffect.h"
#include "game/services/ObjectPoolService.h"
#include "platform/engine/render/ParticleSystem.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/scene/SceneObject.h"
#include "tests/support/battle/EffectPoolKit.h"
#include "tests/support/battle/FakeBattleStage.h"
#include "tests/support/ui/GuiFixture.h"

namespace skarn {
namespace {

// A template whose particles stop by themselves, for tests in which the effect should end without
// a duration.
constexpr const char* FX = "fx_p_CommonTankRespawn.prefab";

// Runs effects made by ActorFactory in a scene with a real pool service and a fake stage. Add puts
// an actor in the scene and steps until the pool has delivered its object; Alive then tells by id
// whether the actor is still there. An effect can remove itself during a step, so tests copy the
// id, and often the object, before stepping on.
class EffectActorTest : public orn::testing::GuiFixture {
protected:
    EffectActorTest() {
        test::EffectPoolKit::RegisterAll(store(), res(), 0.5f);
        // The particle system keeps its default settings and loops, so an effect of this template
        // does not end through its particles.
        store().Add("fx_loop.prefab",
                    [](eng::SceneObject& root) { root.AddComponent<eng::ParticleSystem>(); });
        // Each template is registered twice, with its builder in the store and by its name as an
        // asset. A name given to neither, like fx_unshipped.prefab below, fails to load.
        res().AddAsset("fx_loop.prefab");
        // No particle system at all.
        store().Add("fx_bare.prefab", [](eng::SceneObject&) {});
        res().AddAsset("fx_bare.prefab");
        // A looping root and a non-looping child, both long; a trail beside them.
        store().Add("fx_mixed.prefab", [](eng::SceneObject& root) {
            auto* loop = root.AddComponent<eng::ParticleSystem>();
            // 5 s is longer than the loop limit test runs its systems, so neither reaches its
            // natural end and blurs the result.
            loop->main.duration = 5;
            auto* child =
                eng::SceneObject::Create("once", root.transform())->AddComponent<eng::ParticleSystem>();
            child->main.duration = 5;
            child->main.loop = false;
            eng::SceneObject::Create("trail", root.transform())->AddComponent<eng::TrailRenderer>();
        });
        res().AddAsset("fx_mixed.prefab");
        // The game manager owns the service; `pools` is a borrowed pointer for looking into the
        // pools.
        pools = gm().AddService(std::make_unique<ObjectPoolService>(true));
        scene().SetStage(std::make_unique<test::FakeBattleStage>());
    }
    orn::GameMgr& gm() { return *orn::App::Instance()->GetGameMgr(); }
    orn::SceneMgr& scene() { return gm().SceneMgr(); }
    // Adds the actor and steps until its pooled object has arrived.
    orn::Actor* Add(std::unique_ptr<orn::Actor> a) {
        EXPECT_NE(a, nullptr);
        // EXPECT_NE does not stop the helper, so a null actor has to be turned away before it is
        // moved into the scene.
        if (!a) return nullptr;
        orn::Actor* raw = scene().AddActor(std::move(a));
        // Reads the actor between steps, so the effect must not end before its object arrives. An
        // effect that ends on its first update has to be added directly and looked up by id
        // instead. After 20 steps the wait gives up and the actor is returned without an object.
        th().StepUntil([&] { return raw->Go() != nullptr; }, 20);
        return raw;
    }
    // Takes an id because a pointer to a removed actor must not be used. It goes through App
    // because gm() is not const and cannot be called here.
    bool Alive(const std::string& id) const {
        return orn::App::Instance()->GetGameMgr()->SceneMgr().GetActor(std::string_view(id)) != nullptr;
    }
    ObjectPoolService* pools = nullptr;
};

TEST_F(EffectActorTest, EveryFormBuildsOneEffectActorWithItsComponentAndPooledObject) {
    eng::SceneObject* target = eng::SceneObject::Create("target");
    struct Case {
        const char* what;
        std::unique_ptr<orn::Actor> actor;
        const char* comp;
        const char* res;
    };
    // The scale form spells out eng::Vector3 for both vectors, while the euler form is told apart
    // by its last number: 2 reads the second vector as angles, and a later test passes 3 to read
    // it as a forward direction. The array is not const because the actors it owns are changed
    // below.
    Case cases[] = {
        {"pos", ActorFactory::CreateCommonSfx({1, 2, 3}, FX), "CommonSfx", FX},
        {"pos duration", ActorFactory::CreateCommonSfx({1, 2, 3}, 2.0f, FX), "CommonSfx", FX},
        {"pos scale", ActorFactory::CreateCommonSfx(eng::Vector3{1, 2, 3}, eng::Vector3{2, 2, 2}, FX),
         "CommonSfx", FX},
        {"pos euler", ActorFactory::CreateCommonSfx({1, 2, 3}, {0, 90, 0}, FX, 2), "CommonSfx", FX},
        {"targets",
         ActorFactory::CreateCommonSfx(target->transform(), target->transform(), FX, true, nullptr),
         "CommonSfx", FX},
        {"targets parent",
         ActorFactory::CreateCommonSfx(target->transform(), target->transform(), FX, target->transform(),
                                       false),
         "CommonSfx", FX},
        {"jet",
         ActorFactory::CreateFireJetSfx(target->transform(), target->transform(), "fx_flame_red.prefab"),
         "FlameThrowerSFXComp", "fx_flame_red.prefab"},
        {"item at target", ActorFactory::CreateGetItemEffect(target->transform()), "GetItemEffect",
         "eft_get_item.prefab"},
        {"item at pos", ActorFactory::CreateGetItemEffect(eng::Vector3{1, 0, 1}), "GetItemEffect",
         "eft_get_item.prefab"},
    };
    std::string lastId;
    for (auto& c : cases) {
        ASSERT_NE(c.actor, nullptr) << c.what;
        orn::Actor& a = *c.actor;
        EXPECT_EQ(a.Type().value_or(""), "effect") << c.what;
        EXPECT_EQ(a.ID().size(), 32u) << c.what;
        EXPECT_EQ(a.Name(), a.ID()) << c.what;
        // Compared with the previous actor's id, so two neighbours sharing one id would fail.
        EXPECT_NE(a.ID(), lastId) << c.what;
        lastId = a.ID();
        EXPECT_FALSE(a.Active()) << c.what;
        // An assert, because the next line takes the front of the list.
        ASSERT_EQ(a.CompMgr().Components().size(), 1u) << c.what;
        EXPECT_EQ(a.CompMgr().Components().front()->ID(), c.comp) << c.what;
        auto* loader = dynamic_cast<ObjectPoolLoader*>(&a.Loader());
        ASSERT_NE(loader, nullptr) << c.what;
        EXPECT_EQ(loader->ResName(), c.res) << c.what;
        // These actors were not added to a scene, so the test ends them itself.
        a.OnDestroy();
    }
    EXPECT_EQ(ActorFactory::GetResName("eft_get_item"), "eft_get_item.prefab");
}

TEST_F(EffectActorTest, AnEmptyNameBuildsNothing) {
    EXPECT_EQ(ActorFactory::CreateCommonSfx({0, 0, 0}, ""), nullptr);
    EXPECT_EQ(ActorFactory::CreateCommonSfx({0, 0, 0}, 3.0f, ""), nullptr);
    EXPECT_EQ(ActorFactory::CreateFireJetSfx(nullptr, nullptr, ""), nullptr);
    // The refused calls have not left a pool behind under the empty name.
    EXPECT_EQ(pools->FindPool(""), nullptr);
}

TEST_F(EffectActorTest, AnEffectEndsWhenItsParticlesStopAndItsObjectGoesBackToThePool) {
    orn::Actor* a = Add(ActorFactory::CreateCommonSfx({4, 0, 2}, FX));
    ASSERT_NE(a, nullptr);
    const std::string id = a->ID();
    // Taken while the actor lives. The object outlasts it, since the pool takes it back instead of
    // destroying it.
    eng::SceneObject* go = a->Go();
    EXPECT_EQ(go->transform()->position(), eng::Vector3(4, 0, 2));
    EXPECT_TRUE(go->GetComponent<eng::ParticleSystem>()->isPlaying());
    th().StepFor(0.3);
    EXPECT_TRUE(Alive(id));
    EXPECT_TRUE(th().StepUntil([&] { return !Alive(id); }, 60));
    th().Step();
    // The one object made for this effect is back and waiting for another user.
    EXPECT_EQ(pools->FindPool(FX)->UnusedCount(), 1u);
}

TEST_F(EffectActorTest, ADurationEndsTheEffectWhateverItsParticlesDo) {
    // The looping particles would keep this effect going for good, so only the 0.4 s limit can end
    // it: still there at 0.2 s, gone within the next 30 steps.
    orn::Actor* a = Add(ActorFactory::CreateCommonSfx({0, 0, 0}, 0.4f, "fx_loop.prefab"));
    const std::string id = a->ID();
    th().StepFor(0.2);
    EXPECT_TRUE(Alive(id));
    EXPECT_TRUE(th().StepUntil([&] { return !Alive(id); }, 30));
}

// An effect the pools cannot make (the client does not ship it) leaves at once, timed or not, and the name is
// warned about once; effects asked for later leave as well.
TEST_F(EffectActorTest, AnEffectWhoseObjectCannotBeMadeLeavesAtOnce) {
    constexpr const char* NONE = "fx_unshipped.prefab";
    std::vector<std::string> ids;
    for (int i = 0; i < 3; ++i)
        ids.push_back(scene().AddActor(ActorFactory::CreateCommonSfx({0, 0, 0}, NONE))->ID());
    // The 30 s duration must not hold the actor in the scene when there is no object to show.
    ids.push_back(scene().AddActor(ActorFactory::CreateCommonSfx({0, 0, 0}, 30.0f, NONE))->ID());
    th().Step(3);
    for (const auto& id : ids)
        EXPECT_FALSE(Alive(id)) << id;
    const std::string later = scene().AddActor(ActorFactory::CreateCommonSfx({0, 0, 0}, NONE))->ID();
    th().Step(2);
    EXPECT_FALSE(Alive(later));
    // Two messages are counted. The pool's message appears once for the name, while the effect's
    // own appears for each actor: 3 untimed, 1 timed and 1 later make 5.
    int warned = 0;
    for (const auto& w : Warnings())
        warned += w.find("load go is null:fx_unshipped.prefab") != std::string::npos;
    EXPECT_EQ(warned, 1);
    int failed = 0;
    for (const auto& w : Warnings())
        failed += w.find("effect load failed:fx_unshipped.prefab") != std::string::npos;
    EXPECT_EQ(failed, 5); // one per effect
}

TEST_F(EffectActorTest, AFollowingEffectRidesItsTargetAndStaysWhereItWasWhenTheTargetGoes) {
    eng::SceneObject* target = eng::SceneObject::Create("target");
    target->transform()->SetPosition({1, 0, 1});
    int callbacks = 0;
    // `true` lets the effect end by itself, but its looping particles do not stop, so it stays
    // until it is removed below.
    orn::Actor* a = Add(ActorFactory::CreateCommonSfx(target->transform(), target->transform(),
                                                      "fx_loop.prefab", true, [&] { ++callbacks; }));
    const std::string id = a->ID();
    eng::SceneObject* go = a->Go();
    EXPECT_EQ(go->transform()->position(), eng::Vector3(1, 0, 1));
    target->transform()->SetPosition({5, 0, 3});
    target->transform()->SetRotation(eng::Quaternion::Euler(0, 90, 0));
    th().Step();
    // One step is enough for the effect to take over both position and rotation.
    EXPECT_EQ(go->transform()->position(), eng::Vector3(5, 0, 3));
    EXPECT_NEAR(go->transform()->eulerAngles().y, 90.0f, 1e-3f);
    // Losing the target neither ends the effect nor runs the callback; the effect keeps its last
    // place, and the callback waits for the actor's removal.
    eng::Destroy(target);
    th().Step(2);
    EXPECT_EQ(go->transform()->position(), eng::Vector3(5, 0, 3));
    EXPECT_EQ(callbacks, 0);
    scene().RemoveActor(std::string_view(id));
    th().Step();
    EXPECT_EQ(callbacks, 1);
}

TEST_F(EffectActorTest, AParentedEffectHangsUnderItsParentAndRotationFormsTurnTheObject) {
    eng::SceneObject* parent = eng::SceneObject::Create("mount");
    orn::Actor* a = Add(ActorFactory::CreateCommonSfx(parent->transform(), parent->transform(),
                                                      "fx_loop.prefab", parent->transform(), false));
    EXPECT_EQ(a->Go()->transform()->parent(), parent->transform());
    // With 3 the vector is the direction to face. Read as angles, {1, 0, 0} would be a turn of
    // just one degree and the check would fail.
    orn::Actor* fwd = Add(ActorFactory::CreateCommonSfx({0, 0, 0}, {1, 0, 0}, "fx_loop.prefab", 3));
    EXPECT_NEAR((fwd->Go()->transform()->forward() - eng::Vector3(1, 0, 0)).magnitude(), 0.0f, 1e-4f);
    // With 2 the vector holds angles: half a turn about y takes the forward direction from (0, 0,
    // 1) to (0, 0, -1).
    orn::Actor* eul = Add(ActorFactory::CreateCommonSfx({0, 0, 0}, {0, 180, 0}, "fx_loop.prefab", 2));
    EXPECT_NEAR((eul->Go()->transform()->forward() - eng::Vector3(0, 0, -1)).magnitude(), 0.0f, 1e-4f);
    orn::Actor* scaled =
        Add(ActorFactory::CreateCommonSfx(eng::Vector3{0, 0, 0}, eng::Vector3{2, 3, 4}, "fx_loop.prefab"));
    EXPECT_EQ(scaled->Go()->transform()->localScale(), eng::Vector3(2, 3, 4));
}

TEST_F(EffectActorTest, AFlameJetGrowsByItsControllersAndFadesOutBeforeCallingBack) {
    eng::SceneObject* point = eng::SceneObject::Create("fire_point");
    orn::Actor* a =
        Add(ActorFactory::CreateFireJetSfx(point->transform(), point->transform(), "fx_flame_red.prefab"));
    auto* jet = a->CompMgr().GetComp<FlameThrowerSFXComp>();
    ASSERT_NE(jet, nullptr);
    auto* ctl = a->Go()->GetComponentInChildren<ParticlesLengthController>();
    ASSERT_NE(ctl, nullptr);
    EXPECT_EQ(ctl->Length(), 0.0f); // starts at 0
    // Reaches the controller within the call, with no step in between.
    jet->SetLength(3.5f);
    EXPECT_EQ(ctl->Length(), 3.5f);
    th().StepFor(2.0); // looping, without auto-destroy: it stays
    const std::string id = a->ID();
    EXPECT_TRUE(Alive(id));
    int called = 0;
    jet->Fade([&] { ++called; });
    // Fade lets go of its target at once, so moving the point below must not drag the dying jet
    // along.
    EXPECT_EQ(jet->PosTarget(), nullptr);
    // Emission stops; the particles already out live on.
    for (auto* ps : a->Go()->GetComponentsInChildren<eng::ParticleSystem>())
        EXPECT_FALSE(ps->isEmitting());
    point->transform()->SetPosition({9, 0, 9});
    // The callback is still due after 0.9 s and comes within the next 30 steps. The extra 0.5 s at
    // the end shows that it does not come twice.
    th().StepFor(0.9);
    EXPECT_EQ(called, 0);
    EXPECT_NE(a->Go()->transform()->position(), eng::Vector3(9, 0, 9));
    EXPECT_TRUE(th().StepUntil([&] { return called == 1; }, 30));
    th().StepFor(0.5);
    EXPECT_EQ(called, 1);
}

TEST_F(EffectActorTest, AFadeWhoseJetWasRemovedNeverCallsBack) {
    eng::SceneObject* point = eng::SceneObject::Create("fire_point");
    orn::Actor* a =
        Add(ActorFactory::CreateFireJetSfx(point->transform(), point->transform(), "fx_flame_red.prefab"));
    int called = 0;
    a->CompMgr().GetComp<FlameThrowerSFXComp>()->Fade([&] { ++called; });
    // Removed right after Fade, long before the callback is due; the 1.5 s that follows covers the
    // whole fade.
    scene().RemoveActor(std::string_view(a->ID()));
    th().StepFor(1.5);
    EXPECT_EQ(called, 0);
}

TEST_F(EffectActorTest, APickUpBurstRidesItsTargetAtHeightOneAndAHalfUntilItsParticlesStop) {
    eng::SceneObject* target = eng::SceneObject::Create("picker");
    target->transform()->SetPosition({2, 0, 3});
    orn::Actor* a = Add(ActorFactory::CreateGetItemEffect(target->transform()));
    const std::string id = a->ID();
    // The burst sits 1.5 above its target: (2, 0, 3) gives (2, 1.5, 3), and the offset is kept as
    // the target moves.
    EXPECT_EQ(a->Go()->transform()->position(), eng::Vector3(2, 1.5f, 3));
    target->transform()->SetPosition({4, 0, 3});
    th().Step();
    EXPECT_EQ(a->Go()->transform()->position(), eng::Vector3(4, 1.5f, 3));
    EXPECT_TRUE(th().StepUntil([&] { return !Alive(id); }, 60));
}

// Ends by time or by stopped particles, each on the first frame it is met.
TEST_F(EffectActorTest, TheEndTestsEndTheEffectOnTheFrameTheyAreMet) {
    // A 2 s duration beats looping particles that never stop.
    orn::Actor* timed = Add(ActorFactory::CreateCommonSfx({0, 0, 0}, 2.0f, "fx_loop.prefab"));
    const std::string timedId = timed->ID();
    auto* sfx = timed->CompMgr().GetComp<CommonSfx>();
    // Stops just short of the 2 s limit, so that the loop below can watch the last frames one by
    // one.
    th().StepUntil([&] { return sfx->timer >= 1.9f; }, 200);
    EXPECT_TRUE(Alive(timedId));
    EXPECT_TRUE(timed->Go()->GetComponent<eng::ParticleSystem>()->isPlaying());
    while (Alive(timedId)) {
        // Checked before each step while the actor lives, so the effect may not survive a frame
        // that has reached 2.0. `sfx` is read only after Alive has said yes, as it goes with its
        // actor.
        ASSERT_LT(sfx->timer, 2.0f);
        th().Step();
    }
    // Duration 0: gone on the frame after the last system stops, not before.
    orn::Actor* a = Add(ActorFactory::CreateCommonSfx({0, 0, 0}, FX));
    const std::string id = a->ID();
    auto* ps = a->Go()->GetComponent<eng::ParticleSystem>();
    while (ps->isPlaying()) {
        // While the particles play, the actor must be there. `ps` can still be read once the actor
        // is gone, because its object returns to the pool.
        ASSERT_TRUE(Alive(id));
        th().Step();
    }
    th().Step();
    EXPECT_FALSE(Alive(id));
}

TEST_F(EffectActorTest, AnEffectWithoutActiveParticlesEndsOnItsFirstUpdateUnlessAutoDestroyIsOff) {
    orn::Actor* hidden = Add(ActorFactory::CreateCommonSfx({0, 0, 0}, "fx_loop.prefab"));
    eng::SceneObject* mount = eng::SceneObject::Create("mount");
    // Auto-destroy is off here, so having no particle system at all does not end this one.
    orn::Actor* kept = Add(ActorFactory::CreateCommonSfx(mount->transform(), mount->transform(),
                                                         "fx_bare.prefab", false, nullptr));
    const std::string hiddenId = hidden->ID(), keptId = kept->ID();
    // The particles would loop on, but a switched-off object has no active ones, and that counts
    // as finished.
    hidden->Go()->SetActive(false);
    // Not through Add: this effect ends on its first update, and Add would go on reading an actor
    // that has been removed.
    orn::Actor* bare = scene().AddActor(ActorFactory::CreateCommonSfx({0, 0, 0}, "fx_bare.prefab"));
    bool arrived = false;
    bare->CompMgr().GetComp<CommonSfx>()->SetTimeContraint(1.0f); // a limit changes nothing without systems
    const std::string bareId = bare->ID();
    eng::SceneObject* bareGo = nullptr;
    th().StepUntil(
        [&] {
            if (orn::Actor* b = scene().GetActor(std::string_view(bareId));
                b != nullptr && b->Go() != nullptr)
                bareGo = b->Go();
            // Remembers that the object was seen. An effect whose load failed also leaves the
            // scene, and without this flag the two endings would look the same.
            arrived = arrived || bareGo != nullptr;
            return !Alive(bareId);
        },
        20);
    EXPECT_TRUE(arrived);
    th().Step(2);
    EXPECT_FALSE(Alive(bareId));
    EXPECT_FALSE(Alive(hiddenId));
    EXPECT_TRUE(Alive(keptId));
}

TEST_F(EffectActorTest, TheLoopLimitRewindsOnlyLoopingSystemsAndIgnoresNoLimit) {
    orn::Actor* a = Add(ActorFactory::CreateCommonSfx({0, 0, 0}, "fx_mixed.prefab"));
    auto* sfx = a->CompMgr().GetComp<CommonSfx>();
    auto* loop = a->Go()->GetComponent<eng::ParticleSystem>();
    auto* once = a->Go()->transform()->Find("once")->sceneObject()->GetComponent<eng::ParticleSystem>();
    // Both values stand for no limit and read back as the largest float.
    for (float ignored : {-1.0f, std::numeric_limits<float>::max()}) {
        sfx->SetTimeContraint(ignored);
        EXPECT_EQ(sfx->TimeConstraint(), std::numeric_limits<float>::max()) << ignored;
    }
    sfx->SetTimeContraint(0.5f);
    float maxLoop = 0;
    for (int i = 0; i < 60; ++i) {
        th().Step();
        maxLoop = std::max(maxLoop, loop->time);
    }
    // The rewind happens once a frame, so the time may pass the limit by up to one frame of 1/30
    // s: at most about 0.533.
    EXPECT_LT(maxLoop, 0.5f + 1.0f / 30);
    // The child does not loop, so it runs on past the limit that holds its parent back.
    EXPECT_GT(once->time, 0.9f);
    EXPECT_TRUE(loop->isPlaying());
    sfx->ResetTimeContraint();
    th().StepFor(0.8);
    // Without a limit, the loop adds 0.8 s to a time below 0.534 and ends at about 1.33 at most,
    // far from wrapping at its 5 s duration.
    EXPECT_GT(loop->time, 0.7f);
}

// The pool hands the same object to the next effect of the template: it must come back silent, without
// trails, and start again for its next user; the end callback runs once however the actor ends.
TEST_F(EffectActorTest, ARemovedEffectReturnsItsObjectCleanAndTheNextEffectRestartsIt) {
    eng::SceneObject* mount = eng::SceneObject::Create("mount");
    int ends = 0;
    orn::Actor* a = Add(ActorFactory::CreateCommonSfx(mount->transform(), mount->transform(),
                                                      "fx_mixed.prefab", true, [&] { ++ends; }));
    eng::SceneObject* go = a->Go();
    auto* trail = go->GetComponentInChildren<eng::TrailRenderer>();
    // The count may already be above 0 from the first use, so the check below asks for one more.
    const int clears = trail->clearCount();
    scene().RemoveActor(std::string_view(a->ID()));
    th().Step(3);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(trail->clearCount(), clears + 1);
    // `true` includes inactive objects, as the returned object may be switched off in the pool.
    for (auto* ps : go->GetComponentsInChildren<eng::ParticleSystem>(true))
        EXPECT_FALSE(ps->isPlaying());
    orn::Actor* next = Add(ActorFactory::CreateCommonSfx({7, 0, 7}, "fx_mixed.prefab"));
    // The rest of the test says something about reuse only if the pool hands out the very same
    // object.
    ASSERT_EQ(next->Go(), go);
    EXPECT_EQ(go->transform()->position(), eng::Vector3(7, 0, 7));
    th().Step();
    for (auto* ps : go->GetComponentsInChildren<eng::ParticleSystem>()) {
        EXPECT_TRUE(ps->isPlaying());
        EXPECT_TRUE(ps->emission.enabled);
    }
    // The first user's callback must not stay attached to the object and run for the second.
    EXPECT_EQ(ends, 1);
}

TEST_F(EffectActorTest, AnEffectHangsUnderTheMapsEffectContainerWithoutAParent) {
    BattleMap map("battle_fx", nullptr);
    // Loading the scene gives the map its effect container, so it has to come before the map is
    // used.
    map.OnSceneLoaded("battle_fx", 0);
    ASSERT_NE(map.GfxContainer(), nullptr);
    auto* stage = scene().GetStage<test::FakeBattleStage>();
    // The stage borrows a map that lives on this test's stack. The pointer is cleared at the end
    // because the stage outlives the map.
    stage->map = &map;
    orn::Actor* a = Add(ActorFactory::CreateCommonSfx({3, 0, 1}, FX));
    EXPECT_EQ(a->Go()->transform()->parent(), map.GfxContainer());
    EXPECT_EQ(a->Go()->transform()->position(), eng::Vector3(3, 0, 1));
    stage->map = nullptr;
}

TEST_F(EffectActorTest, TwoFadesRunTwoRoutinesAndBothCallBack) {
    eng::SceneObject* point = eng::SceneObject::Create("fire_point");
    orn::Actor* a =
        Add(ActorFactory::CreateFireJetSfx(point->transform(), point->transform(), "fx_flame_red.prefab"));
    auto* jet = a->CompMgr().GetComp<FlameThrowerSFXComp>();
    int first = 0, second = 0;
    jet->Fade([&] { ++first; });
    // The fades start 0.5 s apart and each keeps its own time, so when the first callback runs the
    // second is still waiting.
    th().StepFor(0.5);
    jet->Fade([&] { ++second; });
    EXPECT_TRUE(th().StepUntil([&] { return first == 1; }, 90));
    EXPECT_EQ(second, 0);
    EXPECT_TRUE(th().StepUntil([&] { return second == 1; }, 90));
    th().StepFor(1.5);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST_F(EffectActorTest, AnAirStrikeWarningStartsItsParticlesAtTwiceItsRadius) {
    orn::Actor* a = Add(ActorFactory::CreateEffectActor(
        std::make_unique<AirStrikeWarnningSfx>(eng::Vector3{1, 0, 2}, 3.0f), "fx_as_warning_sized.prefab"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->CompMgr().Components().front()->ID(), "AirStrikeWarnningSfx");
    auto* ps = a->Go()->GetComponent<eng::ParticleSystem>();
    // Radius 3 becomes a start size of 6, the full width, on both axes.
    EXPECT_EQ(ps->main.startSizeX, 6.0f);
    EXPECT_EQ(ps->main.startSizeY, 6.0f);
    EXPECT_EQ(a->Go()->transform()->position(), eng::Vector3(1, 0, 2));
}

} // namespace
} // namespace skarn
