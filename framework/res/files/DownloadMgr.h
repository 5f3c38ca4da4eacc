#pragma once
// Downloads by URL: at most `task_limit` running at once, the rest waiting in request order; requests for one
// URL merge into one task whose completion calls every requester in request order.
// - Main thread only, the maps and every callback: HTTP-client tasks run on a worker pool but their outcome
//   is handed over in Update (and, for tasks cancelled by Shutdown, inside Shutdown after the pool is
//   joined).
// - Finish status: ST_OK 0, ST_CANCEL -1, ST_ERROR -2.
// - Stream downloads go to a partial file of their own, "<folder>/<last URL segment>.<n>.part", are inflated
//   when compressed, capped, checked against an expected MD5 when one is given, and renamed into place only
//   then. A last segment that breaks the resource-name rule is an error.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/app/AppSlots.h"
#include "framework/core/containers/OrderedMap.h"

namespace orn {

enum class DownloadType : std::int32_t { NonStream = 0, Stream = 1 };

class DownloadException {
public:
    DownloadException() = default;
    explicit DownloadException(std::string message) : message_(std::move(message)) {}
    DownloadException(std::string message, const DownloadException& inner)
        : message_(std::move(message)), inner_(std::make_shared<DownloadException>(inner)) {}
    const std::string& Message() const { return message_; }
    const DownloadException* Inner() const { return inner_.get(); }
    // The message and every inner message, joined by " ---> ".
    std::string FullText() const;

private:
    std::string message_;
    std::shared_ptr<const DownloadException> inner_;
};

struct DownloadStatus {
    static constexpr std::int32_t ST_OK = 0;
    static constexpr std::int32_t ST_CANCEL = -1;
    static constexpr std::int32_t ST_ERROR = -2;

    std::int32_t status = ST_OK;
    std::optional<DownloadException> error;
    std::optional<std::vector<std::uint8_t>> result;
};

using DownloadFinishCallback = std::function<void(const std::string& url, const DownloadStatus& status)>;

// Per-download checks, from the first request of a URL.
struct DownloadOptions {
    std::int64_t maxBytes = 0; // bytes kept (inflated); <= 0: 64 MiB in memory, 256 MiB streamed
    std::string md5;           // checked when 32 hex digits
};

class DownloadPool;

class DownloadTask {
public:
    using ListenerId = std::uint64_t;
    virtual ~DownloadTask();

    virtual float Progress() const { return 0.0f; }
    virtual bool IsDone() const { return false; }
    virtual void Start() {}
    virtual void Release() {}
    virtual void Update() {}
    // Called by Shutdown after Release and after the worker pool is joined: fire what is owed.
    virtual void FinishAfterRelease() {}

    ListenerId AddListener(DownloadFinishCallback cb); // 0 for a missing callback
    void RemoveListener(ListenerId id);
    void FireFinishEvent(const DownloadStatus& status);
    // The callbacks have been (or are being) called: a new request needs a new task.
    bool HasFired() const { return fired_.load(); }

    std::int32_t RetryCount = 0;
    std::string RemoteUrl;
    std::string Folder;
    bool IsCompressed = false;
    DownloadOptions Options;
    // Both kinds: a connect takes at most ConnectTimeoutSeconds, and a transfer slower than 1 byte/s for
    // LowSpeedSeconds ends with ST_ERROR.
    long ConnectTimeoutSeconds = 10;
    long LowSpeedSeconds = 30;
    DownloadPool* Pool = nullptr; // set by the manager for tasks that need workers
    // Certificates HTTPS transfers trust besides the system store (PEM text); HTTP-client tasks only.
    std::shared_ptr<const std::string> TrustedCertificates;

private:
    std::mutex listenerMu_;
    std::vector<std::pair<ListenerId, DownloadFinishCallback>> finishEvent_;
    ListenerId nextId_ = 1;
    std::atomic<bool> fired_{false};
};

class DownloadTaskFactory {
public:
    virtual ~DownloadTaskFactory() = default;
    virtual std::unique_ptr<DownloadTask> CreateTask(DownloadType type) = 0;
};

class HttpDowloadTaskFactory : public DownloadTaskFactory {
public:
    explicit HttpDowloadTaskFactory(bool useWWW) : useWWW_(useWWW) {}
    std::unique_ptr<DownloadTask> CreateTask(DownloadType type) override;

private:
    bool useWWW_;
};

struct DownloadMgrConfig {
    bool useWWW = false;
    std::shared_ptr<DownloadTaskFactory> fact;
    std::int32_t download_retry_count = 0;
    std::int32_t task_limit = 0;
    // PEM certificates (authorities or pinned self-signed servers) HTTP-client downloads trust in addition
    // to the system store. Peer and host checks stay on whatever is configured here.
    std::string trusted_certificates_pem;
};

class DownloadMgr : public IDownloadSlot {
public:
    DownloadMgr();
    ~DownloadMgr() override;
    DownloadMgr(const DownloadMgr&) = delete;
    DownloadMgr& operator=(const DownloadMgr&) = delete;

    void Prepare(const DownloadMgrConfig* config);
    void Start() {}
    void Update() {
        UpdateWaitMap();
        UpdateDownloadMap();
    }
    void UpdateWaitMap() override;
    void UpdateDownloadMap() override;
    void Shutdown() override;

    void Download(const std::string& folder, const std::string& url, DownloadFinishCallback cb,
                  DownloadType type, bool compressed, const DownloadOptions& options = {});
    float GetProgress(const std::string& url) const;
    DownloadTask* GetDownloadTask(const std::string& url) const;

    // Worker threads of the HTTP-client tasks (the loader's stream task limit; <= 0 means 2).
    void SetWorkerLimit(int n);
    int WorkerLimit() const;

    std::int32_t TaskLimit() const { return taskLimit; }
    std::int32_t DownloadRetryCount() const { return downloadRetryCount; }
    std::size_t RunningCount() const { return downloadMap.size(); }
    std::size_t WaitingCount() const { return waitMap.size(); }

private:
    // Shared so a walk or a Start in progress keeps its task alive when a callback calls Shutdown.
    OrderedMap<std::string, std::shared_ptr<DownloadTask>> downloadMap;
    OrderedMap<std::string, std::shared_ptr<DownloadTask>> waitMap;
    std::int32_t taskLimit = 0;
    std::int32_t downloadRetryCount = 0;
    std::shared_ptr<DownloadTaskFactory> factory;
    std::shared_ptr<const std::string> trustedCertificates; // null when none are configured
    std::unique_ptr<DownloadPool> pool;
    std::vector<std::shared_ptr<DownloadTask>> retired; // finished tasks replaced before their removal
    bool IsRunning(const DownloadTask* task) const;
};

} // namespace orn
