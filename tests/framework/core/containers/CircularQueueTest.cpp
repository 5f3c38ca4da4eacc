/*
 * Tests a queue of fixed capacity that refuses a new element when full and keeps what it already
 * holds. A table of steps checks the count and the full and empty states after each operation, and
 * shared pointers show whether removed elements are really let go. Empty reads give the default
 * value.
 */
#include "framework/core/containers/CircularQueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(CircularQueueTest, RefusesWhenFullAndReusesFreedSlot) {
    orn::CircularQueue<int> q(2);
    struct Step {
        enum { Enq, Deq } kind;
        int value;
        bool accepted; // for Enq; for Deq, value is what comes out
        int count;
    };
    // Once 1 has left, 4 takes the freed place but still comes out after 2, so the order survives
    // the wrap. The last step dequeues from an empty queue.
    const Step steps[] = {
        {Step::Enq, 1, true, 1}, {Step::Enq, 2, true, 2}, {Step::Enq, 3, false, 2},
        {Step::Deq, 1, true, 1}, {Step::Enq, 4, true, 2}, {Step::Enq, 5, false, 2},
        {Step::Deq, 2, true, 1}, {Step::Deq, 4, true, 0}, {Step::Deq, 0, true, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << (s.kind == Step::Enq ? "enqueue " : "dequeue ") << s.value);
        if (s.kind == Step::Enq)
            EXPECT_EQ(q.Enqueue(s.value), s.accepted);
        else
            EXPECT_EQ(q.Dequeue(), s.value);
        EXPECT_EQ(q.Count(), s.count);
        EXPECT_EQ(q.IsFull(), s.count == 2);
        EXPECT_EQ(q.IsEmpty(), s.count == 0);
    }
}

TEST(CircularQueueTest, EmptyQueueGivesDefaults) {
    orn::CircularQueue<std::shared_ptr<int>> q(3);
    EXPECT_EQ(q.Peek(), nullptr);
    EXPECT_EQ(q.Dequeue(), nullptr);
    EXPECT_EQ(q.Count(), 0);
    q.Enqueue(std::make_shared<int>(5));
    EXPECT_EQ(*q.Peek(), 5);
    EXPECT_EQ(q.Count(), 1);
}

TEST(CircularQueueTest, DequeueAndClearReleaseHeldObjects) {
    auto obj = std::make_shared<int>(1);
    orn::CircularQueue<std::shared_ptr<int>> q(2);
    q.Enqueue(obj);
    q.Dequeue();
    // A count of 1 means that the slot gave up its copy too; one left behind would keep the object
    // alive until the slot was overwritten.
    EXPECT_EQ(obj.use_count(), 1);
    q.Enqueue(obj);
    q.Clear();
    EXPECT_EQ(obj.use_count(), 1);
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_TRUE(q.Enqueue(obj));
}

TEST(CircularQueueTest, ZeroCapacityRefusesEverything) {
    orn::CircularQueue<int> q(0);
    // With no places at all the queue is full from the start.
    EXPECT_TRUE(q.IsFull());
    EXPECT_FALSE(q.Enqueue(1));
    EXPECT_EQ(q.Dequeue(), 0);
    EXPECT_EQ(q.Peek(), 0);
}

} // namespace
