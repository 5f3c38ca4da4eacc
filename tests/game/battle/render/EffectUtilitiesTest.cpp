// Particle and trail operations over an effect tree, sorting orders of pooled effects, the particle length,
// the tank resize and the debug lines.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/scene/Actor.h"
#include "framework/ui/actors/ParticleSystemHelper.h"
#include "game/battle/render/BattleParticleRendererController.h"
#include "game/battle/render/GLDrawer.h"
#include "game/battle/render/ParticlesLengthController.h"
#include "game/battle/render/PlayerResizeEffect.h"
#include "game/battle/render/TrailRenderHelper.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/render/GL.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/render/ParticleSystem.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/ui/tween/Easing.h"
#include "platform/engine/ui/tween/Tweener.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace skarn {
namespace {

using orn::ParticleSystemHelper;

// The renderer is added along with the system because Orders reads its sorting order with no null
// check. The duration of 5 is a default that Effect shortens for "smoke".
eng::ParticleSystem* AddSystem(eng::SceneObject& parent, const char* name, bool loop) {
    eng::SceneObject* so = eng::SceneObject::Create(name, parent.transform());
    so->AddComponent<eng::ParticleSystemRenderer>();
    auto* ps = so->AddComponent<eng::ParticleSystem>();
    ps->main.loop = loop;
    ps->main.duration = 5;
    return ps;
}

// A small effect: three named systems ("core" looping, "sparks" looping, "smoke" once, 3 s), a trail, and
// an inactive child with a system and a trail of its own.
struct Effect {
    // Members are initialised in the order they are declared, so root has to stay first and off
    // has to come before hidden and hiddenTrail, which are built under it.
    eng::SceneObject* root = eng::SceneObject::Create("fx");
    eng::ParticleSystem* core = AddSystem(*root, "core", true);
    eng::ParticleSystem* sparks = AddSystem(*root, "sparks", true);
    eng::ParticleSystem* smoke = AddSystem(*root, "smoke", false);
    eng::TrailRenderer* trail = eng::SceneObject::Create("trail", root->transform())->AddComponent<eng::TrailRenderer>();
    eng::SceneObject* off = eng::SceneObject::Create("off", root->transform());
    eng::ParticleSystem* hidden = AddSystem(*off, "hidden", true);
    eng::TrailRenderer* hiddenTrail = off->AddComponent<eng::TrailRenderer>();
    Effect() {
        // This body runs after all member initialisers, so it overrides the 5 that AddSystem set.
        smoke->main.duration = 3;
        // hidden sits on a child of off and hiddenTrail on off itself, so one switch makes both
        // inactive. It is thrown only after both have been added.
        off->SetActive(false);
    }
    // hidden is left out on purpose. Tests check it apart from these, since the helpers differ in
    // whether they reach inactive children.
    std::vector<eng::ParticleSystem*> Active() const { return {core, sparks, smoke}; }
};

class EffectUtilitiesTest : public orn::testing::CoreFixture {};

TEST_F(EffectUtilitiesTest, ParticleOperationsTouchOnlyTheActiveSystems) {
    // A null root and a tree with no systems both answer true, as nothing in them is playing.
    EXPECT_TRUE(ParticleSystemHelper::AreParticlesAllStopInChildren(nullptr));
    EXPECT_TRUE(ParticleSystemHelper::AreParticlesAllStopInChildren(eng::SceneObject::Create("bare")));

    Effect fx;
    th().Step(); // play on awake
    EXPECT_FALSE(ParticleSystemHelper::AreParticlesAllStopInChildren(fx.root));

    ParticleSystemHelper::StopParticlesEmitInChildren(fx.root);
    for (auto* ps : fx.Active()) {
        EXPECT_FALSE(ps->emission.enabled);
        EXPECT_TRUE(ps->isPlaying()); // what is out lives on
    }
    // The inactive system keeps its emission flag, so stopping emission skips inactive children,
    // unlike StopParticlesInChildren further down.
    EXPECT_TRUE(fx.hidden->emission.enabled);
    ParticleSystemHelper::StartParticlesEmitInChildren(fx.root);
    for (auto* ps : fx.Active()) EXPECT_TRUE(ps->emission.enabled);

    // Stopping reaches the inactive child too; only active ones count as playing.
    fx.hidden->SetPlaying(true);
    ParticleSystemHelper::StopParticlesInChildren(fx.root);
    EXPECT_TRUE(ParticleSystemHelper::AreParticlesAllStopInChildren(fx.root));
    // The all-stopped query skips inactive systems, so it would say true even with this one still
    // running. Its own flag has to be read to show that the stop reached it.
    EXPECT_FALSE(fx.hidden->isPlaying());
    fx.hidden->SetPlaying(true);
    EXPECT_TRUE(ParticleSystemHelper::AreParticlesAllStopInChildren(fx.root));

    // Start: emission back on, rewound, playing; the inactive one is left alone.
    fx.core->emission.enabled = false;
    // Turned off by hand so that a Start which wrongly reached the inactive child would show up as
    // emission switched back on.
    fx.hidden->emission.enabled = false;
    ParticleSystemHelper::StartParticlesInChildren(fx.root);
    th().StepFor(1.0);
    // The first start switches the emission on, and the second is there for the rewind: after a
    // second of play the time would no longer be 0 unless Start reset it.
    ParticleSystemHelper::StartParticlesInChildren(fx.root);
    for (auto* ps : fx.Active()) {
        EXPECT_TRUE(ps->isPlaying());
        EXPECT_TRUE(ps->emission.enabled);
        EXPECT_FLOAT_EQ(ps->time, 0.0f);
    }
    EXPECT_FALSE(fx.hidden->emission.enabled);

    ParticleSystemHelper::StartParticlesInChildren(nullptr); // null is ignored by all
    ParticleSystemHelper::StopParticlesEmitInChildren(nullptr);
    ParticleSystemHelper::ConstraintLoopParticlesInChildren(nullptr, 1);
}

TEST_F(EffectUtilitiesTest, TheLoopLimitRewindsOnlyLoopingSystemsPastIt) {
    Effect fx;
    th().Step();
    ParticleSystemHelper::StartParticlesInChildren(fx.root);
    fx.sparks->Simulate(1.4f, false, true); // below the limit
    th().StepFor(1.6);
    // Set again after the long step so that sparks stands at exactly 1.4 s, just under the limit
    // of 1.5, whatever the step did to it.
    fx.sparks->Simulate(1.4f, false, true);
    // Both core and smoke must be past 1.5 s here. Then the loop flag is the only thing that can
    // explain why one is rewound and the other is not.
    ASSERT_GE(fx.core->time, 1.5f);
    ASSERT_GE(fx.smoke->time, 1.5f);
    ParticleSystemHelper::ConstraintLoopParticlesInChildren(fx.root, 1.5f);
    EXPECT_FLOAT_EQ(fx.core->time, 0.0f);
    EXPECT_TRUE(fx.core->isPlaying());
    EXPECT_FLOAT_EQ(fx.sparks->time, 1.4f);
    EXPECT_GE(fx.smoke->time, 1.5f); // plays once: left alone
    // A stopped looping system is not restarted.
    fx.core->Simulate(2.0f, false, true);
    fx.core->Stop(false);
    // The time is written after the stop, so core is looping and past the limit. Being stopped is
    // the only reason left for the limit to pass it by.
    fx.core->time = 2.0f;
    ParticleSystemHelper::ConstraintLoopParticlesInChildren(fx.root, 1.5f);
    EXPECT_FALSE(fx.core->isPlaying());
}

TEST_F(EffectUtilitiesTest, ClearingTrailsReachesTheActiveOnes) {
    Effect fx;
    TrailRenderHelper::ClearTrailRender(fx.root);
    TrailRenderHelper::ClearTrailRender(nullptr);
    // Exactly one clear: the call on the tree counts once, and the null call adds nothing.
    EXPECT_EQ(fx.trail->clearCount(), 1);
    EXPECT_EQ(fx.hiddenTrail->clearCount(), 0);
}

// Orders of each system's renderer, in tree order.
std::vector<int> Orders(eng::SceneObject* root) {
    // Passing true takes in inactive children, so the list has an entry for every system the
    // controller should have numbered. Each system needs a renderer on the same object.
    std::vector<int> out;
    for (auto* ps : root->GetComponentsInChildren<eng::ParticleSystem>(true))
        out.push_back(ps->sceneObject()->GetComponent<eng::ParticleSystemRenderer>()->sortingOrder);
    return out;
}

// Names may repeat. Two children called "A" are how the tests show that orders go by name and not
// by object.
eng::SceneObject* Template(std::vector<const char*> names) {
    eng::SceneObject* root = eng::SceneObject::Create("tpl");
    for (const char* n : names) AddSystem(*root, n, true);
    return root;
}

TEST_F(EffectUtilitiesTest, SortingOrdersCountNamesPerTemplateAndPersistUntilRestart) {
    BattleParticleRendererController ctl;
    ctl.OnStart();
    eng::SceneObject* first = Template({"A", "B", "A"});
    first->transform()->GetChild(2)->sceneObject()->SetActive(false); // inactive ones get theirs too
    ctl.SetParticleRendererOrder(first, "fx_one.prefab");
    // A draws 1, B draws 2, and the second A reuses the 1 already held by that name within this
    // template.
    EXPECT_EQ(Orders(first), (std::vector<int>{1, 2, 1}));
    eng::SceneObject* second = Template({"B", "D"});
    ctl.SetParticleRendererOrder(second, "fx_two.prefab");
    // B already has order 2 in fx_one, yet it draws 3 here: names are kept per template, while the
    // counter runs on across templates.
    EXPECT_EQ(Orders(second), (std::vector<int>{3, 4}));

    // No particle system: nothing counted. Null is ignored.
    ctl.SetParticleRendererOrder(eng::SceneObject::Create("bare"), "fx_bare.prefab");
    // The path is one already known, so only the null object can be the reason for nothing
    // happening.
    ctl.SetParticleRendererOrder(nullptr, "fx_one.prefab");
    EXPECT_EQ(ctl.OrderIndex(), 4);

    // The next match's copies get the same orders.
    eng::SceneObject* copy = Template({"A", "B", "A"});
    ctl.SetParticleRendererOrder(copy, "fx_one.prefab");
    // The orders are looked up by path and name. If the copy were counted afresh it would get 5,
    // 6, 5.
    EXPECT_EQ(Orders(copy), (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(ctl.OrderOf("fx_two.prefab", "D"), 4);

    // A restart counts from 1 again.
    ctl.OnDestroy();
    // Once the table has been dropped, a name without an order answers 0. Real orders start at 1,
    // so the two can't be confused.
    EXPECT_EQ(ctl.OrderOf("fx_two.prefab", "D"), 0);
    ctl.OnStart();
    eng::SceneObject* again = Template({"D"});
    ctl.SetParticleRendererOrder(again, "fx_two.prefab");
    EXPECT_EQ(Orders(again), (std::vector<int>{1}));
}

TEST_F(EffectUtilitiesTest, ParticleLengthIsLifetimeTimesVelocity) {
    constexpr const char* kWarn = "Improper useage for ParticleLengthController.";
    struct Case {
        const char* name;
        bool system;
        bool velocityOn;
        float z;
        // The length set on the component before it starts. With 0 the length is worked out at
        // start, and any other value here is kept.
        float preset;
        // For the usable row this is lifetime times velocity, 0.5 * 10 = 5. A preset of 3 wins
        // over that product, and a setup that can't be used stays at 0.
        float lengthAtStart;
        // The new length divided by the velocity, 8 / 10 = 0.8. Where the velocity is off or zero
        // the lifetime keeps its 0.5, and the row without a system never has this value compared.
        float lifetimeAfter8; // after Length = 8
        bool warns;
    };
    const Case cases[] = {
        {"usable", true, true, 10, 0, 5, 0.8f, false},
        {"preset length kept", true, true, 10, 3, 3, 0.8f, false},
        {"velocity off", true, false, 10, 0, 0, 0.5f, true},
        {"velocity zero", true, true, 0, 0, 0, 0.5f, true},
        {"no system", false, true, 10, 0, 0, 0.5f, true},
    };
    for (const Case& c : cases) {
        // Each row looks for the warning in the log, so lines left by the row before would give a
        // false match.
        th().ClearLines();
        eng::SceneObject* so = eng::SceneObject::Create("flame");
        eng::ParticleSystem* ps = nullptr;
        if (c.system) {
            ps = so->AddComponent<eng::ParticleSystem>();
            ps->main.startLifetime = 0.5f;
            ps->velocityOverLifetime.enabled = c.velocityOn;
            ps->velocityOverLifetime.z = c.z;
        }
        auto* ctl = so->AddComponent<ParticlesLengthController>();
        // Must be written before the step below, because the component reads it when it starts.
        ctl->length = c.preset;
        th().Step(); // start
        EXPECT_FLOAT_EQ(ctl->Length(), c.lengthAtStart) << c.name;
        ctl->SetLength(8);
        // The length is stored even when there is no lifetime to change, so all five rows read
        // back 8.
        EXPECT_FLOAT_EQ(ctl->Length(), 8) << c.name;
        if (ps != nullptr) EXPECT_FLOAT_EQ(ps->main.startLifetime, c.lifetimeAfter8) << c.name;
        EXPECT_EQ(th().HasLine(eng::LogKind::Warning, kWarn), c.warns) << c.name;
        if (ps != nullptr && !c.warns) {
            ctl->SetLength(std::nanf("")); // not a number: the lifetime stays
            EXPECT_FLOAT_EQ(ps->main.startLifetime, 0.8f) << c.name;
        }
        eng::Destroy(so);
    }
}

// Gives each test an active actor with id "7" and a scene object at scale 1, and steps the engine
// and the actor together. The effect is added as an actor component and does its scaling through a
// tween on the object.
class ResizeTest : public orn::testing::CoreFixture {
protected:
    ResizeTest() {
        actor.SetID("7");
        actor.SetActive(true);
        go->transform()->SetLocalScale({1, 1, 1});
        actor.SetGo(go);
    }
    // The actor is ended here because this body runs before the members and the base fixture are
    // destroyed, so the engine is still up.
    ~ResizeTest() override { actor.OnDestroy(); }
    // The engine moves first and the actor second, so the components see the state of the same
    // frame. Sixty frames make one second.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            th().Step();
            actor.Update();
        }
    }
    // Hands back whatever AddComp returns, which is null when a resize is already on the actor.
    PlayerResizeEffect* Resize(float src, float dst, float duration = 1) {
        return actor.CompMgr().AddComp(std::make_unique<PlayerResizeEffect>(src, dst, duration));
    }
    // Counts the tween components on the object, so 0 means that nothing is left to change its
    // scale.
    int Tweens() const { return static_cast<int>(go->GetComponents<eng::TweenScale>().size()); }

    eng::SceneObject* go = eng::SceneObject::Create("model");
    orn::Actor actor;
};

TEST_F(ResizeTest, BouncesTheScaleInOverItsDurationThenLeaves) {
    PlayerResizeEffect* fx = Resize(1, 1.5f);
    ASSERT_NE(fx, nullptr);
    ASSERT_NE(fx->Tween(), nullptr);
    EXPECT_EQ(fx->Tween()->method, eng::TweenMethod::BounceIn);
    // A second resize during one does nothing: the running tween goes on to its own end.
    EXPECT_EQ(Resize(1.5f, 3), nullptr);
    Frames(30);
    // The scale goes from 1 to 1.5, so halfway through it is 1 plus the difference of 0.5 times
    // the eased half.
    const float half = 1 + 0.5f * eng::Ease(eng::TweenMethod::BounceIn, 0.5f);
    EXPECT_NEAR(go->transform()->localScale().x, half, 1e-4f);
    // This makes 59 of the 60 frames, so the effect must still be there. The two after it carry it
    // past the end.
    Frames(29);
    EXPECT_NE(actor.CompMgr().GetComp<PlayerResizeEffect>(), nullptr);
    Frames(2);
    EXPECT_FLOAT_EQ(go->transform()->localScale().z, 1.5f);
    EXPECT_EQ(actor.CompMgr().GetComp<PlayerResizeEffect>(), nullptr);
    // The tween is counted a frame after the effect has left, which gives its removal time to
    // finish.
    Frames(1);
    EXPECT_EQ(Tweens(), 0);
    EXPECT_NE(Resize(1.5f, 1), nullptr); // a later resize runs again
}

TEST_F(ResizeTest, ABadSourceRadiusLogsAndLeavesWithoutScaling) {
    // NaN has a case of its own because every ordered comparison with it is false, so a plain "not
    // above zero" test would let it through.
    for (float src : {0.0f, -1.0f, std::nanf("")}) {
        th().ClearLines();
        // The component is still added and logs at once, before a frame has run. It leaves in the
        // next frame, which is what lets the next round of the loop add another.
        ASSERT_NE(Resize(src, 2), nullptr);
        EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "bad resize radius: 7")) << src;
        EXPECT_EQ(Tweens(), 0);
        Frames(1);
        EXPECT_EQ(actor.CompMgr().GetComp<PlayerResizeEffect>(), nullptr) << src;
        EXPECT_EQ(go->transform()->localScale(), eng::Vector3(1, 1, 1));
    }
}

TEST_F(ResizeTest, WithoutAnObjectItDoesNothingAndStays) {
    actor.SetGo(nullptr);
    ASSERT_NE(Resize(1, 2), nullptr);
    // Ninety frames is well past the one second duration, so the effect does not time out when it
    // has no object to scale.
    Frames(90);
    EXPECT_NE(actor.CompMgr().GetComp<PlayerResizeEffect>(), nullptr);
    EXPECT_EQ(Tweens(), 0);
}

TEST_F(ResizeTest, TheActorGoingMidwayTakesTheTweenAlong) {
    ASSERT_NE(Resize(1, 2), nullptr);
    Frames(10);
    const eng::Vector3 midway = go->transform()->localScale();
    actor.CompMgr().ClearComps();
    // With the 10 frames before, this goes past the 60 of the full duration. A tween that had
    // survived would have moved the scale away from the midway value.
    Frames(70);
    EXPECT_EQ(Tweens(), 0);
    EXPECT_EQ(go->transform()->localScale(), midway);
}

TEST_F(EffectUtilitiesTest, GLDrawerDrawsItsLast128PointsInRedPairsAfterItsCameraRenders) {
    eng::SceneObject* camGo = eng::SceneObject::Create("debug_cam");
    camGo->AddComponent<eng::Camera>();
    auto* drawer = camGo->AddComponent<GLDrawer>();
    // One point more than the drawer holds, with x counting from 1, so a point's x tells which one
    // it is.
    for (int i = 1; i <= 129; ++i) drawer->AddPoint({static_cast<float>(i), 0, 0});
    EXPECT_EQ(drawer->Points().Size(), 128);
    EXPECT_EQ(drawer->Points().First().x, 2.0f); // the 129th replaced the first
    // The lines are drawn when the camera renders, so a frame has to pass before the material and
    // the recorded lines can be checked.
    th().Step();
    ASSERT_NE(drawer->LineMaterial(), nullptr);
    EXPECT_EQ(drawer->LineMaterial()->GetInt("_SrcBlend"), 5);
    EXPECT_EQ(drawer->LineMaterial()->GetInt("_DstBlend"), 10);
    EXPECT_EQ(drawer->LineMaterial()->GetInt("_Cull"), 0);
    EXPECT_EQ(drawer->LineMaterial()->GetInt("_ZWrite"), 0);
    const auto& lines = eng::GL::lines();
    // Points are taken two at a time and the pairs are not joined up, so 128 points give 64 lines.
    ASSERT_EQ(lines.size(), 64u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].from.x, static_cast<float>(2 + 2 * i));
        EXPECT_EQ(lines[i].to.x, static_cast<float>(3 + 2 * i));
        EXPECT_EQ(lines[i].color, eng::Color::red());
        EXPECT_EQ(lines[i].material, drawer->LineMaterial()->name());
    }
    drawer->Clear();
    th().Step();
    // The record holds only the latest frame's lines, so a frame with no points leaves it empty.
    EXPECT_TRUE(eng::GL::lines().empty());
}

} // namespace
} // namespace skarn
