#pragma once
// The application's download and URL-cache slots filled with the real managers. A composition root that
// combines several libraries' factories derives from this one (or calls the Make*Slot functions).
// App::DLMgr() and App::CacheAssetMgr() are defined beside it.
#include <memory>

#include "framework/core/app/AppFactory.h"
#include "framework/core/app/AppSlots.h"

namespace orn {

std::unique_ptr<IDownloadSlot> MakeDownloadSlot();
// `dlMgr` must be the real download manager; with a null object the default cache slot is returned.
std::unique_ptr<ICacheAssetSlot> MakeCacheAssetSlot(IDownloadSlot& dlMgr);

class ResAppFactory : public AppFactory {
public:
    std::unique_ptr<IDownloadSlot> MakeDownloadMgr() override { return MakeDownloadSlot(); }
    std::unique_ptr<ICacheAssetSlot> MakeCacheAssetMgr(IDownloadSlot& dlMgr) override {
        return MakeCacheAssetSlot(dlMgr);
    }
};

} // namespace orn
