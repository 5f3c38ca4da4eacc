// The skill actor and summon components on their own actors: arrival and leaving of the pooled object,
// hit points and damage texts, dismissal, the landing of thrown balls, the mine's running loop and the
// trap's views.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "game/battle/actors/ClientPhxCollider.h"
#include "game/battle/actors/ClientPhxColliderComp.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/render/BattleTransparentControl.h"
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

template <class E> struct Recorder {
    std::vector<E> got;
    static void On(void* self, const orn::Event& e) {
        if (auto* x = dynamic_cast<const E*>(&e)) static_cast<Recorder*>(self)->got.push_back(*x);
    }
};

// A pooled-looking object: a particle system and a trail on children.
eng::SceneObject* FxObject(const std::string& name) {
    eng::SceneObject* go = eng::SceneObject::Create(name);
    eng::SceneObject::Create("ps", go->transform())->AddComponent<eng::ParticleSystem>();
    eng::SceneObject::Create("trail", go->transform())->AddComponent<eng::TrailRenderer>();
    return go;
}
bool Playing(eng::SceneObject* go) {
    for (auto* ps : go->GetComponentsInChildren<eng::ParticleSystem>(true))
        if (!ps->isPlaying()) return false;
    return true;
}
int TrailClears(eng::SceneObject* go) { return go->GetComponentInChildren<eng::TrailRenderer>(true)->clearCount(); }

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
        SkillSummonRespawn r;
        r.CasterId = caster;
        r.ActorId = id;
        r.SkillId = 41;
        return Summon(r, s);
    }

    Recorder<ActorHPChangeEvent> hpEvents;
    Recorder<ActorInfoEvent> infoEvents;
};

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
    SkillSummonComp comp(SummonOf(4, 901));
    for (const auto& c : cases) {
        comp.MAX_HP = c.maxHp;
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

TEST_F(SkillActorCompsTest, AnArrivalRestartsTheObjectUnderTheEffectContainerAndTheEndSilencesIt) {
    BattleMap map("battle_fx", nullptr);
    map.OnSceneLoaded("battle_fx", 0);
    ASSERT_NE(map.GfxContainer(), nullptr);
    fake->map = &map;
    eng::SceneObject* holder = eng::SceneObject::Create("holder");
    holder->transform()->SetPosition({5, 0, 0});
    for (bool summon : {false, true}) {
        eng::SceneObject* go = FxObject(summon ? "summon" : "skill");
        go->transform()->SetParent(holder->transform(), false);
        go->transform()->SetLocalPosition({1, 0, 0});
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
        th().Step();
        for (auto* ps : go->GetComponentsInChildren<eng::ParticleSystem>(true))
            EXPECT_FALSE(ps->isPlaying()) << summon;
        EXPECT_EQ(TrailClears(go), 2) << summon;
    }
    fake->map = nullptr;
}

TEST_F(SkillActorCompsTest, NoObjectLeavesTheActorAloneAndADuplicateIsRefused) {
    orn::Actor* a = Build(904, nullptr, std::make_unique<SkillComp>(), std::make_unique<SkillSummonComp>());
    a->OnResLoaded(nullptr, 1);
    EXPECT_EQ(a->Go(), nullptr);
    auto* first = a->CompMgr().GetComp<SkillComp>();
    th().ClearLines();
    a->CompMgr().AddComp(std::make_unique<SkillComp>());
    EXPECT_EQ(Count(eng::LogKind::Warning, "add duplicate actor comp: SkillComp"), 1);
    EXPECT_EQ(a->CompMgr().GetComp<SkillComp>(), first);
    scene().RemoveActor(std::string_view("904"));
}

TEST_F(SkillActorCompsTest, ADismissalRemovesTheSummonsActor) {
    orn::Actor* a = Build(905, FxObject("s"), std::make_unique<SkillSummonComp>(SummonOf(4, 905)));
    bool readyView = false;
    struct Probe : SkillSummonComp {
        bool* seen;
        explicit Probe(bool* s) : seen(s) {}
        std::string ID() const override { return "Probe"; }
        void UpdateReadyView() override { *seen = Ready(); }
    };
    a->CompMgr().AddComp(std::make_unique<Probe>(&readyView));
    a->CompMgr().GetComp<Probe>()->OnSkillSummonReady();
    EXPECT_TRUE(readyView) << "readiness goes through SetReady to UpdateReadyView";
    a->CompMgr().GetComp<SkillSummonComp>()->OnSkillSummonDismiss();
    EXPECT_EQ(Find(905), nullptr);
}

TEST_F(SkillActorCompsTest, AServerSynchronisedSkillRegistersItsSphereUnderItsId) {
    auto sphere = std::make_shared<ClientSpherePhxCollider>("906");
    Build(906, FxObject("s"), std::make_unique<ClientSpherePhxColliderComp>(sphere),
          std::make_unique<SniperBulletComp>(nullptr));
    colliders.Update();
    EXPECT_EQ(colliders.GetCollider("906"), static_cast<ClientPhxCollider*>(sphere.get()));
    scene().RemoveActor(std::string_view("906"));
    colliders.Update();
    EXPECT_EQ(colliders.GetCollider("906"), nullptr);
}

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
        orn::Actor* a = Build(++id, go, std::make_unique<NovaComp>(r, nullptr));
        auto* nova = a->CompMgr().GetComp<NovaComp>();
        const int clears = TrailClears(go);
        th().Step(2);
        EXPECT_EQ(nova->HasStopParticles(), c.stops) << c.y;
        EXPECT_EQ(Playing(go), !c.stops) << c.y;
        EXPECT_EQ(TrailClears(go), clears + (c.stops ? 1 : 0)) << c.y << " exactly once";
    }
}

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
        th().StepFor(0.7);
        EXPECT_EQ(go->transform()->localScale(), eng::Vector3(1, 1, 1)) << use;
        ASSERT_NE(ball->ScaleTweener(), nullptr);
        EXPECT_FALSE(ball->ScaleTweener()->enabled()) << "disabled at its end";
        EXPECT_FALSE(ball->HasStopParticles());
        go->transform()->SetPosition({0, 0.7f, 0});
        th().Step();
        EXPECT_TRUE(ball->HasStopParticles()) << use;
        scene().RemoveActor(std::string_view(std::to_string(id)));
        th().Step();
        go->transform()->SetPosition({0, 2, 0});
    }
}

} // namespace
} // namespace skarn
