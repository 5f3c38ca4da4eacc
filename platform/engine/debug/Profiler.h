#pragma once
// Memory figures of the process, in bytes: allocated and reserved heap from the C allocator (mallinfo2) and
// the kernel's per-process figures (/proc/self/statm). There is no managed heap: its figures read 0.
// - Any thread; a figure that cannot be read is 0.
#include <cstdint>

namespace eng {

class Profiler {
public:
    // Bytes handed out by the allocator (small and mapped blocks).
    static std::int64_t GetTotalAllocatedMemory();
    // Resident bytes of the process (statm's resident pages times the page size).
    static std::int64_t GetTotalReservedMemory();
    // The whole mapped size of the process (statm's size pages times the page size).
    static std::int64_t GetVirtualMemory();
    static std::int64_t GetMonoHeapSize() { return 0; }
    static std::int64_t GetMonoUsedSize() { return 0; }
};

} // namespace eng
