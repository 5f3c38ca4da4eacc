#include "framework/core/input/InputActionPool.h"

#include <atomic>
#include <mutex>

#include <sanitizer/asan_interface.h>

namespace orn::input_pool {

namespace {

constexpr std::size_t kGrain = 16;
constexpr std::size_t kClasses = 16; // blocks of 16 .. 256 bytes
constexpr std::size_t kBlocksPerChunk = 64;

struct FreeBlock {
    FreeBlock* next;
};

// Under the address checker a block on the free list is poisoned past its link, so a record used after its
// release is still reported.
void Poison(void* b, std::size_t size) {
    ASAN_POISON_MEMORY_REGION(static_cast<unsigned char*>(b) + sizeof(FreeBlock), size - sizeof(FreeBlock));
}
void Unpoison(void* b, std::size_t size) {
    (void)b;
    (void)size;
    ASAN_UNPOISON_MEMORY_REGION(b, size);
}

struct Pool {
    std::mutex mutex;
    FreeBlock* free[kClasses] = {};
    std::atomic<std::size_t> reserved{0};
};

// Never destroyed: records may outlive every static destructor.
Pool& ThePool() {
    static Pool* pool = new Pool();
    return *pool;
}

std::size_t ClassOf(std::size_t bytes) {
    return (bytes + kGrain - 1) / kGrain - 1;
}

} // namespace

void* Allocate(std::size_t bytes) {
    if (bytes == 0) bytes = 1;
    const std::size_t c = ClassOf(bytes);
    if (c >= kClasses) return ::operator new(bytes);
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    if (pool.free[c] == nullptr) {
        const std::size_t size = (c + 1) * kGrain;
        // A chunk is carved once and its blocks live on the free list for good.
        auto* chunk = static_cast<unsigned char*>(::operator new(size* kBlocksPerChunk));
        for (std::size_t i = 0; i < kBlocksPerChunk; ++i) {
            auto* b = reinterpret_cast<FreeBlock*>(chunk + i * size);
            b->next = pool.free[c];
            pool.free[c] = b;
            Poison(b, size);
        }
        pool.reserved.fetch_add(kBlocksPerChunk, std::memory_order_relaxed);
    }
    FreeBlock* b = pool.free[c];
    pool.free[c] = b->next;
    Unpoison(b, (c + 1) * kGrain);
    return b;
}

void Deallocate(void* p, std::size_t bytes) noexcept {
    if (p == nullptr) return;
    if (bytes == 0) bytes = 1;
    const std::size_t c = ClassOf(bytes);
    if (c >= kClasses) {
        ::operator delete(p);
        return;
    }
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    auto* b = static_cast<FreeBlock*>(p);
    b->next = pool.free[c];
    pool.free[c] = b;
    Poison(b, (c + 1) * kGrain);
}

std::size_t ReservedBlocks() {
    return ThePool().reserved.load(std::memory_order_relaxed);
}

} // namespace orn::input_pool
