#pragma once
// A fixed-capacity ring that refuses new elements when full.
// - Enqueue on a full queue returns false and changes nothing.
// - Dequeue and Peek on an empty queue return the default value and change nothing.
// - Not thread-safe.
#include <utility>
#include <vector>

namespace orn {

template <typename T> class CircularQueue {
public:
    explicit CircularQueue(int capability)
        : capability(capability > 0 ? capability : 0), queue(static_cast<std::size_t>(this->capability)) {}

    int Capability() const { return capability; }
    int Count() const { return count; }
    bool IsEmpty() const { return count == 0; }
    bool IsFull() const { return count == capability; }

    bool Enqueue(T element) {
        if (IsFull()) return false;
        queue[static_cast<std::size_t>(tail)] = std::move(element);
        tail = (tail + 1) % capability;
        ++count;
        return true;
    }

    T Dequeue() {
        if (IsEmpty()) return T{};
        // Moving out releases what the slot held.
        T item = std::move(queue[static_cast<std::size_t>(head)]);
        queue[static_cast<std::size_t>(head)] = T{};
        head = (head + 1) % capability;
        --count;
        return item;
    }

    T Peek() const { return IsEmpty() ? T{} : queue[static_cast<std::size_t>(head)]; }

    // Also releases what the slots held.
    void Clear() {
        for (T& slot : queue)
            slot = T{};
        count = 0;
        head = 0;
        tail = 0;
    }

private:
    int capability;
    int count = 0;
    int head = 0;
    int tail = 0;
    std::vector<T> queue;
};

} // namespace orn
