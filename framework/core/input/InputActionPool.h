#pragma once
// Fixed-size block pool behind the input records, so a steady input frame never touches the global heap.
// - Blocks are kept in per-size free lists and reused; memory goes back only at process exit.
// - Thread-safe (a record may be released by whoever holds it last); the lock is uncontended in practice.
// - MakeInputAction<T>(args...) is std::make_shared<T> drawn from the pool: one block holds the count and
//   the record.
#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace orn {

namespace input_pool {
// A block of at least `bytes`; large requests go to the global heap.
void* Allocate(std::size_t bytes);
void Deallocate(void* p, std::size_t bytes) noexcept;
// Blocks ever drawn from the heap for the pool (for tests and benchmarks).
std::size_t ReservedBlocks();
} // namespace input_pool

template <class T> struct InputPoolAllocator {
    using value_type = T;
    InputPoolAllocator() noexcept = default;
    template <class U> InputPoolAllocator(const InputPoolAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(input_pool::Allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { input_pool::Deallocate(p, n * sizeof(T)); }
    template <class U> bool operator==(const InputPoolAllocator<U>&) const noexcept { return true; }
};

template <class T, class... A> std::shared_ptr<T> MakeInputAction(A&&... args) {
    return std::allocate_shared<T>(InputPoolAllocator<T>(), std::forward<A>(args)...);
}

} // namespace orn
