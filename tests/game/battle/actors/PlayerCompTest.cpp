// The player component's hit points, deaths, local death screen, respawn countdown and respawns.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/scene/Actor.h"
#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEvents.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/battle/actors/BuffComp.h"
#include "game/battle/collision/ClientPhxColliderComp.h"
#include "game/battle/collision/ClientPhxColliderWorld.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleSnapshotRecords.h"
#include "game/battle/flow/BattleTeam.h"
#include "game/battle/flow/MapEventRecords.h"
#include "game/battle/flow/MatchClock.h"
#include "game/battle/render/BattleCameraEvents.h"
#include "game/render/GlobalRenderMgr.h"
#include "game/render/PostFxScripts.h"
#include "platform/engine/anim/AnimationCurve.h"
#include "platform/engine/scene/SceneObject.h"
#include "tests/game/battle/flow/BattleFlowTestSupport.h"
#include "tests/support/battle/FakeBattleStage.h"

namespace skarn {
namespace {

using GGE = orn::GameGeneralEvents;

// Every event of interest on the game bus, as "<name>" or "<name>:<detail>".
struct Recorder {
    // Lines stay in the order of arrival, which lets tests compare whole sequences and not just
    // the presence of an event.
    std::vector<std::string> lines;
    // Static because the bus stores a plain function with an object pointer; self is the Recorder
    // given to Watch.
    static void On(void* self, const orn::Event& e) {
        auto& r = *static_cast<Recorder*>(self);
        // The event's type decides the detail. An event matching none of the casts, such as the
        // corner events, is recorded by its bare name.
        std::string s = e.Name();
        if (auto* hp = dynamic_cast<const ActorHPChangeEvent*>(&e)) {
            // The ratio becomes a whole percentage by adding a half before the cut: 600 of 1000
            // for actor 4 reads ":4,600,60,t". The last letter tells whether the bar tweens.
            s += ":" + std::to_string(hp->ActorId) + "," + std::to_string(hp->Hp) + "," +
                 std::to_string(static_cast<int>(hp->Ratio * 100 + 0.5f)) + (hp->TweenDisplay ? ",t" : ",f");
        } else if (auto* info = dynamic_cast<const ActorInfoEvent*>(&e)) {
            s += ":" + info->Info;
        } else if (auto* k = dynamic_cast<const BattleTxtKillInfoEvent*>(&e)) {
            s += ":" + std::to_string(k->KillerId) + ">" + std::to_string(k->DeadId);
        } else if (auto* b = dynamic_cast<const BattleRespawnTxtBlinkEvent*>(&e)) {
            s += ":" + b->Text;
        } else if (auto* d = dynamic_cast<const DragTxtEvent*>(&e)) {
            s += d->Show ? ":1" : ":0";
        } else if (auto* cd = dynamic_cast<const CamDragableEvent*>(&e)) {
            s += cd->dragable ? ":1" : ":0";
        } else if (auto* sh = dynamic_cast<const BattleCameraShakeEvent*>(&e)) {
            // The magnitude is cut to a whole number, so a fraction would not show in the line.
            s += ":" + sh->Key + "," + std::to_string(static_cast<int>(sh->Magnitude));
        } else if (auto* bi = dynamic_cast<const BattleInfoEvent*>(&e)) {
            // Two digits, Show and then Anim: ":01" is hidden with animation, ":11" is shown with
            // animation.
            s += std::string(":") + (bi->Show ? "1" : "0") + (bi->Anim ? "1" : "0");
        }
        r.lines.push_back(s);
    }
    // Events outside this list leave no line, so an exact comparison says nothing about them. The
    // handlers keep this object's address, so the recorder must stay where it is after the call.
    void Watch(orn::EventMgr& bus) {
        const std::vector<std::string> names = {
            std::string(ActorHPChangeEvent::NAME),      std::string(ActorInfoEvent::NAME),
            std::string(BattleTxtKillInfoEvent::NAME),  std::string(BattleRespawnTxtBlinkEvent::NAME),
            std::string(BattleRespawnTxtHideEvent::NAME), std::string(DragTxtEvent::NAME),
            std::string(BattleInfoEvent::NAME),         std::string(GGE::SHOW_RED_CORNER),
            std::string(GGE::HIDE_RED_CORNER),          std::string(GGE::SHOW_DARK_CORNER),
            std::string(GGE::HIDE_DARK_CORNER),         std::string(GGE::HIDE_INPUT_MOVE_AND_SKILL),
            std::string(GGE::SHOW_INPUT_MOVE_AND_SKILL), std::string(GGE::BATTLE_ARROW_UI_FADE_OUT),
            std::string(CamDragableEvent::NAME),        std::string(BattleCameraShakeEvent::NAME)};
        for (const auto& n : names) bus.RegisterHandler(n, orn::EventMgr::EventHandler(this, &Recorder::On));
    }
    // Returns the lines and leaves the list empty, so each check covers just what happened since
    // the previous Take.
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
};

// Sets up a logged-in match with a fake stage, a match clock and a real collider world, and
// records the game bus. Tests build tanks with Make, drive them through the component's methods or
// Frames, and compare the events taken from rec. Player 1 is the local tank. Time passes only when
// a test moves it: th() steps the host, while clock is the match time that deaths and countdowns
// read.
class PlayerCompTest : public test::BattleFlowTest {
protected:
    PlayerCompTest() {
        // The dispatcher is a singleton, so listeners left by an earlier test would be counted
        // here; the destructor clears it for the same reason.
        orn::AnimationEventDispatcher::Instance().Clear();
        // Must come before any Make, which takes the player data from the logged-in model.
        Login(test::MatchBuilder::Standard().Build());
        clock = std::make_unique<MatchClock>(orn::App::Clock());
        colliders.OnStart();
        auto stage = std::make_unique<test::FakeBattleStage>();
        // The scene manager takes ownership below; this plain pointer lets tests still change
        // playing or deadBlur.
        fake = stage.get();
        fake->clock = clock.get();
        fake->colliders = &colliders;
        fake->playing = true;
        orn::App::GameMgr().SceneMgr().SetStage(std::move(stage));
        rec.Watch(orn::App::GameMgr().EventMgr());
    }
    ~PlayerCompTest() override {
        // Runs while the collider world and the clock still exist. A test may already have called
        // OnDestroy on a tank that is still in the list, so a second call has to be harmless.
        for (auto& t : tanks) t.comp->OnDestroy();
        colliders.OnDestroy();
        orn::AnimationEventDispatcher::Instance().Clear();
    }

    // Owns the actor alone. The component belongs to the actor's component manager, so comp is
    // valid just as long as actor is.
    struct Tank {
        std::unique_ptr<orn::Actor> actor;
        eng::SceneObject* go = nullptr;
        eng::SceneObject* root = nullptr;
        PlayerComp* comp = nullptr;
    };
    // A started tank of the logged-in match's player `actorId`, with a sphere collider and a "tank_root".
    PlayerComp& Make(std::int32_t actorId) {
        Tank t;
        t.actor = std::make_unique<orn::Actor>();
        t.actor->SetID(std::to_string(actorId));
        t.go = eng::SceneObject::Create("tank" + std::to_string(actorId));
        t.root = eng::SceneObject::Create("tank_root", t.go->transform());
        t.actor->SetGo(t.go);
        auto collider = std::make_shared<ClientSpherePhxCollider>(std::to_string(actorId));
        // The collider and the buffs go in before PlayerComp, because adding PlayerComp starts it
        // at once and it should find them in place.
        t.actor->CompMgr().AddComp(std::make_unique<ClientPhxColliderComp>(collider));
        t.actor->CompMgr().AddComp(std::make_unique<BuffComp>());
        t.comp = t.actor->CompMgr().AddComp(std::make_unique<PlayerComp>(model->GetPlayerDataByActorId(actorId)));
        t.comp->SetTankRoot(t.root->transform()); // adding the component started it
        // Brings the new collider into the world, which takes changes in at its update.
        colliders.Update();
        tanks.push_back(std::move(t));
        // Drops the events of creation, and anything else not yet taken, so the caller begins with
        // an empty record.
        rec.Take();
        // The reference survives later growth of tanks: the vector moves Tank records, not the
        // component they point to.
        return *tanks.back().comp;
    }
    // Pending changes take effect at the world's next update.
    bool HasCollider(std::int32_t actorId) {
        // This makes the check more than a query: it advances the collider world by one update.
        colliders.Update();
        for (const auto& [id, c] : colliders.DynamicColliders())
            if (id == std::to_string(actorId)) return true;
        return false;
    }
    // One frame is 1/60 s, so Frames(60) is about a second. The host steps first, then the match
    // clock moves, and the components update last, so they see the new time.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            th().Step();
            clock->CurrentTime += 1.0f / 60.0f;
            for (auto& t : tanks) t.comp->Update();
        }
    }

    std::unique_ptr<MatchClock> clock;
    // Declared before tanks and therefore destroyed after it, so tanks being freed still have
    // their world.
    ClientPhxColliderWorld colliders;
    test::FakeBattleStage* fake = nullptr;
    Recorder rec;
    std::vector<Tank> tanks;
};

TEST_F(PlayerCompTest, CreationFillsTheBarAndStartHooksUp) {
    auto& bus = orn::App::GameMgr().EventMgr();
    // Other parts may already listen on the shared bus, so counts are taken before the tank exists
    // and compared as differences.
    const std::size_t baseDestroy = bus.HandlerCount(BaseDestroyEvent::NAME);
    const std::size_t smoke = bus.HandlerCount(GGE::ACTIVE_TANK_SMOKE);
    PlayerComp& p = Make(4);
    p.OnStart(); // a second start registers nothing twice
    EXPECT_EQ(p.Hp(), 1000);
    EXPECT_EQ(p.MaxHp(), 1000);
    EXPECT_TRUE(HasCollider(4));
    auto& d = orn::AnimationEventDispatcher::Instance();
    EXPECT_EQ(d.ListenerCount(orn::AnimationEvents::TANK_DEAD_END), 1u);
    EXPECT_EQ(bus.HandlerCount(BaseDestroyEvent::NAME), baseDestroy + 1);
    EXPECT_EQ(bus.HandlerCount(GGE::ACTIVE_TANK_SMOKE), smoke + 1);

    p.OnDestroy();
    EXPECT_FALSE(HasCollider(4));
    EXPECT_EQ(d.ListenerCount(orn::AnimationEvents::TANK_DEAD_END), 0u);
    EXPECT_EQ(d.ListenerCount(orn::AnimationEvents::TANK_BIRTH_LAND), 0u);
    // Back to the counts from before the tank: OnDestroy undoes everything that starting had
    // registered.
    EXPECT_EQ(bus.HandlerCount(BaseDestroyEvent::NAME), baseDestroy);
    EXPECT_EQ(bus.HandlerCount(GGE::ACTIVE_TANK_SMOKE), smoke);
}

TEST_F(PlayerCompTest, RedCornersAndRounding) {
    PlayerComp& p = Make(1); // local
    struct Case {
        float hp;
        std::string corner;
        int shown;
    };
    // With a maximum of 1000 the red corner shows at 200 and is gone at 200.5, so the limit is
    // tested on the unrounded value. The shown number rounds halves to even: 200.5 gives 200 and
    // 201.5 gives 202. Values outside the range are clamped, 5000 to 1000 and -3 to 0, and zero
    // itself shows no corner.
    const std::vector<Case> cases = {{200, std::string(GGE::SHOW_RED_CORNER), 200},
                                     {200.5f, std::string(GGE::HIDE_RED_CORNER), 200},
                                     {201.5f, std::string(GGE::HIDE_RED_CORNER), 202},
                                     {0, std::string(GGE::HIDE_RED_CORNER), 0},
                                     {5000, std::string(GGE::HIDE_RED_CORNER), 1000},
                                     {-3, std::string(GGE::HIDE_RED_CORNER), 0}};
    for (const auto& c : cases) {
        p.SetHP(c.hp, false);
        const auto lines = rec.Take();
        // One corner event and one bar event, even when the corner was already hidden.
        ASSERT_EQ(lines.size(), 2u) << c.hp;
        EXPECT_EQ(lines[0], c.corner) << c.hp;
        // Cuts at the second comma: "1,200,20,f" after the name becomes "1,200", leaving the ratio
        // and the tween flag out of the comparison.
        EXPECT_EQ(lines[1].substr(0, lines[1].find(',', lines[1].find(',') + 1)),
                  std::string(ActorHPChangeEvent::NAME) + ":1," + std::to_string(c.shown))
            << c.hp;
    }
    // Another tank shows no corners.
    PlayerComp& other = Make(4);
    other.SetHP(100, false);
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{std::string(ActorHPChangeEvent::NAME) + ":4,100,10,f"}));
}

TEST_F(PlayerCompTest, ZeroMaximumNeverDividesByZero) {
    PlayerComp& p = Make(4);
    // With a maximum of 0 the 50 below is clamped to 0, and the ratio is reported as 0 where 0 / 0
    // would give NaN.
    p.SetMaxHp(0);
    p.SetHP(50, false);
    EXPECT_EQ(p.Hp(), 0);
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{std::string(ActorHPChangeEvent::NAME) + ":4,0,0,f"}));
}

// Hit points and cool-downs past the int range from the server or the tables saturate in what is shown.
TEST_F(PlayerCompTest, HugeHitPointsAndCoolDownsSaturateInTheBarAndCountdown) {
    PlayerComp& p = Make(4);
    // Finite as a float but far beyond int, so the shown number stops at 2147483647 while the
    // ratio is still a plain 100 percent.
    p.SetMaxHp(3e38f);
    p.SetHP(3e38f, false);
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{std::string(ActorHPChangeEvent::NAME) + ":4,2147483647,100,f"}));

    model->MapData->gameModeParams.tank_respawn_cd = {1e30f};
    PlayerComp& local = Make(1);
    // Dead() leaves deadTime alone, so the test sets the moment from which the cool-down is
    // measured.
    local.deadTime = clock->CurrentTime;
    local.Dead();
    rec.Take();
    // A second of match time barely dents the remaining time, so the saturated text stays the same
    // and appears once, not on each of the 60 frames.
    Frames(60);
    const std::string b = std::string(BattleRespawnTxtBlinkEvent::NAME) + ":";
    std::vector<std::string> blinks;
    for (const auto& l : rec.Take())
        if (l.starts_with(b)) blinks.push_back(l);
    EXPECT_EQ(blinks, (std::vector<std::string>{b + "2147483647"}));
}

TEST_F(PlayerCompTest, HurtAboveCurrentShowsNoNumberButTweensAndBlinks) {
    PlayerComp& p = Make(4);
    p.SetHP(500, false);
    rec.Take();
    // The first argument is the new number of hit points, not the loss. Going from 500 to 600 is
    // no loss, so no ActorInfoEvent comes, yet the bar still tweens.
    p.OnDamage(600, 1);
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{std::string(ActorHPChangeEvent::NAME) + ":4,600,60,t"}));
    EXPECT_TRUE(p.Damaging());
    // The damaged state ends by itself on host time; no Update of the component is needed.
    th().StepFor(0.35);
    EXPECT_FALSE(p.Damaging());
}

TEST_F(PlayerCompTest, DeathByDamageOfTheLocalTankInOrder) {
    PlayerComp& p = Make(1);
    clock->CurrentTime = 12.5f;
    // New hit points 0, dealt by actor 4; the loss of 1000 is the number in the first line.
    p.OnDamage(0, 4);
    const std::string hp = std::string(ActorHPChangeEvent::NAME);
    // The order is part of the check: damage number, bar, kill report and shake, then the local
    // death screen, then what follows the blur. The red corner is hidden twice, by the hit point
    // change and again by the death screen.
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{
                              std::string(ActorInfoEvent::NAME) + ":1000",
                              std::string(GGE::HIDE_RED_CORNER),
                              hp + ":1,0,0,t",
                              std::string(BattleTxtKillInfoEvent::NAME) + ":4>1",
                              std::string(BattleCameraShakeEvent::NAME) + ":shake_tank_death,3",
                              std::string(GGE::HIDE_INPUT_MOVE_AND_SKILL),
                              std::string(GGE::SHOW_DARK_CORNER),
                              std::string(GGE::HIDE_RED_CORNER),
                              std::string(GGE::BATTLE_ARROW_UI_FADE_OUT),
                              std::string(BattleInfoEvent::NAME) + ":01",
                              // No blur curve: the routine ends at once.
                              std::string(DragTxtEvent::NAME) + ":1",
                              std::string(CamDragableEvent::NAME) + ":1",
                              std::string(BattleInfoEvent::NAME) + ":11",
                          }));
    EXPECT_TRUE(p.IsDead());
    // IsDead holds from the moment of death, while Dieing lasts until the end event of the death
    // animation arrives, which this test does not send.
    EXPECT_TRUE(p.Dieing());
    EXPECT_EQ(p.DeadCount, 1);
    EXPECT_EQ(p.killerId, 4);
    EXPECT_FLOAT_EQ(p.deadTime, 12.5f);
    EXPECT_FALSE(HasCollider(1));
    EXPECT_TRUE(p.respawnTxtBlink);
    // No second has been shown yet: -1 differs from any second the countdown can show, so the
    // first one gets through.
    EXPECT_EQ(p.lastRespawnLeft, -1);
}

// Two lethal hurts in one update, or a hurt on the wreck: one death, one report, one count.
TEST_F(PlayerCompTest, AHurtOnADeadTankOnlyMovesItsBar) {
    PlayerComp& p = Make(1);
    p.OnDamage(0, 4);
    rec.Take();
    // Neither late attacker replaces the first killer, and the bar is set without a tween. Both
    // calls show 0, since -3 is clamped.
    p.OnDamage(0, 5);
    p.OnDamage(-3, 6);
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{std::string(GGE::HIDE_RED_CORNER),
                                                    std::string(ActorHPChangeEvent::NAME) + ":1,0,0,f",
                                                    std::string(GGE::HIDE_RED_CORNER),
                                                    std::string(ActorHPChangeEvent::NAME) + ":1,0,0,f"}));
    EXPECT_EQ(p.DeadCount, 1);
    EXPECT_EQ(p.killerId, 4);
    // Reviving opens the way for a new death: the next lethal hurt counts as the second and
    // records its own killer.
    p.Respawn(true, false);
    p.OnDamage(0, 6);
    EXPECT_EQ(p.DeadCount, 2);
    EXPECT_EQ(p.killerId, 6);
}

TEST_F(PlayerCompTest, DeadBlurFollowsTheCurveThenHandsOver) {
    auto render = std::make_unique<GlobalRenderMgr>();
    GlobalRenderMgr* rm = render.get();
    orn::App::GameMgr().SceneMgr().SetRenderMgr(std::move(render));
    rm->OnStart();
    proto::PerformanceProfile profile;
    // Blur has to be enabled in the performance profile for the death routine to have an effect to
    // drive; this is done before the stage is entered.
    profile.mutable_postfx()->set_enableblur(true);
    rm->PerformanceMgr()->SetPerformanceProfile(profile);
    rm->EnterStage("battle"); // attaches the camera's post effects
    PostFxMgr& fx = *rm->PostFx();
    ASSERT_NE(fx.GetInstance(), nullptr);
    // Steps: 0.3 (no blur yet), 2.6 (3 iterations), 1.4 (1), ending at 0.2 s.
    const float inf = std::numeric_limits<float>::infinity();
    // Infinite tangents hold each value until the next key, so the curve is a staircase. Rounded,
    // 2.6 gives 3 iterations, 1.4 gives 1 and 0.3 gives 0, which keeps the blur off at first.
    eng::AnimationCurve curve({{0.0f, 0.3f, 0, inf}, {0.05f, 2.6f, inf, inf}, {0.1f, 1.4f, inf, inf},
                               {0.2f, 1.4f, inf, 0}});
    fake->deadBlur = &curve;
    PlayerComp& p = Make(1);
    p.OnDamage(0, 4);
    const auto first = rec.Take();
    EXPECT_EQ(first.back(), std::string(BattleInfoEvent::NAME) + ":01"); // the rest waits for the blur
    EXPECT_FALSE(p.respawnTxtBlink);
    std::vector<int> seen;
    // The curve lasts 0.2 s, about 12 frames; the limit of 30 ends the loop should the routine not
    // finish.
    for (int i = 0; i < 30 && !p.respawnTxtBlink; ++i) {
        Frames(1);
        const int n = fx.GetInstance()->Blur->iterations;
        // Records a value just when it changes and the blur is on, so several frames at one step
        // count once.
        if (fx.BlurOn() && (seen.empty() || seen.back() != n)) seen.push_back(n);
    }
    EXPECT_EQ(seen, (std::vector<int>{3, 1}));
    EXPECT_FALSE(fx.BlurOn());
    // The step from 3 to 1 changes the running effect and does not switch it off and on again.
    EXPECT_EQ(fx.TurnOnCount(), 1);
    EXPECT_EQ(fx.TurnOffCount(), 1);
    EXPECT_TRUE(p.respawnTxtBlink);
    const auto after = rec.Take();
    // The countdown may already add lines of its own, so at least three are required and only the
    // first three are compared.
    ASSERT_GE(after.size(), 3u);
    EXPECT_EQ(after[0], std::string(DragTxtEvent::NAME) + ":1");
    EXPECT_EQ(after[1], std::string(CamDragableEvent::NAME) + ":1");
    EXPECT_EQ(after[2], std::string(BattleInfoEvent::NAME) + ":11");
}

TEST_F(PlayerCompTest, NothingFollowsTheBlurOnceTheMatchStopped) {
    eng::AnimationCurve curve({{0.0f, 2.0f, 0, 0}, {0.1f, 2.0f, 0, 0}});
    fake->deadBlur = &curve;
    PlayerComp& p = Make(1);
    p.OnDamage(0, 4);
    rec.Take();
    // The match stops while the routine is still waiting on its curve of 0.1 s; the 30 frames
    // below run well past its end. Neither the drag text nor the countdown may start then.
    fake->playing = false;
    Frames(30);
    EXPECT_TRUE(rec.Take().empty());
    EXPECT_FALSE(p.respawnTxtBlink);
}

TEST_F(PlayerCompTest, ADestroyedTankIgnoresItsPendingBlur) {
    eng::AnimationCurve curve({{0.0f, 2.0f, 0, 0}, {0.1f, 2.0f, 0, 0}});
    fake->deadBlur = &curve;
    PlayerComp& p = Make(1);
    p.OnDamage(0, 4);
    rec.Take();
    // Destroys the component with its blur routine still pending, so p must not be used from here
    // on.
    tanks[0].actor->CompMgr().RemoveComp(&p);
    // Also keeps the fixture's destructor from calling OnDestroy through the stale comp pointer.
    tanks.clear();
    // Steps the host alone, which is what would resume a routine that had outlived its tank.
    for (int i = 0; i < 30; ++i) th().Step();
    EXPECT_TRUE(rec.Take().empty());
}

TEST_F(PlayerCompTest, TutorialDeathReportsNoKill) {
    // Changed before the tank is made, so the component sees the tutorial map from its start.
    model->MapData->mapId = test::BattleTables::TUTORIAL_MAP_ID;
    PlayerComp& p = Make(5); // camp 2, index 1
    p.OnDamage(0, 1);
    const auto lines = rec.Take();
    EXPECT_EQ(lines[0], std::string(ActorInfoEvent::NAME) + ":1000");
    EXPECT_EQ(lines[1], std::string(GGE::BATTLE_ARROW_UI_FADE_OUT));
    // Searches the whole record, so a kill report at any position fails the test.
    for (const auto& l : lines) EXPECT_EQ(l.find(BattleTxtKillInfoEvent::NAME), std::string::npos) << l;
}

TEST_F(PlayerCompTest, AnimationEventsMatchTheTankRootOnly) {
    PlayerComp& a = Make(4);
    PlayerComp& b = Make(5);
    a.OnDamage(0, 1);
    b.OnDamage(0, 1);
    auto& d = orn::AnimationEventDispatcher::Instance();
    eng::SceneObject* rootA = tanks[0].root;
    // The event carries its scene object inside a std::any. AnimEventArgs gets a pointer and a
    // count, so arg has to live until Emit returns.
    std::any arg = rootA;
    d.Emit(orn::AnimationEvents::TANK_DEAD_END, orn::AnimEventArgs(&arg, 1));
    // Both tanks listen to the same event and each compares the object with its own root: the
    // first ends its dying and is hidden, the second goes on.
    EXPECT_FALSE(a.Dieing());
    EXPECT_FALSE(tanks[0].go->activeSelf());
    EXPECT_TRUE(b.Dieing());
    EXPECT_TRUE(tanks[1].go->activeSelf());
}

TEST_F(PlayerCompTest, SilentDeathLeavesTheDeathRecord) {
    PlayerComp& p = Make(1);
    // Distinct values put in by hand, so that any write by Dead() to the death record would show.
    p.deadTime = 3;
    p.killerId = 6;
    p.DeadCount = 2;
    p.Dead();
    // Compared with a death by damage there is no damage number, kill report, camera shake or
    // BattleInfoEvent, and the bar drops without a tween.
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{
                              std::string(GGE::HIDE_RED_CORNER),
                              std::string(ActorHPChangeEvent::NAME) + ":1,0,0,f",
                              std::string(GGE::HIDE_INPUT_MOVE_AND_SKILL),
                              std::string(GGE::SHOW_DARK_CORNER),
                              std::string(GGE::HIDE_RED_CORNER),
                              std::string(GGE::BATTLE_ARROW_UI_FADE_OUT),
                              std::string(DragTxtEvent::NAME) + ":1",
                              std::string(CamDragableEvent::NAME) + ":1",
                          }));
    EXPECT_TRUE(p.IsDead());
    // No death animation is awaited, so the tank is not dying and its object is inactive at once.
    EXPECT_FALSE(p.Dieing());
    EXPECT_EQ(p.deadTime, 3);
    EXPECT_EQ(p.killerId, 6);
    EXPECT_EQ(p.DeadCount, 2);
    EXPECT_FALSE(tanks[0].go->activeSelf());
    EXPECT_FALSE(HasCollider(1));
}

TEST_F(PlayerCompTest, CountdownShowsEachSecondOnceAndBaseDestructionStopsIt) {
    PlayerComp& p = Make(1);
    p.DeadCount = 2; // the second cool-down: 5 s
    p.Dead();
    rec.Take();
    // Six seconds, one more than the cool-down, so lines after zero would be caught too.
    Frames(6 * 60);
    std::vector<std::string> blinks;
    for (const auto& l : rec.Take()) blinks.push_back(l);
    const std::string b = std::string(BattleRespawnTxtBlinkEvent::NAME) + ":";
    // The remaining time is cut down to whole seconds: after the first frame about 4.98 s are
    // left, which shows 4, so 5 does not appear. The list is unfiltered, so nothing else was
    // published meanwhile.
    EXPECT_EQ(blinks, (std::vector<std::string>{b + "4", b + "3", b + "2", b + "1", b + "0"}));

    p.Dead();
    rec.Take();
    Frames(30);
    // The destroyed base ends the countdown for good: the flag drops at once and the text is
    // hidden.
    orn::App::GameMgr().EventMgr().EmitEvent(BaseDestroyEvent(2, "base"));
    EXPECT_FALSE(p.respawnTxtBlink);
    Frames(120);
    const auto after = rec.Take();
    // Being last after 120 more frames, the hide event was followed by no further second.
    EXPECT_EQ(after.back(), std::string(BattleRespawnTxtHideEvent::NAME));
}

// The cool-downs are 3 s, then 5 s for every later death: the n-th death counts down the n-th one.
TEST_F(PlayerCompTest, EachDeathCountsDownItsOwnCoolDown) {
    const std::string b = std::string(BattleRespawnTxtBlinkEvent::NAME) + ":";
    const std::vector<std::string> three = {b + "2", b + "1", b + "0"};
    const std::vector<std::string> five = {b + "4", b + "3", b + "2", b + "1", b + "0"};
    // Death n takes the n-th cool-down. A count of 0, left by a silent death, falls back to the
    // first, and a count beyond the list, such as 7, uses the last.
    const std::vector<std::pair<std::int32_t, std::vector<std::string>>> cases = {
        {0, three}, {1, three}, {2, five}, {7, five}};
    for (const auto& [deaths, expected] : cases) {
        SCOPED_TRACE(deaths);
        PlayerComp& p = Make(1);
        p.DeadCount = deaths;
        // The match clock runs on from case to case, so without this the cool-down would be
        // measured from an old time and end too early.
        p.deadTime = clock->CurrentTime;
        p.Dead();
        rec.Take();
        Frames(6 * 60);
        std::vector<std::string> blinks;
        for (const auto& l : rec.Take())
            if (l.starts_with(b)) blinks.push_back(l);
        EXPECT_EQ(blinks, expected);
        // Destroyed and removed before the next case, since Frames updates every tank in the list
        // and a second tank 1 would add its own lines.
        p.OnDestroy();
        tanks.pop_back();
    }
}

TEST_F(PlayerCompTest, CountdownWithoutCoolDownsShowsNothing) {
    // With an empty list there is no cool-down to pick, not even the first, so the countdown must
    // stay silent and not index into it.
    model->MapData->gameModeParams.tank_respawn_cd.clear();
    PlayerComp& p = Make(1);
    p.Dead();
    rec.Take();
    Frames(120);
    EXPECT_TRUE(rec.Take().empty());
}

TEST_F(PlayerCompTest, ServerRespawnDelaysTheInput) {
    PlayerComp& p = Make(1);
    p.OnDamage(0, 4);
    rec.Take();
    ActorRespawn r;
    r.ActorId = 1;
    // Above the maximum on purpose: the respawn goes through the same clamp and ends at 1000.
    r.HP = 2000;
    p.Respawn(r);
    EXPECT_FALSE(p.IsDead());
    EXPECT_TRUE(HasCollider(1));
    EXPECT_EQ(p.Hp(), 1000);
    // Undoes the death screen and stops the countdown, but the input controls are not among these
    // events.
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{
                              std::string(GGE::HIDE_DARK_CORNER),
                              std::string(DragTxtEvent::NAME) + ":0",
                              std::string(CamDragableEvent::NAME) + ":0",
                              std::string(BattleRespawnTxtHideEvent::NAME),
                              std::string(GGE::HIDE_RED_CORNER),
                              std::string(ActorHPChangeEvent::NAME) + ":1,1000,100,f",
                          }));
    // Input comes back by a timer, within half a second of the respawn, and it is the single event
    // in that time.
    th().StepFor(0.5);
    auto later = rec.Take();
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0], std::string(GGE::SHOW_INPUT_MOVE_AND_SKILL));
}

TEST_F(PlayerCompTest, SnapshotsKillAndRevive) {
    struct Case {
        bool deadBefore;
        bool alive;
        bool deadAfter;
    };
    // Covers all four pairings of the state before with the state in the snapshot; the snapshot
    // decides the result each time.
    for (const Case c : {Case{false, true, false}, Case{false, false, true}, Case{true, true, false},
                         Case{true, false, true}}) {
        PlayerComp& p = Make(4);
        if (c.deadBefore) p.Dead();
        BattleActorStatus s;
        s.HP = c.alive ? 300 : 0;
        s.Alive = c.alive;
        s.DeadTime = 7;
        s.DeadCount = 0;
        BattleBuffInfo buff;
        buff.BuffId = 3;
        buff.BuffState = "buff_slow";
        s.Buffs = {buff};
        p.SetInfo(s);
        // The buffs of a snapshot are applied whether it leaves the tank alive or dead.
        EXPECT_TRUE(tanks.back().actor->CompMgr().GetComp<BuffComp>()->Buffs().contains(3));
        EXPECT_EQ(p.IsDead(), c.deadAfter) << c.deadBefore << c.alive;
        EXPECT_EQ(HasCollider(4), !c.deadAfter) << c.deadBefore << c.alive;
        // The snapshot's own death time counts when the snapshot is what kills the tank, so the
        // countdown matches the server's record. The other cases are not checked for it.
        if (!c.deadBefore && !c.alive) EXPECT_EQ(p.deadTime, 7);
        // The next case makes actor 4 again, so the old tank gives up its collider and listeners
        // first.
        p.OnDestroy();
        tanks.pop_back();
    }
}

// A tank's collider may outlive the tank (the world or a contact still holds it): its stays reach nothing of
// the tank once it is destroyed, nor once it is freed.
TEST_F(PlayerCompTest, StaysOnAColliderThatOutlivesItsTankReachNothing) {
    PlayerComp& p = Make(4);
    // This shared pointer keeps the collider alive after the tank and its components are gone.
    const std::shared_ptr<ClientPhxCollider> collider =
        tanks.back().actor->CompMgr().GetComp<ClientPhxColliderComp>()->Collider;
    ASSERT_NE(collider, nullptr);
    ClientAABBPhxCollider grass("grass");
    grass.SetMask(16);
    grass.SetBounds(eng::Bounds(tanks.back().go->transform()->position(), {2, 2, 2}));
    // Raises the stay event directly, without the collider world, so the test decides exactly when
    // a contact is reported.
    auto touch = [&] { collider->OnCollideStayEvent.Raise(grass); };
    touch();
    // Shows that the subscription works while the tank lives; without it the later checks would
    // pass even if nothing had ever been connected.
    EXPECT_TRUE(p.stayingGrass);
    p.stayingGrass = false;
    p.OnDestroy();
    touch();
    EXPECT_FALSE(p.stayingGrass);
    // OnDestroy has to unsubscribe itself, since the collider cannot tell that its listener is
    // gone.
    EXPECT_FALSE(collider->OnCollideStayEvent.HasSubscribers());
    tanks.pop_back();
    // The component has been freed by now, so a handler still connected would touch released
    // memory.
    touch();
}

TEST_F(PlayerCompTest, TeamIsReadyWithEveryAvatar) {
    PlayerComp& a = Make(1);
    PlayerComp& b = Make(2);
    BattleTeam team;
    // A team without players counts as ready, as no avatar is outstanding.
    EXPECT_TRUE(team.IsReady());
    team.AddPlayer(&a);
    team.AddPlayer(&b);
    // One missing avatar is enough to hold the team back; here both are missing.
    EXPECT_FALSE(team.IsReady());
    a.SetAvatarLoaded(true);
    b.SetAvatarLoaded(true);
    EXPECT_TRUE(team.IsReady());
}

} // namespace
} // namespace skarn

namespace skarn {
namespace {

TEST(BattleCameraEventsTest, ShakeKeysLoseTheirTemplateSuffix) {
    struct Case {
        const char* key;
        const char* shown;
    };
    // A key is shortened only if it ends in ".prefab", and then at its first dot: "a.b.prefab"
    // becomes "a", not "a.b". "x.prefab.bak" has another ending and stays whole, and ".prefab"
    // alone leaves an empty key.
    for (const Case c : {Case{"fx_p_FireballExplosion.prefab", "fx_p_FireballExplosion"},
                         Case{"a.b.prefab", "a"},
                         Case{"shake_tank_death", "shake_tank_death"},
                         Case{"x.prefab.bak", "x.prefab.bak"},
                         Case{".prefab", ""}}) {
        EXPECT_EQ(BattleCameraShakeEvent({}, c.key, 3).Key, c.shown) << c.key;
    }
    const SquintCamTweenEvent e;
    // A default event leaves both overrides off.
    EXPECT_FALSE(e.PosWrap.Enable);
    EXPECT_FALSE(e.FovWrap.Enable);
}

} // namespace
} // namespace skarn

#include "framework/core/scene/ActorLoader.h"
#include "game/battle/actors/TankAnimatorComp.h"
#include "platform/engine/anim/Animator.h"

namespace skarn {
namespace {

TEST_F(PlayerCompTest, HurtAndDeathReachTheAnimator) {
    PlayerComp& p = Make(4);
    auto& comps = tanks.back().actor->CompMgr();
    // Added after PlayerComp has started, so the player component has to find the animator
    // component when a hurt happens and not just at its start.
    auto* animComp = comps.AddComp(std::make_unique<TankAnimatorComp>());
    // The car's controller on "tank_root"; the second tank's lacks "hurt".
    auto script = std::make_shared<eng::AnimatorScript>();
    for (const char* n : {"hurt", "dead"}) {
        eng::AnimatorControllerParameter param;
        param.name = n;
        param.nameHash = eng::Animator::StringToHash(n);
        param.type = eng::AnimatorControllerParameterType::Trigger;
        script->parameters.push_back(param);
    }
    script->states.push_back({"idle", 1.0f, true, "", {}});
    auto* car = tanks.back().root->AddComponent<eng::Animator>();
    car->SetScript(script);
    // Forgets calls made while setting up, so the list below holds just the triggers.
    car->ClearCalls();
    orn::NullActorLoader loader;
    // The animator is bound here, so the Animator component and its script must already be on the
    // root.
    animComp->OnResLoaded(loader, tanks.back().go, 0);
    ASSERT_EQ(animComp->TankAnimator(), car);

    p.OnDamage(500, 1);
    p.OnDamage(0, 1);
    // The first hurt gives one trigger. The lethal one sets "dead" before its own "hurt", because
    // the death is handled inside the damage call ahead of the hurt reaction.
    EXPECT_EQ(car->calls(), (std::vector<std::string>{"SetTrigger:hurt", "SetTrigger:dead", "SetTrigger:hurt"}));
    p.Respawn(true, false);
    car->ClearCalls();
    p.Dead();
    EXPECT_TRUE(car->calls().empty()); // silent

    PlayerComp& q = Make(5);
    auto& comps2 = tanks.back().actor->CompMgr();
    auto* anim2 = comps2.AddComp(std::make_unique<TankAnimatorComp>());
    auto bare = std::make_shared<eng::AnimatorScript>();
    bare->states.push_back({"idle", 1.0f, true, "", {}});
    auto* car2 = tanks.back().root->AddComponent<eng::Animator>();
    car2->SetScript(bare);
    car2->ClearCalls();
    anim2->OnResLoaded(loader, tanks.back().go, 0);
    // Loses hit points like any hurt, but the component checks the controller's parameters first
    // and sends no trigger for a name it lacks.
    q.OnDamage(10, 1);
    EXPECT_TRUE(car2->calls().empty()); // no "hurt" parameter: never asked
}

} // namespace
} // namespace skarn

#include "framework/core/scene/ActorLoader.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/scene/Layers.h"
#include "tests/game/battle/actors/ActorKit.h"

namespace skarn {
namespace {

TEST_F(PlayerCompTest, ModelSetUpOnTheKitCar) {
    PlayerComp& p = Make(4);
    // This local hides the fixture's match model of the same name; the tank was made above, before
    // it came into scope.
    eng::SceneObject* model = eng::SceneObject::Create("car");
    model->transform()->SetPosition({3, 0, 5});
    test::CarKit kit;
    kit.Build(*model);
    orn::NullActorLoader loader;
    // A load that brought no object must leave the component as it was, so the real load
    // afterwards still works.
    p.OnResLoaded(loader, nullptr, 0); // no object: nothing
    EXPECT_EQ(p.HangingPoint(), nullptr);
    p.OnResLoaded(loader, model, 0);

    const int tankLayer = eng::LayerMask::NameToLayer("tank");
    ASSERT_GE(tankLayer, 8);
    EXPECT_EQ(model->layer(), tankLayer);
    // The layer is set through the whole hierarchy, down to a grandchild of the tank root, not on
    // the model alone.
    EXPECT_EQ(model->transform()->Find("tank_root/body/lid")->sceneObject()->layer(), tankLayer);
    ASSERT_NE(p.tankRoot(), nullptr);
    EXPECT_EQ(p.tankRoot()->sceneObject()->name(), "tank_root");
    EXPECT_EQ(p.tankRoot()->localScale(), eng::Vector3(0.72f, 0.72f, 0.72f));
    EXPECT_NE(p.HangingPoint(), nullptr);
    // Starts from where the model stands and not from the origin, which is why the model was moved
    // before loading.
    EXPECT_EQ(p.lastCarEnginePos, eng::Vector3(3, 0, 5));
    for (const char* path : {"tank_root/body", "tank_root/body/lid", "tank_root/track"}) {
        auto* r = model->transform()->Find(path)->sceneObject()->GetComponent<eng::SkinnedMeshRenderer>();
        EXPECT_EQ(r->shadowCastingMode, eng::ShadowCastingMode::On) << path;
        // Each part of the car casts a shadow but receives none.
        EXPECT_FALSE(r->receiveShadows) << path;
    }
    EXPECT_FALSE(p.IsReady()); // the driver figure is still missing
}

} // namespace
} // namespace skarn

#include "framework/core/sound/GlobalConfigAFXHelper.h"
#include "framework/core/sound/MultiSoundPlayer.h"
#include "framework/core/sound/SoundMgr.h"
#include "framework/core/sound/SoundPlayerHelper.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/actors/PlayerBuffAfxComp.h"
#include "game/data/Tables.h"
#include "platform/engine/audio/AudioRecorder.h"
#include "server/content/TableBlobWriter.h"
#include "tests/framework/core/support/FakeAssetSource.h"

namespace skarn {
namespace {

// The battle's sound player over a fake clip source; the player goes before the source and the global cues
// are cleared, also when an assertion ends the test early.
struct BattleSounds {
    // Declared first and so destroyed last. The destructor body removes the player before any
    // member goes, so the player does not outlive its source.
    orn::testing::FakeAssetSource assets;
    orn::SoundMgr& sounds = orn::App::GameMgr().SoundMgr();
    // The sound manager owns the player. The cast back to the derived type holds because that very
    // object is created in the same expression.
    orn::MultiSoundPlayer* player = static_cast<orn::MultiSoundPlayer*>(
        sounds.AddSoundPlayer(orn::SoundPlayerHelper::BATTLE_MULTI, std::make_unique<orn::MultiSoundPlayer>()));
    BattleSounds() { player->SetAssetSource(&assets); }
    ~BattleSounds() {
        sounds.RemoveSoundPlayer(orn::SoundPlayerHelper::BATTLE_MULTI);
        orn::GlobalConfigAFXHelper::ClearGlobalAFXParam();
    }
};

TEST_F(PlayerCompTest, CuesComeFromTheGlobalConfigurationThroughTheBattlePlayer) {
    BattleSounds bs;
    auto& assets = bs.assets;
    auto* player = bs.player;
    for (const char* clip : {"fix.ogg", "ally.ogg", "enemy.ogg", "revive.ogg", "buzz.ogg"}) {
        // Clips have to exist in the source and be registered with the player before a cue names
        // them.
        assets.AddClip(clip, 0.5f);
        player->Register(clip);
    }
    using H = orn::GlobalConfigAFXHelper;
    // The third value is the volume, checked as 0.5 further down; the other cues use 1.
    H::AddGlobalAFXControlParam("afx_battle_skill_quick_fix", {"fix.ogg", true, 0.5f, 0});
    H::AddGlobalAFXControlParam("afx_battle_tank_destroyed_alliance", {"ally.ogg", false, 1, 0});
    H::AddGlobalAFXControlParam("afx_battle_tank_destroyed_enemy", {"enemy.ogg", false, 1, 0});
    H::AddGlobalAFXControlParam("afx_battle_tank_revival", {"revive.ogg", false, 1, 0});
    H::AddGlobalAFXControlParam("afx_battle_tank_drop", {"", false, 1, 0}); // an empty name plays nothing
    // Lets the registered clips settle before the recorder is emptied, so just the plays caused by
    // the tanks are counted.
    th().Step(2);
    eng::AudioRecorder::Clear();

    PlayerComp& local = Make(1);
    PlayerComp& ally = Make(2);
    PlayerComp& enemy = Make(4);
    // Lowers the hit points first, so the heal to 500 is a real gain.
    local.SetHP(100, false);
    local.OnHeal(500);
    ally.OnHeal(500); // not the local tank: no cue
    ally.OnDamage(0, 4);
    enemy.OnDamage(0, 1);
    ActorRespawn back;
    back.HP = 1000;
    enemy.Respawn(back);
    // The cast fixes the type held by the std::any as a plain SceneObject pointer, the form in
    // which these events pass their object. Index 2 is the enemy, the third tank made.
    std::any root = static_cast<eng::SceneObject*>(tanks[2].root);
    orn::AnimationEventDispatcher::Instance().Emit(orn::AnimationEvents::TANK_BIRTH_LAND, orn::AnimEventArgs(&root, 1));
    H::RemoveGlobalAFXParam("afx_battle_tank_revival"); // a missing cue plays nothing
    enemy.Respawn(true, true);
    th().Step(3);

    std::vector<std::string> clips;
    for (const auto& r : eng::AudioRecorder::Find(eng::AudioCall::Play)) clips.push_back(r.clip);
    // The heal of the local tank, the two deaths and the first respawn, in that order. The ally's
    // heal, the landing with its empty name and the respawn after its cue was removed add nothing.
    EXPECT_EQ(clips, (std::vector<std::string>{"fix.ogg", "ally.ogg", "enemy.ogg", "revive.ogg"}));
    const auto fix = eng::AudioRecorder::Find(eng::AudioCall::Play, "fix.ogg");
    ASSERT_EQ(fix.size(), 1u);
    EXPECT_FLOAT_EQ(fix[0].volume, 0.5f);
    EXPECT_FALSE(fix[0].loop); // each cue plays once


    // The local tank's buff sound: the state's main cue (no caster in the scene: the buff_states row's),
    // looped on the tank, stopped with the last buff.
    auto* buffSound = tanks[0].actor->CompMgr().AddComp(std::make_unique<PlayerBuffAfxComp>());
    auto* buffs = tanks[0].actor->CompMgr().GetComp<BuffComp>();
    tanks[0].go->SetActive(true); // the fixture's actors are not activated; sounds need an active object
    eng::AudioRecorder::Clear();
    buffs->AddBuff(1, "buff_loop", 1, 4, 3);
    // The same state under a second id: the sound belongs to the state, so this must not start
    // another one.
    buffs->AddBuff(2, "buff_loop", 1, 4, 3);
    th().Step(2);
    const auto buzz = eng::AudioRecorder::Find(eng::AudioCall::Play, "buzz.ogg");
    EXPECT_EQ(buffSound->Records().size(), 1u);
    EXPECT_EQ(player->GetSoundEntity("buzz.ogg").size(), 1u);
    ASSERT_EQ(buzz.size(), 1u);
    EXPECT_TRUE(buzz[0].loop);
    EXPECT_EQ(player->GetSoundEntity("buzz.ogg", tanks[0].go).size(), 1u);
    buffs->RemoveBuff(1);
    // One buff of the state is left, so the loop goes on; removing the second ends it.
    EXPECT_EQ(player->GetSoundEntity("buzz.ogg", tanks[0].go).size(), 1u);
    buffs->RemoveBuff(2);
    EXPECT_TRUE(player->GetSoundEntity("buzz.ogg", tanks[0].go).empty());
    // Two buffs were removed, but the sound ended once.
    EXPECT_EQ(buffSound->Records().at("buff_loop").ends, 1);
}

// A car whose table row names a driving cue plays it, looped on the tank, once the tank moves.
TEST_F(PlayerCompTest, AMovingTankPlaysItsCarsDrivingCue) {
    using W = test::TableBlobWriter;
    // Builds a tank table with a single row; the cue is JSON text inside the afx_config column.
    auto cars = W::fromSchema("tank");
    cars.row({{"id", std::string("tank_a")},
              {"radius", 1.0f},
              {"default_skin", std::string("skin_a")},
              {"afx_config", std::string(R"({"afx_driving":{"name":"drive.ogg","volume":0.6}})")}});
    // Replaces the loaded tank table and must come before Make, so the tank starts with this row.
    tank::Reset(cars.bytes());
    BattleSounds bs;
    bs.assets.AddClip("drive.ogg", 1.0f);
    bs.player->Register("drive.ogg");
    th().Step(2);
    eng::AudioRecorder::Clear();

    PlayerComp& p = Make(1); // car tank_a
    auto* entity = tanks[0].actor->CompMgr().AddComp(std::make_unique<EntityComp>(nullptr));
    // The entity follows the tank's own transform, so moving that object below counts as driving.
    entity->ControlPositionTrans = tanks[0].go->transform();
    tanks[0].go->SetActive(true);
    p.SetAvatarLoaded(true);
    // The first frame gives movement a position to be compared with; a tank at rest stays silent.
    Frames(1);
    EXPECT_TRUE(eng::AudioRecorder::Find(eng::AudioCall::Play, "drive.ogg").empty()); // standing still
    tanks[0].go->transform()->SetPosition({3, 0, 0});
    // Two frames after the jump of 3 units still give one play: a loop already running is not
    // started again.
    Frames(2);
    const auto drive = eng::AudioRecorder::Find(eng::AudioCall::Play, "drive.ogg");
    ASSERT_EQ(drive.size(), 1u);
    EXPECT_TRUE(drive[0].loop);
    // Clip and volume both come from the table row, not from the global cue configuration.
    EXPECT_FLOAT_EQ(drive[0].volume, 0.6f);
}

} // namespace
} // namespace skarn
