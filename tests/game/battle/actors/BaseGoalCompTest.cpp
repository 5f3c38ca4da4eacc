// Bases and goals: hit-point changes, the fall chain over the kit base's scripted explosion, the trail, and
// the goal that blinks when scored into.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/core/scene/AnimationEvents.h"
#include "framework/core/scene/GameCamera.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/sound/SingleSoundPlayer.h"
#include "game/battle/actors/BaseComp.h"
#include "game/battle/actors/GoalComp.h"
#include "game/battle/cameras/BattleConstraintedSquintCameraAI.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/MapEventRecords.h"
#include "game/battle/render/BattleCameraEvents.h"
#include "game/battle/render/BattleMaterialFieldControl.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "protocol/stage_snapshot.pb.h"
#include "tests/game/battle/actors/ElementTestSupport.h"

namespace skarn {
namespace {

using test::ElementTest;

// These tests feed hit-point changes, camera arrivals, animation events and goals to base and goal
// actors, and compare the reactions as short strings. The recorder turns each watched event into
// its name plus key fields, while the fixture reads animator triggers and audio calls from the
// engine's recorders. Event and trigger readings empty their log, so an expectation covers what
// happened since the previous reading; audio calls accumulate until the recorder is cleared. Time
// moves only through Frames and Seconds, so delayed steps show up at known points.
struct Recorder {
    std::vector<std::string> lines;
    // The handler is registered as an object pointer plus a static function, so the recorder comes
    // back as an untyped pointer and is cast here.
    static void On(void* self, const orn::Event& e) {
        auto& r = *static_cast<Recorder*>(self);
        std::string s = e.Name();
        if (auto* i = dynamic_cast<const ActorInfoEvent*>(&e)) {
            s += ":" + std::to_string(i->ActorId) + "," + i->Info + (i->Cat == ActorInfoEvent::Category::Damage ? ",d" : ",b");
        } else if (auto* h = dynamic_cast<const BaseHPChangeEvent*>(&e)) {
            // The ratio is logged as a whole percentage, so 0.75 becomes 75 and the expected
            // strings do not depend on how floats are printed.
            s += ":" + std::to_string(h->Camp) + "," + std::to_string(static_cast<int>(std::lround(h->Ratio * 100))) +
                 "," + std::to_string(h->Hp);
        } else if (auto* d = dynamic_cast<const BaseDestroyEvent*>(&e)) {
            s += ":" + std::to_string(d->Camp) + "," + d->ActorId;
        } else if (auto* k = dynamic_cast<const BattleCameraShakeEvent*>(&e)) {
            s += ":" + k->Key + "," + std::to_string(static_cast<int>(k->Magnitude));
        } else if (auto* t = dynamic_cast<const BattleEndTxtBeginEvent*>(&e)) {
            s += ":" + t->TextKey + "," + std::to_string(t->Size);
        } else if (auto* g = dynamic_cast<const BattleTxtGoalInfoEvent*>(&e)) {
            s += ":" + std::to_string(g->GoalCamp) + "," + std::to_string(g->GoalerId);
        }
        // An event that matches none of the casts is still logged, by its name alone.
        r.lines.push_back(s);
    }
    void Watch(orn::EventMgr& bus) {
        for (auto n : {ActorInfoEvent::NAME, BaseHPChangeEvent::NAME, BaseDestroyEvent::NAME, BattleEndTxtBeginEvent::NAME,
                       BattleTxtGoalInfoEvent::NAME, BattleCameraShakeEvent::NAME})
            bus.RegisterHandler(n, orn::EventMgr::EventHandler(this, &Recorder::On));
    }
    // The log is handed over and left empty, so an unexpected event cannot hide: it turns up in
    // the next comparison.
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
};

class BaseGoalCompTest : public ElementTest {
protected:
    BaseGoalCompTest() {
        rec.Watch(orn::App::GameMgr().EventMgr());
        // The manager takes ownership of the player; the fixture keeps a borrowed pointer to
        // register the clip the ending cue names.
        global = static_cast<orn::SingleSoundPlayer*>(orn::App::GameMgr().SoundMgr().AddSoundPlayer(
            "GlobalSoundPlayer", std::make_unique<orn::SingleSoundPlayer>()));
        clipSource->Add("times_up.ogg");
        res().AddAsset("times_up.ogg", "snd");
        global->Register("times_up.ogg");
        orn::AFXControlParam cue;
        cue.name = "times_up.ogg";
        orn::GlobalConfigAFXHelper::AddGlobalAFXControlParam("afx_ui_times_up", cue);
        Frames(2);
    }
    // Camp 1 is placed at 10,10 and any other camp at 20,20, so one base of each camp can stand on
    // the map together. The returned component belongs to the actor in the scene.
    BaseComp* AddBase(const std::string& id, int camp, float hp, float maxHp = 1000) {
        auto d = Element(id, "me_base", camp == 1 ? 10 : 20, 2, camp == 1 ? 10 : 20, 2,
                         "{\"camp\":" + std::to_string(camp) + "}");
        d.HP = hp;
        d.MAX_HP = maxHp;
        orn::Actor* a = AddElement(d);
        // Events raised while the base is being added are dropped, so a test starts from an empty
        // log.
        rec.Take();
        return a->CompMgr().GetComp<BaseComp>();
    }
    static MapElementChange Change(std::int32_t id, float hp) {
        MapElementChange c;
        c.ActorId = id;
        c.HP = hp;
        return c;
    }
    // Returns the triggers set since the last call, then clears the animator's log. The prefix
    // "SetTrigger:" is 11 characters long, so "SetTrigger:hurt" yields "hurt"; other animator
    // calls are thrown away with it.
    static std::vector<std::string> Triggers(BaseComp& b) {
        std::vector<std::string> out;
        for (const auto& c : b.ModelAnimator()->calls())
            if (c.rfind("SetTrigger:", 0) == 0) out.push_back(c.substr(11));
        b.ModelAnimator()->ClearCalls();
        return out;
    }
    // Unlike Triggers, this does not clear the recorder, so repeated calls return a growing list.
    // A looping clip is marked, as in "shock.ogg,loop".
    std::vector<std::string> Calls(eng::AudioCall call) const {
        std::vector<std::string> out;
        for (const auto& r : eng::AudioRecorder::Find(call))
            out.push_back(r.clip + (r.loop ? ",loop" : ""));
        return out;
    }

    Recorder rec;
    orn::SingleSoundPlayer* global = nullptr;
};

TEST_F(BaseGoalCompTest, HitPointChanges) {
    BaseComp* b = AddBase("101", 1, 1000);
    EXPECT_EQ(b->HP, 1000);
    // A drop from 1000 to 750 reports 250 damage and a ratio of 750 / 1000, logged as 75.
    b->OnMapElementChange(Change(101, 750));
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"ActorInfoEvent:101,250,d", "BaseHPChangeEvent:1,75,750"}));
    EXPECT_EQ(Triggers(*b), (std::vector<std::string>{"hurt"}));
    // The hit-point event and the hurt trigger are repeated even without a loss; only the damage
    // event depends on a difference.
    b->OnMapElementChange(Change(101, 750)); // a snapshot with unchanged hit points
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"BaseHPChangeEvent:1,75,750"}));
    EXPECT_EQ(Triggers(*b), (std::vector<std::string>{"hurt"}));
    // 750.5 becomes 750, equal to the stored value, so no damage or healing event appears.
    // Rounding halves upwards would give 751 and a change of one point.
    b->OnMapElementChange(Change(101, 750.5f)); // halves round to even
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"BaseHPChangeEvent:1,75,750"}));

    BaseComp* fall = AddBase("102", 2, 100);
    // Damage is taken from the raw value, 100 - (-20) = 120, and the event carries -20 as it came,
    // while the ratio stops at 0. The fall replaces the hurt trigger with the shake.
    fall->OnMapElementChange(Change(102, -20));
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"ActorInfoEvent:102,120,d", "BaseHPChangeEvent:2,0,-20",
                                                    "BaseDestroyEvent:2,102"}));
    EXPECT_EQ(Triggers(*fall), (std::vector<std::string>{"shake"}));
    Frames(1);
    // The looping shock sound is heard one frame after the fall, and the next check ties it to
    // this base's own object.
    EXPECT_EQ(Calls(eng::AudioCall::Play), (std::vector<std::string>{"shock.ogg,loop"}));
    ASSERT_EQ(sound->GetSoundEntity("shock.ogg", fall->Go()).size(), 1u);

    // No maximum: the ratio is 0, never NaN.
    BaseComp* flat = AddBase("103", 1, 10, 0);
    flat->OnMapElementChange(Change(103, 5));
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"ActorInfoEvent:103,5,d", "BaseHPChangeEvent:1,0,5"}));
}

// Steps through a fall by hand: the hit points reach zero, the camera reports its arrival, the
// explosion animation bursts and then ends. The arrival event is emitted directly here, so no
// camera has to travel.
TEST_F(BaseGoalCompTest, TheFallChainOverTheExplosionAnimation) {
    BaseComp* mine = AddBase("101", 1, 100);
    BaseComp* theirs = AddBase("102", 2, 100);
    mine->OnMapElementChange(Change(101, 0));
    Frames(1);
    rec.Take();
    // Clears the shock loop's play call, so the later Play lists hold just the explosion and the
    // ending cue.
    eng::AudioRecorder::Clear();
    Triggers(*mine);

    // The camera turned to another actor: nothing here.
    orn::App::GameMgr().EventMgr().EmitEvent(BattleCamMoveToBaseFinishEvent("999"));
    EXPECT_EQ(Triggers(*mine), std::vector<std::string>{});
    // Empties the other base's trigger log, so the last check of the test covers only what follows
    // the arrival event.
    Triggers(*theirs);
    orn::App::GameMgr().EventMgr().EmitEvent(BattleCamMoveToBaseFinishEvent("101"));
    EXPECT_EQ(Triggers(*mine), (std::vector<std::string>{"explode"}));
    // By 0.55 seconds the animation has passed its burst, which shakes the camera and stops the
    // shock loop, but not yet its end: the ending text is still absent from the log.
    Seconds(0.55f);
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"BattleCameraShakeEvent:fx_p_FireballExplosion,3"}));
    EXPECT_EQ(Calls(eng::AudioCall::Stop), (std::vector<std::string>{"shock.ogg,loop"}));
    // The explosion sound needs one more frame before its play call is recorded; the ending cue
    // further down does too.
    Frames(1);
    EXPECT_EQ(Calls(eng::AudioCall::Play), (std::vector<std::string>{"boom.ogg"}));
    // This brings the total just past one second, where the end of the animation raises the ending
    // text.
    Seconds(0.5f);
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"BattleEndTxtBeginEvent:ID_BATTLE_ENDING_TXT_ALLIANCE_BASE_OVER,80"}));
    Frames(1);
    EXPECT_EQ(Calls(eng::AudioCall::Play), (std::vector<std::string>{"boom.ogg", "times_up.ogg"}));
    EXPECT_EQ(Triggers(*theirs), std::vector<std::string>{}) << "the other base never moved";
}

// Runs the fall with a real camera AI on the main camera, so the arrival event comes from the
// camera's own travel and not from the test.
TEST_F(BaseGoalCompTest, TheMainCameraTravelsToAFallenBaseAndTheBaseExplodesWhenItArrives) {
    tables->DeliverKvconf(
        R"({"map_conf":{"cell_size":2},"camera_conf":{"camera_height_regular_view":20,"camera_height_killer_view":28},)"
        R"("battle_conf":{"grass_vision":1,"football_radius":0.5,"football_pick_up_duration":0.5,)"
        R"("gem_mode_gem_respwan_delay":1.0}})");
    BaseComp* mine = AddBase("101", 1, 100);
    orn::GameCamera& cam = orn::App::GameMgr().SceneMgr().Camera();
    BattleConstraintedSquintCameraAI main(nullptr);
    cam.SetCameraAI(main);
    Frames(1);
    const eng::Vector3 start = cam.Position();
    Triggers(*mine);
    int arrived = 0;
    struct Ear {
        int* n;
        void On(const orn::Event& e) {
            // Counts arrivals at base 101 alone, so the checks can tell none, one and a repeated
            // arrival apart.
            if (dynamic_cast<const BattleCamMoveToBaseFinishEvent&>(e).ActorId == "101") ++*n;
        }
    } ear{&arrived};
    // The handler is kept in a variable because the same value is needed to unregister it; it
    // points at a local, so it must be gone before the test body ends.
    const auto bound = orn::EventMgr::EventHandler::Bind<&Ear::On>(&ear);
    orn::App::GameMgr().EventMgr().RegisterHandler(BattleCamMoveToBaseFinishEvent::NAME, bound);

    mine->OnMapElementChange(Change(101, 0));
    EXPECT_FALSE(main.Enabled()) << "the camera stops following";
    // The goal: the base's view pushed back within the map, as the camera's own constraint does it.
    const eng::Vector3 b = mine->Go()->transform()->position();
    // The expected end point is worked out with the camera itself: place it over the base minus
    // the view offset, let Constraint clamp it to the map, read the result, then put the camera
    // back at its start. The height stays that of the start.
    const eng::Vector2 p = main.PerspectiveOffsetVec();
    cam.SetPosition({b.x - p.x, start.y, b.z - p.y});
    main.Constraint();
    const eng::Vector3 goal = cam.Position();
    cam.SetPosition(start);
    // Without a real distance to cover, the midpoint checks below would pass even if the camera
    // never moved.
    EXPECT_NE(goal, start);
    // Half a second in, the camera is near the midpoint, so the whole glide takes about one
    // second; the tolerance of 0.2 leaves room for frame steps.
    Seconds(0.5f);
    const eng::Vector3 mid = cam.Position();
    EXPECT_NEAR(mid.x, (start.x + goal.x) / 2, 0.2f) << "a linear glide";
    EXPECT_NEAR(mid.z, (start.z + goal.z) / 2, 0.2f);
    EXPECT_EQ(arrived, 0);
    EXPECT_EQ(Triggers(*mine), (std::vector<std::string>{"shake"})) << "shaking, not yet exploding";
    // The total is now 1.05 seconds, just past the end of the glide, so the arrival has been
    // reported once and the base has gone from shaking to exploding.
    Seconds(0.55f);
    EXPECT_EQ(arrived, 1);
    EXPECT_NEAR(cam.Position().x, goal.x, 1e-3);
    EXPECT_NEAR(cam.Position().z, goal.z, 1e-3);
    EXPECT_EQ(Triggers(*mine), (std::vector<std::string>{"explode"}));
    Frames(5);
    EXPECT_NEAR(cam.Position().x, goal.x, 1e-3) << "the base view is held";
    orn::App::GameMgr().EventMgr().UnRegisterHandler(BattleCamMoveToBaseFinishEvent::NAME, bound);
    // The camera AI is a local of this test, so it is detached from the camera before it goes out
    // of scope.
    cam.SetCameraAI(nullptr);
}

TEST_F(BaseGoalCompTest, EndingTextByCampAndEventsOfAnotherModelIgnored) {
    BaseComp* mine = AddBase("101", 1, 100);
    BaseComp* theirs = AddBase("102", 2, 100);
    // Emits the end-of-explosion animation event for one base and returns the text colour that
    // base asks for. The colour is not part of the recorder's strings, so a temporary handler
    // picks it up during the emit and is removed again straight after.
    auto colourOf = [&](BaseComp& b) {
        eng::Color got{};
        orn::EventMgr& bus = orn::App::GameMgr().EventMgr();
        struct Grab {
            eng::Color* out;
            static void On(void* s, const orn::Event& e) {
                if (auto* t = dynamic_cast<const BattleEndTxtBeginEvent*>(&e)) *static_cast<Grab*>(s)->out = t->Color;
            }
        } grab{&got};
        bus.RegisterHandler(BattleEndTxtBeginEvent::NAME, orn::EventMgr::EventHandler(&grab, &Grab::On));
        // The animation event identifies its base by the animator's scene object, passed as its
        // single argument. The argument wrapper refers to this local, which has to live until the
        // emit returns.
        const std::any arg(b.ModelAnimator()->sceneObject());
        orn::AnimationEventDispatcher::Instance().Emit(orn::AnimationEvents::BASE_EXPLODE_END, orn::AnimEventArgs(&arg, 1));
        bus.UnRegisterHandler(BattleEndTxtBeginEvent::NAME, orn::EventMgr::EventHandler(&grab, &Grab::On));
        return got;
    };
    // The two camps differ in both colour and text key: camp 1 gets the alliance text and camp 2
    // the enemy one.
    EXPECT_EQ(colourOf(*mine), BattleHelper::ConvertColorString("0xf13c3cff"));
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"BattleEndTxtBeginEvent:ID_BATTLE_ENDING_TXT_ALLIANCE_BASE_OVER,80"}));
    EXPECT_EQ(colourOf(*theirs), BattleHelper::ConvertColorString("0xfc7d0cff"));
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"BattleEndTxtBeginEvent:ID_BATTLE_ENDING_TXT_ENEMY_BASE_OVER,80"}));
    // A burst posted for an object of no base's model reaches nobody.
    auto* stray = eng::SceneObject::Create("stray");
    const std::any arg(stray);
    orn::AnimationEventDispatcher::Instance().Emit(orn::AnimationEvents::BASE_EXPLODE_BURST, orn::AnimEventArgs(&arg, 1));
    EXPECT_TRUE(rec.Take().empty());

    // Destroyed: no handler is left behind.
    Scene().RemoveActor("101");
    Scene().RemoveActor("102");
    // Removing the actors must unhook them from both the animation dispatcher and the event bus; a
    // count above zero would mean a handler outlived its base.
    EXPECT_EQ(orn::AnimationEventDispatcher::Instance().ListenerCount(orn::AnimationEvents::BASE_EXPLODE_END), 0u);
    EXPECT_EQ(orn::App::GameMgr().EventMgr().HandlerCount(BattleCamMoveToBaseFinishEvent::NAME), 0u);
}

TEST_F(BaseGoalCompTest, TrailStartsEmptyAndShowsAgainNextFrame) {
    auto list = ActorFactory::CreateMapElementActors(Element("101", "me_base", 10, 2, 10, 2, R"({"camp":1})"));
    orn::Actor* a = Add(std::move(list->front()), false);
    eng::TrailRenderer* trail = nullptr;
    // The model is not there as soon as the actor is added, so the test steps up to 10 times until
    // a trail can be found. The search includes inactive objects, because the trail is hidden at
    // that moment.
    th().StepUntil([&] {
        trail = a->Go() ? a->Go()->GetComponentInChildren<eng::TrailRenderer>(true) : nullptr;
        return trail != nullptr;
    }, 10);
    ASSERT_NE(trail, nullptr);
    // In the frame the model appears, the trail has been cleared once and switched off; the next
    // frame switches it on again.
    EXPECT_EQ(trail->clearCount(), 1);
    EXPECT_FALSE(trail->sceneObject()->activeSelf());
    Frames(1);
    EXPECT_TRUE(trail->sceneObject()->activeSelf());
}

TEST_F(BaseGoalCompTest, OnlyTheConcedingGoalBlinks) {
    orn::Actor* a = AddElement(Element("g1", "me_goal", 1, 7, 1, 7, R"({"camp":1})"));
    orn::Actor* b = AddElement(Element("g2", "me_goal", 28, 7, 28, 7, R"({"camp":2})"));
    auto* mine = a->CompMgr().GetComp<GoalComp>();
    auto* theirs = b->CompMgr().GetComp<GoalComp>();
    ASSERT_NE(mine->FieldControl(), nullptr);
    proto::SCBattleBallGoal m;
    m.set_throwerid(4);
    // The message names camp 2 as the goal camp, yet the text event carries camp 1 and it is camp
    // 1's goal that blinks: the side scored against is the one shown.
    m.set_goalcamp(2);
    orn::App::GameMgr().EventMgr().EmitEvent(BallGoalEvent(m));
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"BattleGoalInfoEvent:1,4"}));
    EXPECT_TRUE(mine->FieldControl()->Blinking());
    EXPECT_FALSE(theirs->FieldControl()->Blinking());
    // At 0.2 seconds the value is still above its resting level of 2.08; at 0.4 seconds the blink
    // is over and the value is back at exactly that level.
    Seconds(0.2f);
    EXPECT_TRUE(mine->FieldControl()->Blinking());
    EXPECT_GT(mine->FieldControl()->Value(), 2.08f);
    Seconds(0.2f);
    EXPECT_FALSE(mine->FieldControl()->Blinking());
    EXPECT_FLOAT_EQ(mine->FieldControl()->Value(), 2.08f);
    auto* glow = a->Go()->transform()->Find("glow")->sceneObject()->GetComponent<eng::MeshRenderer>();
    // The control's value has to reach the material that the glow mesh draws with, not just the
    // control itself.
    EXPECT_FLOAT_EQ(glow->sharedMaterial()->GetFloat("_specular"), 2.08f);
    EXPECT_EQ(glow->sharedMaterial(), glow->sharedMaterials()[0]);

    Scene().RemoveActor("g1");
    Scene().RemoveActor("g2");
    EXPECT_EQ(orn::App::GameMgr().EventMgr().HandlerCount(BallGoalEvent::NAME), 0u);
}

} // namespace
} // namespace skarn
