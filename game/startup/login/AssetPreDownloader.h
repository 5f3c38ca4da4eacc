#pragma once
// Before the log-in: fetches every file the file index places on the update server and downloads into the
// URL cache every image the "/auth/init" reply lists, counting bytes for the download step's bar.
// - Main thread only; see AssetPreTracker. An image's size is taken from its name ("<name>-<bytes>.<ext>").
#include <string>
#include <vector>

#include "game/startup/login/AssetPreTracker.h"

namespace orn {
struct CacheAssetStatus;
}

namespace skarn {

class AssetPreDownloader : public AssetPreTracker {
public:
    using PreDownloadStatus = AssetPreStatus;

    explicit AssetPreDownloader(orn::ResMgr* res = nullptr, orn::CacheAssetMgr* cache = nullptr);

    void Start(const std::vector<std::string>& preloadImages);
    // Completion of one image; status 0 means success.
    void OnDownloadImg(const std::string& url, const orn::CacheAssetStatus& st);
    const std::vector<PreDownloadStatus>& PreDownloadStatusList() const { return Records(); }

    // The image's size in bytes from its URL, or -1 when the name does not give one.
    static std::int64_t ImageSize(const std::string& url);
};

} // namespace skarn
