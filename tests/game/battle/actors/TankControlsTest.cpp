// The render controls a tank relies on: transparency fades, the fresnel blink, the barrel yaw, the blur
// switch and the resize effect.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/scene/Actor.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/render/BattleBarrelControl.h"
#include "game/battle/render/BattleFresnelControl.h"
#include "game/battle/render/BattleTransparentControl.h"
#include "game/battle/render/PlayerResizeEffect.h"
#include "game/render/GlobalRenderMgr.h"
#include "game/render/PerformanceMgr.h"
#include "game/render/PostFxMgr.h"
#include "game/render/PostFxScripts.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/render/Shader.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/ui/tween/Easing.h"
#include "tests/game/battle/flow/BattleFlowTestSupport.h"

namespace skarn {
namespace {

// Builds one tank object with two skinned renderers that share a single material, so a test can
// tell a write to a renderer's own copy from a write to the shared one. Make() wires a
// transparency control to the fixture's switches and call log, and Trace() steps host frames and
// samples the opacity. Fades advance with those frames, apart from a first step that some calls
// take at once, so expected values are counted in frames.
class TankControlsTest : public test::BattleFlowTest {
protected:
    TankControlsTest() {
        target = eng::SceneObject::Create("tank");
        auto shader = eng::Shader::Create("car", {{"_alpha", eng::ShaderPropertyType::Float}});
        shared = std::make_shared<eng::Material>(shader);
        shared->SetRenderQueue(2000);
        for (const char* n : {"body", "track"}) {
            auto* o = eng::SceneObject::Create(n, target->transform());
            auto* r = o->AddComponent<eng::SkinnedMeshRenderer>();
            r->SetSharedMaterial(shared);
            renderers.push_back(r);
        }
    }
    // At the default three levels a full hide moves 1/3 a frame, and a half-show from opaque moves
    // (1 - 0.5) / 3 = 1/6. The callbacks capture the fixture by pointer, so a control must not
    // outlive it.
    std::unique_ptr<BattleTransparentControl> Make(int levels = 3) {
        TransparentControlConfig c;
        c.target = eng::Weak<eng::SceneObject>(target);
        c.gradientLevels = levels;
        c.transparentField = "_alpha";
        c.transparentQueueOffset = -2;
        c.semiTransparentValue = 0.5f;
        c.setShadow = true;
        for (auto* r : renderers) c.renderers.emplace_back(r);
        c.checkShow = [this] { return allowShow; };
        c.checkHide = [this] { return allowHide; };
        // The half-show reads the hide switch, so clearing allowHide refuses both.
        c.checkSemiShow = [this] { return allowHide; };
        c.ShowCb = [this] { calls.push_back("show"); };
        c.HideCb = [this] { calls.push_back("hide"); };
        c.SemiShowCb = [this] { calls.push_back("semi"); };
        return std::make_unique<BattleTransparentControl>(std::move(c));
    }
    // The opacity after each of n frames.
    std::vector<float> Trace(BattleTransparentControl& tc, int n) {
        // The opacity before the first step is not sampled; a test that needs it reads
        // Transparent() straight after its call.
        std::vector<float> out;
        for (int i = 0; i < n; ++i) {
            th().Step();
            out.push_back(tc.Transparent());
        }
        return out;
    }
    static void ExpectNear(const std::vector<float>& got, const std::vector<float>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5) << i;
    }

    eng::SceneObject* target = nullptr;
    std::shared_ptr<eng::Material> shared;
    std::vector<eng::SkinnedMeshRenderer*> renderers;
    std::vector<std::string> calls;
    // The checks read these when they run, so a test can change the answer between a request and
    // its repeated check.
    bool allowShow = true;
    bool allowHide = true;
};

TEST_F(TankControlsTest, HideChecksAgainWaitsThenFadesOut) {
    auto tc = Make();
    tc->Config().delayHideDuration = 0.05f; // three frames
    tc->Hide();
    tc->Hide(); // pending: not restarted
    // Step one repeats the check, and the 0.05 s wait holds the opacity at 1 through step four.
    // Steps five to seven each take off a third, and the two steps left let the finish switch the
    // object off and log its one call.
    ExpectNear(Trace(*tc, 9), {1, 1, 1, 1, 2.0f / 3, 1.0f / 3, 0, 0, 0});
    EXPECT_FALSE(target->activeSelf());
    EXPECT_EQ(calls, (std::vector<std::string>{"hide"}));
    for (auto* r : renderers) {
        EXPECT_EQ(r->shadowCastingMode, eng::ShadowCastingMode::On); // back on at the finish
        EXPECT_FLOAT_EQ(r->material()->GetFloat("_alpha"), 0.0f);
        EXPECT_EQ(r->material()->renderQueue(), 2000); // opaque again once hidden
        EXPECT_NE(r->material(), shared); // copies; the shared material keeps its value
    }
    EXPECT_FLOAT_EQ(shared->GetFloat("_alpha"), 0.0f); // never set on the shared one
    tc->Hide(); // already hidden
    Trace(*tc, 3);
    EXPECT_EQ(calls.size(), 1u);

    // Show: active at once, up over the levels, shadows back, then the callback.
    tc->Show(true);
    EXPECT_TRUE(target->activeSelf());
    EXPECT_NEAR(tc->Transparent(), 1.0f / 3, 1e-5); // the first step runs at once
    ExpectNear(Trace(*tc, 4), {2.0f / 3, 1, 1, 1});
    EXPECT_EQ(calls.back(), "show");
    EXPECT_EQ(renderers[0]->shadowCastingMode, eng::ShadowCastingMode::On);
    EXPECT_EQ(renderers[0]->material()->renderQueue(), 2000);
}

TEST_F(TankControlsTest, ChecksGuardEveryFade) {
    auto tc = Make();
    allowHide = false;
    tc->Hide();
    tc->SemiTransparentShow();
    // An undelayed hide is through its three levels well within six frames, so an opacity of 1
    // means refused, not late.
    Trace(*tc, 6);
    EXPECT_FLOAT_EQ(tc->Transparent(), 1.0f);
    EXPECT_TRUE(calls.empty());
    // The check is repeated a frame later: a tank that lost its hit points meanwhile stays.
    allowHide = true;
    tc->Hide();
    allowHide = false;
    Trace(*tc, 6);
    EXPECT_FLOAT_EQ(tc->Transparent(), 1.0f);
    // Not busy: the second refusal dropped the request instead of leaving it to be tried again.
    EXPECT_FALSE(tc->Busy());
    // A refused show leaves a hidden target hidden (a show clears the pending-hide flag first).
    allowHide = true;
    tc->Show(false);
    tc->Hide();
    Trace(*tc, 6);
    allowShow = false;
    tc->Show(true);
    EXPECT_FALSE(target->activeSelf());
}

TEST_F(TankControlsTest, ShowAndHalfShowCancelEachOther) {
    auto tc = Make();
    tc->Config().delayHideDuration = 1.0f;
    tc->Hide();
    Trace(*tc, 5);
    tc->Show(true); // cancels the pending hide; already opaque
    // 80 frames run past the one-second delay, so a hide that survived the show would have dimmed
    // the tank by now.
    Trace(*tc, 80);
    EXPECT_FLOAT_EQ(tc->Transparent(), 1.0f);
    EXPECT_TRUE(target->activeSelf());

    tc->Config().delaySemishowDuration = 0.05f;
    tc->SemiTransparentShow();
    EXPECT_EQ(renderers[0]->shadowCastingMode, eng::ShadowCastingMode::Off); // at once
    // Three waiting frames, then 1/6 a frame down to 0.5. Unlike the hide, no extra frame goes to
    // a repeated check.
    ExpectNear(Trace(*tc, 8), {1, 1, 1, 5.0f / 6, 4.0f / 6, 0.5f, 0.5f, 0.5f});
    EXPECT_EQ(calls.back(), "semi");

    // A show under way is not restarted; a half-show cancels it.
    tc->Show(true);
    th().Step();
    tc->Show(true);
    // One step inside Show() and one from the frame give 0.5 + 2/6 = 0.833. A restart would have
    // taken another step in the second call.
    EXPECT_NEAR(tc->Transparent(), 0.5f + 2 * (0.5f / 3), 1e-5);
    tc->Config().delaySemishowDuration = 0;
    tc->SemiTransparentShow();
    // The new fade divides the distance left from where the show stopped: (0.833 - 0.5) / 3 =
    // 0.111 a frame, so 0.722, 0.611 and 0.5, the first of them inside the call because the delay
    // is 0.
    const float from = 0.5f + 2 * (0.5f / 3);
    EXPECT_NEAR(tc->Transparent(), from - (from - 0.5f) / 3, 1e-5);
    ExpectNear(Trace(*tc, 2), {from - 2 * (from - 0.5f) / 3, 0.5f});
    // Without animation the show is immediate and calls nothing.
    const auto seen = calls.size();
    tc->Show(false);
    EXPECT_FLOAT_EQ(tc->Transparent(), 1.0f);
    Trace(*tc, 5);
    EXPECT_EQ(calls.size(), seen);
}

TEST_F(TankControlsTest, DestroyStopsFades) {
    auto tc = Make();
    tc->Hide();
    // One step covers both the repeated check and the first level, so Destroy() freezes the
    // opacity at 2/3.
    th().Step();
    tc->Destroy();
    Trace(*tc, 8);
    EXPECT_TRUE(target->activeSelf());
    EXPECT_TRUE(calls.empty());
    EXPECT_NEAR(tc->Transparent(), 2.0f / 3, 1e-5);
    // A control freed with a fade pending leaves nothing behind.
    auto tc2 = Make();
    tc2->Hide();
    tc2.reset();
    // Frames after the control is gone would run its pending work on freed memory if the
    // destructor had not cancelled it.
    for (int i = 0; i < 8; ++i) th().Step();
    EXPECT_TRUE(calls.empty());
}

TEST_F(TankControlsTest, FresnelBlinkRisesRestoresAndANewOneCancelsTheOld) {
    auto shader = eng::Shader::Create("car", {{"_fresnelColor", eng::ShaderPropertyType::Color},
                                              {"_fre", eng::ShaderPropertyType::Float}});
    auto mat = std::make_shared<eng::Material>(shader);
    FresnelControlConfig c;
    c.fresnelColorField = "_fresnelColor";
    c.fresnelValueField = "_fre";
    c.mats = {mat};
    c.minFresnel = 0;
    c.maxFresnel = 1;
    c.normalColor = eng::Color(0, 0, 0, 1);
    c.blinkColor = eng::Color(1, 0, 0, 1);
    BattleFresnelControl fc(c);
    std::vector<std::string> done;
    fc.Blink(0.3f, [&] { done.push_back("first"); });
    EXPECT_EQ(mat->GetColor("_fresnelColor"), eng::Color(1, 0, 0, 1));
    // Five frames are about 0.083 s of a 0.3 s blink, so the value must lie strictly between
    // minFresnel and maxFresnel.
    th().Step(5);
    const float mid = mat->GetFloat("_fre");
    EXPECT_GT(mid, 0.0f);
    EXPECT_LT(mid, 1.0f);
    fc.Blink(0.3f, [&] { done.push_back("second"); });
    // Long enough for both blinks to end; the log holds just the second because starting it
    // dropped the first with its callback.
    th().StepFor(0.5);
    EXPECT_EQ(done, (std::vector<std::string>{"second"}));
    EXPECT_EQ(mat->GetColor("_fresnelColor"), eng::Color(0, 0, 0, 1));
    EXPECT_FLOAT_EQ(mat->GetFloat("_fre"), 0.0f);
    EXPECT_FALSE(fc.Blinking());
    // Destroyed mid-blink: the callback never runs.
    fc.Blink(0.3f, [&] { done.push_back("third"); });
    fc.Destroy();
    th().StepFor(0.5);
    EXPECT_EQ(done.size(), 1u);
}

TEST_F(TankControlsTest, BarrelReportsChangesOnlyWhenChecked) {
    auto* turret = eng::SceneObject::Create("turret");
    turret->transform()->SetEulerAngles({10, 0, 0});
    BarrelControlConfig c;
    c.Check = true;
    c.RotTarget = eng::Weak<eng::Transform>(turret->transform());
    BattleBarrelControl checked(c);
    // Yaw runs from +z towards +x: (1, 0, 0) is 90 degrees. The server's two-part direction has z
    // second, so (0, -1) below is 180.
    EXPECT_TRUE(checked.ChangeBarrel(eng::Vector3(1, 0, 0)));
    EXPECT_NEAR(checked.CurrentBarrelDegY(), 90.0f, 1e-4);
    EXPECT_FALSE(checked.ChangeBarrel(90.0f)); // same yaw
    EXPECT_TRUE(checked.ChangeBarrelByServer(eng::Vector2(0, -1)));
    EXPECT_NEAR(checked.CurrentBarrelDegY(), 180.0f, 1e-4);
    checked.ChangeBarrel(45.0f);
    checked.Update();
    EXPECT_NEAR(turret->transform()->eulerAngles().y, 45.0f, 1e-3);
    EXPECT_NEAR(turret->transform()->eulerAngles().x, 10.0f, 1e-3); // other angles kept
    c.Check = false;
    // Without Check a repeated yaw still counts as a change.
    BattleBarrelControl unchecked(c);
    EXPECT_TRUE(unchecked.ChangeBarrel(0.0f));
    EXPECT_TRUE(unchecked.ChangeBarrel(0.0f));
}

TEST_F(TankControlsTest, BlurFollowsTheProfile) {
    auto render = std::make_unique<GlobalRenderMgr>();
    GlobalRenderMgr* rm = render.get();
    orn::App::GameMgr().SceneMgr().SetRenderMgr(std::move(render));
    rm->OnStart();
    PostFxMgr& fx = *rm->PostFx();
    proto::PerformanceProfile p;
    p.mutable_postfx()->set_enablebloom(true);
    rm->PerformanceMgr()->SetPerformanceProfile(p);
    rm->EnterStage("battle");
    fx.TurnOnBlur();
    EXPECT_FALSE(fx.BlurOn()); // the profile does not allow it
    rm->ExitStage("battle");
    p.mutable_postfx()->set_enableblur(true);
    rm->PerformanceMgr()->SetPerformanceProfile(p);
    rm->EnterStage("battle");
    fx.TurnOnBlur();
    EXPECT_TRUE(fx.BlurOn());
    EXPECT_TRUE(fx.GetCameraProxy()->enabled());
    fx.TurnOffBlur();
    EXPECT_FALSE(fx.BlurOn());
    EXPECT_FALSE(fx.GetCameraProxy()->enabled());
    // Counts requests, not successes: the refused call and the accepted one make 2, and turning
    // the blur off takes nothing away.
    EXPECT_EQ(fx.TurnOnCount(), 2);
}

TEST_F(TankControlsTest, ResizeEffectScalesOverItsDurationThenLeaves) {
    orn::Actor actor;
    actor.SetActive(true);
    auto* go = eng::SceneObject::Create("model");
    go->transform()->SetLocalScale({1, 1, 1});
    actor.SetGo(go);
    // The scale follows the ratio of the radii, 3.0 / 1.5 = 2, over 0.5 s or 30 frames. The loop
    // below stops at frame 15, where the easing is taken at 0.5.
    auto* fx = actor.CompMgr().AddComp(std::make_unique<PlayerResizeEffect>(1.5f, 3.0f, 0.5f));
    ASSERT_NE(fx, nullptr);
    for (int i = 0; i < 15; ++i) {
        th().Step();
        actor.Update();
    }
    EXPECT_NEAR(go->transform()->localScale().x, 1 + eng::Ease(eng::TweenMethod::BounceIn, 0.5f), 1e-4f); // bouncing in
    for (int i = 0; i < 20; ++i) {
        th().Step();
        actor.Update();
    }
    EXPECT_FLOAT_EQ(go->transform()->localScale().y, 2.0f);
    // The effect removed itself once its time was up, so fx must not be used from here on.
    EXPECT_EQ(actor.CompMgr().GetComp<PlayerResizeEffect>(), nullptr);
    actor.OnDestroy();
}

} // namespace
} // namespace skarn
