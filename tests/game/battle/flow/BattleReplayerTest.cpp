// The goal replayer on a fake battle stage: what it records, how a stretch plays back over the bus, the slow
// intervals around kick and goal, the camera's near-focus announcements, Stop and the record window.
#include "game/battle/flow/BattleReplayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/time/Clock.h"
#include "game/battle/flow/BattleMatchModel.h"
#include "game/battle/flow/MapEvents.h"
#include "game/battle/flow/MatchClock.h"
#include "game/battle/render/BattleCameraEvents.h"
#include "tests/game/battle/flow/BattleFlowTestSupport.h"
#include "tests/support/battle/FakeBattleStage.h"

namespace skarn {
namespace {

// Stands at both ends of the replayer: Live feeds statuses in over the bus, Frame moves time, and
// the handlers write what comes out into `seen` as short strings. Test time drives `sys`, which
// drives `clock`, whose TimeScale the replayer changes. The goal times set in `goals` decide where
// it slows down.
class BattleReplayerTest : public test::BattleFlowTest {
protected:
    BattleReplayerTest() : clock(sys) {
        sys.Start();
        auto s = std::make_unique<test::FakeBattleStage>();
        // The stage gets a pointer to the fixture's clock, so tests and stage share one match
        // time; the stage itself then passes to the scene manager.
        s->clock = &clock;
        orn::App::GameMgr().SceneMgr().SetStage(std::move(s));
        goals = orn::App::GameMgr().AddModel(std::make_unique<BattleMatchModel>());
        auto& bus = orn::App::GameMgr().EventMgr();
        // Several kinds of map event share this name, so OnMap has to pick out the statuses
        // itself.
        bus.RegisterHandler(MapEvent::NAME, {this, &BattleReplayerTest::OnMap});
        bus.RegisterHandler(ReplayCamChangeNearFocusEvent::NAME, {this, &BattleReplayerTest::OnNear});
        bus.RegisterHandler(ReplayFocusActorEvent::NAME, {this, &BattleReplayerTest::OnFocus});
    }

    void OnMap(const orn::Event& e) {
        const auto* st = dynamic_cast<const MapStatusEvent*>(&e);
        if (st != nullptr) seen.push_back("status " + Fmt(st->ServerTime) + (st->lerp ? " lerp" : " jump"));
        // Runs after the status has been noted, so a hook that stops the playback still leaves
        // that status in `seen`.
        if (onStatus && st != nullptr) onStatus();
    }
    void OnNear(const orn::Event& e) {
        seen.push_back(static_cast<const ReplayCamChangeNearFocusEvent&>(e).nearFocus ? "near" : "far");
    }
    void OnFocus(const orn::Event& e) {
        seen.push_back("focus " + static_cast<const ReplayFocusActorEvent&>(e).actorId);
    }
    // Time in whole hundredths, so strings compare exactly: 1.25 gives "125". The added 0.5
    // rounds, so a float just below 1.1 still gives "110".
    static std::string Fmt(float t) { return std::to_string(static_cast<int>(t * 100 + 0.5f)); }

    // A live status released on the bus at match time `t`, stamped with server time `t`.
    void Live(float t) {
        // Clock and stamp get the same value, so a record's time, taken from the clock, equals the
        // status's ServerTime.
        clock.CurrentTime = t;
        orn::App::GameMgr().EventMgr().EmitEvent(MapStatusEvent({}, {}, t));
    }
    // One frame of `seconds` of system time, then the replayer's step.
    void Frame(double seconds) {
        // The order matters: test time moves, `sys` picks up the delta, then the replayer uses it.
        // Without the update in between, the step would see no time pass.
        th().clock().AdvanceSeconds(seconds);
        sys.Update();
        replayer.UpdatePlay();
    }
    // Empties the list as it reads it, so each check sees just what has been heard since the
    // previous one.
    std::vector<std::string> Take() {
        auto out = std::move(seen);
        seen.clear();
        return out;
    }
    std::vector<float> RecordTimes() const {
        std::vector<float> t;
        for (const auto& r : replayer.Records())
            t.push_back(r.time);
        return t;
    }

    // Declared before `clock`, which is built from it; members are constructed in the order of
    // their declaration.
    orn::Clock sys;
    MatchClock clock;
    BattleMatchModel* goals = nullptr;
    BattleReplayer replayer;
    std::vector<std::string> seen;
    std::function<void()> onStatus;
};

TEST_F(BattleReplayerTest, RecordsOnlyLiveStatusesAtTheMatchClockTime) {
    Live(1.0f);
    clock.CurrentTime = 1.5f;
    // Another map event at 1.5; as it is no status, the replayer must not record it off the bus.
    orn::App::GameMgr().EventMgr().EmitEvent(ActorHurtEvent(1, 2, 10, 1.5f));
    orn::App::GameMgr().EventMgr().EmitEvent(MapEvent("MapStatusEvent", 1.5f)); // right id, not a status
    Live(2.0f);
    EXPECT_EQ(RecordTimes(), (std::vector<float>{1.0f, 2.0f}));

    // Recorded as copies: the live event lent by the bus is gone, the record stays whole.
    auto* first = dynamic_cast<MapStatusEvent*>(replayer.Records().front().e.get());
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(first->ServerTime, 1.0f);

    // OnEvent keeps any event, at the clock's time.
    clock.CurrentTime = 2.5f;
    // Called directly, OnEvent skips the status filter of the bus subscription, so even a hurt
    // event is kept.
    replayer.OnEvent(std::make_shared<ActorHurtEvent>(1, 2, 10, 2.5f));
    EXPECT_EQ(RecordTimes(), (std::vector<float>{1.0f, 2.0f, 2.5f}));

    replayer.Destroy();
    Live(3.0f);
    EXPECT_EQ(replayer.Records().size(), 3u) << "unsubscribed";
    replayer.Destroy(); // twice is harmless
}

// A slow interval runs from 0.28 before to 0.12 after the kick, and likewise for the goal: kick 10
// and goal 11 give 9.72 to 10.12 and 10.72 to 11.12. Each spans 0.4, so at a gap of 0.4 or less
// they meet and become one. A playback that starts inside an interval cuts its front, as 9.9 does.
TEST_F(BattleReplayerTest, SlowIntervalsFollowTheGoalTimes) {
    struct Case {
        float kick, goal, start;
        std::vector<std::pair<float, float>> pieces;
    } cases[] = {
        {10.0f, 11.0f, 5.0f, {{9.72f, 10.12f}, {10.72f, 11.12f}}},
        {10.0f, 10.3f, 5.0f, {{9.72f, 10.42f}}},
        {10.0f, 10.4f, 5.0f, {{9.72f, 10.52f}}}, // a gap of exactly 0.4 is still one stretch
        {10.0f, 11.0f, 9.9f, {{9.9f, 10.12f}, {10.72f, 11.12f}}},
        {10.0f, 10.3f, 9.9f, {{9.9f, 10.42f}}},
    };
    for (const Case& c : cases) {
        // Set before Play, which builds the intervals from these two times. No status is recorded
        // here, and the intervals exist all the same.
        goals->GoalKickClockTime = c.kick;
        goals->GoalClockTime = c.goal;
        replayer.Play(c.start, c.goal + 1, c.goal);
        const auto& p = replayer.SlowTimePieces();
        ASSERT_EQ(p.size(), c.pieces.size()) << c.kick << " " << c.goal;
        for (std::size_t i = 0; i < p.size(); ++i) {
            EXPECT_NEAR(p[i].startTime, c.pieces[i].first, 1e-4) << c.goal << " " << c.start << " #" << i;
            EXPECT_NEAR(p[i].endTime, c.pieces[i].second, 1e-4) << c.goal << " " << c.start << " #" << i;
        }
        replayer.Stop();
    }
}

TEST_F(BattleReplayerTest, PlaybackJumpsToTheStartThenReplaysInTimeWithoutRecordingItself) {
    for (float t : {0.5f, 1.0f, 1.1f, 1.25f, 1.6f})
        Live(t);
    Take();
    // The slow intervals lie near 50, so each frame below advances the playback by its full
    // length.
    goals->GoalKickClockTime = 50; // no slow stretch nearby
    goals->GoalClockTime = 50;

    // Play releases the status at 1.0 and drops the one at 0.5. The one at 1.6 lies past the end
    // but stays in the list.
    replayer.Play(1.0f, 1.5f, 1.4f);
    EXPECT_TRUE(replayer.IsPlaying());
    EXPECT_EQ(Take(), (std::vector<std::string>{"status 100 jump"})) << "the first status at once, no lerp";
    EXPECT_EQ(RecordTimes(), (std::vector<float>{1.0f, 1.1f, 1.25f, 1.6f})) << "older records dropped";

    Frame(0.1); // 1.1
    // The status at 1.0 was released by Play but is still in the list, so the first frame sends it
    // again, as a jump, before the one at 1.1.
    EXPECT_EQ(Take(), (std::vector<std::string>{"far", "status 100 jump", "status 110 lerp"}));
    Frame(0.1); // 1.2
    // At 1.2 the next status, 1.25, is not due, and the camera is still far, so nothing is sent.
    EXPECT_TRUE(Take().empty()) << "one announcement per state";
    Frame(0.1); // 1.3
    EXPECT_EQ(Take(), (std::vector<std::string>{"status 125 lerp"}));
    Live(1.3f); // released live while playing: not kept
    Take();
    Frame(0.1);
    EXPECT_TRUE(replayer.IsPlaying());
    Frame(0.1); // 1.5: reaches the end
    EXPECT_FALSE(replayer.IsPlaying());
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(RecordTimes(), (std::vector<float>{1.6f})) << "a playback that ends by itself keeps the rest";
    EXPECT_TRUE(replayer.FocusRecords().empty()) << "no kicker is named";

    Live(2.0f);
    EXPECT_EQ(RecordTimes(), (std::vector<float>{1.6f, 2.0f})) << "recording again";
}

// With no status recorded, Play has nothing to jump to, yet it still runs its course. Kick 1.0 and
// goal 1.2 give a single interval from 0.72, cut to the start at 0.8.
TEST_F(BattleReplayerTest, EmptyStretchSetsUpIntervalsAndEndsPastItsEnd) {
    goals->GoalKickClockTime = 1.0f;
    goals->GoalClockTime = 1.2f;
    replayer.Play(0.8f, 1.0f, 1.2f);
    EXPECT_TRUE(Take().empty());
    ASSERT_EQ(replayer.SlowTimePieces().size(), 1u);
    EXPECT_NEAR(replayer.SlowTimePieces().front().startTime, 0.8f, 1e-5);
    int frames = 0;
    // The whole stretch is slow: 0.05 at scale 0.35 advances 0.0175, so 0.2 takes about 12 frames.
    // The limit of 100 keeps a playback that never ends from hanging the test.
    while (replayer.IsPlaying() && frames < 100) {
        Frame(0.05);
        ++frames;
    }
    EXPECT_FALSE(replayer.IsPlaying());
    EXPECT_GE(replayer.CurrentTime(), 1.0f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"near"})) << "the first call announces";
}

TEST_F(BattleReplayerTest, TimeScaleIsSlowOnlyInsideAnInterval) {
    goals->GoalKickClockTime = 1.0f;
    goals->GoalClockTime = 2.0f; // [0.72, 1.12] and [1.72, 2.12]
    replayer.Play(0.0f, 3.0f, 2.0f);
    // The step sets the scale first, then advances by the frame's delta at that scale.
    struct Step {
        double frame;      // system seconds of the frame
        float at;          // playback time the step starts from
        float scale;       // TimeScale it sets
        const char* heard; // its announcement, or ""
    };
    // Since the scale is fixed before the advance, a frame can run past an interval's edge. From
    // 0.835, one second at 0.35 leads to 1.185, beyond 1.12; the next step then sets 1.0 and
    // announces "far". Likewise the step from 0.7 is still at full speed, as 0.7 lies before 0.72.
    const Step steps[] = {
        {0.0, 0.0f, 1.0f, "far"},   {0.7, 0.0f, 1.0f, ""},        {0.1, 0.7f, 1.0f, ""},
        {0.1, 0.8f, 0.35f, "near"}, {1.0, 0.835f, 0.35f, ""},     {0.5, 1.185f, 1.0f, "far"},
        {0.1, 1.685f, 1.0f, ""},    {0.1, 1.785f, 0.35f, "near"}, {1.0, 1.82f, 0.35f, ""},
        {0.1, 2.17f, 1.0f, "far"},
    };
    for (const Step& s : steps) {
        // Checks where the previous step ended, so an error in the advance shows up at the step
        // after it.
        ASSERT_NEAR(replayer.CurrentTime(), s.at, 1e-4);
        Frame(s.frame);
        EXPECT_FLOAT_EQ(clock.TimeScale, s.scale) << "from " << s.at;
        const auto heard = Take();
        if (*s.heard == '\0') {
            EXPECT_TRUE(heard.empty()) << "from " << s.at;
        } else {
            EXPECT_EQ(heard, std::vector<std::string>{s.heard}) << "from " << s.at;
        }
    }
    EXPECT_NEAR(replayer.CurrentTime(), 2.27f, 1e-4);
}

TEST_F(BattleReplayerTest, StopClearsRecordsOnlyWhilePlaying) {
    for (float t : {1.0f, 2.0f, 3.0f})
        Live(t);
    replayer.Stop();
    EXPECT_EQ(replayer.Records().size(), 3u) << "not playing: nothing happens";
    replayer.Play(1.0f, 3.0f, 2.5f);
    // Stopping a running playback drops all records, even those not yet played, unlike one that
    // reaches its end by itself.
    replayer.Stop();
    EXPECT_FALSE(replayer.IsPlaying());
    EXPECT_TRUE(replayer.Records().empty());
    EXPECT_TRUE(replayer.FocusRecords().empty());
    clock.TimeScale = 0.35f;
    replayer.Stop();
    EXPECT_FLOAT_EQ(clock.TimeScale, 0.35f) << "Stop leaves the time scale";
}

TEST_F(BattleReplayerTest, AHandlerMayStopThePlaybackItIsPartOf) {
    for (float t : {1.0f, 1.05f, 1.08f})
        Live(t);
    Take();
    // The hook calls Stop while Play is still releasing the first status, so the list is emptied
    // under the caller, which must not touch it afterwards.
    onStatus = [this] { replayer.Stop(); };
    replayer.Play(1.0f, 2.0f, 1.5f);
    EXPECT_FALSE(replayer.IsPlaying()) << "stopped by the jump's own handler";
    EXPECT_TRUE(replayer.Records().empty());
    EXPECT_EQ(Take(), (std::vector<std::string>{"status 100 jump"}));

    // The stop above emptied the list, so the statuses have to be recorded anew.
    for (float t : {1.0f, 1.05f, 1.08f})
        Live(t);
    onStatus = nullptr;
    replayer.Play(1.0f, 2.0f, 1.5f);
    // Set after Play, so the jump passes untouched and the stop comes from within a frame instead.
    onStatus = [this] { replayer.Stop(); };
    Take();
    // The frame reaches 1.1, where all three statuses are due; the stop in the first must hold
    // back the other two.
    Frame(0.1);
    EXPECT_FALSE(replayer.IsPlaying());
    EXPECT_EQ(Take(), (std::vector<std::string>{"far", "status 100 jump"})) << "nothing after the stop";
}

TEST_F(BattleReplayerTest, KeepsOnlyTheLastThirtySecondsOfMatchTime) {
    for (int i = 0; i <= 70; ++i)
        Live(static_cast<float>(i));
    const auto times = RecordTimes();
    ASSERT_FALSE(times.empty());
    EXPECT_FLOAT_EQ(times.front(), 70.0f - BattleReplayer::kRecordWindowSeconds);
    EXPECT_FLOAT_EQ(times.back(), 70.0f);
    // Statuses one second apart from 40 to 70, with both ends kept, make 31.
    EXPECT_EQ(times.size(), 31u);
    // A stretch inside the window plays as usual.
    Take();
    replayer.Play(60.0f, 62.0f, 61.0f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"status 6000 jump"}));
}

TEST_F(BattleReplayerTest, NamedKickersBecomeFocusChangesInTime) {
    for (float t : {1.0f, 1.2f, 1.4f, 1.6f})
        Live(t);
    Take();
    // Names a kicker for the records at 1.2 and 1.4 and returns an empty string, meaning none, for
    // 1.0 and 1.6. It is set before Play, which builds the focus list.
    replayer.SetKickerLookup([](const BattleReplayer::ReplayEventRecord& r) {
        return r.time > 1.1f && r.time < 1.5f ? "tank" + std::to_string(static_cast<int>(r.time * 10)) : "";
    });
    goals->GoalKickClockTime = 50;
    goals->GoalClockTime = 50;
    replayer.Play(0.9f, 2.0f, 1.5f);
    ASSERT_EQ(replayer.FocusRecords().size(), 2u);
    EXPECT_EQ(replayer.FocusRecords()[0].actorId, "tank12");
    // A focus starts ahead of its own kick: the first at the playback's start, 0.9, and the second
    // at 1.2, the time of the kick before it. The camera can thus be on the next kicker before the
    // kick comes.
    EXPECT_FLOAT_EQ(replayer.FocusRecords()[0].startTime, 0.9f);
    EXPECT_EQ(replayer.FocusRecords()[1].actorId, "tank14");
    EXPECT_FLOAT_EQ(replayer.FocusRecords()[1].startTime, 1.2f);
    Take();
    // Play has already released the first status as its jump, so at 0.95, before any record is
    // due, just the camera state and the first focus are heard.
    Frame(0.05); // 0.95
    EXPECT_EQ(Take(), (std::vector<std::string>{"far", "focus tank12"}));
    Frame(0.3); // 1.25
    // Within one frame the due statuses go out first and the focus change follows.
    EXPECT_EQ(Take(), (std::vector<std::string>{"status 100 jump", "status 120 lerp", "focus tank14"}));
}

} // namespace
} // namespace skarn
