/*
 * Merges requests for one name into a single load: the listener that opens a name's list starts
 * LoadRes, and later ones just join that list. When the load ends, the finish handler takes the
 * whole list out of its map and answers it with the lock released. Fetch and byte requests wait in
 * separate maps, so one name asked for both ways starts a load for each.
 */
#include "framework/res/files/FileMgr.h"

#include "framework/res/files/ResFiles.h"
#include "framework/res/files/ResLoader.h"

namespace orn {

namespace {

template <typename Listener> using Waiting = OrderedMap<std::string, std::vector<Listener>>;

// Queues the listener under the name. True for the first one, whose caller starts the load; a later one
// waits for that load.
template <typename Listener>
bool Enqueue(std::mutex& mu, Waiting<Listener>& waiting, const std::string& name, Listener& listener) {
    // A refused request also returns false, so no load starts and its listener is not called.
    if (name.empty()) {
        Logger::LogWarning("illeagal file name");
        return false;
    }
    if (listener.Empty()) {
        Logger::LogWarning("listener is null");
        return false;
    }
    std::lock_guard<std::mutex> lk(mu);
    // Tested before the next line, whose operator[] creates the entry.
    const bool first = waiting.try_get(name) == nullptr;
    waiting[name].push_back(std::move(listener));
    return first;
}

// The listeners waiting for the name, no longer waiting.
template <typename Listener>
std::vector<Listener> TakeWaiting(std::mutex& mu, Waiting<Listener>& waiting, const std::string& name) {
    std::lock_guard<std::mutex> lk(mu);
    auto* l = waiting.try_get(name);
    if (l == nullptr || l->empty()) return {};
    std::vector<Listener> list = std::move(*l);
    // Erased before the listeners run, so one that asks for the same name again starts a new load.
    waiting.erase(name);
    return list;
}

} // namespace

void FileMgr::Clear() {
    std::lock_guard<std::mutex> lk(mu_);
    funcMap = {};
}

void FileMgr::FetchFile(const std::string& name, FileFetchListener listener) {
    // Queue first: LoadRes may answer inside the call, and the handler must find the listener.
    if (!Enqueue(mu_, fetchMap, name, listener)) return;
    loader_.LoadRes(
        name, [this](const std::string& n, const ResLoadStatus& st) { OnFetchFinish(n, st); },
        DownloadType::Stream);
}

void FileMgr::GetFile(const std::string& name, FileLoadListener listener) {
    if (!Enqueue(mu_, funcMap, name, listener)) return;
    loader_.LoadRes(
        name, [this](const std::string& n, const ResLoadStatus& st) { OnLoadFinish(n, st); },
        DownloadType::Stream);
}

void FileMgr::OnFetchFinish(const std::string& name, const ResLoadStatus& status) {
    const std::vector<FileFetchListener> list = TakeWaiting(mu_, fetchMap, name);
    if (list.empty()) return;
    for (const auto& listener : list)
        SafeInvoke(listener, name, status.res_path, status.status);
}

void FileMgr::OnLoadFinish(const std::string& name, const ResLoadStatus& status) {
    const std::vector<FileLoadListener> list = TakeWaiting(mu_, funcMap, name);
    if (list.empty()) return;
    // Stays without a value on failure; an empty file that reads well gives a zero-length vector.
    FileBytes bytes;
    int code = status.status;
    if (code == 0) {
        std::string text;
        bool ok = false;
        if (status.res_path.rfind("jar:file://", 0) == 0) {
            const std::string tmp = loader_.GetTempUrl(name);
            ok = loader_.ExtractFileFromJar(status.res_path, tmp) && ReadWholeFile(tmp, text);
            // Removed whether or not the extraction and read worked.
            RemoveFile(tmp);
        } else {
            ok = ReadWholeFile(status.res_path, text);
        }
        if (ok) {
            bytes.emplace(text.begin(), text.end());
        } else {
            code = ResLoadStatus::ST_RES_NOT_EXIST;
        }
    }
    for (const auto& listener : list)
        SafeInvoke(listener, name, bytes, code);
}

} // namespace orn
