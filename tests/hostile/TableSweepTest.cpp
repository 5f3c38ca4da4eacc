// The hostile-cell sweep over the downloaded tables the battle and the home screens read: one numeric cell,
// one number inside a JSON parameter cell or one key of the key-value configuration at a time takes each
// hostile value; the tables are delivered through their groups, then a six-tank match is set up from them
// (its tanks carry the fixture's skills, whose parameters are read), its loading lists are made, it plays
// one second and a server update, and the home map schedule is read. The match must still score a goal
// with its six tanks, or refuse the set-up as a whole, and each schedule entry must be on now or start
// later. The same runs for each one-field mutant of the match log-in and of the schedule.
// ORN_HOSTILE_SHARE=0.3 keeps a fixed-seed share.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/net/codes/Opcode.h"
#include "framework/net/http/ServerTimeService.h"
#include "framework/net/stream/StreamMsg.h"
#include "game/battle/flow/BattleLoadingLists.h"
#include "game/battle/flow/BattleMapData.h"
#include "game/battle/flow/BattleModel.h"
#include "game/data/Tables.h"
#include "game/rooms/MapScheduleModel.h"
#include "protocol/login.pb.h"
#include "protocol/metadata_tables.pb.h"
#include "protocol/stage_setup.pb.h"
#include "protocol/stage_snapshot.pb.h"
#include "server/content/MatchBuilder.h"
#include "server/content/TableBlobWriter.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "tests/support/battle/BattleTables.h"
#include "tests/support/battle/LoadedMatch.h"
#include "tests/support/hostile/JsonMutator.h"
#include "tests/support/hostile/MessageMutator.h"
#include "tests/support/hostile/QuietApp.h"

namespace skarn::test {
namespace {

using Op = orn::Opcode;
using TableRows = BattleTables::TableRows;

// Keeps `share` of the calls, drawn with a fixed seed.
class Sampler {
public:
    explicit Sampler(double share) : share_(share) {}
    bool Keep() {
        ++visited;
        const bool keep = share_ >= 1.0 || std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < share_;
        kept += keep ? 1 : 0;
        return keep;
    }
    int visited = 0;
    int kept = 0;

private:
    double share_;
    std::mt19937 rng_{57};
};

// The hostile values of a table cell of the given type.
std::vector<std::pair<std::string, TableValue>> HostileCells(FieldType type, const TableValue* sample) {
    using F = std::numeric_limits<float>;
    using I = std::numeric_limits<std::int32_t>;
    const std::pair<const char*, float> floats[] = {{"0", 0.0f},
                                                    {"-1", -1.0f},
                                                    {"min", F::lowest()},
                                                    {"max", F::max()},
                                                    {"NaN", F::quiet_NaN()},
                                                    {"+inf", F::infinity()},
                                                    {"-inf", -F::infinity()},
                                                    {"1e30", 1e30f},
                                                    {"-1e30", -1e30f}};
    std::vector<std::pair<std::string, TableValue>> out;
    switch (type) {
    case FieldType::Int:
        for (const auto& [name, v] :
             {std::pair<const char*, std::int32_t>{"0", 0}, {"-1", -1}, {"min", I::min()}, {"max", I::max()}})
            out.emplace_back(name, TableValue(std::in_place_index<1>, v));
        break;
    case FieldType::Float:
        for (const auto& [name, v] : floats)
            out.emplace_back(name, TableValue(std::in_place_index<2>, v));
        break;
    case FieldType::FloatArray: {
        std::vector<float> base = {1.0f};
        if (sample != nullptr && sample->index() == 5 && !std::get<5>(*sample).empty())
            base = std::get<5>(*sample);
        for (const auto& [name, v] : floats) {
            auto a = base;
            a[0] = v;
            out.emplace_back(std::string("[0] ") + name, TableValue(std::in_place_index<5>, std::move(a)));
        }
        out.emplace_back("empty", TableValue(std::in_place_index<5>, std::vector<float>{}));
        out.emplace_back("len 10000", TableValue(std::in_place_index<5>, std::vector<float>(10000, 1.0f)));
        break;
    }
    default:
        break;
    }
    return out;
}

// A cell that holds a JSON object or array with numbers.
bool IsJsonCell(const TableValue& v) {
    if (v.index() != 3) return false;
    const std::string& text = std::get<3>(v);
    return !text.empty() && (text.front() == '{' || text.front() == '[') && HasJsonNumbers(text);
}

std::string Seed(const std::string& target, const std::string& name) {
    std::ifstream in(std::string(ORN_SOURCE_DIR) + "/fuzz/" + target + "/corpus/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The standard match with the fixture's skills on its tanks, so that their parameter cells are read.
proto::SCBattleMatchLogin SweepLogin() {
    auto login = MatchBuilder::Standard().Build();
    const char* const skills[][2] = {{"skill_charge", "skill_special"}, {"skill_hold", "skill_bounce"},
                                     {"skill_bad", "skill_gun"},        {"skill_charge", "skill_missile"},
                                     {"skill_hold", "skill_special"},   {"skill_bounce", "skill_bad"}};
    auto* players = login.mutable_matchinfo()->mutable_players();
    for (int i = 0; i < players->size(); ++i) {
        auto* s = players->Mutable(i)->mutable_skills();
        for (int k = 0; k < s->size() && k < 2; ++k)
            s->Mutable(k)->set_skillconfid(skills[i][k]);
    }
    return login;
}

// The weekly schedule of the home screen on the fixture's maps.
proto::MapConfResp Schedule() {
    proto::MapConfResp r;
    auto* s = r.add_schedulelist();
    s->set_matchmode("football");
    for (const auto& [map, start, hours] :
         {std::tuple{BattleTables::MAP_ID, 0, 10}, {BattleTables::TUTORIAL_MAP_ID, 10, 150}}) {
        auto* item = s->add_items();
        item->set_mapid(map);
        item->set_start(start);
        item->set_duration(hours);
    }
    return r;
}

constexpr std::int64_t NOW = 1'767'225'600;

class TableSweepTest : public orn::testing::CoreFixture {
protected:
    // Sets up a match (from `login`, else the sweep's) on tables that `change` made hostile, plays it and
    // reads the home schedule; the match still handles a goal with its six tanks unless its set-up was
    // refused as a whole, and the schedule keeps its entries around now.
    ::testing::AssertionResult PlaysOn(const std::function<void(BattleTables&)>& change,
                                       const proto::SCBattleMatchLogin* login = nullptr) {
        const proto::SCBattleMatchLogin& setUp = login != nullptr ? *login : login_;
        StartQuietApp();
        auto result = ::testing::AssertionSuccess();
        {
            LoadedMatch match({.keepBall = true, .tables = change, .login = &setUp});
            if (auto data = BattleMapData::Deserialize(setUp.matchinfo())) {
                const auto map = map_list::GetById(setUp.matchinfo().mapid());
                const std::string mode = map ? map->game_mode : std::string();
                BattleLoadingLists::Pools(*data, 1, mode);
                BattleLoadingLists::SoundCues(*data, mode);
            }
            result = ReadSchedule(Schedule());
            match.Settle(10);
            // Absolute moves, then offsets from them.
            for (const std::string& update : updates_) {
                Deliver(match, Op::SC_SERVER_UPDATE, update);
                match.Settle();
            }
            if (result && match.setUp) {
                proto::SCBattleBallGoal goal;
                goal.set_throwerid(1);
                goal.set_goalcamp(1);
                const int before = match.model->Camp1BallScore;
                Deliver(match, Op::SC_BALL_GOAL, goal.SerializeAsString());
                match.Settle();
                if (match.model->Camp1BallScore != before + 1)
                    result = ::testing::AssertionFailure() << "a goal no longer scores";
                // A log-in naming rows the tables lack sets up without those tanks; the others stay.
                else if (login != nullptr ? !match.Kept() : !match.Intact())
                    result = ::testing::AssertionFailure() << "a tank is gone";
            }
        }
        orn::App::Destroy();
        return result;
    }

    static void Deliver(LoadedMatch& m, std::int32_t op, const std::string& bytes) {
        m.router.Dispatch(orn::TsStreamMsg(op, 1.0f, orn::Bytes(bytes.begin(), bytes.end())));
    }

    // The schedule read as the home screen reads it, three days into the week and half an hour before its
    // end: each entry is on now or starts later.
    static ::testing::AssertionResult ReadSchedule(const proto::MapConfResp& schedule) {
        auto& gm = orn::App::GameMgr();
        auto st = std::make_unique<orn::ServerTimeService>();
        st->DeviceClock = [] { return NOW; };
        auto* time = gm.AddService(std::move(st));
        proto::SyncTimeRes res;
        res.set_servertime(NOW);
        res.set_clienttime(NOW);
        time->Reset(res);
        auto* model = gm.AddModel(std::make_unique<MapScheduleModel>());
        model->Rebuild(schedule);
        for (const std::int64_t into : {3 * 86400, 167 * 3600 + 1800}) {
            model->WeekStartTime = NOW - into;
            for (const GameMapData& d : model->GetCurMapData()) {
                if (d.MapConfig() != nullptr) (void)d.GameModeConfig();
                if (d.IsActive ? !(d.StartTime <= NOW && NOW < d.EndTime) : !(NOW < d.StartTime))
                    return ::testing::AssertionFailure() << d.MapID << " from " << d.StartTime << " to " << d.EndTime
                                                         << (d.IsActive ? " is on" : " waits") << " at " << NOW;
            }
        }
        return ::testing::AssertionSuccess();
    }

    // Each numeric cell of each row of the group's tables (those the rows leave unset too) with each
    // hostile value, then each number of each JSON cell with each JSON number.
    void SweepGroup(const char* group, const TableRows& base,
                    const std::function<void(BattleTables&, const TableRows&)>& deliver) {
        Sampler sampler(HostileShare());
        const auto start = std::chrono::steady_clock::now();
        const auto run = [&](const std::string& where, const TableRows& rows) {
            if (!sampler.Keep()) return;
            SCOPED_TRACE(where);
            EXPECT_TRUE(PlaysOn([&](BattleTables& t) { deliver(t, rows); }));
        };
        for (std::size_t t = 0; t < base.size(); ++t) {
            const auto& [table, rows] = base[t];
            const TableDef* def = FindTableDef(table);
            ASSERT_NE(def, nullptr) << table;
            for (std::size_t r = 0; r < rows.size(); ++r) {
                for (const ColumnDef& col : def->columns) {
                    const std::string cell = table + "[" + std::to_string(r) + "]." + std::string(col.name);
                    const auto it = rows[r].find(col.name);
                    const TableValue* sample = it != rows[r].end() ? &it->second : nullptr;
                    for (const auto& [name, v] : HostileCells(col.type, sample)) {
                        TableRows changed = base;
                        changed[t].second[r].insert_or_assign(std::string(col.name), v);
                        run(cell + " = " + name, changed);
                    }
                    if (sample == nullptr || !IsJsonCell(*sample)) continue;
                    ForEachJsonNumberMutant(std::get<3>(*sample), [&](const JsonMutant& m) {
                        TableRows changed = base;
                        changed[t].second[r].insert_or_assign(std::string(col.name),
                                                              TableValue(std::in_place_index<3>, m.text));
                        run(cell + m.where + " = " + m.value, changed);
                    });
                }
            }
        }
        Report(group, sampler, start);
    }

    static void Report(const char* what, const Sampler& s, std::chrono::steady_clock::time_point start) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count();
        std::printf("table sweep %s: %d of %d (cell, value) mutants in %lld ms\n", what, s.kept, s.visited,
                    static_cast<long long>(ms));
    }

    proto::SCBattleMatchLogin login_ = SweepLogin();
    const std::vector<std::string> updates_ = {Seed("battle_update_fuzz", "full"), Seed("battle_update_fuzz", "moves"),
                                               Seed("battle_update_fuzz", "offsets")};
};

TEST_F(TableSweepTest, TheUnchangedTablesPlay) {
    EXPECT_TRUE(PlaysOn([](BattleTables&) {}));
    // The sweep's match reads what it should: the set-up holds and the skills have their rows.
    StartQuietApp();
    {
        LoadedMatch match({.keepBall = true, .login = &login_});
        EXPECT_TRUE(match.setUp);
        EXPECT_NE(skill_level_up::GetById("skill_charge_lv1"), nullptr);
    }
    orn::App::Destroy();
}

TEST_F(TableSweepTest, GdsCellMutantsLeaveTheMatchPlaying) {
    SweepGroup("gds", BattleTables::GdsRows(),
               [](BattleTables& t, const TableRows& rows) { t.DeliverGds(BattleTables::Gds(rows)); });
}

TEST_F(TableSweepTest, MapConfCellMutantsLeaveTheMatchPlaying) {
    SweepGroup("mapconf", BattleTables::MapConfRows(), [](BattleTables& t, const TableRows& rows) {
        auto conf = BattleTables::MapConf(rows);
        conf.MergeFrom(Schedule());
        t.DeliverMapConf(conf);
    });
}

TEST_F(TableSweepTest, KvconfMutantsLeaveTheMatchPlaying) {
    // Every key set (the writer's document) under the fixture's battle values.
    nlohmann::json doc = nlohmann::json::parse(KvconfText());
    doc.merge_patch(nlohmann::json::parse(BattleTables::Kvconf()));
    Sampler sampler(HostileShare());
    const auto start = std::chrono::steady_clock::now();
    const int visited = ForEachJsonNumberMutant(doc.dump(), [&](const JsonMutant& m) {
        if (!sampler.Keep()) return;
        SCOPED_TRACE("kvconf" + m.where + " = " + m.value);
        EXPECT_TRUE(PlaysOn([&](BattleTables& t) { t.DeliverKvconf(m.text); }));
    });
    EXPECT_GT(visited, 500);
    Report("kvconf", sampler, start);
}

// The match log-in is the other input of the set-up: each of its one-field mutants sets up (or is refused)
// on the fixture's tables and plays as above.
TEST_F(TableSweepTest, SetUpMutantsLeaveTheMatchPlaying) {
    Sampler sampler(1.0);
    const auto start = std::chrono::steady_clock::now();
    const auto stats = ForEachMutant(
        login_,
        [&](const Mutant& m) {
            SCOPED_TRACE(m.field + " = " + m.value);
            EXPECT_TRUE(PlaysOn([](BattleTables&) {}, &static_cast<const proto::SCBattleMatchLogin&>(m.msg)));
        },
        HostileShare());
    sampler.visited = stats.visited;
    sampler.kept = stats.kept;
    Report("set-up", sampler, start);
    EXPECT_GT(stats.kept, 0);
}

TEST_F(TableSweepTest, ScheduleMutantsLeaveTheHomeScheduleReading) {
    // The schedule is read at home only: the fixture's tables, the schedule read per mutant.
    Sampler sampler(1.0);
    const auto start = std::chrono::steady_clock::now();
    const auto stats = ForEachMutant(
        Schedule(),
        [&](const Mutant& m) {
            SCOPED_TRACE(m.field + " = " + m.value);
            StartQuietApp();
            {
                BattleTables tables;
                EXPECT_TRUE(ReadSchedule(static_cast<const proto::MapConfResp&>(m.msg)));
            }
            orn::App::Destroy();
        },
        HostileShare());
    sampler.visited = stats.visited;
    sampler.kept = stats.kept;
    Report("schedule", sampler, start);
    EXPECT_GT(stats.kept, 0);
}

} // namespace
} // namespace skarn::test
