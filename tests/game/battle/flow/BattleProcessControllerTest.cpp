// The battle process controller's decisions that need no connection: whether the log-in must reconnect,
// the re-entry by match type, the stage address override, the tutorial question and the battle screen image.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/BattleNetworkController.h"
#include "game/battle/stage/BattleProcessController.h"
#include "game/battle/flow/StageService.h"
#include "game/battle/map/NetOptimizeHelper.h"
#include "game/battle/render/BlurEffect.h"
#include "game/battle/ui/MatchResultState.h"
#include "game/config/StartupSeams.h"
#include "game/render/GlobalRenderMgr.h"
#include "game/rooms/CounterpartTableModel.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/render/RenderTexture.h"
#include "platform/engine/render/Shader.h"
#include "platform/engine/scene/Layers.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Texture2D.h"
#include "protocol/login.pb.h"
#include "protocol/match_room.pb.h"
#include "server/content/MatchBuilder.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "tests/support/battle/BattleTables.h"
#include "tests/support/home/RecordingHome.h"

namespace skarn::test {
namespace {

// A login state reduced to its data: the server entry and the user are public members that a test
// fills in before handing the state to GameMgr.
class FakeLoginState : public orn::State, public ILoginStateView {
public:
    std::string ID() const override { return STATE_ID; }
    std::string CurrentSubStateName() const override { return {}; }
    const ServerInfo& Server() const override { return server; }
    const UserInfo& User() const override { return user; }
    ServerInfo server;
    UserInfo user;
};

// The application is not started in the constructor, because tests choose the environment and some
// start it several times. Each test calls Start itself before using the pointers below.
class ProcessControllerTest : public orn::testing::CoreFixture {
protected:
    // The application has to run before the tables, models and controllers are added, since they
    // are registered with its GameMgr. Lines logged during the set-up are cleared at the end, so
    // tests find only their own.
    void Start(const std::string& environment = "production") {
        orn::App::AppConfig conf;
        conf.LogLevel = orn::Logger::LogLevel::Msg;
        conf.Environment = environment;
        orn::App::Start(conf);
        tables = std::make_unique<BattleTables>();
        model = gm().AddModel(std::make_unique<BattleModel>());
        table = gm().AddModel(std::make_unique<CounterpartTableModel>());
        net = gm().AddController(std::make_unique<BattleNetworkController>());
        bpc = gm().AddController(std::make_unique<BattleProcessController>());
        home = gm().AddState(std::make_unique<RecordingHome>());
        th().ClearLines();
    }
    // The application goes first and the tables after it, so nothing in it outlives the tables.
    // Tests that loop have already destroyed it once, so this second call has to be harmless.
    ~ProcessControllerTest() override {
        orn::App::Destroy();
        tables.reset();
    }
    orn::GameMgr& gm() { return orn::App::GameMgr(); }

    std::unique_ptr<BattleTables> tables;
    // This and the pointers below are borrowed from GameMgr. They dangle after App::Destroy until
    // the next Start sets them again.
    BattleModel* model = nullptr;
    CounterpartTableModel* table = nullptr;
    BattleNetworkController* net = nullptr;
    BattleProcessController* bpc = nullptr;
    RecordingHome* home = nullptr;
};

TEST_F(ProcessControllerTest, ReconnectIsNeededForAPendingMatchOrTheBattleTutorialAfterTheAvatarStep) {
    Start();
    struct Case {
        bool status, match, avatar, battle, need;
    };
    // A pending match always needs a reconnect, whatever the tutorial says. Without one, it is
    // needed only when the avatar step is done and the battle step is not: (avatar 1, battle 0)
    // gives true, while (1, 1) and (0, 1) give false. A status without a match inside counts as no
    // match.
    for (const Case& c : {Case{false, false, false, false, false}, Case{true, false, false, false, false},
                          Case{true, true, false, false, true}, Case{true, true, true, true, true},
                          Case{false, false, true, false, true}, Case{false, false, true, true, false},
                          Case{false, false, false, true, false}}) {
        SCOPED_TRACE(std::to_string(c.status) + std::to_string(c.match) + std::to_string(c.avatar) +
                     std::to_string(c.battle));
        proto::AuthUserLoginResult data;
        // Creates the outer status only. The next line also creates the match inside it, which is
        // the part that decides.
        if (c.status) data.mutable_match();
        if (c.match) data.mutable_match()->mutable_match();
        // Both keys are always present, with false for a step not done, so the cases do not cover
        // an entry that is missing altogether.
        for (auto [key, done] : {std::pair{"fte_avatar", c.avatar}, std::pair{"fte_battle", c.battle}}) {
            auto* e = data.add_tutorial();
            e->set_key(key);
            e->set_value(done);
        }
        EXPECT_EQ(bpc->GetIfNeedReconn(data), c.need);
    }
}

// By match type: the table is rebuilt from the room or the group, practice only logs, anything else goes
// home and touches nothing of the match.
TEST_F(ProcessControllerTest, ReentryFollowsTheMatchType) {
    Start();
    struct Case {
        const char* type;
        bool enters;
    };
    for (const Case& c : {Case{"room", true}, Case{"rank", true}, Case{"quick", true}, Case{"practice", true},
                          Case{"x", false}}) {
        SCOPED_TRACE(c.type);
        th().ClearLines();
        // The application is started once for all cases, so the match, the table id and the log
        // are put back before each one.
        model->MatchInfo.reset();
        table->SetCurrentTID("");
        // Opened on purpose: entering a battle must close the gate again, and the unknown type
        // must leave it open. Starting closed would hide the difference.
        net->SetBattleMsgEnable(true);
        // The counter keeps growing over the cases, so only the difference is compared.
        const int homes = home->EnterHomeCalls();
        proto::MatchStatus status;
        status.mutable_match()->set_matchid(std::string("m-") + c.type);
        status.mutable_match()->set_matchtype(c.type);
        status.mutable_match()->set_stageaddr("127.0.0.1:1");
        // Room and group are both filled in every case, so the choice between them can only come
        // from the match type.
        status.mutable_room()->set_rid("r-7");
        status.mutable_group()->set_gid("g-7");
        bpc->HandleReconnectBattle(status);
        EXPECT_EQ(table->MatchType(), c.type);
        // The room id becomes the table id for "room" alone; the other types must not take it
        // although it is there.
        EXPECT_EQ(table->CurrentTID() == "r-7", std::string(c.type) == "room");
        EXPECT_EQ(th().HasLine(eng::LogKind::Info, "enter practice battle"),
                  std::string(c.type) == "practice");
        EXPECT_EQ(th().HasLine(eng::LogKind::Error, "wrong game mode in login data"), !c.enters);
        EXPECT_EQ(home->EnterHomeCalls(), homes + (c.enters ? 0 : 1));
        if (c.enters) EXPECT_TRUE(bpc->Reconnected());
        EXPECT_EQ(net->BattleMsgEnable(), !c.enters);
        // The match is stored only when it is entered. For "x" the model keeps the null set above,
        // though the type has already reached the table.
        EXPECT_EQ(model->MatchInfo != nullptr && model->MatchInfo->matchid() == std::string("m-") + c.type,
                  c.enters);
    }
}

// The server entry's stage address replaces the match's only in development.
TEST_F(ProcessControllerTest, TheStageUrlOverridesOnlyInDevelopment) {
    // Every environment gets a freshly started application, because the environment is part of its
    // start configuration.
    for (const char* env : {"development", "production", "test"}) {
        SCOPED_TRACE(env);
        Start(env);
        auto* stage = gm().AddService(std::make_unique<StageService>());
        auto login = std::make_unique<FakeLoginState>();
        // The address is set before the state is moved into GameMgr, after which the local pointer
        // is empty.
        login->server.stageurl = "127.0.0.1:2";
        gm().AddState(std::move(login));
        proto::MatchInfo m;
        m.set_matchid("m-1");
        m.set_stageaddr("127.0.0.1:3");
        // Preparing the battle takes the address from the stored match, so the match has to be in
        // the model first.
        model->UpdateMatchInfo(m);
        bpc->PrepareBattleAndStart();
        const bool dev = std::string(env) == "development";
        // The two addresses differ in the port only: 2 from the server entry and 3 from the match.
        // Outside development the entry's address is ignored with a warning, not silently.
        EXPECT_EQ(stage->ServerUrl(), dev ? "127.0.0.1:2" : "127.0.0.1:3");
        EXPECT_EQ(th().HasLine(eng::LogKind::Warning, "stageurl ignored outside development"), !dev);
        // Same order as in the destructor, so that the next Start finds neither an application nor
        // old tables.
        orn::App::Destroy();
        tables.reset();
    }
}

TEST_F(ProcessControllerTest, ATutorialMatchIsOneOnTheTutorialMap) {
    Start();
    // Without map data the answer is false, so the question may be asked before any match is
    // loaded.
    EXPECT_FALSE(bpc->IsTutorialMatch());
    for (const char* map : {BattleTables::MAP_ID, BattleTables::TUTORIAL_MAP_ID}) {
        auto m = MatchBuilder::Standard().LocalPlayer(1).Build();
        m.mutable_matchinfo()->set_mapid(map);
        // Both settings are static, so they outlast a pass. They are set from this match before
        // its map data is read, otherwise the second map would be read with the first one's
        // values.
        NetOptimizeHelper::SetMapId(map);
        NetOptimizeHelper::SetGridInfo(GridInfo(m.matchinfo().grid()));
        model->UpdateMapData(BattleMapData::Deserialize(m.matchinfo()));
        ASSERT_NE(model->MapData, nullptr) << map;
        EXPECT_EQ(bpc->IsTutorialMatch(), std::string(map) == BattleTables::TUTORIAL_MAP_ID);
    }
}

TEST_F(ProcessControllerTest, TheScreenImageIsABlurredRenderOfTheSceneCameraWithoutTheInterface) {
    Start();
    eng::SceneObject* rig = eng::SceneObject::Create("rig");
    // Placed under a parent and away from the origin, so the test can tell whether the snapshot
    // camera took over both the parent and the local position.
    eng::SceneObject* camObj = eng::SceneObject::Create("scene_camera", rig->transform());
    camObj->SetTag("MainCamera");
    camObj->transform()->SetLocalPosition({1, 20, -5});
    auto* scene = camObj->AddComponent<eng::Camera>();
    scene->SetAspect(16.0f / 9.0f);
    scene->fieldOfView = 40;
    scene->nearClipPlane = 0.5f;
    scene->farClipPlane = 300;
    const std::uint32_t ui = eng::LayerMask::GetMask({"UI"});
    ASSERT_NE(ui, 0u);
    // All 32 bits are set, so the expected mask is simply every layer without the interface bits.
    scene->cullingMask = 0xffffffffu;
    gm().SceneMgr().Camera().SetEngineCamera(scene);
    auto screen = std::make_shared<eng::RenderTexture>(8, 8);
    // Some other target is active beforehand. Taking the image switches targets, and this one must
    // be active again afterwards.
    eng::RenderTexture::SetActive(screen);
    int called = 0;
    // Rendering happens within this call, the rest on the next step: the camera has rendered once
    // when the call returns, but the callback has not run yet.
    bpc->TakeBattleScreenSnapshot([&] { ++called; });
    eng::SceneObject* shot = eng::SceneObject::Find(BattleProcessController::SNAPSHOT_CAMERA);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->transform()->parent(), rig->transform());
    auto* cam = shot->GetComponent<eng::Camera>();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->cullingMask, 0xffffffffu & ~ui);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 40);
    EXPECT_FLOAT_EQ(cam->nearClipPlane, 0.5f);
    EXPECT_FLOAT_EQ(cam->farClipPlane, 300);
    EXPECT_FLOAT_EQ(cam->aspect(), 16.0f / 9.0f);
    EXPECT_EQ(shot->transform()->localPosition(), camObj->transform()->localPosition());
    EXPECT_EQ(cam->renderCount(), 1);
    auto* blur = shot->GetComponent<BlurEffect>();
    ASSERT_NE(blur, nullptr);
    EXPECT_EQ(blur->downsample, 1);
    EXPECT_EQ(blur->blurIterations, 3);
    EXPECT_FLOAT_EQ(blur->blurSpread, 0.6f);
    EXPECT_EQ(blur->shaderName, "Orn/PostFx/BlurEffectConeTap");
    EXPECT_EQ(called, 0);
    th().Step();
    EXPECT_EQ(called, 1);
    ASSERT_NE(model->BattleScreenSnapshot, nullptr);
    // The width is 1024 and the height follows from the camera's aspect: 1024 divided by 16/9 is
    // 576.
    EXPECT_EQ(model->BattleScreenSnapshot->width(), 1024);
    EXPECT_EQ(model->BattleScreenSnapshot->height(), 576);
    EXPECT_EQ(model->BattleScreenSnapshot->format(), eng::TextureFormat::RGB24);
    EXPECT_EQ(eng::RenderTexture::active(), screen);
    // The snapshot camera stays as an object but is switched off, so it does not go on rendering.
    // The temporary textures must all be given back as well.
    EXPECT_FALSE(shot->activeSelf());
    EXPECT_EQ(eng::RenderTexture::temporaryCount(), 0);
}

TEST_F(ProcessControllerTest, TheScreenImageIsNotFinishedOnceTheControllerIsGone) {
    Start();
    eng::SceneObject* camObj = eng::SceneObject::Create("scene_camera");
    camObj->SetTag("MainCamera");
    auto* scene = camObj->AddComponent<eng::Camera>();
    scene->SetAspect(0.5f);
    gm().SceneMgr().Camera().SetEngineCamera(scene);
    int called = 0;
    bpc->TakeBattleScreenSnapshot([&] { ++called; });
    // Removed between the render and the step that would finish the image. The pending work must
    // notice this and neither call back nor store anything in the model, which is still alive.
    gm().RemoveController(bpc);
    // One step was enough to finish the image in the test above, so two leave no doubt that it was
    // dropped rather than late.
    th().Step(2);
    EXPECT_EQ(called, 0);
    EXPECT_EQ(model->BattleScreenSnapshot, nullptr);
    // Even an abandoned image must give back its temporary textures.
    EXPECT_EQ(eng::RenderTexture::temporaryCount(), 0);
}

// A match over found through the reconnection path leaves at once: the shader level back to the profile's
// when it differs, the render stage left, and the result state entered although its screen cannot load.
TEST_F(ProcessControllerTest, LeavingTheBattleRestoresTheShaderLevelLeavesTheStageAndEntersTheResult) {
    struct Case {
        int profileLod, globalLod;
        bool reset;
    };
    // In the first row the global level of 600 differs from the profile's 300 and is put back. In
    // the second both are 300, so nothing is reset and the log line must be absent.
    for (const Case& c : {Case{300, 600, true}, Case{300, 300, false}}) {
        SCOPED_TRACE(c.globalLod);
        Start();
        gm().AddState(std::make_unique<MatchResultState>());
        gm().SceneMgr().SetRenderMgr(std::make_unique<GlobalRenderMgr>());
        auto* render = gm().SceneMgr().GetRenderMgr<GlobalRenderMgr>();
        ASSERT_NE(render, nullptr);
        ASSERT_NE(render->PerformanceMgr(), nullptr);
        proto::PerformanceProfile profile;
        profile.set_shaderlod(c.profileLod);
        render->PerformanceMgr()->SetPerformanceProfile(profile);
        // Enters the render stage, so that there is one to leave when the event arrives.
        render->EnterStage("battle");
        // Set after the profile and the stage, so the level seen at the exit is the one from the
        // case whatever those two calls did to it.
        eng::Shader::SetGlobalMaximumLOD(c.globalLod);
        // This single event starts the whole exit; no battle was entered through the controller
        // before it.
        gm().EventMgr().EmitEvent(orn::GeneralEvent("GameGeneralEvents.MATCH_RT_AND_RD"));
        // The result state's preload reports its missing screen at its third poll.
        th().Step(5);
        EXPECT_TRUE(th().HasLine(eng::LogKind::Info, "exit battle"));
        // The level ends at the profile's value in both rows, so only the log line tells a reset
        // from no change.
        EXPECT_EQ(eng::Shader::globalMaximumLOD(), c.profileLod);
        EXPECT_EQ(th().HasLine(eng::LogKind::Info, "reset bt shader lod"), c.reset);
        EXPECT_EQ(render->CurStage(), "");
        EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "preload match result state failed"));
        // The failed preload is reported but does not hold back the change of state, so the player
        // is not left in a battle that is over.
        EXPECT_EQ(gm().GetActiveState().ID(), "MatchResultState");
        orn::App::Destroy();
        tables.reset();
    }
}

} // namespace
} // namespace skarn::test
