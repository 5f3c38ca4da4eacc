/*
 * Checks how two listener lists, UIEvent and Multicast, behave when listeners change the list,
 * throw or lose their target. Invoke runs the listeners before it returns, so results are read
 * straight from captured locals. A raise works on the listeners present when it began; additions
 * and removals made meanwhile count from the next one.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/testing/TestHost.h"
#include "platform/engine/ui/event/Multicast.h"
#include "platform/engine/ui/event/UIEvent.h"

namespace {

// Deriving from eng::Object is what lets the event notice that the target has been deleted.
class Sink : public eng::Object {
public:
    std::vector<int> got;
    void Take(int v) { got.push_back(v); }
};

TEST(UIEventTest, SnapshotDispatchAndLiveness) {
    eng::TestHost th;
    eng::UIEvent<int> ev;
    auto* sink = new Sink();
    ev.AddPersistentListener(sink, &Sink::Take);
    std::vector<std::string> order;
    // Declared ahead of the first listener, which captures it by reference and reads the id during
    // Invoke, after it has been assigned.
    eng::ListenerId second = 0;
    ev.AddListener([&](int v) {
        order.push_back("first" + std::to_string(v));
        ev.RemoveListener(second);                                                   // still called this time
        ev.AddListener([&](int w) { order.push_back("late" + std::to_string(w)); }); // from the next one
    });
    second = ev.AddListener([&](int v) { order.push_back("second" + std::to_string(v)); });

    ev.Invoke(1);
    EXPECT_EQ(order, (std::vector<std::string>{"first1", "second1"}));
    EXPECT_EQ(sink->got, (std::vector<int>{1}));

    delete sink; // a freed target is skipped, never called
    order.clear();
    ev.Invoke(2);
    // Only the "late" listener added by the first raise runs; the one added during this raise has
    // to wait.
    EXPECT_EQ(order, (std::vector<std::string>{"first2", "late2"}));
    EXPECT_EQ(ev.GetPersistentEventCount(), 1u);
}

TEST(UIEventTest, ListenerExceptionIsLoggedAndOthersRun) {
    eng::TestHost th;
    eng::Multicast<int> mc;
    int after = 0;
    mc.Add([](int) { throw std::runtime_error("boom"); });
    mc.Add([&](int v) { after += v; });
    mc.Invoke(3);
    EXPECT_EQ(after, 3);
    EXPECT_TRUE(th.HasLine(eng::LogKind::Exception, "boom"));

    mc.Set([&](int v) { after -= v; });
    mc.Invoke(1);
    // Set replaced both earlier listeners, including the throwing one: 3 - 1 = 2.
    EXPECT_EQ(after, 2);
    EXPECT_EQ(mc.Count(), 1u);
    mc.Clear();
    mc.Invoke(1);
    EXPECT_EQ(after, 2);
}

} // namespace
