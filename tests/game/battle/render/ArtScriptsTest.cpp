// The art's scene scripts: alpha, placement over the interface, the camera animation hook, auto-disable,
// spinning, the goal particles' heading, and their prefab registration.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEventListener.h"
#include "framework/core/scene/AnimationEvents.h"
#include "game/battle/render/ArtScripts.h"
#include "game/battle/render/MatFieldAnimator.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/assets/bundle/BundleAssets.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/render/ParticleSystem.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/render/Shader.h"
#include "platform/engine/scene/Layers.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/RectTransform.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace skarn {
namespace {

using T = eng::ShaderPropertyType;

// Attaches the art scripts to small scenes built in code or from prefab JSON, advances them frame
// by frame with Step, and checks what they did to materials, transforms, layers and active flags.
// Most tests set a script's public fields, step, and read the result, so a change shows no earlier
// than the next step. The constructor registers the battle components, which lets the prefab test
// create them by type name.
class ArtScriptsTest : public orn::testing::CoreFixture {
protected:
    ArtScriptsTest() { RegisterBattleMaterialComponents(); }
};

TEST_F(ArtScriptsTest, AlphaControlSwitchesEveryOwnMaterialOnChange) {
    // One shader has the full set of properties and the other has none, so the test sees both what
    // the control writes and that it leaves out properties a material lacks.
    auto full = eng::Shader::Create("full", {{"_alpha", T::Float}, {"MySrcMode", T::Int}, {"MyDstMode", T::Int},
                                             {"_ZWrite", T::Float}, {"_ZTest", T::Int}});
    auto bare = eng::Shader::Create("bare", {});
    eng::SceneObject* root = eng::SceneObject::Create("showroom_car");
    auto* body = eng::SceneObject::Create("body", root->transform())->AddComponent<eng::MeshRenderer>();
    body->SetSharedMaterials({std::make_shared<eng::Material>(full), std::make_shared<eng::Material>(bare)});
    eng::SceneObject* off = eng::SceneObject::Create("off", root->transform());
    auto* hidden = off->AddComponent<eng::MeshRenderer>();
    hidden->SetSharedMaterial(std::make_shared<eng::Material>(full));
    off->SetActive(false);
    // Keeps the original materials at hand, to check at the end that the changes went to the
    // renderer's own copies.
    const auto shared = body->sharedMaterials();

    auto* ctl = root->AddComponent<ArtAlphaControl>();
    ctl->Alpha = 0;
    th().Step();
    EXPECT_EQ(body->materialCopies(), 0); // 0 equals the last value it starts with: nothing to do

    struct Case {
        float alpha;
        int offset;
        float field;
        bool transparent;
        int queue;
    };
    // Below 1 the material turns transparent with queue 3000 + offset, so -2 gives 2998. An alpha
    // of 1.2 is clamped to 1 and brings back the opaque state with queue 2000.
    const Case cases[] = {{0.5f, 0, 0.5f, true, 3000}, {0.25f, -2, 0.25f, true, 2998}, {1.2f, 0, 1, false, 2000}};
    for (const Case& c : cases) {
        ctl->Alpha = c.alpha;
        ctl->AlphaOffset = c.offset;
        th().Step();
        const auto& own = body->materials();
        ASSERT_EQ(own.size(), 2u);
        for (const auto& m : own) {
            EXPECT_EQ(m->GetTag("RenderType"), c.transparent ? "Transparent" : "Opaque") << c.alpha;
            EXPECT_EQ(m->renderQueue(), c.queue) << c.alpha;
        }
        EXPECT_EQ(own[0]->GetInt("MySrcMode"), c.transparent ? 5 : 1);
        EXPECT_EQ(own[0]->GetInt("MyDstMode"), c.transparent ? 10 : 0);
        EXPECT_FLOAT_EQ(own[0]->GetFloat("_ZWrite"), c.transparent ? 0 : 1);
        EXPECT_EQ(own[0]->GetInt("_ZTest"), c.transparent ? 8 : 2);
        EXPECT_FLOAT_EQ(own[0]->GetFloat("_alpha"), c.field);
        // The bare shader has no such property, so 0 is what reading a missing one returns.
        EXPECT_EQ(own[1]->GetInt("_ZTest"), 0); // only where the material has it
        EXPECT_EQ(own[1]->GetInt("MySrcMode"), 0);
        EXPECT_EQ(ctl->Alpha, std::min(c.alpha, 1.0f)); // clamped
    }
    EXPECT_EQ(shared[0]->GetTag("RenderType"), ""); // the shared ones are never touched
    EXPECT_EQ(hidden->materialCopies(), 0); // inactive renderers are left alone
}

TEST_F(ArtScriptsTest, LocateToolSitsOverItsElementOnTheInterfaceLayer) {
    // Layer names are global to the process, so slot 8 is named only if the layer does not exist
    // yet.
    if (eng::LayerMask::NameToLayer("ui_gfx") < 0) eng::LayerMask::SetLayerName(8, "ui_gfx");
    const int layer = eng::LayerMask::NameToLayer("ui_gfx");
    eng::SceneObject* camGo = eng::SceneObject::Create("main");
    camGo->SetTag("MainCamera");
    auto* cam = camGo->AddComponent<eng::Camera>();
    cam->SetAspect(2);
    camGo->transform()->SetPosition({0, 0, -10});
    // Puts an element where the camera sees the given viewport point. The camera stands at z =
    // -10, so a depth of 10 lands on z = 0.
    auto element = [&](eng::Vector3 viewport) {
        auto* rt = eng::SceneObject::Create("element")->AddComponent<eng::RectTransform>();
        rt->SetPosition(cam->ViewportToWorldPoint(viewport));
        return rt;
    };

    eng::SceneObject* fx = eng::SceneObject::Create("fx");
    eng::SceneObject* child = eng::SceneObject::Create("spark", fx->transform());
    auto* tool = fx->AddComponent<ArtGUIActorLocateTool>();
    th().Step();
    EXPECT_EQ(fx->layer(), layer);
    // The layer is set on the children too, not just on the object that carries the tool.
    EXPECT_EQ(child->layer(), layer);
    EXPECT_EQ(fx->transform()->position(), eng::Vector3(0, 0, 0)); // no element

    struct Case {
        eng::Vector3 viewport;
        eng::Vector3 want;
    };
    // At aspect 2 the view reaches 10 units up and 20 sideways from the centre. Viewport x = 0.25
    // is half way to the left edge, hence -10. The expected z is 0.3 in all cases, not the
    // element's own 0.
    const Case cases[] = {{{0.5f, 0.5f, 10}, {0, 0, 0.3f}}, {{1, 1, 10}, {20, 10, 0.3f}}, {{0.25f, 0.5f, 10}, {-10, 0, 0.3f}}};
    for (const Case& c : cases) {
        tool->target = element(c.viewport);
        th().Step();
        const eng::Vector3 p = fx->transform()->position();
        EXPECT_NEAR(p.x, c.want.x, 1e-3f);
        EXPECT_NEAR(p.y, c.want.y, 1e-3f);
        EXPECT_NEAR(p.z, c.want.z, 1e-6f);
    }
}

// A receiver whose OnEnd can be found by name. The macro publishes the method, and the listener in
// the test below refers to it by the string "OnEnd", so the two must agree.
class CameraEndHearer : public eng::Tracked {
    ORN_ANIM_EVENT_METHODS(CameraEndHearer, eng::Tracked, (OnEnd))
public:
    void OnEnd() { ++heard; }
    int heard = 0;
};

TEST_F(ArtScriptsTest, CameraHookAnswersTheAnimationEventAndEmitsTheEnd) {
    CameraEndHearer hearer;
    auto listener = std::make_shared<orn::AnimationEventListener>(&hearer, "OnEnd");
    orn::AnimationEventDispatcher::Instance().Register(orn::AnimationEvents::CAMERA_ANIMATION_END, listener);
    auto* hook = eng::SceneObject::Create("cam")->AddComponent<CameraAnimatorHook>();
    // Looks the method up by the name an animation event would carry and calls it directly, so no
    // clip has to be played.
    const auto* call = eng::AnimationEvents::Find(*hook, "OnCameraAnimationEnd");
    ASSERT_NE(call, nullptr);
    (*call)(hook, eng::AnimationEventArg{});
    EXPECT_EQ(hearer.heard, 1);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Info, "OnCameraAnimationEnd"));
    // The dispatcher is a singleton and outlives this test, while the listener points to a local
    // hearer, so it must be taken out here.
    orn::AnimationEventDispatcher::Instance().UnRegister(orn::AnimationEvents::CAMERA_ANIMATION_END, listener);
}

TEST_F(ArtScriptsTest, AutoDisableDeactivatesInTheFrameItsParticlesStop) {
    eng::SceneObject* fx = eng::SceneObject::Create("burst");
    auto* ps = eng::SceneObject::Create("ps", fx->transform())->AddComponent<eng::ParticleSystem>();
    // A looping system would not stop by itself, and the script waits for the stop.
    ps->main.loop = false;
    ps->main.duration = 0.5f;
    fx->AddComponent<ParticleAutoDisable>();
    th().Step();
    int frames = 1;
    // The limit of 120 frames ends the loop even if the particles keep playing; the check after it
    // then fails instead of hanging.
    while (ps->isPlaying() && frames < 120) {
        EXPECT_TRUE(fx->activeSelf()) << frames;
        th().Step();
        ++frames;
    }
    EXPECT_FALSE(ps->isPlaying());
    // There is no extra step after the loop, so the object must have been switched off in the same
    // frame in which the particles stopped.
    EXPECT_FALSE(fx->activeSelf());
    // 0.5 s is 30 frames of 1/60 s, and the step before the loop makes it 31.
    EXPECT_NEAR(frames, 31, 1);
}

TEST_F(ArtScriptsTest, RotateSelfTurnsPerFrameAndGoalParticlesFaceByYaw) {
    auto* spin = eng::SceneObject::Create("fan")->AddComponent<RotateSelf>();
    // Degrees per frame, not per second: two steps of 30 give 60.
    spin->Speed = {0, 30, 0};
    th().Step(2); // its first update in the first frame: two turns
    EXPECT_NEAR(spin->transform()->eulerAngles().y, 60, 1e-3f);

    eng::SceneObject* goal = eng::SceneObject::Create("goal");
    goal->transform()->SetEulerAngles({0, 30, 0});
    auto* ps = eng::SceneObject::Create("glow", goal->transform())->AddComponent<eng::ParticleSystem>();
    // The target is given as a path below the object that owns the script, here its child glow.
    goal->AddComponent<GoalParticleRotation>()->Target.path = "glow";
    th().Step();
    // The start rotation is stored in radians; 60 degrees is about 1.0472.
    EXPECT_NEAR(ps->main.startRotation, 60 * 0.017453292f, 1e-6f);
}

TEST_F(ArtScriptsTest, PrefabTreesCarryTheArtScriptsWithCheckedNumbers) {
    // Several numbers here are out of range or of the wrong type on purpose. The tree must still
    // build, with those values clamped or replaced.
    const std::string json = R"({"name":"art","components":[
          {"type":"ArtAlphaControl","Alpha":0.3,"Field":"_fade","AlphaOffset":1e12},
          {"type":"ArtGUIActorLocateTool"},
          {"type":"CameraAnimatorHook"},
          {"type":"ParticleAutoDisable"},
          {"type":"RotateSelf","Speed":[1,"x",1e300]},
          {"type":"SpeedRotate","speed_r":-1e300,"rotateT":"model"},
          {"type":"GoalParticleRotation","Target":"model"}],
        "children":[{"name":"model"}]})";
    std::string error;
    // Returns null on failure and fills error, which the check below prints.
    eng::SceneObject* art = eng::BuildPrefab(json, nullptr, error);
    ASSERT_NE(art, nullptr) << error;
    auto* alpha = art->GetComponent<ArtAlphaControl>();
    ASSERT_NE(alpha, nullptr);
    EXPECT_FLOAT_EQ(alpha->Alpha, 0.3f);
    EXPECT_EQ(alpha->Field, "_fade");
    // 1e12 does not fit an int and is clamped to the largest one.
    EXPECT_EQ(alpha->AlphaOffset, std::numeric_limits<int>::max());
    EXPECT_NE(art->GetComponent<ArtGUIActorLocateTool>(), nullptr);
    EXPECT_NE(art->GetComponent<CameraAnimatorHook>(), nullptr);
    EXPECT_NE(art->GetComponent<ParticleAutoDisable>(), nullptr);
    // The string in the second place becomes 0, and 1e300 is cut to the largest float instead of
    // turning into infinity.
    EXPECT_EQ(art->GetComponent<RotateSelf>()->Speed, eng::Vector3(1, 0, std::numeric_limits<float>::max()));
    auto* roll = art->GetComponent<SpeedRotate>();
    EXPECT_EQ(roll->speed_r, -std::numeric_limits<float>::max());
    eng::Transform* model = art->transform()->Find("model");
    // Get takes the component from whose place the path is looked up, so "model" resolves to the
    // child of the same tree.
    EXPECT_EQ(roll->rotateT.Get(*roll), model);
    EXPECT_EQ(art->GetComponent<GoalParticleRotation>()->Target.Get(*art->GetComponent<GoalParticleRotation>()), model);

    // A copy points into its own tree.
    eng::SceneObject* copy = eng::Instantiate(art);
    // Resolved from the copied component. A pointer carried over from the original would still
    // lead to the first tree's model and fail the comparison.
    auto* copied = copy->GetComponent<SpeedRotate>();
    EXPECT_EQ(copied->rotateT.Get(*copied), copy->transform()->Find("model"));
}

} // namespace
} // namespace skarn
