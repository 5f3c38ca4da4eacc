/*
 * Extends either rooms fixture with a controllable server clock, two small tables and doubles for
 * the schedule's seams. The constructor registers the time service with its device clock tied to
 * the host; SetServerNow then fixes the server time, and stepping the host moves both on together.
 * Tests fill the tables from plain rows, build schedule messages with Schedule and Conf, and read
 * results from the journal or the log. The doubles come into being when their accessor is first
 * called, so one that is needed by the code under test has to be asked for beforehand.
 */
#pragma once
// Fixture of the schedule, tier and popup tests: the rooms fixture (or its HTTP form) with the server clock
// on the host's manual clock, small map and game-mode tables, and recording doubles of the schedule's seams
// registered on demand, writing to the rooms fixture's journal.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/app/Modules.h"
#include "framework/net/http/ServerTimeService.h"
#include "game/data/Tables.h"
#include "game/rooms/RoomSeams.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/time/Clock.h"
#include "protocol/login.pb.h"
#include "protocol/metadata_tables.pb.h"
#include "server/content/TableBlobWriter.h"
#include "tests/game/rooms/RoomsTestSupport.h"

namespace skarn::test {

using Journal = std::vector<std::string>;

// `points` is read at each call, so a test can change the balance between two steps.
class RecEconomy : public orn::Model, public IRankPointSource {
public:
    std::string ID() const override { return "UserEconomyModel"; }
    std::int64_t RankBattlePoint() const override { return points; }
    std::int64_t points = 0;
};

class RecChest : public orn::Model, public IChestConfigSink {
public:
    explicit RecChest(Journal& j) : j_(j) {}
    std::string ID() const override { return "ChestModel"; }
    void SetChestConfig(std::int32_t freeLimit, std::int32_t secPerHC) override {
        j_.push_back("SetChestConfig " + std::to_string(freeLimit) + " " + std::to_string(secPerHC));
    }

private:
    Journal& j_;
};

// `onOpen` runs inside OpenGarageFrame, after the journal entry. A test can use it to act in the
// middle of the caller's work, and whatever it journals comes after that entry.
class RecGarageOpener : public orn::Controller, public IGarageOpener {
public:
    explicit RecGarageOpener(Journal& j) : j_(j) {}
    std::string ID() const override { return "GarageController"; }
    void OpenGarageFrame(bool toBattle) override {
        j_.push_back(std::string("OpenGarageFrame ") + (toBattle ? "true" : "false"));
        if (onOpen) onOpen();
    }
    std::function<void()> onOpen;

private:
    Journal& j_;
};

// The journal gets only the target's ID; the object goes into `targets` in the same order. Those
// pointers are borrowed and hold only while the scene objects live.
class RecTutorial : public orn::Controller, public ITutorialTargets {
public:
    explicit RecTutorial(Journal& j) : j_(j) {}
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

// MapBlob writes exactly these three columns; a further column needs a member here and a cell
// there.
struct MapRow {
    std::string id, gameMode, title;
};
struct ModeRow {
    std::string id;
    std::int32_t priority = 0;
    std::string homeIcon, descLong;
};

// The rooms fixture (or its HTTP form) with the server clock on the host's manual clock, the map and
// game-mode tables, and the schedule's seam doubles.
template <class Base> class ScheduleFixture : public Base {
protected:
    // The start of the server week in the tests.
    static constexpr std::int64_t W = 1'767'225'600 - 3 * 86400;

    // Runs after the base constructor, so the game manager exists, but before SetUp. In the HTTP
    // form the time service is thus registered before the local server and router are set up.
    ScheduleFixture() {
        auto st = std::make_unique<orn::ServerTimeService>();
        // The service reads time through this fixture and so follows the host's manual clock, not
        // the machine's.
        st->DeviceClock = [this] { return DeviceNow(); };
        time_ = this->gm().AddService(std::move(st));
    }
    // The two tables are process-wide, so they are emptied for the next test. This runs before the
    // base destructor ends the application.
    ~ScheduleFixture() override { ResetTables(); }

    static void ResetTables() {
        map_list::ResetForTest();
        game_mode::ResetForTest();
    }

    orn::ServerTimeService& serverTime() { return *time_; }

    // Converts the host's UTC ticks to whole seconds since the Unix epoch. The division drops the
    // fraction: 1.9 seconds after the epoch reads as 1.
    std::int64_t DeviceNow() {
        return (this->th().clock().UtcTicks() - eng::UNIX_EPOCH_TICKS) / eng::TICKS_PER_SECOND;
    }
    // The server clock reads `t` now and runs on with the host's clock.
    void SetServerNow(std::int64_t t) {
        // Both stamps belong to the same moment, so the service sees the plain difference between
        // the clocks. With the device at 400 and `t` at 1,000, ten host seconds later the server
        // time is 1,010.
        proto::SyncTimeRes res;
        res.set_servertime(t);
        res.set_clienttime(DeviceNow());
        time_->Reset(res);
    }

    // The alternative is picked by its position in Value, here and in Int, so reordering the
    // alternatives there means changing both indices.
    static TableBlobWriter::Value Str(const std::string& s) {
        return TableBlobWriter::Value(std::in_place_index<3>, s);
    }
    static TableBlobWriter::Value Int(std::int32_t v) {
        return TableBlobWriter::Value(std::in_place_index<1>, v);
    }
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
    // Replaces the contents of both tables, so an empty list gives a table without rows rather
    // than keeping the old ones. Each blob is a temporary that lives until the end of its Reset
    // statement.
    static void FillTables(const std::vector<MapRow>& maps, const std::vector<ModeRow>& modes) {
        map_list::Reset(std::string_view(MapBlob(maps)));
        game_mode::Reset(std::string_view(ModeBlob(modes)));
    }

    // Start and duration go into the message unchanged and unchecked, which allows schedules with
    // gaps or overlaps.
    struct Slot {
        std::string map;
        std::int32_t start, duration;
    };
    // Items keep the order of `slots`; they are not sorted by start, so a test can also send them
    // out of order.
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

    RecEconomy& economy() {
        return Add(economy_, [] { return std::make_unique<RecEconomy>(); });
    }
    RecChest& chest() {
        return Add(chest_, [this] { return std::make_unique<RecChest>(this->journal); });
    }
    RecGarageOpener& garage() {
        return AddC(garage_, [this] { return std::make_unique<RecGarageOpener>(this->journal); });
    }
    RecTutorial& tutorial() {
        return AddC(tutorial_, [this] { return std::make_unique<RecTutorial>(this->journal); });
    }

    // Logged texts without their level prefix.
    std::vector<std::string> Messages() {
        std::vector<std::string> out;
        for (const auto& l : this->th().Lines()) {
            // The prefix is taken to end at the first line break, and later breaks stay: "a\nb\nc"
            // becomes "b\nc". A text without a break is kept whole.
            const auto nl = l.text.find('\n');
            out.push_back(nl == std::string::npos ? l.text : l.text.substr(nl + 1));
        }
        return out;
    }
    // Compares the whole message after the prefix is removed, unlike CountLines, which looks for a
    // part in the raw text.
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

private:
    // `slot` is a reference to the member pointer, so the first call fills it and later calls
    // return the same object. `make` runs only when the slot is empty. AddC does the same for
    // controllers, which are registered through another call.
    template <typename T, typename Make> T& Add(T*& slot, Make make) {
        if (!slot) slot = this->gm().AddModel(make());
        return *slot;
    }
    template <typename T, typename Make> T& AddC(T*& slot, Make make) {
        if (!slot) slot = this->gm().AddController(make());
        return *slot;
    }

    // These pointers only borrow: the objects belong to the game manager and end with the
    // application.
    orn::ServerTimeService* time_ = nullptr;
    RecEconomy* economy_ = nullptr;
    RecChest* chest_ = nullptr;
    RecGarageOpener* garage_ = nullptr;
    RecTutorial* tutorial_ = nullptr;
};

using ScheduleTest = ScheduleFixture<RoomsTest>;
using ScheduleHttpTest = ScheduleFixture<RoomsHttpTest>;

} // namespace skarn::test
