#pragma once
// The URL asset cache: the bytes behind an http(s) URL, downloaded once into a cache folder and listed in an
// index file ("cache.md5", lines "url\t<md5>|false"), so that later requests and later runs read the disk.
// - Main thread only; callbacks run inside GetAsset (cached) or inside Update (downloaded), never under a
// lock.
// - New files are named "u" + MD5 of the whole URL + the last segment's extension; index lines of the older
//   layout (file under the last URL segment) are still served. A file whose MD5 no longer matches the index
//   is downloaded again.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/app/AppSlots.h"
#include "framework/core/containers/OrderedMap.h"
#include "framework/res/files/DownloadMgr.h"

namespace orn {

struct CacheAssetMgrConfig {
    std::string cache_folder;
    std::string cache_index_file;
};

struct CacheAssetStatus {
    static constexpr std::int32_t ST_OK = 0;
    static constexpr std::int32_t ST_CANCEL = -1;
    static constexpr std::int32_t ST_ERROR = -2;

    std::int32_t status = ST_OK;
    std::string filePath;
    std::optional<std::vector<std::uint8_t>> result;
};

using CacheAssetCallback = std::function<void(const std::string& url, const CacheAssetStatus& status)>;

class CacheAssetMgr : public ICacheAssetSlot {
public:
    struct CacheInfo {
        std::string url;
        std::string hash;
        bool compressed = false;
    };

    explicit CacheAssetMgr(DownloadMgr& dlMgr);
    ~CacheAssetMgr() override;

    void Prepare(const CacheAssetMgrConfig& config);
    void Start() {}
    void Update() override;
    void Shutdown() { SaveIndexFile(); }

    void GetAsset(const std::string& url, CacheAssetCallback callback);
    void ForceDownload(const std::string& url, CacheAssetCallback callback);
    bool IsLocalCached(const std::string& url) const { return cacheInfo.contains(url); }
    float GetDownloadProgress(const std::string& url) const;
    static bool IsValidUrl(const std::string& url);
    // The file a new download of the URL is written to.
    std::string GetCacheFile(const std::string& url) const;
    // The existing file serving the URL (new layout first, then the last segment), or "".
    std::string FindCacheFile(const std::string& url) const;
    static std::string GetFileName(const std::string& url);
    static std::optional<std::vector<std::uint8_t>> LoadFromCache(const std::string& path);
    static std::string GetMd5Hash(const std::vector<std::uint8_t>& bytes);
    void LoadIndexFile();
    void SaveIndexFile() override;
    // Parses index text into the table (used by LoadIndexFile).
    void LoadIndexText(std::string_view text);

    const std::string& CacheFolder() const { return cacheFolder; }
    const OrderedMap<std::string, CacheInfo>& Entries() const { return cacheInfo; }

private:
    struct LoadingInfo {
        std::string url;
        std::string status = "loading";
        std::int32_t dlStatus = 0;
        std::optional<std::vector<std::uint8_t>> data;
        std::string hash;
        std::vector<CacheAssetCallback> cbList;
    };
    void OnDownloadAsset(const std::string& url, const DownloadStatus& status);

    DownloadMgr& dlMgr;
    std::string cacheFolder;
    std::string cacheIndexFile;
    OrderedMap<std::string, CacheInfo> cacheInfo;
    OrderedMap<std::string, LoadingInfo> loadingMap;
    std::mutex mutex;
};

} // namespace orn
