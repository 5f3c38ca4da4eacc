/*
 * Exercises binding an AnimationEventListener to a method by name and delivering events to it
 * through an AnimationEventDispatcher. The Hearer classes are the targets: their methods append a
 * line to a shared log, so a test compares the whole log to check who ran, with which arguments
 * and in what order. Misuse is checked through the lines the host logs, since a failed binding or
 * call is reported there and does not reach the emitter as an exception. The later tests change
 * the registrations, the targets or the scene while an emission is running or between two of them.
 */
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEvents.h"
#include "framework/core/scene/SceneMgr.h"
#include "platform/engine/scene/SceneObject.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace orn::testing {
namespace {

using Entries = std::vector<std::string>;
using Listener = std::shared_ptr<AnimationEventListener>;

// A static method has no object and so no log_ to write to; this pointer gives Shared a log. It is
// set only while an AnimationEventTest fixture exists.
std::vector<std::string>* gStaticCalls = nullptr;

// Target for the listeners. Deriving from eng::Tracked goes with the weak behaviour tested below,
// where a listener's Target() turns null once the object is destroyed. The log is held by
// reference and must outlive the Hearer.
class Hearer : public eng::Tracked {
public:
    explicit Hearer(std::string n, std::vector<std::string>& log) : name(std::move(n)), log_(log) {}
    virtual ~Hearer() = default;
    std::string name;
    // Runs after OnEnd has logged its own line, so entries caused by the hook, such as a nested
    // emission, follow it in the log.
    std::function<void()> during; // runs inside OnEnd

    void OnEnd() {
        log_.push_back(name + ".OnEnd");
        if (during) during();
    }
    void OnShown(eng::SceneObject* go) {
        log_.push_back(name + ".OnShown(" + (go ? go->name() : "null") + ")");
    }
    // The last parameter is not part of what the test emits: it is filled from the listener's
    // userData.
    void OnNamed(const std::string& event, eng::SceneObject* go, int extra) {
        log_.push_back(name + ".OnNamed(" + event + "," + (go ? go->name() : "null") + "," +
                       std::to_string(extra) + ")");
    }
    // Logs the type held by the any and not its value. Seeing std::string here shows that the
    // argument arrives as it is, not wrapped in a second any.
    void OnAnything(const std::any& a) { log_.push_back(name + ".OnAnything(" + a.type().name() + ")"); }
    void Throws() { throw std::runtime_error("listener broke"); }
    virtual void Said() { log_.push_back(name + ".Hearer::Said"); }
    void BaseOnly() { log_.push_back(name + ".BaseOnly"); }
    static void Shared(int v) {
        // The null check makes a call outside the fixture's lifetime do nothing.
        if (gStaticCalls != nullptr) gStaticCalls->push_back("Shared(" + std::to_string(v) + ")");
    }

protected:
    std::vector<std::string>& log_;

private:
    // Private on purpose of the lookup test: the table below is expanded inside the class, where
    // private members can be named.
    void Hidden() { log_.push_back(name + ".Hidden"); }

    // Only methods listed here can be found by name, and the second argument names the class where
    // the search goes on. A method added to Hearer has to be added to this list too before a
    // listener can bind to it.
    ORN_ANIM_EVENT_METHODS(Hearer, eng::Tracked,
                           (OnEnd)(OnShown)(OnNamed)(OnAnything)(Throws)(Said)(BaseOnly)(Shared)(Hidden))
};

class LoudHearer : public Hearer {
public:
    using Hearer::Hearer;
    // Overrides a virtual that the base also lists, so "Said" is present in both tables and the
    // log text tells which body ran.
    void Said() override { log_.push_back(name + ".LoudHearer::Said"); }
    void Shout() { log_.push_back(name + ".Shout"); }
    ORN_ANIM_EVENT_METHODS(LoudHearer, Hearer, (Said)(Shout))
};

// Declares nothing itself: its base's table serves.
class QuietHearer : public LoudHearer {
public:
    using LoudHearer::LoudHearer;
};

class AnimationEventTest : public CoreFixture {
protected:
    // Only the address of calls is taken here, which is valid although the member is constructed
    // already or not; nothing is read through it yet.
    AnimationEventTest() { gStaticCalls = &calls; }
    // The destructor body runs before the members are destroyed, so the global pointer is cleared
    // while calls still exists.
    ~AnimationEventTest() override { gStaticCalls = nullptr; }
    Entries calls;
    // A dispatcher of its own for each test, so registrations do not carry over from one test to
    // the next.
    AnimationEventDispatcher d;
};

TEST_F(AnimationEventTest, CatalogueValues) {
    // The values are spelled out because an emitter and a listener meet only through the string.
    // Nearly all are the constant's name behind "AnimationEvents."; the two BATTLE_INPUT_CON_RIGHT
    // entries have no prefix and also lack the ATK_SKILL part of the constant's name.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {AnimationEvents::CHEST_DROP_DOWN_FINISHED, "AnimationEvents.CHEST_DROP_DOWN_FINISHED"},
        {AnimationEvents::CHEST_OPENED_EVENT, "AnimationEvents.CHEST_OPENED_EVENT"},
        {AnimationEvents::CHEST_IN_EVENT, "AnimationEvents.CHEST_IN_EVENT"},
        {AnimationEvents::CHEST_BLAST_IN_EVENT, "AnimationEvents.CHEST_BLAST_IN_EVENT"},
        {AnimationEvents::CHEST_BLAST_EVENT, "AnimationEvents.CHEST_BLAST_EVENT"},
        {AnimationEvents::CHEST_BUTTON_TRANSITION_OUT_FINISHED,
         "AnimationEvents.CHEST_BUTTON_TRANSITION_OUT_FINISHED"},
        {AnimationEvents::CHEST_BUTTONS_TRANSITION_IN_END, "AnimationEvents.CHEST_BUTTONS_TRANSITION_IN_END"},
        {AnimationEvents::BATTLE_START_COUNTDOWN_ANIM_BLINK,
         "AnimationEvents.BATTLE_START_COUNTDOWN_ANIM_BLINK"},
        {AnimationEvents::BATTLE_START_COUNTDOWN_ANIM_END, "AnimationEvents.BATTLE_START_COUNTDOWN_ANIM_END"},
        {AnimationEvents::BATTLE_END_ANIM_END, "AnimationEvents.BATTLE_END_ANIM_END"},
        {AnimationEvents::TANK_ATK_END, "AnimationEvents.TANK_ATK_END"},
        {AnimationEvents::TANK_DEAD_TRIGGER_GFX, "AnimationEvents.TANK_DEAD_TRIGGER_GFX"},
        {AnimationEvents::TANK_DEAD_END, "AnimationEvents.TANK_DEAD_END"},
        {AnimationEvents::TANK_BIRTH_LAND, "AnimationEvents.TANK_BIRTH_LAND"},
        {AnimationEvents::AVATAR_ATK_END, "AnimationEvents.AVATAR_ATK_END"},
        {AnimationEvents::MACHINE_GUN_SUMMON_ATK_END, "AnimationEvents.MACHINE_GUN_SUMMON_ATK_END"},
        {AnimationEvents::MACHINE_GUN_SUMMON_DEAD_END, "AnimationEvents.MACHINE_GUN_SUMMON_DEAD_END"},
        {AnimationEvents::MACHINE_GUN_SUMMON_DEAD_OPENED, "AnimationEvents.MACHINE_GUN_SUMMON_DEAD_OPENED"},
        {AnimationEvents::BASE_EXPLODE_BURST, "AnimationEvents.BASE_EXPLODE_BURST"},
        {AnimationEvents::BASE_EXPLODE_END, "AnimationEvents.BASE_EXPLODE_END"},
        {AnimationEvents::TUTORIAL_MATCH_LOADING_TXT_IN_END,
         "AnimationEvents.TUTORIAL_MATCH_LOADING_TXT_IN_END"},
        {AnimationEvents::TUTORIAL_MATCH_LOADING_TXT_OUT_END,
         "AnimationEvents.TUTORIAL_MATCH_LOADING_TXT_OUT_END"},
        {AnimationEvents::BATTLE_TXT_INFO_HIDE_END, "AnimationEvents.BATTLE_TXT_INFO_HIDE_END"},
        {AnimationEvents::BATTLE_INPUT_CON_RIGHT_ATK_SKILL_SHOW_END, "BATTLE_INPUT_CON_RIGHT_SHOW_END"},
        {AnimationEvents::BATTLE_INPUT_CON_RIGHT_ATK_SKILL_HIDE_END, "BATTLE_INPUT_CON_RIGHT_HIDE_END"},
        {AnimationEvents::CAMERA_ANIMATION_END, "AnimationEvents.CAMERA_ANIMATION_END"},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(value, expected);
}

TEST_F(AnimationEventTest, FailedBindingsAreLoggedAndStayUnbound) {
    Hearer h("h", calls);
    Hearer* none = nullptr;
    struct Case {
        const char* error;
        // A factory and not a ready listener, because the constructor itself logs the error: it
        // has to run after ClearLines in the loop.
        std::function<AnimationEventListener()> make;
    };
    // Covers a typed null pointer, a literal nullptr, an empty method name, a name found in no
    // table, and a name that exists only in a class below the target's own.
    const Case cases[] = {
        {"target is null", [&] { return AnimationEventListener(none, "OnEnd"); }},
        {"target is null", [&] { return AnimationEventListener(nullptr, "OnEnd"); }},
        {"method name is null", [&] { return AnimationEventListener(&h, ""); }},
        {"method info is null", [&] { return AnimationEventListener(&h, "OnMissing"); }},
        {"method info is null",
         [&] { return AnimationEventListener(&h, "Shout"); }}, // only the derived class has it
    };
    for (const auto& c : cases) {
        th().ClearLines();
        auto l = std::make_shared<AnimationEventListener>(c.make());
        // Compares the complete list of error lines, so a failed binding must log exactly one
        // message. The check comes before Register and Invoke and therefore covers the constructor
        // alone.
        EXPECT_EQ(th().Lines(eng::LogKind::Error), (Entries{c.error})) << c.error;
        EXPECT_FALSE(l->IsBound());
        EXPECT_TRUE(l->ID().empty());
        EXPECT_EQ(l->Method(), nullptr);
        d.Register("E", l);
        EXPECT_FALSE(d.HasEvent("E")) << "an unbound listener is not registered";
        // Invoking an unbound listener must be harmless; the empty call log after the loop
        // confirms that nothing ran.
        l->Invoke({});
    }
    EXPECT_TRUE(calls.empty());
}

TEST_F(AnimationEventTest, LookupWalksFromTheDynamicClassUpTheBases) {
    LoudHearer loud("loud", calls);
    QuietHearer quiet("quiet", calls);
    // The static type is Hearer while the object is a LoudHearer. Binding "Shout" through it works
    // only if the search starts at the object's dynamic class.
    Hearer& asBase = loud;
    struct Case {
        eng::Tracked* unused;
        std::function<AnimationEventListener()> make;
        const char* expected;
    };
    // Each case reaches its method by another route: an override, a method of the derived class
    // through a base reference, one inherited from a base, one found through a class without a
    // table, a private one, and a static one. Shared receives 4 from userData, as Invoke passes no
    // arguments of its own.
    const Case cases[] = {
        {nullptr, [&] { return AnimationEventListener(&loud, "Said"); }, "loud.LoudHearer::Said"},
        {nullptr, [&] { return AnimationEventListener(&asBase, "Shout"); },
         "loud.Shout"}, // dynamic class first
        {nullptr, [&] { return AnimationEventListener(&loud, "BaseOnly"); }, "loud.BaseOnly"},
        {nullptr, [&] { return AnimationEventListener(&quiet, "Shout"); }, "quiet.Shout"},
        {nullptr, [&] { return AnimationEventListener(&quiet, "Hidden"); },
         "quiet.Hidden"}, // private is fine
        {nullptr, [&] { return AnimationEventListener(&loud, "Shared", std::any(4)); }, "Shared(4)"},
    };
    for (const auto& c : cases) {
        calls.clear();
        AnimationEventListener l = c.make();
        ASSERT_TRUE(l.IsBound()) << c.expected;
        // A bound listener has an ID of 32 characters, whereas an unbound one has an empty ID.
        EXPECT_EQ(l.ID().size(), 32u);
        l.Invoke({});
        EXPECT_EQ(calls, (Entries{c.expected}));
    }
    EXPECT_EQ(th().CountLines(eng::LogKind::Error), 0);
}

TEST_F(AnimationEventTest, ArgumentsUserDataAndMismatches) {
    Hearer a("a", calls), b("b", calls);
    eng::SceneObject* go = eng::SceneObject::Create("chest");
    // userData follows the emitted arguments.
    auto named = std::make_shared<AnimationEventListener>(&a, "OnNamed", std::any(9));
    auto wrong = std::make_shared<AnimationEventListener>(&a, "OnShown"); // takes one argument, gets two
    auto anything = std::make_shared<AnimationEventListener>(&b, "OnAnything", std::any(std::string("u")));
    auto shown = std::make_shared<AnimationEventListener>(&b, "OnShown");
    // The count is right, two emitted arguments plus userData making three, but the third is a
    // string where OnNamed takes an int.
    auto mistyped =
        std::make_shared<AnimationEventListener>(&b, "OnNamed", std::any(std::string("not an int")));
    for (const auto& l : {named, wrong, mistyped, shown})
        d.Register("ev", l);
    d.Register("one", shown);
    d.Register("none", anything);

    // The event name is stored as std::string and not as a literal, which would put a const char*
    // into the any and not match OnNamed's parameter.
    const std::any args[] = {std::string("ev"), go};
    d.Emit("ev", args);
    // The two emitted arguments come first and userData 9 is appended, giving OnNamed its three
    // values.
    EXPECT_EQ(calls, (Entries{"a.OnNamed(ev,chest,9)"}));
    EXPECT_EQ(th().CountLines(eng::LogKind::Error), 3); // wrong, mistyped, shown: logged and skipped

    calls.clear();
    const std::any single[] = {go};
    // The listener that failed under "ev" works here, because this emission carries the single
    // argument OnShown takes. The match is made per call, not at registration.
    d.Emit("one", single);
    d.Emit("none");
    // The name of a type differs between compilers, so the expected text is built from typeid and
    // not written out.
    EXPECT_EQ(calls,
              (Entries{"b.OnShown(chest)", std::string("b.OnAnything(") + typeid(std::string).name() + ")"}));
}

TEST_F(AnimationEventTest, AThrowingListenerIsLoggedAndTheOthersRun) {
    Hearer a("a", calls), b("b", calls);
    // The throwing listener is registered first, so b runs only if the exception is caught around
    // the single call and not around the whole loop.
    d.Register("E", std::make_shared<AnimationEventListener>(&a, "Throws"));
    d.Register("E", std::make_shared<AnimationEventListener>(&b, "OnEnd"));
    EXPECT_NO_THROW(d.Emit("E"));
    EXPECT_EQ(calls, (Entries{"b.OnEnd"}));
    EXPECT_TRUE(th().HasLine(eng::LogKind::Exception, "listener broke"));
}

TEST_F(AnimationEventTest, ChangesDuringAnEmissionCountFromTheNextOne) {
    Hearer a("a", calls), b("b", calls), c("c", calls), late("late", calls);
    auto la = std::make_shared<AnimationEventListener>(&a, "OnEnd");
    auto lb = std::make_shared<AnimationEventListener>(&b, "OnEnd");
    auto lc = std::make_shared<AnimationEventListener>(&c, "OnEnd");
    auto lLate = std::make_shared<AnimationEventListener>(&late, "OnEnd");
    for (const auto& l : {la, lb, lc})
        d.Register("E", l);
    // a unregisters itself and c and registers a newcomer; b emits another event from inside.
    a.during = [&] {
        // By now the running emission has its set of listeners: lc, removed here before its turn,
        // still runs, and lLate, added here, does not.
        d.UnRegister("E", la);
        d.UnRegister("E", lc);
        d.Register("E", lLate);
    };
    b.during = [&] { d.Emit("Inner"); };
    d.Register("Inner", std::make_shared<AnimationEventListener>(&c, "Said"));
    d.Emit("E");
    // Trace: a logs and edits the registrations, b logs and emits "Inner", which runs c's Said at
    // once, and then c's OnEnd follows from the outer emission.
    EXPECT_EQ(calls, (Entries{"a.OnEnd", "b.OnEnd", "c.Hearer::Said", "c.OnEnd"}));

    calls.clear();
    // With both hooks off, the second emission shows just the registrations left behind by the
    // first: lb and lLate.
    a.during = nullptr;
    b.during = nullptr;
    d.Emit("E");
    EXPECT_EQ(calls, (Entries{"b.OnEnd", "late.OnEnd"}));

    // Registering the same listener again keeps one registration; the last one out removes the name.
    d.Register("E", lb);
    EXPECT_EQ(d.ListenerCount("E"), 2u);
    d.UnRegister("E", lb);
    d.UnRegister("E", lLate);
    EXPECT_FALSE(d.HasEvent("E"));
    // Removing a listener that is no longer registered, or one under an unknown name, must be
    // accepted quietly.
    d.UnRegister("E", lLate);
    d.UnRegister("Nobody", lb);
    calls.clear();
    d.Emit("E");
    EXPECT_TRUE(calls.empty());
}

TEST_F(AnimationEventTest, ADeadTargetIsSkippedAndStaysRegistered) {
    auto gone = std::make_unique<Hearer>("gone", calls);
    Hearer alive("alive", calls);
    // The listener gets a plain pointer and does not keep its target alive.
    auto lg = std::make_shared<AnimationEventListener>(gone.get(), "OnEnd");
    d.Register("E", lg);
    d.Register("E", std::make_shared<AnimationEventListener>(&alive, "OnEnd"));
    gone.reset();
    d.Emit("E");
    EXPECT_EQ(calls, (Entries{"alive.OnEnd"}));
    // Destroying the target does not remove the registration: the count stays at 2, and the entry
    // remains until it is unregistered.
    EXPECT_EQ(d.ListenerCount("E"), 2u);
    EXPECT_EQ(lg->Target(), nullptr);
    EXPECT_EQ(th().CountLines(eng::LogKind::Error), 0);
}

TEST_F(AnimationEventTest, TheProcessWideInstance) {
    AnimationEventDispatcher& inst = AnimationEventDispatcher::Instance();
    EXPECT_EQ(&inst, &AnimationEventDispatcher::Instance());
    Hearer h("h", calls);
    auto l = std::make_shared<AnimationEventListener>(&h, "OnEnd");
    inst.Register(AnimationEvents::TANK_ATK_END, l);
    inst.Emit(AnimationEvents::TANK_ATK_END);
    // The instance is shared by the whole process, so a registration left here would be seen by
    // later tests.
    inst.UnRegister(AnimationEvents::TANK_ATK_END, l);
    EXPECT_FALSE(inst.HasEvent(AnimationEvents::TANK_ATK_END));
    EXPECT_EQ(calls, (Entries{"h.OnEnd"}));
}

// A listener that removes its actor from the scene and then reads it: the actor stays until the
// emission has returned.
TEST_F(AnimationEventTest, AnActorRemovedFromAListenerLivesUntilTheEmissionReturns) {
    SceneMgr sm;
    Actor* actor = sm.AddActor(std::make_unique<Actor>());
    ASSERT_NE(actor, nullptr);
    actor->SetName("tank");
    // Observes the actor without owning it, so the test can tell when it is really freed.
    eng::Weak<Actor> weak(actor);
    Hearer h("h", calls);
    h.during = [&] {
        sm.RemoveActor(actor->ID());
        // Reads the actor after its removal: the scene no longer finds it by ID, yet the object
        // must still be valid at this point.
        calls.push_back(actor->Name() + (sm.GetActor(actor->ID()) == nullptr ? " unlisted" : " listed"));
    };
    d.Register(AnimationEvents::TANK_DEAD_END, std::make_shared<AnimationEventListener>(&h, "OnEnd"));
    d.Emit(AnimationEvents::TANK_DEAD_END);
    EXPECT_EQ(calls, (Entries{"h.OnEnd", "tank unlisted"}));
    // The removal was only deferred: once the outermost Emit has returned, the actor is gone.
    EXPECT_EQ(weak.Get(), nullptr);
}

} // namespace
} // namespace orn::testing
