/*
 * Replaces the program's global operator new and delete so that heap use can be counted per
 * thread. The new forms defined here go through one of two helpers, which bump the calling
 * thread's counter and take memory from the C heap, so every delete form is a plain free.
 * Separately, one process-wide flag records that some benchmark failed; Fail sets it and Failed
 * reads it.
 */
#include "bench/support/AllocCounter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Per thread: a benchmark counts what the code it times allocates, not what worker threads of the managers it
// drives (downloads, database, sockets) happen to allocate meanwhile.
thread_local std::uint64_t t_allocations = 0;
std::atomic<bool> g_failed{false};

void* CountedAlloc(std::size_t size) {
    ++t_allocations;
    // malloc(0) may return null, which the next line would take for exhausted memory, so an empty
    // request asks for one byte.
    if (size == 0) size = 1;
    if (void* p = std::malloc(size)) return p;
    throw std::bad_alloc();
}

void* CountedAlignedAlloc(std::size_t size, std::align_val_t align) {
    ++t_allocations;
    const auto a = static_cast<std::size_t>(align);
    // aligned_alloc wants a size that is a multiple of the alignment: 40 bytes at alignment 32
    // give 71 / 32 * 32 = 64.
    std::size_t rounded = (size + a - 1) / a * a;
    if (rounded == 0) rounded = a;
    if (void* p = std::aligned_alloc(a, rounded)) return p;
    throw std::bad_alloc();
}
} // namespace

namespace orn_bench {
std::uint64_t Allocations() { return t_allocations; }

void Fail(benchmark::State& state, const char* why) {
    // Nothing clears the flag, so one failure marks the whole process.
    g_failed.store(true);
    state.SkipWithError(why);
}

bool Failed() { return g_failed.load(); }
} // namespace orn_bench

void* operator new(std::size_t size) { return CountedAlloc(size); }
void* operator new[](std::size_t size) { return CountedAlloc(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // An exception leaving a noexcept function would end the program, so bad_alloc becomes null
    // here; the attempt has already been counted.
    try {
        return CountedAlloc(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return CountedAlloc(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t a) { return CountedAlignedAlloc(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return CountedAlignedAlloc(size, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
