// The material blink controls and the batch control: linear and curve blinks, batching with copies only
// while blinking, a new blink replacing the old one, destroy.
#include <gtest/gtest.h>

#include "framework/core/time/CoroutineMgr.h"
#include "game/battle/render/BattleMaterialFieldControl.h"
#include "game/battle/render/BattleRenderMgr.h"
#include "game/battle/render/DynamicBatchMaterialControl.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/render/Shader.h"
#include "platform/engine/scene/SceneObject.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace skarn {
namespace {

// Two renderers start with one shared material, and blinks are watched through whichever material
// each renderer holds at the moment. A control animates a shader field over frames on copies,
// which leaves the shared material unwritten, and a callback reports the end of a pulse. The
// coroutine manager must be running before a blink starts, so the fixture starts and stops it
// around each test. The last test covers the two parts beneath and beside this: the switch between
// shared and copied materials, and the store of material variants.
class MaterialControlTest : public orn::testing::CoreFixture {
protected:
    MaterialControlTest() {
        orn::CoroutineMgr::Init();
        for (const char* n : {"a", "b"}) {
            auto* so = eng::SceneObject::Create(n);
            auto* r = so->AddComponent<eng::MeshRenderer>();
            r->SetSharedMaterial(shared);
            renderers.push_back(r);
        }
    }
    ~MaterialControlTest() override { orn::CoroutineMgr::DeInit(); }
    float FieldOf(int i) { return renderers[static_cast<std::size_t>(i)]->sharedMaterial()->GetFloat("_f"); }
    bool Shared(int i) { return renderers[static_cast<std::size_t>(i)]->sharedMaterial() == shared; }

    // Members are initialised in the order they are declared, so the shader must come before the
    // material built from it, and both are ready when the constructor body hands the material out.
    std::shared_ptr<eng::Shader> shader = eng::Shader::Create("s", {{"_f", eng::ShaderPropertyType::Float}});
    std::shared_ptr<eng::Material> shared = std::make_shared<eng::Material>(shader);
    std::vector<eng::Renderer*> renderers;
};

TEST_F(MaterialControlTest, LinearPulseStepsEachFrameFromTheCallThenReturnsToMin) {
    struct Case {
        float duration;
        std::size_t minSteps, maxSteps;
    };
    th().Step(); // a frame's delta for the first step
    // At 60 frames a second 0.3 seconds are 18 steps, with one more allowed for rounding. A
    // duration of zero still shows one step, at the maximum.
    for (const Case k : {Case{0.3f, 18, 19}, Case{0.0f, 1, 1}}) {
        SCOPED_TRACE(k.duration);
        MatFieldControlConfig conf;
        conf.min = 1;
        conf.max = 3;
        conf.field = "_f";
        conf.renderers = renderers;
        BattleMaterialFieldControl c(conf);
        if (k.duration > 0) EXPECT_TRUE(Shared(0)) << "nothing is copied before the first pulse";
        int called = 0;
        c.Blink(k.duration, [&] { ++called; });
        std::vector<float> steps;
        // The limit of 40 frames makes a callback that never comes fail the test instead of
        // hanging it.
        for (int i = 0; i < 40 && called == 0; ++i) {
            steps.push_back(FieldOf(0)); // the first step runs inside the call
            th().Step();
        }
        EXPECT_EQ(called, 1);
        // By the time the callback has run, the field is already back at the minimum of 1.
        EXPECT_FLOAT_EQ(FieldOf(0), 1.0f);
        EXPECT_FLOAT_EQ(FieldOf(1), 1.0f);
        EXPECT_GE(steps.size(), k.minSteps);
        EXPECT_LE(steps.size(), k.maxSteps);
        EXPECT_GT(steps.front(), 1.0f);
        EXPECT_FLOAT_EQ(steps.back(), 3.0f);
        for (std::size_t i = 1; i < steps.size(); ++i) EXPECT_GE(steps[i], steps[i - 1]) << i;
        EXPECT_FALSE(c.Blinking());
        EXPECT_EQ(shared->GetFloat("_f"), 0.0f) << "the shared material is never written";
    }
}

TEST_F(MaterialControlTest, CurveBlinkFollowsTheCurve) {
    MatFieldControlConfig conf;
    conf.field = "_f";
    conf.renderers = renderers;
    BattleMaterialFieldControl c(conf);
    const eng::AnimationCurve curve({{0.0f, 0.0f}, {0.05f, 4.0f}, {0.1f, 2.0f}});
    c.Blink(curve);
    double t = 0;
    for (int i = 0; i < 5; ++i) {
        th().Step();
        t += 1.0 / 60.0;
        // The expected value comes from the curve itself, so the check does not depend on how the
        // curve interpolates between its keys.
        EXPECT_NEAR(FieldOf(0), curve.Evaluate(static_cast<float>(std::min(t, 0.1))), 1e-4) << i;
    }
    th().Step(3);
    // After the end the field returns to 0 and does not stay at the last key's 2.
    EXPECT_FLOAT_EQ(FieldOf(0), 0.0f);
}

TEST_F(MaterialControlTest, BestBatchingUsesCopiesOnlyWhileBlinking) {
    bool mayShare = true;
    MatFieldControlConfig conf;
    conf.field = "_f";
    conf.renderers = renderers;
    conf.bestBatching = true;
    // The flag is captured by reference, so changing it later in the test alters the answer this
    // control gets.
    conf.switchSharedMatCheck = [&] { return mayShare; };
    BattleMaterialFieldControl c(conf);
    EXPECT_TRUE(Shared(0));
    c.Blink(0.05f);
    EXPECT_FALSE(Shared(0));
    // A blink of 0.05 seconds takes about three frames, so six are enough for it to end.
    th().Step(6);
    EXPECT_TRUE(Shared(0) && Shared(1));
    mayShare = false; // e.g. grass still half transparent
    c.Blink(0.05f);
    th().Step(6);
    // The blink is over, but the check refused the switch, so the renderer keeps its copy.
    EXPECT_FALSE(Shared(0));
}

TEST_F(MaterialControlTest, NewBlinkStopsTheRunningOneAndDestroyStopsAll) {
    MatFieldControlConfig conf;
    conf.field = "_f";
    conf.renderers = renderers;
    conf.bestBatching = true;
    int first = 0, second = 0;
    auto c = std::make_unique<BattleMaterialFieldControl>(conf);
    c->Blink(0.2f, [&] { ++first; });
    th().Step(3);
    c->Blink(0.05f, [&] { ++second; });
    // Twenty frames are about 0.33 seconds, longer than the first blink's 0.2, so its callback
    // would have run by now had it not been replaced.
    th().Step(20);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // A blink whose callback starts another one.
    c->Blink(0.05f, [&] { c->Blink(0.05f, [&] { ++second; }); });
    th().Step(20);
    // One call came from the replacing blink and one from the blink started inside a callback, so
    // ending a blink must not cancel the one its callback has just begun.
    EXPECT_EQ(second, 2);
    c->Blink(0.2f, [&] { ++first; });
    th().Step(2);
    c->Destroy();
    EXPECT_TRUE(Shared(0)) << "destroy puts the shared materials back";
    th().Step(20);
    EXPECT_EQ(first, 0);
    c->Blink(0.1f); // ignored after destroy
    EXPECT_FALSE(c->Blinking());
    // Dropped mid-blink: the routine finds it gone.
    auto d = std::make_unique<BattleMaterialFieldControl>(conf);
    d->Blink(0.2f, [&] { ++first; });
    th().Step(2);
    // The control is freed with its blink unfinished, so the frames that follow must not touch it
    // or run the callback.
    d.reset();
    th().Step(20);
    EXPECT_EQ(first, 0);
}

TEST_F(MaterialControlTest, BatchControlAndMaterialCollection) {
    DynamicBatchMaterialControl dbm(renderers);
    ASSERT_EQ(dbm.Count(), 2u);
    EXPECT_EQ(dbm.SharedMaterials(0)[0], shared);
    EXPECT_NE(dbm.CopyMaterials(0)[0], shared);
    EXPECT_NE(dbm.CopyMaterials(0)[0], dbm.CopyMaterials(1)[0]);
    // The value goes into the copies while the shared material is still in use, and it shows once
    // the renderers are switched over.
    dbm.SetFloat("_f", 0.5f);
    EXPECT_TRUE(Shared(0));
    dbm.UseCopies(true);
    EXPECT_FLOAT_EQ(FieldOf(1), 0.5f);
    eng::DestroyImmediate(renderers[1]->sceneObject());
    dbm.UseCopies(false); // a renderer that is gone is skipped
    EXPECT_TRUE(Shared(0));
    dbm.Destroy();
    // After Destroy the switch has no effect, and the renderer stays on its shared material.
    dbm.UseCopies(true);
    EXPECT_TRUE(Shared(0));

    BattleRenderMgr mgr;
    EXPECT_TRUE(mgr.IsReady());
    auto m = mgr.MaterialMgr().GetFloatMaterial(shared, "_f", 0.5f);
    ASSERT_NE(m, nullptr);
    // Near values share one variant, which keeps the number of materials small while a field
    // changes gradually.
    EXPECT_EQ(mgr.MaterialMgr().GetFloatMaterial(shared, "_f", 0.495f), m); // same 3 % step
    // A field the shader does not have gives null, so callers need to check the result.
    EXPECT_EQ(mgr.MaterialMgr().GetFloatMaterial(shared, "none", 0.5f), nullptr);
    mgr.Destroy();
    EXPECT_EQ(mgr.MaterialMgr().VariantCount(), 0u);
}

} // namespace
} // namespace skarn
