/*
 * Follows input records from the strategy that emits them, through a queue, to the registered
 * listeners. Executing the queue hands its records to the active listeners and leaves it empty; an
 * update of the input manager runs the strategy first and then that delivery. The tests log each
 * callback and compare the order.
 */
#include <gtest/gtest.h>

#include "framework/core/input/InputAction.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace orn::testing {
namespace {

using InputActionTest = CoreFixture;

// The callback captures this and the manager is given the address of listener, so a Rec must be
// neither copied nor moved once made, and must outlive its registration.
struct Rec {
    std::vector<std::string>* log;
    std::string name;
    InputActionListener listener;
    Rec(std::vector<std::string>* l, std::string n, std::int32_t prior) : log(l), name(std::move(n)) {
        listener.prior = prior;
        listener.active = true;
        listener.callBack = [this](const std::shared_ptr<InputAction>& a) {
            log->push_back(name + ":" + std::to_string(a->id));
        };
    }
};

// Emits a fixed list of records in its Update.
class ScriptStrategy : public InputStrategy {
public:
    explicit ScriptStrategy(std::vector<std::string>* log) : log_(log) {}
    void Start() override { log_->push_back("strategy.Start"); }
    void Close() override { log_->push_back("strategy.Close"); }
    void Update() override {
        // Emitting only queues the records; the ids are then cleared so that a later update does
        // not send them again.
        for (int id : next) EmitAction(std::make_shared<InputAction>(id));
        next.clear();
    }
    std::vector<int> next;

private:
    std::vector<std::string>* log_;
};

TEST_F(InputActionTest, DeliveryOrderAndListenerRules) {
    std::vector<std::string> log;
    InputActionMgr mgr;
    Rec a(&log, "a", InputActionPrior::INPUT_OP), b(&log, "b", InputActionPrior::INPUT_UI),
        off(&log, "off", InputActionPrior::INPUT_FIRST), clash(&log, "clash", InputActionPrior::INPUT_OP);
    off.listener.active = false;
    mgr.RegisterListener(&a.listener);
    mgr.RegisterListener(&a.listener); // once only
    mgr.RegisterListener(&b.listener);
    mgr.RegisterListener(&off.listener);
    mgr.RegisterListener(&clash.listener);
    // The repeated a is dropped, while the inactive listener still counts: a, b, off and clash
    // make 4.
    EXPECT_EQ(mgr.ListenerCount(), 4u);

    auto r1 = std::make_shared<InputAction>(1);
    mgr.AddInputAction(r1);
    mgr.AddInputAction(r1); // a record stands in the queue once
    mgr.AddInputAction(std::make_shared<InputAction>(20));
    // Each listener takes the whole queue before the next one starts, so a gets 1 and 20 before b
    // sees either.
    mgr.Execute();
    // Registration order, not priority; inactive skipped; a second listener on a taken priority is served
    // too, with a warning.
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "a:20", "b:1", "b:20", "clash:1", "clash:20"}));
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "duplicate input priority: 2"));
    EXPECT_EQ(mgr.QueuedCount(), 0u);

    log.clear();
    mgr.Execute(); // empty queue: nothing
    mgr.UnRegisterListener(&a.listener);
    mgr.UnRegisterListener(&a.listener);
    mgr.AddInputAction(std::make_shared<InputAction>(5));
    mgr.Execute();
    EXPECT_EQ(log, (std::vector<std::string>{"b:5", "clash:5"}));
}

TEST_F(InputActionTest, ListenerChangedByACallbackCountsFromTheNextFrame) {
    std::vector<std::string> log;
    InputActionMgr mgr;
    Rec a(&log, "a", 0), b(&log, "b", 1);
    a.listener.callBack = [&](const std::shared_ptr<InputAction>& x) {
        log.push_back("a:" + std::to_string(x->id));
        // The first frame adds b too late to hear record 1. The second frame tries to add b again,
        // which is ignored as a repeat, so b:2 appears once.
        mgr.RegisterListener(&b.listener);
    };
    mgr.RegisterListener(&a.listener);
    mgr.AddInputAction(std::make_shared<InputAction>(1));
    mgr.Execute();
    EXPECT_EQ(log, (std::vector<std::string>{"a:1"}));
    mgr.AddInputAction(std::make_shared<InputAction>(2));
    mgr.Execute();
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "a:2", "b:2"}));
}

TEST_F(InputActionTest, InputMgrRunsTheStrategyThenDelivers) {
    std::vector<std::string> log;
    InputMgr input;
    // A new manager starts with a do-nothing strategy, so Strategy() has an object to refer to
    // before one is set.
    EXPECT_NE(dynamic_cast<NullInputStrategy*>(&input.Strategy()), nullptr);
    auto strategy = std::make_unique<ScriptStrategy>(&log);
    // Ownership moves to the manager on the next line, so this plain pointer is used only while
    // that strategy is installed.
    ScriptStrategy* s = strategy.get();
    input.SetStrategy(std::move(strategy));
    EXPECT_EQ(s->Owner, &input);
    EXPECT_EQ(s->ActionMgr(), &input.ActionMgr());
    Rec a(&log, "a", 0);
    input.ActionMgr().RegisterListener(&a.listener);
    s->next = {3, 4};
    input.Update(); // emitted and delivered in the same frame
    EXPECT_EQ(log, (std::vector<std::string>{"strategy.Start", "a:3", "a:4"}));
    // Null closes the current strategy and puts the do-nothing one back in its place.
    input.SetStrategy(nullptr);
    EXPECT_EQ(log.back(), "strategy.Close");
    EXPECT_NE(dynamic_cast<NullInputStrategy*>(&input.Strategy()), nullptr);
    input.Shutdown();
}

} // namespace
} // namespace orn::testing
