// What callers do to the element, ball and gem components mid-way: actors removed during flights, blinks and
// explosions, and the grass's fading control installed from outside.
#include <gtest/gtest.h>

#include "framework/ui/screens/GameGeneralEvents.h"
#include "framework/ui/tween/TweenBezierPosition.h"
#include "game/battle/actors/BallComp.h"
#include "game/battle/actors/BaseComp.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/actors/GemComp.h"
#include "game/battle/actors/GoalComp.h"
#include "game/battle/actors/GrassComp.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/MapEventRecords.h"
#include "game/battle/render/BattleCameraEvents.h"
#include "game/battle/render/BattleMaterialFieldControl.h"
#include "protocol/stage_snapshot.pb.h"
#include "tests/game/battle/actors/ElementTestSupport.h"

namespace skarn {
namespace {

using test::ElementTest;

// Adds a small event log to ElementTest: Watch registers the fixture with the event manager, On
// appends the name of an incoming event, and Count tallies one name. The tests share a pattern:
// start something that takes time, step part of it, remove an actor through the scene, then step
// well past the end and check that no exception line was logged.
class ElementLifetimeTest : public ElementTest {
protected:
    int Count(std::string_view name) {
        int n = 0;
        for (const auto& e : events) n += e == name ? 1 : 0;
        return n;
    }
    // Call this before the action under test: events emitted earlier are not in the log, and a
    // Count of 0 says nothing about a name that was not watched.
    void Watch(std::string_view name) {
        orn::App::GameMgr().EventMgr().RegisterHandler(name, orn::EventMgr::EventHandler(this, &ElementLifetimeTest::On));
    }
    // Static because the handler pairs a plain function with an object pointer; self is the
    // pointer that Watch passed, which is what makes the cast valid.
    static void On(void* self, const orn::Event& e) { static_cast<ElementLifetimeTest*>(self)->events.push_back(e.Name()); }
    std::vector<std::string> events;
};

// Three frames put the removal inside the flight. The second that follows is twice the configured
// football_pick_up_duration of 0.5, so a flight that outlived its actor would have had time to
// finish and announce itself.
TEST_F(ElementLifetimeTest, BallRemovedDuringTheCatchFlight) {
    Watch(orn::GameGeneralEvents::LOCAL_PLAYER_CATCH_BALL_TWEEN_OVER);
    AddTank(1, {5, 0, 5});
    orn::Actor* ball = Add(ActorFactory::CreateBallComp(*model->MapData->ballData));
    // Set before OnCatched, which takes no argument and so has to learn from the shared map data
    // who the catcher is.
    model->MapData->ballData->CatcherId = 1;
    ball->CompMgr().GetComp<BallComp>()->OnCatched();
    Frames(3);
    Scene().RemoveActor("200");
    Seconds(1.0f);
    EXPECT_EQ(Count(orn::GameGeneralEvents::LOCAL_PLAYER_CATCH_BALL_TWEEN_OVER), 0);
    EXPECT_EQ(th().CountLines(eng::LogKind::Exception), 0);
}

TEST_F(ElementLifetimeTest, CatcherRemovedDuringTheFlight) {
    // The scene object is fetched while the actor still exists: after RemoveActor there is no
    // actor left to ask, yet the object still has to be destroyed by hand below.
    eng::SceneObject* tankModel = AddTank(1, {5, 0, 5})->Go();
    orn::Actor* ball = Add(ActorFactory::CreateBallComp(*model->MapData->ballData));
    model->MapData->ballData->CatcherId = 1;
    auto* comp = ball->CompMgr().GetComp<BallComp>();
    comp->OnCatched();
    Frames(2);
    Scene().RemoveActor("1");
    eng::Destroy(tankModel); // as its loader does with the copy it made
    Seconds(1.0f); // the end point is no longer updated; the finish finds no hand to follow
    EXPECT_EQ(comp->FollowTransform(), nullptr);
    EXPECT_TRUE(ball->CompMgr().GetComp<EntityComp>()->Active()) << "server statuses move it again";
    EXPECT_EQ(th().CountLines(eng::LogKind::Exception), 0);
}

TEST_F(ElementLifetimeTest, HolderRemovedWhileHeld) {
    eng::SceneObject* tankModel = AddTank(1, {5, 0, 5})->Go();
    orn::Actor* ball = Add(ActorFactory::CreateBallComp(*model->MapData->ballData));
    proto::BattleBallInfo held;
    held.set_live(true);
    held.set_holding(true);
    // Matches the scene id "1" that AddTank gives the tank, so the ball can find the actor it is
    // to follow.
    held.set_holderactorid(1);
    auto* comp = ball->CompMgr().GetComp<BallComp>();
    comp->SetInfo(held);
    EXPECT_FALSE(ball->CompMgr().GetComp<EntityComp>()->Active());
    Scene().RemoveActor("1");
    eng::Destroy(tankModel);
    Frames(2);
    EXPECT_EQ(comp->FollowTransform(), nullptr);
    EXPECT_TRUE(ball->CompMgr().GetComp<EntityComp>()->Active());
}

// Covers both ends of a pick flight: first the gem itself goes, then the actor it flies to. The
// flight takes 0.3 seconds, so the 0.5 stepped after each removal outlasts it.
TEST_F(ElementLifetimeTest, GemRemovedMidFlightAndPickerGone) {
    AddTank(1, {5, 0, 5});
    orn::Actor* gem = Add(ActorFactory::CreateGemComp(BattleGemData{"g1", {0, 0, 0}, {0, 0, 1}}));
    gem->CompMgr().GetComp<GemComp>()->OnPick(1);
    Frames(2);
    Scene().RemoveActor("g1");
    Seconds(0.5f);
    // One more frame, so that a pick-up sound started at the very end of the wait would already be
    // in the recorder when it is searched.
    Frames(1);
    EXPECT_TRUE(eng::AudioRecorder::Find(eng::AudioCall::Play, "get_gem.ogg").empty());

    orn::Actor* other = Add(ActorFactory::CreateGemComp(BattleGemData{"g2", {0, 0, 0}, {0, 0, 1}}));
    other->CompMgr().GetComp<GemComp>()->OnPick(1);
    Frames(2);
    Scene().RemoveActor("1"); // the picker leaves: the flight ends where it was aimed
    Seconds(0.5f);
    EXPECT_FALSE(other->Active());
    EXPECT_EQ(th().CountLines(eng::LogKind::Exception), 0);
}

// The base is still in the scene when the camera event goes out and is removed 0.2 seconds later,
// in the middle of its explosion. The 1.5 seconds after that leave time for a surviving timer to
// start the end text, which the count of 0 rules out.
TEST_F(ElementLifetimeTest, BaseRemovedBeforeItsExplosionEnds) {
    Watch(BattleEndTxtBeginEvent::NAME);
    auto d = Element("101", "me_base", 10, 2, 10, 2, R"({"camp":1})");
    d.HP = 100;
    d.MAX_HP = 100;
    orn::Actor* base = AddElement(d);
    MapElementChange c;
    c.ActorId = 101;
    base->CompMgr().GetComp<BaseComp>()->OnMapElementChange(c);
    // The trail's next-frame step and the camera event reach a base that is gone.
    orn::App::GameMgr().EventMgr().EmitEvent(BattleCamMoveToBaseFinishEvent("101"));
    Seconds(0.2f);
    Scene().RemoveActor("101");
    Seconds(1.5f);
    EXPECT_EQ(Count(BattleEndTxtBeginEvent::NAME), 0);
    EXPECT_EQ(th().CountLines(eng::LogKind::Exception), 0);
}

TEST_F(ElementLifetimeTest, GoalAndGrassRemovedMidBlink) {
    orn::Actor* goal = AddElement(Element("g1", "me_goal", 1, 7, 1, 7, R"({"camp":1})"));
    proto::SCBattleBallGoal m;
    // The goal element belongs to camp 1 and the message names camp 2, and this is the pairing for
    // which the goal is expected to blink.
    m.set_goalcamp(2);
    orn::App::GameMgr().EventMgr().EmitEvent(BallGoalEvent(m));
    EXPECT_TRUE(goal->CompMgr().GetComp<GoalComp>()->FieldControl()->Blinking());
    Frames(2);
    Scene().RemoveActor("g1");
    orn::Actor* grass = AddElement(Element("gr", "me_grass", 4, 4, 4, 4));
    auto bullet = std::make_shared<ClientSpherePhxCollider>("b");
    bullet->SetMask(2);
    grass->CompMgr().GetComp<GrassComp>()->OnCollideEnter(*bullet);
    Frames(1);
    Scene().RemoveActor("gr");
    Seconds(0.5f);
    // Sent again with the goal gone: a handler that the removed component had left registered
    // would now run on a dead object.
    orn::App::GameMgr().EventMgr().EmitEvent(BallGoalEvent(m));
    EXPECT_EQ(th().CountLines(eng::LogKind::Exception), 0);
}

// Stands in for the grass's fading control and writes down the calls it gets. The component owns
// it through a unique_ptr, so the test reads the calls from a vector of its own, and that vector
// has to outlive the control because Destroy still writes to it.
class RecordingAlpha : public GrassAlphaControl {
public:
    explicit RecordingAlpha(std::vector<std::string>* log) : log_(log) {}
    void Show(bool fade) override { log_->push_back(fade ? "show:fade" : "show"); }
    void SemiTransparentShow() override { log_->push_back("semi"); }
    float Transparent() const override { return 1.0f; }
    void Destroy() override { log_->push_back("destroy"); }

private:
    std::vector<std::string>* log_;
};

TEST_F(ElementLifetimeTest, GrassAsksTheInstalledFadingControl) {
    std::vector<std::string> log;
    GrassAlphaConfig seen;
    DynamicBatchMaterialControl* seenDbm = nullptr;
    // Installed before the grass is added, since the component asks the factory while it is being
    // set up. The lambda keeps references to locals of this test, so it must not be called once
    // the test body has returned.
    GrassComp::SetAlphaControlFactory([&](const GrassAlphaConfig& c, const std::shared_ptr<DynamicBatchMaterialControl>& dbm) {
        seen = c;
        seenDbm = dbm.get();
        return std::make_unique<RecordingAlpha>(&log);
    });
    orn::Actor* grass = AddElement(Element("gr", "me_grass", 4, 4, 4, 4));
    auto* comp = grass->CompMgr().GetComp<GrassComp>();
    EXPECT_EQ(seen.gradientLevels, 7);
    EXPECT_EQ(seen.transparentField, "_alpha");
    EXPECT_EQ(seen.target.Get(), grass->Go());
    // An ASSERT, because the next check indexes the first renderer and must not run on an empty
    // list.
    ASSERT_EQ(seen.renderers.size(), 1u);
    EXPECT_EQ(seen.renderers[0], grass->Go()->GetComponent<eng::MeshRenderer>());
    EXPECT_FLOAT_EQ(seen.semiTransparentValue, 0.45f);
    EXPECT_EQ(seen.batchingStrt, 2);
    EXPECT_EQ(seen.MaterialMgr, &render.MaterialMgr());
    EXPECT_TRUE(seen.setShadow);
    EXPECT_EQ(seen.transparentQueueOffset, -1);
    EXPECT_EQ(seenDbm, comp->Dbm());
    Frames(1);
    AddTank(2, {-19, 0, -7});
    Frames(1);
    // At least two entries rather than an exact number: the test fixes the first and the last call
    // and leaves room for others between them. It also keeps front and back from being read on an
    // empty log.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.front(), "show:fade");
    EXPECT_EQ(log.back(), "semi");
    // Removed here and not left to TearDown, which runs after the local log is gone. No frame is
    // stepped before the check, so the component has to destroy its control during the removal
    // itself.
    Scene().RemoveActor("gr");
    EXPECT_EQ(log.back(), "destroy");
    GrassComp::SetAlphaControlFactory(nullptr);
}

} // namespace
} // namespace skarn
