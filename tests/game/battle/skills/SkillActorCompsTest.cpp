// The skill actor and summon components on their own actors: arrival and leaving of the pooled object,
// hit points and damage texts, dismissal, the landing of thrown balls, the mine's running loop and the
// trap's views.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "game/battle/collision/ClientPhxCollider.h"
#include "game/battle/collision/ClientPhxColliderComp.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/render/BattleTransparentControl.h"
#include "framework/ui/tween/TweenBezierPosition.h"
#include "game/battle/skills/EntityBezierTweenerComp.h"
#include "game/battle/skills/SkillActorComps.h"
#include "game/battle/skills/TrapLogicHangingPoint.h"
#include "platform/engine/render/ParticleSystem.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/ui/tween/Tweener.h"
#include "tests/game/battle/skills/SkillTestKit.h"

namespace skarn {
namespace {

using test::SkillSpec;

// Stands in as an event sink: the handler's self pointer is the Recorder itself, and events whose
// dynamic type is not E are passed over. Matching events are copied, so they can be read after the
// emit ends, but the Recorder must stay where it is as long as its handler is registered.
template <class E> struct Recorder {
    std::vector<E> got;
    static void On(void* self, const orn::Event& e) {
        if (auto* x = dynamic_cast<const E*>(&e)) static_cast<Recorder*>(self)->got.push_back(*x);
    }
};

// A pooled-looking object: a particle system and a trail on children.
eng::SceneObject* FxObject(const std::string& name) {
    // The two children are created under the root's transform so that the InChildren searches
    // below, which start at the root, reach them.
    eng::SceneObject* go = eng::SceneObject::Create(name);
    eng::SceneObject::Create("ps", go->transform())->AddComponent<eng::ParticleSystem>();
    eng::SceneObject::Create("trail", go->transform())->AddComponent<eng::TrailRenderer>();
    return go;
}
// An object without particle systems counts as playing, so the answer means something only for
// objects built by FxObject.
bool Playing(eng::SceneObject* go) {
    for (auto* ps : go->GetComponentsInChildren<eng::ParticleSystem>(true))
        if (!ps->isPlaying()) return false;
    return true;
}
// The trail is used without a null check, so the object must come from FxObject. The count grows
// over the object's life; tests compare it with the count they expect after arrival (1) or with
// one they saved.
int TrailClears(eng::SceneObject* go) { return go->GetComponentInChildren<eng::TrailRenderer>(true)->clearCount(); }

// Holds the two tanks that the summons name as casters and the two recorders. The handlers
// registered in the constructor keep the addresses of the recorder members.
class SkillActorCompsTest : public test::SkillFixture {
protected:
    SkillActorCompsTest() {
        AddTank(1, {0, 0, 0});
        AddTank(4, {10, 0, 0});
        bus().RegisterHandler(std::string(ActorHPChangeEvent::NAME),
                              orn::EventMgr::EventHandler(&hpEvents, &Recorder<ActorHPChangeEvent>::On));
        bus().RegisterHandler(std::string(ActorInfoEvent::NAME),
                              orn::EventMgr::EventHandler(&infoEvents, &Recorder<ActorInfoEvent>::On));
    }

    // An actor of `id` in the scene with `comps` added in order, its object given when not null.
    template <class... C> orn::Actor* Build(std::int32_t id, eng::SceneObject* go, std::unique_ptr<C>... comps) {
        // The fold over the comma adds the components in argument order, before the actor joins
        // the scene; the object comes last, so the whole set is in place when it arrives. With a
        // null go nothing is reported and the actor stays in the state before arrival. The scene
        // owns the actor, so the returned pointer is dead once the actor is removed.
        auto actor = std::make_unique<orn::Actor>();
        actor->SetID(std::to_string(id));
        actor->SetType(std::string("skill_summon"));
        (actor->CompMgr().AddComp(std::move(comps)), ...);
        orn::Actor* raw = scene().AddActor(std::move(actor));
        if (go != nullptr) raw->OnResLoaded(go, 0);
        return raw;
    }
    std::shared_ptr<const SkillSummonRespawnData> SummonOf(std::int32_t caster, std::int32_t id,
                                                           const SkillSpec& s = {}) {
        // Skill 41 is fixed here, and caster and actor id vary. Without a spec the summon has the
        // default SkillSpec, which is enough for tests that need no effects or sounds of their
        // own.
        SkillSummonRespawn r;
        r.CasterId = caster;
        r.ActorId = id;
        r.SkillId = 41;
        return Summon(r, s);
    }

    Recorder<ActorHPChangeEvent> hpEvents;
    Recorder<ActorInfoEvent> infoEvents;
};

// Covers the clamp to 0..MAX_HP, the ratio and the whole number reported. NaN and infinity both
// count as 0 hit points. With MAX_HP 0 the hit points are 0 but the ratio is 1, so there is no
// division by zero. The shown number rounds half to even: 62.5 gives 62 and 63.5 gives 64.
TEST_F(SkillActorCompsTest, HitPointsAreClampedAndReportedWithTheirRatio) {
    struct Case {
        float maxHp, value;
        float hp, ratio;
        std::int32_t shown;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {100, 50, 50, 0.5f, 50},  {100, -5, 0, 0, 0},    {100, 150, 100, 1, 100}, {100, nan, 0, 0, 0},
        {100, inf, 0, 0, 0},      {100, 62.5f, 62.5f, 0.625f, 62}, {100, 63.5f, 63.5f, 0.635f, 64},
        {0, 40, 0, 1, 0},         {0, -3, 0, 1, 0},
    };
    // This component is attached to no actor, so the id 901 in the events can come only from its
    // summon data.
    SkillSummonComp comp(SummonOf(4, 901));
    for (const auto& c : cases) {
        comp.MAX_HP = c.maxHp;
        // Cleared per case because exactly one event is wanted from each SetHP, even when nothing
        // changes: the infinity case starts at the 0 left by the NaN case and must still report.
        hpEvents.got.clear();
        comp.SetHP(c.value, true);
        EXPECT_EQ(comp.HP(), c.hp) << c.maxHp << " " << c.value;
        ASSERT_EQ(hpEvents.got.size(), 1u);
        const auto& e = hpEvents.got[0];
        EXPECT_EQ(e.ActorId, 901);
        EXPECT_NEAR(e.Ratio, c.ratio, 1e-6) << c.maxHp << " " << c.value;
        EXPECT_EQ(e.Hp, c.shown) << c.maxHp << " " << c.value;
        EXPECT_TRUE(e.TweenDisplay);
    }
}

// The text is the loss from 100, rounded half to even: 100 - 62.5 = 37.5 gives 38, 100 - 63.5 =
// 36.5 gives 36, and 0.6 gives 1. The loss is not limited to the hit points left, so a change to
// -10 shows 110. An equal or higher value shows nothing.
TEST_F(SkillActorCompsTest, OnlyALossShowsADamageTextRoundedHalfToEven) {
    struct Case {
        float to;
        const char* text; // null: none
    };
    const Case cases[] = {{62.5f, "38"}, {63.5f, "36"}, {99.4f, "1"}, {100, nullptr}, {120, nullptr},
                          {-10, "110"}};
    SkillSummonComp comp(SummonOf(4, 902));
    comp.MAX_HP = 100;
    for (const auto& c : cases) {
        // Puts the hit points back to 100 so that each loss is measured from the same base; the
        // records are cleared afterwards, leaving only what the change itself emits.
        comp.SetHP(100, false);
        infoEvents.got.clear();
        comp.OnSkillSummonChange(c.to, 1);
        EXPECT_EQ(comp.HP(), 100) << "the base keeps its hit points";
        if (c.text == nullptr) {
            EXPECT_TRUE(infoEvents.got.empty()) << c.to;
            continue;
        }
        ASSERT_EQ(infoEvents.got.size(), 1u) << c.to;
        const auto& e = infoEvents.got[0];
        EXPECT_EQ(e.Info, c.text);
        EXPECT_EQ(e.ActorId, 902);
        EXPECT_EQ(e.Cat, ActorInfoEvent::Category::Damage);
        EXPECT_EQ(e.Color, eng::Color(0, 0, 0, 0));
    }
}

// Runs the same arrival and leaving once for SkillComp and once for SkillSummonComp, since both
// have to treat the pooled object alike.
TEST_F(SkillActorCompsTest, AnArrivalRestartsTheObjectUnderTheEffectContainerAndTheEndSilencesIt) {
    BattleMap map("battle_fx", nullptr);
    map.OnSceneLoaded("battle_fx", 0);
    ASSERT_NE(map.GfxContainer(), nullptr);
    fake->map = &map;
    eng::SceneObject* holder = eng::SceneObject::Create("holder");
    // The holder stands at x 5 and the object at local x 1, so its world x is 6 before the
    // arrival. Under the container its local position must still be 1, which tells a plain
    // reparenting from one that keeps the world position.
    holder->transform()->SetPosition({5, 0, 0});
    for (bool summon : {false, true}) {
        eng::SceneObject* go = FxObject(summon ? "summon" : "skill");
        go->transform()->SetParent(holder->transform(), false);
        go->transform()->SetLocalPosition({1, 0, 0});
        // Stopped beforehand, so that particles found playing later were started by the arrival.
        for (auto* ps : go->GetComponentsInChildren<eng::ParticleSystem>(true))
            ps->Stop();
        orn::Actor* a = summon ? Build(903, go, std::make_unique<SkillSummonComp>(SummonOf(4, 903)))
                               : Build(903, go, std::make_unique<SkillComp>());
        EXPECT_EQ(go->transform()->parent(), map.GfxContainer()) << summon;
        EXPECT_EQ(go->transform()->localPosition(), eng::Vector3(1, 0, 0)) << "the world position is not kept";
        EXPECT_EQ(TrailClears(go), 1);
        EXPECT_TRUE(Playing(go));
        (void)a;
        scene().RemoveActor(std::string_view("903"));
        // The object outlives its actor, so it can still be examined after the removal. The trail
        // count of 2 is one clear for the arrival and one for the leaving.
        th().Step();
        for (auto* ps : go->GetComponentsInChildren<eng::ParticleSystem>(true))
            EXPECT_FALSE(ps->isPlaying()) << summon;
        EXPECT_EQ(TrailClears(go), 2) << summon;
    }
    // The map is a local of this test, while the fixture's fake lives on into teardown, so the
    // pointer has to be dropped before the map goes.
    fake->map = nullptr;
}

// Two separate guards: a load report with a null object must leave Go() null with both components
// attached, and a second component with an id already present is turned away with a warning while
// the first stays the registered one.
TEST_F(SkillActorCompsTest, NoObjectLeavesTheActorAloneAndADuplicateIsRefused) {
    orn::Actor* a = Build(904, nullptr, std::make_unique<SkillComp>(), std::make_unique<SkillSummonComp>());
    a->OnResLoaded(nullptr, 1);
    EXPECT_EQ(a->Go(), nullptr);
    auto* first = a->CompMgr().GetComp<SkillComp>();
    // Drops earlier log lines so that the count of 1 belongs to the duplicate alone.
    th().ClearLines();
    a->CompMgr().AddComp(std::make_unique<SkillComp>());
    EXPECT_EQ(Count(eng::LogKind::Warning, "add duplicate actor comp: SkillComp"), 1);
    EXPECT_EQ(a->CompMgr().GetComp<SkillComp>(), first);
    scene().RemoveActor(std::string_view("904"));
}

TEST_F(SkillActorCompsTest, ADismissalRemovesTheSummonsActor) {
    orn::Actor* a = Build(905, FxObject("s"), std::make_unique<SkillSummonComp>(SummonOf(4, 905)));
    bool readyView = false;
    // Reports its own ID so that it can be added beside the SkillSummonComp the actor already
    // holds. It samples Ready() inside UpdateReadyView, so the flag must already be set when the
    // view is updated; setting it afterwards would leave seen false.
    struct Probe : SkillSummonComp {
        bool* seen;
        explicit Probe(bool* s) : seen(s) {}
        std::string ID() const override { return "Probe"; }
        void UpdateReadyView() override { *seen = Ready(); }
    };
    a->CompMgr().AddComp(std::make_unique<Probe>(&readyView));
    a->CompMgr().GetComp<Probe>()->OnSkillSummonReady();
    EXPECT_TRUE(readyView) << "readiness goes through SetReady to UpdateReadyView";
    // The actor is gone when this call returns, with no step in between, and a must not be used
    // after it.
    a->CompMgr().GetComp<SkillSummonComp>()->OnSkillSummonDismiss();
    EXPECT_EQ(Find(905), nullptr);
}

TEST_F(SkillActorCompsTest, AServerSynchronisedSkillRegistersItsSphereUnderItsId) {
    auto sphere = std::make_shared<ClientSpherePhxCollider>("906");
    Build(906, FxObject("s"), std::make_unique<ClientSpherePhxColliderComp>(sphere),
          std::make_unique<SniperBulletComp>(nullptr));
    // An Update of the collider world precedes both lookups, after the build and after the
    // removal, so the test does not depend on whether the world takes changes at once or in its
    // next pass.
    colliders.Update();
    EXPECT_EQ(colliders.GetCollider("906"), static_cast<ClientPhxCollider*>(sphere.get()));
    scene().RemoveActor(std::string_view("906"));
    colliders.Update();
    EXPECT_EQ(colliders.GetCollider("906"), nullptr);
}

// The height must equal the radius within a tiny tolerance; being lower is not enough. With radius
// 0.5, a relative difference of 5e-7 still stops the particles, while 0.5005 does not, and neither
// does 0.0, which lies below the radius.
TEST_F(SkillActorCompsTest, ABallStopsItsParticlesOnceWhenItsHeightReachesItsRadius) {
    struct Case {
        float y;
        bool stops;
    };
    const float r = 0.5f;
    const Case cases[] = {{0.5f, true}, {0.5f * (1 + 5e-7f), true}, {0.5f * (1 - 5e-7f), true},
                          {0.5005f, false}, {3.0f, false}, {0.0f, false}};
    std::int32_t id = 910;
    for (const auto& c : cases) {
        eng::SceneObject* go = FxObject("nova");
        go->transform()->SetPosition({0, c.y, 0});
        // The id is raised before use, giving 911 to 916. The actors are not removed between
        // cases, so each needs its own.
        orn::Actor* a = Build(++id, go, std::make_unique<NovaComp>(r, nullptr));
        auto* nova = a->CompMgr().GetComp<NovaComp>();
        // Taken after the build, because the arrival clears the trail too. The two steps that
        // follow would show a second clear if the landing were handled again on the next frame.
        const int clears = TrailClears(go);
        th().Step(2);
        EXPECT_EQ(nova->HasStopParticles(), c.stops) << c.y;
        EXPECT_EQ(Playing(go), !c.stops) << c.y;
        EXPECT_EQ(TrailClears(go), clears + (c.stops ? 1 : 0)) << c.y << " exactly once";
    }
}

// One object serves two actors in turn, as a pooled one does. The first use leaves its scale at 1,
// so the second arrival has to set it back to 0.5. The component gets no radius of its own, only
// the body made with 0.7, so the landing at height 0.7 shows where the radius is read.
TEST_F(SkillActorCompsTest, ASlingBallScalesInFromHalfEachTimeItsObjectArrivesAndLandsOnItsBodysRadius) {
    auto body = phxFactory::CreateBallBody(*world, 0.7f);
    ASSERT_NE(body, nullptr);
    eng::SceneObject* go = FxObject("ball");
    go->transform()->SetPosition({0, 2, 0});
    for (int use = 0; use < 2; ++use) {
        const std::int32_t id = 920 + use;
        orn::Actor* a = Build(id, go, std::make_unique<SlingBallComp>(body, nullptr));
        auto* ball = a->CompMgr().GetComp<SlingBallComp>();
        EXPECT_EQ(go->transform()->localScale(), eng::Vector3(0.5f, 0.5f, 0.5f)) << use;
        // At height 2 the ball is well above its radius, so the scaling can finish without a
        // landing; HasStopParticles is still false afterwards.
        th().StepFor(0.7);
        EXPECT_EQ(go->transform()->localScale(), eng::Vector3(1, 1, 1)) << use;
        ASSERT_NE(ball->ScaleTweener(), nullptr);
        EXPECT_FALSE(ball->ScaleTweener()->enabled()) << "disabled at its end";
        EXPECT_FALSE(ball->HasStopParticles());
        go->transform()->SetPosition({0, 0.7f, 0});
        th().Step();
        EXPECT_TRUE(ball->HasStopParticles()) << use;
        // The temporary string lives until the end of this full expression, which covers the call
        // that reads the view.
        scene().RemoveActor(std::string_view(std::to_string(id)));
        th().Step();
        // Lifts the ball again, or the second use would begin at landing height.
        go->transform()->SetPosition({0, 2, 0});
    }
}

// The start direction +x is at right angles to the path along +z, so facing the start direction
// and facing the motion cannot be confused.
TEST_F(SkillActorCompsTest, ABulletCoversItsShareOfThePathAndFacesItsMotion) {
    const float len = 12;
    eng::SceneObject* go = FxObject("bullet");
    const eng::Vector3 fwd(0, 0, 1);
    const eng::Vector3 end = fwd * len;
    orn::Actor* a = Build(930, go,
                          std::make_unique<EntityBezierTweenerComp>(eng::Vector3(), end, 1.0f,
                                                                    std::vector<eng::Vector3>{fwd * (len / 2), end},
                                                                    nullptr),
                          std::make_unique<AutoForwardComp>(eng::Vector3(), eng::Vector3(1, 0, 0)));
    EXPECT_NEAR((go->transform()->forward() - eng::Vector3(1, 0, 0)).magnitude(), 0, 1e-5) << "starts on startFwd";
    auto* tweener = a->CompMgr().GetComp<EntityBezierTweenerComp>();
    for (float t : {0.25f, 0.5f, 1.0f}) {
        tweener->SetProgress(t);
        const float share = go->transform()->position().z / len;
        // A cubic Bezier from 0 with control points at half the length and at the end, ending at
        // 1: 1.5t(1-t)^2 + 3t^2(1-t) + t^3, which reduces to 1.5t - 0.5t^3. For t = 0.5 that is
        // 0.75 - 0.0625 = 0.6875, or z = 8.25 of 12.
        EXPECT_NEAR(share, 1.5f * t - 0.5f * t * t * t, 1e-5) << t;
        EXPECT_NEAR(go->transform()->position().x, 0, 1e-5);
    }
    // Goes back to the start so that the steps after it move the bullet along the path and give
    // AutoForwardComp a motion to face.
    tweener->SetProgress(0);
    th().Step(3);
    EXPECT_NEAR((go->transform()->forward() - fwd).magnitude(), 0, 1e-4) << "faces its motion";
    ASSERT_NE(go->GetComponent<orn::TweenBezierPosition>(), nullptr);
    scene().RemoveActor(std::string_view("930"));
    // Checked with no step after the removal: the object goes on to its next use, and a tween left
    // on it could still move it.
    EXPECT_EQ(go->GetComponent<orn::TweenBezierPosition>(), nullptr) << "destroyed at once";
}

// The removal must be put off: the actor is still found right after the failed load is reported
// and is gone after the next step. An actor removed during the report would be destroyed while its
// own component is still being called.
TEST_F(SkillActorCompsTest, ABulletWhoseObjectNeverArrivesRemovesItsActor) {
    orn::Actor* a = Build(931, nullptr,
                          std::make_unique<EntityBezierTweenerComp>(eng::Vector3(), eng::Vector3(0, 0, 3), 1.0f,
                                                                    std::vector<eng::Vector3>{}, nullptr));
    // The loader's report of a failed load, as the component hears it.
    a->CompMgr().GetComp<EntityBezierTweenerComp>()->OnResLoaded(a->Loader(), nullptr, 1);
    EXPECT_NE(Find(931), nullptr) << "not inside the loader's pass";
    th().Step();
    EXPECT_EQ(Find(931), nullptr);
}

// Readiness comes first here and the object second, so the component has to remember it and start
// the animation on arrival, exactly once. Each mine then owns its loop: two plays, and one stop
// for each mine removed.
TEST_F(SkillActorCompsTest, EachReadyMineRunsItsOwnLoopAndAReadyBeforeTheObjectWaitsForIt) {
    auto afx = std::make_shared<TraceMineAFX>();
    afx->afx_running.name = "mine_run";
    const SkillSpec mine{"trace_mine", std::make_shared<trace_mine>(), nullptr, afx};
    UseSounds({"mine_run"});
    std::vector<eng::SceneObject*> gos;
    std::vector<TraceMineComp*> comps;
    for (std::int32_t id : {940, 941}) {
        gos.push_back(FxObject("mine" + std::to_string(id)));
        // Added before the object is handed over, so that the arrival finds an animator to set
        // moving on.
        gos.back()->AddComponent<eng::Animator>();
        orn::Actor* a = Build(id, nullptr, std::make_unique<TraceMineComp>(SummonOf(4, id, mine)));
        comps.push_back(a->CompMgr().GetComp<TraceMineComp>());
        comps.back()->OnSkillSummonReady();
        EXPECT_TRUE(comps.back()->Ready());
        a->OnResLoaded(gos.back(), 0);
        const auto& calls = gos.back()->GetComponent<eng::Animator>()->calls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "SetBool:moving=true"), 1) << id;
    }
    th().Step(2);
    const auto plays = Plays("mine_run");
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_TRUE(plays[0].loop && plays[1].loop);
    scene().RemoveActor(std::string_view("940"));
    th().Step(2);
    EXPECT_EQ(Stops("mine_run").size(), 1u) << "only the destroyed mine's loop stops";
    scene().RemoveActor(std::string_view("941"));
    th().Step(2);
    EXPECT_EQ(Stops("mine_run").size(), 2u);
}

// A trap object as its template is made: animator, a hanging point naming its skinned body.
eng::SceneObject* TrapObject(const std::string& name) {
    // Builds on FxObject, so particles and trail are there too. The renderer sits on the child
    // body, and trapRendererT is the link through which the trap's alpha control is expected to
    // find it.
    eng::SceneObject* go = FxObject(name);
    go->AddComponent<eng::Animator>();
    eng::SceneObject* body = eng::SceneObject::Create("body", go->transform());
    body->AddComponent<eng::SkinnedMeshRenderer>();
    go->AddComponent<TrapLogicHangingPoint>()->trapRendererT = body->transform();
    return go;
}

// The view depends on the caster: a trap of tank 1 becomes SemiShow when ready and one of tank 4
// becomes Hide. Before readiness and after the warning both are at Show.
TEST_F(SkillActorCompsTest, AReadyTrapIsHalfShownToItsCampHiddenFromTheOtherAndAWarningShowsItToAll) {
    using R = BattleTransparentControl::Request;
    auto afx = std::make_shared<ExplodeTrapAFX>();
    afx->afx_landing.name = "trap_land";
    const SkillSpec trap{"explode_trap", std::make_shared<explode_trap>(), nullptr, afx};
    UseSounds({"trap_land"});
    struct Case {
        std::int32_t caster;
        R ready;
    };
    const Case cases[] = {{1, R::SemiShow}, {4, R::Hide}};
    std::int32_t id = 950;
    for (const auto& c : cases) {
        ++id;
        eng::SceneObject* go = TrapObject("trap" + std::to_string(id));
        go->transform()->SetPosition({3, 0, 4});
        orn::Actor* a = Build(id, go, std::make_unique<ExplodeTrapComp>(SummonOf(c.caster, id, trap)));
        auto* comp = a->CompMgr().GetComp<ExplodeTrapComp>();
        ASSERT_NE(comp->alphaControl(), nullptr);
        const auto& cfg = comp->alphaControl()->Config();
        EXPECT_EQ(cfg.gradientLevels, 30);
        EXPECT_EQ(cfg.transparentField, "_alpha");
        EXPECT_TRUE(cfg.setShadow);
        ASSERT_EQ(cfg.renderers.size(), 1u);
        EXPECT_EQ(cfg.renderers[0].Get(), go->transform()->Find("body")->sceneObject()->GetComponent<eng::SkinnedMeshRenderer>());
        EXPECT_EQ(comp->alphaControl()->LastRequest(), R::Show) << "not ready: shown";
        // The recorder keeps sounds across loop rounds. Clearing it just before readiness makes
        // the single play below belong to this trap's landing.
        eng::AudioRecorder::Clear();
        comp->OnSkillSummonReady();
        EXPECT_EQ(comp->alphaControl()->LastRequest(), c.ready) << c.caster;
        const auto& calls = go->GetComponent<eng::Animator>()->calls();
        EXPECT_EQ(calls.back(), "SetBool:open=true");
        th().Step(2);
        const auto lands = Plays("trap_land");
        ASSERT_EQ(lands.size(), 1u) << c.caster;
        comp->OnSkillSummonWarnning();
        EXPECT_EQ(comp->alphaControl()->LastRequest(), R::Show) << c.caster;
        scene().RemoveActor(std::string_view(std::to_string(id)));
    }
}

// An inactive object gets no close trigger, but is hidden and removed on the same schedule. The
// checks at 0.9 and 1.1 seconds enclose the delay of one second.
TEST_F(SkillActorCompsTest, ADismissedTrapClosesHidesAndLeavesASecondLater) {
    using R = BattleTransparentControl::Request;
    for (bool active : {true, false}) {
        const std::int32_t id = active ? 960 : 961;
        eng::SceneObject* go = TrapObject("trap");
        orn::Actor* a = Build(id, go, std::make_unique<ExplodeTrapComp>(SummonOf(4, id)));
        auto* comp = a->CompMgr().GetComp<ExplodeTrapComp>();
        auto* animator = go->GetComponent<eng::Animator>();
        // Drops the calls made during the arrival so that only those of the dismissal are counted.
        animator->ClearCalls();
        go->SetActive(active);
        comp->OnSkillSummonDismiss();
        const auto& calls = animator->calls();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "SetTrigger:close"), active ? 1 : 0) << active;
        EXPECT_EQ(comp->alphaControl()->LastRequest(), R::Hide);
        th().StepFor(0.9);
        EXPECT_NE(Find(id), nullptr) << active;
        th().StepFor(0.2);
        EXPECT_EQ(Find(id), nullptr) << active;
    }
    // Destroyed before its time: the late removal touches nothing.
    orn::Actor* a = Build(962, TrapObject("trap"), std::make_unique<ExplodeTrapComp>(SummonOf(4, 962)));
    a->CompMgr().GetComp<ExplodeTrapComp>()->OnSkillSummonDismiss();
    scene().RemoveActor(std::string_view("962"));
    // Takes over id 962 while the first trap's removal is still due. The 1.2 seconds pass that
    // moment, so the delayed removal has to be bound to the actor it was started for and not to
    // the id.
    Build(962, FxObject("other"), std::make_unique<SkillSummonComp>(SummonOf(4, 962)));
    th().StepFor(1.2);
    EXPECT_NE(Find(962), nullptr) << "a newer actor of the id stays";
}

} // namespace
} // namespace skarn
