// The performance profile's application, its re-application after scene loads, the frame-rate statistics
// and their POST, the effect levels and the quality helpers.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "framework/core/scene/RenderMgr.h"
#include "framework/core/sys/SysUtil.h"
#include "game/battle/render/FxLOD.h"
#include "game/render/GameQualityDef.h"
#include "game/render/PerformanceStats.h"
#include "platform/engine/camera/Screen.h"
#include "platform/engine/render/QualitySettings.h"
#include "platform/engine/render/Shader.h"
#include "platform/engine/scene/SceneLoad.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "tests/game/battle/render/RenderTestSupport.h"

namespace skarn::test {
namespace {

using PerformanceMgrTest = RenderTest;

TEST_F(PerformanceMgrTest, ProfileValuesAreMappedAsTheTableSays) {
    // One row of the table: set fills in a single profile field, check reads the engine setting
    // that must result, and what is just the label in a failure.
    struct Case {
        const char* what;
        std::function<void(proto::PerformanceProfile&)> set;
        std::function<void(const proto::PerformanceProfile&)> check;
    };
    using eng::QualitySettings;
    // Values go down to the nearest supported sample count: 3 gives 2, 7 gives 4, and anything
    // below 2 switches it off.
    auto aa = [](int in, int out) {
        return Case{"anti-aliasing", [in](auto& p) { p.mutable_rendering()->set_antialiasing(in); },
                    [out](auto&) { EXPECT_EQ(QualitySettings::antiAliasing(), out); }};
    };
    // Clamped to 0..2. The clamped number is also stored in the manager's profile, so Profile()
    // shows what was applied, not what was asked for.
    auto shadowRes = [](int in, int out) {
        return Case{"shadow resolution", [in](auto& p) { p.mutable_rendering()->set_shadowresolution(in); },
                    [out](const proto::PerformanceProfile& p) {
                        EXPECT_EQ(static_cast<int>(QualitySettings::shadowResolution()), out);
                        EXPECT_EQ(p.rendering().shadowresolution(), out); // written back
                        EXPECT_EQ(QualitySettings::shadowCascades(), 0);
                    }};
    };
    // Clamped to 0..4, so -3 gives 0 and 9 gives 4.
    auto tex = [](int in, int out) {
        return Case{"texture limit", [in](auto& p) { p.mutable_resource()->set_texturequality(in); },
                    [out](auto&) { EXPECT_EQ(QualitySettings::masterTextureLimit(), out); }};
    };
    // Rounds down to one, two or four bones, so 3 gives two; values below the range still give one
    // bone.
    auto bones = [](int in, eng::BlendWeights out) {
        return Case{"blend weights", [in](auto& p) { p.mutable_resource()->set_blendweights(in); },
                    [out](auto&) { EXPECT_EQ(QualitySettings::blendWeights(), out); }};
    };
    const std::vector<Case> cases = {
        aa(INT_MIN, 0),
        aa(1, 0),
        aa(2, 2),
        aa(3, 2),
        aa(4, 4),
        aa(7, 4),
        aa(8, 8),
        aa(INT_MAX, 8),
        shadowRes(-1, 0),
        shadowRes(1, 1),
        shadowRes(2, 2),
        shadowRes(INT_MAX, 2),
        tex(-3, 0),
        tex(2, 2),
        tex(9, 4),
        bones(0, eng::BlendWeights::OneBone),
        bones(3, eng::BlendWeights::TwoBones),
        bones(4, eng::BlendWeights::FourBones),
        bones(INT_MAX, eng::BlendWeights::FourBones),
        {"shadows on", [](auto& p) { p.mutable_rendering()->set_shadowenable(true); },
         [](auto&) { EXPECT_EQ(QualitySettings::shadows(), eng::ShadowQuality::HardOnly); }},
        {"shadows off", [](auto& p) { p.mutable_rendering()->set_shadowenable(false); },
         [](auto&) { EXPECT_EQ(QualitySettings::shadows(), eng::ShadowQuality::Disable); }},
        {"pixel lights unclamped", [](auto& p) { p.mutable_rendering()->set_maxpixellights(-7); },
         [](auto&) { EXPECT_EQ(QualitySettings::pixelLightCount(), -7); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh profile per row, so that just the field under test is set. The engine settings
        // are global and keep the values of earlier rows.
        proto::PerformanceProfile p;
        c.set(p);
        perf().SetPerformanceProfile(p);
        // Checks against the manager's own profile, since that is where the written-back value
        // appears.
        c.check(perf().Profile());
    }
}

TEST_F(PerformanceMgrTest, TheWidthCapKeepsTheAspectOnlyInFullScreen) {
    struct Case {
        int screenW, screenH;
        bool full;
        int maxWidth;
        int wantW, wantH;
    };
    // The height follows the width: 1080 * 1280 / 1920 = 720. A cap of zero or less means no cap,
    // and a cap at or above the present width never enlarges the screen. In a window the size
    // stays as it is and a log line says why.
    const Case cases[] = {
        {1920, 1080, true, 1280, 1280, 720},     {1280, 720, true, 1280, 1280, 720},
        {1920, 1080, true, 0, 1920, 1080},       {1920, 1080, true, -5, 1920, 1080},
        {1920, 1080, true, INT_MAX, 1920, 1080}, {1920, 1080, false, 1280, 1920, 1080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screenW) + (c.full ? " full " : " window ") +
                     std::to_string(c.maxWidth));
        // Each row sets the resolution again because the one before may have shrunk it, and clears
        // the log so that the line checked below belongs to this row.
        eng::Screen::SetResolution(c.screenW, c.screenH, c.full, 0);
        th().ClearLines();
        proto::PerformanceProfile p;
        p.mutable_rendering()->set_maxscreenwidth(c.maxWidth);
        p.mutable_rendering()->set_antialiasing(4);
        perf().SetPerformanceProfile(p);
        EXPECT_EQ(eng::Screen::width(), c.wantW);
        EXPECT_EQ(eng::Screen::height(), c.wantH);
        EXPECT_EQ(th().HasLine(eng::LogKind::Info, "this is not full screen mode"), !c.full);
        EXPECT_EQ(eng::QualitySettings::antiAliasing(), 4); // the rest still applies
    }
}

TEST_F(PerformanceMgrTest, AnEmptyProfileChangesNothingButLogsAndRaisesTheEvent) {
    // 321 is none of the shader levels, so it shows both that the value is left alone and that the
    // level helpers match exact levels.
    eng::Shader::SetGlobalMaximumLOD(321);
    eng::QualitySettings::SetAntiAliasing(2);
    int raised = 0;
    perf().AddProfileAppliedListener([&](PerformanceMgr& p) {
        ++raised;
        EXPECT_EQ(&p, &perf());
    });
    proto::PerformanceProfile p;
    // A shader level of 0 counts as not given and must not reach the engine.
    p.set_shaderlod(0);
    perf().SetPerformanceProfile(p);
    // Listeners are told about each application, even one that changes no setting.
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(eng::Shader::globalMaximumLOD(), 321);
    EXPECT_EQ(eng::QualitySettings::antiAliasing(), 2);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Info, "apply performance profile:"));
    EXPECT_FALSE(GameQualityHelper::IsLowLevelShader());
    EXPECT_FALSE(GameQualityHelper::IsMediumLevelShader());
    EXPECT_FALSE(GameQualityHelper::IsHighLevelShader());

    p.set_shaderlod(GameQualityDef::SHADER_LEVEL_MEDIUM);
    perf().SetPerformanceProfile(p);
    EXPECT_EQ(eng::Shader::globalMaximumLOD(), 400);
    EXPECT_TRUE(GameQualityHelper::IsMediumLevelShader());
    EXPECT_FALSE(GameQualityHelper::IsHighLevelShader());

    // This render manager has no performance manager to ask, so the helpers answer false although
    // medium was the last level applied.
    gm().SceneMgr().SetRenderMgr(std::make_unique<orn::NullRenderMgr>());
    EXPECT_FALSE(GameQualityHelper::IsLowLevelShader());
    EXPECT_FALSE(GameQualityHelper::IsMediumLevelShader());
    EXPECT_FALSE(GameQualityHelper::IsHighLevelShader());
}

TEST_F(PerformanceMgrTest, ASceneLoadReappliesTheProfileUntilDestroyed) {
    // The source stays registered with the engine's scene manager until it is removed by this
    // handle, so the last line of the test has to do that.
    const std::uint32_t source =
        eng::SceneManager::AddSceneSource([](std::string_view name) -> eng::SceneBuilder {
            if (name != "arena") return nullptr;
            return [] { eng::SceneObject::Create("ground"); };
        });
    std::vector<float> distances;
    perf().AddProfileAppliedListener([&](PerformanceMgr& p) {
        // Sets the shadow distance from inside the callback, so the value is put back after each
        // application, the one caused by a scene load included.
        p.SetShadowDistance(10.0f);
        distances.push_back(p.ShadowDistance());
    });
    proto::PerformanceProfile p;
    p.set_shaderlod(200);
    perf().SetPerformanceProfile(p);
    // Changed behind the manager's back; the 200 seen after the load can then only come from a
    // second application.
    eng::Shader::SetGlobalMaximumLOD(600);
    ASSERT_TRUE(eng::SceneManager::LoadScene("arena"));
    th().Step(2);
    // One call for SetPerformanceProfile and one for the scene load.
    EXPECT_EQ(distances.size(), 2u);
    EXPECT_EQ(eng::Shader::globalMaximumLOD(), 200); // applied again
    EXPECT_EQ(eng::QualitySettings::shadowDistance(), 10.0f);

    // Replaces the manager. The steps that follow give the old one time to be freed before the
    // next scene loads.
    gm().SceneMgr().SetRenderMgr(std::make_unique<orn::NullRenderMgr>());
    th().Step(2);
    ASSERT_TRUE(eng::SceneManager::LoadScene("arena"));
    th().Step(2); // no subscription left: nothing runs on a freed manager
    EXPECT_EQ(distances.size(), 2u);
    eng::SceneManager::RemoveSceneSource(source);
}

TEST_F(PerformanceMgrTest, FrameRateIsWholeMillisecondsPerFrame) {
    struct Case {
        std::int64_t ms, frames;
        float fps;
    };
    // Both divisions drop the fraction. 60000 / 1800 is 33 ms and 1000 / 33 is 30; 16600 / 1000 is
    // 16 ms and 1000 / 16 is 62. A frame time of 0 ms, as in 500 / 1000, gives 0 instead of a
    // division by zero, and so do no frames and a negative time. The largest time over one frame
    // also ends at 0, as 1000 divided by it drops to nothing.
    const Case cases[] = {
        {60000, 1800, 30}, {16600, 1000, 62}, {0, 0, 0},         {1000, 0, 0},
        {500, 1000, 0},    {-100, 5, 0},      {INT64_MAX, 1, 0}, {INT64_MAX, INT64_MAX, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ms) + " ms / " + std::to_string(c.frames));
        EXPECT_EQ(PerformanceStats::Rate(c.ms, c.frames), c.fps);
    }
}

TEST_F(PerformanceMgrTest, LeavingAStagePostsItsRateOnceWithoutBlockingTheScreen) {
    perf().SetDeviceIdProvider([] { return std::string("login-device-7"); });
    rm->EnterStage("battle");
    th().Step(120);
    rm->ExitStage("battle");
    // The log line is written when the answer comes back, so waiting for it means the whole
    // exchange is over.
    ASSERT_TRUE(StepUntil([&] { return th().HasLine(eng::LogKind::Info, "stats:"); }));
    const auto sent = Sent(PerformanceMgr::STATS_PATH);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    proto::PerformanceStats body;
    ASSERT_TRUE(body.ParseFromString(sent[0].body));
    EXPECT_EQ(body.stage(), "battle");
    EXPECT_EQ(body.deviceid(), "login-device-7");
    EXPECT_GT(body.avgfps(), 0.0f);
    // The counters survive the end of the stage; here they hold exactly the 120 frames stepped
    // inside it.
    EXPECT_EQ(perf().Stats().TotalFrames(), 120);
    ASSERT_FALSE(capture->seen.empty());
    EXPECT_FALSE(capture->seen.back()->Gzip);
    EXPECT_EQ(capture->seen.back()->Timeout, 30000);
    // The request must not go through the blocker, or leaving a stage would freeze the screen
    // until the server answers.
    EXPECT_TRUE(hooks.blocker.calls.empty());
    const auto lines = Lines(eng::LogKind::Info);
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "stats:" + std::to_string(static_cast<int>(body.avgfps()))),
        lines.end());
    // The device id goes into the request body but must not turn up in any log line.
    for (const auto& l : th().Lines())
        EXPECT_EQ(l.text.find("login-device-7"), std::string::npos) << l.text;
    EXPECT_EQ(rm->CurrentStage(), "");
}

TEST_F(PerformanceMgrTest, WithoutALoginUserTheEnginesDeviceIdIsSent) {
    // With no provider set, the engine's id is the answer. A provider that returns nothing has to
    // lead to the same fallback.
    EXPECT_EQ(perf().DeviceId(), orn::SysUtil::DeviceId());
    perf().SetDeviceIdProvider([] { return std::string(); }); // the log-in state has no user
    rm->EnterStage("garage");
    // No frame is stepped between entering and leaving, so the rate is computed from zero frames;
    // the post is still sent, with a rate of 0.
    rm->ExitStage("garage");
    ASSERT_TRUE(StepUntil([&] { return Sent(PerformanceMgr::STATS_PATH).size() == 1; }));
    proto::PerformanceStats body;
    ASSERT_TRUE(body.ParseFromString(Sent(PerformanceMgr::STATS_PATH)[0].body));
    EXPECT_EQ(body.deviceid(), orn::SysUtil::DeviceId());
    EXPECT_EQ(body.stage(), "garage");
    EXPECT_EQ(body.avgfps(), 0.0f); // no frame measured
}

TEST_F(PerformanceMgrTest, AFailedPostLogsThePathOnly) {
    // The server answers with an HTTP failure, which must take the error path and log no rate.
    server->Route("POST", PerformanceMgr::STATS_PATH, Reply::Raw(500, "oops"));
    rm->EnterStage("battle");
    rm->ExitStage("battle");
    // The exact text matters: the uri part is the path alone, without the server it was sent to.
    const std::string want =
        "performance stats failed: [uri]/performance/stats, [method]POST, [errcode]-3, [httpcode]500";
    ASSERT_TRUE(StepUntil([&] { return th().CountLines(eng::LogKind::Error) > 0; }));
    const auto errors = Lines(eng::LogKind::Error);
    // One failure gives one error line; the count also guards the index below.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], want);
    EXPECT_FALSE(th().HasLine(eng::LogKind::Info, "stats:"));
}

TEST_F(PerformanceMgrTest, AnswersAndListenersOutliveNoManager) {
    // The answer arrives after the manager is gone: nothing is logged, nothing is touched. The answer is held
    // until then (a replaced manager lives to the end of the next application call, and an answer back by
    // then is still its own).
    Reply held = Reply::Code(0);
    // The server receives the request but keeps the answer back until ReleaseStalled.
    held.stall = true;
    server->Route("POST", PerformanceMgr::STATS_PATH, held);
    rm->EnterStage("battle");
    rm->ExitStage("battle");
    gm().SceneMgr().SetRenderMgr(std::make_unique<orn::NullRenderMgr>());
    // The post still goes out although its manager has been replaced, so the answer later finds no
    // one to handle it.
    ASSERT_TRUE(StepUntil([&] { return Sent(PerformanceMgr::STATS_PATH).size() == 1; }));
    th().Step(3);
    server->ReleaseStalled();
    // Enough frames for the released answer to arrive. After the replacement above, rm must not be
    // used any more.
    th().Step(10);
    EXPECT_FALSE(th().HasLine(eng::LogKind::Info, "stats:"));

    // A listener that replaces the render manager ends the round: the later listener is not called.
    gm().SceneMgr().SetRenderMgr(std::make_unique<GlobalRenderMgr>());
    // Borrowed from the scene manager, and good only until the listener below replaces the render
    // manager.
    auto* fresh = gm().SceneMgr().GetRenderMgr<GlobalRenderMgr>();
    ASSERT_NE(fresh, nullptr);
    int later = 0;
    fresh->PerformanceMgr()->AddProfileAppliedListener(
        [&](PerformanceMgr&) { gm().SceneMgr().SetRenderMgr(std::make_unique<orn::NullRenderMgr>()); });
    fresh->PerformanceMgr()->AddProfileAppliedListener([&](PerformanceMgr&) { ++later; });
    // The first listener swaps the manager out in the middle of the round, so the notifying loop
    // must notice this and stop before the second one.
    fresh->PerformanceMgr()->SetPerformanceProfile(proto::PerformanceProfile());
    EXPECT_EQ(later, 0);
    // Lets the replaced manager be freed, so that a late use of it would surface inside this test.
    th().Step(2);
}

TEST_F(PerformanceMgrTest, FxLodSwitchesItsListsOnlyWhenEnabled) {
    eng::Shader::SetGlobalMaximumLOD(400);
    auto* root = eng::SceneObject::Create("fx");
    // Inactive while the lists are filled, because they are read at the moment the component is
    // enabled.
    root->SetActive(false);
    auto* lod = root->AddComponent<FxLOD>();
    auto child = [&](const char* n) { return eng::SceneObject::Create(n, root->transform()); };
    eng::SceneObject* c200 = child("c200");
    eng::SceneObject* c400 = child("c400");
    eng::SceneObject* c600 = child("c600");
    lod->Cull200s.emplace_back(c200->transform());
    lod->Cull400s.emplace_back(c400->transform());
    lod->Cull600s.emplace_back(c600->transform());
    root->SetActive(true);
    // A list shows only when the global level is above its number: at 400 the 200 list shows,
    // while the 400 and 600 lists are hidden.
    EXPECT_TRUE(c200->activeSelf());
    EXPECT_FALSE(c400->activeSelf());
    EXPECT_FALSE(c600->activeSelf());
    eng::Shader::SetGlobalMaximumLOD(600);
    th().Step();
    EXPECT_FALSE(c400->activeSelf()); // checked on enable only
    // Switching the component off and on makes it look again: 600 is above 400 but not above 600,
    // so just the last list stays hidden.
    lod->SetEnabled(false);
    lod->SetEnabled(true);
    EXPECT_TRUE(c400->activeSelf());
    EXPECT_FALSE(c600->activeSelf());
}

} // namespace
} // namespace skarn::test
