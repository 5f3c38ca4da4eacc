// The weekly map schedule: current-or-next entry per mode, the rolling week start, order and trophies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/config/LoginModel.h"
#include "game/rooms/MapScheduleModel.h"
#include "game/rooms/RankBattleModel.h"
#include "tests/game/rooms/ScheduleTestSupport.h"

namespace skarn::test {
namespace {

// Tests which map each game mode offers at a given server time. Rebuild stores a weekly schedule,
// At sets the stored week start and the server clock, and GetCurMapData works out one entry per
// mode from them, moving the stored week start on when a week has passed. Slots are a map, a start
// hour and a duration in hours, while entries and clocks are in seconds, hence this factor. Later
// tests cover sorting, trophies, refused items and missing tables or services.
constexpr std::int64_t H = 3600;
// Seven days of 24 hours: 168 * 3600 seconds.
constexpr std::int64_t WEEK = 604800;

class MapScheduleModelTest : public ScheduleTest {
protected:
    // The number in a mode's row is its priority. The map "orphan" has a row of its own, but its
    // mode gm_none has none.
    MapScheduleModelTest() {
        FillTables({{"m1", "gm_a", "Map 1"},
                    {"m2", "gm_a", "Map 2"},
                    {"m3", "gm_a", "Map 3"},
                    {"b1", "gm_b", "B 1"},
                    {"c1", "gm_c", "C 1"},
                    {"d1", "gm_d", "D 1"},
                    {"orphan", "gm_none", "Orphan"}},
                   {{"gm_a", 5, "", ""}, {"gm_b", 1, "", ""}, {"gm_c", 3, "", ""}, {"gm_d", 3, "", ""}});
        // The game manager owns the model; the fixture keeps only a plain pointer to it.
        model = gm().AddModel(std::make_unique<MapScheduleModel>());
    }
    // The model's week start is W and the server clock reads W + offset.
    void At(std::int64_t offset) {
        // Set on each call, because GetCurMapData may have moved the stored week start in an
        // earlier step.
        model->WeekStartTime = W;
        SetServerNow(W + offset);
    }
    MapScheduleModel* model = nullptr;
};

TEST_F(MapScheduleModelTest, PicksTheItemOnNowOrTheNextOne) {
    struct Case {
        const char* name;
        std::vector<Slot> slots;
        std::int64_t now; // seconds after W
        std::string map;
        std::int64_t start, end; // seconds after W
        bool active;
    };
    // An item runs from its start hour up to but not including its end: {"m2", 2, 4} covers hours
    // 2 to 6, so at hour 6 the next item is chosen. An item on now is cut at the week's end, so
    // 160 + 12 gives 168, but the same item still waiting keeps its full end at 172. When nothing
    // is left this week, the first usable item returns one week later.
    const Case cases[] = {
        {"second of two on", {{"m1", 0, 2}, {"m2", 2, 4}}, 2 * H + 1800, "m2", 2 * H, 6 * H, true},
        {"at a start hour", {{"m1", 0, 2}, {"m2", 2, 4}}, 2 * H, "m2", 2 * H, 6 * H, true},
        {"at an end hour", {{"m1", 0, 2}, {"m2", 2, 4}, {"m3", 10, 1}}, 6 * H, "m3", 10 * H, 11 * H, false},
        {"clipped at the week's end", {{"m1", 160, 12}}, 165 * H, "m1", 160 * H, WEEK, true},
        {"next item not clipped", {{"m1", 160, 12}}, 100 * H, "m1", 160 * H, 172 * H, false},
        {"all over: next week", {{"m1", 0, 2}, {"m2", 2, 4}}, 100 * H, "m1", WEEK, WEEK + 2 * H, false},
        {"zero duration skipped", {{"m1", 0, 0}, {"m2", 1, 3}}, 1800, "m2", H, 4 * H, false},
        {"zero duration on now skipped",
         {{"m1", 0, 5}, {"m2", 0, 0}},
         6 * H,
         "m1",
         WEEK,
         WEEK + 5 * H,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->Rebuild(Conf({Schedule("gm_a", c.slots)}));
        At(c.now);
        const std::vector<GameMapData> list = model->GetCurMapData();
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].MapID, c.map);
        EXPECT_EQ(list[0].StartTime, W + c.start);
        EXPECT_EQ(list[0].EndTime, W + c.end);
        EXPECT_EQ(list[0].IsActive, c.active);
        // No trophy progress is set in this test, so the flag must stay false for running and
        // waiting entries alike.
        EXPECT_FALSE(list[0].IsGetTrophy);
        ASSERT_NE(list[0].GameModeConfig(), nullptr);
        EXPECT_EQ(list[0].GameModeConfig()->id, "gm_a");
        // The title follows from the map id: "m2" without its first letter gives "Map 2". This
        // shows that the entry is joined to the right map row.
        EXPECT_EQ(list[0].MapConfig()->title, std::string("Map ") + c.map.substr(1));
    }
}

TEST_F(MapScheduleModelTest, TheWeekStartRollsByWholeWeeks) {
    model->Rebuild(Conf({Schedule("gm_a", {{"m1", 0, 2}, {"m2", 24, 2}, {"m3", 30, 1}})}));
    // Eight days after the stored start: one week on, and the hours count from there.
    At(8 * 86400 + 1800);
    // Eight days and half an hour less one week leaves 24.5 hours, which falls into m2's slot from
    // hour 24 to 26.
    std::vector<GameMapData> list = model->GetCurMapData();
    EXPECT_EQ(model->WeekStartTime, W + WEEK);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].MapID, "m2");
    EXPECT_TRUE(list[0].IsActive);
    EXPECT_EQ(list[0].StartTime, W + WEEK + 24 * H);
    // It was stored: a second call at the same moment keeps it.
    list = model->GetCurMapData();
    EXPECT_EQ(model->WeekStartTime, W + WEEK);

    // A stored start after now stays (the remainder keeps the dividend's sign): the hour is negative and
    // the first item of this week comes next.
    model->WeekStartTime = W;
    SetServerNow(W - H);
    list = model->GetCurMapData();
    EXPECT_EQ(model->WeekStartTime, W);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].MapID, "m1");
    EXPECT_FALSE(list[0].IsActive);
    EXPECT_EQ(list[0].StartTime, W);
    // The clock is one hour before the stored start, so the remainder is -3600 and nothing rolls.
    // The entry is the one of the stored week, not of the week before.
    EXPECT_EQ(list[0].EndTime, W + 2 * H);
}

// Items whose hours lie outside the week are refused with a warning: a waiting entry never starts in the past.
TEST_F(MapScheduleModelTest, ItemsOutsideTheWeekAreRefused) {
    struct Case {
        std::int32_t start, duration;
    };
    // Start hours run from 0 to 167, so 168 is the first one refused. An item from hour -1 lasting
    // 200 hours is refused although it would span the whole week, and so is a negative duration.
    for (const Case& c : {Case{-100, 2}, Case{-1, 200}, Case{168, 1}, Case{1000, 2}, Case{10, -5}}) {
        SCOPED_TRACE(c.start);
        model->Rebuild(Conf({Schedule("gm_a", {{"m1", c.start, c.duration}, {"m2", 120, 2}}),
                             Schedule("gm_b", {{"b1", c.start, c.duration}})}));
        EXPECT_GE(CountContaining("schedule item outside the week refused:gm_a,m1"), 1);
        At(100 * H);
        const std::vector<GameMapData> list = model->GetCurMapData();
        // gm_b's only item was refused, so that mode gives no entry. gm_a falls back to m2, which
        // waits at hour 120 while the clock is at hour 100.
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].MapID, "m2");
        EXPECT_FALSE(list[0].IsActive);
        EXPECT_GT(list[0].StartTime, W + 100 * H);
    }
}

TEST_F(MapScheduleModelTest, TheWeekRollsForAnyTwoInstants) {
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    const std::int64_t min = std::numeric_limits<std::int64_t>::min();
    struct Case {
        std::int64_t now, start, remainder;
    };
    // The difference between the two limits does not fit in 64 bits, so the expected values take
    // the remainder of each side first and subtract after that. The sign follows now minus start:
    // five seconds before the start gives -5, not WEEK - 5.
    const Case cases[] = {
        {W + WEEK + 5, W, 5},
        {W - 5, W, -5},
        {W + 3 * WEEK, W, 0},
        {max, min, (max % WEEK - min % WEEK) % WEEK},
        {min, max, -(((max % WEEK - min % WEEK) % WEEK + WEEK) % WEEK)},
        {W, min, ((W % WEEK - min % WEEK) % WEEK + WEEK) % WEEK},
        {W, max, -((((max % WEEK - W % WEEK) % WEEK) + WEEK) % WEEK)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        const std::int64_t r = MapScheduleModel::WeekRemainder(c.now, c.start);
        EXPECT_EQ(r, c.remainder);
        EXPECT_LT(r, WEEK);
        EXPECT_GT(r, -WEEK);
    }
    // A hostile stored start: the week is found from now.
    model->Rebuild(Conf({Schedule("gm_a", {{"m1", 0, 2}})}));
    // Whichever extreme is stored, the week start must end up within one week of the clock.
    for (std::int64_t start : {min, max}) {
        model->WeekStartTime = start;
        SetServerNow(W + H);
        const std::vector<GameMapData> list = model->GetCurMapData();
        ASSERT_EQ(list.size(), 1u);
        EXPECT_LE(std::abs(model->WeekStartTime - (W + H)), WEEK);
    }
}

TEST_F(MapScheduleModelTest, ActiveEntriesFirstThenByPriorityThenDictionaryOrder) {
    // gm_a (priority 5) is on; gm_b (1), gm_c (3) and gm_d (3) are waiting.
    model->Rebuild(Conf({Schedule("gm_c", {{"c1", 50, 1}}), Schedule("gm_a", {{"m1", 0, 10}}),
                         Schedule("gm_d", {{"d1", 50, 1}}), Schedule("gm_b", {{"b1", 50, 1}})}));
    At(H);
    const std::vector<GameMapData> list = model->GetCurMapData();
    std::vector<std::string> maps;
    for (const auto& e : list)
        maps.push_back(e.MapID);
    // Being on beats priority, so m1 comes first with priority 5. Among the waiting ones the lower
    // number leads, which gives b1 with 1. The tie at 3 keeps gm_c before gm_d, as the schedule
    // names them.
    EXPECT_EQ(maps, (std::vector<std::string>{"m1", "b1", "c1", "d1"}));
    EXPECT_TRUE(list[0].IsActive);
}

TEST_F(MapScheduleModelTest, TrophyCountsFromStartUpToButNotIncludingEnd) {
    auto* rank = gm().AddModel(std::make_unique<RankBattleModel>());
    model->Rebuild(Conf({Schedule("gm_a", {{"m1", 0, 2}, {"m2", 2, 4}})}));
    struct Case {
        std::int64_t rewardAt;
        bool won;
    };
    // The entry on now is m2, from hour 2 to hour 6. A reward at its first second or its last one
    // counts; one at hour 6 or a second before hour 2 does not. The clock stays at hour 3, so only
    // the entry's bounds decide, even for a reward time after now.
    for (const Case c : {Case{W + 2 * H, true}, Case{W + 6 * H - 1, true}, Case{W + 6 * H, false},
                         Case{W + 2 * H - 1, false}}) {
        proto::RankBattleMatchProgress p;
        auto* other = p.add_progress();
        // Another mode's reward inside the same hours, listed first: it must not be taken for
        // gm_a's.
        other->set_matchmode("gm_b");
        other->set_lastrewardtime(W + 3 * H);
        auto* info = p.add_progress();
        info->set_matchmode("gm_a");
        info->set_lastrewardtime(c.rewardAt);
        rank->SetTrophyStatus(p);
        At(3 * H);
        const auto list = model->GetCurMapData();
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].IsGetTrophy, c.won) << c.rewardAt - W;
    }
}

TEST_F(MapScheduleModelTest, RebuildReplacesTheScheduleAndKeepsFirstPositions) {
    At(H);
    // Without any Rebuild there is no schedule, and the list is empty rather than an error.
    EXPECT_TRUE(model->GetCurMapData().empty());
    model->Rebuild(Conf({Schedule("gm_a", {{"m1", 0, 2}}), Schedule("gm_b", {{"b1", 50, 2}}),
                         Schedule("gm_a", {{"m3", 10, 2}})}));
    // gm_a is named twice. The later list replaces the earlier one instead of adding to it, so
    // only m3 is left, but the mode keeps the first position.
    ASSERT_EQ(model->MapSchedule.size(), 2u);
    EXPECT_EQ(model->MapSchedule.at_index(0).first, "gm_a");
    ASSERT_EQ(model->MapSchedule.at_index(0).second.size(), 1u);
    EXPECT_EQ(model->MapSchedule.at_index(0).second[0].mapid(), "m3");
    EXPECT_EQ(model->MapSchedule.at_index(1).first, "gm_b");

    // A mode with an empty list gives no entry; a later rebuild drops modes it does not name.
    model->Rebuild(Conf({Schedule("gm_b", {}), Schedule("gm_c", {{"c1", 0, 5}})}));
    const auto list = model->GetCurMapData();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].MapID, "c1");
    // A response without any schedule clears what the last rebuild stored.
    model->Rebuild(proto::MapConfResp());
    EXPECT_TRUE(model->GetCurMapData().empty());
}

TEST_F(MapScheduleModelTest, RebuildEmitsOnTheModelsOwnBusOnly) {
    int own = 0, game = 0;
    // The lambda captures nothing, so it can serve as a plain handler function; the counter to
    // raise comes in through the context pointer.
    auto count = [](void* ctx, const orn::Event&) { ++*static_cast<int*>(ctx); };
    const auto name = orn::GameGeneralEvents::MAP_SCHEDULE_DATA_CHANGED;
    model->EventMgr().RegisterHandler(name, orn::EventMgr::EventHandler(&own, count));
    gm().EventMgr().RegisterHandler(name, orn::EventMgr::EventHandler(&game, count));
    model->Rebuild(Conf({Schedule("gm_a", {{"m1", 0, 2}})}));
    // An empty schedule is announced as well, which makes two events on the model's bus.
    model->Rebuild(Conf({}));
    EXPECT_EQ(own, 2);
    EXPECT_EQ(game, 0);
    // This handler points at a local counter, so it is taken off the game's bus before the test
    // returns.
    gm().EventMgr().UnRegisterHandler(name, orn::EventMgr::EventHandler(&game, count));
}

TEST_F(MapScheduleModelTest, InitLoginDataReadsTheWeekStartOfTheLogInResult) {
    // An arbitrary mark: without a log-in model it must survive, not be overwritten with zero.
    model->WeekStartTime = 77;
    model->InitLoginData();
    EXPECT_EQ(model->WeekStartTime, 77) << "no log-in model: unchanged";
    auto* login = gm().AddModel(std::make_unique<LoginModel>());
    login->LoginData.set_weekstarttime(W - WEEK);
    model->InitLoginData();
    EXPECT_EQ(model->WeekStartTime, W - WEEK);
}

TEST_F(MapScheduleModelTest, MapsWithoutTableRowsAreLeftOut) {
    model->Rebuild(Conf({Schedule("gm_x", {{"orphan", 0, 10}}), Schedule("gm_y", {{"nowhere", 0, 10}}),
                         Schedule("gm_a", {{"m1", 0, 10}})}));
    At(H);
    const auto list = model->GetCurMapData();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].MapID, "m1");
    // The two maps fail differently: "orphan" has a map row whose mode has no row, "nowhere" has
    // no map row at all. Both are left out with the same warning, and the good entry is still
    // returned.
    EXPECT_EQ(Count("schedule map without table row:orphan"), 1);
    EXPECT_EQ(Count("schedule map without table row:nowhere"), 1);
}

TEST_F(MapScheduleModelTest, MapIdAtGivesTheSlotsMapOrNone) {
    model->Rebuild(Conf({Schedule("gm_b", {{"b1", 50, 1}}), Schedule("gm_a", {{"m1", 0, 10}})}));
    At(H);
    // Slots index the sorted list and not the schedule: gm_b is named first, but gm_a is on now
    // and takes slot 0.
    EXPECT_EQ(model->MapIdAt(0), std::optional<std::string>("m1"));
    EXPECT_EQ(model->MapIdAt(1), std::optional<std::string>("b1"));
    // Two entries make slots 0 and 1 valid. Slots 2 and -1 both give no map, with one warning
    // each.
    EXPECT_EQ(model->MapIdAt(2), std::nullopt);
    EXPECT_EQ(model->MapIdAt(-1), std::nullopt);
    EXPECT_EQ(Count("practice slot out of range:2"), 1);
    EXPECT_EQ(Count("practice slot out of range:-1"), 1);
}

TEST_F(MapScheduleModelTest, WithoutServerTimeTheListIsEmpty) {
    model->Rebuild(Conf({Schedule("gm_a", {{"m1", 0, 10}})}));
    // m1 is scheduled, but without the service there is no time to place it against, so the model
    // gives no entries and warns once.
    gm().RemoveService("ServerTimeService");
    EXPECT_TRUE(model->GetCurMapData().empty());
    EXPECT_EQ(Count("no server time for the map schedule"), 1);
}

} // namespace
} // namespace skarn::test
