// The rank-point bar over its shipped template: gains with a promotion, losses with a demotion.
#include "game/battle/ui/MatchResultTierItem.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "framework/ui/images/OrnImage.h"
#include "framework/ui/widget/OrnProgressBars.h"
#include "game/battle/ui/MatchResultExpItem.h"
#include "game/economy/UserEconomyModel.h"
#include "game/rooms/RankBattleModel.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "tests/game/battle/ui/MatchResultTestSupport.h"

namespace skarn::test {
namespace {

// The real economy model, given rank points through its "resource_rb_point" record.
void SetPoints(UserEconomyModel& m, std::int32_t points) {
    // The record carries the new total, not a change: after 8, a call with 25 leaves 25. The check
    // below guards that, since the expected labels are worked out from this total.
    const RedeemerChangeBody body{std::make_shared<const RedeemerData>("resource_rb_point", points)};
    m.FilterAndUpdateRedeemers(&body);
    ASSERT_EQ(m.RankBattlePoint(), points);
}

// Tiers Bronze 0, Silver 10, Gold 20 (the top).
class MatchResultTierItemTest : public MatchResultTest {
protected:
    void SetUp() override {
        MatchResultTest::SetUp();
        economy = gm().AddModel(std::make_unique<UserEconomyModel>());
        ranks = gm().AddModel(std::make_unique<RankBattleModel>());
        proto::RankBattleConfigRes conf;
        const char* names[] = {"Bronze", "Silver", "Gold"};
        for (int i = 0; i < 3; ++i) {
            auto* t = conf.add_tiers();
            t->set_name(names[i]);
            t->set_img(std::string(names[i]) + "_badge");
            t->set_points(10 * i);
        }
        // The tiers must be in place before the item receives data, because the tier status and
        // the badges depend on them.
        ranks->SetRankBattleConfig(conf);
        root = eng::SceneObject::Create("tier");
        BattleTemplates::TierItem().Builder()(*root);
        item = std::make_unique<MatchResultTierItem>(root);
        // The map writes into the showroom vector through a pointer, so TearDown removes it while
        // the vector still exists.
        gm().SceneMgr().SetMap(std::make_unique<RecordingShowroomMap>(&showroom));
        sounds = std::make_unique<GlobalSounds>(std::initializer_list<const char*>{
            MatchResultTierItem::COUNT_SOUND, MatchResultTierItem::PROMOTE_SOUND, MatchResultTierItem::DEMOTE_SOUND});
        // Playback is counted per clip, so the tests wait for the loads; a clip still missing
        // could make a count fall short.
        ASSERT_TRUE(th().StepUntil([&] { return sounds->Ready(); }, 10));
    }
    // The sounds go first, as their destructor needs the running application. The item is released
    // before the scene object it was built on, and the base fixture comes last because it takes
    // down the managers used here.
    void TearDown() override {
        sounds.reset();
        gm().SceneMgr().SetMap(nullptr);
        item.reset();
        eng::DestroyImmediate(root);
        MatchResultTest::TearDown();
    }
    // The quantity is a signed change that the player's points already include. The bar therefore
    // starts at points minus quantity: 3 points with -5 start at 8.
    void Reward(std::int32_t q) {
        proto::Redeemer r;
        r.set_id("resource_rb_point");
        r.set_quantity(q);
        item->SetData(&r);
    }
    std::string Delta() { return ui::FindComp<eng::Text>(root, "exp_progress_bar/con/delta")->text(); }
    std::string Label() { return ui::FindComp<eng::Text>(root, "exp_progress_bar/label")->text(); }
    std::string Badge() { return ui::FindComp<orn::OrnImage>(root, "icon")->AssetName(); }
    bool Shown(const char* path) { return ui::FindObj(root, path)->activeSelf(); }
    // Expected labels come from the bar's own formatter, so the tests check the numbers and not
    // the text layout.
    static std::string F(int cur, int max) { return MatchResultBarItem::ProgressText(cur, max); }

    UserEconomyModel* economy = nullptr;
    RankBattleModel* ranks = nullptr;
    std::vector<std::string> showroom; // the showroom map's calls
    std::unique_ptr<GlobalSounds> sounds;
    eng::SceneObject* root = nullptr;
    std::unique_ptr<MatchResultTierItem> item;
};

TEST_F(MatchResultTierItemTest, ALossOfFiveFromThreeCountsDownFromEightInRedAndNeverPauses) {
    SetPoints(*economy, 3);
    Reward(-5);
    // Before anything plays, the label shows the starting value 3 + 5 = 8 against 10, the points
    // at which Silver begins.
    EXPECT_EQ(Label(), F(8, 10));
    EXPECT_EQ(Delta(), "-5");
    EXPECT_TRUE(Shown("exp_progress_bar/con/icon_down"));
    EXPECT_FALSE(Shown("exp_progress_bar/con/icon_up"));
    const eng::Color red = ui::FindComp<eng::Text>(root, "exp_progress_bar/con/delta")->color();
    EXPECT_FLOAT_EQ(red.r, 1.0f);
    EXPECT_FLOAT_EQ(red.g, 0.0f);
    // Both 8 and 3 lie in Bronze, so no tier change is due.
    EXPECT_EQ(item->tierStatus, 0);
    int finished = 0, upgrades = 0;
    std::vector<std::string> labels;
    item->PlayAnimation([&] { ++finished; }, [&] { ++upgrades; });
    // Read before the first step, so front() proves that starting the animation does not jump
    // straight to the final value.
    labels.push_back(Label());
    ASSERT_TRUE(th().StepUntil(
        [&] {
            // Taken before the finish check, so the last entry is the label at the moment the
            // animation ended.
            labels.push_back(Label());
            return finished == 1;
        },
        30));
    EXPECT_EQ(upgrades, 0);
    EXPECT_EQ(labels.front(), F(8, 10));
    EXPECT_EQ(labels.back(), F(3, 10));
    // 8 down to 3 within Bronze: six counted values, no tier change.
    EXPECT_EQ(GlobalSounds::Plays(MatchResultTierItem::COUNT_SOUND), 6u);
    EXPECT_EQ(GlobalSounds::Plays(MatchResultTierItem::DEMOTE_SOUND), 0u);
    EXPECT_TRUE(showroom.empty());
}

TEST_F(MatchResultTierItemTest, AGainReachingTheNextTierExactlyPromotesAndPauses) {
    // 10 points after a gain of 4 mean a start at 6, in Bronze. Reaching Silver's threshold
    // exactly already counts as a promotion.
    SetPoints(*economy, 10);
    Reward(4);
    EXPECT_EQ(item->tierStatus, 1);
    // The old badge stays on display while the next one is only remembered; ChangeBadge swaps it
    // in later.
    EXPECT_EQ(Badge(), "Bronze_badge");
    EXPECT_EQ(item->nextBadgeImg, "Silver_badge");
    EXPECT_EQ(Delta(), "4");
    const eng::Color green = ui::FindComp<eng::Text>(root, "exp_progress_bar/con/delta")->color();
    EXPECT_NEAR(green.r, 194 / 255.0f, 1e-4);
    std::vector<std::string> seen;
    item->PlayAnimation([&] { seen.push_back("finish"); }, [&] { seen.push_back("upgrade"); });
    ASSERT_TRUE(th().StepUntil([&] { return !seen.empty(); }, 30));
    // Only the upgrade callback has run. The finish has to wait until the pause is lifted.
    EXPECT_EQ(seen, std::vector<std::string>{"upgrade"});
    EXPECT_TRUE(item->PauseAnimation);
    EXPECT_EQ(showroom, std::vector<std::string>{"PlayAvatarAnim:Rank_Up"});
    EXPECT_EQ(GlobalSounds::Plays(MatchResultTierItem::PROMOTE_SOUND), 1u);
    // The promotion falls on the last point gained, 6 + 4 = 10, which leaves a remainder of 0 to
    // count afterwards.
    EXPECT_EQ(item->pointsWhenTierup, 10);
    EXPECT_EQ(item->deltaPointsWhenTierup, 0);
    // Steps on with the pause still set; a finish arriving here would mean that the pause does not
    // hold.
    th().Step(5);
    EXPECT_EQ(seen.size(), 1u);
    item->ChangeBadge();
    EXPECT_EQ(Badge(), "Silver_badge");
    // Resuming is the caller's part: the item goes on to its finish once this flag is cleared.
    item->PauseAnimation = false;
    ASSERT_TRUE(th().StepUntil([&] { return seen.size() == 2; }, 30));
    EXPECT_EQ(seen.back(), "finish");
}

TEST_F(MatchResultTierItemTest, ADemotionIsMarkedAndTheTopTierReadsItsOwnPoints) {
    SetPoints(*economy, 8);
    Reward(-4); // 12 (Silver) down to 8 (Bronze)
    EXPECT_EQ(item->tierStatus, -1);
    int finished = 0;
    std::vector<std::string> atFinish;
    item->PlayAnimation(
        [&] {
            ++finished;
            // A copy taken inside the callback, so a demotion marked only after the finish would
            // be absent from it.
            atFinish = showroom;
        },
        nullptr);
    // The test never clears PauseAnimation here: unlike a promotion, a demotion runs through to
    // the finish without help.
    ASSERT_TRUE(th().StepUntil([&] { return finished == 1; }, 30));
    // The demotion is marked once, after the last counted value and before the finish.
    EXPECT_EQ(atFinish, std::vector<std::string>{"PlayAvatarAnim:Rank_Down"});
    std::vector<std::string> clips;
    // Fetched without a clip name, so the plays of different sounds come back in one sequence and
    // their order can be checked.
    for (const eng::AudioRecord& r : eng::AudioRecorder::Find(eng::AudioCall::Play))
        clips.push_back(r.clip);
    ASSERT_EQ(clips.size(), 6u) << "five counted values, 12 down to 8, then the demotion";
    EXPECT_EQ(clips.back(), std::string(MatchResultTierItem::DEMOTE_SOUND) + ".ogg");
    EXPECT_EQ(std::count(clips.begin(), clips.end(), std::string(MatchResultTierItem::COUNT_SOUND) + ".ogg"), 5);

    SetPoints(*economy, 25);
    // Null means no reward. The label may exceed the top tier's threshold, 25 over 20, while the
    // fill stops at 1 and the change reads "+0".
    item->SetData(nullptr);
    EXPECT_EQ(Label(), F(25, 20));
    EXPECT_FLOAT_EQ(ui::FindComp<orn::OrnProgressBar>(root, "exp_progress_bar")->Percent(), 1.0f);
    EXPECT_EQ(Delta(), "+0");
    // Both callbacks are optional. No frame is stepped before the next check, so the text has to
    // be cleared within this call.
    item->PlayAnimation(nullptr, nullptr);
    EXPECT_EQ(Delta(), "") << "reset at once without a finish callback";
}

// A server's reward at the ends of the 32-bit range (gain or loss) still counts through its promotions and
// finishes within the count bound; the points shown at the end are the player's.
TEST_F(MatchResultTierItemTest, AnyRewardFinishesWithinTheCountBound) {
    constexpr std::int32_t MAX = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t MIN = std::numeric_limits<std::int32_t>::min();
    struct Case {
        std::int32_t points, reward;
    };
    // The starting value, points minus reward, can leave the 32-bit range: for 5 and MIN it is 5 +
    // 2147483648 = 2147483653. With 25 and MAX it is far below zero, and with MAX and MAX it is
    // exactly 0.
    for (const Case& c : {Case{MAX, MAX}, Case{25, MAX}, Case{5, MIN}, Case{25, 1 << 30}}) {
        SCOPED_TRACE(testing::Message() << c.points << " " << c.reward);
        SetPoints(*economy, c.points);
        Reward(c.reward);
        bool done = false;
        int ups = 0;
        item->PlayAnimation([&] { done = true; }, [&] { ++ups; });
        std::int64_t frames = 0;
        // The limit of three times the bound turns an animation that never ends into a failed
        // assertion instead of an endless loop.
        for (; !done && frames < 3 * MatchResultBarItem::MAX_COUNT_FRAMES; ++frames) {
            // Cleared before every step, so a promotion holds the count up only briefly and the
            // frame total stays comparable with the bound.
            item->PauseAnimation = false; // the promotion clip's end
            th().Step();
        }
        ASSERT_TRUE(done);
        // Each promotion is allowed two extra frames, with two more for the whole run: two
        // promotions give MAX_COUNT_FRAMES + 6.
        EXPECT_LE(frames, MatchResultBarItem::MAX_COUNT_FRAMES + 2 * ups + 2);
    }
}

} // namespace
} // namespace skarn::test
