// The render stages, the camera post effects and their switches, the blur behind modal screens, the effect
// chain and the shader helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/core/scene/GameCamera.h"
#include "game/battle/render/RenderUtil.h"
#include "game/render/PostFxScripts.h"
#include "platform/engine/assets/Assets.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/render/Graphics.h"
#include "platform/engine/render/ShaderVariants.h"
#include "platform/engine/scene/SceneObject.h"
#include "tests/game/battle/render/RenderTestSupport.h"

namespace skarn::test {
namespace {

using GlobalRenderMgrTest = RenderTest;

// Sets only the camera effects. The UI blur is a separate part of the profile, and tests that need
// it switch it on themselves.
proto::PerformanceProfile PostFx(bool bloom, bool cc, bool vignette, bool blur) {
    proto::PerformanceProfile p;
    auto* fx = p.mutable_postfx();
    fx->set_enablebloom(bloom);
    fx->set_enablecolorcorrection(cc);
    fx->set_enablevignette(vignette);
    fx->set_enableblur(blur);
    return p;
}

// Names of the recorded draws in the order they were made. Records pile up until ClearRecords, so
// a test clears them just before the frame or call it wants to look at.
std::vector<std::string> Effects() {
    std::vector<std::string> out;
    for (const auto& op : eng::Graphics::records())
        out.push_back(op.effect);
    return out;
}

TEST_F(GlobalRenderMgrTest, StartWarmsTheVariantsAndMakesTheManagersInOrder) {
    auto* variants = rm->VariantCollection();
    ASSERT_NE(variants, nullptr);
    EXPECT_EQ(variants, eng::Assets::LoadBuiltin(GlobalRenderMgr::GLOBAL_SHADER_VARIANTS));
    rm->OnStart(); // a second start makes nothing new
    // The collection is a shared asset, so its counter would show 2 if the second start had warmed
    // it again.
    EXPECT_EQ(variants->warmUpCount(), 1);
    ASSERT_NE(rm->PostFxMgr()->ProxyGo(), nullptr);
    ASSERT_NE(rm->UIPostFxMgr()->ProxyGo(), nullptr);
    EXPECT_NE(rm->PostFxMgr()->ProxyGo()->GetComponent<PostFxMgrProxy>()->PostFxInstance.Get(), nullptr);
    // The performance manager exists first: the UI manager follows its profile.
    proto::PerformanceProfile p;
    p.mutable_uipostfx()->set_enableblur(true);
    perf().SetPerformanceProfile(p);
    EXPECT_NE(rm->UIPostFxMgr()->GetCameraProxy(), nullptr);
}

TEST_F(GlobalRenderMgrTest, StageMisuseLogsTheFourLinesAndChangesNothing) {
    // Bloom is allowed so that entering a stage attaches a camera proxy. Without one, the checks
    // that misuse changes nothing would have nothing to look at.
    perf().SetPerformanceProfile(PostFx(true, false, false, false));
    rm->EnterStage("garage");
    ASSERT_NE(rm->PostFxMgr()->GetCameraProxy(), nullptr);
    th().ClearLines();
    // Three misuses in a row while "garage" is current: entering another stage, entering the same
    // one again, and leaving one that is not current.
    rm->EnterStage("battle");
    rm->EnterStage("garage");
    rm->ExitStage("battle");
    EXPECT_EQ(rm->CurrentStage(), "garage");
    // A repeated enter that got through would have attached a second proxy to the camera.
    EXPECT_EQ(
        gm().SceneMgr().Camera().EngineCamera()->sceneObject()->GetComponents<PostFxCameraProxy>().size(),
        1u);
    rm->ExitStage("garage");
    // The first exit was valid and logs nothing. This one finds no stage and gives the fourth
    // line.
    rm->ExitStage("garage");
    EXPECT_EQ(Lines(eng::LogKind::Error),
              (std::vector<std::string>{
                  "can not enter another stage:battle,garage", "duplicate enter stage:garage",
                  "can not exit stage does not exist:battle,garage", "no stage to exit:garage"}));
    EXPECT_EQ(rm->PostFxMgr()->GetCameraProxy(), nullptr);
}

TEST_F(GlobalRenderMgrTest, SwitchesActOnlyWithinTheProfile) {
    perf().SetPerformanceProfile(PostFx(false, false, false, false));
    rm->EnterStage("battle");
    PostFxMgr& fx = *rm->PostFxMgr();
    // With every effect off in the profile, entering a stage does not even create the proxy, so
    // the switch below has nothing to act on.
    EXPECT_EQ(fx.GetCameraProxy(), nullptr); // nothing attached
    fx.TurnOnBlur();
    EXPECT_FALSE(fx.BlurOn());
    rm->ExitStage("battle");

    // The profile is changed between stages, and the proxy is made for it on the next enter.
    perf().SetPerformanceProfile(PostFx(false, false, false, true));
    rm->EnterStage("battle");
    ASSERT_NE(fx.GetCameraProxy(), nullptr);
    ASSERT_NE(fx.GetInstance(), nullptr);
    EXPECT_FALSE(fx.GetCameraProxy()->enabled()); // present and off
    fx.TurnOnBloom();                             // not allowed
    EXPECT_FALSE(fx.GetCameraProxy()->enabled());
    fx.TurnOnBlur();
    EXPECT_TRUE(fx.GetCameraProxy()->enabled());
    EXPECT_TRUE(fx.GetInstance()->EnableBlur);
    // Written straight to the instance because TurnOnVignette would be refused by this profile. It
    // gives a second flag that is on when the blur goes off.
    fx.GetInstance()->EnableVignette = true; // as a template might set it
    fx.TurnOffBlur();
    EXPECT_FALSE(fx.GetInstance()->EnableBlur);
    EXPECT_TRUE(fx.GetCameraProxy()->enabled()); // another flag keeps it on
    // Turning off is not held back by the profile. With the last flag gone the proxy is disabled
    // too.
    fx.TurnOffVignette();
    EXPECT_FALSE(fx.GetCameraProxy()->enabled());
    eng::SceneObject* inst = fx.GetInstanceGo();
    ASSERT_NE(inst, nullptr);
    // A weak handle reads null once its object is destroyed, so it can be asked after the exit
    // where a raw pointer could not.
    eng::Weak<eng::SceneObject> instWeak(inst);
    rm->ExitStage("battle");
    EXPECT_EQ(fx.GetCameraProxy(), nullptr);
    EXPECT_EQ(instWeak.Get(), nullptr);
    fx.TurnOnBlur(); // no proxy: nothing
    EXPECT_FALSE(fx.BlurOn());
}

TEST_F(GlobalRenderMgrTest, TheChainRunsInOrderThroughOneTemporaryEachAndLeavesNone) {
    perf().SetPerformanceProfile(PostFx(true, true, true, true));
    rm->EnterStage("battle");
    PostFxMgr& fx = *rm->PostFxMgr();
    PostFxInstance* inst = fx.GetInstance();
    ASSERT_NE(inst, nullptr);
    auto src = std::make_shared<eng::RenderTexture>(64, 32);
    auto dst = std::make_shared<eng::RenderTexture>(64, 32);

    eng::Graphics::ClearRecords();
    // The counter is a running total, so the test works with the difference from here.
    const int taken = eng::RenderTexture::temporariesTaken();
    inst->OnRenderImage(src, dst);
    // The profile allows all four effects, but none has been turned on yet. The image must still
    // reach the destination, hence the single copy.
    EXPECT_EQ(Effects(), (std::vector<std::string>{"copy"})); // no flag: a plain copy
    EXPECT_EQ(eng::Graphics::records()[0].destination, dst);

    fx.TurnOnBloom();
    fx.TurnOnColorCorrection();
    fx.TurnOnBlur();
    fx.TurnOnVignette();
    eng::Graphics::ClearRecords();
    inst->OnRenderImage(src, dst);
    EXPECT_EQ(Effects(), (std::vector<std::string>{"Bloom", "ColorCorrectionCurves", "BlurOptimized",
                                                   "VignetteAndChromaticAberration", "copy"}));
    const auto& ops = eng::Graphics::records();
    EXPECT_EQ(ops[0].source, src);
    // Each effect writes to a temporary that the next one reads. The loop ends at 4 because i + 1
    // then reaches the fifth record, the final copy into the destination.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(ops[i].destination->width(), 64);
        EXPECT_EQ(ops[i].destination->format(), eng::RenderTextureFormat::ARGB32);
        EXPECT_EQ(ops[i].destination->depth(), 0);
        EXPECT_EQ(ops[i + 1].source, ops[i].destination);
    }
    EXPECT_EQ(ops[4].destination, dst);
    // Counted from before the plain copy, so the 4 covers both calls: the copy took no temporary
    // and each effect took one.
    EXPECT_EQ(eng::RenderTexture::temporariesTaken() - taken, 4);
    // Every temporary has been given back. One that was kept would add up with each frame drawn.
    EXPECT_EQ(eng::RenderTexture::temporaryCount(), 0);

    // Through the camera in the render phase, the same chain on the camera's image.
    eng::Graphics::ClearRecords();
    th().Step();
    EXPECT_EQ(Effects(), (std::vector<std::string>{"Bloom", "ColorCorrectionCurves", "BlurOptimized",
                                                   "VignetteAndChromaticAberration", "copy"}));
    EXPECT_EQ(eng::RenderTexture::temporaryCount(), 0);
    // Unlike having no flag set, which still copies the image, this disables the proxy, so the
    // step records no draw.
    fx.TurnOffPostFx(); // disabled: no image at all
    eng::Graphics::ClearRecords();
    th().Step();
    EXPECT_TRUE(Effects().empty());
}

TEST_F(GlobalRenderMgrTest, ModalScreensSwitchTheUiBlurAndKeepTheirBackdrop) {
    AddScreen(uikit::Tpl("dlg").Root());
    proto::PerformanceProfile p;
    p.mutable_uipostfx()->set_enableblur(true);
    perf().SetPerformanceProfile(p);
    UIPostFxMgr& ui = *rm->UIPostFxMgr();
    UIPostFxCameraProxy* proxy = ui.GetCameraProxy();
    ASSERT_NE(proxy, nullptr);
    // For the UI the blur flag on the instance stays on, and the proxy's enabled state is the
    // actual switch.
    EXPECT_FALSE(proxy->enabled());
    ASSERT_NE(proxy->Instance.Get(), nullptr);
    EXPECT_TRUE(proxy->Instance.Get()->EnableBlur);
    orn::GUIFrameLayer* dialog = fm().GetGUIFrameLayer("ui_dialog");
    ASSERT_NE(dialog, nullptr);
    // The layer starts with its own grey backdrop. The blur takes its place while a dialog is
    // open, so the flag has to go off and come back.
    ASSERT_TRUE(dialog->GreyBack);

    fm().Open(Info("dlg", "ui_dialog"));
    // Opening a screen takes a number of frames that the test does not fix, so it steps until the
    // blur shows.
    ASSERT_TRUE(StepUntil([&] { return proxy->enabled(); }));
    EXPECT_FALSE(dialog->GreyBack);
    // Drops the draws made while the dialog was opening, which leaves exactly one frame to
    // compare.
    eng::Graphics::ClearRecords();
    th().Step();
    EXPECT_EQ(Effects(), (std::vector<std::string>{"BlurOptimized", "copy"}));
    EXPECT_EQ(eng::RenderTexture::temporaryCount(), 0);

    fm().Close("dlg");
    ASSERT_TRUE(StepUntil([&] { return !proxy->enabled(); }));
    EXPECT_TRUE(dialog->GreyBack); // given back with the blur off

    // Opened again so that the profile below is taken away while the blur is in use.
    fm().Open(Info("dlg", "ui_dialog"));
    ASSERT_TRUE(StepUntil([&] { return proxy->enabled(); }));
    eng::Weak<eng::SceneObject> inst(proxy->UIPostFxInstanceGo.Get());
    ASSERT_NE(inst.Get(), nullptr);
    perf().SetPerformanceProfile(proto::PerformanceProfile()); // a profile without the UI blur
    EXPECT_EQ(ui.GetCameraProxy(), nullptr);
    EXPECT_EQ(inst.Get(), nullptr);
    // The grey backdrop returns although the dialog is still open, and it does so with no frame in
    // between.
    EXPECT_TRUE(dialog->GreyBack);
}

TEST_F(GlobalRenderMgrTest, ShutdownEndsTheManagersAndPostsNothing) {
    proto::PerformanceProfile p = PostFx(false, false, false, true);
    p.mutable_uipostfx()->set_enableblur(true);
    perf().SetPerformanceProfile(p);
    rm->EnterStage("battle");
    // The handles are taken while the managers are alive. From the swap on, rm is no longer used,
    // since the manager it points to has been replaced.
    eng::Weak<eng::SceneObject> postProxy(rm->PostFxMgr()->ProxyGo());
    eng::Weak<eng::SceneObject> uiProxy(rm->UIPostFxMgr()->ProxyGo());
    eng::Weak<eng::SceneObject> inst(rm->PostFxMgr()->GetInstanceGo());
    eng::SceneObject* cam = gm().SceneMgr().Camera().EngineCamera()->sceneObject();
    gm().SceneMgr().SetRenderMgr(std::make_unique<orn::NullRenderMgr>());
    // A few frames pass so that the removal of objects and components is finished before they are
    // looked for.
    th().Step(3);
    EXPECT_EQ(cam->GetComponent<PostFxCameraProxy>(), nullptr);
    EXPECT_EQ(cam->GetComponent<UIPostFxCameraProxy>(), nullptr);
    EXPECT_EQ(postProxy.Get(), nullptr);
    EXPECT_EQ(uiProxy.Get(), nullptr);
    EXPECT_EQ(inst.Get(), nullptr);
    fm().Open(Info("none", "ui_dialog")); // a frame change after shutdown reaches no manager
    th().Step(5);
    EXPECT_TRUE(server->Requests().empty());
}

TEST(RenderUtilTest, GaussianCoefficientsPerMode) {
    using M = RenderUtil::BlurMode;
    struct Case {
        M mode;
        eng::Vector3 o, w;
    };
    // The numbers 9 are the starting values, so a 9 here means the mode leaves that component
    // unwritten. Tap5 folds the row 1 4 6 4 1 over 16: the centre is 6/16 = 0.375, each side is (4
    // + 1)/16 = 0.3125, and its offset is 1 + 1/5 = 1.2. For the Tap modes the centre plus twice
    // the side weights comes to 1.
    const Case cases[] = {
        {M::Box, {-1, 1, 9}, {0.25f, 0.25f, 9}},
        {M::Tap3, {0, 1, 9}, {0.5f, 0.25f, 9}},
        {M::Tap5, {0, 1.2f, 9}, {0.375f, 0.3125f, 9}},
        {M::Tap7, {0, 1.3333334f, 3}, {0.27559054f, 0.33070865f, 0.031496063f}},
        {M::Tap9, {0, 1.3846154f, 3.2307692f}, {0.22702703f, 0.31621623f, 0.07027027f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        eng::Vector3 o{9, 9, 9}, w{9, 9, 9};
        RenderUtil::GaussianBlurCoeff(c.mode, o, w);
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(o[i], c.o[i]);
            EXPECT_FLOAT_EQ(w[i], c.w[i]);
        }
    }
}

TEST_F(GlobalRenderMgrTest, UnknownBlurModeAndHsvIdentity) {
    eng::Vector3 o{7, 7, 7}, w{7, 7, 7};
    // A value outside the named modes must leave both outputs at their 7s and log a single error.
    RenderUtil::GaussianBlurCoeff(static_cast<RenderUtil::BlurMode>(9), o, w);
    EXPECT_EQ(o, eng::Vector3(7, 7, 7));
    EXPECT_EQ(w, eng::Vector3(7, 7, 7));
    EXPECT_EQ(Lines(eng::LogKind::Error), (std::vector<std::string>{"error: unknown blur mode"}));

    eng::Vector3 r, g, b;
    // No hue shift with saturation and value at 1 should leave a colour as it is, so the three
    // outputs form the rows of an identity matrix. It is only close to exact, hence the tolerance
    // of 0.002.
    RenderUtil::HSVShift(0, 1, 1, r, g, b);
    const eng::Vector3 id[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const eng::Vector3* rows[3] = {&r, &g, &b};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR((*rows[i])[j], id[i][j], 0.002f) << i << "," << j;
}

} // namespace
} // namespace skarn::test
