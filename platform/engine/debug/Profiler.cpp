/*
 * Reads the memory use of the process from the C allocator and from /proc/self/statm, whose page
 * counts are turned into bytes.
 */
#include "platform/engine/debug/Profiler.h"

#include <malloc.h>
#include <unistd.h>

#include <fstream>

namespace eng {

namespace {

// Field `index` of /proc/self/statm, in bytes.
std::int64_t Statm(int index) {
    std::ifstream in("/proc/self/statm");
    std::int64_t v = 0;
    // Fields are read in order and the last one is kept: index 1 reads two numbers and returns the
    // second.
    for (int i = 0; i <= index; ++i) {
        if (!(in >> v)) return 0;
    }
    long page = ::sysconf(_SC_PAGESIZE);
    return page > 0 ? v * page : 0;
}

} // namespace

std::int64_t Profiler::GetTotalAllocatedMemory() {
    struct mallinfo2 mi = ::mallinfo2();
    return static_cast<std::int64_t>(mi.uordblks + mi.hblkhd);
}

std::int64_t Profiler::GetTotalReservedMemory() { return Statm(1); }
std::int64_t Profiler::GetVirtualMemory() { return Statm(0); }

} // namespace eng
