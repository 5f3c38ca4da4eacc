/*
 * Exercises an event bus that keeps an ordered list of handlers under each name. Handlers append
 * to one shared log, so the order of its entries is the order of delivery. The tests register
 * handlers, emit, and compare that log; where a handler alters the bus while it runs, a second
 * emission shows the list it left behind. Exceptions and refused arguments are looked up in the
 * host log that the base fixture provides.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "framework/core/events/EventMgr.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace orn::testing {
namespace {

// Handlers made by H() hold this object's address, so a Recorder has to stay in place for as long
// as the bus may deliver to it.
struct Recorder {
    Recorder(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
    std::vector<std::string>* log;
    std::string name;
    std::function<void()> onEvent;
    void Handle(const Event& e) {
        // The entry is written before onEvent runs, so a hook that throws or changes the bus still
        // leaves proof that its handler was reached.
        log->push_back(name + ":" + e.Name());
        if (onEvent) onEvent();
    }
    EventMgr::EventHandler H() { return {this, &Recorder::Handle}; }
};

class EventMgrTest : public CoreFixture {
protected:
    // The recorders keep this vector's address. Declared first, it is also destroyed last.
    std::vector<std::string> log;
    EventMgr bus;
    Recorder a{&log, "a"}, b{&log, "b"}, c{&log, "c"};
};

TEST_F(EventMgrTest, DeliversInRegistrationOrderToItsNameOnly) {
    bus.RegisterHandler("x", a.H());
    bus.RegisterHandler("x", b.H());
    bus.RegisterHandler("y", c.H());
    bus.EmitEvent(GeneralEvent("x", 5));
    bus.EmitEvent(Event("nobody"));
    // The cast selects the overload that takes a pointer; a null event reaches no handler.
    bus.EmitEvent(static_cast<const Event*>(nullptr));
    EXPECT_EQ(log, (std::vector<std::string>{"a:x", "b:x"}));
}

TEST_F(EventMgrTest, HandlerIdentityIsTargetAndMethod) {
    // H() builds a new handler object at every call, so unregistering works only because equality
    // compares target and method, not the handler object itself.
    EXPECT_TRUE(a.H() == a.H());
    EXPECT_FALSE(a.H() == b.H());
    // Registered twice, unregistered once: still runs once per emission.
    bus.RegisterHandler("x", a.H());
    bus.RegisterHandler("x", a.H());
    bus.UnRegisterHandler("x", a.H());
    bus.UnRegisterHandler("x", b.H()); // not there: no change
    bus.EmitEvent(Event("x"));
    EXPECT_EQ(log, (std::vector<std::string>{"a:x"}));
    bus.UnRegisterHandler("x", a.H());
    EXPECT_EQ(bus.HandlerCount("x"), 0u);
}

TEST_F(EventMgrTest, ChangesDuringAnEmissionCountFromTheNextOne) {
    a.onEvent = [&] {
        // While the list [a, b] is being walked, a takes itself out and appends c, leaving [b, c].
        // The first emission still delivers to a and b. In the second, a no longer runs, so its
        // hook does not add c again.
        bus.UnRegisterHandler("x", a.H());
        bus.RegisterHandler("x", c.H());
    };
    bus.RegisterHandler("x", a.H());
    bus.RegisterHandler("x", b.H());
    bus.EmitEvent(Event("x"));
    EXPECT_EQ(log, (std::vector<std::string>{"a:x", "b:x"}));
    log.clear();
    bus.EmitEvent(Event("x"));
    EXPECT_EQ(log, (std::vector<std::string>{"b:x", "c:x"}));
}

TEST_F(EventMgrTest, ThrowingHandlerIsLoggedAndLaterOnesRun) {
    a.onEvent = [] { throw std::runtime_error("handler broke"); };
    bus.RegisterHandler("x", a.H());
    bus.RegisterHandler("x", b.H());
    // EmitEvent catches what a handler throws, logs it and goes on to the next handler, so the
    // emitter sees no exception.
    EXPECT_NO_THROW(bus.EmitEvent(Event("x")));
    EXPECT_EQ(log, (std::vector<std::string>{"a:x", "b:x"}));
    EXPECT_TRUE(th().HasLine(eng::LogKind::Exception, "handler broke"));
}

TEST_F(EventMgrTest, ShutdownAndBadArguments) {
    bus.RegisterHandler("x", a.H());
    a.onEvent = [&] { bus.Shutdown(); }; // shutting the bus down mid-emission is safe
    bus.RegisterHandler("x", b.H());
    bus.EmitEvent(Event("x"));
    // b is registered after a, so it runs once a has already shut the bus down: the emission under
    // way still finishes its list, and the next one finds nothing.
    EXPECT_EQ(log, (std::vector<std::string>{"a:x", "b:x"}));
    log.clear();
    bus.EmitEvent(Event("x"));
    EXPECT_TRUE(log.empty());

    bus.RegisterHandler("", a.H());
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "event name is null"));
    // A default-made handler has no target. It is refused with a warning and not stored, which the
    // count of 0 below confirms.
    bus.RegisterHandler("x", EventMgr::EventHandler());
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "event handler is null: "));
    EXPECT_EQ(bus.HandlerCount("x"), 0u);
}

TEST_F(EventMgrTest, GeneralEventCarriesItsBody) {
    std::any seen;
    struct Grab {
        std::any* out;
        // Casting to a reference throws std::bad_cast if the event reached the handler as a plain
        // Event, so this also proves the derived object arrives unsliced. The body is copied out
        // because the event is a temporary that is gone after the emission.
        void On(const Event& e) { *out = dynamic_cast<const GeneralEvent&>(e).body; }
    } grab{&seen};
    bus.RegisterHandler("g", EventMgr::EventHandler(&grab, &Grab::On));
    bus.EmitEvent(GeneralEvent("g", std::string("payload")));
    EXPECT_EQ(std::any_cast<std::string>(seen), "payload");
}

TEST_F(EventMgrTest, ManyNamesSurviveGrowthAndRemovalInAnyOrder) {
    // Enough names to grow the name table several times; removal order differs from insertion order.
    constexpr int kNames = 200;
    // 7919 shares no factor with 1000, so the 200 names are distinct though scattered: i = 0, 1, 2
    // gives evt_0, evt_919, evt_838.
    auto name = [](int i) { return "evt_" + std::to_string(i * 7919 % 1000); };
    for (int i = 0; i < kNames; ++i)
        bus.RegisterHandler(name(i), a.H());
    // Removes every second name, which leaves 100 names with one handler each among the emptied
    // ones.
    for (int i = 0; i < kNames; i += 2)
        bus.UnRegisterHandler(name(i), a.H());
    for (int i = 0; i < kNames; ++i) {
        EXPECT_EQ(bus.HandlerCount(name(i)), i % 2 == 0 ? 0u : 1u) << name(i);
    }
    // Emits from the highest index down, so the first entry logged belongs to index 199, which is
    // odd and therefore still registered.
    for (int i = kNames - 1; i >= 0; --i) {
        bus.EmitEvent(Event(name(i)));
    }
    ASSERT_EQ(log.size(), static_cast<std::size_t>(kNames / 2));
    EXPECT_EQ(log.front(), "a:" + name(kNames - 1));
    for (int i = 1; i < kNames; i += 2)
        bus.UnRegisterHandler(name(i), a.H());
    for (int i = 0; i < kNames; ++i)
        EXPECT_EQ(bus.HandlerCount(name(i)), 0u);
    // Short, empty-adjacent and long names, and an event renamed after it was made.
    for (const char* n :
         {"a", "ab", "abc", "abcd", "abcdefg", "abcdefgh", "abcdefghi", "a_much_longer_event_name_x"}) {
        bus.RegisterHandler(n, b.H());
    }
    log.clear();
    Event e("abcdefgh");
    e.SetName("a_much_longer_event_name_x");
    bus.EmitEvent(e);
    // Differs from the registered abcdefgh in its last letter only, so a lookup that compared just
    // length or a prefix would wrongly deliver it.
    bus.EmitEvent(Event("abcdefgi"));
    EXPECT_EQ(log, (std::vector<std::string>{"b:a_much_longer_event_name_x"}));
}

TEST_F(EventMgrTest, MixedHandlerKindsKeepOrderAndResumeAfterAThrow) {
    struct Counter {
        std::vector<std::string>* log;
        std::string tag;
        bool fail = false;
        void On(const Event&) {
            log->push_back(tag);
            if (fail) throw std::runtime_error("counter broke");
        }
    };
    Counter c1{&log, "c1"}, c2{&log, "c2", true}, c3{&log, "c3"};
    // A lambda without captures can become a plain function pointer, which the unary plus below
    // forces. The log therefore travels through the context pointer.
    auto plain = [](void* ctx, const Event&) {
        static_cast<std::vector<std::string>*>(ctx)->push_back("fn");
    };
    // Runs of the same kind next to each other, broken up by other kinds.
    bus.RegisterHandler("m", EventMgr::EventHandler::Bind<&Counter::On>(&c1));
    // c2 throws from the middle of a run of three bound handlers; c3 after it must still be
    // called.
    bus.RegisterHandler("m", EventMgr::EventHandler::Bind<&Counter::On>(&c2));
    bus.RegisterHandler("m", EventMgr::EventHandler::Bind<&Counter::On>(&c3));
    bus.RegisterHandler("m", a.H());
    bus.RegisterHandler("m", EventMgr::EventHandler(&log, +plain));
    bus.RegisterHandler("m", EventMgr::EventHandler(&log, +plain));
    // c1 is registered a second time, apart from its first run. It must be delivered last, not
    // joined to the earlier c1.
    bus.RegisterHandler("m", EventMgr::EventHandler::Bind<&Counter::On>(&c1));
    bus.EmitEvent(Event("m"));
    EXPECT_EQ(log, (std::vector<std::string>{"c1", "c2", "c3", "a:m", "fn", "fn", "c1"}));
    EXPECT_TRUE(th().HasLine(eng::LogKind::Exception, "counter broke"));
    // The last handler of a run throwing still lets the next kind run.
    log.clear();
    c2.fail = false;
    c3.fail = true;
    bus.EmitEvent(Event("m"));
    EXPECT_EQ(log, (std::vector<std::string>{"c1", "c2", "c3", "a:m", "fn", "fn", "c1"}));
}

// Handlers of three kinds (bound, member, plain function) under one name, where one handler changes the bus
// once while it runs. An emission delivers kinds in runs, so each case breaks, joins, ends or re-enters a
// run; the first emission must still walk the list as it began and the second the list as it was left.
TEST_F(EventMgrTest, ChangesMadeByAHandlerFollowTheListInEveryRunLayout) {
    struct Tagged {
        std::string id;
        std::vector<std::string>* log;
        std::function<void()> act; // once, at this handler's first delivery
        void On(const Event&) {
            log->push_back(id);
            // The exchange empties act before calling it. Without that, a step that emits again
            // would reach this handler, run the same steps and never end. The local f also keeps
            // the function alive while it runs.
            if (auto f = std::exchange(act, nullptr)) f();
        }
    };
    struct World {
        std::vector<std::string> log;
        EventMgr bus;
        // Handlers point at the Tagged values in this map. Map nodes do not move on insertion, so
        // an id added in mid-emission leaves the earlier targets valid.
        std::map<std::string, Tagged> tagged;
        // "b1" a bound handler, "m1" a member one, "p1" a plain function; each id is its own target.
        EventMgr::EventHandler H(const std::string& id) {
            // A known id returns its existing entry, so the handler built for "-b1" equals the one
            // that "+b1" registered.
            Tagged& t = tagged.try_emplace(id, Tagged{id, &log, nullptr}).first->second;
            if (id[0] == 'b') return EventMgr::EventHandler::Bind<&Tagged::On>(&t);
            if (id[0] == 'm') return {&t, &Tagged::On};
            return {&t, +[](void* ctx, const Event& e) { static_cast<Tagged*>(ctx)->On(e); }};
        }
        // Steps: "+b1" registers, "-b1" unregisters, "emit", "shutdown", "throw".
        void Do(const std::string& steps) {
            std::istringstream in(steps);
            for (std::string step; in >> step;) {
                if (step[0] == '+') bus.RegisterHandler("x", H(step.substr(1)));
                if (step[0] == '-') bus.UnRegisterHandler("x", H(step.substr(1)));
                if (step == "emit") bus.EmitEvent(Event("x"));
                if (step == "shutdown") bus.Shutdown();
                if (step == "throw") throw std::runtime_error("tagged broke");
            }
        }
        std::string Emit() {
            log.clear();
            // The log is cleared here and not in the "emit" step, which calls the bus directly, so
            // nested deliveries land among the outer ones.
            bus.EmitEvent(Event("x"));
            std::string out;
            for (const std::string& id : log)
                out += (out.empty() ? "" : " ") + id;
            return out;
        }
    };
    struct Case {
        const char* what;
        std::string layout, actor, steps, first, second;
    };
    // The actor runs its steps at its first delivery; first is what that emission logs, second
    // what the next one does. For "-b1 emit" on b1 b2 m3, b1 removes itself, the nested emission
    // delivers b2 m3, and the outer one then finishes its own b2 m3, giving b1 b2 m3 b2 m3.
    const std::vector<Case> cases = {
        {"removes itself, first of a run", "+b1 +b2 +b3", "b1", "-b1", "b1 b2 b3", "b2 b3"},
        {"removes a later one of its run", "+b1 +b2 +b3", "b1", "-b3", "b1 b2 b3", "b1 b2"},
        {"removes an earlier run", "+b1 +b2 +m3", "m3", "-b1 -b2", "b1 b2 m3", "m3"},
        {"removal joins two runs", "+b1 +m2 +b3 +p4", "m2", "-m2", "b1 m2 b3 p4", "b1 b3 p4"},
        {"removes the most recent of two", "+b1 +m2 +b1", "m2", "-b1", "b1 m2 b1", "b1 m2"},
        {"removes every handler", "+b1 +m2", "b1", "-m2 -b1", "b1 m2", ""},
        {"registers one of the last run's kind", "+m1 +b2", "m1", "+b3", "m1 b2", "m1 b2 b3"},
        {"registers one of another kind", "+b1 +b2", "b2", "+p3", "b1 b2", "b1 b2 p3"},
        {"registers itself again at the end", "+b1 +m2 +b3", "b1", "-b1 +b1", "b1 m2 b3", "m2 b3 b1"},
        {"emits again from inside a run", "+b1 +b2 +m3", "b2", "emit", "b1 b2 b1 b2 m3 m3", "b1 b2 m3"},
        {"emits again after removing itself", "+b1 +b2 +m3", "b1", "-b1 emit", "b1 b2 m3 b2 m3", "b2 m3"},
        {"shuts the bus down", "+b1 +b2 +m3", "b1", "shutdown", "b1 b2 m3", ""},
        {"throws inside a run", "+b1 +b2 +b3 +m4", "b2", "throw", "b1 b2 b3 m4", "b1 b2 b3 m4"},
        {"throws at the end of a run", "+b1 +b2 +m3 +m4", "b2", "throw", "b1 b2 m3 m4", "b1 b2 m3 m4"},
        {"throws last", "+m1 +b2", "b2", "throw", "m1 b2", "m1 b2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        w.Do(c.layout);
        // Armed only after the layout is registered. at() throws if a row names an actor that its
        // layout does not contain.
        w.tagged.at(c.actor).act = [&w, &c] { w.Do(c.steps); };
        EXPECT_EQ(w.Emit(), c.first);
        EXPECT_EQ(w.Emit(), c.second);
        // By the second emission the steps are spent, so every remaining registration logs exactly
        // one entry.
        EXPECT_EQ(w.bus.HandlerCount("x"), w.log.size());
    }
    // Three rows throw, each of them once, because act is already empty at the second emission.
    EXPECT_EQ(th().CountLines(eng::LogKind::Exception), 3);
}

} // namespace
} // namespace orn::testing
