#pragma once
// The framework's list-backed stack.
// - Peek and Pop on an empty stack give the default value (null for pointers) and change nothing.
// - Iteration runs bottom first, as the underlying list holds the elements.
// - Not thread-safe.
#include <utility>
#include <vector>

namespace orn {

template <typename T> class Stack {
public:
    using value_type = T;
    using const_iterator = typename std::vector<T>::const_iterator;

    void Push(T item) { items.push_back(std::move(item)); }
    T Peek() const { return items.empty() ? T{} : items.back(); }
    T Pop() {
        if (items.empty()) return T{};
        T top = std::move(items.back());
        items.pop_back();
        return top;
    }
    int Count() const { return static_cast<int>(items.size()); }
    void Clear() { items.clear(); }

    const_iterator begin() const { return items.begin(); }
    const_iterator end() const { return items.end(); }

private:
    std::vector<T> items;
};

} // namespace orn
