/*
 * Tests a ring-based queue that, once full, drops its oldest element to make room for a new one.
 * Scripts of operations check what remains and in which order, and further tests cover indexing,
 * iteration in both directions, clearing and writing the newest element. Reading from an empty
 * queue or outside its range gives the element type's default value, which several tests rely on
 * to show that nothing was there.
 */
#include "framework/core/containers/BoundedQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/math/Vector.h"

namespace {

// One step of a script over a queue: enqueue a value, or dequeue / pop (expecting what comes out).
struct Op {
    enum Kind { Enq, Deq, Pop } kind;
    // For Enq the value put in; for Deq and Pop the value expected out, which is 0 once the queue
    // is empty.
    int value;
};

std::vector<int> Contents(const orn::BoundedQueue<int>& q) {
    std::vector<int> v;
    for (int x : q)
        v.push_back(x);
    return v;
}

TEST(BoundedQueueTest, ScriptsKeepTheMostRecentElements) {
    struct Case {
        const char* name;
        int bound;
        std::vector<Op> ops;
        std::vector<int> contents;
        int first, last;
    };
    // In the wrap case for pop, with bound 2, the 3 overwrites the 1 in slot 0. Popping it has to
    // move the end back from slot 0 to slot 1, after which 9 goes into slot 0 and 2 is still the
    // oldest.
    const Case cases[] = {
        {"overflow drops oldest",
         3,
         {{Op::Enq, 1}, {Op::Enq, 2}, {Op::Enq, 3}, {Op::Enq, 4}},
         {2, 3, 4},
         2,
         4},
        {"wrap after dequeues",
         4,
         {{Op::Enq, 1},
          {Op::Enq, 2},
          {Op::Enq, 3},
          {Op::Enq, 4},
          {Op::Deq, 1},
          {Op::Deq, 2},
          {Op::Enq, 5},
          {Op::Enq, 6}},
         {3, 4, 5, 6},
         3,
         6},
        {"then one more drops 3",
         4,
         {{Op::Enq, 1},
          {Op::Enq, 2},
          {Op::Enq, 3},
          {Op::Enq, 4},
          {Op::Deq, 1},
          {Op::Deq, 2},
          {Op::Enq, 5},
          {Op::Enq, 6},
          {Op::Enq, 7}},
         {4, 5, 6, 7},
         4,
         7},
        {"pop takes the newest", 5, {{Op::Enq, 1}, {Op::Enq, 2}, {Op::Enq, 3}, {Op::Pop, 3}}, {1, 2}, 1, 2},
        {"pop across the wrap",
         2,
         {{Op::Enq, 1}, {Op::Enq, 2}, {Op::Enq, 3}, {Op::Pop, 3}, {Op::Enq, 9}},
         {2, 9},
         2,
         9},
        {"empty after draining", 2, {{Op::Enq, 1}, {Op::Deq, 1}, {Op::Deq, 0}, {Op::Pop, 0}}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orn::BoundedQueue<int> q(c.bound);
        for (const Op& op : c.ops) {
            if (op.kind == Op::Enq)
                q.Enqueue(op.value);
            else if (op.kind == Op::Deq)
                EXPECT_EQ(q.Dequeue(), op.value);
            else
                EXPECT_EQ(q.Pop(), op.value);
        }
        EXPECT_EQ(Contents(q), c.contents);
        EXPECT_EQ(q.Size(), static_cast<int>(c.contents.size()));
        EXPECT_EQ(q.First(), c.first);
        EXPECT_EQ(q.Last(), c.last);
    }
}

TEST(BoundedQueueTest, IndexAndReverseOrder) {
    orn::BoundedQueue<int> q(3);
    for (int i = 1; i <= 5; ++i)
        q.Enqueue(i); // 3, 4, 5 with head in the middle of the ring
    EXPECT_EQ(q[0], 3);
    EXPECT_EQ(q[2], 5);
    // This is a slot of the ring and not a position in the queue: the newest element is at
    // position 2 but in slot 1.
    EXPECT_EQ(q.LastIndex(), 1); // slots hold 4, 5, 3 with the head at slot 2
    std::vector<int> rev;
    for (int x : q.Reversed())
        rev.push_back(x);
    EXPECT_EQ(rev, (std::vector<int>{5, 4, 3}));
    // Out of range gives the default value.
    for (int i : {-1, 3, 100})
        EXPECT_EQ(q[i], 0) << i;
}

TEST(BoundedQueueTest, EmptyQueueGivesDefaultsForObjectsAndVectors) {
    orn::BoundedQueue<std::string*> refs(4);
    EXPECT_EQ(refs.Dequeue(), nullptr);
    EXPECT_EQ(refs.Pop(), nullptr);
    EXPECT_EQ(refs.First(), nullptr);
    EXPECT_EQ(refs.Last(), nullptr);
    EXPECT_EQ(refs[0], nullptr);

    orn::BoundedQueue<eng::Vector3> points(128);
    EXPECT_EQ(points.Dequeue(), eng::Vector3::zero());
    // The Dequeue that found nothing must not have pushed the count below 0.
    EXPECT_EQ(points.Size(), 0);
    for (int i = 0; i < 129; ++i)
        points.Enqueue(eng::Vector3(static_cast<float>(i), 0, 0));
    EXPECT_EQ(points.Size(), 128);
    EXPECT_EQ(points.First().x, 1.0f); // the 129th point overwrote the oldest
}

TEST(BoundedQueueTest, WritingLast) {
    orn::BoundedQueue<int> q(3);
    q.SetLast(7); // empty: enqueues
    EXPECT_EQ(q.Size(), 1);
    EXPECT_EQ(q.Last(), 7);
    q.Enqueue(8);
    q.SetLast(9); // replaces the newest
    EXPECT_EQ(Contents(q), (std::vector<int>{7, 9}));
}

TEST(BoundedQueueTest, ClearEmptiesAndTheRingRestarts) {
    orn::BoundedQueue<int> q(3);
    for (int i = 1; i <= 4; ++i)
        q.Enqueue(i);
    q.Clear();
    EXPECT_EQ(q.Size(), 0);
    EXPECT_TRUE(Contents(q).empty());
    q.Enqueue(10);
    EXPECT_EQ(q.First(), 10);
    // Before the clear the newest element, 4, was in slot 0, so without a restart the 10 would
    // land in slot 1.
    EXPECT_EQ(q.LastIndex(), 0);
}

TEST(BoundedQueueTest, IterationSeesChangesMadeWhileIterating) {
    orn::BoundedQueue<int> q(8);
    q.Enqueue(1);
    q.Enqueue(2);
    std::vector<int> seen;
    // The end has to be checked against the live queue: 1 adds 3, 2 adds 4, 3 adds 5, and then
    // nothing more is added. The bound of 8 keeps elements from being dropped meanwhile.
    for (int x : q) {
        seen.push_back(x);
        if (x < 4) q.Enqueue(x + 2);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5}));

    // Shrinking during reverse iteration skips what was removed and stops at the oldest element.
    std::vector<int> rev;
    // Starts with 1 to 5. After 5 is seen, 5 and 4 are removed and 3 comes next; after 3, 3 and 2
    // are removed and 1 comes next; the last Pop then finds the queue empty.
    for (int x : q.Reversed()) {
        rev.push_back(x);
        q.Pop();
        q.Pop();
    }
    EXPECT_EQ(rev, (std::vector<int>{5, 3, 1}));
}

TEST(BoundedQueueTest, NonPositiveBoundHoldsNothing) {
    orn::BoundedQueue<int> q(0);
    q.Enqueue(1);
    // SetLast on an empty queue enqueues, and with a bound of 0 that must store nothing either.
    q.SetLast(2);
    EXPECT_EQ(q.Size(), 0);
    EXPECT_EQ(q.Dequeue(), 0);
    EXPECT_EQ(q[0], 0);
}

} // namespace
