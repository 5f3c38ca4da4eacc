// The ball: sizes and spin, landing cues, the arrow, the catch flight into the right hand, throw, drop,
// goal and respawn, and snapshots.
#include <gtest/gtest.h>

#include "framework/ui/screens/GameGeneralEvents.h"
#include "framework/ui/tween/TweenBezierPosition.h"
#include "game/battle/actors/BallComp.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/actors/MapElementArt.h"
#include "game/battle/scene/ObjectPoolLoader.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/map/NetOptimizeHelper.h"
#include "game/battle/render/ArtScripts.h"
#include "game/battle/render/BattleCameraEvents.h"
#include "platform/engine/ui/tween/Tweener.h"
#include "protocol/stage_snapshot.pb.h"
#include "tests/game/battle/actors/ElementTestSupport.h"

namespace skarn {
namespace {

using test::ElementTest;
using GGE = orn::GameGeneralEvents;

// Keeps the events in order of arrival. Only a "show" adds to targets and at, so their indexes
// count shows, not lines: after the lines {"close", "show"}, targets[0] belongs to lines[1].
struct ArrowRecorder {
    std::vector<std::string> lines;
    std::vector<const eng::Transform*> targets;
    std::vector<eng::Vector3> at;
    // Static because the handler is a plain function plus a context pointer; Watch passes the
    // recorder as self.
    static void On(void* self, const orn::Event& e) {
        auto& r = *static_cast<ArrowRecorder*>(self);
        if (auto* s = dynamic_cast<const BattleBallArrowUIShowEvent*>(&e)) {
            r.lines.push_back("show");
            r.targets.push_back(s->FollowTarget);
            r.at.push_back(s->WorldPos);
            // Checked on every show, so each test that triggers one also verifies the offset.
            EXPECT_EQ(s->FollowOffset, eng::Vector3(0, 3, 0));
        } else {
            // The close event gets a short label; other events are stored under their own name.
            r.lines.push_back(e.Name() == GGE::BATTLE_BALL_ARROW_UI_CLOSE ? "close" : e.Name());
        }
    }
    // Registers this object's address, so the recorder must not be moved or copied elsewhere while
    // the handlers are in use.
    void Watch(orn::EventMgr& bus) {
        for (std::string_view n : {BattleBallArrowUIShowEvent::NAME, GGE::BATTLE_BALL_ARROW_UI_CLOSE,
                                   GGE::LOCAL_PLAYER_CATCH_BALL_TWEEN_OVER, BattleCameraShakeEvent::NAME})
            bus.RegisterHandler(n, orn::EventMgr::EventHandler(this, &ArrowRecorder::On));
    }
    // Empties all three lists but returns only the lines. A test that needs targets or at must
    // read them, and rec.lines, before calling this.
    std::vector<std::string> Take() {
        targets.clear();
        at.clear();
        return std::exchange(lines, {});
    }
};

class BallCompTest : public ElementTest {
protected:
    BallCompTest() {
        // Watching starts before the ball exists, so events from its creation are recorded too;
        // tests call Take to drop them before the part they check.
        rec.Watch(orn::App::GameMgr().EventMgr());
        catches = drops = 0;
        // The hooks are static and capture this fixture. They count the calls and note the last
        // catcher's actor id.
        BallComp::SetHolderCalls({[this](PlayerComp& p) { ++catches, lastHolder = p.PlayerData().actorId; },
                                  [this](PlayerComp&) { ++drops; }});
        ballActor = Add(ActorFactory::CreateBallComp(*model->MapData->ballData));
        ball = ballActor->CompMgr().GetComp<BallComp>();
        entity = ballActor->CompMgr().GetComp<EntityComp>();
    }
    // Clears the static hooks before the base fixture tears down, so no later call reaches the
    // counters of a destroyed test.
    ~BallCompTest() override { BallComp::SetHolderCalls({}); }

    // Server frame: ground (x, y), height h.
    void Place(float x, float y, float h) {
        BattleActorMoveStatus s;
        s.ServerPosition = {x, y, h};
        s.ServerForward = {1, 0, 0};
        // Only hands over the status; tests run at least one frame before they check its effect.
        entity->SetStatus(s);
    }
    eng::Vector3 Pos() const { return ballActor->Go()->transform()->position(); }
    bool Spinning() const { return ballActor->Go()->GetComponent<SpeedRotate>()->enabled(); }
    float EftSize() const {
        return ballActor->Go()->GetComponentInChildren<eng::ParticleSystem>(true)->main.startSize;
    }
    eng::Transform* Hand(orn::Actor* tank) const {
        // Has no null checks: the tank must have its scene object and a driver figure below it.
        return tank->Go()->GetComponentInChildren<AvatarLogicHangingPoint>(true)->GetRightHand();
    }
    // Effect actors in the scene whose pooled object is `res`.
    static int EffectsNamed(const std::string& res) {
        int n = 0;
        for (orn::Actor* a : orn::App::GameMgr().SceneMgr().GetActorsByType("effect")) {
            // An actor with another kind of loader yields null here and adds nothing.
            auto* l = dynamic_cast<ObjectPoolLoader*>(&a->Loader());
            n += l != nullptr && l->ResName() == res ? 1 : 0;
        }
        return n;
    }
    // A running total since the recorder was last cleared, so steps compare against cumulative
    // counts.
    std::size_t LandingPlays() const { return eng::AudioRecorder::Find(eng::AudioCall::Play, "land.ogg").size(); }

    ArrowRecorder rec;
    orn::Actor* ballActor = nullptr;
    BallComp* ball = nullptr;
    EntityComp* entity = nullptr;
    // lastHolder means something only once catches is above 0.
    int catches = 0, drops = 0, lastHolder = 0;
};

TEST_F(BallCompTest, LoadedFreeAtItsSize) {
    EXPECT_EQ(ballActor->Go()->transform()->parent(), map->ObjectContainer());
    // A free ball is scaled to its diameter, twice RADIUS; a held one is scaled to 1.5 times
    // RADIUS.
    EXPECT_EQ(ballActor->Go()->transform()->localScale(), eng::Vector3(1, 1, 1) * (RADIUS * 2));
    EXPECT_TRUE(Spinning());
    EXPECT_EQ(ball->FollowTransform(), nullptr);
}

TEST_F(BallCompTest, LandingCuesOnlyAfterAFirstRise) {
    // A ball that starts on the ground (the standard one starts 3 high).
    Scene().RemoveActor("200");
    BattleBallData low;
    // An id different from that of the standard ball just removed.
    low.ActorId = 201;
    low.RespawnPos = {0, 0, 0.5f};
    ballActor = Add(ActorFactory::CreateBallComp(low));
    // Fetched again because the old pointers belonged to the removed actor's components.
    ball = ballActor->CompMgr().GetComp<BallComp>();
    entity = ballActor->CompMgr().GetComp<EntityComp>();
    Frames(3);
    EXPECT_FALSE(ball->FirstBounced());
    struct Step {
        float h;
        std::size_t plays; // landing cues so far
    };
    // 0.5 and 0.55 never count as a rise, so there is no cue. 1.0 is a rise and 0.5 lands: 1. 0.3
    // is still down. 0.61 rises again and 0.6 lands: 2. Repeating 0.6 adds nothing. The boundary
    // therefore has 0.6 on the ground and 0.61 in the air.
    const Step steps[] = {{0.5f, 0}, {0.55f, 0}, {1.0f, 0}, {0.5f, 1}, {0.3f, 1}, {0.61f, 1}, {0.6f, 2}, {0.6f, 2}};
    int i = 0;
    for (const Step& s : steps) {
        Place(0, 0, s.h);
        Frames(2); // the cue sounds in the frame after its request

        EXPECT_EQ(LandingPlays(), s.plays) << "step " << i++;
    }
    // A direct bounce call needs no change of height and takes the total from 2 to 3.
    ball->OnBallBounce();
    Frames(1);
    EXPECT_EQ(LandingPlays(), 3u);
    // Out of play: no landing detection.
    fake->playing = false;
    // From 2 down to 0.5 would be a landing during play; the total must stay at 3.
    Place(0, 0, 2);
    Frames(1);
    Place(0, 0, 0.5f);
    Frames(2);
    EXPECT_EQ(LandingPlays(), 3u);
}

TEST_F(BallCompTest, OneArrowShowAtRestOneCloseWhenMoving) {
    Place(2, 3, 0.5f);
    Frames(1);
    rec.Take();
    // Five frames at rest must give one show, not one per frame.
    Frames(5);
    EXPECT_EQ(rec.lines, (std::vector<std::string>{"show"}));
    EXPECT_EQ(rec.targets[0], ballActor->Go()->transform());
    // The event's world position already includes the offset of 3 upwards.
    EXPECT_EQ(rec.at[0], Pos() + eng::Vector3(0, 3, 0));
    rec.Take();
    Place(3, 3, 0.5f);
    // The ball moves in two successive frames, yet only the first may send a close.
    Frames(1);
    Place(4, 3, 0.5f);
    Frames(1);
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"close"}));
    // Once it rests again, a new show is due.
    Frames(3);
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"show"}));
}

TEST_F(BallCompTest, CatchFlightIntoTheRightHand) {
    orn::Actor* tank = AddTank(1, {5, 0, 5});
    Place(0, 0, 0.5f);
    Frames(3);
    rec.Take();
    // OnCatched takes no argument, so the catcher's id has to be in the ball data before the call.
    model->MapData->ballData->CatcherId = 1;
    // Read before the catch, because the expected control point is worked out from it.
    const eng::Vector3 start = Pos();
    ball->OnCatched();
    EXPECT_FALSE(Spinning());
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"close"}));
    orn::TweenBezierPosition* flight = ball->BezierTweener();
    ASSERT_NE(flight, nullptr);
    EXPECT_TRUE(flight->enabled());
    EXPECT_FLOAT_EQ(flight->duration, PICK_UP);
    // The curve bends a tenth of the way from ball to hand, at a fixed height of 3: with a start x
    // of 0 and a hand x of 5, the point's x is 0.5.
    const eng::Vector3 p = start + (Hand(tank)->position() - start) * 0.1f;
    ASSERT_EQ(flight->controlPoints.size(), 1u);
    EXPECT_EQ(flight->controlPoints[0], eng::Vector3(p.x, 3, p.z));
    ASSERT_NE(ball->ScaleTweener(), nullptr);
    EXPECT_EQ(ball->ScaleTweener()->to, eng::Vector3(1, 1, 1) * (RADIUS * 1.5f));
    EXPECT_FLOAT_EQ(ball->ScaleTweener()->duration, 0.1f);

    // The hand moves: the flight's end follows it.
    Frames(3);
    // Moves the tank in mid-flight, so a target fixed at the moment of the catch would now be
    // wrong.
    tank->Go()->transform()->SetPosition({8, 0, 5});
    Frames(1);
    EXPECT_EQ(flight->to, Hand(tank)->position());
    Seconds(0.6f);
    EXPECT_FALSE(flight->enabled());
    EXPECT_EQ(ball->FollowTransform(), Hand(tank));
    // The end of the flight is announced before the arrow returns. The only show is the second
    // line, but its target is still index 0, and it is the tank rather than the ball.
    EXPECT_EQ(rec.lines, (std::vector<std::string>{std::string(GGE::LOCAL_PLAYER_CATCH_BALL_TWEEN_OVER), "show"}));
    EXPECT_EQ(rec.targets[0], tank->Go()->transform());
    EXPECT_FLOAT_EQ(EftSize(), 1.0f);
    EXPECT_EQ(ballActor->Go()->transform()->localScale(), eng::Vector3(1, 1, 1) * (RADIUS * 1.5f));
    rec.Take();
    // Held: it follows the hand and sends no arrow events.
    tank->Go()->transform()->SetPosition({9, 0, 6});
    Frames(2);
    EXPECT_EQ(Pos(), Hand(tank)->position());
    EXPECT_TRUE(rec.Take().empty());
}

TEST_F(BallCompTest, OtherCatcherGetsNoLocalEventAndAMissingOneLeavesTheBallFree) {
    AddTank(4, {5, 0, 5});
    Frames(2);
    rec.Take();
    // Tank 4 is not the local player, so the tween-over event must be absent, although the arrow
    // still closes and shows again.
    model->MapData->ballData->CatcherId = 4;
    ball->OnCatched();
    Seconds(0.6f);
    EXPECT_NE(ball->FollowTransform(), nullptr);
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"close", "show"}));

    // Frees the ball from tank 4 so that the second half starts without a holder.
    ball->OnDroped(ActorDropBallEvent(proto::SCBattleActorDropBall()));
    rec.Take();
    model->MapData->ballData->CatcherId = 5; // no actor
    ball->OnCatched();
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "no ball holder:5"));
    EXPECT_TRUE(Spinning());
    // The tweener exists from the first catch, so it can be read without a null check; it must not
    // have been restarted.
    EXPECT_FALSE(ball->BezierTweener()->enabled());
    // Waits as long as the successful catch took, to show that no late attachment follows.
    Seconds(0.6f);
    EXPECT_EQ(ball->FollowTransform(), nullptr);
}

TEST_F(BallCompTest, ThrowOrDropDuringTheCatchStopsTheFlight) {
    orn::Actor* tank = AddTank(1, {5, 0, 5});
    // Both rounds use the same ball, so the second also shows that it can be caught again after a
    // throw.
    for (bool throwIt : {true, false}) {
        model->MapData->ballData->CatcherId = 1;
        ball->OnCatched();
        // Long enough to be under way, short enough that the flight has not reached the hand.
        Seconds(0.2f);
        rec.Take();
        // Cleared in each round, so the throw sound is counted as 1 for the throw and 0 for the
        // drop.
        eng::AudioRecorder::Clear();
        const std::int32_t cell = 10 * 120 + 30; // column 30, row 10, level 0
        if (throwIt) {
            proto::SCBattleActorThrowBall m;
            m.set_center(cell);
            m.set_forward(test::MatchBuilder::Forward(100, 0, 0));
            ball->OnThrowed(ActorThrowBallEvent(m));
        } else {
            proto::SCBattleActorDropBall m;
            m.set_center(cell);
            ball->OnDroped(ActorDropBallEvent(m));
        }
        EXPECT_FALSE(ball->BezierTweener()->enabled());
        EXPECT_TRUE(Spinning());
        // The effect size is 1.6 while free and 1.0 while held.
        EXPECT_FLOAT_EQ(EftSize(), 1.6f);
        EXPECT_EQ(ball->ScaleTweener()->to, eng::Vector3(1, 1, 1) * (RADIUS * 2));
        // Runs past the time when the flight would have ended; a flight that was not really
        // stopped would attach the ball or send the tween-over event.
        Seconds(0.6f);
        EXPECT_EQ(ball->FollowTransform(), nullptr) << throwIt;
        const auto lines = rec.Take();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(GGE::LOCAL_PLAYER_CATCH_BALL_TWEEN_OVER)), 0);
        EXPECT_EQ(lines.front(), "close");
        const eng::Vector3 server = NetOptimizeHelper::UnTranslate3D(cell);
        // Server coordinates have height in z and the scene has it in y, so the last two
        // components swap places.
        EXPECT_EQ(Pos(), eng::Vector3(server.x, server.z, server.y));
        EXPECT_EQ(eng::AudioRecorder::Find(eng::AudioCall::Play, "throw.ogg").size(), throwIt ? 1u : 0u);
    }
    (void)tank;
}

TEST_F(BallCompTest, GoalThenRespawn) {
    Place(1, 1, 0.5f);
    Frames(1);
    rec.Take();
    ball->OnGoal();
    EXPECT_FALSE(ballActor->Active());
    EXPECT_FALSE(ballActor->Go()->activeSelf());
    // No frame has run since OnGoal, so hiding the ball and shaking the camera happen inside the
    // call; the sound is checked a frame later.
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"BattleCameraShakeEvent"}));
    EXPECT_EQ(EffectsNamed("fx_p_FireballExplosion.prefab"), 1);
    Frames(1);
    EXPECT_EQ(eng::AudioRecorder::Find(eng::AudioCall::Play, "goal.ogg").size(), 1u);
    ball->OnCatched(); // stray: nothing breaks
    proto::SCBattleBallRespawn m;
    // Level 2, row 20, column 60, with 120 columns and 56 rows to a level: 13440 + 2400 + 60 =
    // 15900.
    const std::int32_t cell = 2 * 120 * 56 + 20 * 120 + 60;
    m.set_center(cell);
    // Switched off by hand, so that the check for spinning proves the respawn turns it on.
    ballActor->Go()->GetComponent<SpeedRotate>()->SetEnabled(false);
    ball->OnRespawn(BallRespawnEvent(m));
    EXPECT_TRUE(ballActor->Active());
    EXPECT_TRUE(Spinning());
    EXPECT_EQ(ballActor->Go()->transform()->localScale(), eng::Vector3(1, 1, 1) * (RADIUS * 2));
    const eng::Vector3 server = NetOptimizeHelper::UnTranslate3D(cell);
    EXPECT_EQ(Pos(), eng::Vector3(server.x, server.z, server.y));
    EXPECT_FLOAT_EQ(EftSize(), 1.6f);
    EXPECT_EQ(EffectsNamed("fx_p_FireballRespawn.prefab"), 1);
}

TEST_F(BallCompTest, Snapshots) {
    orn::Actor* holder = AddTank(1, {5, 0, 5});
    AddTank(4, {-5, 0, 5});
    proto::BattleBallInfo dead;
    dead.set_live(false);
    // Contradictory on purpose: a ball that is not live stays inactive and calls no catch hook,
    // even with a holder named.
    dead.set_holding(true);
    dead.set_holderactorid(1);
    ball->SetInfo(dead);
    EXPECT_FALSE(ballActor->Active());
    EXPECT_EQ(catches, 0);

    proto::BattleBallInfo held;
    held.set_live(true);
    held.set_holding(true);
    held.set_holderactorid(1);
    rec.Take();
    ball->SetInfo(held);
    EXPECT_TRUE(ballActor->Active());
    EXPECT_EQ(catches, 1);
    EXPECT_EQ(lastHolder, 1);
    // A snapshot puts the ball in the hand at once: there is one show, with no close and no
    // tween-over event, and no frame is needed.
    EXPECT_EQ(rec.lines, (std::vector<std::string>{"show"}));
    EXPECT_EQ(rec.targets[0], holder->Go()->transform());
    EXPECT_EQ(ball->FollowTransform(), Hand(holder));
    EXPECT_FALSE(Spinning());
    EXPECT_FLOAT_EQ(EftSize(), 1.0f);
    EXPECT_EQ(ballActor->Go()->transform()->localScale(), eng::Vector3(1, 1, 1) * (RADIUS * 1.5f));

    proto::BattleBallInfo free;
    free.set_live(true);
    free.set_holding(false);
    // Row 20, column 40 on level 0, which is cell 2440.
    free.set_ballcenter(20 * 120 + 40);
    rec.Take();
    ball->SetInfo(free);
    // Tanks 1 and 4 each get the drop call, although only tank 1 held the ball.
    EXPECT_EQ(drops, 2) << "every tank of the match that has an actor";
    EXPECT_EQ(ball->FollowTransform(), nullptr);
    EXPECT_TRUE(Spinning());
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"close"}));
    EXPECT_EQ(ballActor->Go()->transform()->localScale(), eng::Vector3(1, 1, 1) * (RADIUS * 2));
    const eng::Vector3 server = NetOptimizeHelper::UnTranslate3D(20 * 120 + 40);
    EXPECT_EQ(Pos(), eng::Vector3(server.x, server.z, server.y));
}

} // namespace
} // namespace skarn
