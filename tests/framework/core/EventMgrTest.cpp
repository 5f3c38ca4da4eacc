/*
 * Checks how the event bus delivers, drops and survives its handlers. The recorders share one log
 * and write "recorder:event" into it, so a single comparison shows who ran, how often and in what
 * order. Their onEvent hook changes the bus or throws from inside an emission, which is where the
 * delicate rules lie.
 */
#include <gtest/gtest.h>

#include "framework/core/EventMgr.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace orn::testing {
namespace {

struct Recorder {
    Recorder(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
    std::vector<std::string>* log;
    std::string name;
    std::function<void()> onEvent;
    void Handle(const Event& e) {
        // The entry goes in before the hook runs, so a handler that throws or shuts the bus down
        // still leaves its line.
        log->push_back(name + ":" + e.Name());
        if (onEvent) onEvent();
    }
    // The handler points at this recorder, so the recorder has to stay in place while it is
    // registered.
    EventMgr::EventHandler H() { return {this, &Recorder::Handle}; }
};

class EventMgrTest : public CoreFixture {
protected:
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
    // The cast picks the pointer overload; a null event must reach no handler.
    bus.EmitEvent(static_cast<const Event*>(nullptr));
    EXPECT_EQ(log, (std::vector<std::string>{"a:x", "b:x"}));
}

TEST_F(EventMgrTest, HandlerIdentityIsTargetAndMethod) {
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
        bus.UnRegisterHandler("x", a.H());
        bus.RegisterHandler("x", c.H());
    };
    bus.RegisterHandler("x", a.H());
    bus.RegisterHandler("x", b.H());
    bus.EmitEvent(Event("x"));
    // The first emission still reaches b and not yet c, although a has already swapped itself for
    // c; the second gives b, then the later registered c.
    EXPECT_EQ(log, (std::vector<std::string>{"a:x", "b:x"}));
    log.clear();
    bus.EmitEvent(Event("x"));
    EXPECT_EQ(log, (std::vector<std::string>{"b:x", "c:x"}));
}

TEST_F(EventMgrTest, ThrowingHandlerIsLoggedAndLaterOnesRun) {
    a.onEvent = [] { throw std::runtime_error("handler broke"); };
    bus.RegisterHandler("x", a.H());
    bus.RegisterHandler("x", b.H());
    EXPECT_NO_THROW(bus.EmitEvent(Event("x")));
    EXPECT_EQ(log, (std::vector<std::string>{"a:x", "b:x"}));
    EXPECT_TRUE(th().HasLine(eng::LogKind::Exception, "handler broke"));
}

TEST_F(EventMgrTest, ShutdownAndBadArguments) {
    bus.RegisterHandler("x", a.H());
    a.onEvent = [&] { bus.Shutdown(); }; // shutting the bus down mid-emission is safe
    bus.RegisterHandler("x", b.H());
    bus.EmitEvent(Event("x"));
    EXPECT_EQ(log, (std::vector<std::string>{"a:x", "b:x"}));
    log.clear();
    bus.EmitEvent(Event("x"));
    EXPECT_TRUE(log.empty());

    bus.RegisterHandler("", a.H());
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "event name is null"));
    bus.RegisterHandler("x", EventMgr::EventHandler());
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "event handler is null: "));
    EXPECT_EQ(bus.HandlerCount("x"), 0u);
}

TEST_F(EventMgrTest, GeneralEventCarriesItsBody) {
    std::any seen;
    struct Grab {
        std::any* out;
        // The cast to a reference throws if the event arrives cut down to its base, and `seen`
        // would then stay empty.
        void On(const Event& e) { *out = dynamic_cast<const GeneralEvent&>(e).body; }
    } grab{&seen};
    bus.RegisterHandler("g", EventMgr::EventHandler(&grab, &Grab::On));
    bus.EmitEvent(GeneralEvent("g", std::string("payload")));
    EXPECT_EQ(std::any_cast<std::string>(seen), "payload");
}

} // namespace
} // namespace orn::testing
