/*
 * Serves files by URL from a local folder, with a text index that maps each URL to its MD5 hash,
 * and downloads what is absent or damaged. Prepare must run first, since it sets the folder and
 * loads the index. A cache hit calls back at once; a download records its outcome in loadingMap,
 * and its callbacks wait until Update is called. The mutex covers loadingMap only: cacheInfo is
 * used without it, so the methods that touch it must stay on one thread.
 */
#include "framework/res/files/CacheAssetMgr.h"

#include <filesystem>
#include <system_error>

#include "framework/core/log/Logger.h"
#include "framework/core/log/TextUtil.h"
#include "framework/res/files/ResFiles.h"
#include "platform/engine/app/Paths.h"

namespace orn {

namespace {

// A std::exception thrown by one callback stops here, so Update still runs the remaining callbacks
// and saves the index.
void CallBack(const CacheAssetCallback& cb, const std::string& url, const CacheAssetStatus& st) {
    try {
        cb(url, st);
    } catch (const std::exception& ex) {
        Logger::LogException(ex);
    }
}

} // namespace

CacheAssetMgr::CacheAssetMgr(DownloadMgr& dl) : dlMgr(dl) {}
CacheAssetMgr::~CacheAssetMgr() = default;

void CacheAssetMgr::Prepare(const CacheAssetMgrConfig& config) {
    cacheFolder = config.cache_folder.empty() ? JoinPath(eng::Paths::persistentDataPath(), "cache")
                                              : config.cache_folder;
    cacheIndexFile = config.cache_index_file.empty() ? "cache.md5" : config.cache_index_file;
    LoadIndexFile();
}

bool CacheAssetMgr::IsValidUrl(const std::string& url) {
    return !url.empty() && (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0);
}

std::string CacheAssetMgr::GetFileName(const std::string& url) {
    return LastUrlSegment(url);
}

// The name hashes the whole URL, so two URLs ending in the same segment get separate files. The
// extension is the part from the last dot: "a.tar.gz" gives "u", the hash and ".gz", while ".png"
// adds none because its dot comes first.
std::string CacheAssetMgr::GetCacheFile(const std::string& url) const {
    const std::string seg = GetFileName(url);
    std::string ext;
    auto dot = seg.rfind('.');
    if (dot != std::string::npos && dot > 0) ext = seg.substr(dot);
    std::string name = "u" + Md5Hex(url) + ext;
    // An extension can make the name unacceptable as a file name; the hash alone then still
    // identifies the URL.
    if (!IsSafeResName(name)) name = "u" + Md5Hex(url);
    return JoinPath(cacheFolder, name);
}

// Tries the hashed name first, then a file stored under the plain last segment. Gives an empty
// path when neither exists.
std::string CacheAssetMgr::FindCacheFile(const std::string& url) const {
    std::string path = GetCacheFile(url);
    if (FileExists(path)) return path;
    const std::string seg = GetFileName(url);
    if (IsSafeResName(seg)) {
        path = JoinPath(cacheFolder, seg);
        if (FileExists(path)) return path;
    }
    return {};
}

std::optional<std::vector<std::uint8_t>> CacheAssetMgr::LoadFromCache(const std::string& path) {
    std::string text;
    if (path.empty() || !FileExists(path) || !ReadWholeFile(path, text)) return std::nullopt;
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::string CacheAssetMgr::GetMd5Hash(const std::vector<std::uint8_t>& bytes) {
    return Md5Hex(bytes.data(), bytes.size());
}

// Goes by the index alone: an indexed URL reports 1 without a look at the disk, even while
// ForceDownload is fetching it again.
float CacheAssetMgr::GetDownloadProgress(const std::string& url) const {
    if (cacheInfo.contains(url)) return 1.0f;
    return dlMgr.GetProgress(url);
}

// A hit needs an index entry, a file on disk and a matching hash. If one of these fails, the call
// falls through to a download.
void CacheAssetMgr::GetAsset(const std::string& url, CacheAssetCallback callback) {
    if (!callback) return;
    if (!IsValidUrl(url)) {
        CacheAssetStatus st;
        st.status = CacheAssetStatus::ST_ERROR;
        CallBack(callback, url, st);
        return;
    }
    if (const CacheInfo* info = cacheInfo.try_get(url)) {
        const std::string path = FindCacheFile(url);
        if (!path.empty()) {
            auto bytes = LoadFromCache(path);
            // A hash that does not match the file means the copy was damaged or replaced: fetch it again.
            if (bytes && (!IsMd5Hex(info->hash) || GetMd5Hash(*bytes) == info->hash)) {
                Logger::LogMsg("get asset from cache:{0}", url);
                CacheAssetStatus st;
                st.filePath = path;
                st.result = std::move(bytes);
                CallBack(callback, url, st);
                return;
            }
        }
    }
    ForceDownload(url, std::move(callback));
}

// Skips the cache lookup. Requests for a URL that is still in loadingMap add their callbacks to
// the same entry and share its outcome.
void CacheAssetMgr::ForceDownload(const std::string& url, CacheAssetCallback callback) {
    if (!callback) return;
    if (!IsValidUrl(url)) {
        CacheAssetStatus st;
        st.status = CacheAssetStatus::ST_ERROR;
        CallBack(callback, url, st);
        return;
    }
    {
        // The callback is registered before the download starts, so that OnDownloadAsset finds the
        // entry. The lock ends before Download because OnDownloadAsset takes the same
        // non-recursive mutex.
        std::lock_guard<std::mutex> lk(mutex);
        auto [it, added] = loadingMap.try_emplace(url);
        if (added) it->second.url = url;
        it->second.cbList.push_back(std::move(callback));
    }
    // The lambda holds this, so the manager must outlive its pending downloads.
    dlMgr.Download(
        cacheFolder, url, [this](const std::string& u, const DownloadStatus& st) { OnDownloadAsset(u, st); },
        DownloadType::NonStream, false);
}

// Writes the file and computes the hash before taking the lock, so disk work does not hold up
// Update or new requests.
void CacheAssetMgr::OnDownloadAsset(const std::string& url, const DownloadStatus& status) {
    std::optional<std::vector<std::uint8_t>> data;
    std::string hash;
    if (status.status != DownloadStatus::ST_OK || !status.result) {
        // A host that does not answer is the network's doing, not the client's: the callers fall back.
        Logger::LogWarning("download asset err:{0}", status.error ? status.error->FullText() : std::string());
    } else {
        const std::string path = GetCacheFile(url);
        FileSink sink;
        FileSink::Result r = sink.Open(path, false, MAX_MEMORY_BYTES);
        if (r == FileSink::OK) r = sink.Write(status.result->data(), status.result->size());
        if (r == FileSink::OK) r = sink.Finish();
        if (r != FileSink::OK) {
            Logger::LogError("load asset from file err:{0}", url);
        } else {
            // Set only once the file is complete. If saving fails, data stays empty and Update
            // reports an error although the download itself succeeded.
            data = status.result;
            hash = sink.Md5Digest();
        }
    }
    std::lock_guard<std::mutex> lk(mutex);
    LoadingInfo* li = loadingMap.try_get(url);
    if (li == nullptr || li->status == "finished") return; // merged requests record one outcome
    li->status = "finished";
    li->dlStatus = status.status;
    li->data = std::move(data);
    li->hash = std::move(hash);
}

// Moves finished entries out under the lock and runs their callbacks after releasing it, so a
// callback may call GetAsset or ForceDownload again.
void CacheAssetMgr::Update() {
    std::vector<LoadingInfo> taken;
    {
        std::lock_guard<std::mutex> lk(mutex);
        for (std::size_t i = 0; i < loadingMap.size();) {
            if (loadingMap.at_index(i).second.status == "finished") {
                taken.push_back(std::move(loadingMap.at_index(i).second));
                // The next entry slides into slot i, so i advances only when nothing was erased.
                loadingMap.erase(loadingMap.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    }
    if (taken.empty()) return;
    // The index takes in the whole batch before the first callback, so a callback that asks for
    // another URL of the batch can find it cached. A failed download leaves an earlier index entry
    // as it was.
    for (const auto& li : taken) {
        if (li.dlStatus == DownloadStatus::ST_OK && li.data)
            cacheInfo.insert_or_assign(li.url, CacheInfo{li.url, li.hash, false});
    }
    for (const auto& li : taken) {
        CacheAssetStatus st;
        if (li.dlStatus != DownloadStatus::ST_OK || !li.data) {
            st.status = CacheAssetStatus::ST_ERROR;
        } else {
            st.filePath = GetCacheFile(li.url);
            st.result = li.data;
        }
        for (const auto& cb : li.cbList)
            CallBack(cb, li.url, st);
    }
    SaveIndexFile();
}

// Each line is a URL, a tab, a hash and an optional flag after "|". A line without exactly one
// tab, or with a blank side, is skipped, and a later line for the same URL replaces the earlier
// one.
void CacheAssetMgr::LoadIndexText(std::string_view text) {
    for (std::size_t start = 0; start <= text.size();) {
        auto nl = text.find('\n', start);
        std::string_view line =
            text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        // Moving past the end stops the loop after a last line that has no newline.
        start = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        auto tab = line.find('\t');
        if (tab == std::string_view::npos || line.find('\t', tab + 1) != std::string_view::npos) continue;
        std::string_view url = TrimSpace(line.substr(0, tab));
        std::string_view right = TrimSpace(line.substr(tab + 1));
        if (url.empty() || right.empty()) continue;
        auto bar = right.find('|');
        std::string_view hash = TrimSpace(right.substr(0, bar));
        bool compressed = false;
        if (bar != std::string_view::npos) {
            std::string_view flag = right.substr(bar + 1);
            // Text after a second bar is ignored: "abc|TRUE|x" gives the hash "abc" and compressed
            // true.
            flag = flag.substr(0, flag.find('|'));
            compressed = EqualsIgnoreCase("true", TrimSpace(flag));
        }
        cacheInfo.insert_or_assign(std::string(url),
                                   CacheInfo{std::string(url), std::string(hash), compressed});
    }
}

void CacheAssetMgr::LoadIndexFile() {
    if (cacheFolder.empty() || cacheIndexFile.empty()) return;
    std::string text;
    const std::string path = JoinPath(cacheFolder, cacheIndexFile);
    if (FileExists(path) && ReadWholeFile(path, text)) LoadIndexText(text);
}

// Rewrites the whole index from cacheInfo in the format LoadIndexText reads. A failure is only
// logged, and the entries in memory stay usable.
void CacheAssetMgr::SaveIndexFile() {
    if (cacheFolder.empty() || cacheIndexFile.empty()) {
        Logger::LogWarning("downloader cache folder or config file is null, skip to save local index file");
        return;
    }
    std::string text;
    for (const auto& [url, info] : cacheInfo) {
        if (info.url.find_first_of("\t\r\n") != std::string::npos) continue; // cannot stand in a line
        text += info.url;
        text += '\t';
        text += info.hash;
        text += info.compressed ? "|true\n" : "|false\n";
    }
    FileSink sink;
    FileSink::Result r = sink.Open(JoinPath(cacheFolder, cacheIndexFile), false, MAX_FILE_BYTES);
    if (r == FileSink::OK) r = sink.Write(text.data(), text.size());
    if (r == FileSink::OK) r = sink.Finish();
    if (r != FileSink::OK) {
        Logger::LogError("downloader save index file failed:{0}", FileSink::Describe(r));
        return;
    }
    Logger::LogMsg("downloader save index file to local cache");
}

} // namespace orn
