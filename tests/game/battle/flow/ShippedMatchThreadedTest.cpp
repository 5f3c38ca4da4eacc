// A quick match on shipped content only: the real host (real time, 30 fps) over the client package built from
// its shipped description, the client's own template registrations, and the in-process test server's default
// world with its battle content and scripted stage peer. From home, the match loads through
// "pools > sounds > stage > ui" to 100 % with every actor built from a shipped template, then plays (the
// scripted kill and respawn, the goal blinking camp A's goal) to the result and back home.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEventListener.h"
#include "framework/core/scene/AnimationEvents.h"
#include "framework/core/scene/GameCamera.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/battle/flow/ActorTypeDef.h"
#include "game/battle/actors/GoalComp.h"
#include "game/battle/actors/GrassComp.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/scene/SingleGoLoader.h"
#include "game/battle/cameras/BattleCameraShakeMgr.h"
#include "game/battle/cameras/BattleConstraintedSquintCameraAI.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/stage/BattleState.h"
#include "game/battle/flow/IBattleStage.h"
#include "game/battle/render/BattleMaterialFieldControl.h"
#include "game/battle/render/BattleRenderMgr.h"
#include "game/battle/render/BattleTransparentControl.h"
#include "game/battle/actors/HeroSkillInstructorComp.h"
#include "game/battle/actors/TankInstructorComp.h"
#include "game/battle/ui/BattleTemplates.h"
#include "game/config/StartupFactories.h"
#include "game/rooms/RoomController.h"
#include "game/skarn/app/SkarnAppFactory.h"
#include "game/startup/Main.h"
#include "game/tools/mkpackage/lib/MkPackage.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/log/Log.h"
#include "platform/engine/scene/SceneLoad.h"
#include "server/TestServer.h"
#include "server/battle/BattleContent.h"
#include "server/battle/BattleWorld.h"
#include "server/stage/StageMatchPeer.h"
#include "server/stream/StreamPeerSet.h"
#include "server/world/LoginWorld.h"
#include "tests/game/battle/flow/ResultContinue.h"
#include "tests/support/battle/BattleTables.h"

namespace skarn::test {
namespace {

namespace fs = std::filesystem;
using GGE = orn::GameGeneralEvents;

constexpr const char* kSecret = "0123456789abcdef0123456789abcdef0123456789abcdef";
constexpr int kRunSeconds = 90;

// Log texts that mean a template, asset, bundle or scene the match asked for was not there.
constexpr const char* kMissing[] = {
    "load go is null",     "load param is invalid",  "unknown template",       "no bundle for",
    "can not find bundle", "not in local file",      "no valid bundle",        "load avatar",
    "no avatar for tank",  "battle loading stalled", "scene build failed",     "unknown component type",
    "cannot build tank",   "bad resource name",      "bad map element params", "car appearance without",
    "asset not found",     "load asset failed"};

class Heard {
public:
    void On(const orn::Event& e) {
        names.push_back(e.Name());
        if (const auto* g = dynamic_cast<const orn::GeneralEvent*>(&e))
            if (const float* v = std::any_cast<float>(&g->body)) percents.push_back(*v);
    }
    int Count(std::string_view n) const {
        return static_cast<int>(std::count(names.begin(), names.end(), n));
    }
    std::vector<std::string> names;
    std::vector<float> percents;
};

// The count-down frame's clip events: the numbers it blinks and its end signals.
class ClipHearer : public eng::Tracked {
    ORN_ANIM_EVENT_METHODS(ClipHearer, eng::Tracked, (OnBlink)(OnEnd))
public:
    void OnBlink(int n) { blinks += (blinks.empty() ? "" : " ") + std::to_string(n); }
    void OnEnd() { ++ends; }
    std::string blinks;
    int ends = 0;
};

class ShippedMatchThreadedTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("skarn_shipped_match_" + std::to_string(::getpid()) + "_" +
                 std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(root_ / "data/resources");
        TestServerConfig sc;
        sc.secret = kSecret;
        server_ = std::make_unique<TestServer>(sc);
        ASSERT_TRUE(server_->Start());
        // The default world as the test server's command line builds it.
        world_ = std::make_unique<LoginWorldHost>(*server_);
        ASSERT_TRUE(world_->Start());
        BattleWorldConfig bc;
        bc.stageToken = world_->Tokens().stage;
        bc.regularSeconds = 6; // the scripted kill, respawn and goal all fall inside
        bc.startAnimSeconds = 0.5f;
        bc.countdownSeconds = 0.5f;
        bc.startDelayMs = 200;
        InstallBattleContent(world_->World(), {bc.regularSeconds, bc.startAnimSeconds, bc.countdownSeconds});
        battle_ = std::make_unique<BattleWorld>(*server_, &world_->Peers().Push(), bc);
        ASSERT_TRUE(battle_->Start());
        // Home's other asks, whose answers this test does not look at: empty, as no world of theirs is here.
        for (const char* path : {"/rank_battle/userdata", "/chest/userdata", "/achievement/count", "/sysmail/list"})
            server_->Route("GET", path, Reply::Code(0));
        std::ofstream(root_ / "data/resources/config.txt")
            << "http_server=" << server_->HttpUrl() << "\nsecret=" << kSecret
            << "\nenvironment=production\nauthenticator=device\nota=false\nhttps_certs_pro=false\n";
    }
    void TearDown() override {
        if (battle_) battle_->Stop();
        battle_.reset();
        world_.reset();
        if (server_) server_->Stop();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    orn::GameMgr& Gm() { return *orn::App::Instance()->GetGameMgr(); }
    std::string Active() const {
        const orn::App* app = orn::App::Instance();
        return app != nullptr ? app->GetGameMgr()->GetActiveState().ID() : std::string();
    }
    bool RunUntil(eng::Host& host, const std::function<bool()>& pred) {
        while (!pred()) {
            if (std::chrono::steady_clock::now() - start_ > std::chrono::seconds(kRunSeconds)) return false;
            std::this_thread::sleep_until(start_ + std::chrono::microseconds(frames_ * 1000000 / 30));
            host.Run(1);
            ++frames_;
        }
        return true;
    }
    std::vector<std::string> Lines(eng::LogKind atLeast) {
        std::lock_guard<std::mutex> lock(logMutex_);
        std::vector<std::string> out;
        for (const auto& l : log_)
            if (l.kind >= atLeast) out.push_back(l.text);
        return out;
    }
    std::size_t LogSize() {
        std::lock_guard<std::mutex> lock(logMutex_);
        return log_.size();
    }
    std::vector<std::string> ErrorsFrom(std::size_t at) {
        std::lock_guard<std::mutex> lock(logMutex_);
        std::vector<std::string> out;
        for (std::size_t i = at; i < log_.size(); ++i)
            if (log_[i].kind >= eng::LogKind::Error) out.push_back(log_[i].text);
        return out;
    }
    // The warnings and errors that name something missing.
    std::vector<std::string> Missing() {
        std::vector<std::string> out;
        for (const std::string& l : Lines(eng::LogKind::Warning))
            for (const char* m : kMissing)
                if (l.find(m) != std::string::npos) out.push_back(l);
        return out;
    }
    int Posts(const std::string& path) const {
        int n = 0;
        for (const auto& r : server_->Requests())
            n += r.path == path;
        return n;
    }
    void Listen(bool on) {
        for (std::string_view n :
             {GGE::MATCH_GROUP_CREATE_SUCCESS, GGE::MATCH_ACTIVATED, GGE::MATCH_LOADING_PERCENT}) {
            const orn::EventMgr::EventHandler h(&heard_, &Heard::On);
            if (on)
                Gm().EventMgr().RegisterHandler(n, h);
            else
                Gm().EventMgr().UnRegisterHandler(n, h);
        }
    }

    fs::path root_;
    std::unique_ptr<TestServer> server_;
    std::unique_ptr<LoginWorldHost> world_;
    std::unique_ptr<BattleWorld> battle_;
    std::chrono::steady_clock::time_point start_;
    long frames_ = 0;
    Heard heard_;
    std::mutex logMutex_;
    std::vector<eng::LogLine> log_;
};

TEST_F(ShippedMatchThreadedTest, AQuickMatchLoadsFromTheShippedPackageToFullAndPlaysToTheResult) {
    // The client package as the build makes it, from the shipped description.
    const std::string pkg = (root_ / "skarn.pkg").string();
    std::string err;
    ASSERT_TRUE(BuildPackage(std::string(ORN_SOURCE_DIR) + "/res/package/package.json", pkg, err)) << err;
    eng::HostConfig cfg;
    cfg.rootDir = root_.string();
    cfg.packageArchive = pkg;
    cfg.fps = 30;
    cfg.realtime = true;
    eng::Host host(cfg);
    const auto sub = host.log().Subscribe([this](const eng::LogLine& l) {
        std::lock_guard<std::mutex> lock(logMutex_);
        log_.push_back(l);
    });
    InstallStartupFactories();
    const std::uint32_t scene = Main::RegisterStartScene();
    eng::SceneManager::LoadScene(Main::START_SCENE);
    start_ = std::chrono::steady_clock::now();
    ClipHearer clips;
    auto blinkListener = std::make_shared<orn::AnimationEventListener>(&clips, "OnBlink");
    auto endListener = std::make_shared<orn::AnimationEventListener>(&clips, "OnEnd");
    orn::AnimationEventDispatcher::Instance().Register(
        orn::AnimationEvents::BATTLE_START_COUNTDOWN_ANIM_BLINK, blinkListener);
    orn::AnimationEventDispatcher::Instance().Register(orn::AnimationEvents::BATTLE_END_ANIM_END,
                                                       endListener);
    ASSERT_TRUE(RunUntil(host, [&] { return Active() == "HomeState"; })) << "log-in";

    // The quick match, as the home screen's match button asks for it.
    const std::size_t fromHome = LogSize();
    Listen(true);
    auto* rooms = Gm().GetController<RoomController>();
    ASSERT_NE(rooms, nullptr);
    rooms->PostCreateMatchGroup("tank_a", "quick");
    ASSERT_TRUE(RunUntil(host, [&] { return heard_.Count(GGE::MATCH_GROUP_CREATE_SUCCESS) == 1; }))
        << "group";
    rooms->PostStartMatching("game_mode_football", "quick");
    ASSERT_TRUE(RunUntil(host, [&] { return Active() == "BattleState"; })) << "match log-in";
    auto* state = Gm().GetState<BattleState>();
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(RunUntil(host, [&] { return state->CurSubState() == BattleState::SubState::Normal; }))
        << "loading stopped in " << ToString(state->CurSubState()) << " at " << state->lastLoadingPercent();

    // The percent rose strictly to exactly 100, and nothing the match asked for was missing.
    ASSERT_FALSE(heard_.percents.empty());
    EXPECT_TRUE(std::adjacent_find(heard_.percents.begin(), heard_.percents.end(),
                                   [](float a, float b) { return !(a < b); }) == heard_.percents.end());
    EXPECT_FLOAT_EQ(heard_.percents.back(), 100.0f);
    EXPECT_TRUE(state->SndLoaded());
    EXPECT_FALSE(state->SoundCues().empty());
    EXPECT_EQ(Missing(), std::vector<std::string>{});

    // Every actor stands on a copy of a shipped template: six tanks with their drivers, the ball and the map
    // elements the kit's layout makes actors for.
    const std::vector<std::string> shipped = BattleTemplates::Names();
    const std::set<std::string> names(shipped.begin(), shipped.end());
    int tanks = 0, drivers = 0, rings = 0, guides = 0, balls = 0, elements = 0, grass = 0;
    IBattleStage* stage = BattleHelper::Stage();
    ASSERT_NE(stage, nullptr);
    ASSERT_NE(stage->BattleRenderMgr(), nullptr);
    for (const auto& a : Gm().SceneMgr().Actors()) {
        const std::string type = a->Type().value_or(std::string());
        SCOPED_TRACE(type + " " + a->ID());
        const auto* loader = dynamic_cast<const SingleGoLoader*>(&a->Loader());
        if (loader == nullptr) continue;
        EXPECT_NE(a->Go(), nullptr);
        EXPECT_TRUE(names.contains(loader->ResName())) << loader->ResName();
        // Grass fades through the stage's transparency control, on the match's shared variants.
        if (auto* g = a->CompMgr().GetComp<GrassComp>()) {
            ++grass;
            BattleTransparentControl* fade = g->AlphaControl() ? g->AlphaControl()->Transparency() : nullptr;
            ASSERT_NE(fade, nullptr) << "the stand-in fader";
            EXPECT_EQ(fade->Config().MaterialMgr, &stage->BattleRenderMgr()->MaterialMgr());
        }
        if (type == "tank") {
            ++tanks;
            const auto* p = a->CompMgr().GetComp<PlayerComp>();
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(p->IsReady());
            drivers += p->AvatarLoaded();
            const auto* ring = a->CompMgr().GetComp<TankInstructorComp>();
            ASSERT_NE(ring, nullptr);
            rings += ring->Root() != nullptr;
            // The local tank's aiming guide has its template and shows nothing until a skill is aimed.
            if (const auto* aim = a->CompMgr().GetComp<HeroSkillInstructorComp>()) {
                ++guides;
                EXPECT_NE(aim->Get(HeroSkillInstructorComp::Part::Root), nullptr);
                EXPECT_FALSE(aim->GetActive());
                const eng::SceneObject* shown = aim->Get(HeroSkillInstructorComp::Part::Instructor);
                EXPECT_TRUE(shown != nullptr && !shown->activeSelf());
            }
        } else if (type == "ball") {
            ++balls;
        } else if (type == ActorTypeDef::MAP_ELEMENT_DESTRUCTIBLE ||
                   type == ActorTypeDef::MAP_ELEMENT_IMPORTAL) {
            ++elements;
        }
    }
    EXPECT_EQ(tanks, 6);
    EXPECT_EQ(drivers, 6);
    EXPECT_EQ(rings, 6);
    EXPECT_EQ(guides, 1);
    EXPECT_EQ(balls, 1);
    // Walls (4), bases (2), grass (1) and goals (2) of the layout; "me_box" is of a type that makes no actor.
    EXPECT_EQ(elements, 9);
    EXPECT_EQ(grass, 1);

    // The match plays: the scripted goal counts, the end animation leads to the result and home again.
    auto* model = Gm().GetModel<BattleModel>();
    ASSERT_NE(model, nullptr);
    // The hurt bot, looked up each frame: the stage and its actors go with the battle state.
    auto hurt = [&]() -> PlayerComp* {
        orn::Actor* a = Active() == "BattleState" ? Gm().SceneMgr().GetActor(BattleWorld::HURT_BOT) : nullptr;
        return a != nullptr ? a->CompMgr().GetComp<PlayerComp>() : nullptr;
    };
    ASSERT_NE(hurt(), nullptr);
    // Camp A's goal blinks when camp B scores.
    auto goalBlinks = [&](std::int32_t camp) {
        int n = 0;
        if (Active() == "BattleState")
            for (const auto& a : Gm().SceneMgr().Actors())
                if (const auto* g = a->CompMgr().GetComp<GoalComp>(); g != nullptr && g->Param().camp == camp)
                    n += g->FieldControl() != nullptr ? g->FieldControl()->BlinkCount() : 0;
        return n;
    };
    bool died = false, respawned = false;
    int blinksA = 0, blinksB = 0;
    // The main camera follows at the server's configured height, with the shipped shake presets loaded.
    bool mainFollowed = false, presetsLoaded = false;
    ASSERT_TRUE(RunUntil(host, [&] {
        if (Active() == "BattleState")
            if (auto* main = Gm().SceneMgr().Camera().GetCameraAI<BattleConstraintedSquintCameraAI>()) {
                presetsLoaded = presetsLoaded || (main->ShakeMgr() != nullptr && main->ShakeMgr()->IsReady());
                const float y = Gm().SceneMgr().Camera().Position().y;
                mainFollowed =
                    mainFollowed || (main->Enabled() && std::fabs(y - 20 - main->Offset().y) < 1e-3f);
            }
        if (PlayerComp* p = hurt()) {
            died = died || p->IsDead();
            respawned = respawned || (died && !p->IsDead());
        }
        blinksA = std::max(blinksA, goalBlinks(1));
        blinksB = std::max(blinksB, goalBlinks(2));
        return Active() == "MatchResultState";
    })) << "result";
    EXPECT_TRUE(presetsLoaded) << "camera_data_base.asset from the shipped battle bundle";
    EXPECT_TRUE(mainFollowed) << "the test server's camera_conf";
    EXPECT_TRUE(died) << "the scripted kill";
    EXPECT_TRUE(respawned) << "the respawn after the cool-down";
    EXPECT_EQ(blinksA, 1);
    EXPECT_EQ(blinksB, 0);
    // The shipped count-down frame blinked its numbers before regular play and signalled its end clip once.
    EXPECT_EQ(clips.blinks, "3 2 1 0");
    EXPECT_EQ(clips.ends, 1);
    orn::AnimationEventDispatcher::Instance().UnRegister(
        orn::AnimationEvents::BATTLE_START_COUNTDOWN_ANIM_BLINK, blinkListener);
    orn::AnimationEventDispatcher::Instance().UnRegister(orn::AnimationEvents::BATTLE_END_ANIM_END,
                                                         endListener);
    EXPECT_TRUE(battle_->MatchOver());
    EXPECT_EQ(model->Camp2BallScore, 1);
    EXPECT_EQ(Posts("/match/result"), 1);
    ASSERT_TRUE(RunUntil(host, [&] {
        PressResultContinue();
        return Active() == "HomeState";
    })) << "home after the match at the result's continue";
    // Of the result screen's rows only the user's own (a real player) asked for a profile.
    EXPECT_EQ(Posts("/user/profile"), 1);
    EXPECT_EQ(heard_.Count(GGE::MATCH_ACTIVATED), 1);
    EXPECT_TRUE(battle_->Peer().Violations().empty());
    EXPECT_EQ(Missing(), std::vector<std::string>{});

    EXPECT_EQ(ErrorsFrom(fromHome), std::vector<std::string>{}) << "the match logs no error";
    Listen(false);
    host.log().Unsubscribe(sub);
    host.Quit();
    eng::SceneManager::RemoveSceneSource(scene);
    StartupFactories::Reset();
}

} // namespace
} // namespace skarn::test
