#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "framework/core/events/HandlerSet.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace orn::testing {
namespace {

EventMgr* gBus = nullptr;
EventMgr* CurrentBus() {
    return gBus;
}

// An owner in the shape of a frame logic: a set of two handlers it opens and closes.
struct Listener {
    explicit Listener(std::vector<std::string>* l) : log(l) {}
    std::vector<std::string>* log;
    HandlerSet handlers{&CurrentBus};
    std::function<void(const Event&)> onFirst;
    bool Open() {
        return handlers.Register({{"x", {this, &Listener::First}},
                                  {"x", {this, &Listener::Second}},
                                  {"y", {this, &Listener::Second}}});
    }
    void First(const Event& e) {
        log->push_back("first:" + e.Name());
        if (onFirst) onFirst(e);
    }
    void Second(const Event& e) { log->push_back("second:" + e.Name()); }
};

class HandlerSetTest : public CoreFixture {
protected:
    HandlerSetTest() { gBus = bus.get(); }
    ~HandlerSetTest() override { gBus = nullptr; }
    std::size_t Count() const { return bus->HandlerCount("x") + bus->HandlerCount("y"); }

    std::vector<std::string> log;
    std::unique_ptr<EventMgr> bus = std::make_unique<EventMgr>();
};

TEST_F(HandlerSetTest, RegistersInOrderOnceAndUnregistersOnce) {
    Listener l(&log);
    EXPECT_TRUE(l.Open());
    EXPECT_FALSE(l.Open()); // a second open while shown
    EXPECT_TRUE(l.handlers.Registered());
    EXPECT_EQ(Count(), 3u);
    bus->EmitEvent(Event("x"));
    EXPECT_EQ(log, (std::vector<std::string>{"first:x", "second:x"}));

    // Another owner's handler on the same name survives both unregisters.
    Listener other(&log);
    bus->RegisterHandler("x", {&other, &Listener::Second});
    l.handlers.Unregister();
    l.handlers.Unregister();
    EXPECT_FALSE(l.handlers);
    EXPECT_EQ(Count(), 1u);

    // Shown again after a close: registered anew.
    EXPECT_TRUE(l.Open());
    EXPECT_EQ(Count(), 4u);
}

TEST_F(HandlerSetTest, UnregisterWhileDispatchingCountsFromTheNextEmission) {
    Listener l(&log);
    l.Open();
    int closes = 0;
    l.onFirst = [&](const Event&) {
        ++closes;
        l.handlers.Unregister();
        l.handlers.Unregister(); // a re-entrant close
    };
    bus->EmitEvent(Event("x"));
    bus->EmitEvent(Event("x"));
    EXPECT_EQ(log, (std::vector<std::string>{"first:x", "second:x"}));
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(Count(), 0u);

    // Opened again from inside a handler of another owner: heard from the next emission.
    Listener opener(&log);
    opener.handlers.Register({{"z", {&opener, &Listener::First}}});
    opener.onFirst = [&](const Event&) { l.Open(); };
    l.onFirst = nullptr;
    bus->EmitEvent(Event("z"));
    log.clear();
    bus->EmitEvent(Event("x"));
    EXPECT_EQ(log, (std::vector<std::string>{"first:x", "second:x"}));
}

TEST_F(HandlerSetTest, DestructionUnregistersOnTheBusThereIsThen) {
    {
        Listener l(&log);
        l.Open();
    }
    EXPECT_EQ(Count(), 0u);
    bus->EmitEvent(Event("x"));
    EXPECT_TRUE(log.empty());

    // The bus gone first (the application shut down): the owner's end touches nothing.
    auto l = std::make_unique<Listener>(&log);
    l->Open();
    bus.reset();
    gBus = nullptr;
    l.reset();

    // No bus yet: nothing registered, and the next open registers.
    Listener late(&log);
    EXPECT_FALSE(late.Open());
    EXPECT_FALSE(late.handlers);
    bus = std::make_unique<EventMgr>();
    gBus = bus.get();
    EXPECT_TRUE(late.Open());
    EXPECT_EQ(Count(), 3u);
}

TEST_F(HandlerSetTest, AKeptTableOrAPartOfItRegistersLikeAList) {
    Listener l(&log);
    const HandlerSet::Entry table[] = {
        {"y", {&l, &Listener::Second}}, {"x", {&l, &Listener::First}}, {"x", {&l, &Listener::Second}}};
    struct Case {
        std::size_t skip;
        std::vector<std::string> heard; // for "x" then "y"
        std::size_t count;
    };
    const Case cases[] = {
        {0, {"first:x", "second:x", "second:y"}, 3},
        {1, {"first:x", "second:x"}, 2},
        {3, {}, 0},
    };
    for (const Case& c : cases) {
        log.clear();
        const std::span<const HandlerSet::Entry> part = std::span(table).subspan(c.skip);
        EXPECT_TRUE(l.handlers.Register(part)) << c.skip;
        EXPECT_FALSE(l.handlers.Register(part)) << c.skip; // a second register while registered
        EXPECT_EQ(Count(), c.count) << c.skip;
        bus->EmitEvent(Event("x"));
        bus->EmitEvent(Event("y"));
        EXPECT_EQ(log, c.heard) << c.skip;
        l.handlers.Unregister();
        EXPECT_EQ(Count(), 0u) << c.skip;
    }
}

TEST_F(HandlerSetTest, AMethodTableBindsEachRowToItsOwner) {
    using Method = void (Listener::*)(const Event&);
    struct Row {
        std::string_view name;
        Method method;
    };
    static constexpr Row rows[] = {
        {"x", &Listener::Second}, {"y", &Listener::First}, {"x", &Listener::First}};
    const std::vector<std::pair<std::string_view, Method>> pairs = {{"y", &Listener::Second}};

    Listener a(&log);
    Listener b(&log);
    EXPECT_TRUE(a.handlers.RegisterMethods(&a, rows));
    EXPECT_FALSE(a.handlers.RegisterMethods(&a, rows)); // a second register while registered
    EXPECT_TRUE(b.handlers.RegisterMethods(&b, pairs));
    EXPECT_EQ(Count(), 4u);
    bus->EmitEvent(Event("x"));
    bus->EmitEvent(Event("y"));
    EXPECT_EQ(log, (std::vector<std::string>{"second:x", "first:x", "first:y", "second:y"}));

    // Each owner takes only its own rows away.
    a.handlers.Unregister();
    EXPECT_EQ(Count(), 1u);
    log.clear();
    bus->EmitEvent(Event("y"));
    EXPECT_EQ(log, (std::vector<std::string>{"second:y"}));
}

} // namespace
} // namespace orn::testing
