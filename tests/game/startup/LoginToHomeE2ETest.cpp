// From start-up to the home state on the real host (real time, 30 fps) against the in-process test server's
// default world: real sockets, the push and chat peers, and every module built so far with the placeholders.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/net/http/AuthFilter.h"
#include "framework/net/http/BlockScreenFilter.h"
#include "framework/net/http/HeartBeat.h"
#include "framework/net/http/HttpMgr.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/net/http/InspectFilter.h"
#include "framework/net/http/MaintenanceFilter.h"
#include "framework/res/db/DB.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "game/battle/flow/BattleNetworkController.h"
#include "game/battle/flow/StageService.h"
#include "game/chat/ChatController.h"
#include "game/chat/ChatModel.h"
#include "game/chat/ChatService.h"
#include "game/config/AppDef.h"
#include "game/config/StartupFactories.h"
#include "game/home/ui/HomeState.h"
#include "game/services/PushService.h"
#include "game/skarn/app/SkarnAppFactory.h"
#include "game/social/friends/FriendModel.h"
#include "game/social/leaderboard/LeaderboardModel.h"
#include "game/social/settings/UserSettingModel.h"
#include "game/social/user/UserModel.h"
#include "game/social/user/UserProfileModel.h"
#include "game/social/user/ui/PlayerDetailFrameLogic.h"
#include "game/social/user/ui/PlayerInfoView.h"
#include "game/social/user/ui/PlayerProfileLogic.h"
#include "game/startup/Main.h"
#include "game/startup/login/LoginState.h"
#include "game/ui/UiFind.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/scene/SceneLoad.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/sdk/PushNotificationRecorder.h"
#include "protocol/login.pb.h"
#include "protocol/metadata_features.pb.h"
#include "protocol/stream_push_chat.pb.h"
#include "tests/framework/core/support/Pump.h"
#include "tests/game/startup/RealHostClientFixture.h"
#include "server/TestServer.h"
#include "server/auth/AuthRoutes.h"
#include "server/chat/ChatWorld.h"
#include "server/social/SocialWorld.h"
#include "server/stream/StreamPeerSet.h"
#include "server/world/LoginWorld.h"
#include "tests/support/startup/MissingLog.h"

namespace skarn::test {
namespace {

// Adds paced frames and views of the log and the requests to the real-host fixture. Each test
// prepares the server's world first, then creates the host and starts the client, since the log-in
// reads the world as it finds it. It ends with Quit, RemoveSceneSource and
// StartupFactories::Reset, because scene sources and factories are kept in static state and would
// otherwise reach the next start in the same process.
class LoginToHomeE2ETest : public RealHostClientTest {
protected:
    // Frames paced at 30 a second until the home state, for at most 60 s.
    void RunToHome(eng::Host& host) {
        // Returns at the 60 second limit as well as at home, without saying which, so callers
        // check Active() right after it.
        RunWhile(host, [this] { return Active() != "HomeState"; });
    }
    // Frames at 30 per second while `busy` holds, for at most 60 s: what it waits for comes from the real
    // server's threads.
    template <class Busy>
    void RunWhile(eng::Host& host, Busy busy) {
        const auto start = std::chrono::steady_clock::now();
        long frames = 0;
        while (busy() && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
            // Each frame is due at a time counted from the start, not from the frame before, so a
            // slow frame is caught up and delays do not add up. Multiplying before dividing keeps
            // the rounding under a microsecond: frame 1 is due at 33333 microseconds and frame 90
            // at exactly 3 seconds.
            std::this_thread::sleep_until(start + std::chrono::microseconds(frames * 1000000 / 30));
            host.Run(1);
            ++frames;
        }
    }
    std::string Active() const {
        // Asked from the first frame on, when there may be no application yet. The empty string it
        // then gives equals no state's name, so RunToHome simply goes on.
        const orn::App* app = orn::App::Instance();
        return app != nullptr ? app->GetGameMgr()->GetActiveState().ID() : std::string();
    }
    std::vector<std::string> MissingLogged() {
        // The log listener fills the same list and the client's threads may be logging, so the
        // list is read under its mutex.
        std::lock_guard<std::mutex> lock(logMutex_);
        // The log-in world's car is a table writer's sample row, with no packaged model.
        return MissingIn(log_, "fail to load asset");
    }
    // Copies the paths in the order the server lists its requests. The result is a snapshot, so
    // waiting for a new request means calling this again.
    std::vector<std::string> Paths() const {
        std::vector<std::string> out;
        for (const auto& r : server_->Requests())
            out.push_back(r.path);
        return out;
    }
};

TEST_F(LoginToHomeE2ETest, TheClientReachesHomeWithEveryWaveAndNoSecretInTheLog) {
    eng::Host host(ClientConfig());
    // The id of the scene source that StartClient registered, needed to remove it at the end.
    const std::uint32_t scene = StartClient();
    RunToHome(host);
    ASSERT_EQ(Active(), "HomeState");
    orn::GameMgr& gm = *orn::App::Instance()->GetGameMgr();

    // Every module of the waves, under its class name.
    for (const char* id :
         {"ImgPool", "NotificationCountService", "StageService", "ReportLogsService", "DebugStatsService",
          "GizmosService", "GCService", "LogService", "QRCodeService", "HeartBeat", "PushService",
          "ChatService", "ServerTimeService", "MetadataService", "GlobalSoundService"})
        EXPECT_NE(gm.GetService(id), nullptr) << id;
    for (const char* id :
         {"NotificationModel", "UserModel",        "LoginModel",       "MapModel",
          "MapScheduleModel",  "BattleModel",      "ChestModel",       "RankBattleModel",
          "UserProfileModel",  "FriendModel",      "StoreGoodsModel",  "StoreModel",
          "IapModel",          "LeaderboardModel", "UserSettingModel", "FaqModel",
          "ResourceModel",     "ChatModel",        "HonorChestModel",  "CounterpartTableModel",
          "SysMailModel",      "UserGarageModel",  "UserEconomyModel", "UserInventoryModel",
          "TutorialModel",     "OfferModel",       "AchievementModel", "TopBarModel"})
        EXPECT_NE(gm.GetModel(id), nullptr) << id;
    for (const char* id : {"HomePopupController",
                           "InventoryController",
                           "EconomyController",
                           "UserController",
                           "SelectCountryController",
                           "ChestController",
                           "TutorialController",
                           "GarageController",
                           "UserProfileController",
                           "LeaderboardController",
                           "UserSettingController",
                           "AchievementController",
                           "RankBattleController",
                           "FriendController",
                           "SequenceImageController",
                           "MapScheduleController",
                           "RoomController",
                           "BattleNetworkController",
                           "BattleMessageController",
                           "BattleProcessController",
                           "BattleParticleRendererController",
                           "BattleStageReconnController",
                           "MatchResultController",
                           "StoreController",
                           "TankUpgradeController",
                           "HonorChestController",
                           "SysMailController"})
        EXPECT_NE(gm.GetController(id), nullptr) << id;
    // The stage link is the battle flow's own, not a stand-in.
    EXPECT_NE(dynamic_cast<StageService*>(gm.GetService("StageService")), nullptr);
    // The id alone was checked above. The cast also checks the class, because another controller
    // could be registered under the same id.
    EXPECT_NE(dynamic_cast<BattleNetworkController*>(gm.GetController("BattleNetworkController")), nullptr);
    for (const char* id : {"TopBarView", "BlockScreenView", "HomeView", "RoomView", "MatchResultView"})
        EXPECT_NE(gm.GetView(id), nullptr) << id;
    for (const char* id : {"HomeState", "BattleState", "MatchResultState", "LoginState"})
        EXPECT_NE(gm.GetState(id), nullptr) << id;
    // The home is the home library's, and its screens come from the package.
    EXPECT_NE(dynamic_cast<HomeState*>(gm.GetState("HomeState")), nullptr);
    // HomeState can be active before its screens are up. Running on until they show lets their
    // assets load first, so the list of missing assets below covers them too.
    EXPECT_TRUE(RunUntilHomeShows(host));
    EXPECT_EQ(MissingLogged(), std::vector<std::string>{});

    // The filter chain.
    std::vector<std::string> filters;
    // Follows the Next links from the root, so the names are collected in the order in which the
    // filters are chained.
    for (orn::HttpFilter* f = orn::App::HttpMgr().Router().RootFilter(); f != nullptr; f = f->Next.get()) {
        if (dynamic_cast<orn::InspectFilter*>(f)) filters.push_back("InspectFilter");
        if (dynamic_cast<orn::BlockScreenFilter*>(f)) filters.push_back("BlockScreenFilter");
        if (dynamic_cast<orn::AuthFilter*>(f)) filters.push_back("AuthFilter");
        if (dynamic_cast<orn::MaintenanceFilter*>(f)) filters.push_back("MaintenanceFilter");
    }
    std::vector<std::string> expected = {"BlockScreenFilter", "AuthFilter", "MaintenanceFilter"};
    // InspectFilter belongs to debug builds only and comes first, ahead of the filters that block
    // the screen and sign.
    if (AppDef::IsDebug) expected.insert(expected.begin(), "InspectFilter");
    EXPECT_EQ(filters, expected);

    // The requests, in order, and the user log-in's metadata names.
    const std::vector<std::string> paths = Paths();
    // Gives the index of the first request for a path. A path that was never requested gives
    // paths.size(), which is past every real index, so the count of user log-ins below settles
    // whether that request was made.
    auto at = [&](const std::string& p) { return std::find(paths.begin(), paths.end(), p) - paths.begin(); };
    EXPECT_LT(at("/auth/init"), at("/auth/login/account"));
    EXPECT_LT(at("/auth/login/account"), at("/auth/login/user"));
    const auto users = world_->World().Auth().UserRequests();
    // Exactly one, so a log-in that was quietly repeated fails here, and users[0] below is known
    // to exist.
    ASSERT_EQ(users.size(), 1u);
    std::vector<std::string> names;
    for (const auto& m : users[0].metadatainfo().metadatalist())
        names.push_back(m.name());
    EXPECT_EQ(names, LoginWorld::MetadataNames());
    EXPECT_EQ(gm.GetService<PushService>()->StatusCode(), PushService::ST_LOGGED_IN);
    EXPECT_EQ(gm.GetService<ChatService>()->StatusCode(), ChatService::ST_LOGGED_IN);
    EXPECT_GE(world_->Peers().Push().CountReceived(-10), 1);
    EXPECT_GE(world_->Peers().Chat().CountReceived(-10), 1);
    // Later requests are signed with the session token: one heartbeat now rather than in 60 s.
    auto* beat = gm.GetService<orn::HeartBeat>();
    ASSERT_NE(beat, nullptr);
    beat->Beat();
    auto beaten = [&] {
        // Kept in a local because begin and end must come from the same vector, and every call to
        // Paths() returns a new one.
        const auto p = Paths();
        return std::find(p.begin(), p.end(), "/heartbeat") != p.end();
    };
    // The server records the request on its own threads, so the wait is measured in real time and
    // not in a number of frames.
    orn::testing::PumpWallUntil(beaten, [&] { host.Run(1); });
    // One request carrying the current session token is enough. The loop tests count before at,
    // because at throws for a key that is not in the query.
    bool signedLater = false;
    for (const auto& r : server_->Requests())
        if (r.path != "/auth/init" && r.query.count("stk") && r.query.at("stk") == world_->Tokens().stoken)
            signedLater = true;
    EXPECT_TRUE(signedLater);

    // After that: the push alias, the start lines and the end of the log-in.
    auto* recorder =
        dynamic_cast<eng::sdk::PushNotificationRecorder*>(&eng::sdk::PushNotifications::Current());
    ASSERT_NE(recorder, nullptr);
    const auto alias = recorder->Calls("SetAlias");
    ASSERT_FALSE(alias.empty());
    // Only the last alias has to be the logged-in user's; earlier calls are not ruled out.
    EXPECT_EQ(alias.back().text, "u1");
    EXPECT_EQ(Logged("enter home state, game is ready!"), 1);
    EXPECT_EQ(Logged("login success!"), 1);
    EXPECT_EQ(Logged("destroy login delegate"), 1);
    EXPECT_EQ(orn::GUIMgr::Instance()->GUIFrameMgr().GetFrame("ui_login"), nullptr);

    // A few frames of home: the heartbeat's first request may follow.
    const std::string deviceId = gm.GetState<LoginState>()->User().deviceId;
    // An empty string is found in every line, so without an id the search below would report the
    // whole log.
    ASSERT_FALSE(deviceId.empty());
    host.Quit();
    eng::SceneManager::RemoveSceneSource(scene);
    StartupFactories::Reset();

    const LoginWorldTokens& t = world_->Tokens();
    // Taken after Quit, so the lines written while shutting down are searched too.
    std::lock_guard<std::mutex> lock(logMutex_);
    for (const std::string& line : log_) {
        // The signing secret, the four tokens of the log-in world and the device id must not
        // appear anywhere, not even as part of a longer line.
        for (const std::string& secret : {std::string(kSecret), t.stoken, t.push, t.chat, t.stage, deviceId})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
}

// With the social world's blocks the profile limits, the product texts, the FAQ and the log-in settings are
// in place at home, each block read once and none empty.
TEST_F(LoginToHomeE2ETest, HomeHoldsTheSocialBlocksAndTheLogInSettings) {
    const proto::AuthUserLoginResult reply =
        InstallSocialContent(world_->World(), world_->World().DefaultUserReply());
    // Declared before the host, so at the end of the test the host is destroyed first and the
    // world that answers it afterwards.
    SocialWorld social(*server_, world_->World(), reply);
    eng::Host host(ClientConfig());
    const std::uint32_t scene = StartClient();
    RunToHome(host);
    ASSERT_EQ(Active(), "HomeState");
    orn::GameMgr& gm = *orn::App::Instance()->GetGameMgr();
    auto* profile = gm.GetModel<UserProfileModel>();
    auto* settings = gm.GetModel<UserSettingModel>();
    auto* faq = gm.GetModel<FaqModel>();
    ASSERT_TRUE(profile && settings && faq);
    // The expected values come from the same fixtures that filled the world, so changing a fixture
    // does not mean changing numbers here.
    const proto::ProfileConfig limits = ProfileFixture();
    EXPECT_EQ(profile->SelfDescCharLimit, limits.infocharlimit());
    EXPECT_EQ(profile->ChangeNickNameLimit, limits.changenikenamelimit());
    ASSERT_EQ(profile->LikePrice.size(), 1u);
    EXPECT_EQ(profile->LikePrice[0]->ID, "resource_diamond");
    ASSERT_TRUE(settings->ProdInfo.has_value());
    EXPECT_EQ(settings->ProdInfo->terms(), ProdInfoFixture().terms());
    ASSERT_TRUE(faq->Conf.has_value());
    EXPECT_EQ(faq->Conf->groups_size(), FaqFixture().groups_size());
    ASSERT_TRUE(settings->Setting.has_value());
    EXPECT_EQ(settings->Setting->sound(), "y");
    // The line carries the block's hash, so the count shows that this very version was read, and
    // read once.
    EXPECT_EQ(Logged("rebuild profile:h2-profile"), 1);
    EXPECT_EQ(Logged("rebuild user settings config"), 1);
    EXPECT_EQ(Logged("rebuild faq config"), 1);
    auto* friends = gm.GetModel<FriendModel>();
    auto* boards = gm.GetModel<LeaderboardModel>();
    ASSERT_TRUE(friends && boards);
    EXPECT_EQ(friends->FriendListLimit, FriendFixture().friendslimit());
    ASSERT_NE(boards->Config, nullptr);
    EXPECT_EQ(boards->Config->carratings().title(), LeaderboardFixture().carratings().title());
    EXPECT_EQ(Logged("rebuild FriendConf:h2-friend"), 1);
    // The comma ends the name in the log line, so "friend" cannot match a block whose name merely
    // begins that way.
    for (const char* name : {"profile", "prod_info", "faq", "friend", "leaderboard"})
        EXPECT_EQ(Logged(std::string("refresh metadata with empty data:") + name + ","), 0) << name;
    host.Quit();
    eng::SceneManager::RemoveSceneSource(scene);
    StartupFactories::Reset();
}

// At home the other player's card opens from the packaged template with the social world's profile.
TEST_F(LoginToHomeE2ETest, TheOtherPlayersCardShowsTheWorldsProfileFromThePackage) {
    const proto::AuthUserLoginResult reply =
        InstallSocialContent(world_->World(), world_->World().DefaultUserReply());
    SocialWorld social(*server_, world_->World(), reply);
    proto::UserProfile partner;
    partner.set_uid("u2");
    partner.set_name("Rookie Two");
    partner.set_level(4);
    social.AddPlayer(partner);
    eng::Host host(ClientConfig());
    // The steps of the start are spelled out here, so that the leftover callback can be set before
    // LoadScene sets the client going.
    InstallStartupFactories();
    const std::uint32_t scene = Main::RegisterStartScene();
    // A callback left by an earlier run never reports into this one.
    bool stale = false;
    PlayerProfileLogic::OpenResultCallback = [&](bool) { stale = true; };
    eng::SceneManager::LoadScene(Main::START_SCENE);
    RunToHome(host);
    ASSERT_EQ(Active(), "HomeState");
    // The start has cleared the leftover callback. The check on stale further down shows that it
    // was not called on the way either.
    EXPECT_EQ(PlayerProfileLogic::OpenResultCallback, nullptr);
    ASSERT_TRUE(RunUntilHomeShows(host));
    // A list and not a flag, so that a second report for the same Open would be noticed.
    std::vector<bool> results;
    PlayerProfileLogic::Open("u2", "", [&](bool ok) { results.push_back(ok); });
    orn::GUIFrameMgr& fm = orn::GUIMgr::Instance()->GUIFrameMgr();
    // The frame can exist before its content is loaded, so it counts as shown only in the Ready
    // state.
    const auto shown = [&] {
        orn::GUIFrame* f = fm.GetFrame(PlayerProfileLogic::RES_ID);
        return f != nullptr && f->State() == orn::GUIFrame::FrameState::Ready;
    };
    // Twenty seconds of real time bound the wait, and the frames run unpaced. The assertion after
    // the loop tells success from a timeout.
    const auto start = std::chrono::steady_clock::now();
    while (!shown() && std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
        host.Run(1);
    ASSERT_TRUE(shown());
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_FALSE(stale);
    eng::SceneObject* root = fm.GetFrame(PlayerProfileLogic::RES_ID)->Root();
    auto* name = ui::FindComp<eng::Text>(root, "Top/Player/NickName");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), "Rookie Two");
    EXPECT_EQ(ui::FindComp<eng::Text>(root, "Top/Level")->text(), "Lv.4") << "the packaged text table";
    host.Quit();
    eng::SceneManager::RemoveSceneSource(scene);
    StartupFactories::Reset();
}

// With the chat world's block the chat configuration is in place at home and the chat connection logged in
// to the chat world.
TEST_F(LoginToHomeE2ETest, HomeHoldsTheChatConfiguration) {
    // Attached to the chat peer before the client starts, so that the client's first chat log-in
    // already meets this world.
    ChatWorld chat(world_->Peers().Chat());
    chat.Install(world_->World(), world_->World().DefaultUserReply());
    eng::Host host(ClientConfig());
    const std::uint32_t scene = StartClient();
    RunToHome(host);
    ASSERT_EQ(Active(), "HomeState");
    auto* model = orn::App::Instance()->GetGameMgr()->GetModel<ChatModel>();
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(model->Conf().has_value());
    // Compared with the constant the world itself sends, which shows that the value came over the
    // connection.
    EXPECT_EQ(model->Conf()->messagemaxchars(), ChatWorld::MESSAGE_MAX_CHARS);
    EXPECT_EQ(Logged("refresh metadata with empty data:chat,"), 0);
    // One log-in in all: the chat connection was neither dropped and made again nor opened twice.
    EXPECT_EQ(chat.LogIns(), 1);
    host.Quit();
    eng::SceneManager::RemoveSceneSource(scene);
    StartupFactories::Reset();
}

// The player detail frame opens from the packaged bundle on the own profile of the default world.
TEST_F(LoginToHomeE2ETest, TheOwnPlayerDetailOpensFromThePackagedBundle) {
    // The social world as the default world installs it: the log-in reply's player is in its directory.
    proto::AuthUserLoginResult reply = InstallSocialContent(world_->World(), world_->World().DefaultUserReply());
    SocialWorld social(*server_, world_->World(), reply);
    eng::Host host(ClientConfig());
    const std::uint32_t scene = StartClient();
    RunToHome(host);
    ASSERT_EQ(Active(), "HomeState");
    orn::GUIFrameMgr& fm = Fm();
    const auto* user = orn::App::Instance()->GetGameMgr()->GetModel<UserModel>();
    ASSERT_NE(user, nullptr);
    // Once home shows, open the frame as the top bar's portrait does.
    ASSERT_TRUE(RunUntilHomeShows(host));
    PlayerDetailFrameLogic::Open(user->LocalUid(), false);
    // Opening only begins the load, so the frame and its logic are read once it is ready.
    ASSERT_TRUE(RunUntil(host, [] { return Ready("ui_player_detail"); }));
    auto* logic = dynamic_cast<PlayerDetailFrameLogic*>(fm.GetFrame("ui_player_detail")->Logic());
    ASSERT_NE(logic, nullptr);
    EXPECT_EQ(logic->CurProfile().uid(), user->LocalUid());
    // The frame picks its style from whose profile it shows. The uid passed to Open is the local
    // user's, so the style must be eMyself.
    EXPECT_EQ(logic->InfoView()->CurStyle(), PlayerInfoView::DetailStyle::eMyself);
    // The path is written as two string literals that the compiler joins, so the first must keep
    // its closing slash.
    auto* name = ui::FindComp<eng::Text>(
        fm.GetFrame("ui_player_detail")->Root(),
        "tab_panel/con/con_tab_content/info_content/left_container/player_name_card/info_aligner/name_container/"
        "player_name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), logic->CurProfile().name());
    EXPECT_EQ(Logged("showroom camera did not answer"), 0);
    host.Quit();
    eng::SceneManager::RemoveSceneSource(scene);
    StartupFactories::Reset();
}

// A message waiting in the chat world's outbox is stored and acknowledged by the chat log-in's batch; the first
// listing names its sender from the social world.
TEST_F(LoginToHomeE2ETest, AWaitingChatMessageIsStoredAndAcknowledgedAtLogIn) {
    ChatWorld chat(world_->Peers().Chat());
    proto::AuthUserLoginResult reply = chat.Install(world_->World(), world_->World().DefaultUserReply());
    // The reply goes from one installer to the next, so that a single log-in reply carries both
    // the chat and the social content.
    reply = InstallSocialContent(world_->World(), reply);
    SocialWorld social(*server_, world_->World(), reply);
    proto::UserProfile partner;
    partner.set_uid("u2");
    partner.set_name("Partner Two");
    social.AddPlayer(partner);
    // Queued before the client exists, so it can only be delivered by the batch at log-in. The id
    // is kept to recognise the message in the acknowledgement and in the database.
    const std::int64_t waiting = chat.Push("u1", "u2", "pm", "kept out of the log");
    eng::Host host(ClientConfig());
    const std::uint32_t scene = StartClient();
    RunToHome(host);
    ASSERT_EQ(Active(), "HomeState");
    // The chat log-in's batch runs beside the road, not before it.
    RunWhile(host, [&] {
        // Goes on until the outbox is empty and an acknowledgement frame has been counted; either
        // alone could be seen before the other. After 60 seconds it gives up, and the checks below
        // fail.
        return !chat.Outbox("u1").empty() ||
               world_->Peers().Chat().CountReceived(ChatService::MSG_NEW_MSGS_ACK_CS) == 0;
    });
    EXPECT_TRUE(chat.Outbox("u1").empty());
    // Gathers the ids from all acknowledgement frames, so an id acknowledged twice or one never
    // sent would make the list differ from the single expected entry.
    std::vector<std::int64_t> acked;
    for (const auto& f : world_->Peers().Chat().Received()) {
        if (f.op != ChatService::MSG_NEW_MSGS_ACK_CS) continue;
        proto::CSChatNewMessagesACK ack;
        ASSERT_TRUE(ack.ParseFromString(f.payload));
        acked.insert(acked.end(), ack.ids().begin(), ack.ids().end());
    }
    EXPECT_EQ(acked, (std::vector<std::int64_t>{waiting}));
    EXPECT_EQ(world_->Peers().Chat().CountReceived(ChatService::MSG_NEW_MSGS_ACK_CS), 1);

    std::size_t stored = 0;
    bool read = false;
    // The answer comes later from the database worker, so the callback only notes what it got.
    // stored and read are captured by reference and stay in scope through the wait below. The two
    // values at the end fill the question marks in order: uid, then id.
    orn::App::DB().Read2(
        "SELECT * FROM Message WHERE uid = ? AND id = ?",
        [&](const orn::SqliteException* e, const orn::DataTable& t) {
            EXPECT_EQ(e, nullptr);
            stored = t.Rows().size();
            read = true;
        },
        {std::string("u1"), waiting});
    bool listed = false;
    // Loads the users of the chat list; the sender's name is not in the message itself and has to
    // come from the social world.
    ChatController::GetInstance().InitUsers([&] { listed = true; });
    // The database worker and the social server answer on their threads: a frame count would run out first
    // on a loaded machine.
    ASSERT_TRUE(orn::testing::PumpWallUntil([&] { return read && listed; }, [&] { host.Run(1); }));
    // Exactly one row, so the message was neither lost nor stored a second time.
    EXPECT_EQ(stored, 1u);
    const auto u2 = ChatController::GetInstance().FindUser("u2");
    ASSERT_NE(u2, nullptr);
    EXPECT_EQ(u2->name, "Partner Two");
    EXPECT_EQ(Logged("kept out of the log"), 0);
    host.Quit();
    eng::SceneManager::RemoveSceneSource(scene);
    StartupFactories::Reset();
}

// The start's routing through the world's log-in data: a battle tutorial not done posts the tutorial match, a
// pending match reconnects to it; neither goes home.
TEST_F(LoginToHomeE2ETest, TheWorldsLogInDataRoutesTheStart) {
    struct Case {
        bool match;
        bool battleDone;
        const char* line;
    };
    // The first row leaves the battle tutorial open with no match, so the client posts the
    // tutorial match. The second has that tutorial done and a practice match pending, so it goes
    // back into the match.
    for (const Case& c : {Case{false, false, "post /fte/start_tutorial rt:True"},
                          Case{true, true, "enter practice battle"}}) {
        SCOPED_TRACE(c.line);
        // Each row starts from the default reply again, so nothing set for the first row is
        // carried into the second.
        proto::AuthUserLoginResult reply = world_->World().DefaultUserReply();
        // Changes the value of the "fte_battle" entry the reply already has and leaves the other
        // tutorial flags as the world set them.
        for (auto& e : *reply.mutable_tutorial())
            if (e.key() == "fte_battle") e.set_value(c.battleDone);
        if (c.match) reply.mutable_match()->mutable_match()->set_matchtype("practice");
        world_->World().SetUserReply(reply);
        {
            // The host lives in an inner block, so it is gone before the log and the requests are
            // cleared below. What it logs while closing cannot be counted in the next row.
            eng::Host host(ClientConfig());
            const std::uint32_t scene = StartClient();
            const auto start = std::chrono::steady_clock::now();
            long frames = 0;
            // Waits for the row's own log line, since home is never reached here and RunToHome
            // would use up its whole 60 seconds.
            while (Logged(c.line) == 0 &&
                   std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
                std::this_thread::sleep_until(start + std::chrono::microseconds(frames * 1000000 / 30));
                host.Run(1);
                ++frames;
            }
            EXPECT_EQ(Logged(c.line), 1);
            // The line is logged on these routes too. It marks the end of the start's waiting, not
            // the arrival in HomeState, as the check on Active() below shows.
            EXPECT_EQ(Logged("enter home state, game is ready!"), 1);
            // Home becomes active some frames after it is asked for, so a few more are run to let
            // a wrong switch show itself.
            host.Run(3);
            EXPECT_NE(Active(), "HomeState");
            const auto paths = Paths();
            // The tutorial is requested once in the first row and not at all in the second, where
            // the pending match takes its place.
            EXPECT_EQ(std::count(paths.begin(), paths.end(), std::string(LoginWorld::START_TUTORIAL_PATH)),
                      c.match ? 0 : 1);
            host.Quit();
            eng::SceneManager::RemoveSceneSource(scene);
            StartupFactories::Reset();
        }
        // The listener goes before the list is cleared, so no late line can land in the emptied
        // log. An id of 0 means that none is registered.
        if (logId_ != 0) orn::Logger::RemoveLogListener(logId_);
        logId_ = 0;
        std::lock_guard<std::mutex> lock(logMutex_);
        log_.clear();
        server_->ClearRequests();
    }
}

} // namespace
} // namespace skarn::test
