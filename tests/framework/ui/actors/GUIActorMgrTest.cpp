/*
 * Checks the manager of UI effect actors: its own camera and container, where it places an effect
 * over a target, and how actors come and go. The tests create actors through the factory, hand
 * them to the manager and step frames until the loaded object arrives, since loading takes time.
 * Adding starts an actor at once, while the tests run an update after RemoveActor before they
 * check what is left.
 */
#include "framework/ui/actors/GUIActorMgr.h"

#include <gtest/gtest.h>

#include "framework/core/scene/GameCamera.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/ui/actors/GUIActor.h"
#include "framework/ui/actors/ParticleSystemHelper.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/render/ParticleSystem.h"
#include "platform/engine/scene/Layers.h"
#include "tests/support/ui/GuiFixture.h"

namespace orn {
namespace {

// Counts updates and destructions, and lets a test run code from inside the manager's walk through
// onUpdate. The overrides still call the base version, so normal actor behaviour stays in place.
class CountingActor : public GUIActor {
public:
    using GUIActor::GUIActor;
    void OnDestroy() override {
        ++destroyed;
        GUIActor::OnDestroy();
    }
    void Update() override {
        ++updates;
        if (onUpdate) onUpdate();
        GUIActor::Update();
    }
    int destroyed = 0;
    int updates = 0;
    std::function<void()> onUpdate;
};

class GUIActorMgrTest : public testing::GuiFixture {
protected:
    // fx_still has no particle system and fx_p_victory has one in a child, which is the difference
    // the auto-destroy test relies on.
    GUIActorMgrTest() {
        AddFx(uikit::Tpl("fx_still").Root());
        AddFx(uikit::Tpl("fx_p_victory").Root().Child("burst", eng::ParticleSystem{}));
        AddFx(uikit::Tpl("fx_p_Getcard").Root());
    }
    void AddFx(const uikit::Tpl& tpl) { AddScreen(tpl); }
    GUIActorMgr& mgr() { return gui().GUIActorMgr(); }
    eng::Camera* sceneCam() { return App::GameMgr().SceneMgr().Camera().EngineCamera(); }
    // Steps until the actor's object arrives (at most 10 frames).
    bool StepUntilLoaded(GUIActor& a) {
        return th().StepUntil([&] { return a.Go() != nullptr; }, 10);
    }
};

TEST_F(GUIActorMgrTest, CameraAndContainer) {
    eng::Camera* cam = mgr().UIActorCam();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->sceneObject()->name(), "orn_ui_gfx_camera");
    EXPECT_TRUE(cam->orthographic);
    EXPECT_EQ(cam->orthographicSize, 10.0f);
    EXPECT_EQ(cam->depth, 1.0f);
    int layer = eng::LayerMask::NameToLayer("ui_gfx");
    ASSERT_GE(layer, 0);
    EXPECT_EQ(cam->cullingMask, 1u << layer);
    EXPECT_EQ(cam->clearFlags, eng::CameraClearFlags::Depth);
    EXPECT_FALSE(cam->allowHDR);
    ASSERT_NE(sceneCam(), nullptr);
    // The two masks are complementary on this layer: the effect camera draws only ui_gfx and the
    // scene camera leaves it out, so an effect is not drawn by both.
    EXPECT_EQ(sceneCam()->cullingMask, 0x7FFFFFFFu & ~(1u << layer));
    ASSERT_NE(mgr().Container(), nullptr);
    EXPECT_EQ(mgr().Container()->sceneObject()->name(), "ui_gfx_container");
}

TEST_F(GUIActorMgrTest, PlacementOverTheTarget) {
    eng::Camera* scene = sceneCam();
    ASSERT_NE(scene, nullptr);
    // Puts a target where the scene camera sees the given viewport point at depth 10, so a case
    // can be stated in viewport terms.
    auto target = [&](eng::Vector3 viewport) {
        eng::SceneObject* so = eng::SceneObject::Create("target");
        auto* rt = so->AddComponent<eng::RectTransform>();
        rt->SetPosition(scene->ViewportToWorldPoint(viewport));
        return rt;
    };
    // An orthographic size of 10 means a half height of 10 and a half width of 10 times the
    // aspect. Viewport (1, 1) is therefore (10 * a, 10), and (0.5, 0.5) is the origin. With a
    // target z is 0.3; without one the effect stays at zero on all axes.
    const float a = mgr().UIActorCam()->aspect();
    struct Case {
        eng::RectTransform* target;
        eng::Vector3 want;
    };
    const Case cases[] = {
        {target({0.5f, 0.5f, 10}), {0, 0, 0.3f}},
        {target({1, 1, 10}), {10 * a, 10, 0.3f}},
        {nullptr, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        auto actor = GUIActorFactory::CreateUIGfx("fx_still", c.target);
        mgr().AddActor(actor);
        ASSERT_TRUE(StepUntilLoaded(*actor));
        eng::Vector3 p = actor->Go()->transform()->position();
        EXPECT_NEAR(p.x, c.want.x, 1e-3f);
        EXPECT_NEAR(p.y, c.want.y, 1e-3f);
        EXPECT_NEAR(p.z, c.want.z, 1e-3f);
        EXPECT_EQ(actor->Go()->transform()->parent(), mgr().Container());
        EXPECT_EQ(actor->Go()->layer(), eng::LayerMask::NameToLayer("ui_gfx"));
        EXPECT_EQ(actor->Go()->name(), actor->Name());
        EXPECT_EQ(actor->Type(), "ui_gfx");
        mgr().RemoveActor(actor->ID());
    }
}

TEST_F(GUIActorMgrTest, PrefabSuffixOnlyWhenMissing) {
    auto a = GUIActorFactory::CreateUIGfx("fx_p_victory", nullptr);
    auto b = GUIActorFactory::CreateUIGfx("fx_p_Getcard.prefab", nullptr);
    // Creating the actor already sends the request, before any AddActor. A name that ends in
    // .prefab is passed on unchanged, and the other one gets the suffix once.
    EXPECT_EQ(res().RequestCount("fx_p_victory.prefab"), 1);
    EXPECT_EQ(res().RequestCount("fx_p_Getcard.prefab"), 1);
    EXPECT_EQ(res().RequestCount("fx_p_Getcard.prefab.prefab"), 0);
    EXPECT_EQ(a->ID().size(), 32u);
    EXPECT_NE(a->ID(), b->ID());
}

TEST_F(GUIActorMgrTest, AutoDestroyAfterParticlesStop) {
    // Without a particle system there is nothing to wait for, so the effect counts as finished as
    // soon as it has loaded.
    auto still = GUIActorFactory::CreateAutoDestroyUIGfx("fx_still", nullptr);
    mgr().AddActor(still);
    ASSERT_TRUE(StepUntilLoaded(*still));
    EXPECT_EQ(mgr().ActorCount(), 1u) << "removal waits for the next update";
    th().Step();
    EXPECT_EQ(mgr().ActorCount(), 0u);

    auto burst = GUIActorFactory::CreateAutoDestroyUIGfx("fx_p_victory", nullptr);
    mgr().AddActor(burst);
    ASSERT_TRUE(StepUntilLoaded(*burst));
    th().Step(3);
    EXPECT_EQ(mgr().ActorCount(), 1u);
    auto* ps = burst->Go()->GetComponentInChildren<eng::ParticleSystem>();
    ASSERT_NE(ps, nullptr);
    EXPECT_FALSE(ParticleSystemHelper::AreParticlesAllStopInChildren(burst->Go()));
    ps->Stop();
    th().Step(2);
    EXPECT_EQ(mgr().ActorCount(), 0u);
}

TEST_F(GUIActorMgrTest, RemovedBeforeTheLoadMakesNothing) {
    auto actor = GUIActorFactory::CreateUIGfx("fx_still", nullptr);
    mgr().AddActor(actor);
    mgr().RemoveActor(actor->ID());
    mgr().RemoveActor(actor->ID());
    mgr().Update();
    EXPECT_EQ(mgr().ActorCount(), 0u);
    // These frames would be enough for the load to arrive. The object must not appear, and the
    // asset reference must be given back.
    th().Step(3);
    EXPECT_EQ(actor->Go(), nullptr);
    EXPECT_EQ(res().RefCount("fx_still.prefab"), 0);
    EXPECT_EQ(mgr().Container()->childCount(), 0);
}

TEST_F(GUIActorMgrTest, InactiveBeforeArrivalHidesTheObject) {
    auto actor = GUIActorFactory::CreateUIGfx("fx_still", nullptr);
    mgr().AddActor(actor);
    // The state is set while there is no object yet, so the actor has to remember it and apply it
    // on arrival.
    actor->SetActive(false);
    ASSERT_TRUE(StepUntilLoaded(*actor));
    EXPECT_FALSE(actor->Go()->activeSelf());
    actor->SetActive(true);
    EXPECT_TRUE(actor->Go()->activeSelf());
}

TEST_F(GUIActorMgrTest, DoubleRemoveAndAddingDuringTheWalk) {
    auto a = std::make_shared<CountingActor>();
    auto late = std::make_shared<CountingActor>();
    // The hook adds late on each walk, so the second walk adds an actor that is already there, and
    // the count stays at 2.
    a->onUpdate = [&] { mgr().AddActor(late); };
    mgr().AddActor(a);
    mgr().AddActor(a);
    EXPECT_EQ(mgr().ActorCount(), 1u);
    EXPECT_TRUE(a->Active());
    mgr().Update();
    EXPECT_EQ(mgr().ActorCount(), 2u);
    EXPECT_EQ(late->updates, 0) << "first updated next frame";
    EXPECT_TRUE(late->Active()) << "started at once";
    mgr().Update();
    EXPECT_EQ(late->updates, 1);
    mgr().RemoveActor(a->ID());
    mgr().RemoveActor(a->ID());
    mgr().RemoveActor("unknown");
    mgr().Update();
    mgr().RemoveActor(a->ID());
    mgr().Update();
    EXPECT_EQ(a->destroyed, 1);
    EXPECT_FALSE(a->Active());
    EXPECT_EQ(mgr().ActorCount(), 1u);
}

TEST_F(GUIActorMgrTest, ReplacingTheLoaderDropsItsLateLoad) {
    auto actor = GUIActorFactory::CreateUIGfx("fx_still", nullptr);
    mgr().AddActor(actor);
    // A null loader is replaced by a NullGUIActorLoader, so Loader() can still be used. The old
    // loader's pending load must neither create an object nor keep its reference.
    actor->SetLoader(nullptr);
    EXPECT_EQ(actor->Loader().ID(), "NullGUIActorLoader");
    th().Step(3);
    EXPECT_EQ(actor->Go(), nullptr);
    EXPECT_EQ(res().RefCount("fx_still.prefab"), 0);
}

} // namespace
} // namespace orn
