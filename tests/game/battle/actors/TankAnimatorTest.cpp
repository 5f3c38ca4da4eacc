// The tank animator: fitted attack speeds, conditional parameters, attack ends by object identity, the
// landing at match start, and the clip hooks that raise the tank's animation events.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/scene/Actor.h"
#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEvents.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/actors/AnimatorCompHooks.h"
#include "game/battle/actors/AnimatorParamsDef.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/actors/TankAnimatorComp.h"
#include "game/battle/actors/TankLogicHangingPoint.h"
#include "game/battle/flow/MatchClock.h"
#include "game/battle/render/BattleCameraEvents.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "tests/game/battle/actors/ActorKit.h"
#include "tests/game/battle/flow/BattleFlowTestSupport.h"
#include "tests/support/battle/FakeBattleStage.h"

namespace skarn {
namespace {

using P = eng::AnimatorControllerParameterType;

// Drives tank animator components against scripted controllers and checks the calls, speeds and
// events that result. CarScript describes the clips, and Make assembles an actor with a car, a
// driver figure and the hooks that turn clip moments into events. Those events pass through one
// dispatcher shared by the whole process, each carrying the scene object it came from, so
// components have to pick out their own. Time moves only when a test steps the host. Make must
// finish before a test reads the recorded calls, as it clears those caused by the setup.
std::shared_ptr<eng::AnimatorScript> CarScript(bool full) {
    auto s = std::make_shared<eng::AnimatorScript>();
    auto param = [&](const char* n, P t) {
        eng::AnimatorControllerParameter p;
        p.name = n;
        p.nameHash = eng::Animator::StringToHash(n);
        p.type = t;
        s->parameters.push_back(p);
    };
    for (const char* n : {"moving", "birth_pre", "loop_atk"}) param(n, P::Bool);
    for (const char* n : {"birth", "sling_atk", "flag_missile_atk", "sniper_air_atk", "air_strike", "sniper_atk",
                          "machine_gun_atk", "dead"})
        param(n, P::Trigger);
    // These four are optional for a controller. Leaving them out gives a car on which the
    // component has to skip the matching calls.
    if (full) {
        param("atk_blend", P::Float);
        param("dual_atk", P::Float);
        param("down_shake", P::Trigger);
        param("hurt", P::Trigger);
    }
    // Death 1.0 s with the effect moment at 0.5 s; birth with the landing at 0.3 s; attacks end with their
    // clips.
    using E = eng::AnimatorScript::Event;
    s->states.push_back({"idle", 1.0f, true, "", {}});
    s->states.push_back({"dead", 1.0f, false, "", {E{-1, 0.5f, "OnDeadAnimationTriggerGFX", {}},
                                                   E{-1, 1.0f, "OnDeadAnimationEnd", {}}}});
    s->states.push_back({"birth", 0.6f, false, "idle", {E{1, -1, "OnBirthPre", {}}, E{-1, 0.3f, "OnBirthAnimOnGround", {}}}});
    // The clip lasts 0.5 s and reports its end at its last moment, so at double speed the attack
    // is over after 0.25 s.
    s->states.push_back({"sniper", 0.5f, false, "idle", {E{-1, 0.5f, "OnAtkEnd", {}}}});
    s->transitions.push_back({"", "dead", "", true, "dead"});
    s->transitions.push_back({"", "birth", "", true, "birth"});
    s->transitions.push_back({"idle", "sniper_atk", "", true, "sniper"});
    return s;
}

class TankAnimatorTest : public test::BattleFlowTest {
protected:
    // The dispatcher outlives a single test, so listeners left by an earlier one are cleared
    // first. The stage moves into the scene manager but keeps a plain pointer to the clock, which
    // the fixture owns and has to keep alive while the stage is in use.
    TankAnimatorTest() {
        orn::AnimationEventDispatcher::Instance().Clear();
        Login(test::MatchBuilder::Standard().Build());
        clock = std::make_unique<MatchClock>(orn::App::Clock());
        auto stage = std::make_unique<test::FakeBattleStage>();
        stage->clock = clock.get();
        stage->playing = true;
        orn::App::GameMgr().SceneMgr().SetStage(std::move(stage));
    }
    // The actors are destroyed while the clock and the car kit still exist, because members go
    // away only after this body has run.
    ~TankAnimatorTest() override {
        for (auto& t : tanks) t.actor->OnDestroy();
        orn::AnimationEventDispatcher::Instance().Clear();
    }
    // Only the actor is owned; the other pointers lead to objects held elsewhere. They stay valid
    // when the struct is moved, since moving the unique_ptr does not move the actor.
    struct Tank {
        std::unique_ptr<orn::Actor> actor;
        PlayerComp* player = nullptr;
        TankAnimatorComp* anim = nullptr;
        eng::Animator* car = nullptr;
        eng::Animator* figure = nullptr;
        eng::SceneObject* go = nullptr;
    };
    // Builds the complete car, with both animators, their scripts and hooks, before OnResLoaded
    // passes it to the actor. A part added later would be missing when the components see the car.
    Tank& Make(std::int32_t actorId, bool full = true) {
        Tank t;
        t.actor = std::make_unique<orn::Actor>();
        t.actor->SetID(std::to_string(actorId));
        t.actor->SetActive(true);
        t.player = t.actor->CompMgr().AddComp(std::make_unique<PlayerComp>(model->GetPlayerDataByActorId(actorId)));
        t.anim = t.actor->CompMgr().AddComp(std::make_unique<TankAnimatorComp>());
        t.go = eng::SceneObject::Create("car");
        kit.Build(*t.go);
        eng::SceneObject* root = t.go->transform()->Find("tank_root")->sceneObject();
        t.car = root->AddComponent<eng::Animator>();
        t.car->SetScript(CarScript(full));
        root->AddComponent<TankAnimatorCompHook>();
        // The driver figure under the mount.
        auto* driver = eng::SceneObject::Create("driver", root->GetComponent<TankLogicHangingPoint>()->CharacterParent.Get());
        t.figure = driver->AddComponent<eng::Animator>();
        auto fig = std::make_shared<eng::AnimatorScript>();
        fig->states.push_back({"idle", 1.0f, true, "", {}});
        t.figure->SetScript(fig);
        driver->AddComponent<AvatarAnimatorCompHook>();
        t.actor->OnResLoaded(t.go, 0);
        // Loading may already have set parameters. Clearing here lets the tests compare whole call
        // lists instead of searching in them.
        t.car->ClearCalls();
        t.figure->ClearCalls();
        tanks.push_back(std::move(t));
        return tanks.back();
    }
    static std::vector<std::string> Calls(const eng::Animator* a) { return a->calls(); }

    std::unique_ptr<MatchClock> clock;
    test::CarKit kit;
    std::deque<Tank> tanks; // references stay valid as tanks are added
};

TEST_F(TankAnimatorTest, ParameterIdsAreTheNameHashes) {
    // FNV-1a of the names.
    auto fnv = [](std::string_view s) {
        std::uint32_t h = 2166136261u;
        // The xor comes before the multiplication, and the product wraps at 32 bits, which
        // unsigned arithmetic guarantees. Reading the characters as unsigned keeps bytes above 127
        // from being sign-extended.
        for (unsigned char c : s) h = (h ^ c) * 16777619u;
        return static_cast<std::int32_t>(h);
    };
    EXPECT_EQ(AnimatorParamsDef::MOVING, fnv("moving"));
    // The hashed text can differ from the constant's name: here it is air_strike, without the
    // ending. Renaming a constant is harmless, but changing the text breaks the link to the
    // controller.
    EXPECT_EQ(AnimatorParamsDef::AIR_STRIKE_ATK, fnv("air_strike"));
    EXPECT_EQ(AnimatorParamsDef::AVATAR_HOLDING_BALL, fnv("holding"));
    EXPECT_EQ(AnimatorParamsDef::GARAGE_CAR_READY_TO_UNLOCK, fnv("ready_to_unlock"));
    // Shared names share the id.
    EXPECT_EQ(AnimatorParamsDef::TRAP_OPEN, AnimatorParamsDef::CHEST_OPEN);
    EXPECT_EQ(AnimatorParamsDef::DEAD, AnimatorParamsDef::MACHINE_GUN_SUMMON_DEAD);
    EXPECT_EQ(AnimatorParamsDef::DEAD, eng::Animator::StringToHash("dead"));
}

TEST_F(TankAnimatorTest, AttackSpeedsFitTheFireInterval) {
    Tank& t = Make(4);
    struct Case {
        const char* what;
        std::function<void(TankAnimatorComp&)> atk;
        float speed;
    };
    // Speed is a clip length divided by the fire interval. For the sniper and sling cases that
    // length is 0.58 s, so 0.29 s gives 2. For the machine gun it is 0.413 s: an interval of 0.2
    // gives 2.065, while 0.5 would give 0.826 and is held at 1, so a slow weapon does not slow its
    // clip. Zero and negative intervals give 1 too, without a division.
    const std::vector<Case> cases = {
        {"machine gun 0.2", [](TankAnimatorComp& a) { a.MachineGunAtk(0.2f, -1); }, 2.065f},
        {"machine gun 0.5", [](TankAnimatorComp& a) { a.MachineGunAtk(0.5f, -1); }, 1.0f},
        {"machine gun 0", [](TankAnimatorComp& a) { a.MachineGunAtk(0.0f, -1); }, 1.0f},
        {"machine gun -1", [](TankAnimatorComp& a) { a.MachineGunAtk(-1.0f, -1); }, 1.0f},
        {"sniper 0.29", [](TankAnimatorComp& a) { a.SniperAtk(0.5f, 0.29f); }, 2.0f},
        {"sniper air 0.58", [](TankAnimatorComp& a) { a.SniperAirAtk(0.58f); }, 1.0f},
        {"sling 0.29", [](TankAnimatorComp& a) { a.SlingAtk(0.1f, false, false, 0.29f); }, 2.0f},
    };
    for (const auto& c : cases) {
        // An odd starting speed shows that the attack really sets the value; starting from 1, the
        // cases that expect 1 would pass even if nothing happened.
        t.car->speed = 7.0f;
        c.atk(*t.anim);
        EXPECT_NEAR(t.car->speed, c.speed, 1e-4) << c.what;
        EXPECT_TRUE(t.anim->Atking()) << c.what;
    }
    t.car->speed = 3.0f;
    t.anim->SniperAtk(0.5f); // without an interval: speed as it was
    EXPECT_FLOAT_EQ(t.car->speed, 3.0f);
}

TEST_F(TankAnimatorTest, ConditionalParametersAndDualAttack) {
    Tank& full = Make(4);
    // Only values from 0 to 1 reach dual_atk. For -1 and 1.5 the trigger is set alone, which is
    // why four attacks give four triggers but two floats.
    for (float dual : {-1.0f, 1.5f, 0.0f, 1.0f}) full.anim->MachineGunAtk(0.2f, dual);
    EXPECT_EQ(Calls(full.car), (std::vector<std::string>{"SetTrigger:machine_gun_atk", "SetTrigger:machine_gun_atk",
                                                         "SetTrigger:machine_gun_atk", "SetFloat:dual_atk=0",
                                                         "SetTrigger:machine_gun_atk", "SetFloat:dual_atk=1"}));
    full.car->ClearCalls();
    full.anim->SniperAtk(0.25f);
    full.anim->Hurt();
    // The order is part of the check: atk_blend is set before the trigger, so the blend is in
    // place when the attack starts.
    EXPECT_EQ(Calls(full.car), (std::vector<std::string>{"SetFloat:atk_blend=0.25", "SetTrigger:sniper_atk",
                                                         "SetTrigger:down_shake", "SetTrigger:hurt"}));

    // A controller without atk_blend, down_shake, dual_atk or hurt is never asked for them.
    Tank& bare = Make(5, false);
    bare.anim->SniperAtk(0.25f);
    bare.anim->MachineGunAtk(0.2f, 1);
    bare.anim->SlingAtk(0.5f, false, false, 0);
    bare.anim->Hurt();
    EXPECT_EQ(Calls(bare.car), (std::vector<std::string>{"SetTrigger:sniper_atk", "SetTrigger:machine_gun_atk",
                                                         "SetTrigger:sling_atk"}));
    // The figure throws: without the ball only the trigger; with it the ball throw, holding off, fitted speed.
    bare.anim->SlingAtk(0, true, false, 0.29f);
    // An interval was given, but without the ball the figure's speed is not fitted.
    EXPECT_FLOAT_EQ(bare.figure->speed, 1.0f);
    bare.anim->SlingAtk(0, true, true, 0.29f);
    EXPECT_EQ(Calls(bare.figure), (std::vector<std::string>{"SetTrigger:sling_atk", "SetTrigger:sling_ball",
                                                            "SetBool:holding=false"}));
    // The same 0.58 / 0.29 = 2 as for the car, now on the figure's animator.
    EXPECT_FLOAT_EQ(bare.figure->speed, 2.0f);
}

TEST_F(TankAnimatorTest, AttackEndsMatchTheirOwnObjects) {
    Tank& a = Make(4);
    Tank& b = Make(5);
    int called = 0;
    a.anim->AirStrikeAtk([&] { ++called; });
    // Raised by hand so that the return to 1 at the attack's end can be seen.
    a.car->speed = 2.0f;
    // Another tank's car and figure end their attacks: nothing here.
    EmitAnimationEventFor(orn::AnimationEvents::TANK_ATK_END, b.car->sceneObject());
    EmitAnimationEventFor(orn::AnimationEvents::AVATAR_ATK_END, b.figure->sceneObject());
    // Every tank's component hears every end event. Without comparing the scene object, one tank
    // finishing would end the attacks of all the others.
    EXPECT_TRUE(a.anim->Atking());
    EXPECT_EQ(called, 0);
    EmitAnimationEventFor(orn::AnimationEvents::TANK_ATK_END, a.car->sceneObject());
    EXPECT_FALSE(a.anim->Atking());
    // The callback runs once per attack. It is dropped after use, so a repeated end event must not
    // call it again.
    EXPECT_EQ(called, 1);
    EXPECT_FLOAT_EQ(a.car->speed, 1.0f);
    EmitAnimationEventFor(orn::AnimationEvents::TANK_ATK_END, a.car->sceneObject());
    EXPECT_EQ(called, 1); // cleared
    // The figure's own end, through its hook.
    a.anim->StartSlingAim();
    a.figure->speed = 3.0f;
    // The figure's end resets the figure's own speed, as the car's end did for the car.
    a.figure->sceneObject()->GetComponent<AvatarAnimatorCompHook>()->OnAtkEnd();
    EXPECT_FALSE(a.anim->Atking());
    EXPECT_FLOAT_EQ(a.figure->speed, 1.0f);
}

TEST_F(TankAnimatorTest, TheClipEndsTheSniperAttack) {
    Tank& t = Make(4);
    // The interval of 0.29 s doubles the speed, so the 0.5 s clip ends after about 0.25 s. At 0.1
    // s it is still playing, and at 0.5 s the end event has passed through the hook and the speed
    // is back at 1.
    t.anim->SniperAtk(0.0f, 0.29f);
    EXPECT_TRUE(t.anim->Atking());
    th().StepFor(0.1);
    EXPECT_EQ(t.car->currentStateName(), "sniper");
    th().StepFor(0.4);
    EXPECT_FALSE(t.anim->Atking());
    EXPECT_FLOAT_EQ(t.car->speed, 1.0f);
}

TEST_F(TankAnimatorTest, LandingsFollowTheCampOrder) {
    // The vector follows the camp indices 0, 1 and 2, so the position in it is also the index that
    // decides the delay.
    std::vector<Tank*> camp2 = {&Make(4), &Make(5), &Make(6)};
    Tank& other = Make(1);
    orn::App::GameMgr().EventMgr().EmitEvent(StartAnimSwitchCampEvent(2));
    for (Tank* t : camp2) EXPECT_EQ(Calls(t->car), (std::vector<std::string>{"SetBool:birth_pre=true"}));
    EXPECT_TRUE(Calls(other.car).empty()); // another camp's announcement
    // Stays at -1 for a tank that has not landed, which also makes the time checks fail if it
    // never does.
    std::vector<double> landed(3, -1);
    // Forty frames are about 0.67 s, enough for the last start at 0.5 s.
    for (int f = 1; f <= 40; ++f) {
        th().Step();
        for (int i = 0; i < 3; ++i) {
            const auto c = Calls(camp2[i]->car);
            // The call list only grows, so the trigger is found again in each later frame; the
            // test for a negative value keeps the first one.
            if (landed[i] < 0 && std::find(c.begin(), c.end(), "SetTrigger:birth") != c.end()) landed[i] = f / 60.0;
        }
    }
    // Index 2 after 0.1 s, 1 after 0.3 s, 0 after 0.5 s (within a frame).
    EXPECT_NEAR(landed[2], 0.1, 1.5 / 60);
    EXPECT_NEAR(landed[1], 0.3, 1.5 / 60);
    EXPECT_NEAR(landed[0], 0.5, 1.5 / 60);
    // The waiting pose is switched off before the birth trigger is set; entry 0 is the call that
    // switched it on.
    EXPECT_EQ(Calls(camp2[0]->car)[1], "SetBool:birth_pre=false");
    // The landing clip: always animated from its start, culled from the landing on.
    EXPECT_EQ(camp2[2]->car->cullingMode, eng::AnimatorCullingMode::CullUpdateTransforms);
}

TEST_F(TankAnimatorTest, DeathClipReachesOnlyItsOwnTank) {
    Tank& a = Make(4);
    Tank& b = Make(5);
    a.player->OnDamage(0, 1);
    b.player->OnDamage(0, 1);
    // Both tanks are dying at the same time, so if the end of one clip reached the wrong tank,
    // this one would be finished although its own clip stands still.
    b.car->SetEnabled(false); // its clip does not advance
    EXPECT_TRUE(a.player->Dieing());
    th().StepFor(0.6);
    EXPECT_EQ(a.car->currentStateName(), "dead");
    EXPECT_TRUE(a.player->Dieing()); // the effect moment only
    // This brings the total to 1.1 s, past the end of the 1 s clip. Only that end finishes the
    // dying and hides the car.
    th().StepFor(0.5);
    EXPECT_FALSE(a.player->Dieing());
    EXPECT_FALSE(a.go->activeSelf());
    EXPECT_TRUE(b.player->Dieing());
    EXPECT_TRUE(b.go->activeSelf());
    // The destroyed animator hears nothing any more.
    a.anim->OnDestroy();
    // An attack can be started without a callback. It sets the attacking state again, and the end
    // event that follows must leave it set, which shows that the component no longer listens.
    a.anim->AirStrikeAtk(nullptr);
    EmitAnimationEventFor(orn::AnimationEvents::TANK_ATK_END, a.car->sceneObject());
    EXPECT_TRUE(a.anim->Atking());
}

TEST_F(TankAnimatorTest, BaseHookPostsItsTwoEvents) {
    struct Target : eng::Tracked {
        // The names listed here match the strings given to the listeners below; a renamed method
        // has to change in both places.
        ORN_ANIM_EVENT_METHODS(Target, eng::Tracked, (OnBurst)(OnEnd))
    public:
        std::vector<eng::SceneObject*> burst, end;
        void OnBurst(eng::SceneObject* go) { burst.push_back(go); }
        void OnEnd(eng::SceneObject* go) { end.push_back(go); }
    } target;
    auto burst = std::make_shared<orn::AnimationEventListener>(&target, "OnBurst");
    auto end = std::make_shared<orn::AnimationEventListener>(&target, "OnEnd");
    auto& d = orn::AnimationEventDispatcher::Instance();
    d.Register(orn::AnimationEvents::BASE_EXPLODE_BURST, burst);
    d.Register(orn::AnimationEvents::BASE_EXPLODE_END, end);
    auto* base = eng::SceneObject::Create("base");
    auto* hook = base->AddComponent<BaseAnimatorCompHook>();
    hook->OnExplodeBurst();
    hook->OnExplodeEnd();
    // The two events fill separate lists, so a hook that mixed them up or posted one twice would
    // be noticed. Both carry the object the hook sits on.
    EXPECT_EQ(target.burst, (std::vector<eng::SceneObject*>{base}));
    EXPECT_EQ(target.end, (std::vector<eng::SceneObject*>{base}));
    // Clips call hook methods by name, so calling the method directly is not proof enough: it must
    // also be found under that name.
    EXPECT_NE(eng::AnimationEvents::Find(*hook, "OnExplodeBurst"), nullptr);
}

} // namespace
} // namespace skarn
