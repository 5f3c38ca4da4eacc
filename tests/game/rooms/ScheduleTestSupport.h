#pragma once
// Fixture of the schedule, tier and game-mode popup tests: a running application with the interface, a
// real HTTP manager and the authored layers, the server clock on the host's manual clock, small map and
// game-mode tables, and recording doubles of the seams registered on demand (one shared journal).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/AppFactory.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/Modules.h"
#include "framework/core/assets/BuiltinText.h"
#include "framework/core/log/Logger.h"
#include "framework/net/http/HttpAppFactory.h"
#include "framework/net/http/ServerTimeService.h"
#include "framework/ui/frames/GUIAppFactory.h"
#include "framework/ui/frames/GUIFrameLayer.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "game/data/TableGroups.h"
#include "game/data/Tables.h"
#include "game/rooms/RoomSeams.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/time/Clock.h"
#include "protocol/login.pb.h"
#include "protocol/metadata_tables.pb.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "tests/support/tableblob/TableBlobWriter.h"
#include "tests/support/ui/FakeResMgr.h"
#include "tests/support/uikit/FakeBundleStore.h"
#include "tests/support/uikit/gui/GuiKit.h"

namespace skarn::test {

using Journal = std::vector<std::string>;

class FakeEconomy : public orn::Model, public IRankPointSource {
public:
    std::string ID() const override { return "UserEconomyModel"; }
    std::int64_t RankBattlePoint() const override { return points; }
    std::int64_t points = 0;
};

class FakeChest : public orn::Model, public IChestConfigSink {
public:
    explicit FakeChest(Journal& j) : j_(j) {}
    std::string ID() const override { return "ChestModel"; }
    void SetChestConfig(std::int32_t freeLimit, std::int32_t secPerHC) override {
        j_.push_back("SetChestConfig " + std::to_string(freeLimit) + " " + std::to_string(secPerHC));
    }

private:
    Journal& j_;
};

class FakeGarage : public orn::Controller, public IGarageOpener {
public:
    explicit FakeGarage(Journal& j) : j_(j) {}
    std::string ID() const override { return "GarageController"; }
    void OpenGarageFrame(bool toBattle) override {
        j_.push_back(std::string("OpenGarageFrame ") + (toBattle ? "true" : "false"));
    }

private:
    Journal& j_;
};

class FakeBattle : public orn::Model, public IMatchInfoSink {
public:
    explicit FakeBattle(Journal& j) : j_(j) {}
    std::string ID() const override { return "BattleModel"; }
    void UpdateMatchInfo(const proto::MatchInfo&) override { j_.push_back("UpdateMatchInfo"); }
    void ClearAllianceAndEnemy() override { j_.push_back("ClearAllianceAndEnemy"); }

private:
    Journal& j_;
};

class FakeTutorial : public orn::Controller, public ITutorialTargets {
public:
    explicit FakeTutorial(Journal& j) : j_(j) {}
    std::string ID() const override { return "TutorialController"; }
    void RegisterTarget(const std::string& id, eng::SceneObject* object) override {
        j_.push_back("RegisterTarget " + id);
        targets.push_back(object);
    }
    void Emit(const std::string& name) override { j_.push_back("Emit " + name); }
    std::vector<eng::SceneObject*> targets;

private:
    Journal& j_;
};

struct MapRow {
    std::string id, gameMode, title;
};
struct ModeRow {
    std::string id;
    std::int32_t priority = 0;
    std::string homeIcon, descLong;
};

class ScheduleAppFactory : public orn::AppFactory {
public:
    explicit ScheduleAppFactory(orn::testing::FakeResMgr*& res) : res_(res) {}
    std::unique_ptr<orn::IResSlot> MakeResMgr(orn::IDownloadSlot&) override {
        auto r = std::make_unique<orn::testing::FakeResMgr>();
        res_ = r.get();
        return r;
    }
    std::unique_ptr<orn::IGUIMgr> MakeGUIMgr() override { return orn::MakeGUIMgrSlot(); }
    std::unique_ptr<orn::IManagerSlot> MakeHttpMgr() override { return orn::MakeHttpMgrSlot(); }

private:
    orn::testing::FakeResMgr*& res_;
};

class ScheduleTest : public orn::testing::CoreFixture {
protected:
    // The start of the server week in the tests.
    static constexpr std::int64_t W = 1'767'225'600 - 3 * 86400;

    ScheduleTest() {
        orn::Logger::SetLevel(orn::Logger::LogLevel::Msg);
        guikit::RegisterGuiBuiltins();
        store_ = uikit::FakeBundleStore::Register("ui");
        orn::App::AppConfig conf;
        conf.Factory = std::make_shared<ScheduleAppFactory>(res_);
        orn::App::Start(std::move(conf));
        eng::Host& host = eng::Host::Current();
        host.AddPhaseHook(eng::Phase::Update, [] {
            if (orn::App* app = orn::App::Instance()) app->Update();
        });
        host.AddPhaseHook(eng::Phase::OnGUI, [] {
            if (orn::App* app = orn::App::Instance()) app->OnGUI();
        });
        if (orn::TextAsset* text = orn::BuiltinText::Load("config_pfb/gui_layer_config")) {
            layers_ = orn::GUIFrameLayerConfig::FromJson(text->text);
            orn::BuiltinText::Unload("config_pfb/gui_layer_config");
        }
        if (layers_) fm().Prepare(*layers_);
        auto st = std::make_unique<orn::ServerTimeService>();
        st->DeviceClock = [this] { return DeviceNow(); };
        time_ = gm().AddService(std::move(st));
    }
    ~ScheduleTest() override {
        orn::App::Destroy();
        ResetTables();
    }
    void TearDown() override { orn::App::Destroy(); }

    static void ResetTables() {
        map_list::ResetForTest();
        game_mode::ResetForTest();
        MapConfTable::ResetForTest();
        SetGroupMetadataService(nullptr);
    }

    orn::GameMgr& gm() { return orn::App::GameMgr(); }
    orn::GUIFrameMgr& fm() { return orn::GUIMgr::Instance()->GUIFrameMgr(); }
    orn::testing::FakeResMgr& res() { return *res_; }
    uikit::FakeBundleStore& store() { return *store_; }
    orn::ServerTimeService& serverTime() { return *time_; }

    std::int64_t DeviceNow() {
        return (th().clock().UtcTicks() - eng::UNIX_EPOCH_TICKS) / eng::TICKS_PER_SECOND;
    }
    // The server clock reads `t` now and runs on with the host's clock.
    void SetServerNow(std::int64_t t) {
        proto::SyncTimeRes res;
        res.set_servertime(t);
        res.set_clienttime(DeviceNow());
        time_->Reset(res);
    }

    static TableBlobWriter::Value Str(const std::string& s) { return TableBlobWriter::Value(std::in_place_index<3>, s); }
    static TableBlobWriter::Value Int(std::int32_t v) { return TableBlobWriter::Value(std::in_place_index<1>, v); }
    static std::string MapBlob(const std::vector<MapRow>& maps) {
        auto w = TableBlobWriter::fromSchema("map_list");
        for (const MapRow& m : maps)
            w.row({{"id", Str(m.id)}, {"game_mode", Str(m.gameMode)}, {"title", Str(m.title)}});
        return w.bytes();
    }
    static std::string ModeBlob(const std::vector<ModeRow>& modes) {
        auto w = TableBlobWriter::fromSchema("game_mode");
        for (const ModeRow& m : modes)
            w.row({{"id", Str(m.id)},
                   {"priority", Int(m.priority)},
                   {"home_icon", Str(m.homeIcon)},
                   {"desc_long", Str(m.descLong)}});
        return w.bytes();
    }
    static void FillTables(const std::vector<MapRow>& maps, const std::vector<ModeRow>& modes) {
        map_list::Reset(std::string_view(MapBlob(maps)));
        game_mode::Reset(std::string_view(ModeBlob(modes)));
    }

    struct Slot {
        std::string map;
        std::int32_t start, duration;
    };
    static proto::MapSchedule Schedule(const std::string& mode, const std::vector<Slot>& slots) {
        proto::MapSchedule s;
        s.set_matchmode(mode);
        for (const Slot& sl : slots) {
            auto* item = s.add_items();
            item->set_mapid(sl.map);
            item->set_start(sl.start);
            item->set_duration(sl.duration);
        }
        return s;
    }
    static proto::MapConfResp Conf(const std::vector<proto::MapSchedule>& schedules) {
        proto::MapConfResp r;
        for (const auto& s : schedules)
            *r.add_schedulelist() = s;
        return r;
    }

    FakeEconomy& economy() { return Add(economy_, [] { return std::make_unique<FakeEconomy>(); }); }
    FakeChest& chest() { return Add(chest_, [this] { return std::make_unique<FakeChest>(journal); }); }
    FakeBattle& battle() { return Add(battle_, [this] { return std::make_unique<FakeBattle>(journal); }); }
    FakeGarage& garage() { return AddC(garage_, [this] { return std::make_unique<FakeGarage>(journal); }); }
    FakeTutorial& tutorial() { return AddC(tutorial_, [this] { return std::make_unique<FakeTutorial>(journal); }); }

    // Logged texts without their level prefix.
    std::vector<std::string> Messages() {
        std::vector<std::string> out;
        for (const auto& l : th().Lines()) {
            const auto nl = l.text.find('\n');
            out.push_back(nl == std::string::npos ? l.text : l.text.substr(nl + 1));
        }
        return out;
    }
    int Count(std::string_view exact) {
        int n = 0;
        for (const auto& m : Messages())
            n += m == exact;
        return n;
    }
    int CountContaining(std::string_view part) {
        int n = 0;
        for (const auto& m : Messages())
            n += m.find(part) != std::string::npos;
        return n;
    }

    Journal journal;

private:
    template <typename T, typename Make> T& Add(T*& slot, Make make) {
        if (!slot) slot = gm().AddModel(make());
        return *slot;
    }
    template <typename T, typename Make> T& AddC(T*& slot, Make make) {
        if (!slot) slot = gm().AddController(make());
        return *slot;
    }

    std::shared_ptr<uikit::FakeBundleStore> store_;
    orn::testing::FakeResMgr* res_ = nullptr;
    std::unique_ptr<orn::GUIFrameLayerConfig> layers_;
    orn::ServerTimeService* time_ = nullptr;
    FakeEconomy* economy_ = nullptr;
    FakeChest* chest_ = nullptr;
    FakeBattle* battle_ = nullptr;
    FakeGarage* garage_ = nullptr;
    FakeTutorial* tutorial_ = nullptr;
};

} // namespace skarn::test
