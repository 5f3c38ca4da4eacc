/*
 * Drives an animator through scripted states and checks which state it reaches and which
 * components its events call, then checks the clock of a particle system. The fixture puts one
 * Animator on one object and loads a transition script; tests set triggers and then either step
 * the host or call Evaluate directly. Events find their handlers by name through the static
 * registrations in AnimationEvents, so a component type has to be registered before it can answer.
 * Those registrations and the call recording switch outlive a single test, whereas host, object
 * and animator are created anew for each fixture test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/anim/Animator.h"
#include "platform/engine/anim/AnimatorCalls.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/render/ParticleSystem.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/testing/TestHost.h"
#include "platform/engine/time/Time.h"
#include "tests/support/uikit/UiKit.h"

namespace {

using eng::Animator;

// Receives the transition events by name.
class TransitionReceiver : public eng::Behaviour {
public:
    // Grows in step with phases: entry i of both describes the same call.
    std::vector<int> inEndFrames;
    std::vector<eng::Phase> phases;
    // This and lastFloat keep their initial values until Say or Scale runs, which lets a test tell
    // that an event has not fired yet.
    std::string lastText;
    float lastFloat = 0;
    void OnTransitionInEnd() {
        inEndFrames.push_back(eng::Time::frameCount());
        phases.push_back(eng::Host::Current().CurrentPhase());
    }
    void Say(std::string s) { lastText = std::move(s); }
    void Scale(float f) { lastFloat = f; }
};

// Answers the same event name as TransitionReceiver, to show that one event reaches components of
// different types.
class SecondReceiver : public eng::Behaviour {
public:
    int calls = 0;
    void OnTransitionInEnd() { ++calls; }
};

class AnimatorTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. That is enough because a registration ties a
    // component type to an event name, not to a particular object.
    static void SetUpTestSuite() {
        eng::AnimationEvents::Register<TransitionReceiver>("OnTransitionInEnd",
                                                           &TransitionReceiver::OnTransitionInEnd);
        eng::AnimationEvents::Register<TransitionReceiver>("Say", &TransitionReceiver::Say);
        eng::AnimationEvents::Register<TransitionReceiver>("Scale", &TransitionReceiver::Scale);
        eng::AnimationEvents::Register<SecondReceiver>("OnTransitionInEnd",
                                                       &SecondReceiver::OnTransitionInEnd);
    }

    // Members are initialised in declaration order, so the host exists before the object is
    // created, and the object before its component. Keep this order.
    eng::TestHost th;
    eng::SceneObject* obj = eng::SceneObject::Create("Screen");
    Animator* anim = obj->AddComponent<Animator>();

    void SetUp() override { anim->SetScript(uikit::TransitionScript()); }
};

TEST(AnimatorHashTest, Fnv1aOfUtf8NameAsInt32) {
    struct Case {
        const char* name;
        std::uint32_t hash;
    };
    // The empty name leaves the FNV-1a start value untouched. All three hashes have the top bit
    // set, so the signed result is negative: 0x811c9dc5 becomes -2128831035.
    const Case cases[] = {{"", 0x811c9dc5u}, {"a", 0xe40c292cu}, {"foobar", 0xbf9cf968u}};
    for (const Case& c : cases) {
        EXPECT_EQ(Animator::StringToHash(c.name), static_cast<std::int32_t>(c.hash)) << c.name;
    }
}

TEST_F(AnimatorTest, CallsAreRecordedInOrder) {
    anim->SetTrigger("Press");
    anim->ResetTrigger("Release");
    anim->SetBool("IsOn", true);
    anim->SetFloat("Speed", 0.5f);
    anim->SetInteger("Step", 2);
    anim->Evaluate(0);
    // Each entry is the method name, a colon and the arguments, with floats in short form: 0.5f
    // gives "0.5" and 0 gives "0".
    EXPECT_EQ(anim->calls(),
              (std::vector<std::string>{"SetTrigger:Press", "ResetTrigger:Release", "SetBool:IsOn=true",
                                        "SetFloat:Speed=0.5", "SetInteger:Step=2", "Evaluate:0"}));
    // Setting a name does not by itself add a parameter: five names were set above, yet the list
    // has four entries and starts with TransitionInBegin.
    ASSERT_EQ(anim->parameters.size(), 4u);
    EXPECT_EQ(anim->parameters[0].nameHash, Animator::StringToHash("TransitionInBegin"));
}

// Recording off (the client): no call is kept, whatever the kind, and each still acts; on again, calls are
// kept from then on.
TEST_F(AnimatorTest, CallRecordingOffKeepsNoCallAndChangesNothingElse) {
    // Starts from an empty list, so that an entry found after the loop could come from nowhere but
    // the loop.
    anim->ClearCalls();
    eng::SetAnimatorCallRecording(false);
    for (int frame = 0; frame < 100; ++frame) {
        anim->SetTrigger("TransitionInBegin");
        anim->ResetTrigger("TransitionInBegin");
        anim->SetBool("IsOn", frame % 2 == 0);
        anim->SetFloat("Speed", 0.25f);
        anim->SetInteger("Step", frame);
        anim->Evaluate(0.016f);
    }
    const bool recordedWhileOff = !anim->calls().empty();
    // Both values are read while recording is off and compared again once it is on, so flipping
    // the switch must not disturb parameters.
    const bool on = anim->GetBool("IsOn");
    const int step = anim->GetInteger("Step");
    eng::SetAnimatorCallRecording(true); // before any expectation: the other tests need it on
    EXPECT_FALSE(recordedWhileOff);
    EXPECT_EQ(on, anim->GetBool("IsOn"));
    EXPECT_EQ(step, anim->GetInteger("Step"));
    anim->SetBool("IsOn", true);
    // The two getters above ran with recording on and left no entry; the list holds the setter
    // alone.
    EXPECT_EQ(anim->calls(), (std::vector<std::string>{"SetBool:IsOn=true"}));
}

TEST_F(AnimatorTest, ScriptedEventReachesReceiversInThirdAnimationPhase) {
    auto* rx = obj->AddComponent<TransitionReceiver>();
    auto* rx2 = obj->AddComponent<SecondReceiver>();
    th.Step();
    const int setFrame = eng::Time::frameCount();
    anim->SetTrigger("TransitionInBegin");
    EXPECT_EQ(anim->currentStateName(), "Idle");
    // Setting the trigger leaves the state at Idle until the animator next advances. Two steps
    // later the state is TransitionIn but its end event is still due; the third step raises it, so
    // a trigger set in frame 10 gives the event in frame 13.
    th.Step(2);
    EXPECT_EQ(anim->currentStateName(), "TransitionIn");
    EXPECT_TRUE(rx->inEndFrames.empty());
    th.Step();
    ASSERT_EQ(rx->inEndFrames.size(), 1u);
    EXPECT_EQ(rx->inEndFrames[0], setFrame + 3);
    EXPECT_EQ(rx->phases[0], eng::Phase::Animation);
    EXPECT_EQ(rx2->calls, 1) << "every registered component on the object is called";
    th.Step(5);
    // The animator stays in TransitionIn during these steps without raising the event again.
    EXPECT_EQ(rx->inEndFrames.size(), 1u) << "once per state entry";

    anim->SetTrigger("TransitionInEnd");
    th.Step();
    EXPECT_EQ(anim->currentStateName(), "Shown");
    EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo().IsName("Shown"));
}

TEST_F(AnimatorTest, DisabledDoesNotAdvanceAndResetTriggerCancels) {
    auto* rx = obj->AddComponent<TransitionReceiver>();
    // Disabling stops the clock but does not drop the trigger. Five steps change nothing, and
    // after enabling, the usual three steps lead to the event.
    anim->SetEnabled(false);
    anim->SetTrigger("TransitionInBegin");
    th.Step(5);
    EXPECT_EQ(anim->currentStateName(), "Idle");
    anim->SetEnabled(true);
    th.Step(3);
    EXPECT_EQ(rx->inEndFrames.size(), 1u);

    anim->SetTrigger("TransitionOutBegin");
    anim->ResetTrigger("TransitionOutBegin");
    th.Step(3);
    // The trigger was withdrawn before a step could act on it, so the state did not change.
    EXPECT_EQ(anim->currentStateName(), "TransitionIn");

    // A zero-time evaluation applies a trigger in the same frame.
    anim->SetTrigger("TransitionOutBegin");
    anim->Evaluate(0);
    EXPECT_EQ(anim->currentStateName(), "TransitionOut");
    // Taking the transition uses up the trigger.
    EXPECT_FALSE(anim->IsTriggerSet("TransitionOutBegin"));
}

TEST_F(AnimatorTest, EventArgumentsAndMissingReceiverWarns) {
    // The events are appended to a copy, so the script object returned by TransitionScript() keeps
    // its own list.
    auto script = std::make_shared<eng::AnimatorScript>(*uikit::TransitionScript());
    // An event is placed either by frame, in the first field, or by state time, in the second; the
    // negative value marks the one not in use. "Say" is due at frame 1, "Scale" at 0.05 seconds.
    script->states[0].events.push_back({1, -1.0f, "Say", std::string("hi")});
    script->states[0].events.push_back({-1, 0.05f, "Scale", 2.5f});
    script->states[0].events.push_back({2, -1.0f, "Nobody", {}});
    anim->SetScript(script);
    auto* rx = obj->AddComponent<TransitionReceiver>();
    th.Step();
    EXPECT_EQ(rx->lastText, "hi");
    // One step reaches frame 1 but not yet 0.05 seconds, so "Say" has run and "Scale" has not.
    EXPECT_EQ(rx->lastFloat, 0.0f);
    th.Step(2);
    EXPECT_EQ(rx->lastFloat, 2.5f) << "time events fire once the state time reaches them";
    EXPECT_TRUE(th.HasLine(eng::LogKind::Warning, "Nobody"));
}

TEST_F(AnimatorTest, ReceiverMayDestroyTheAnimatorObject) {
    struct Killer : eng::Behaviour {
        void OnTransitionInEnd() { eng::Destroy(sceneObject()); }
    };
    eng::AnimationEvents::Register<Killer>("OnTransitionInEnd", &Killer::OnTransitionInEnd);
    obj->AddComponent<Killer>();
    // The raw pointers obj and anim dangle once the object is gone. The weak handle can still be
    // asked, and nothing after the step may use the other two.
    eng::Weak<eng::SceneObject> w(obj);
    anim->SetTrigger("TransitionInBegin");
    // Three steps bring the event, as in the tests above; the fourth gives the deferred
    // destruction time to finish.
    th.Step(4);
    EXPECT_FALSE(w);
}

// Who answers an event follows the object's components and the registrations as they are at each raise,
// also when a receiver changes them in the middle of one.
TEST_F(AnimatorTest, ReceiversFollowComponentAndRegistrationChanges) {
    struct Pinged : eng::Behaviour {
        // Must be set before the event is raised, because OnPing uses it without a check.
        std::vector<std::string>* log = nullptr;
        std::string name;
        bool addOne = false;
        void OnPing() {
            log->push_back(name);
            if (addOne) {
                // Cleared before adding, so a later ping does not add another component.
                addOne = false;
                auto* late = sceneObject()->AddComponent<Pinged>();
                late->log = log;
                late->name = "late";
            }
        }
    };
    struct Later : eng::Behaviour {
        int calls = 0;
        void OnPing() { ++calls; }
    };
    eng::AnimationEvents::Register<Pinged>("OnPing", &Pinged::OnPing);
    auto script = std::make_shared<eng::AnimatorScript>();
    eng::AnimatorScript::State loop;
    loop.name = "Loop";
    loop.length = 1.0f;
    loop.loop = true;
    // Due at 0.5 in a state of length 1.0, which is what makes a single ping raise it exactly
    // once.
    loop.events.push_back({-1, 0.5f, "OnPing", {}});
    script->states.push_back(loop);
    anim->SetScript(script);
    std::vector<std::string> log;
    auto add = [&](const char* name) {
        auto* p = obj->AddComponent<Pinged>();
        p->log = &log;
        p->name = name;
        return p;
    };
    // Play puts the state back to time 0 and Evaluate(0.6) passes 0.5 without reaching the loop
    // point at 1.0, so one call raises one event. The log is cleared first and therefore holds the
    // receivers of this raise, in call order.
    auto ping = [&] {
        log.clear();
        anim->Play("Loop");
        anim->Evaluate(0.6f);
        return log;
    };
    Pinged* a = add("a");
    EXPECT_EQ(ping(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(ping(), (std::vector<std::string>{"a"})) << "the same answer again";
    add("b");
    EXPECT_EQ(ping(), (std::vector<std::string>{"a", "b"})) << "a component added since is called";
    eng::DestroyImmediate(a);
    EXPECT_EQ(ping(), (std::vector<std::string>{"b"})) << "a removed one is not";
    // After a was destroyed, b is the last component on the object. The cast is valid for that
    // reason alone, so adding another component type before this line would break it.
    static_cast<Pinged*>(obj->components().back().get())->addOne = true;
    EXPECT_EQ(ping(), (std::vector<std::string>{"b", "late"})) << "one added by a receiver joins that event";
    EXPECT_EQ(ping(), (std::vector<std::string>{"b", "late"}));

    auto* later = obj->AddComponent<Later>();
    // Having a method called OnPing is not enough: until its type is registered, the component is
    // passed over.
    ping();
    EXPECT_EQ(later->calls, 0);
    eng::AnimationEvents::Register<Later>("OnPing", &Later::OnPing);
    EXPECT_EQ(ping(), (std::vector<std::string>{"b", "late"}));
    EXPECT_EQ(later->calls, 1) << "a registration made since is used";
    // A pending destroy is skipped at once, before the component is freed.
    eng::Destroy(later);
    // Unlike DestroyImmediate above, Destroy leaves the component in place for now, yet it no
    // longer receives events.
    ping();
    EXPECT_EQ(later->calls, 1);
}

TEST(ParticleSystemTest, NonLoopingStopsAfterDurationAndTestsCanForcePlaying) {
    eng::TestHost th;
    auto* ps = eng::SceneObject::Create("Fx")->AddComponent<eng::ParticleSystem>();
    ps->main.loop = false;
    ps->main.duration = 1.0f;
    ps->Stop();
    ps->Play();
    th.StepFor(0.5);
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_NEAR(ps->time, 0.5f, 1e-4f);
    // At 1.0 the duration is reached: playing ends and the time stays there.
    th.StepFor(0.5);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_NEAR(ps->time, 1.0f, 1e-4f);

    ps->SetPlaying(true);
    EXPECT_TRUE(ps->isPlaying());
    // The simulation starts over from zero, so the time is 0.25 and not 1.25.
    ps->Simulate(0.25f, true, true);
    EXPECT_NEAR(ps->time, 0.25f, 1e-6f);

    ps->main.loop = true;
    ps->Simulate(2.5f, true, true);
    // A looping system wraps at its duration: 2.5 seconds with a duration of 1.0 leaves 0.5.
    EXPECT_NEAR(ps->time, 0.5f, 1e-5f);
}

} // namespace
