// Effect actors: the factory's forms, and their components placing, following and ending themselves.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/actors/ActorFactory.h"
#include "game/battle/actors/ObjectPoolLoader.h"
#include "game/battle/skills/CommonSfx.h"
#include "game/battle/skills/GetItemEffect.h"
#include "game/services/ObjectPoolService.h"
#include "platform/engine/render/ParticleSystem.h"
#include "platform/engine/scene/SceneObject.h"
#include "tests/support/battle/EffectPoolKit.h"
#include "tests/support/battle/FakeBattleStage.h"
#include "tests/support/ui/GuiFixture.h"

namespace skarn {
namespace {

constexpr const char* FX = "fx_p_CommonTankRespawn.prefab";

class EffectActorTest : public orn::testing::GuiFixture {
protected:
    EffectActorTest() {
        test::EffectPoolKit::RegisterAll(store(), res(), 0.5f);
        store().Add("fx_loop.prefab",
                    [](eng::SceneObject& root) { root.AddComponent<eng::ParticleSystem>(); });
        res().AddAsset("fx_loop.prefab");
        pools = gm().AddService(std::make_unique<ObjectPoolService>(true));
        scene().SetStage(std::make_unique<test::FakeBattleStage>());
    }
    orn::GameMgr& gm() { return *orn::App::Instance()->GetGameMgr(); }
    orn::SceneMgr& scene() { return gm().SceneMgr(); }
    // Adds the actor and steps until its pooled object has arrived.
    orn::Actor* Add(std::unique_ptr<orn::Actor> a) {
        EXPECT_NE(a, nullptr);
        if (!a) return nullptr;
        orn::Actor* raw = scene().AddActor(std::move(a));
        th().StepUntil([&] { return raw->Go() != nullptr; }, 20);
        return raw;
    }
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
        EXPECT_NE(a.ID(), lastId) << c.what;
        lastId = a.ID();
        EXPECT_FALSE(a.Active()) << c.what;
        ASSERT_EQ(a.CompMgr().Components().size(), 1u) << c.what;
        EXPECT_EQ(a.CompMgr().Components().front()->ID(), c.comp) << c.what;
        auto* loader = dynamic_cast<ObjectPoolLoader*>(&a.Loader());
        ASSERT_NE(loader, nullptr) << c.what;
        EXPECT_EQ(loader->ResName(), c.res) << c.what;
        a.OnDestroy();
    }
    EXPECT_EQ(ActorFactory::GetResName("eft_get_item"), "eft_get_item.prefab");
}

TEST_F(EffectActorTest, AnEmptyNameBuildsNothing) {
    EXPECT_EQ(ActorFactory::CreateCommonSfx({0, 0, 0}, ""), nullptr);
    EXPECT_EQ(ActorFactory::CreateCommonSfx({0, 0, 0}, 3.0f, ""), nullptr);
    EXPECT_EQ(ActorFactory::CreateFireJetSfx(nullptr, nullptr, ""), nullptr);
    EXPECT_EQ(pools->FindPool(""), nullptr);
}

TEST_F(EffectActorTest, AnEffectEndsWhenItsParticlesStopAndItsObjectGoesBackToThePool) {
    orn::Actor* a = Add(ActorFactory::CreateCommonSfx({4, 0, 2}, FX));
    ASSERT_NE(a, nullptr);
    const std::string id = a->ID();
    eng::SceneObject* go = a->Go();
    EXPECT_EQ(go->transform()->position(), eng::Vector3(4, 0, 2));
    EXPECT_TRUE(go->GetComponent<eng::ParticleSystem>()->isPlaying());
    th().StepFor(0.3);
    EXPECT_TRUE(Alive(id));
    EXPECT_TRUE(th().StepUntil([&] { return !Alive(id); }, 60));
    th().Step();
    EXPECT_EQ(pools->FindPool(FX)->UnusedCount(), 1u);
}

TEST_F(EffectActorTest, ADurationEndsTheEffectWhateverItsParticlesDo) {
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
    ids.push_back(scene().AddActor(ActorFactory::CreateCommonSfx({0, 0, 0}, 30.0f, NONE))->ID());
    th().Step(3);
    for (const auto& id : ids)
        EXPECT_FALSE(Alive(id)) << id;
    const std::string later = scene().AddActor(ActorFactory::CreateCommonSfx({0, 0, 0}, NONE))->ID();
    th().Step(2);
    EXPECT_FALSE(Alive(later));
    int warned = 0;
    for (const auto& w : Warnings())
        warned += w.find("load go is null:fx_unshipped.prefab") != std::string::npos;
    EXPECT_EQ(warned, 1);
}

TEST_F(EffectActorTest, AFollowingEffectRidesItsTargetAndStaysWhereItWasWhenTheTargetGoes) {
    eng::SceneObject* target = eng::SceneObject::Create("target");
    target->transform()->SetPosition({1, 0, 1});
    int callbacks = 0;
    orn::Actor* a = Add(ActorFactory::CreateCommonSfx(target->transform(), target->transform(),
                                                      "fx_loop.prefab", true, [&] { ++callbacks; }));
    const std::string id = a->ID();
    eng::SceneObject* go = a->Go();
    EXPECT_EQ(go->transform()->position(), eng::Vector3(1, 0, 1));
    target->transform()->SetPosition({5, 0, 3});
    target->transform()->SetRotation(eng::Quaternion::Euler(0, 90, 0));
    th().Step();
    EXPECT_EQ(go->transform()->position(), eng::Vector3(5, 0, 3));
    EXPECT_NEAR(go->transform()->eulerAngles().y, 90.0f, 1e-3f);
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
    orn::Actor* fwd = Add(ActorFactory::CreateCommonSfx({0, 0, 0}, {1, 0, 0}, "fx_loop.prefab", 3));
    EXPECT_NEAR((fwd->Go()->transform()->forward() - eng::Vector3(1, 0, 0)).magnitude(), 0.0f, 1e-4f);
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
    jet->SetLength(3.5f);
    EXPECT_EQ(ctl->Length(), 3.5f);
    th().StepFor(2.0); // looping, without auto-destroy: it stays
    const std::string id = a->ID();
    EXPECT_TRUE(Alive(id));
    int called = 0;
    jet->Fade([&] { ++called; });
    EXPECT_EQ(jet->PosTarget(), nullptr);
    EXPECT_FALSE(a->Go()->GetComponent<eng::ParticleSystem>()->isPlaying());
    point->transform()->SetPosition({9, 0, 9});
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
    scene().RemoveActor(std::string_view(a->ID()));
    th().StepFor(1.5);
    EXPECT_EQ(called, 0);
}

TEST_F(EffectActorTest, APickUpBurstRidesItsTargetAtHeightOneAndAHalfUntilItsParticlesStop) {
    eng::SceneObject* target = eng::SceneObject::Create("picker");
    target->transform()->SetPosition({2, 0, 3});
    orn::Actor* a = Add(ActorFactory::CreateGetItemEffect(target->transform()));
    const std::string id = a->ID();
    EXPECT_EQ(a->Go()->transform()->position(), eng::Vector3(2, 1.5f, 3));
    target->transform()->SetPosition({4, 0, 3});
    th().Step();
    EXPECT_EQ(a->Go()->transform()->position(), eng::Vector3(4, 1.5f, 3));
    EXPECT_TRUE(th().StepUntil([&] { return !Alive(id); }, 60));
}

} // namespace
} // namespace skarn
