// Clip events on the battle and result screens' hook components: each member emits its exact name with its
// argument, or runs the callbacks a screen added.
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEventListener.h"
#include "framework/core/scene/AnimationEvents.h"
#include "game/battle/ui/BattleAnimationHooks.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace skarn {
namespace {

using orn::AnimationEventDispatcher;
using orn::AnimationEvents;

// Plays one-event clips on objects that carry the hook components and checks what each hook passes
// on, either a named event through the AnimationEventDispatcher or the callbacks added to the hook
// itself. For named events, Listen ties an event name to a Hearer method, Clip makes an Animator
// call the hook's member, and the Hearer's lists then show what arrived. For callbacks, the tests
// fill their own vectors. The dispatcher is reached through a shared Instance(), so the fixture
// clears it at the start and takes its own listeners out again at the end.
class Hearer : public eng::Tracked {
    ORN_ANIM_EVENT_METHODS(Hearer, eng::Tracked, (OnPlain)(OnBlink)(OnObject))
public:
    void OnPlain() { heard.push_back("plain"); }
    void OnBlink(int v) { heard.push_back("blink " + std::to_string(v)); }
    void OnObject(eng::SceneObject* o) { objects.push_back(o); }
    std::vector<std::string> heard;
    std::vector<eng::SceneObject*> objects;
};

class BattleAnimationHooksTest : public orn::testing::CoreFixture {
protected:
    BattleAnimationHooksTest() { AnimationEventDispatcher::Instance().Clear(); }
    ~BattleAnimationHooksTest() override {
        // Unregistering needs the same name and listener that were registered, which is why regs
        // keeps both.
        for (auto& [name, l] : regs)
            AnimationEventDispatcher::Instance().UnRegister(name, l);
    }
    void Listen(std::string_view name, Hearer& h, const char* method) {
        // The method is given as text and has to be one that Hearer lists in
        // ORN_ANIM_EVENT_METHODS.
        auto l = std::make_shared<orn::AnimationEventListener>(&h, method);
        AnimationEventDispatcher::Instance().Register(name, l);
        // The name is copied because a string_view does not keep its characters alive until the
        // destructor reads them.
        regs.emplace_back(std::string(name), l);
    }
    // Plays a one-event clip on `obj`, so the member is reached the way the assets reach it.
    static void Clip(eng::SceneObject* obj, const std::string& fn, eng::AnimationEventArg arg = {}) {
        // The Animator is reused, so a second Clip on the same object swaps the script instead of
        // adding another component.
        auto* anim = obj->GetComponent<eng::Animator>();
        if (anim == nullptr) anim = obj->AddComponent<eng::Animator>();
        auto script = std::make_shared<eng::AnimatorScript>();
        script->states.push_back({"s", 1.0f, false, "", {{1, -1.0f, fn, arg}}});
        anim->SetScript(script);
        anim->Play("s");
        // One short step is enough to reach the event, so callers can check the result as soon as
        // Clip returns.
        anim->Evaluate(0.02f);
    }
    std::vector<std::pair<std::string, std::shared_ptr<orn::AnimationEventListener>>> regs;
};

TEST_F(BattleAnimationHooksTest, EachClipMemberEmitsItsExactNameAndArgument) {
    struct Case {
        std::string_view event;
        const char* method;
        std::string member;
        eng::AnimationEventArg arg;
        std::string heard;
    };
    // The event names are written out as literals rather than taken from AnimationEvents, so a
    // changed constant makes a case fail.
    const Case cases[] = {
        {"AnimationEvents.BATTLE_START_COUNTDOWN_ANIM_END",
         "OnPlain",
         "OnStartCountdownAnimEnd",
         {},
         "plain"},
        {"AnimationEvents.BATTLE_END_ANIM_END", "OnPlain", "OnEndCountdownAnimEnd", {}, "plain"},
        {"AnimationEvents.BATTLE_START_COUNTDOWN_ANIM_BLINK", "OnBlink", "OnStartCountDownBlink", 3,
         "blink 3"},
        {"BATTLE_INPUT_CON_RIGHT_SHOW_END", "OnPlain", "OnShowEnd", {}, "plain"},
        {"BATTLE_INPUT_CON_RIGHT_HIDE_END", "OnPlain", "OnHideEnd", {}, "plain"},
    };
    eng::SceneObject* countdown = eng::SceneObject::Create("countdown");
    countdown->AddComponent<BattleCountdownAnimationHook>();
    eng::SceneObject* right = eng::SceneObject::Create("con_right");
    right->AddComponent<BattleInputConRightAnimatorCompHook>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        // A fresh Hearer for each case means the one-element comparison below also catches an
        // event that arrives twice or carries over from an earlier case.
        Hearer h;
        Listen(c.event, h, c.method);
        // The member's name picks the object: the three countdown members contain "Count"
        // (OnStartCountDownBlink, for example), while OnShowEnd and OnHideEnd do not and go to
        // con_right.
        Clip(c.member.find("Count") != std::string::npos ? countdown : right, c.member, c.arg);
        EXPECT_EQ(h.heard, std::vector<std::string>{c.heard});
        // The listener points at h, which ends with this iteration, so it is taken out before the
        // next case.
        for (auto& [name, l] : regs)
            AnimationEventDispatcher::Instance().UnRegister(name, l);
        regs.clear();
    }
    // The constant's name says ATK_SKILL but its value does not, so the pair is pinned here.
    EXPECT_EQ(AnimationEvents::BATTLE_INPUT_CON_RIGHT_ATK_SKILL_SHOW_END, "BATTLE_INPUT_CON_RIGHT_SHOW_END");
}

TEST_F(BattleAnimationHooksTest, TheFeedHideEndReachesEveryItemWithItsOwnObject) {
    eng::SceneObject* a = eng::SceneObject::Create("feed_a");
    eng::SceneObject* b = eng::SceneObject::Create("feed_b");
    a->AddComponent<BattleTxtInfoAnimatorCompHook>();
    b->AddComponent<BattleTxtInfoAnimatorCompHook>();
    Hearer one, two;
    Listen(AnimationEvents::BATTLE_TXT_INFO_HIDE_END, one, "OnObject");
    Listen(AnimationEvents::BATTLE_TXT_INFO_HIDE_END, two, "OnObject");
    // Only b plays the clip, yet both hearers receive b: the event is a broadcast, and a receiver
    // has to compare the object to know whether it is meant.
    Clip(b, "OnHideEnd");
    EXPECT_EQ(one.objects, std::vector<eng::SceneObject*>{b});
    EXPECT_EQ(two.objects, std::vector<eng::SceneObject*>{b}) << "each item compares the object itself";
}

TEST_F(BattleAnimationHooksTest, ResultHooksRunTheirSubscribersWithTheirObjectAndNothingWithout) {
    eng::SceneObject* buttons = eng::SceneObject::Create("bottom_buttons");
    auto* hook = buttons->AddComponent<MatchResultAnimationButtonsHook>();
    Clip(buttons, "OnButtonsFadeIn"); // nobody added: nothing happens
    std::vector<std::string> seen;
    // Add returns a token that Remove needs later; the fade-out callback is never removed, so its
    // token is dropped.
    const auto in =
        hook->ButtonsFadeInEvt.Add([&](eng::SceneObject* o) { seen.push_back("in " + o->name()); });
    hook->ButtonsFadeOutEvt.Add([&](eng::SceneObject* o) { seen.push_back("out " + o->name()); });
    Clip(buttons, "OnButtonsFadeIn");
    Clip(buttons, "OnButtonsFadeOut");
    hook->ButtonsFadeInEvt.Remove(in);
    Clip(buttons, "OnButtonsFadeIn");
    // Four clips were played, but the first came before any callback and the last after the
    // removal, which leaves two entries.
    EXPECT_EQ(seen, (std::vector<std::string>{"in bottom_buttons", "out bottom_buttons"}));

    eng::SceneObject* bg = eng::SceneObject::Create("bg");
    auto* bgHook = bg->AddComponent<MatchResultAnimationBgHook>();
    Clip(bg, "OnBgFadeOut");
    bgHook->BgFadeOutEvt.Add([&](eng::SceneObject* o) { seen.push_back("bg " + o->name()); });
    Clip(bg, "OnBgFadeOut");
    EXPECT_EQ(seen.back(), "bg bg");
}

TEST_F(BattleAnimationHooksTest, ThePopHookRunsOnlyItsLatestCallback) {
    eng::SceneObject* pop = eng::SceneObject::Create("pop");
    auto* hook = pop->AddComponent<PopInfoAnimatorHook>();
    Clip(pop, "OnAnimEnd");
    std::vector<int> ends;
    hook->OnAnimEndFn = [&] { ends.push_back(1); };
    // A plain assignment replaces the earlier callback, unlike Add on the result hooks, so the end
    // gives {2} and not {1, 2}.
    hook->OnAnimEndFn = [&] { ends.push_back(2); };
    Clip(pop, "OnAnimEnd");
    EXPECT_EQ(ends, std::vector<int>{2});
}

TEST_F(BattleAnimationHooksTest, TheCountDownHangingPointVisitsEveryReference) {
    eng::SceneObject* root = eng::SceneObject::Create("countdown");
    auto* hp = root->AddComponent<BattleCountDownLogicHangingPoint>();
    eng::SceneObject* start = eng::SceneObject::Create("start", root->transform());
    // Both fields point at the same transform on purpose: the visitor counts references, not
    // distinct objects, so this makes 2 set ones.
    hp->StartAnimRoot = start->transform();
    hp->EndConRt = start->transform();
    struct Count : eng::RefVisitor {
        int refs = 0, set = 0;
        void Visit(eng::RefBase& r) override {
            ++refs;
            if (r.GetObject() != nullptr) ++set;
        }
    } count;
    hp->VisitRefs(count);
    // All references are visited, set or not, so a reference field added to or dropped from the
    // visit changes this number.
    EXPECT_EQ(count.refs, 9);
    EXPECT_EQ(count.set, 2);
}

} // namespace
} // namespace skarn
