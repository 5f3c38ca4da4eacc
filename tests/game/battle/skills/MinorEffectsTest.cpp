// The minor effect actors: the pick-up burst, the flying object and the two collision bursts.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "framework/core/scene/GameCamera.h"
#include "game/battle/actors/ActorFactory.h"
#include "game/battle/skills/EffectBounds.h"
#include "game/battle/skills/GetItemEffect.h"
#include "game/battle/skills/ItemsFlyingEffect.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/render/ParticleSystem.h"
#include "tests/game/battle/skills/SkillTestKit.h"

namespace skarn {
namespace {

// Runs short-lived effect actors through the scene and checks where they stand, whether their
// particles play and when they leave. Actors come from the factory, and the fixture's Add gives
// them to the scene and waits for their objects; the tests then step frames. Flights follow the
// match clock, which the fixture starts, while bursts end with their particles. An actor may be
// gone after any step, so its id is copied first and Alive looks it up by that id.
class MinorEffectsTest : public test::SkillFixture {
protected:
    MinorEffectsTest() { clock->Start(); }
    bool Alive(const std::string& id) { return scene().GetActor(std::string_view(id)) != nullptr; }
    // The scene takes ownership, and the returned pointer is good while the actor stays there.
    // EXPECT is used because gtest's ASSERT macros need a function that returns void.
    orn::Actor* Add(std::unique_ptr<orn::Actor> a) {
        orn::Actor* raw = scene().AddActor(std::move(a));
        EXPECT_TRUE(Arrived(raw));
        return raw;
    }
};

TEST_F(MinorEffectsTest, APickUpBurstStaysAtHeightOneAndAHalfAndAReusedOneStillPlaysItsParticles) {
    // The point is given at height 0, and the burst is expected at 1.5 above it, both on arrival
    // and 0.2 seconds later.
    orn::Actor* a = Add(ActorFactory::CreateGetItemEffect(eng::Vector3{2, 0, 5}));
    const std::string id = a->ID();
    eng::SceneObject* go = a->Go();
    EXPECT_EQ(go->transform()->position(), eng::Vector3(2, 1.5f, 5));
    th().StepFor(0.2);
    EXPECT_EQ(go->transform()->position(), eng::Vector3(2, 1.5f, 5));
    EXPECT_TRUE(th().StepUntil([&] { return !Alive(id); }, 60));
    // One more frame passes after the actor has gone, before the next burst asks for an object.
    th().Step();
    // The pool hands the same object to the next burst, which must play again rather than end at once.
    eng::SceneObject* target = eng::SceneObject::Create("picker");
    target->transform()->SetPosition({1, 0, 1});
    orn::Actor* b = Add(ActorFactory::CreateGetItemEffect(target->transform()));
    // The same pointer proves that the object was reused; without that, the particle checks below
    // would say nothing about a second life.
    EXPECT_EQ(b->Go(), go);
    const std::string next = b->ID();
    // The particle system has already run to its end once, so a burst that took the old stopped
    // state for its own would be gone within these 0.2 seconds.
    th().StepFor(0.2);
    EXPECT_TRUE(Alive(next));
    EXPECT_TRUE(go->GetComponent<eng::ParticleSystem>()->isPlaying());
    EXPECT_TRUE(th().StepUntil([&] { return !Alive(next); }, 60));
}

TEST_F(MinorEffectsTest, AFlyingObjectArrivesByMatchTimeAndThenReportsEveryFrame) {
    eng::SceneObject* target = eng::SceneObject::Create("target");
    target->transform()->SetPosition({10, 0, 0});
    auto comp = std::make_unique<ItemsFlyingEffect>(target->transform(), 0.5f);
    // Taken before the component is moved into the actor; the object stays where it is, so the
    // pointer keeps working while the actor lives.
    auto* fly = comp.get();
    orn::Actor* a = Add(ActorFactory::CreateEffectActor(std::move(comp), "fx_p_GemPickUp.prefab"));
    eng::Transform* t = a->Go()->transform();
    int calls = 0;
    eng::Vector3 reported{};
    fly->onFinish.Add([&](eng::Transform* to, eng::Vector3 at) {
        EXPECT_EQ(to, target->transform());
        reported = at;
        ++calls;
    });
    // A paused match holds it.
    clock->TimeScale = 0;
    // One second is twice the flight's 0.5, so a flight on frame time would have arrived here.
    const float before = fly->time;
    th().StepFor(1.0);
    EXPECT_EQ(fly->time, before);
    EXPECT_EQ(calls, 0);
    clock->TimeScale = 1;
    // Half of the flight time has passed, so the object must be strictly between its start and x =
    // 10.
    th().StepFor(0.25);
    EXPECT_GT(t->position().x, 0.0f);
    EXPECT_LT(t->position().x, 10.0f);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(th().StepUntil([&] { return calls > 0; }, 60));
    EXPECT_EQ(t->position(), eng::Vector3(10, 0, 0));
    EXPECT_EQ(reported, eng::Vector3(10, 0, 0));
    // StepUntil stopped on the frame of the first report, so three more frames make 1 + 3 = 4.
    th().Step(3);
    EXPECT_EQ(calls, 4);
}

TEST_F(MinorEffectsTest, AFlightWithoutTargetOrLengthGoesToItsLastKnownPlace) {
    eng::SceneObject* target = eng::SceneObject::Create("target");
    target->transform()->SetPosition({4, 0, 4});
    auto comp = std::make_unique<ItemsFlyingEffect>(target->transform(), 1.0f);
    auto* fly = comp.get();
    orn::Actor* a = Add(ActorFactory::CreateEffectActor(std::move(comp), "fx_p_GemPickUp.prefab"));
    // The flight needs frames with the target alive to learn its place, (4, 0, 4), before the
    // target is destroyed.
    th().Step(2);
    eng::Destroy(target);
    // 1.2 seconds is more than the flight's full second, so it must have arrived although its
    // target is gone.
    th().StepFor(1.2);
    EXPECT_EQ(fly->Target(), nullptr);
    EXPECT_EQ(a->Go()->transform()->position(), eng::Vector3(4, 0, 4));
    // Duration 0 arrives at once.
    orn::Actor* at = Add(ActorFactory::CreateEffectActor(
        std::make_unique<ItemsFlyingEffect>(eng::Vector3{-3, 0, 2}, 0.0f), "fx_p_GemPickUp.prefab"));
    th().Step();
    EXPECT_EQ(at->Go()->transform()->position(), eng::Vector3(-3, 0, 2));
}

TEST_F(MinorEffectsTest, CollisionBurstsPlayAtTheirPointAndLeaveWhenTheirParticlesStop) {
    eng::Camera* cam = scene().Camera().EngineCamera();
    ASSERT_NE(cam, nullptr);
    // The camera stands at z 10 and the burst at z 2, so the direction to the camera is (0, 0, 8),
    // or (0, 0, 1) at unit length. The dash burst must face that way.
    cam->transform()->SetPosition({0, 0, 10});
    for (bool dash : {false, true}) {
        std::unique_ptr<orn::ActorComp> comp;
        if (dash)
            comp = std::make_unique<DashCollisionEffect>(eng::Vector3{0, 0, 2});
        else
            comp = std::make_unique<CollisionEffect>(eng::Vector3{0, 0, 2});
        orn::Actor* a = Add(ActorFactory::CreateEffectActor(std::move(comp), dash ? "fx_dash_collision.prefab"
                                                                                  : "fx_collision.prefab"));
        const std::string id = a->ID();
        eng::SceneObject* go = a->Go();
        EXPECT_EQ(go->transform()->position(), eng::Vector3(0, 0, 2)) << dash;
        if (dash) EXPECT_NEAR((go->transform()->forward() - eng::Vector3(0, 0, 1)).magnitude(), 0.0f, 1e-4f);
        auto* ps = go->GetComponent<eng::ParticleSystem>();
        th().Step();
        EXPECT_TRUE(ps->isPlaying()) << dash;
        // The actor must outlast its particles by no more than a frame, so the wait ends on the
        // particles and a single step follows.
        EXPECT_TRUE(th().StepUntil([&] { return !ps->isPlaying(); }, 60)) << dash;
        th().Step();
        EXPECT_FALSE(Alive(id)) << dash;
        th().Step();
    }
}

// A flight time that is no number, negative or past the effects' bound arrives at once (with one warning);
// the bound itself is kept.
TEST_F(MinorEffectsTest, AFlightTimeOutOfBoundsArrivesAtOnce) {
    struct Case {
        float duration;
        bool refused;
    };
    // NaN needs its own case because every ordering comparison with it is false, so a plain test
    // for too small or too large lets it through. The last entry is the bound itself, which is
    // accepted.
    const Case cases[] = {{std::numeric_limits<float>::quiet_NaN(), true},
                          {std::numeric_limits<float>::infinity(), true},
                          {1e30f, true},
                          {-1, true},
                          {static_cast<float>(MAX_EFFECT_SECONDS), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duration);
        // The log is emptied for each case, so the warning count does not include the cases before
        // it.
        th().ClearLines();
        auto comp = std::make_unique<ItemsFlyingEffect>(eng::Vector3{-3, 0, 2}, c.duration);
        auto* fly = comp.get();
        int calls = 0;
        fly->onFinish.Add([&](eng::Transform*, eng::Vector3) { ++calls; });
        orn::Actor* a = Add(ActorFactory::CreateEffectActor(std::move(comp), "fx_p_GemPickUp.prefab"));
        th().Step();
        // Compared with zero and not with one, because an arrived flight reports on every frame
        // and loading may already have taken some.
        EXPECT_EQ(calls > 0, c.refused);
        EXPECT_EQ(Count(eng::LogKind::Warning, "bad ItemsFlyingEffect duration"), c.refused ? 1 : 0);
        if (c.refused) EXPECT_EQ(a->Go()->transform()->position(), eng::Vector3(-3, 0, 2));
        // The callback refers to this round's calls variable, so the actor has to leave before the
        // round ends and the variable is gone.
        scene().RemoveActor(std::string_view(a->ID()));
    }
}

// A burst whose object arrives without a particle system, or whose object cannot be made, has nothing to
// wait for: it leaves on its first update.
TEST_F(MinorEffectsTest, CollisionBurstsWithNothingToPlayLeaveAtOnce) {
    // This prefab is registered with a builder that adds nothing, so its object loads without
    // particles. The other name below is registered nowhere in the test, so no object is made for
    // it.
    store().Add("fx_bare.prefab", [](eng::SceneObject&) {});
    res().AddAsset("fx_bare.prefab");
    for (const char* res : {"fx_bare.prefab", "fx_unshipped.prefab"}) {
        for (bool dash : {false, true}) {
            SCOPED_TRACE(std::string(res) + (dash ? " dash" : ""));
            std::unique_ptr<orn::ActorComp> comp;
            if (dash)
                comp = std::make_unique<DashCollisionEffect>(eng::Vector3{0, 0, 2});
            else
                comp = std::make_unique<CollisionEffect>(eng::Vector3{0, 0, 2});
            // Goes to the scene directly, because the fixture's Add expects the object to arrive
            // and would fail for the second name.
            const std::string id =
                scene().AddActor(ActorFactory::CreateEffectActor(std::move(comp), res))->ID();
            th().Step(3);
            EXPECT_FALSE(Alive(id));
        }
    }
}

} // namespace
} // namespace skarn
