/*
 * Builds the real download manager and the cache manager on top of it, and defines the App
 * accessors that hand the two slots back as those concrete types.
 */
#include "framework/res/files/ResAppFactory.h"

#include "framework/core/app/App.h"
#include "framework/res/files/CacheAssetMgr.h"
#include "framework/res/files/DownloadMgr.h"

namespace orn {

std::unique_ptr<IDownloadSlot> MakeDownloadSlot() {
    return std::make_unique<orn::DownloadMgr>();
}

std::unique_ptr<ICacheAssetSlot> MakeCacheAssetSlot(IDownloadSlot& dlMgr) {
    // CacheAssetMgr takes a concrete DownloadMgr, so any other slot ends in null here.
    auto* real = dynamic_cast<orn::DownloadMgr*>(&dlMgr);
    if (real == nullptr) return nullptr;
    return std::make_unique<orn::CacheAssetMgr>(*real);
}

orn::DownloadMgr& App::DLMgr() {
    return SlotAs<orn::DownloadMgr>(Require().GetDLMgr(), "DownloadMgr");
}

orn::CacheAssetMgr& App::CacheAssetMgr() {
    return SlotAs<orn::CacheAssetMgr>(Require().GetCacheAssetMgr(), "CacheAssetMgr");
}

} // namespace orn
