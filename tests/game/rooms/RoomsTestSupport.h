/*
 * Starts a whole application on fake resources for each rooms test and gives the test handles to
 * its managers, models and frames. The fixture's constructor starts the application, hooks it to
 * the host's phases, fills the bundle store and registers the user and table models; the
 * destructor ends it. Other modules are added by accessors on first use, so a test decides which
 * seams exist. The event log and the match sink write to one journal, which gives their relative
 * order. The HTTP fixture adds a local server in SetUp and takes it down before the application
 * ends.
 */
#pragma once
// Fixture of the rooms tests: the GUI fixture with the authored layers, the shipped lobby templates and a
// stand-in "ui_home" in the fake bundle store, the hook doubles, the registered model and recording doubles
// of the rooms seams. RoomsHttpTest adds the local test server with the rooms world and the metadata
// routes, the real router with the block-screen filter on the application's HTTP manager, and the metadata
// service with the three table groups.
#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/RenderMgr.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/net/http/BlockScreenFilter.h"
#include "framework/net/http/HttpAppFactory.h"
#include "framework/net/http/HttpMgr.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/net/stream/StreamAppFactory.h"
#include "framework/res/metadata/MetadataService.h"
#include "framework/ui/frames/GUIAppFactory.h"
#include "framework/ui/frames/GUIFrameLayer.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/config/AppDef.h"
#include "game/data/KVConfTable.h"
#include "game/data/TableGroups.h"
#include "game/rooms/CounterpartTableModel.h"
#include "game/rooms/RoomController.h"
#include "game/rooms/RoomSeams.h"
#include "game/rooms/ui/RoomTemplates.h"
#include "game/rooms/ui/RoomView.h"
#include "platform/engine/host/Host.h"
#include "protocol/match_room.pb.h"
#include "protocol/metadata_features.pb.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "tests/framework/net/http/HttpTestSupport.h"
#include "server/TestServer.h"
#include "server/metadata/MetadataRoutes.h"
#include "server/rooms/RoomsWorld.h"
#include "tests/support/localhttp/LocalHttp.h"
#include "tests/support/tableblob/server/MetadataFixture.h"
#include "tests/support/ui/FakeResAppFactory.h"
#include "tests/support/ui/FakeResMgr.h"
#include "tests/support/uikit/FakeBundleStore.h"
#include "tests/support/uikit/Tpl.h"
#include "tests/support/uikit/gui/GuiKit.h"
#include "tests/framework/core/support/Pump.h"

namespace skarn::test {

using FS = orn::GUIFrame::FrameState;
using GGE = orn::GameGeneralEvents;

// `uid` is read again at each call, so a test can switch the local user midway. Its default
// matches the default leader of Room and Group, which makes the local user the leader unless a
// test says otherwise.
class FakeUser : public orn::Model, public ILocalUser {
public:
    std::string ID() const override { return "UserModel"; }
    std::string LocalUid() const override { return uid; }
    std::string LocalAvatarID() const override { return "avatar_1"; }
    std::string uid = "u1";
};

// Writes to the journal the event log also uses, so a test can check that a sink call came before
// or after a bus event. The journal is borrowed and must outlive the model.
class FakeMatchSink : public orn::Model, public IMatchInfoSink {
public:
    explicit FakeMatchSink(std::vector<std::string>* journal) : journal_(journal) {}
    std::string ID() const override { return "BattleModel"; }
    void UpdateMatchInfo(const proto::MatchInfo& info) override {
        journal_->push_back("UpdateMatchInfo:" + info.matchid());
    }
    void ClearAllianceAndEnemy() override { journal_->push_back("ClearAllianceAndEnemy"); }

private:
    std::vector<std::string>* journal_;
};

// All three answers follow from `car`: with a car they are count 1, index 0 and a pointer to it;
// after `car.reset()` they are 0, -1 and null.
class FakeGarage : public orn::Model, public IGarageCars {
public:
    std::string ID() const override { return "UserGarageModel"; }
    std::int32_t CarCount() const override { return car ? 1 : 0; }
    std::int32_t CurCarIndex() const override { return car ? 0 : -1; }
    // The pointer leads into `car` itself, so it is good only until a test clears that member.
    const CarRef* CurCar() const override { return car ? &*car : nullptr; }
    void SetCurCar(std::int32_t) override {}
    std::optional<CarRef> car = CarRef{"car_7", "paint_1", "skin_1"};
};

// Keeps only the names of the stages that are left, in a list apart from the journal; their order
// against bus events is not recorded.
class FakeRender : public orn::RenderMgr, public IRenderStageHost {
public:
    explicit FakeRender(std::vector<std::string>* exits) : exits_(exits) {}
    void ExitStage(const std::string& stage) override { exits_->push_back(stage); }

private:
    std::vector<std::string>* exits_;
};

// Game-bus events in order, with the match type each one saw.
class EventLog {
public:
    // Only these events are recorded. Count gives 0 for another event, however often it was sent.
    static constexpr std::string_view NAMES[] = {
        GGE::CURRENT_RID_CHANGED, GGE::MATCH_ACTIVATED,  GGE::MATCH_GROUP_INFO_UPDATED,
        GGE::ROOM_INFO_UPDATED,   GGE::ROOM_DESTROY,     GGE::ROOM_KICKED,
        GGE::MATCH_ROOM_KICKED,   GGE::MATCH_ROOM_FAILED, GGE::ROOM_INVITE,
        GGE::ROOM_CREATE_SUCCESS, GGE::ROOM_ACCEPT_SUCCESS, GGE::MATCH_GROUP_CREATE_SUCCESS};

    // Needs a running game manager to register on, which is why the fixture creates the log after
    // App::Start.
    explicit EventLog(std::vector<std::string>* journal) : journal_(journal) {
        for (auto n : NAMES)
            orn::App::GameMgr().EventMgr().RegisterHandler(n, orn::EventMgr::EventHandler(this, &EventLog::On));
    }
    void On(const orn::Event& e) {
        // Names are stored without their common prefix, so "GameGeneralEvents.X" becomes "X" in
        // both `names` and the journal. A name shorter than the prefix would make substr throw.
        const std::string shortName = e.Name().substr(std::string("GameGeneralEvents.").size());
        names.push_back(shortName);
        journal_->push_back(shortName);
        // The model is read while the event is being handled, which shows whether it changed
        // before or after the event was sent. Without a registered table model nothing is added,
        // so these lists match `names` by index only while the model is there.
        if (auto* m = orn::App::GameMgr().GetModel<CounterpartTableModel>()) {
            typesSeen.push_back(m->MatchType());
            tidsSeen.push_back(m->CurrentTID());
        }
        // Events of other classes add no body, so `bodies` can be shorter than `names` and must
        // not be indexed by event position.
        if (const auto* g = dynamic_cast<const orn::GeneralEvent*>(&e)) bodies.push_back(g->body);
    }
    // Takes the full event constant, strips the prefix and compares it with the stored short
    // names. Passing a short name does not work.
    int Count(std::string_view name) const {
        int n = 0;
        for (const auto& s : names)
            if (s == name.substr(std::string("GameGeneralEvents.").size())) ++n;
        return n;
    }
    std::vector<std::string> names;
    std::vector<std::string> typesSeen;
    std::vector<std::string> tidsSeen;
    std::vector<std::any> bodies;

private:
    std::vector<std::string>* journal_;
};

// The raw pointers to models, view and controller belong to the game manager and end with the
// application. The lists the doubles write to are members of the fixture; they outlive the
// application because the destructor body runs before members are destroyed.
class RoomsTest : public orn::testing::CoreFixture {
protected:
    RoomsTest() {
        orn::Logger::SetLevel(orn::Logger::LogLevel::Msg);
        guikit::RegisterGuiBuiltins();
        store_ = uikit::FakeBundleStore::Register("ui");
        orn::App::AppConfig conf;
        // `res_` is still null here and gets its value through the factory while the application
        // starts. The AddAsset calls must therefore stay below Start.
        conf.Factory = std::make_shared<orn::testing::FakeResAppFactory>(res_);
        orn::App::Start(std::move(conf));
        eng::Host& host = eng::Host::Current();
        // The instance is looked up at each call and checked, because the hook belongs to the host
        // and may run when no application exists.
        host.AddPhaseHook(eng::Phase::Update, [] {
            if (orn::App* app = orn::App::Instance()) app->Update();
        });
        host.AddPhaseHook(eng::Phase::OnGUI, [] {
            if (orn::App* app = orn::App::Instance()) app->OnGUI();
        });
        // The layers have to exist before frames are described, since Info resolves a layer by its
        // name.
        fm().Prepare(*orn::GUIFrameLayerConfig::LoadBuiltin());
        // A screen needs two entries: its template in the store under the asset name, and the same
        // name in the resource manager pointing to the store's bundle.
        store_->Add("ui_home_room.prefab", RoomTemplates::HomeRoom());
        store_->Add("ui_match_room.prefab", RoomTemplates::MatchRoom());
        res_->AddAsset("ui_home_room.prefab", store_->bundle());
        res_->AddAsset("ui_match_room.prefab", store_->bundle());
        store_->Add("ui_invite_room_dialogue.prefab", RoomTemplates::InviteRoomDialogue());
        res_->AddAsset("ui_invite_room_dialogue.prefab", store_->bundle());
        store_->Add("ui_game_mode_popup.prefab", RoomTemplates::GameModePopup());
        store_->Add("ui_rank_battle_info_popup.prefab", RoomTemplates::RankBattleInfoPopup());
        res_->AddAsset("ui_game_mode_popup.prefab", store_->bundle());
        res_->AddAsset("ui_rank_battle_info_popup.prefab", store_->bundle());
        // The home screen is a bare root, enough for the frame to open; tests that look inside it
        // have to add their own content.
        const uikit::Tpl home = uikit::Tpl("ui_home").Root();
        store_->Add(home);
        res_->AddAsset(home.assetName(), store_->bundle());
        user = gm().AddModel(std::make_unique<FakeUser>());
        model = gm().AddModel(std::make_unique<CounterpartTableModel>());
        events = std::make_unique<EventLog>(&journal);
    }
    // The log goes before the application whose events it handles. After TearDown the pointer is
    // already empty and the reset does nothing; it matters when a derived TearDown does not call
    // the base.
    ~RoomsTest() override {
        events.reset();
        orn::App::Destroy();
    }
    void TearDown() override { events.reset(); }

    orn::GameMgr& gm() { return orn::App::GameMgr(); }
    orn::GUIFrameMgr& fm() { return orn::GUIMgr::Instance()->GUIFrameMgr(); }
    // Only describes a frame; nothing is loaded until the result is opened. A null logic is
    // replaced by the null object, so the info carries a logic in either case.
    orn::GUIFrameInfoPtr Info(const std::string& id, const std::string& layer,
                              std::shared_ptr<orn::GUIFrameLogic> logic = nullptr) {
        auto info = std::make_shared<orn::GUIFrameInfo>();
        info->ID = id;
        info->Layer = fm().GetGUIFrameLayer(layer);
        info->Logic = logic ? std::move(logic) : std::make_shared<orn::NullGUIFrameLogic>();
        return info;
    }

    // The first call registers the double and later calls return the same one. Until then the game
    // manager has no sink from this fixture, which lets a test cover the case without it.
    FakeMatchSink& Sink() {
        if (!sink_) sink_ = gm().AddModel(std::make_unique<FakeMatchSink>(&journal));
        return *sink_;
    }
    FakeGarage& Garage() {
        if (!garage_) garage_ = gm().AddModel(std::make_unique<FakeGarage>());
        return *garage_;
    }
    // Each call installs a new double in the scene manager, so it belongs before the code whose
    // stage exits are to be recorded.
    void UseRender() { gm().SceneMgr().SetRenderMgr(std::make_unique<FakeRender>(&exits)); }
    // The pointer is kept from the first call and is not cleared when a test removes the view, so
    // the accessor does not build a second one.
    RoomView& View() {
        if (!view_) view_ = gm().AddView(std::make_unique<RoomView>());
        return *view_;
    }
    RoomController& Ctl() {
        if (!ctl_) ctl_ = gm().AddController(std::make_unique<RoomController>());
        return *ctl_;
    }

    // A frame the manager does not know counts as Closed. Waiting for Closed therefore succeeds at
    // once for a frame that was never loaded.
    FS StateOf(const std::string& id) {
        orn::GUIFrame* f = fm().GetFrame(id);
        return f ? f->State() : FS::Closed;
    }
    // Steps until the frame is in `state`: at least `frames` frames and 10 s of host time, and, when an answer
    // from the server is still on its way, on for up to 10 s of real time (a loaded machine delays the HTTP
    // worker and the frames alike).
    bool StepTo(const std::string& id, FS state, int frames = 60) {
        // Turns the frame count into milliseconds at 60 frames a second, rounded up past the last
        // frame, with a floor of 10,000. The default 60 gives 1,001 and so the floor applies;
        // 1,200 frames give 20,001.
        const std::int64_t hostMs = std::max<std::int64_t>(10000, frames * 1000LL / 60 + 1);
        if (orn::testing::PumpUntil(th().clock(), [&] { return StateOf(id) == state; }, [this] { th().Step(); },
                                    {hostMs, 10000}))
            return true;
        // The failure is recorded without ending the test, so callers that cannot go on wrap the
        // call in ASSERT_TRUE.
        ADD_FAILURE() << "frame " << id << " did not reach its state";
        return false;
    }
    // Loads the lobby frame through the view (so it carries its logic) and opens it.
    void OpenLobby(const std::string& id) {
        // A frame that already exists is opened as it is, keeping the logic it was created with. A
        // failed ASSERT in here leaves only this helper; the calling test continues with the
        // failure recorded.
        if (fm().GetFrame(id) == nullptr) {
            bool loaded = false;
            View().LoadFrame(id, [&] { loaded = true; });
            ASSERT_TRUE(th().StepUntil([&] { return loaded; }, 60));
        }
        fm().Open(id);
        ASSERT_TRUE(StepTo(id, FS::Ready));
    }
    // Opens the home screen directly on the frame manager with the null logic, so the room view
    // takes no part in it.
    void OpenHome() {
        fm().Open(Info("ui_home", "ui_panel"));
        ASSERT_TRUE(StepTo("ui_home", FS::Ready));
    }
    std::shared_ptr<CounterpartTableInfo> Current() { return model->GetCurrentTableInfo(); }
    // Another screen in the fake bundle store.
    void AddScreen(const uikit::Tpl& t) {
        store_->Add(t);
        res_->AddAsset(t.assetName(), store_->bundle());
    }

    // Members are added in the order of `seats`, each with its own location, and nothing is
    // checked: the leader is not seated unless listed, and doubled seats stay doubled. This lets
    // tests build odd rooms.
    static proto::RoomInfo Room(const std::string& rid, std::vector<std::pair<std::string, int>> seats,
                                const std::string& leader = "u1") {
        proto::RoomInfo r;
        r.set_rid(rid);
        r.set_leader(leader);
        for (const auto& [uid, loc] : seats) {
            auto* m = r.add_members();
            m->set_memid(uid);
            m->set_loc(loc);
        }
        return r;
    }
    // Follows the same rules as Room, for the message identified by a group ID.
    static proto::MatchGroup Group(const std::string& gid, std::vector<std::pair<std::string, int>> seats,
                                   const std::string& leader = "u1") {
        proto::MatchGroup g;
        g.set_gid(gid);
        g.set_leader(leader);
        for (const auto& [uid, loc] : seats) {
            auto* m = g.add_members();
            m->set_memid(uid);
            m->set_loc(loc);
        }
        return g;
    }
    static std::string Bytes(const google::protobuf::MessageLite& m) {
        std::string s;
        m.SerializeToString(&s);
        return s;
    }
    // Counts log lines that contain `part`, not occurrences within a line, and searches the raw
    // text with its level prefix. The cast is there because th() is not a const method.
    int CountLines(const std::string& part) const {
        int n = 0;
        for (const auto& l : const_cast<RoomsTest*>(this)->th().Lines())
            if (l.text.find(part) != std::string::npos) ++n;
        return n;
    }

    orn::test::HookDoubles hooks;
    // Shared by the event log and the doubles that take a journal, in the order things happened.
    std::vector<std::string> journal;
    std::vector<std::string> exits;
    FakeUser* user = nullptr;
    CounterpartTableModel* model = nullptr;
    std::unique_ptr<EventLog> events;

private:
    std::shared_ptr<uikit::FakeBundleStore> store_;
    orn::testing::FakeResMgr* res_ = nullptr;
    FakeMatchSink* sink_ = nullptr;
    FakeGarage* garage_ = nullptr;
    RoomView* view_ = nullptr;
    RoomController* ctl_ = nullptr;
};

// Adds the server side to an application that the base constructor has already started. `world`
// and `server` are usable from SetUp until TearDown, which drops the world first.
class RoomsHttpTest : public RoomsTest {
protected:
    void SetUp() override {
        TestServerConfig c;
        c.https = false;
        // Both route sets are put on the server before it starts, so no request can arrive ahead
        // of its route. The URL for the router is read only from the running server.
        server = std::make_unique<TestServer>(c);
        metadata = std::make_unique<MetadataRoutes>(*server);
        world = std::make_unique<RoomsWorld>(*server);
        ASSERT_TRUE(server->Start());
        router = orn::testing::InstallLocalRouter(server->HttpUrl());
        svc = gm().AddService(std::make_unique<orn::MetadataService>(
            orn::testing::LocalMetadataConfig("com.test.rooms", router)));
        ASSERT_NE(svc, nullptr);
        // The routes receive their table contents before the three tables are initialised, so a
        // request made by Init finds them.
        FillTableMetadata(*metadata);
        KVConfTable::Init(300);
        GdsTable::Init(300);
        MapConfTable::Init(300);
    }
    // Order matters: stalled answers are released before the HTTP manager and the server stop, so
    // that neither waits on one. The client side stops before the server it talks to.
    void TearDown() override {
        world.reset();
        server->ReleaseStalled();
        orn::App::HttpMgr().Shutdown();
        server->Stop();
        // The tables and the group metadata service are process-wide and would carry over into the
        // next test. They are cleared here while the application, which owns `svc`, still exists.
        GdsTable::ResetForTest();
        MapConfTable::ResetForTest();
        KVConfTable::ResetForTest();
        SetGroupMetadataService(nullptr);
        RoomsTest::TearDown();
    }

    // Runs application updates (no game time passes) until `pred` holds; real-time bounded.
    bool Pump(const std::function<bool()>& pred, int ms = 10000) {
        // The predicate is tested before the time, so a condition that already holds returns true
        // without an update. Running out of time returns false and records no failure; the caller
        // has to check the result.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            // Updates the application directly and does not step the host, so transitions and
            // delays on the host's clock stand still while HTTP answers come in.
            orn::App::Instance()->Update();
            std::this_thread::yield();
        }
        return true;
    }
    std::vector<RecordedRequest> Sent(const std::string& path) const { return world->Requests(path); }
    // Requests under /room/ and /match/: the home room screen also asks "/friend/list" at every entry.
    std::vector<RecordedRequest> RoomRequests() const {
        std::vector<RecordedRequest> out;
        for (auto& r : world->Requests())
            if (r.path != "/friend/list") out.push_back(std::move(r));
        return out;
    }

    // Declared ahead of the two route sets built on it, so it is destroyed after them.
    std::unique_ptr<TestServer> server;
    std::unique_ptr<MetadataRoutes> metadata;
    std::unique_ptr<RoomsWorld> world;
    std::shared_ptr<orn::DefaultHttpRouter> router;
    orn::MetadataService* svc = nullptr;
};

} // namespace skarn::test
