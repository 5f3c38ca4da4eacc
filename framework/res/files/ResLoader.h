#pragma once
// Turns a resource name into a local path: the cached copy, the copy inside the installed package, or a
// fetch first (package extraction and zlib inflation on the calling thread, or a server download through
// the download manager).
// - Main thread: every call and every callback (download completions reach it from DownloadMgr.Update).
// - Names follow the resource-name rule (IsSafeResName); any other name is refused with ST_ILLEAGAL_NAME.
// - Checks: a server download is verified against a 32-hex-digit index checksum (4 and deleted on a
//   mismatch); copies are capped at the index length (256 MiB without one); ZIP read failures give 3,
//   inflation failures and the cap 5, and never leave a partial file.
// - A failed RefreshFileStatus reports -1 to its callback and leaves the loader ready.
// - Caching a file marks the cache index dirty; Update (once per frame, from the resource manager) and
//   Shutdown write it whole (temporary file, then rename), so a first start does not rewrite it per file.
//   While files are still loading, Update writes it at most every INDEX_WRITE_INTERVAL_NS of frame time;
//   once none is loading, in the next Update.
#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/containers/OrderedMap.h"
#include "framework/res/files/DownloadMgr.h"
#include "framework/res/files/FileStatus.h"
#include "framework/res/files/ResFiles.h"

namespace orn {

struct ResLoaderConfig {
    std::string cache_folder;
    std::string stream_res_url;
    std::string ota_res_server_url;
    std::string config_index_file;
    bool enable_ota = false;
    bool cache_stream_res = false;
    std::int32_t stream_task_limit = 2;
};

enum ResLoaderStatus : std::int32_t {
    ST_READY = 0,
    ST_PREPARE = 1,
    ST_NOT_START = 2,
    ST_ERROR_DOWNLOAD_INDEX_FAILED = -1,
    ST_ERROR_DOWNLOAD_INDEX_CANCELLED = -2,
    ST_ERROR_OTA_SERVER_INVALID = -3,
    ST_ERROR_CONF_INVALID = -4,
};

struct ResLoadStatus {
    static constexpr std::int32_t ST_OK = 0;
    static constexpr std::int32_t ST_RESLOADER_NOT_READY = 1;
    static constexpr std::int32_t ST_UNKNOWN_RES = 2;
    static constexpr std::int32_t ST_RES_NOT_EXIST = 3;
    static constexpr std::int32_t ST_DOWNLOAD_ERROR = 4;
    static constexpr std::int32_t ST_UNCOMPRESS_ERROR = 5;
    static constexpr std::int32_t ST_ILLEAGAL_NAME = 6;

    std::int32_t status = ST_OK;
    std::int32_t resloaderStatus = 0;
    std::string res_path;
};

using ResLoadCallback = std::function<void(const std::string& name, const ResLoadStatus& status)>;
// The reader is valid only during the call; null unless the code is 0.
using LoadStreamCallback =
    std::function<void(const std::string& name, std::istream* reader, std::int32_t code)>;

class ResLoader {
public:
    static constexpr std::size_t BUF_SIZE = 4194304;
    static constexpr std::int64_t INDEX_WRITE_INTERVAL_NS = 2'000'000'000;

    explicit ResLoader(DownloadMgr& downloader);
    ~ResLoader();
    ResLoader(const ResLoader&) = delete;
    ResLoader& operator=(const ResLoader&) = delete;

    void Start() { status_ = ST_NOT_START; }
    void Prepare(const ResLoaderConfig* config);
    // Writes the cache index when files were cached since the last write: once per frame at most, and
    // while files are loading once per INDEX_WRITE_INTERVAL_NS.
    void Update();
    void Shutdown() { SaveLocalIndexFile(); }

    void LoadRes(const std::string& name, ResLoadCallback callback, DownloadType type = DownloadType::Stream);
    void LoadStreamRes(const std::string& name, LoadStreamCallback callback, bool compressed);
    void LoadOtaRes(const std::string& name, DownloadFinishCallback callback, DownloadType type,
                    bool compressed);
    void RefreshFileStatus(std::function<void(int)> callback);

    std::string GetResPath(std::string_view name) const;
    bool IsResCached(std::string_view name) const { return IsReady() && fsMgr_.FileInCache(name); }
    bool IsResExists(std::string_view name) const { return fsMgr_.IsFileExists(name); }
    std::string ResPosition(std::string_view name) const { return IsReady() ? fsMgr_.FileStorage(name) : ""; }
    float GetLoadProgress(std::string_view name) const;
    int SetMaxDownloadThreads(int n);

    std::string GetCacheUrl(std::string_view name) const { return orn::JoinPath(CacheFolder, name); }
    std::string GetStreamUrl(std::string_view name) const { return orn::JoinPath(StreamResUrl, name); }
    std::string GetOtaUrl(std::string_view name) const { return orn::JoinPath(OtaServer, name); }
    std::string GetTempUrl(std::string_view name) const;

    // Copies one package entry ("jar:file://<zip>!/<entry>") to a file; true on success.
    bool ExtractFileFromJar(const std::string& url, const std::string& outPath);
    void LoadCacheIndex();
    void SaveLocalIndexFile();

    std::int32_t Status() const { return status_; }
    bool IsReady() const { return status_ == ST_READY; }
    bool IsError() const { return status_ < 0; }
    DownloadMgr& Downloader() const { return downloader_; }
    const FileStatusMgr& FsMgr() const { return fsMgr_; }
    FileStatusMgr& MutableFsMgr() { return fsMgr_; }
    int StreamTaskList() const { return streamTaskList_; }

    std::string StreamResUrl;
    std::string OtaServer;
    std::string CacheFolder;
    std::string ConfIdxFile;
    bool CacheStreamRes = false;
    bool EnableOta = false;

    // Result codes of ExtractEntry: 0, or ST_RES_NOT_EXIST, or ST_UNCOMPRESS_ERROR.
    std::int32_t ExtractEntry(const std::string& url, const std::string& outPath, bool inflate,
                              std::int64_t cap);

private:
    void AddTask(const std::string& name, ResLoadCallback callback, DownloadType type, bool compressed);
    void FetchStreamRes(const std::string& name);
    void OnDownloadRes(const std::string& url, const DownloadStatus& status);
    void OnDownloadIndexFinish(const DownloadStatus& status, bool refresh);
    void Finish(const std::string& name, const ResLoadStatus& result);
    static void Call(const ResLoadCallback& cb, const std::string& name, const ResLoadStatus& st);

    DownloadMgr& downloader_;
    FileStatusMgr fsMgr_;
    std::int32_t status_ = ST_READY;
    int streamTaskList_ = 2;
    std::mutex indexSyncRoot;
    std::atomic<bool> indexDirty_{false};
    bool indexWriteTimed_ = false; // the last write has a frame time
    std::int64_t indexWrittenNs_ = 0; // frame time of the last write
    std::mutex loadSyncRoot;
    OrderedMap<std::string, std::vector<ResLoadCallback>> loadingDic;
};

} // namespace orn
