// The experience bar over its shipped template: the progress shown for a total and the counting routine.
#include "game/battle/ui/MatchResultExpItem.h"

#include <cstdint>
#include <limits>

#include "framework/ui/widget/OrnProgressBars.h"
#include "game/economy/UserEconomyModel.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "tests/game/battle/ui/MatchResultTestSupport.h"

namespace skarn::test {
namespace {

// The real economy model, set to a level and the experience within it through its "resource_xp" record.
void SetProgress(UserEconomyModel& m, std::int32_t level, std::int32_t exp) {
    // The level must be 1 to 4, as it indexes this array. Level 3 with 50 gives a total of 300 +
    // 50 = 350.
    const std::int32_t starts[] = {0, 100, 300, 600};
    const RedeemerChangeBody body{
        std::make_shared<const RedeemerData>("resource_xp", starts[level - 1] + exp)};
    m.FilterAndUpdateRedeemers(&body);
    // The model works the level out again from the total through the level table, so SetUp must
    // have loaded that table first. These checks catch a table and an array that differ.
    ASSERT_EQ(m.PlayerLevel(), level);
    ASSERT_EQ(m.Experience(), exp);
}

// Levels 1 to 4 start at 0, 100, 300 and 600 experience; 4 is the top.
class MatchResultExpItemTest : public MatchResultTest {
protected:
    // The order matters: the level table comes before the model that reads it, and the template is
    // built into the root before the item is made on it.
    void SetUp() override {
        MatchResultTest::SetUp();
        using W = TableBlobWriter;
        // Names the variant's alternative by index, 3 for text and 1 for a 32-bit number, so that
        // no conversion picks another one.
        auto str = [](const std::string& s) { return TableValue(std::in_place_index<3>, s); };
        auto num = [](std::int32_t v) { return TableValue(std::in_place_index<1>, v); };
        W w = W::fromSchema("player_level_up");
        const std::int32_t starts[] = {0, 100, 300, 600};
        for (int l = 1; l <= 4; ++l)
            w.row({{"id", str("player_level_" + std::to_string(l))},
                   {"level", num(l)},
                   {"total_exp", num(starts[l - 1])}});
        ASSERT_EQ(player_level_up::Reset(std::string_view(w.bytes())), 0);
        economy = gm().AddModel(std::make_unique<UserEconomyModel>());
        // Gives the level text a known format, so level 2 reads "Lv.2" in the checks.
        hooks.loc.texts["ID_COMMON_LEVEL_FORMAT"] = "Lv.{0}";
        root = eng::SceneObject::Create("exp");
        BattleTemplates::ExpItem().Builder()(*root);
        item = std::make_unique<MatchResultExpItem>(root);
        // The map writes its calls into the fixture's showroom vector through a plain pointer, so
        // it must be removed before the fixture goes.
        gm().SceneMgr().SetMap(std::make_unique<RecordingShowroomMap>(&showroom));
        sounds = std::make_unique<GlobalSounds>(
            std::initializer_list<const char*>{MatchResultExpItem::COUNT_SOUND, MatchResultExpItem::LEVEL_UP_SOUND});
        // Waits for both clips, because the tests count how often each one plays.
        ASSERT_TRUE(th().StepUntil([&] { return sounds->Ready(); }, 10));
    }
    // Undoes SetUp with the users first: the item goes before the root it was made on, and the map
    // before the vector it writes to. The base fixture is torn down last.
    void TearDown() override {
        sounds.reset();
        gm().SceneMgr().SetMap(nullptr);
        item.reset();
        eng::DestroyImmediate(root);
        player_level_up::ResetForTest();
        MatchResultTest::TearDown();
    }
    // Hands the item a match reward of q experience; q may be zero or negative. The economy must
    // already hold the total after the match, because the item counts up to that total.
    void Reward(std::int32_t q) {
        proto::Redeemer r;
        r.set_id("resource_xp");
        r.set_quantity(q);
        item->SetData(&r);
    }
    // The path must exist in the template, as the found component is used without a check.
    std::string Txt(const char* path) { return ui::FindComp<eng::Text>(root, path)->text(); }
    float Fill() { return ui::FindComp<orn::OrnProgressBar>(root, "exp_progress_bar")->Percent(); }
    bool Shown(const char* path) { return ui::FindObj(root, path)->activeSelf(); }
    static std::string F(int cur, int max) { return MatchResultExpItem::ProgressText(cur, max); }

    UserEconomyModel* economy = nullptr;
    std::vector<std::string> showroom; // the showroom map's calls
    std::unique_ptr<GlobalSounds> sounds;
    eng::SceneObject* root = nullptr;
    std::unique_ptr<MatchResultExpItem> item;
};

TEST_F(MatchResultExpItemTest, TheProgressOfATotal) {
    item->SetData(nullptr);
    // One call of SetExpProgress and what the bar must show. In these cases a false noDelta gives
    // "+0", while a true one gives the plain delta, or nothing when it is zero. The up icon goes
    // with a plain delta, even a negative one.
    struct Case {
        std::int32_t total, delta;
        bool noDelta, fullFill;
        const char* level;
        std::string label;
        float fill;
        const char* deltaText;
        bool up;
    };
    // A total of 150 is 50 into level 2, which spans 100 to 300, so the fill is 50 / 200 = 0.25. A
    // total of 300 sits on a border: with fullFill it stays a full level 2, without it it is an
    // empty level 3. At 700 the top level is always full and hides even a delta of 5.
    for (const Case& c : {Case{150, 0, false, false, "Lv.2", F(50, 200), 0.25f, "+0", false},
                          Case{150, 30, true, false, "Lv.2", F(50, 200), 0.25f, "30", true},
                          Case{150, -30, true, false, "Lv.2", F(50, 200), 0.25f, "-30", true},
                          Case{300, 0, true, true, "Lv.2", F(300, 300), 1.0f, "", false},
                          Case{300, 0, true, false, "Lv.3", F(0, 300), 0.0f, "", false},
                          Case{700, 0, false, false, "Lv.4", F(600, 600), 1.0f, "+0", false},
                          Case{700, 5, true, false, "Lv.4", F(600, 600), 1.0f, "", false}}) {
        SCOPED_TRACE(std::to_string(c.total) + "/" + std::to_string(c.delta) + (c.fullFill ? " full" : ""));
        item->SetExpProgress(c.total, c.delta, c.noDelta, c.fullFill);
        EXPECT_EQ(Txt("text"), c.level);
        EXPECT_EQ(Txt("exp_progress_bar/label"), c.label);
        EXPECT_FLOAT_EQ(Fill(), c.fill);
        EXPECT_EQ(Txt("exp_progress_bar/con/delta"), c.deltaText);
        EXPECT_EQ(Shown("exp_progress_bar/con/icon_up"), c.up);
        EXPECT_FALSE(Shown("exp_progress_bar/con/icon_down"));
    }
    // The cases above build their expected labels with the same function, so the exact markup has
    // to be pinned once by hand.
    EXPECT_EQ(F(1, 2), "<color=#FFFFFFFF>1</color><color=#F08C16FF>/2</color>");
}

TEST_F(MatchResultExpItemTest, TwoLevelUpsPauseTwiceUntilTheirClipsClearThePause) {
    SetProgress(*economy, 3, 50); // 350 now, 50 before the match's 300
    // Must follow SetProgress: the count starts at the current total less the reward, 350 - 300 =
    // 50, which is level 1.
    Reward(300);
    EXPECT_EQ(Txt("text"), "Lv.1");
    EXPECT_EQ(Txt("exp_progress_bar/con/delta"), "300");
    std::vector<std::string> seen;
    // The level-up callback records the level text of that moment, which proves the old number is
    // still shown when it runs.
    item->PlayAnimation([&] { seen.push_back("finish"); },
                        [&] { seen.push_back("level up " + Txt("text")); });
    for (const char* expected : {"level up Lv.1", "level up Lv.2"}) {
        ASSERT_TRUE(th().StepUntil([&] { return !seen.empty() && seen.back() == expected; }, 400))
            << expected;
        EXPECT_TRUE(item->PauseAnimation);
        EXPECT_FLOAT_EQ(Fill(), 1.0f) << "a full bar under the old level's number";
        const std::size_t n = seen.size();
        th().Step(10);
        EXPECT_EQ(seen.size(), n) << "holds while paused";
        // Plays the part of the level-up clip: first switch to the new level, then clear the pause
        // so that the routine goes on.
        item->ChangeLevel();
        EXPECT_FLOAT_EQ(Fill(), 0.0f) << "the new level's number with an empty bar";
        item->PauseAnimation = false;
    }
    // The values belong to the last level-up: it happened at a total of 300, and 350 - 300 = 50
    // points were still to count.
    EXPECT_EQ(item->expWhenLevelup, 300);
    EXPECT_EQ(item->deltaExpWhenLevelup, 50);
    ASSERT_TRUE(th().StepUntil([&] { return seen.back() == "finish"; }, 200));
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(Txt("text"), "Lv.3");
    // The showroom's avatar and the upgrade sound mark each level-up; every other value of 50..350 counts.
    EXPECT_EQ(showroom, (std::vector<std::string>{"PlayAvatarAnim:Level_Up", "PlayAvatarAnim:Level_Up"}));
    EXPECT_EQ(GlobalSounds::Plays(MatchResultExpItem::LEVEL_UP_SOUND), 2u);
    // From 50 to 350 there are 301 values, and the two at 100 and 300 play the level-up sound
    // instead, leaving 299.
    EXPECT_EQ(GlobalSounds::Plays(MatchResultExpItem::COUNT_SOUND), 299u);
}

TEST_F(MatchResultExpItemTest, NoOrSpentExperienceFinishesAtOnceAndWithoutFinishTheBarResets) {
    SetProgress(*economy, 2, 20);
    for (int q : {0, -40}) {
        SCOPED_TRACE(q);
        Reward(q);
        int finished = 0;
        // No step is run between this call and the check, so the finish callback must come from
        // inside PlayAnimation.
        item->PlayAnimation([&] { ++finished; }, nullptr);
        EXPECT_EQ(finished, 1) << "the first step runs at once";
    }
    item->SetData(nullptr);
    EXPECT_EQ(Txt("exp_progress_bar/con/delta"), "+0");
    // With no finish callback the bar is drawn again without a delta, at the economy's own
    // progress: 20 of the 200 points in level 2.
    item->PlayAnimation(nullptr, nullptr);
    EXPECT_EQ(Txt("exp_progress_bar/con/delta"), "") << "reset: no delta";
    EXPECT_EQ(Txt("exp_progress_bar/label"), F(20, 200));
}

TEST_F(MatchResultExpItemTest, ALargeRewardCountsOnePointPerFrame) {
    // The total is 600 + 2100 = 2700, so a reward of 2000 starts the count at 700, already past
    // the last level start.
    SetProgress(*economy, 4, 2100); // within the top level: no pause
    Reward(2000);
    bool done = false;
    item->PlayAnimation([&] { done = true; }, nullptr);
    int frames = 0;
    // The limit ends the loop if the finish never comes, and the ASSERT below then reports it.
    while (!done && frames < 5000) {
        th().Step();
        ++frames;
    }
    ASSERT_TRUE(done);
    // The first step shows the value before the match, then each frame adds one point, with a sound each.
    EXPECT_EQ(frames, 2001);
    EXPECT_EQ(GlobalSounds::Plays(MatchResultExpItem::COUNT_SOUND), 2001u);
    EXPECT_EQ(GlobalSounds::Plays(MatchResultExpItem::LEVEL_UP_SOUND), 0u);
    EXPECT_TRUE(showroom.empty());
    std::printf("a 2000-point experience count takes %d frames, %.1f s at 60 fps\n", frames, frames / 60.0);
}

TEST_F(MatchResultExpItemTest, AGoneItemStopsItsRoutine) {
    SetProgress(*economy, 3, 50);
    Reward(300);
    int calls = 0;
    item->PlayAnimation([&] { ++calls; }, [&] { ++calls; });
    // The item goes while its routine is running. Left alive, the routine would count from 50 and
    // reach the level-up at 100 well within the 400 steps, so a call would be seen.
    item.reset();
    th().Step(400);
    EXPECT_EQ(calls, 0);
}

// A reward near 2^31 (with the levels it passes from below zero) finishes within the count bound and counts
// exactly the reward.
TEST_F(MatchResultExpItemTest, AnyRewardFinishesWithinTheCountBound) {
    SetProgress(*economy, 4, 2100);
    // The total is 2700, so each of these rewards puts the start below zero; 100000 starts at
    // -97300. The count then passes every level start, and the largest reward tests the arithmetic
    // near the type's limit.
    for (std::int32_t q : {std::numeric_limits<std::int32_t>::max(), 1 << 30, 100000}) {
        SCOPED_TRACE(q);
        Reward(q);
        bool done = false;
        int ups = 0;
        item->PlayAnimation([&] { done = true; }, [&] { ++ups; });
        std::int64_t frames = 0;
        // Three times the bound is enough to tell a slow count from one that never ends, without
        // hanging the test.
        for (; !done && frames < 3 * MatchResultBarItem::MAX_COUNT_FRAMES; ++frames) {
            item->PauseAnimation = false; // the level-up clip's end
            th().Step();
        }
        ASSERT_TRUE(done);
        // The bound covers the counting itself; each level-up may add two frames for its pause,
        // and two more are allowed for the whole run.
        EXPECT_LE(frames, MatchResultBarItem::MAX_COUNT_FRAMES + 2 * ups + 2);
        // A reward above the frame bound has to move by more than one point per frame, so this
        // checks that the larger steps still add up to exactly q.
        EXPECT_EQ(item->Counted(), q);
    }
}

} // namespace
} // namespace skarn::test
