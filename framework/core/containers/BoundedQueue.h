#pragma once
// A fixed-size ring that keeps the most recent elements: when full, Enqueue drops the oldest.
// - Dequeue, Pop, First, Last and an index outside [0, Size) give the default value (null, zero vector).
// - Iteration (oldest to newest, or Reversed() newest to oldest) reads Size and the elements live at each
//   step, so changes made while iterating show up in it.
// - A bound of 0 or less holds nothing. Not thread-safe.
#include <algorithm>
#include <utility>
#include <vector>

namespace orn {

template <typename T> class BoundedQueue {
public:
    explicit BoundedQueue(int bound)
        : bound(bound > 0 ? bound : 0), queue(static_cast<std::size_t>(this->bound)) {}

    int Size() const { return size; }
    int Bound() const { return bound; }
    int LastIndex() const { return bound == 0 ? 0 : (headIndex + size - 1 + bound) % bound; }

    void Enqueue(T element) {
        if (bound == 0) return;
        const int target = (headIndex + size) % bound;
        if (size == bound) {
            headIndex = (headIndex + 1) % bound;
        } else {
            ++size;
        }
        queue[static_cast<std::size_t>(target)] = std::move(element);
    }

    T Dequeue() {
        if (size == 0) return T{};
        T item = std::move(queue[static_cast<std::size_t>(headIndex)]);
        headIndex = (headIndex + 1) % bound;
        --size;
        return item;
    }

    T Pop() {
        if (size == 0) return T{};
        T item = std::move(queue[static_cast<std::size_t>(LastIndex())]);
        --size;
        return item;
    }

    T First() const { return size == 0 ? T{} : queue[static_cast<std::size_t>(headIndex)]; }
    T Last() const { return size == 0 ? T{} : queue[static_cast<std::size_t>(LastIndex())]; }
    // Replaces the newest element, or enqueues when empty.
    void SetLast(T element) {
        if (size == 0) {
            Enqueue(std::move(element));
        } else {
            queue[static_cast<std::size_t>(LastIndex())] = std::move(element);
        }
    }

    // The element cursorIndex places after the oldest.
    T operator[](int cursorIndex) const {
        if (cursorIndex < 0 || cursorIndex >= size) return T{};
        return queue[static_cast<std::size_t>((cursorIndex + headIndex) % bound)];
    }

    // Also releases what the slots held.
    void Clear() {
        for (T& slot : queue)
            slot = T{};
        headIndex = 0;
        size = 0;
    }

    struct Sentinel {};

    class Enumerator {
    public:
        explicit Enumerator(const BoundedQueue* queue) : _queue(queue) {}
        T operator*() const { return (*_queue)[cursorIndex]; }
        Enumerator& operator++() {
            ++cursorIndex;
            return *this;
        }
        bool operator==(Sentinel) const { return cursorIndex >= _queue->Size(); }

    private:
        const BoundedQueue* _queue;
        int cursorIndex = 0;
    };

    class ReversedEnumerator {
    public:
        explicit ReversedEnumerator(const BoundedQueue* queue) : _queue(queue), cursorIndex(queue->Size()) {}
        T operator*() const { return (*_queue)[cursorIndex - 1]; }
        // Never steps above the live size, so elements removed meanwhile are skipped, not read as defaults.
        ReversedEnumerator& operator++() {
            cursorIndex = std::min(cursorIndex - 1, _queue->Size());
            return *this;
        }
        bool operator==(Sentinel) const { return cursorIndex <= 0; }

    private:
        const BoundedQueue* _queue;
        int cursorIndex;
    };

    struct ReversedRange {
        const BoundedQueue* queue;
        ReversedEnumerator begin() const { return ReversedEnumerator(queue); }
        Sentinel end() const { return {}; }
    };

    Enumerator begin() const { return Enumerator(this); }
    Sentinel end() const { return {}; }
    Enumerator GetEnumerator() const { return Enumerator(this); }
    ReversedRange Reversed() const { return ReversedRange{this}; }
    ReversedEnumerator GetReverseEnumerator() const { return ReversedEnumerator(this); }

private:
    int headIndex = 0;
    int size = 0;
    int bound;
    std::vector<T> queue;
};

} // namespace orn
