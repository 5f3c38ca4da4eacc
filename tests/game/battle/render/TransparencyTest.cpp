/*
 * Checks fading of battle objects: how values are quantised, how fades step and finish, and which
 * materials get written. A BattleTransparentControl built from Config() turns Show, Hide and
 * SemiTransparentShow requests into fades that advance with th().Step() and end in one callback;
 * SetTransparent writes a value without a fade. The batching strategy decides where a value goes:
 * into the renderer's own copies, into copies that replace the shared array until the object is
 * opaque again, or into variants shared through a BattleMaterialCollectionMgr. The fixture sets up
 * the coroutine manager before any control and takes it down last.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/core/log/Logger.h"
#include "framework/core/time/CoroutineMgr.h"
#include "game/battle/render/BattleMaterialCollectionMgr.h"
#include "game/battle/render/BattleRenderMgr.h"
#include "game/battle/render/BattleTransparentControl.h"
#include "game/battle/render/DynamicBatchMaterialControl.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/render/Shader.h"
#include "platform/engine/scene/SceneObject.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace skarn {
namespace {

using Mats = std::vector<std::shared_ptr<eng::Material>>;

// Quantize rounds the magnitude down to a power of 1.03 and keeps the sign. Nearby values thus
// fall on one key, which is what lets callers share a material variant.
TEST(QuantizeTest, PowersOfOnePointZeroThree) {
    struct Case {
        float in;
        double want;
    };
    // The exponent is floor(ln(x) / ln(1.03)). For 0.5 that is floor(-23.45) = -24, while 0.49 at
    // -24.13 and 0.48 at -24.83 both fall to -25 and so share a key. 0.97 lies just below 1.03^-1
    // = 0.9709 and therefore goes to -2. Zero has no logarithm and stays 0, and not-a-number gives
    // 0 as well.
    const Case cases[] = {{1.0f, 1.0},
                          {0.999f, std::pow(1.03, -1)},
                          {0.97f, std::pow(1.03, -2)},
                          {0.5f, std::pow(1.03, -24)},
                          {0.48f, std::pow(1.03, -25)},
                          {0.49f, std::pow(1.03, -25)},
                          {0.0f, 0.0},
                          {-0.5f, -std::pow(1.03, -24)},
                          {std::nanf(""), 0.0}};
    for (const auto& c : cases) {
        const float got = FloatMaterialCollection::Quantize(c.in);
        // The tolerance is relative to the expected value, so where 0 is expected the result must
        // be exactly 0.
        EXPECT_NEAR(got, c.want, std::fabs(c.want) * 1e-6) << c.in;
    }
}

// One actor whose renderers are its children, with two shaders: one that has the blend and depth
// properties beside _alpha, and one with _alpha alone. The callbacks and the log lines are
// collected as strings, so a test can check both that something happened and how often.
class TransparencyTest : public orn::testing::CoreFixture {
protected:
    TransparencyTest() {
        orn::CoroutineMgr::Init();
        orn::Logger::Init(orn::Logger::LogLevel::Msg, orn::Logger::LogTraceType::None);
        // The listener captures the fixture, so the destructor has to remove it before the
        // fixture's members go away.
        logId_ = orn::Logger::AddLogWithoutStackListener(
            [this](orn::Logger::LogLevel, const std::string& line) { lines.push_back(line); });
        full = eng::Shader::Create("full", {{"_alpha", eng::ShaderPropertyType::Float},
                                            {"MySrcMode", eng::ShaderPropertyType::Int},
                                            {"MyDstMode", eng::ShaderPropertyType::Int},
                                            {"_ZWrite", eng::ShaderPropertyType::Float}});
        bare = eng::Shader::Create("bare", {{"_alpha", eng::ShaderPropertyType::Float}});
        target = eng::SceneObject::Create("actor");
    }
    ~TransparencyTest() override {
        orn::Logger::RemoveLogWithoutStackListener(logId_);
        orn::Logger::Reset();
        orn::CoroutineMgr::DeInit();
    }
    // Renderers hang below the actor, so deactivating or destroying the actor takes them along.
    // They start on a shared material, which leaves it to the control to make copies or swap in
    // variants.
    eng::MeshRenderer* AddRenderer(std::shared_ptr<eng::Material> m) {
        auto* o = eng::SceneObject::Create("r" + std::to_string(renderers.size()), target->transform());
        auto* r = o->AddComponent<eng::MeshRenderer>();
        r->SetSharedMaterial(std::move(m));
        renderers.push_back(r);
        return r;
    }
    // The renderers known at this moment go into the config, so AddRenderer has to be called
    // first. A test that wants a control over fewer renderers replaces the list afterwards.
    TransparentControlConfig Config(int levels, BatchingStrategy s = BatchingStrategy::None) {
        TransparentControlConfig c;
        c.target = eng::Weak<eng::SceneObject>(target);
        c.gradientLevels = levels;
        c.transparentField = "_alpha";
        // The offset counts from the transparent queue at 3000, so -2 gives 2998.
        c.transparentQueueOffset = -2;
        c.setShadow = true;
        c.batchingStrt = s;
        for (auto* r : renderers)
            c.renderers.emplace_back(r);
        c.ShowCb = [this] { calls.push_back("show"); };
        c.HideCb = [this] { calls.push_back("hide"); };
        c.SemiShowCb = [this] { calls.push_back("semi"); };
        return c;
    }
    // The value is read after each frame, so entry 0 is the state after the first step, not the
    // state right after the request.
    std::vector<float> Trace(const BattleTransparentControl& tc, int n) {
        std::vector<float> out;
        for (int i = 0; i < n; ++i) {
            th().Step();
            out.push_back(tc.Transparent());
        }
        return out;
    }
    static void ExpectNear(const std::vector<float>& got, const std::vector<float>& want) {
        // A fatal assertion in a helper leaves only the helper. It keeps the loop from reading
        // past the shorter vector, but the calling test goes on.
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(got[i], want[i], 1e-4) << i;
    }

    std::shared_ptr<eng::Shader> full, bare;
    eng::SceneObject* target = nullptr;
    std::vector<eng::MeshRenderer*> renderers;
    std::vector<std::string> calls;
    std::vector<std::string> lines;
    int logId_ = 0;
};

// The half-show goes from 1 to 0.5, so with 30 levels each step takes off 0.5 / 30 = 0.0167. The
// first step runs inside the request, which puts step k + 1 in frame k: step 30 reaches 0.5 in
// frame 29, frame 30 holds it and frame 31 finishes.
TEST_F(TransparencyTest, SemiShowStepsOverThirtyLevelsThenFinishesOnce) {
    AddRenderer(std::make_shared<eng::Material>(full));
    BattleTransparentControl tc(Config(30));
    tc.SemiTransparentShow();
    EXPECT_NEAR(tc.Transparent(), 1.0f - 0.5f / 30, 1e-4); // step 1 runs at once
    EXPECT_EQ(renderers[0]->shadowCastingMode, eng::ShadowCastingMode::Off);
    const auto t = Trace(tc, 30);
    EXPECT_NEAR(t[0], 1.0f - 2 * 0.5f / 30, 1e-4);
    EXPECT_NEAR(t[28], 0.5f, 1e-5); // step 30
    EXPECT_NEAR(t[29], 0.5f, 1e-5); // step 31
    // The value has already been reached, but the callback belongs to the finish one frame later.
    // Code waiting for the callback must not take the value itself as the end of the fade.
    EXPECT_TRUE(calls.empty());
    th().Step();
    EXPECT_EQ(calls, (std::vector<std::string>{"semi"}));
    // The request is ignored while the half-shown state still stands: 40 frames would be enough
    // for a second 31 frame fade, yet no second callback comes. Shadows stay off because the
    // object is still half transparent.
    tc.SemiTransparentShow(); // flag still set
    Trace(tc, 40);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(renderers[0]->shadowCastingMode, eng::ShadowCastingMode::Off);
}

// Callers may ask for the hide every frame, so a repeated request must neither restart the running
// fade nor repeat the callback.
TEST_F(TransparencyTest, HideEveryFrameChecksOnceAndFadesOnce) {
    AddRenderer(std::make_shared<eng::Material>(full));
    int checks = 0;
    auto c = Config(3);
    // The check consents every time and only counts its calls.
    c.checkHide = [&checks] { return ++checks > 0; };
    BattleTransparentControl tc(std::move(c));
    std::vector<float> t;
    for (int i = 0; i < 8; ++i) {
        tc.Hide();
        th().Step();
        t.push_back(tc.Transparent());
    }
    // Unlike the half-show, a hide does nothing inside the request; its first step comes with the
    // next frame. Three levels then give 2/3, 1/3 and 0, and the later requests leave it at 0.
    ExpectNear(t, {2.0f / 3, 1.0f / 3, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(calls, (std::vector<std::string>{"hide"}));
    EXPECT_FALSE(target->activeSelf());
    EXPECT_EQ(checks, 8 + 1); // one per request and one by the single hide check
    auto* m = renderers[0]->sharedMaterials()[0].get();
    // After the hide the materials are set back to opaque and the shadow is on again, although the
    // value stays 0. The inactive object is not drawn, and whoever activates it finds an ordinary
    // render state.
    EXPECT_EQ(m->GetTag("RenderType"), "Opaque");
    EXPECT_EQ(renderers[0]->shadowCastingMode, eng::ShadowCastingMode::On);

    // The next show reactivates and fades up from 0.
    tc.Show(true);
    EXPECT_TRUE(target->activeSelf());
    // The first third, from 0 to 1/3, is taken inside Show, so the trace starts at 2/3. The fourth
    // frame is the one that finishes and calls back.
    ExpectNear(Trace(tc, 4), {2.0f / 3, 1, 1, 1});
    EXPECT_EQ(calls.back(), "show");
}

TEST_F(TransparencyTest, RequestsInOneFrameAndVetoes) {
    AddRenderer(std::make_shared<eng::Material>(full));
    bool allowSemi = true;
    auto c = Config(3);
    // The veto reads the local variable by reference, so the test can change the answer after the
    // config has been moved into the control.
    c.checkSemiShow = [&allowSemi] { return allowSemi; };
    BattleTransparentControl tc(std::move(c));

    // Hide then Show(true): the check is stopped before it acts.
    tc.Hide();
    tc.Show(true);
    // Ten frames are more than a three-level fade needs to finish, so a hide that survived would
    // have shown up in the calls.
    Trace(tc, 10);
    EXPECT_EQ(calls, (std::vector<std::string>{"show"}));
    EXPECT_TRUE(target->activeSelf());
    EXPECT_FLOAT_EQ(tc.Transparent(), 1.0f);

    // Show(false) twice, then Show(true): the flag is still set, no fade.
    calls.clear();
    tc.Show(false);
    tc.Show(false);
    tc.Show(true);
    Trace(tc, 10);
    // The first Show has already finished and left its state set, and Show(false) does not clear
    // it, so the last Show(true) has nothing to do.
    EXPECT_TRUE(calls.empty());

    // A vetoed half-show changes nothing but clears the flags, so the next show acts.
    allowSemi = false;
    tc.SemiTransparentShow();
    EXPECT_FALSE(tc.Busy());
    tc.Show(true);
    Trace(tc, 10);
    EXPECT_EQ(calls, (std::vector<std::string>{"show"}));
}

// All strategies have to produce the same visible state while the object is transparent. They
// differ in whose material carries it and in what the renderer is left with once the object is
// opaque.
TEST_F(TransparencyTest, RenderStatePerStrategy) {
    struct Case {
        BatchingStrategy strategy;
        bool setShadow;
    };
    for (const Case k : {Case{BatchingStrategy::None, true}, Case{BatchingStrategy::General, false},
                         Case{BatchingStrategy::MaterialMgr, true}}) {
        SCOPED_TRACE(static_cast<int>(k.strategy));
        // Config() takes over the whole list, so renderers of the previous round have to leave it
        // or the new control would write them too.
        renderers.clear();
        calls.clear();
        auto srcFull = std::make_shared<eng::Material>(full);
        auto srcBare = std::make_shared<eng::Material>(bare);
        AddRenderer(srcFull);
        AddRenderer(srcBare);
        // Declared before the control, because the config keeps a plain pointer to it and the
        // control must go first.
        BattleMaterialCollectionMgr mgr;
        auto c = Config(2, k.strategy);
        c.setShadow = k.setShadow;
        c.MaterialMgr = &mgr;
        BattleTransparentControl tc(std::move(c));
        tc.SemiTransparentShow();
        // The slot is read anew on each call, since a strategy may put a different material into
        // it at any write.
        const auto inUse = [&](std::size_t i) { return renderers[i]->sharedMaterials()[0]; };
        for (std::size_t i = 0; i < 2; ++i) {
            const auto m = inUse(i);
            EXPECT_EQ(m->GetTag("RenderType"), "Transparent");
            EXPECT_EQ(m->renderQueue(), 2998);
            EXPECT_EQ(renderers[i]->shadowCastingMode,
                      k.setShadow ? eng::ShadowCastingMode::Off : eng::ShadowCastingMode::On);
        }
        // The blend modes and the depth write have to change together with the tag and the queue;
        // the return to opaque further down must undo each of them.
        EXPECT_EQ(inUse(0)->GetInt("MySrcMode"), 5);
        EXPECT_EQ(inUse(0)->GetInt("MyDstMode"), 10);
        EXPECT_FLOAT_EQ(inUse(0)->GetFloat("_ZWrite"), 0.0f);
        EXPECT_EQ(inUse(1)->GetInt("MySrcMode"), 0); // not a property of its shader
        // The shared sources are never changed.
        EXPECT_NE(inUse(0), srcFull);
        EXPECT_EQ(srcFull->GetTag("RenderType"), "");
        EXPECT_FLOAT_EQ(srcFull->GetFloat("_alpha"), 0.0f);

        // A two-level fade finishes in its third frame, so five frames leave room to notice a
        // callback that came twice.
        th().Step(5);
        EXPECT_EQ(calls, (std::vector<std::string>{"semi"}));
        tc.Show(true);
        th().Step(5);
        EXPECT_EQ(calls, (std::vector<std::string>{"semi", "show"}));
        const auto m = inUse(0);
        EXPECT_EQ(renderers[0]->shadowCastingMode, eng::ShadowCastingMode::On);
        // General swaps the whole array back, so the source itself is in use again and has none of
        // the opaque state written to it. The other two strategies stay on a material of their
        // own, which therefore has to be set back property by property.
        if (k.strategy == BatchingStrategy::General) {
            EXPECT_EQ(m, srcFull); // back on the untouched shared array
        } else {
            EXPECT_EQ(m->GetTag("RenderType"), "Opaque");
            EXPECT_EQ(m->renderQueue(), 2000);
            EXPECT_EQ(m->GetInt("MySrcMode"), 1);
            EXPECT_EQ(m->GetInt("MyDstMode"), 0);
            EXPECT_FLOAT_EQ(m->GetFloat("_ZWrite"), 1.0f);
            EXPECT_FLOAT_EQ(m->GetFloat("_alpha"), 1.0f);
        }
        // Done while the material manager of this round still exists.
        tc.Destroy();
    }
}

// The copies belong to the DynamicBatchMaterialControl, which can be handed to the control from
// outside. Below 1 the renderer uses that object's copies, and at 1 it returns to the source
// array.
TEST_F(TransparencyTest, GeneralWithASharedBatchControl) {
    auto src = std::make_shared<eng::Material>(full);
    AddRenderer(src);
    auto dbm = std::make_shared<DynamicBatchMaterialControl>(std::vector<eng::Renderer*>{renderers[0]});
    BattleTransparentControl tc(Config(2, BatchingStrategy::General), dbm);
    tc.SetTransparent(0.7f);
    // Whole arrays are compared, so the renderer must hold the shared control's own copies and not
    // copies of those.
    EXPECT_EQ(renderers[0]->sharedMaterials(), dbm->CopyMaterials(0));
    EXPECT_FLOAT_EQ(dbm->CopyMaterials(0)[0]->GetFloat("_alpha"), 0.7f);
    tc.SetTransparent(1.0f);
    EXPECT_EQ(renderers[0]->sharedMaterials(), Mats{src});
    // Destroying the control destroys the shared control; a second destroy is harmless.
    tc.Destroy();
    EXPECT_TRUE(dbm->Destroyed());
    dbm->Destroy();
    tc.Destroy();
}

// A variant is found by its source, the field and the quantised value. 0.48 and 0.49 both quantise
// to 1.03^-25 = 0.4776, so two renderers with the same source end up on one material, which keeps
// them batchable.
TEST_F(TransparencyTest, MaterialMgrSharesOneVariantPerKey) {
    auto src = std::make_shared<eng::Material>(full);
    src->SetName("grass");
    AddRenderer(src);
    AddRenderer(src);
    BattleRenderMgr rm;
    auto c = Config(7, BatchingStrategy::MaterialMgr);
    c.MaterialMgr = &rm.MaterialMgr();
    // Each control gets a single renderer, so the sharing seen here comes from the manager and not
    // from one control writing both.
    c.renderers = {eng::Weak<eng::Renderer>(renderers[0])};
    BattleTransparentControl a(c);
    c.renderers = {eng::Weak<eng::Renderer>(renderers[1])};
    BattleTransparentControl b(c);
    a.SetTransparent(0.48f);
    b.SetTransparent(0.49f);
    const auto va = renderers[0]->sharedMaterials()[0];
    EXPECT_EQ(va, renderers[1]->sharedMaterials()[0]);
    // The variant holds the exact value last written, not the quantised one. The first control's
    // 0.48 is thus replaced by 0.49, a difference below one step of the key.
    EXPECT_NEAR(va->GetFloat("_alpha"), 0.49f, 1e-6); // the last writer's value
    EXPECT_EQ(va->name().rfind("grass 0.477", 0), 0u) << va->name();
    a.SetTransparent(1.0f);
    b.SetTransparent(1.0f);
    const auto v1 = renderers[0]->sharedMaterials()[0];
    EXPECT_EQ(v1, renderers[1]->sharedMaterials()[0]);
    EXPECT_EQ(v1->name(), "grass 1");
    EXPECT_EQ(v1->renderQueue(), 2000);
    // One variant for 0.4776 and one for 1. Moving on to another value leaves the earlier variant
    // in the collection.
    EXPECT_EQ(rm.MaterialMgr().VariantCount(), 2u);
    // Going through the renderer's own materials would copy them and end the sharing.
    EXPECT_EQ(renderers[0]->materialCopies(), 0); // no per-renderer copy
    a.Destroy();
    b.Destroy();
    rm.Destroy();
    EXPECT_EQ(rm.MaterialMgr().VariantCount(), 0u);
}

// The queue offset is not part of the key, so two controls with different offsets meet on the same
// variant and the last caller decides its state.
TEST_F(TransparencyTest, SharedVariantsFollowEachCallersStateAndSlots) {
    // Two callers with other queue offsets asking in turn for one variant each leave it in their own state.
    auto src = std::make_shared<eng::Material>(full);
    auto plain = std::make_shared<eng::Material>(bare);
    auto noField = std::make_shared<eng::Material>(eng::Shader::Create("plain", {}));
    AddRenderer(src);
    auto* two = AddRenderer(src);
    // The middle slot has no _alpha, so an implementation that skips it must still put the later
    // variant back at its own index.
    two->SetSharedMaterials({src, noField, plain});
    BattleRenderMgr rm;
    auto c = Config(7, BatchingStrategy::MaterialMgr);
    c.MaterialMgr = &rm.MaterialMgr();
    c.renderers = {eng::Weak<eng::Renderer>(renderers[0])};
    c.transparentQueueOffset = -1;
    BattleTransparentControl grass(c);
    c.renderers = {eng::Weak<eng::Renderer>(two)};
    c.transparentQueueOffset = -2;
    BattleTransparentControl trap(c);
    // The second round repeats the same values. The queue has to be written again even so, because
    // the other control changed it in between: 3000 - 1 = 2999 for one and 3000 - 2 = 2998 for the
    // other.
    for (int round = 0; round < 2; ++round) {
        grass.SetTransparent(0.5f);
        const auto v = renderers[0]->sharedMaterials()[0];
        EXPECT_EQ(v->renderQueue(), 2999);
        trap.SetTransparent(0.5f);
        EXPECT_EQ(v->renderQueue(), 2998);
        EXPECT_EQ(v->GetInt("MySrcMode"), 5);
    }
    // Each slot its own: the variants of both sources, the source without the field kept as it is.
    const auto& slots = two->sharedMaterials();
    ASSERT_EQ(slots.size(), 3u);
    EXPECT_EQ(slots[0], renderers[0]->sharedMaterials()[0]);
    EXPECT_EQ(slots[1], noField);
    EXPECT_NE(slots[2], plain);
    EXPECT_FLOAT_EQ(slots[2]->GetFloat("_alpha"), 0.5f);
    trap.SetTransparent(1.0f);
    // The offset applies only while the object is transparent; at 1 the variant sits at the plain
    // opaque queue of 2000.
    EXPECT_EQ(two->sharedMaterials()[0]->renderQueue(), 2000);
    EXPECT_EQ(two->sharedMaterials()[0]->GetTag("RenderType"), "Opaque");
    EXPECT_EQ(two->sharedMaterials()[1], noField);

    // The collection destroyed and asked again: a new variant, nothing of the old match reused.
    grass.Destroy();
    trap.Destroy();
    rm.Destroy();
    // The renderer is put back on the source, so it does not keep a variant of the destroyed
    // collection.
    renderers[0]->SetSharedMaterial(src);
    const auto& again = rm.MaterialMgr().GetFloatMaterial(src, "_alpha", 0.5f);
    ASSERT_NE(again, nullptr);
    // The earlier rounds had made several variants; a count of 1 shows that the collection really
    // started over.
    EXPECT_EQ(rm.MaterialMgr().VariantCount(), 1u);
    EXPECT_EQ(rm.MaterialMgr().LastVariantNote(), -1);
}

TEST_F(TransparencyTest, FadesSteppedTogetherOutliveCallbacksThatRestartFreeOrThrow) {
    // Three controls fading in one frame: the first restarts itself and frees the third from its callback,
    // the second's callback throws. Each other fade still steps on its frames and finishes once.
    AddRenderer(std::make_shared<eng::Material>(full));
    // Declared before the configs because the callbacks reach a and c by reference and run long
    // after the lambdas are made.
    std::unique_ptr<BattleTransparentControl> a, b, c;
    auto ca = Config(1);
    // Runs while the fades of this frame are being stepped. It frees a control whose turn is still
    // to come and starts a new fade on its own control, so the stepping must cope with entries
    // that vanish or restart under it.
    ca.SemiShowCb = [&] {
        calls.push_back("a semi");
        c.reset();
        a->Show(true);
    };
    ca.ShowCb = [&] { calls.push_back("a show"); };
    auto cb = Config(1);
    // The exception must stay with this one fade: it is logged, and the fades stepped after it go
    // on.
    cb.SemiShowCb = [&] {
        calls.push_back("b semi");
        throw std::runtime_error("listener failed");
    };
    auto cc = Config(1);
    cc.SemiShowCb = [&] { calls.push_back("c semi"); };
    a = std::make_unique<BattleTransparentControl>(std::move(ca));
    b = std::make_unique<BattleTransparentControl>(std::move(cb));
    c = std::make_unique<BattleTransparentControl>(std::move(cc));
    a->SemiTransparentShow();
    b->SemiTransparentShow();
    c->SemiTransparentShow();
    // With one level the half-show reaches 0.5 inside the request. Frame 1 holds it, and frame 2
    // finishes and runs the callback, whose Show(true) sets 1 immediately.
    ExpectNear(Trace(*a, 2), {0.5f, 1.0f}); // the last step, then the finish and at once the show's first
    EXPECT_EQ(calls, (std::vector<std::string>{"a semi", "b semi"}));
    // The third control was freed before its own finish, so its callback is absent from the calls.
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(th().CountLines(eng::LogKind::Exception), 1);
    // The throwing callback comes after the fade has ended, so the control is idle and keeps its
    // final value instead of trying to finish again.
    EXPECT_FALSE(b->Busy());
    EXPECT_NEAR(b->Transparent(), 0.5f, 1e-6);
    EXPECT_TRUE(a->Busy());
    // The restarted show needs two more frames, one to hold and one to finish; the third shows
    // that it calls back only once.
    ExpectNear(Trace(*a, 3), {1, 1, 1});
    EXPECT_EQ(calls, (std::vector<std::string>{"a semi", "b semi", "a show"}));
    EXPECT_FALSE(a->Busy());
}

TEST_F(TransparencyTest, OwnCopiesFollowEveryChangeOfTheRenderersMaterials) {
    // After each change, the control writes the renderer's own copies that have the field, and only them:
    // what a fresh control over the same renderer finds to write.
    auto* r = AddRenderer(std::make_shared<eng::Material>(full));
    BattleTransparentControl tc(Config(4));
    // An empty slot reads as -1, a value no step writes, so it cannot be mistaken for a written
    // one.
    const auto values = [&] {
        std::vector<float> out;
        for (const auto& m : r->sharedMaterials())
            out.push_back(m ? m->GetFloat("_alpha") : -1.0f);
        return out;
    };
    const auto noField = eng::Shader::Create("plain", {});
    struct Step {
        const char* change;
        std::function<void()> apply;
    };
    // Each change invalidates what the control may have remembered about the renderer in a
    // different way. The first three concern the material array; the last two leave the material
    // in its slot and only exchange its shader, so comparing the materials alone would not reveal
    // them.
    const Step steps[] = {
        {"first write", [] {}},
        {"a new shared material", [&] { r->SetSharedMaterial(std::make_shared<eng::Material>(bare)); }},
        {"more slots, one empty",
         [&] {
             r->SetSharedMaterials(
                 {std::make_shared<eng::Material>(full), nullptr, std::make_shared<eng::Material>(bare)});
         }},
        {"a copy's shader without the field", [&] { r->materials()[0]->SetShader(noField); }},
        {"the field back on that copy", [&] { r->materials()[0]->SetShader(full); }},
    };
    std::vector<Mats> kept; // the replaced copies stay alive, so a write into one shows as a wrong value
    float v = 0.9f;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.change);
        kept.push_back(r->sharedMaterials());
        step.apply();
        const auto before = values();
        // Each step uses a new value, 0.8 down to 0.4, so a slot the control missed still shows
        // the previous one.
        v -= 0.1f;
        tc.SetTransparent(v);
        const auto got = values();
        ASSERT_EQ(got.size(), before.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            const auto& m = r->sharedMaterials()[i];
            // A slot with the field must have the new value; an empty slot or one without the
            // field must read as it did after the change and before the write.
            EXPECT_FLOAT_EQ(got[i], m && m->HasProperty("_alpha") ? v : before[i]) << i;
        }
        // The fresh control has nothing remembered, so writing the same value through it changes a
        // slot only if the first control had left that slot out.
        BattleTransparentControl fresh(Config(4));
        fresh.SetTransparent(v);
        EXPECT_EQ(values(), got);
        fresh.Destroy();
    }

    // Another field: a material without it is not written.
    r->SetSharedMaterial(std::make_shared<eng::Material>(bare));
    tc.SetTransparent(0.3f);
    // The field can be changed on a living control. Its remembered materials were chosen for
    // _alpha, so they have to be chosen again for the new name.
    tc.Config().transparentField = "_ZWrite";
    tc.SetTransparent(0.2f);
    EXPECT_FLOAT_EQ(r->sharedMaterials()[0]->GetFloat("_alpha"), 0.3f);
    EXPECT_FLOAT_EQ(r->sharedMaterials()[0]->GetFloat("_ZWrite"), 0.0f);
    tc.Destroy();

    // Another renderer in the same place, its material array as often changed: it is written, the first no
    // longer.
    auto* a = AddRenderer(std::make_shared<eng::Material>(full));
    auto* b = AddRenderer(std::make_shared<eng::Material>(full));
    auto c = Config(4);
    c.renderers = {eng::Weak<eng::Renderer>(a)};
    BattleTransparentControl swapped(std::move(c));
    swapped.SetTransparent(0.4f);
    // Asking for b's own materials makes copies, as the write did for a, which brings both version
    // counters level. A control that compared only the version would take b for the renderer it
    // already knows and go on writing to a.
    b->materials();
    ASSERT_EQ(a->materialsVersion(), b->materialsVersion());
    swapped.Config().renderers = {eng::Weak<eng::Renderer>(b)};
    swapped.SetTransparent(0.1f);
    EXPECT_FLOAT_EQ(b->sharedMaterials()[0]->GetFloat("_alpha"), 0.1f);
    EXPECT_FLOAT_EQ(a->sharedMaterials()[0]->GetFloat("_alpha"), 0.4f);
}

TEST_F(TransparencyTest, EachVariantTakesTheValueOnceThroughOtherVariantsAndANewCollection) {
    // Controls asking in a row write a shared variant once; any other variant found in between, or a new
    // collection, makes the next write happen again.
    auto srcA = std::make_shared<eng::Material>(full);
    auto srcB = std::make_shared<eng::Material>(bare);
    AddRenderer(srcA);
    AddRenderer(srcB);
    AddRenderer(srcA);
    BattleRenderMgr rm;
    auto c = Config(7, BatchingStrategy::MaterialMgr);
    c.MaterialMgr = &rm.MaterialMgr();
    std::vector<std::unique_ptr<BattleTransparentControl>> tcs;
    for (auto* r : renderers) {
        c.renderers = {eng::Weak<eng::Renderer>(r)};
        tcs.push_back(std::make_unique<BattleTransparentControl>(c));
    }
    const auto value = [&](std::size_t i) { return renderers[i]->sharedMaterials()[0]->GetFloat("_alpha"); };
    // 0.49 and 0.48 share the key 1.03^-25, so the variant stays the same while the exact value
    // changes and must be written each time. 0.7 has another key and moves on to new variants.
    for (const float v : {0.49f, 0.48f, 0.49f, 0.7f}) {
        SCOPED_TRACE(v);
        for (auto& tc : tcs)
            tc->SetTransparent(v);
        for (std::size_t i = 0; i < renderers.size(); ++i)
            EXPECT_FLOAT_EQ(value(i), v) << i;
        EXPECT_EQ(renderers[0]->sharedMaterials()[0], renderers[2]->sharedMaterials()[0]);
    }
    // The same value again after the collection is gone: the new variants have it too.
    for (auto& tc : tcs)
        tc->Destroy();
    // The collection goes while the old controls still exist, after each of them has been
    // destroyed. The new controls then ask for 0.7, the value written last, so a write skipped as
    // already done would leave the new variants without it.
    rm.Destroy();
    tcs.clear();
    for (auto* r : renderers) {
        c.renderers = {eng::Weak<eng::Renderer>(r)};
        tcs.push_back(std::make_unique<BattleTransparentControl>(c));
    }
    for (auto& tc : tcs)
        tc->SetTransparent(0.7f);
    for (std::size_t i = 0; i < renderers.size(); ++i)
        EXPECT_FLOAT_EQ(value(i), 0.7f) << i;
    for (auto& tc : tcs)
        tc->Destroy();
}

// A failed build is not remembered: the second call with the same value tries again and logs
// again, and no empty entry is left in the collection.
TEST_F(TransparencyTest, SourceWithoutThePropertyKeepsItsMaterialAndRetries) {
    auto src = std::make_shared<eng::Material>(eng::Shader::Create("plain", {}));
    AddRenderer(src);
    BattleMaterialCollectionMgr mgr;
    auto c = Config(7, BatchingStrategy::MaterialMgr);
    c.MaterialMgr = &mgr;
    BattleTransparentControl tc(std::move(c));
    tc.SetTransparent(0.5f);
    tc.SetTransparent(0.5f);
    EXPECT_EQ(renderers[0]->sharedMaterials()[0], src);
    int errors = 0;
    // Only the lines with this message are counted, since the listener receives everything logged
    // during the test. The comparison adds 1 for a match and 0 otherwise.
    for (const auto& l : lines)
        errors += l.find("no property in material, build material failed!") != std::string::npos;
    EXPECT_EQ(errors, 2);
    EXPECT_EQ(mgr.VariantCount(), 0u);
}

TEST_F(TransparencyTest, CallbackThatDestroysItsOwnerAndRoutinesOutlivingIt) {
    AddRenderer(std::make_shared<eng::Material>(full));
    auto owner = std::make_unique<BattleTransparentControl>(Config(2));
    // Set after construction, because the callback has to reach the pointer that owns the control.
    // Freeing the owner destroys the very function object that is running, so the control must not
    // touch its own members once the callback returns.
    owner->Config().HideCb = [&owner, this] {
        calls.push_back("hide");
        owner.reset();
    };
    owner->Hide();
    // Two levels need fewer than eight frames, so the remaining ones would expose a routine still
    // running on the freed control.
    th().Step(8);
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"hide"}));

    // A control freed mid-fade, and one whose target is gone: nothing more runs.
    target->SetActive(true);
    auto tc = std::make_unique<BattleTransparentControl>(Config(4));
    tc->SemiTransparentShow();
    th().Step();
    tc.reset();
    // A four-level fade would finish in its fifth frame, so ten frames suffice to show that the
    // callback no longer comes.
    th().Step(10);
    auto tc2 = std::make_unique<BattleTransparentControl>(Config(4));
    tc2->SemiTransparentShow();
    // The renderers are children of the actor and go with it, in the middle of the fade. The
    // config holds both through weak references, which lets the control notice that they are gone.
    eng::DestroyImmediate(target);
    th().Step(10);
    EXPECT_EQ(calls.size(), 1u);
    // Destroying the control has to work without a target or renderers to restore.
    tc2->Destroy();
}

} // namespace
} // namespace skarn
