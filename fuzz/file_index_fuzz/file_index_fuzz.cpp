// Arbitrary text through the cache, package and server index merges (the input is cut into the three texts
// at its first two 0x1e bytes), then CacheFile of every name; every stored name must pass the name rule and
// every storage be one of the three.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "framework/core/log/Logger.h"
#include "framework/res/files/FileStatus.h"
#include "framework/res/files/ResFiles.h"

namespace {

void Check(const orn::FileStatusMgr& m) {
    for (const auto& files : {m.CacheFiles(), m.StreamFiles(), m.ServerFiles()}) {
        for (const auto& f : files) {
            if (!orn::IsSafeResName(f.name)) std::abort();
            if (m.FileStorage(f.name) != f.storage) std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        orn::Logger::Init(orn::Logger::LogLevel::None, orn::Logger::LogTraceType::None);
        return true;
    }();
    (void)quiet;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string_view parts[3];
    for (int i = 0; i < 2; ++i) {
        auto cut = text.find('\x1e');
        parts[i] = text.substr(0, cut);
        text = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
    }
    parts[2] = text;

    orn::FileStatusMgr m;
    m.LoadFromCache(parts[0]);
    m.LoadFromStream(parts[1]);
    m.LoadFromServer(parts[2]);
    Check(m);
    std::size_t total = m.CacheFiles().size() + m.StreamFiles().size() + m.ServerFiles().size();
    for (const auto& list : {m.StreamFiles(), m.ServerFiles()})
        for (const auto& f : list)
            m.CacheFile(f.name);
    Check(m);
    if (m.StreamFiles().size() + m.ServerFiles().size() != 0) std::abort();
    if (m.CacheFiles().size() != total) std::abort(); // nothing is ever removed
    m.LoadFromServer(parts[2]);
    Check(m);
    const std::string written = orn::FileStatusMgr::FormatCacheIndex(m.CacheFiles());
    orn::FileStatusMgr again;
    again.LoadFromCache(written);
    if (again.CacheFiles().size() != m.CacheFiles().size()) std::abort();
    return 0;
}
