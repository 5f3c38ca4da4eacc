/*
 * Runs URL downloads as tasks that pass from waitMap to downloadMap and leave it once finished.
 * Download joins a request to the live task of the same URL or makes a new one through the
 * factory; the two update methods start waiting tasks, remove finished ones and poll the rest, and
 * a finishing task calls its listeners through FireFinishEvent. taskLimit is 0 until Prepare sets
 * it, so requests made earlier stay waiting. Callbacks may re-enter Download or Shutdown, hence
 * the loops that start or poll tasks walk copied lists and not the maps.
 */
#include "framework/res/files/DownloadMgr.h"

#include "framework/core/log/Logger.h"
#include "framework/res/files/DownloadTasks.h"

namespace orn {

// An outer "Http Download Task Exception" around "HTTP/1.1 404" gives "Http Download Task
// Exception ---> HTTP/1.1 404".
std::string DownloadException::FullText() const {
    std::string out = message_;
    for (const DownloadException* in = inner_.get(); in != nullptr; in = in->inner_.get())
        out += " ---> " + in->message_;
    return out;
}

DownloadTask::~DownloadTask() = default;

DownloadTask::ListenerId DownloadTask::AddListener(DownloadFinishCallback cb) {
    // Real ids start at 1, which leaves 0 free to mean that nothing was added.
    if (!cb) return 0;
    std::lock_guard<std::mutex> lk(listenerMu_);
    const ListenerId id = nextId_++;
    finishEvent_.emplace_back(id, std::move(cb));
    return id;
}

void DownloadTask::RemoveListener(ListenerId id) {
    std::lock_guard<std::mutex> lk(listenerMu_);
    for (auto it = finishEvent_.begin(); it != finishEvent_.end(); ++it) {
        if (it->first == id) {
            finishEvent_.erase(it);
            return;
        }
    }
}

// Empties the list and marks the task as fired under the lock, then calls outside it, so a
// callback may add or remove listeners without a deadlock. A second call finds no listeners from
// the first. A std::exception from one callback is logged and the next one still runs.
void DownloadTask::FireFinishEvent(const DownloadStatus& status) {
    std::vector<std::pair<ListenerId, DownloadFinishCallback>> cbs;
    {
        std::lock_guard<std::mutex> lk(listenerMu_);
        cbs.swap(finishEvent_);
        fired_.store(true);
    }
    const std::string url = RemoteUrl;
    for (auto& [id, cb] : cbs) {
        try {
            cb(url, status);
        } catch (const std::exception& ex) {
            Logger::LogException(ex);
        }
    }
}

std::unique_ptr<DownloadTask> HttpDowloadTaskFactory::CreateTask(DownloadType type) {
    if (useWWW_) {
        if (type == DownloadType::Stream) return std::make_unique<WWWStreamDownloadTask>();
        return std::make_unique<WWWDownloadTask>(false);
    }
    if (type == DownloadType::Stream) return std::make_unique<HttpStreamDownloadTask>();
    return std::make_unique<HttpDownloadTask>(false);
}

DownloadMgr::DownloadMgr()
    : factory(std::make_shared<HttpDowloadTaskFactory>(false)), pool(std::make_unique<DownloadPool>()) {}

// Callers may be gone by now: release and join without calling back.
DownloadMgr::~DownloadMgr() {
    for (auto& [url, task] : downloadMap)
        task->Release();
    for (auto& t : retired)
        t->Release();
    pool->Join();
}

void DownloadMgr::Prepare(const DownloadMgrConfig* config) {
    if (config == nullptr) {
        Logger::LogError("download config is null");
        return;
    }
    // Counts below 1 fall back to 2 tasks and 3 retries, so a configured 0 does not turn retries
    // off. useWWW counts only when no custom factory is given.
    taskLimit = config->task_limit < 1 ? 2 : config->task_limit;
    downloadRetryCount = config->download_retry_count < 1 ? 3 : config->download_retry_count;
    factory = config->fact ? config->fact : std::make_shared<HttpDowloadTaskFactory>(config->useWWW);
    trustedCertificates = config->trusted_certificates_pem.empty()
                              ? nullptr
                              : std::make_shared<const std::string>(config->trusted_certificates_pem);
}

void DownloadMgr::SetWorkerLimit(int n) {
    pool->SetLimit(n);
}
int DownloadMgr::WorkerLimit() const {
    return pool->Limit();
}

void DownloadMgr::Download(const std::string& folder, const std::string& url, DownloadFinishCallback cb,
                           DownloadType type, bool compressed, const DownloadOptions& options) {
    // An empty URL ends here without a call to the callback.
    if (url.empty()) return;
    if (auto* t = downloadMap.try_get(url)) {
        // HasFired covers the span in which callbacks run but the task is not yet done; a listener
        // added then would miss the call. A merged request takes over the folder, type and options
        // of the first one.
        if (!(*t)->HasFired() && !(*t)->IsDone()) {
            (*t)->AddListener(std::move(cb));
            return;
        }
        // Finished (possibly calling back right now): freed in the next update, replaced by a new task.
        retired.push_back(std::move(*t));
        downloadMap.erase(url);
    }
    if (auto* t = waitMap.try_get(url)) {
        (*t)->AddListener(std::move(cb));
        return;
    }
    std::shared_ptr<DownloadTask> task = factory->CreateTask(type);
    if (!task) {
        Logger::LogError("download task factory made no task for: {0}", url);
        return;
    }
    task->IsCompressed = compressed;
    task->RetryCount = downloadRetryCount;
    task->RemoteUrl = url;
    task->Folder = folder;
    task->Options = options;
    task->Pool = pool.get();
    task->TrustedCertificates = trustedCertificates;
    task->AddListener(std::move(cb));
    // A task moved to retired above no longer counts against the limit.
    if (static_cast<std::int32_t>(downloadMap.size()) < taskLimit) {
        downloadMap.insert_or_assign(url, task);
        task->Start();
    } else {
        waitMap.insert_or_assign(url, std::move(task));
    }
}

// Compares the pointer as well as the URL, since a callback may have put a new task in place under
// the same URL.
bool DownloadMgr::IsRunning(const DownloadTask* task) const {
    const auto* slot = downloadMap.try_get(task->RemoteUrl);
    return slot != nullptr && slot->get() == task;
}

void DownloadMgr::UpdateWaitMap() {
    std::vector<std::string> moved;
    for (auto& [url, task] : waitMap) {
        // URLs already picked count as running: with a limit of 2, one task running and three
        // waiting, the first passes at 1 + 0 and the second stops at 1 + 1.
        if (static_cast<std::int32_t>(downloadMap.size() + moved.size()) >= taskLimit) break;
        moved.push_back(url);
    }
    for (const auto& url : moved) {
        auto* slot = waitMap.try_get(url);
        if (slot == nullptr) continue; // a callback of an earlier Start shut the manager down
        std::shared_ptr<DownloadTask> task = std::move(*slot);
        waitMap.erase(url);
        downloadMap.insert_or_assign(url, task);
        task->Start();
    }
}

// Removal comes before polling, so a task that finishes during this pass keeps its slot in
// downloadMap until the next pass.
void DownloadMgr::UpdateDownloadMap() {
    for (auto& t : retired)
        t->Release();
    retired.clear();
    std::vector<std::string> done;
    for (auto& [url, task] : downloadMap)
        if (task->IsDone()) done.push_back(url);
    for (const auto& url : done) {
        auto* slot = downloadMap.try_get(url);
        if (slot == nullptr) continue;
        std::shared_ptr<DownloadTask> task = std::move(*slot);
        downloadMap.erase(url);
        task->Release();
    }
    // A callback may request new downloads or shut the manager down: walk a snapshot that keeps the tasks
    // alive, and update only those still running.
    std::vector<std::shared_ptr<DownloadTask>> running;
    running.reserve(downloadMap.size());
    for (auto& [url, task] : downloadMap)
        running.push_back(task);
    for (const auto& t : running)
        if (IsRunning(t.get())) t->Update();
}

// The order matters. The maps are emptied before callbacks run, so a Download made from one does
// not meet the old tasks. Running tasks are all released before Join, so their transfers wind down
// together, and outcomes are delivered after Join, when no worker can still write them. Waiting
// tasks are dropped without a callback.
void DownloadMgr::Shutdown() {
    OrderedMap<std::string, std::shared_ptr<DownloadTask>> running;
    std::swap(running, downloadMap);
    waitMap = {};
    for (auto& t : retired)
        t->Release();
    for (auto& [url, task] : running)
        task->Release();
    pool->Join();
    for (auto& [url, task] : running)
        task->FinishAfterRelease();
    // A callback may have called Shutdown from inside a task's own poll: free the tasks in the next update
    // (or with the manager), never under their own feet.
    for (auto& [url, task] : running)
        retired.push_back(std::move(task));
}

// A waiting URL reads 0, just like an unknown one or one whose finished task has been removed.
float DownloadMgr::GetProgress(const std::string& url) const {
    if (url.empty()) return 0.0f;
    const auto* t = downloadMap.try_get(url);
    return t ? (*t)->Progress() : 0.0f;
}

// The pointer is borrowed from the manager and must not be kept across updates or Shutdown, which
// may free the task. A waiting URL gives null.
DownloadTask* DownloadMgr::GetDownloadTask(const std::string& url) const {
    const auto* t = downloadMap.try_get(url);
    return t ? t->get() : nullptr;
}

} // namespace orn
