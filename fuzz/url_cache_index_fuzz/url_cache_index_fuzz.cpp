// Arbitrary "cache.md5" text: reading must not fail, and every entry must have a non-empty URL without line
// or field separators and a cache file name that passes the name rule.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "framework/core/log/Logger.h"
#include "framework/res/files/CacheAssetMgr.h"
#include "framework/res/files/ResFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        orn::Logger::Init(orn::Logger::LogLevel::None, orn::Logger::LogTraceType::None);
        return true;
    }();
    (void)quiet;
    static orn::DownloadMgr dl;
    orn::CacheAssetMgr cache(dl);
    cache.LoadIndexText(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const auto& [url, info] : cache.Entries()) {
        if (url.empty() || url != info.url) std::abort();
        if (url.find_first_of("\t\n") != std::string::npos) std::abort();
        const std::string file = cache.GetCacheFile(url);
        const auto slash = file.rfind('/');
        if (!orn::IsSafeResName(slash == std::string::npos ? file : file.substr(slash + 1))) std::abort();
        if (!cache.IsLocalCached(url)) std::abort();
    }
    return 0;
}
