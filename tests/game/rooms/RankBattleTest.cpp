// The ranked tiers: current and next tier, progress, names, rank points, trophies and the configuration.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "game/config/LoginModel.h"
#include "game/rooms/RankBattleController.h"
#include "game/rooms/RankBattleModel.h"
#include "game/rooms/RankBattleModelHelper.h"
#include "tests/game/rooms/ScheduleTestSupport.h"

namespace skarn::test {
namespace {

// Puts ladders, user data and log-in data straight on the model and compares what the static
// helper, the model and the controller make of them. The helper takes no model argument and finds
// the one the fixture added to the game manager, so a ladder has to be set before a look-up can
// succeed. Names are paired with points by position and the order is kept, which lets a test pass
// an unsorted ladder. Log lines and journal entries are compared too, because different causes can
// give the same empty result.
proto::RankBattleConfigRes Ladder(const std::vector<std::int32_t>& points) {
    // Four names, so a ladder can have at most four points; a fifth would read past the array.
    static const char* const names[] = {"Bronze", "Silver", "Gold", "Platinum"};
    proto::RankBattleConfigRes conf;
    // These two values come back in the journal as "SetChestConfig 3 60".
    conf.set_chestfreelimit(3);
    conf.set_chestspd(60);
    conf.set_description("Climb the ladder");
    for (std::size_t i = 0; i < points.size(); ++i) {
        auto* t = conf.add_tiers();
        t->set_name(names[i]);
        t->set_img(std::string(names[i]) + ".png");
        t->set_picframe(std::string(names[i]) + "_frame");
        t->set_points(points[i]);
    }
    return conf;
}

class RankBattleTest : public ScheduleTest {
protected:
    // The game manager owns the model; the member is a borrowed pointer that dangles once a test
    // removes the model.
    RankBattleTest() { model = gm().AddModel(std::make_unique<RankBattleModel>()); }
    // Gives a missing tier a printable name, so the case tables can hold plain strings.
    static std::string NameOf(const std::optional<proto::RankBattleTier>& t) {
        return t ? t->name() : "none";
    }
    RankBattleModel* model = nullptr;
};

TEST_F(RankBattleTest, PointsGiveTheTierAndTheProgressWithinIt) {
    model->SetRankBattleConfig(Ladder({0, 100, 300}));
    // gained is the distance above the current tier's points and span the distance from there to
    // the next tier, or -1 when there is no next one.
    struct Case {
        std::int32_t points;
        const char* cur;
        const char* next;
        std::int32_t gained, span;
    };
    // With 99 points the current tier starts at 0 and the next at 100, giving 99 of 100. With
    // exactly 100 the user is already in Silver, giving 0 of 200. With 5000 Gold is the top, so
    // 5000 - 300 = 4700 is gained and the span is -1.
    const Case cases[] = {
        {0, "Bronze", "Silver", 0, 100}, {99, "Bronze", "Silver", 99, 100}, {100, "Silver", "Gold", 0, 200},
        {300, "Gold", "none", 0, -1},    {5000, "Gold", "none", 4700, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        // Cleared for each case, so the line count below belongs to this case alone.
        th().ClearLines();
        EXPECT_EQ(NameOf(RankBattleModelHelper::GetTierDataByPoint(c.points)), c.cur);
        EXPECT_EQ(NameOf(RankBattleModelHelper::GetNextTierDataByPoint(c.points)), c.next);
        // No case expects -7, so an output that is not written is noticed.
        std::int32_t gained = -7, span = -7;
        RankBattleModelHelper::GetTierProgressByPoint(c.points, gained, span);
        EXPECT_EQ(gained, c.gained);
        EXPECT_EQ(span, c.span);
        // One line per next-tier look-up in the top tier: the direct one and the progress's.
        const std::string line = "Fail to find Tier, TierPoint : " + std::to_string(c.points);
        // The conversion to std::string makes this a comparison of text; two char pointers would
        // compare addresses.
        EXPECT_EQ(Count(line), std::string(c.next) == "none" ? 2 : 0);
    }
}

// Tier points at the ends of the int range: the progress saturates instead of wrapping.
TEST_F(RankBattleTest, ProgressAcrossTheWholeIntRangeSaturates) {
    constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max();
    // The true differences are 100 - lo = 2147483748 and hi - lo = 4294967295. Neither fits an
    // int32, so both are expected as 2147483647.
    model->SetRankBattleConfig(Ladder({lo, hi}));
    std::int32_t gained = -7, span = -7;
    RankBattleModelHelper::GetTierProgressByPoint(100, gained, span);
    EXPECT_EQ(gained, hi);
    EXPECT_EQ(span, hi);
}

TEST_F(RankBattleTest, TheWalkStopsAtTheFirstHigherTierOfAnUnsortedList) {
    // Bronze has 0, Silver 300 and Gold 100. At 150 the walk passes Bronze and stops at Silver, so
    // Gold is not reached although 150 would be enough for it. The result depends on the list's
    // order, which the look-ups take as it is.
    model->SetRankBattleConfig(Ladder({0, 300, 100}));
    EXPECT_EQ(NameOf(RankBattleModelHelper::GetTierDataByPoint(150)), "Bronze");
    EXPECT_EQ(NameOf(RankBattleModelHelper::GetNextTierDataByPoint(150)), "Silver");
}

TEST_F(RankBattleTest, EmptyLadderAndMissingConfiguration) {
    // No configuration: the current-tier look-up logs, the others are silent.
    EXPECT_FALSE(RankBattleModelHelper::IsRankBattleConfigVaild());
    EXPECT_EQ(RankBattleModelHelper::GetTierDataByPoint(5), std::nullopt);
    EXPECT_EQ(Count("Tier Config is null."), 1);
    EXPECT_EQ(RankBattleModelHelper::GetNextTierDataByPoint(5), std::nullopt);
    EXPECT_EQ(RankBattleModelHelper::GetTierDataByName("Bronze"), std::nullopt);
    EXPECT_EQ(RankBattleModelHelper::GetTierImgByTierName("Bronze"), "temp_icon_credit.png");
    EXPECT_EQ(CountContaining("Fail to find Tier"), 0);
    // There is no user record yet either; the image falls back to the default file and the frame
    // to an empty name.
    EXPECT_EQ(model->GetMyTierImg(), "temp_icon_credit.png");
    EXPECT_EQ(model->GetMyTierPicFrame(), "");
    // Now a record exists but still no configuration, and the same fallbacks apply.
    model->SetRankBattleData(proto::UserRankBattle());
    EXPECT_EQ(model->GetMyTierImg(), "temp_icon_credit.png");
    EXPECT_EQ(model->GetMyTierPicFrame(), "");

    // An empty ladder still counts as a configuration.
    model->SetRankBattleConfig(Ladder({}));
    // The line about the null configuration was logged above; without clearing, the count of 0
    // below would fail.
    th().ClearLines();
    EXPECT_TRUE(RankBattleModelHelper::IsRankBattleConfigVaild());
    EXPECT_EQ(RankBattleModelHelper::GetTierDataByPoint(5), std::nullopt);
    EXPECT_EQ(RankBattleModelHelper::GetNextTierDataByPoint(5), std::nullopt);
    // The next-tier look-up writes this line; the current-tier look-up finds nothing in an empty
    // ladder without logging it.
    EXPECT_EQ(Count("Fail to find Tier, TierPoint : 5"), 1);
    EXPECT_EQ(Count("Tier Config is null."), 0);
    EXPECT_EQ(model->GetMyTierImg(), "temp_icon_credit.png");

    // Below the first tier there is no current tier: no progress.
    model->SetRankBattleConfig(Ladder({10, 100}));
    // Neither 9 is an expected result, so both outputs must be written even when no tier is found.
    std::int32_t gained = 9, span = 9;
    RankBattleModelHelper::GetTierProgressByPoint(5, gained, span);
    EXPECT_EQ(gained, 0);
    EXPECT_EQ(span, -1);
    EXPECT_EQ(Count("no tier for points:5"), 1);

    // No model at all.
    gm().RemoveModel(model);
    // The model pointer dangles from here on, so this stays the last check of the test.
    EXPECT_FALSE(RankBattleModelHelper::IsRankBattleConfigVaild());
}

TEST_F(RankBattleTest, MyTierFollowsTheEconomysPointsClampedToInt32) {
    model->SetRankBattleConfig(Ladder({0, 100, 300}));
    model->SetRankBattleData(proto::UserRankBattle());
    UserRankBattleData& user = *model->UserData;
    EXPECT_EQ(user.RankBattlePoint(), 0) << "no economy model";
    // The record looks for the economy when it is made. The one made without an economy has to be
    // dropped, because SetRankBattleData would otherwise keep it and its points would stay 0.
    model->UserData.reset();

    RecEconomy& eco = economy();
    model->SetRankBattleData(proto::UserRankBattle());
    UserRankBattleData& data = *model->UserData;
    struct Case {
        std::int64_t points;
        std::int32_t read;
        const char* tier;
    };
    // 2^40 is cut to 2147483647, which is far above Gold's 300. Its negative is cut to
    // -2147483648, which lies below Bronze's 0, so there is no tier at all.
    const Case cases[] = {{150, 150, "Silver"},
                          {std::int64_t{1} << 40, std::numeric_limits<std::int32_t>::max(), "Gold"},
                          {-(std::int64_t{1} << 40), std::numeric_limits<std::int32_t>::min(), "none"}};
    for (const Case& c : cases) {
        // Only the economy changes; the record reads the points at each call and keeps no copy.
        eco.points = c.points;
        EXPECT_EQ(data.RankBattlePoint(), c.read) << c.points;
        EXPECT_EQ(NameOf(data.CurTier()), c.tier) << c.points;
    }
    eco.points = 120;
    EXPECT_EQ(model->GetMyTierImg(), "Silver.png");
    EXPECT_EQ(model->GetMyTierPicFrame(), "Silver_frame");
    EXPECT_EQ(NameOf(data.NextTier()), "Gold");
    // The record reads the model it found when it was made; once that is gone, 0 points.
    gm().RemoveModel("UserEconomyModel");
    EXPECT_EQ(data.RankBattlePoint(), 0);
}

TEST_F(RankBattleTest, TierByNameMatchesExactly) {
    model->SetRankBattleConfig(Ladder({0, 100, 300}));
    EXPECT_EQ(NameOf(RankBattleModelHelper::GetTierDataByName("Silver")), "Silver");
    // Case and trailing blanks count. A miss is an empty optional here, while the image look-up
    // turns it into the default file.
    EXPECT_EQ(RankBattleModelHelper::GetTierDataByName("silver"), std::nullopt);
    EXPECT_EQ(RankBattleModelHelper::GetTierDataByName("Silver "), std::nullopt);
    EXPECT_EQ(RankBattleModelHelper::GetTierImgByTierName("Gold"), "Gold.png");
    EXPECT_EQ(RankBattleModelHelper::GetTierImgByTierName("GOLD"), "temp_icon_credit.png");
}

TEST_F(RankBattleTest, TrophyTimesComeFromTheFirstEntryOfTheMode) {
    EXPECT_EQ(model->GetTrophyAt("gm_a"), 0) << "no status";
    proto::RankBattleMatchProgress p;
    auto add = [&](const char* mode, std::int64_t at) {
        auto* e = p.add_progress();
        e->set_matchmode(mode);
        e->set_lastrewardtime(at);
    };
    add("gm_b", 5);
    add("gm_a", 10);
    // The later time comes second on purpose: a look-up that took the newest or the last entry
    // would give 20 instead of 10.
    add("gm_a", 20);
    model->SetTrophyStatus(p);
    EXPECT_EQ(model->GetTrophyAt("gm_a"), 10);
    EXPECT_EQ(model->GetTrophyAt("gm_b"), 5);
    EXPECT_EQ(model->GetTrophyAt("gm_c"), 0);
    EXPECT_EQ(model->GetTrophyAt("GM_A"), 0);
}

TEST_F(RankBattleTest, LogInDataFillsTrophiesAndTheStoredConfiguration) {
    model->InitLoginData();
    EXPECT_EQ(model->TrophyStatus, nullptr) << "no log-in model";
    RankBattleController ctl;
    // Without a log-in model there is nothing to read, and a null callback is accepted.
    ctl.GetRankBattleConfig(nullptr);
    EXPECT_EQ(model->Config, nullptr);

    auto* login = gm().AddModel(std::make_unique<LoginModel>());
    auto* e = login->LoginData.mutable_matchprogress()->add_progress();
    e->set_matchmode("gm_a");
    e->set_lastrewardtime(42);
    model->InitLoginData();
    EXPECT_EQ(model->GetTrophyAt("gm_a"), 42);

    // No "rank_battle" entry in the log-in list: the configuration keeps its value.
    model->SetRankBattleConfig(Ladder({0}));
    // Comparing pointers shows that the configuration object itself was not replaced, which equal
    // contents would not prove.
    const auto before = model->Config;
    ctl.GetRankBattleConfig(nullptr);
    EXPECT_EQ(model->Config, before);
    EXPECT_EQ(CountContaining("unknown login metadata:"), 1);

    // Added only now, so the journal holds the settings of the stored blob and not those of the
    // one-tier ladder above.
    chest();
    auto* md = login->LoginData.mutable_metadatainfo()->add_metadatalist();
    md->set_name("rank_battle");
    // The log-in list carries the configuration as serialized bytes; the controller parses them
    // and hands the result to the model, so three tiers replace the single one.
    md->set_data(Ladder({0, 100, 300}).SerializeAsString());
    ctl.GetRankBattleConfig(nullptr);
    ASSERT_NE(model->Config, nullptr);
    EXPECT_EQ(model->Config->tiers_size(), 3);
    EXPECT_EQ(journal, (Journal{"SetChestConfig 3 60"}));
}

TEST_F(RankBattleTest, EveryConfigurationHandsItsChestSettingsOn) {
    model->SetRankBattleConfig(Ladder({0})); // no chest model: skipped
    chest();
    proto::RankBattleConfigRes conf = Ladder({0});
    model->SetRankBattleConfig(conf);
    // Only the chest values change, so the second journal line shows that they are handed on even
    // when the tiers stay the same.
    conf.set_chestfreelimit(7);
    conf.set_chestspd(90);
    model->SetRankBattleConfig(conf);
    EXPECT_EQ(journal, (Journal{"SetChestConfig 3 60", "SetChestConfig 7 90"}));
    EXPECT_EQ(model->Config->chestspd(), 90);
}

TEST_F(RankBattleTest, RankDataCreatesTheRecordOnceAndReplacesTheRank) {
    EXPECT_EQ(model->UserData, nullptr);
    proto::UserRankBattle d;
    d.set_ranking(12);
    model->SetRankBattleData(d);
    // Kept to show that the second call changes this record and does not make a new one.
    UserRankBattleData* first = model->UserData.get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Rank, 12);
    d.set_ranking(3);
    model->SetRankBattleData(d);
    EXPECT_EQ(model->UserData.get(), first);
    EXPECT_EQ(first->Rank, 3);
}

} // namespace
} // namespace skarn::test
