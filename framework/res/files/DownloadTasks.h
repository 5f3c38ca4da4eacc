#pragma once
// The four download task kinds and the worker pool of the HTTP-client tasks.
// - Engine web-request tasks (WWW*) are polled on the main thread once per frame, through a frame interval of
//   the timer host (or the manager's Update when no timer host runs); they never retry.
// - HTTP-client tasks (Http*) run their libcurl transfer on a DownloadPool worker, retrying a failed attempt
//   up to RetryCount more times; the outcome is recorded there and fired from Update on the main thread.
//   Certificate and host checks are always on (the manager's configured certificates are trusted besides
//   the system store) and redirects are not followed.
// - Both kinds: a connect takes at most ConnectTimeoutSeconds (10 s) and a transfer slower than 1 byte/s for
//   LowSpeedSeconds (30 s) is aborted, ending in ST_ERROR.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/core/time/CoroutineMgr.h"
#include "framework/res/files/DownloadMgr.h"

namespace eng {
class WebRequest;
}

namespace orn {

class DownloadPool {
public:
    DownloadPool() = default;
    ~DownloadPool() { Join(); }
    DownloadPool(const DownloadPool&) = delete;
    DownloadPool& operator=(const DownloadPool&) = delete;

    void SetLimit(int n);
    int Limit() const;
    void Submit(std::function<void()> job);
    // Runs the queued jobs to the end and joins the threads; later Submits start new threads.
    void Join();

private:
    void Work();
    mutable std::mutex mu_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    int limit_ = 2;
    int idle_ = 0;
    bool stopping_ = false;
};

class WWWDownloadTask : public DownloadTask {
public:
    explicit WWWDownloadTask(bool stream) : stream_(stream) {}
    ~WWWDownloadTask() override;
    float Progress() const override;
    bool IsDone() const override { return done_; }
    void Start() override;
    void Release() override;
    void Update() override;

private:
    void Poll();
    void Finish(const DownloadStatus& st);
    bool stream_;
    bool done_ = false;
    bool pollByUpdate_ = false;
    std::shared_ptr<eng::WebRequest> req_;
    CoroutineMgr::TimeoutHandle poll_;
    std::optional<DownloadStatus> early_; // failed before a request existed
};

class WWWStreamDownloadTask : public WWWDownloadTask {
public:
    WWWStreamDownloadTask() : WWWDownloadTask(true) {}
};

class HttpDownloadTask : public DownloadTask {
public:
    explicit HttpDownloadTask(bool stream = false);
    ~HttpDownloadTask() override;
    float Progress() const override;
    bool IsDone() const override { return done_; }
    void Start() override;
    void Release() override;
    void Update() override;
    void FinishAfterRelease() override;

    struct Shared; // worker-side state

private:
    bool stream_;
    bool done_ = false;
    bool started_ = false;
    std::shared_ptr<Shared> shared_;
};

class HttpStreamDownloadTask : public HttpDownloadTask {
public:
    HttpStreamDownloadTask() : HttpDownloadTask(true) {}
};

} // namespace orn
