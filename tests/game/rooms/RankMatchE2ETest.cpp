// A ranked match from the log-in to the hand-over to the battle, on the real host (real time, 30 fps) against
// the in-process test server: the default log-in world with its push peer, and the rooms world on the same
// server and push connection. The home screen is the shipped one; the popup's Battle opens the shipped garage,
// whose OK creates the group; the battle flow's part (EnterBattle and its continuation) is played by the
// fixture.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/ui/frames/GUIFrameLayer.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "framework/ui/text/Localization.h"
#include "game/battle/flow/BattleModel.h"
#include "game/config/StartupFactories.h"
#include "game/garage/ui/GarageFrameLogic.h"
#include "game/rooms/CounterpartTableModel.h"
#include "game/rooms/MapScheduleModel.h"
#include "game/rooms/RoomController.h"
#include "game/rooms/RoomSeams.h"
#include "game/rooms/ui/GameModePopupFrameLogic.h"
#include "game/rooms/ui/MatchRoomFrameLogic.h"
#include "game/rooms/ui/MatchRoomOpItem.h"
#include "game/rooms/ui/MatchRoomPlayerItem.h"
#include "game/rooms/ui/RoomView.h"
#include "game/skarn/app/SkarnAppFactory.h"
#include "game/startup/Main.h"
#include "game/tools/mkpackage/lib/MkPackage.h"
#include "game/ui/CommonDialog.h"
#include "game/ui/UiFind.h"
#include "platform/engine/assets/TemplateCatalog.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/scene/SceneLoad.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "protocol/login.pb.h"
#include "protocol/match_room.pb.h"
#include "protocol/metadata_features.pb.h"
#include "protocol/metadata_tables.pb.h"
#include "server/TestServer.h"
#include "server/content/TableBlobWriter.h"
#include "server/metadata/MetadataRoutes.h"
#include "server/rooms/RoomsWorld.h"
#include "server/world/LoginWorld.h"
#include "tests/support/uikit/Tpl.h"

namespace skarn::test {
namespace {

namespace fs = std::filesystem;
using FS = orn::GUIFrame::FrameState;
using GGE = orn::GameGeneralEvents;

// Starts the whole application in a real host and plays a ranked match through taps, HTTP answers
// and pushes. SetUp prepares what start-up reads before a host exists: the server worlds, the
// blobs, the config file and the package. LogInAndOpenTheLobby then takes both tests to a room
// with two members and leaves the room logic, match button and group id in the fixture. From there
// each test taps the button, lets RunUntil advance the frames, and compares events, request paths
// and pushes. End has to run while the host still lives.
constexpr const char* kSecret = "0123456789abcdef0123456789abcdef0123456789abcdef";

// Keeps the names of the events it is registered for in order of arrival, so a test can require
// that one came exactly once.
class Heard {
public:
    void On(const orn::Event& e) { names.push_back(e.Name()); }
    std::vector<std::string> names;
    int Count(std::string_view n) const { return static_cast<int>(std::count(names.begin(), names.end(), n)); }
};

// The shipped description, with absolute sources.
std::string PackageDescription() {
    // The package is built from a copy of the description in a temporary folder, where the
    // relative sources would lead nowhere.
    const std::string src = std::string(ORN_SOURCE_DIR) + "/res/package/";
    std::ifstream in(src + "package.json");
    std::stringstream ss;
    ss << in.rdbuf();
    std::string d = ss.str();
    // Changes the first match only, and leaves the text as it is when there is none.
    auto replace = [&](const std::string& from, const std::string& to) {
        const std::size_t at = d.find(from);
        if (at != std::string::npos) d.replace(at, from.size(), to);
    };
    replace("\"file\": \"festring.txt\"", "\"file\": \"" + src + "festring.txt\"");
    replace("\"config\": \"../", "\"config\": \"" + src + "../");
    replace("\"database\": \"../", "\"database\": \"" + src + "../");
    // Every packaged image is a file beside the description.
    const std::string image = "\"file\": \"images/";
    // The inserted path goes behind the 9 characters of "file": " including the opening quote. A
    // changed entry no longer matches the pattern, so searching on from at + 1 finds the next
    // image and the loop ends.
    for (std::size_t at = d.find(image); at != std::string::npos; at = d.find(image, at + 1))
        d.insert(at + 9, src);
    return d;
}

// The world's map tables, with map 0 in game mode 0 and, for that mode, map 0 on the whole week.
std::string MapConfWithSchedule() {
    proto::MapConfResp conf;
    // Starting from the world's own payload keeps the other tables as they are; only the two named
    // below are replaced.
    conf.ParseFromString(MapConfPayload());
    for (auto& t : *conf.mutable_mapconflist()) {
        if (t.name() == "game_mode") {
            // Without banner art: the home screen's banner keeps its default image, which takes the tap.
            auto row = TableBlobWriter::FullRow("game_mode", 0);
            // Index 3 selects the string alternative of the value, so the cell holds an empty text
            // and not a number.
            for (const char* art : {"home_bg", "home_icon", "home_banner"})
                row[art] = TableValue(std::in_place_index<3>, std::string());
            // The table is replaced by a blob with this single row; its other rows are gone.
            t.set_data(TableBlobWriter::fromSchema("game_mode").row(row).bytes());
            continue;
        }
        if (t.name() != "map_list") continue;
        auto row = TableBlobWriter::FullRow("map_list", 0);
        // The names have to agree with the schedule entry added below: map_list_0 belongs to
        // game_mode_0 in both places.
        row["game_mode"] = TableValue(std::in_place_index<3>, std::string("game_mode_0"));
        row["bgm_config"] = TableValue(std::in_place_index<3>, std::string(R"({"name":"bgm_0","loop":true})"));
        t.set_data(TableBlobWriter::fromSchema("map_list").row(row).bytes());
    }
    auto* s = conf.add_schedulelist();
    s->set_matchmode("game_mode_0");
    auto* item = s->add_items();
    item->set_mapid("map_list_0");
    item->set_start(0);
    // 168 hours are 7 * 24, so the map is open at whatever real time the test runs.
    item->set_duration(168);
    return conf.SerializeAsString();
}

// Three tiers with packaged badges.
std::string RankTiers() {
    proto::RankBattleConfigRes c;
    // The first tier starts at 0, so a user without points still has one. The images become
    // tier_bronze, tier_silver and tier_gold.
    const std::pair<const char*, std::int32_t> tiers[] = {{"bronze", 0}, {"silver", 500}, {"gold", 1500}};
    for (const auto& [name, points] : tiers) {
        proto::RankBattleTier* t = c.add_tiers();
        t->set_name(name);
        t->set_img(std::string("tier_") + name);
        t->set_points(points);
    }
    return c.SerializeAsString();
}

// Owns the server, its two worlds and a temporary folder. The host is a local of each test, since
// it needs the package that SetUp builds.
class RankMatchE2ETest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and clock ticks keep parallel runs apart, so TearDown can delete the folder
        // whole.
        root_ = fs::temp_directory_path() /
                ("skarn_rank_e2e_" + std::to_string(::getpid()) + "_" +
                 std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(root_ / "data/resources");
        TestServerConfig sc;
        // The same value goes into the client's config.txt below; both ends have to agree on it.
        sc.secret = kSecret;
        server_ = std::make_unique<TestServer>(sc);
        ASSERT_TRUE(server_->Start());
        // The world is set on a server that already runs, and the rooms world later shares its
        // push peers.
        world_ = std::make_unique<LoginWorldHost>(*server_);
        ASSERT_TRUE(world_->Start());
        // The schedule comes with the log-in data (and a refresh serves the same).
        const std::string mapconf = MapConfWithSchedule();
        world_->World().Metadata().SetBlob("mapconf", "h2-mapconf", mapconf);
        // And the ranked tiers, which the home screen's entrance needs.
        const std::string rank = RankTiers();
        world_->World().Metadata().SetBlob("rank_battle", "h2-rank_battle", rank);
        // The default reply is copied, and its two entries get the same hash and bytes as the
        // blobs above. With different data, the log-in and a later refresh would disagree.
        proto::AuthUserLoginResult reply = world_->World().DefaultUserReply();
        for (auto& m : *reply.mutable_metadatainfo()->mutable_metadatalist()) {
            if (m.name() == "rank_battle") {
                m.set_hash("h2-rank_battle");
                m.set_data(rank);
            }
            // The rank_battle entry, already filled, leaves here as well; only mapconf goes on.
            if (m.name() != "mapconf") continue;
            m.set_hash("h2-mapconf");
            m.set_data(mapconf);
        }
        world_->World().SetUserReply(reply);
        rooms_ = std::make_unique<RoomsWorld>(*server_, world_->Peers());
        // u1 is the user whose client runs in the host; the other member, u2, is played by the
        // fixture.
        rooms_->SetDefaultUser("u1");
        // Home's other asks, whose answers this test does not look at: empty, as no world of theirs is here.
        for (const char* path : {"/rank_battle/userdata", "/chest/userdata", "/achievement/count", "/sysmail/list"})
            server_->Route("GET", path, Reply::Code(0));
        // Written after the server's start, because the address is asked of the running server.
        std::ofstream(root_ / "data/resources/config.txt")
            << "http_server=" << server_->HttpUrl() << "\nsecret=" << kSecret
            << "\nenvironment=production\nauthenticator=device\nota=false\nhttps_certs_pro=false\n";
        const fs::path desc = root_ / "package.json";
        // The temporary stream closes at the end of this statement, so BuildPackage reads a
        // complete file.
        std::ofstream(desc) << PackageDescription();
        pkg_ = (root_ / "skarn.pkg").string();
        std::string err;
        ASSERT_TRUE(BuildPackage(desc.string(), pkg_, err)) << err;
    }
    void TearDown() override {
        // The listener captures this fixture, so it has to go before the fixture does; 0 means
        // that none was added.
        if (logId_ != 0) orn::Logger::RemoveLogListener(logId_);
        // The rooms world was built on the peers of the other world, and both on the server, so
        // they go in reverse order.
        rooms_.reset();
        world_.reset();
        // TearDown also runs after a failed SetUp, when the server may not have been made.
        if (server_) server_->Stop();
        // With an error code the removal does not throw, so a leftover file cannot fail the test.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    orn::GameMgr& Gm() { return *orn::App::Instance()->GetGameMgr(); }
    orn::GUIFrameMgr& Fm() { return orn::GUIMgr::Instance()->GUIFrameMgr(); }
    // Empty as long as there is no application, so a wait can poll it from the first frame on.
    std::string Active() const {
        const orn::App* app = orn::App::Instance();
        return app != nullptr ? app->GetGameMgr()->GetActiveState().ID() : std::string();
    }
    // Runs real-time frames at 30 fps until `pred` holds or the run's 60 s are up.
    bool RunUntil(eng::Host& host, const std::function<bool()>& pred) {
        // The condition is tested before a frame is run, so one that already holds costs no frame.
        while (!pred()) {
            // Counted from start_, so all waits of a test share the 60 seconds; a slow log-in
            // leaves less for the match.
            if (std::chrono::steady_clock::now() - start_ > std::chrono::seconds(60)) return false;
            // Each frame's time is worked out from the start and not from the frame before, so
            // delays do not add up. Frame 90 is due after 90 * 1000000 / 30 = 3000000
            // microseconds. A frame that is already late runs at once, until the schedule is
            // caught up.
            std::this_thread::sleep_until(start_ + std::chrono::microseconds(frames_ * 1000000 / 30));
            host.Run(1);
            ++frames_;
        }
        return true;
    }
    FS StateOf(const std::string& id) {
        orn::GUIFrame* f = Fm().GetFrame(id);
        // A frame that does not exist yet counts as closed, so a wait may name one before it is
        // loaded.
        return f ? f->State() : FS::Closed;
    }
    void Tap(eng::SceneObject* o, const char* layer) {
        // A failed assertion leaves only this function. The caller goes on, and its next wait or
        // check fails as well.
        ASSERT_NE(o, nullptr);
        orn::GUIFrameLayer* l = Fm().GetGUIFrameLayer(layer);
        ASSERT_NE(l, nullptr);
        eng::Canvas* c = eng::Canvas::Of(l->LayerTransform->sceneObject())->rootCanvas();
        // The click goes to a screen position and not to the object, so something lying on top
        // takes it, as with a real pointer. The position comes from the camera of the named
        // layer's root canvas, so the layer must be the one that shows the object.
        const eng::Vector3 s = c->worldCamera()->WorldToScreenPoint(o->transform()->position());
        // What the tap reaches, for the message of a check that the tap took effect.
        lastTap_ = "the tap on " + o->name() + " reached ";
        // The hit is looked up before the click, because the click may change what is on the
        // screen. It serves the message only.
        eng::EventSystem* es = eng::EventSystem::current();
        const eng::SceneObject* hit = es ? es->RaycastTop({s.x, s.y}).gameObject : nullptr;
        // Climbs from the hit object to its root, giving a chain such as "label < button < panel".
        for (const eng::SceneObject* h = hit; h != nullptr;) {
            lastTap_ += h->name();
            const eng::Transform* up = h->transform()->parent();
            h = up ? up->sceneObject() : nullptr;
            if (h) lastTap_ += " < ";
        }
        if (hit == nullptr) lastTap_ += "nothing";
        pointer_.Click({s.x, s.y});
    }
    // Friend list requests are left out, so the exact path lists in the tests do not depend on how
    // often friends are asked for.
    std::vector<std::string> RoomPaths() const {
        std::vector<std::string> out;
        for (const auto& r : rooms_->Requests())
            if (r.path != "/friend/list") out.push_back(r.path);
        return out;
    }
    // Kept in the order sent, since both tests read the outcome from the last push.
    std::vector<std::int32_t> PushOps() const {
        std::vector<std::int32_t> out;
        for (const auto& p : rooms_->Pushes()) out.push_back(p.op);
        return out;
    }

    // From the start to the match room in Ready with u2 in the left slot and ready.
    void LogInAndOpenTheLobby(eng::Host& host) {
        InstallStartupFactories();
        // This wraps whichever log-in factory is set at the moment, so it has to follow the
        // installation of the factories.
        CaptureLogFromLogIn();
        // The id is kept because End needs it to take the scene source away again.
        scene_ = Main::RegisterStartScene();
        eng::SceneManager::LoadScene(Main::START_SCENE);
        // The time limit and the frame schedule both count from here, so RunUntil must not be
        // called earlier.
        start_ = std::chrono::steady_clock::now();
        ASSERT_TRUE(RunUntil(host, [&] { return Active() == "HomeState"; })) << "log-in";

        // The home state loads the lobby frames and opens the home screen, whose banner 0 opens the popup.
        auto* view = Gm().GetView<RoomView>();
        auto* ctl = Gm().GetController<RoomController>();
        ASSERT_NE(view, nullptr);
        ASSERT_NE(ctl, nullptr);
        ASSERT_TRUE(RunUntil(host, [&] { return view->IsReady(); })) << "lobby frames";
        ASSERT_TRUE(RunUntil(host, [&] { return StateOf("ui_home") == FS::Ready; })) << "home";
        // Registered before matching can start, so no event of the match is missed.
        for (std::string_view n : {GGE::MATCH_ACTIVATED, GGE::MATCH_ROOM_FAILED})
            Gm().EventMgr().RegisterHandler(n, orn::EventMgr::EventHandler(&heard_, &Heard::On));

        // The home screen's banner 0 opens the popup of slot 0; Battle goes to the garage.
        eng::SceneObject* banners = ui::FindObj(Fm().GetFrame("ui_home")->Root(),
                                                "right_container/game_mode_container/Scroll View/Viewport/Content");
        // The list may be filled after the frame is ready, so the first banner is awaited before
        // it is tapped.
        ASSERT_TRUE(RunUntil(host, [&] { return banners->transform()->childCount() > 0; })) << "banners";
        Tap(banners->transform()->GetChild(0)->sceneObject(), "ui_panel");
        ASSERT_TRUE(RunUntil(host, [&] { return StateOf(GameModePopupFrameLogic::ID) == FS::Ready; }))
            << "popup";
        Tap(ui::FindObj(Fm().GetFrame(GameModePopupFrameLogic::ID)->Root(), "Buttons/Battle"), "ui_popup");
        auto* model = Gm().GetModel<CounterpartTableModel>();
        // No frame runs between the tap and this check: the popup has to set the match type within
        // the click itself. If it did not, the message tells what the tap reached.
        ASSERT_EQ(model->MatchType(), "rank") << lastTap_;
        ASSERT_FALSE(model->MatchMode.empty());

        // The garage, opened to pick the car for the battle: OK creates the group of the current car.
        ASSERT_TRUE(RunUntil(host, [&] { return StateOf(GarageFrameLogic::RES_ID) == FS::Ready; })) << "garage";
        auto* garage = dynamic_cast<GarageFrameLogic*>(Fm().GetFrame(GarageFrameLogic::RES_ID)->Logic());
        ASSERT_NE(garage, nullptr);
        ASSERT_TRUE(garage->CanProceedToBattle());
        ASSERT_NE(garage->CurrentCar(), nullptr);
        EXPECT_EQ(garage->CurrentCar()->ID, "tank_1");
        eng::SceneObject* ok = ui::FindObj(Fm().GetFrame(GarageFrameLogic::RES_ID)->Root(), "con/con_bottom/btn_ok");
        ASSERT_NE(ok, nullptr);
        ASSERT_TRUE(ok->activeInHierarchy());
        // Cleared right before the tap, so the order checked below covers only the requests from
        // here to the open room.
        server_->ClearRequests();
        Tap(ok, "ui_panel");
        ASSERT_TRUE(RunUntil(host, [&] { return StateOf(RoomView::MATCH_ROOM_FRAME_ID) == FS::Ready; }))
            << "match room";
        logic_ = view->MatchRoomLogic();
        ASSERT_NE(logic_, nullptr);
        const std::vector<std::string> paths = [&] {
            std::vector<std::string> out;
            for (const auto& r : server_->Requests()) out.push_back(r.path);
            return out;
        }();
        // A path that is absent gives the size of the list. A missing refresh therefore fails the
        // "before create" check as well, while the assertion on create rules out that create
        // itself is missing.
        auto at = [&](const std::string& p) { return std::find(paths.begin(), paths.end(), p) - paths.begin(); };
        const auto create = at("/match/create");
        ASSERT_LT(create, static_cast<std::ptrdiff_t>(paths.size()));
        for (const char* md : {"/metadata/refresh/gds", "/metadata/refresh/mapconf", "/metadata/refresh/kvconf"})
            EXPECT_LT(at(md), create) << md;

        // u2 joins: the left slot shows u2; the match button waits for u2 to be ready.
        gid_ = model->CurrentTID();
        // The server-side steps for u2 name the group by this id, so it must be known before them.
        ASSERT_FALSE(gid_.empty());
        rooms_->AddMember(gid_, "u2", 1);
        ASSERT_TRUE(RunUntil(host, [&] { return logic_->LeftItem() && logic_->LeftItem()->UID() == "u2"; }));
        eng::SceneObject* root = Fm().GetFrame(RoomView::MATCH_ROOM_FRAME_ID)->Root();
        match_ = ui::FindComp<eng::Button>(root, "bottom_container/btn_match");
        ASSERT_NE(match_, nullptr);
        // Checked while u2 is not ready; otherwise the wait below could pass on a button that was
        // enabled all along.
        EXPECT_FALSE(match_->interactable());
        rooms_->SetReady(gid_, "u2", true);
        ASSERT_TRUE(RunUntil(host, [&] { return match_->interactable(); })) << "u2 ready";
    }
    // The application's start re-initialises the logger, so the capture joins when the log-in state is made.
    void CaptureLogFromLogIn() {
        // The current factory is copied, so the wrapper can still build the real state after
        // taking its place.
        auto make = StartupFactories::loginState;
        StartupFactories::loginState = [this, make](const ServerInfo& server, const UserInfo& user) {
            // The state can be made more than once; a second listener would store each line twice
            // and spoil the counts.
            if (logId_ == 0) {
                logId_ = orn::Logger::AddLogListener([this](orn::Logger::LogLevel, const std::string& text) {
                    // Lines can come from other threads than the test's, so storing and counting
                    // share this mutex.
                    std::lock_guard<std::mutex> lock(logMutex_);
                    log_.push_back(text);
                });
            }
            return make(server, user);
        };
    }
    // Counts lines that contain the text, not occurrences, so a line that has it twice counts
    // once.
    int Logged(const std::string& text) {
        std::lock_guard<std::mutex> lock(logMutex_);
        int n = 0;
        for (const auto& l : log_) n += l.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    void End(eng::Host& host) {
        // The handlers are taken off first, since Gm() reaches the game manager through the
        // application, which must still be there.
        for (std::string_view n : {GGE::MATCH_ACTIVATED, GGE::MATCH_ROOM_FAILED})
            Gm().EventMgr().UnRegisterHandler(n, orn::EventMgr::EventHandler(&heard_, &Heard::On));
        host.Quit();
        eng::SceneManager::RemoveSceneSource(scene_);
        // The factories are static and the log-in one captures this fixture; left in place, it
        // would be called in a later test with a dead pointer.
        StartupFactories::Reset();
    }
    eng::HostConfig Config() const {
        eng::HostConfig cfg;
        cfg.rootDir = root_.string();
        cfg.packageArchive = pkg_;
        // Has to match the 1/30 s step in RunUntil.
        cfg.fps = 30;
        cfg.realtime = true;
        return cfg;
    }

    fs::path root_;
    std::string pkg_;
    std::unique_ptr<TestServer> server_;
    std::unique_ptr<LoginWorldHost> world_;
    std::unique_ptr<RoomsWorld> rooms_;
    std::chrono::steady_clock::time_point start_;
    // Counts the frames of RunUntil only; those a test runs on the host directly do not move the
    // schedule.
    long frames_ = 0;
    std::uint32_t scene_ = 0;
    // This pointer and the button below are borrowed from the match room frame and hold only while
    // it exists.
    MatchRoomFrameLogic* logic_ = nullptr;
    eng::Button* match_ = nullptr;
    std::string gid_;
    Heard heard_;
    std::string lastTap_;
    eng::PointerSim pointer_;
    orn::Logger::ListenerId logId_ = 0;
    std::mutex logMutex_;
    std::vector<std::string> log_;
};

TEST_F(RankMatchE2ETest, FromLogInToTheBattleHandOver) {
    // The delay lets the matching state and its countdown be seen before the match arrives.
    rooms_->MatchActivatesAfter(1000);
    eng::Host host(Config());
    LogInAndOpenTheLobby(host);
    // An assertion that fails in the helper returns from the helper alone. Without this line the
    // test would go on with a null match button.
    if (HasFatalFailure()) return;
    auto* model = Gm().GetModel<CounterpartTableModel>();

    // Matching: the tap posts the slot's mode; the next group record starts the countdown.
    Tap(match_->sceneObject(), "ui_panel");
    ASSERT_TRUE(RunUntil(host, [&] { return rooms_->Requests("/match/start").size() == 1; }));
    proto::MatchStartReq start;
    ASSERT_TRUE(start.ParseFromString(rooms_->Requests("/match/start")[0].body));
    EXPECT_EQ(start.matchtype(), "rank");
    EXPECT_EQ(start.matchmode(), model->MatchMode);
    eng::SceneObject* root = Fm().GetFrame(RoomView::MATCH_ROOM_FRAME_ID)->Root();
    auto* status = ui::FindComp<eng::Text>(root, "txt_status");
    ASSERT_TRUE(RunUntil(host, [&] { return logic_->OpItem()->Matching(); }));
    // Read as soon as matching is seen, while the text still holds the starting 60; a later read
    // could find a smaller number.
    const std::string firstCount = status->text();
    EXPECT_NE(firstCount.find("60"), std::string::npos) << firstCount;
    // One tap has to give one start operation; a second log line would mean that it was carried
    // out twice.
    EXPECT_EQ(Logged("my operation is:start_match"), 1);

    // The match: the battle model has its data and MATCH_ACTIVATED is heard once.
    auto* battle = Gm().GetModel<BattleModel>();
    ASSERT_NE(battle, nullptr);
    ASSERT_TRUE(RunUntil(host, [&] { return heard_.Count(GGE::MATCH_ACTIVATED) == 1; }));
    // The event is awaited before the data is read, because a listener relies on the match being
    // stored by then.
    ASSERT_NE(battle->MatchInfo, nullptr);
    EXPECT_FALSE(battle->MatchInfo->matchid().empty());
    EXPECT_EQ(battle->MatchInfo->matchtype(), "rank");
    EXPECT_FALSE(battle->MatchInfo->stageaddr().empty());

    // The hand-over, in the battle flow's place: the continuation runs once, after the bottom bar faded out.
    int runs = 0;
    Gm().GetController<RoomController>()->EnterBattle([&] { ++runs; });
    // The continuation must not run inside the call itself; it needs frames, because the fade
    // comes first.
    EXPECT_EQ(runs, 0);
    ASSERT_TRUE(RunUntil(host, [&] { return runs == 1; }));
    // Fifteen more frames, half a second at 30 fps, in which a second call would show.
    for (int i = 0; i < 15; ++i) host.Run(1);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(heard_.Count(GGE::MATCH_ACTIVATED), 1);

    // The whole list is compared, so an extra or repeated room request fails here too.
    EXPECT_EQ(RoomPaths(), (std::vector<std::string>{"/match/create", "/match/start"}));
    const std::vector<std::int32_t> ops = PushOps();
    ASSERT_GE(ops.size(), 4u);
    EXPECT_EQ(ops.back(), 1001);
    EXPECT_EQ(std::count(ops.begin(), ops.end(), 1001), 1);
    // The bound leaves out the last entry: with four pushes the indices 0 to 2 must be 1003 and
    // index 3 is the 1001 checked above.
    for (std::size_t i = 0; i + 1 < ops.size(); ++i) EXPECT_EQ(ops[i], 1003) << i;
    End(host);
}

TEST_F(RankMatchE2ETest, AFailedMatchEndsOnTheDialogAndItsButtonGoesHome) {
    // Set before the log-in, so it is in place when the button is tapped. For the value 2 the
    // dialog has to show the DATA_NOT_MATCH text compared below.
    rooms_->MatchFailsWith(2);
    eng::Host host(Config());
    LogInAndOpenTheLobby(host);
    if (HasFatalFailure()) return;
    Tap(match_->sceneObject(), "ui_panel");
    ASSERT_TRUE(RunUntil(host, [&] { return heard_.Count(GGE::MATCH_ROOM_FAILED) == 1; }));
    ASSERT_TRUE(RunUntil(host, [&] { return StateOf(CommonDialogLogic::RES_ID) == FS::Ready; })) << "dialog";
    // The dialog's data is read only once its frame is ready, and is checked for null before its
    // text is used.
    auto data = CommonDialogLogic::GetLogic()->Data();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->Content, orn::Localization::GetLocString("ID_MATCH_ROOM_FAILED_DIALOG_CONTENT_DATA_NOT_MATCH"));
    // Calls the button's handlers directly; no pointer or raycast takes part in this step.
    ui::FindComp<eng::Button>(Fm().GetFrame(CommonDialogLogic::RES_ID)->Root(), "BottomButtons/Cancel")
        ->onClick.Invoke();
    ASSERT_TRUE(RunUntil(host, [&] { return StateOf("ui_home") == FS::Ready; })) << "home";
    // Seeing home is not enough: the room's frame has to be closed as well and must not stay open
    // behind it.
    EXPECT_FALSE(IsFrameOpened(Fm().GetFrame(RoomView::MATCH_ROOM_FRAME_ID)));
    EXPECT_EQ(RoomPaths(), (std::vector<std::string>{"/match/create", "/match/start"}));
    const std::vector<std::int32_t> ops = PushOps();
    ASSERT_FALSE(ops.empty());
    // The failed match ends on 1004, and 1001, the last push of a successful one, must not appear
    // at all.
    EXPECT_EQ(ops.back(), 1004);
    EXPECT_EQ(std::count(ops.begin(), ops.end(), 1001), 0);
    End(host);
}

} // namespace
} // namespace skarn::test
