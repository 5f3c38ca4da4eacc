/*
 * Turns a resource name into a path or URL the caller can open, fetching the file first where
 * needed. Prepare fills fsMgr_ from the cached index, the packaged index and, with OTA on, the
 * server's index, after which the loader is ready. LoadRes answers at once or queues the callback
 * in loadingDic; the extraction or download then ends in Finish, which answers all callbacks
 * queued under that name. Fetched files are recorded in fsMgr_ and mark the index dirty, and
 * Update writes it out later. loadSyncRoot guards loadingDic, and indexSyncRoot the writing of the
 * index file.
 */
#include "framework/res/files/ResLoader.h"

#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "framework/core/log/Logger.h"
#include "platform/engine/app/Paths.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/time/Time.h"

namespace orn {

ResLoader::ResLoader(DownloadMgr& downloader) : downloader_(downloader) {}
ResLoader::~ResLoader() = default;

std::string ResLoader::GetTempUrl(std::string_view name) const {
    return orn::JoinPath(eng::Paths::temporaryCachePath(), name);
}

// A throwing callback is logged here so that the others waiting in Finish still get their answer.
void ResLoader::Call(const ResLoadCallback& cb, const std::string& name, const ResLoadStatus& st) {
    try {
        cb(name, st);
    } catch (const std::exception& ex) {
        Logger::LogException(ex);
    }
}

void ResLoader::Prepare(const ResLoaderConfig* config) {
    if (config == nullptr) {
        Logger::LogError("res load config is null");
        status_ = ST_ERROR_CONF_INVALID;
        return;
    }
    EnableOta = config->enable_ota;
    OtaServer = config->ota_res_server_url;
    if (EnableOta && OtaServer.empty()) {
        Logger::LogError("ota server invalid:{0}", OtaServer);
        status_ = ST_ERROR_OTA_SERVER_INVALID;
        return;
    }
    if (!config->stream_res_url.empty()) {
        StreamResUrl = config->stream_res_url;
    } else {
        const std::string& pkg = eng::Paths::packageArchivePath();
        if (pkg.find('!') != std::string::npos)
            Logger::LogError("package path must not contain '!': {0}", pkg);
        StreamResUrl = orn::JoinPath("jar:file://" + pkg + "!/assets/", "res");
    }
    CacheFolder = config->cache_folder.empty() ? orn::JoinPath(eng::Paths::persistentDataPath(), "res")
                                               : config->cache_folder;
    std::error_code ec;
    std::filesystem::create_directories(CacheFolder, ec);
    ConfIdxFile = config->config_index_file.empty() ? "index.txt" : config->config_index_file;
    CacheStreamRes = config->cache_stream_res;
    streamTaskList_ = config->stream_task_limit == 0 ? 2 : config->stream_task_limit;
    downloader_.SetWorkerLimit(streamTaskList_);

    LoadCacheIndex();

    // ExtractEntry can only write to a file, so the packaged index takes a detour through the
    // temporary folder. If it cannot be extracted or read, preparation goes on without it.
    const std::string tmp = GetTempUrl(ConfIdxFile);
    if (!ExtractFileFromJar(GetStreamUrl(ConfIdxFile), tmp)) {
        Logger::LogError("extract file from jar failed:{0}", ConfIdxFile);
    } else {
        std::string text;
        if (ReadWholeFile(tmp, text)) {
            fsMgr_.LoadFromStream(text);
            Logger::LogMsg("load streaming index finished");
        }
        RemoveFile(tmp);
    }

    if (EnableOta) {
        // Set before the request, because the completion sets the final status and an assignment
        // after it would overwrite that. The lambda holds `this`, so the loader must outlive any
        // completion still to come.
        status_ = ST_PREPARE;
        downloader_.Download(
            CacheFolder, GetOtaUrl(ConfIdxFile),
            [this](const std::string&, const DownloadStatus& st) { OnDownloadIndexFinish(st, false); },
            DownloadType::NonStream, false);
    } else {
        status_ = ST_READY;
    }
}

// Takes the outcome of the first index download and of later refreshes. A failed first download
// puts the loader in an error state; a failed refresh leaves status_ alone, so a ready loader goes
// on with the index it has.
void ResLoader::OnDownloadIndexFinish(const DownloadStatus& st, bool refresh) {
    if (st.status == DownloadStatus::ST_ERROR) {
        Logger::LogError("download index failed");
        if (!refresh) status_ = ST_ERROR_DOWNLOAD_INDEX_FAILED;
    } else if (st.status == DownloadStatus::ST_CANCEL) {
        Logger::LogError("download index cancelled");
        if (!refresh) status_ = ST_ERROR_DOWNLOAD_INDEX_CANCELLED;
    } else {
        if (st.result) {
            fsMgr_.LoadFromServer(
                std::string_view(reinterpret_cast<const char*>(st.result->data()), st.result->size()));
        }
        status_ = ST_READY;
    }
    Logger::LogMsg("load remote index finished");
}

// Fetches the server index again. The first request applies it through OnDownloadIndexFinish; the
// second, for the same URL, tells the caller 0 on success and -1 otherwise.
void ResLoader::RefreshFileStatus(std::function<void(int)> callback) {
    if (!EnableOta || OtaServer.empty()) {
        Logger::LogError("download index failed");
        if (callback) callback(-1);
        return;
    }
    const std::string url = GetOtaUrl(ConfIdxFile);
    downloader_.Download(
        CacheFolder, url,
        [this](const std::string&, const DownloadStatus& st) { OnDownloadIndexFinish(st, true); },
        DownloadType::NonStream, false);
    if (callback) {
        downloader_.Download(
            CacheFolder, url,
            [callback = std::move(callback)](const std::string&, const DownloadStatus& st) {
                callback(st.status == DownloadStatus::ST_OK ? 0 : -1);
            },
            DownloadType::NonStream, false);
    }
}

void ResLoader::LoadRes(const std::string& name, ResLoadCallback callback, DownloadType type) {
    if (!callback) return;
    ResLoadStatus st;
    // The name becomes part of file paths and URLs below, so it is checked before anything else
    // uses it.
    if (!IsSafeResName(name)) {
        st.status = ResLoadStatus::ST_ILLEAGAL_NAME;
        Call(callback, name, st);
        return;
    }
    if (status_ != ST_READY) {
        st.status = ResLoadStatus::ST_RESLOADER_NOT_READY;
        st.resloaderStatus = status_;
        Call(callback, name, st);
        return;
    }
    const FileStatus fs = fsMgr_.GetFileStatus(name);
    if (fs.name.empty() && fs.storage.empty()) {
        st.status = ResLoadStatus::ST_UNKNOWN_RES;
        Call(callback, name, st);
        return;
    }
    if (fs.storage == FileStatusMgr::CACHE) {
        st.res_path = GetCacheUrl(name);
        Call(callback, name, st);
        return;
    }
    // An uncompressed packaged file can be read in place, so its package URL is enough. A
    // compressed one has to be extracted whatever CacheStreamRes says, and with CacheStreamRes set
    // the plain ones are copied out as well.
    if (fs.storage == FileStatusMgr::STREAM && !fs.compressed && !CacheStreamRes) {
        st.res_path = GetStreamUrl(name);
        Call(callback, name, st);
        return;
    }
    AddTask(name, std::move(callback), type, fs.compressed);
}

void ResLoader::AddTask(const std::string& name, ResLoadCallback callback, DownloadType type,
                        bool compressed) {
    {
        // Queued before the fetch starts: a completion takes whatever is in the list, so a
        // callback added after it would be left waiting.
        std::lock_guard<std::mutex> lk(loadSyncRoot);
        loadingDic[name].push_back(std::move(callback));
    }
    const FileStatus fs = fsMgr_.GetFileStatus(name);
    if (fs.storage == FileStatusMgr::SERVER) {
        Logger::LogMsg("fetch server res: {0}", name);
        DownloadOptions opts;
        opts.maxBytes = fs.length > 0 ? fs.length : 0;
        opts.md5 = fsMgr_.ServerChecksum(name);
        downloader_.Download(
            CacheFolder, GetOtaUrl(name),
            [this](const std::string& url, const DownloadStatus& st) { OnDownloadRes(url, st); }, type,
            compressed, opts);
    } else if (fs.storage == FileStatusMgr::STREAM) {
        Logger::LogMsg("fetch stream res: {0}", name);
        FetchStreamRes(name);
    } else {
        Logger::LogError("illeagal cache task");
        ResLoadStatus st;
        st.status = ResLoadStatus::ST_UNKNOWN_RES;
        Finish(name, st);
    }
}

void ResLoader::FetchStreamRes(const std::string& name) {
    const FileStatus fs = fsMgr_.GetFileStatus(name);
    // The cap counts inflated bytes, so for a compressed file the index length is the limit: with
    // a length of 1000, an entry that inflates to 1001 bytes ends in ST_UNCOMPRESS_ERROR.
    const std::int64_t cap = fs.compressed && fs.length > 0 ? fs.length : MAX_FILE_BYTES;
    const std::int32_t rc = ExtractEntry(GetStreamUrl(name), GetCacheUrl(name), fs.compressed, cap);
    ResLoadStatus st;
    if (rc != 0) {
        Logger::LogError("extract file from jar failed");
        st.status = rc;
        Finish(name, st);
        return;
    }
    fsMgr_.CacheFile(name);
    // Marked after the file is recorded. SaveLocalIndexFile clears the mark before it reads the
    // records; with these two lines swapped, a save in between could clear the mark and still miss
    // the file.
    indexDirty_ = true;
    st.res_path = GetCacheUrl(name);
    Finish(name, st);
}

void ResLoader::OnDownloadRes(const std::string& url, const DownloadStatus& status) {
    // Works because a checked name has no '/', '?' or '#' that could cut it short; loadingDic is
    // keyed by that name.
    const std::string name = LastUrlSegment(url);
    ResLoadStatus st;
    if (status.status != DownloadStatus::ST_OK) {
        if (status.error) Logger::LogError("download res failed:{0},{1}", name, status.error->FullText());
        st.status = ResLoadStatus::ST_DOWNLOAD_ERROR;
        Finish(name, st);
        return;
    }
    {
        // The lock ends with this block, because Finish takes the same mutex.
        std::lock_guard<std::mutex> lk(loadSyncRoot);
        if (!loadingDic.contains(name)) return; // an earlier completion of the merged download answered them
    }
    fsMgr_.CacheFile(name);
    indexDirty_ = true;
    st.res_path = GetCacheUrl(name);
    Finish(name, st);
}

void ResLoader::Finish(const std::string& name, const ResLoadStatus& result) {
    std::vector<ResLoadCallback> cbs;
    {
        std::lock_guard<std::mutex> lk(loadSyncRoot);
        auto* list = loadingDic.try_get(name);
        if (list == nullptr) return;
        // The list is moved out and its entry erased under the lock, then the callbacks run
        // without it. A callback may therefore call LoadRes again: it neither deadlocks nor joins
        // the list being answered, but starts a new one.
        cbs = std::move(*list);
        loadingDic.erase(name);
    }
    for (const auto& cb : cbs)
        Call(cb, name, result);
}

// Copies one package entry to outPath and returns 0 or a ResLoadStatus code. libzip undoes the
// archive's own compression while reading; `inflate` concerns a further zlib layer inside the
// entry's bytes.
std::int32_t ResLoader::ExtractEntry(const std::string& url, const std::string& outPath, bool inflate,
                                     std::int64_t cap) {
    static constexpr std::string_view kPrefix = "jar:file://";
    std::string_view rest(url);
    std::size_t bang = std::string_view::npos;
    bool valid = rest.substr(0, kPrefix.size()) == kPrefix;
    if (valid) {
        rest.remove_prefix(kPrefix.size());
        bang = rest.find('!');
        valid = bang != std::string_view::npos && rest.find('!', bang + 1) == std::string_view::npos;
    }
    if (!valid) {
        Logger::LogError("invalid url to get res from jar:{0}", url);
        return ResLoadStatus::ST_RES_NOT_EXIST;
    }
    const std::string zipPath(rest.substr(0, bang));
    std::string entry(rest.substr(bang + 1));
    // Entry names in the archive have no leading slash: "/assets/res/a" is looked up as
    // "assets/res/a".
    if (!entry.empty() && entry.front() == '/') entry.erase(0, 1);

    int err = 0;
    zip_t* z = zip_open(zipPath.c_str(), ZIP_RDONLY, &err);
    if (z == nullptr) {
        Logger::LogError("cannot open package:{0}", zipPath);
        return ResLoadStatus::ST_RES_NOT_EXIST;
    }
    const zip_int64_t idx = zip_name_locate(z, entry.c_str(), 0);
    zip_file_t* zf = idx < 0 ? nullptr : zip_fopen_index(z, static_cast<zip_uint64_t>(idx), 0);
    if (zf == nullptr) {
        Logger::LogError("unknown entry:{0}", entry);
        zip_close(z);
        return ResLoadStatus::ST_RES_NOT_EXIST;
    }
    std::int32_t rc = 0;
    FileSink sink;
    // Nobody checks an extracted file's MD5: hashing every byte would only slow the extraction down.
    FileSink::Result r = sink.Open(outPath, inflate, cap, false);
    if (r != FileSink::OK) rc = ResLoadStatus::ST_RES_NOT_EXIST;
    std::vector<char> buf(rc == 0 ? BUF_SIZE : 0);
    while (rc == 0) {
        const zip_int64_t n = zip_fread(zf, buf.data(), buf.size());
        if (n < 0) {
            Logger::LogError("read package entry failed:{0}", entry);
            rc = ResLoadStatus::ST_RES_NOT_EXIST;
            break;
        }
        if (n == 0) break;
        r = sink.Write(buf.data(), static_cast<std::size_t>(n));
        // Only a write error is reported as ST_RES_NOT_EXIST; a bad stream and an exceeded cap
        // both become ST_UNCOMPRESS_ERROR.
        if (r != FileSink::OK)
            rc = r == FileSink::WRITE_ERROR ? ResLoadStatus::ST_RES_NOT_EXIST
                                            : ResLoadStatus::ST_UNCOMPRESS_ERROR;
    }
    if (rc == 0) {
        // Finish is where a zlib stream that stops too early shows up. It removes the partial file
        // itself on failure, so only the other branch needs Abort.
        r = sink.Finish();
        if (r != FileSink::OK)
            rc = r == FileSink::WRITE_ERROR ? ResLoadStatus::ST_RES_NOT_EXIST
                                            : ResLoadStatus::ST_UNCOMPRESS_ERROR;
    } else {
        sink.Abort();
    }
    if (rc == ResLoadStatus::ST_UNCOMPRESS_ERROR)
        Logger::LogError("uncompress package entry failed:{0},{1}", entry, FileSink::Describe(r));
    zip_fclose(zf);
    zip_close(z);
    return rc;
}

bool ResLoader::ExtractFileFromJar(const std::string& url, const std::string& outPath) {
    return ExtractEntry(url, outPath, false, MAX_FILE_BYTES) == 0;
}

void ResLoader::LoadStreamRes(const std::string& name, LoadStreamCallback callback, bool /*compressed*/) {
    if (!callback) return;
    if (!IsSafeResName(name)) {
        callback(name, nullptr, ResLoadStatus::ST_ILLEAGAL_NAME);
        return;
    }
    if (status_ != ST_READY) {
        callback(name, nullptr, ResLoadStatus::ST_RESLOADER_NOT_READY);
        return;
    }
    // Reads the packaged copy through a temporary file, whatever the cache holds. The reader lives
    // on this stack, so the callback must not keep the pointer.
    const std::string tmp = GetTempUrl(name);
    std::string text;
    if (!ExtractFileFromJar(GetStreamUrl(name), tmp) || !ReadWholeFile(tmp, text)) {
        RemoveFile(tmp);
        callback(name, nullptr, ResLoadStatus::ST_RES_NOT_EXIST);
        return;
    }
    RemoveFile(tmp);
    std::istringstream reader(std::move(text));
    callback(name, &reader, 0);
}

// Hands the download straight to the caller's callback: loadingDic is not involved, and neither
// the file status nor the index is updated here.
void ResLoader::LoadOtaRes(const std::string& name, DownloadFinishCallback callback, DownloadType type,
                           bool compressed) {
    if (!callback) return;
    if (!IsSafeResName(name) || !EnableOta || status_ != ST_READY) {
        DownloadStatus st;
        st.status = DownloadStatus::ST_ERROR;
        callback(name, st);
        return;
    }
    DownloadOptions opts;
    const std::int32_t len = fsMgr_.FileLength(name);
    opts.maxBytes = len > 0 ? len : 0;
    opts.md5 = fsMgr_.ServerChecksum(name);
    downloader_.Download(CacheFolder, GetOtaUrl(name), std::move(callback), type, compressed, opts);
}

// Tells where the resource is now, without fetching it. The result may be a file path, a package
// URL or a server URL, and is empty when the loader is not ready or the storage is unknown.
std::string ResLoader::GetResPath(std::string_view name) const {
    if (!IsReady()) return {};
    const std::string storage = fsMgr_.FileStorage(name);
    if (storage == FileStatusMgr::CACHE) return GetCacheUrl(name);
    if (storage == FileStatusMgr::STREAM) return GetStreamUrl(name);
    if (storage == FileStatusMgr::SERVER) return GetOtaUrl(name);
    return {};
}

float ResLoader::GetLoadProgress(std::string_view name) const {
    if (name.empty()) return 0.0f;
    const std::string storage = fsMgr_.FileStorage(name);
    if (storage == FileStatusMgr::CACHE) return 1.0f;
    // A packaged file counts as finished when it is used in place and as not begun when it is
    // still to be copied to the cache.
    if (storage == FileStatusMgr::STREAM) return CacheStreamRes ? 0.0f : 1.0f;
    if (storage == FileStatusMgr::SERVER) return downloader_.GetProgress(GetOtaUrl(name));
    Logger::LogError("unknown res name to get load progress:{0}", name);
    return 0.0f;
}

int ResLoader::SetMaxDownloadThreads(int n) {
    const int prev = streamTaskList_;
    // 0 selects the default of 2, as in Prepare.
    streamTaskList_ = n == 0 ? 2 : n;
    downloader_.SetWorkerLimit(streamTaskList_);
    return prev;
}

void ResLoader::LoadCacheIndex() {
    const std::string path = orn::JoinPath(CacheFolder, ConfIdxFile);
    std::string text;
    if (FileExists(path) && ReadWholeFile(path, text)) {
        fsMgr_.LoadFromCache(text);
        Logger::LogMsg("load cached index finished");
    } else {
        Logger::LogMsg("cache index file do not exists");
    }
}

namespace {

// Frame time, or nothing without a host (then every update may write).
bool FrameTimeNs(std::int64_t& out) {
    if (eng::Host::CurrentOrNull() == nullptr) return false;
    out = eng::Time::unscaledTimeNs();
    return true;
}

} // namespace

void ResLoader::Update() {
    if (!indexDirty_) return;
    std::int64_t now = 0;
    // The index is held back only while the interval since the last timed write runs and loads are
    // still waiting. If five files finish in five frames with no recent write, the first is saved
    // at once and the others together, when the interval ends or loadingDic is empty.
    if (indexWriteTimed_ && FrameTimeNs(now) && now - indexWrittenNs_ < INDEX_WRITE_INTERVAL_NS) {
        // Downloads finishing one per frame would rewrite the whole index every frame.
        std::lock_guard<std::mutex> lk(loadSyncRoot);
        if (!loadingDic.empty()) return;
    }
    SaveLocalIndexFile();
}

void ResLoader::SaveLocalIndexFile() {
    indexDirty_ = false; // a file cached while this runs marks it again
    // Without a host there is no time to compare with, so the next dirty Update writes at once.
    indexWriteTimed_ = FrameTimeNs(indexWrittenNs_);
    const std::string text = FileStatusMgr::FormatCacheIndex(fsMgr_.CacheFiles());
    std::lock_guard<std::mutex> lk(indexSyncRoot);
    if (CacheFolder.empty() || ConfIdxFile.empty()) {
        Logger::LogWarning("cache folder or config file is null, skip to save local index file");
        return;
    }
    FileSink sink;
    // The sink swaps the new index in by renaming, so a failed save leaves the previous file in
    // place.
    FileSink::Result r = sink.Open(orn::JoinPath(CacheFolder, ConfIdxFile), false, MAX_FILE_BYTES);
    if (r == FileSink::OK) r = sink.Write(text.data(), text.size());
    if (r == FileSink::OK) r = sink.Finish();
    if (r != FileSink::OK) {
        Logger::LogError("save index file failed:{0}", FileSink::Describe(r));
        return;
    }
    Logger::LogMsg("save index file to local cache");
}

} // namespace orn
