/*
 * Checks that an observer list finishes a notification although observers throw or edit the list
 * meanwhile. Observers write to one call log, a callback passed to Notify collects the failures,
 * and a second Notify shows the edited list.
 */
#include "framework/core/events/ObserverList.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace orn {
namespace {

TEST(ObserverListTest, ObserversThatThrowOrChangeTheListMidNotifyLeaveTheRestRunning) {
    ObserverList<int> list;
    std::vector<std::string> calls;
    std::vector<std::string> failures;
    std::uint64_t self = 0;
    std::uint64_t later = 0;
    list.Add([&](int v) { calls.push_back("a" + std::to_string(v)); });
    list.Add([](int) { throw std::runtime_error("boom"); });
    // An int is no std::exception, so the failure callback gets a null pointer and records "?".
    list.Add([](int) { throw 7; });
    self = list.Add([&](int v) {
        calls.push_back("self" + std::to_string(v));
        // self is captured by reference because the id exists only once Add has returned.
        list.Remove(self);
        list.Add([&](int w) { calls.push_back("new" + std::to_string(w)); });
    });
    later = list.Add([&](int v) { calls.push_back("later" + std::to_string(v)); });
    // Calling an empty std::function would throw, yet no third failure is recorded: Notify skips
    // it.
    const std::uint64_t empty = list.Add(nullptr);
    EXPECT_NE(empty, later) << "an empty observer still takes an id";

    auto failed = [&](const std::exception* e) { failures.push_back(e != nullptr ? e->what() : "?"); };
    list.Notify(failed, 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "self1", "later1"})) << "changes wait for the next call";
    EXPECT_EQ(failures, (std::vector<std::string>{"boom", "?"}));

    calls.clear();
    list.Remove(later);
    list.Remove(12345); // unknown: nothing
    list.Notify(failed, 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a2", "new2"}));
    EXPECT_FALSE(list.Empty());
}

} // namespace
} // namespace orn
