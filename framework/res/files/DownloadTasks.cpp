/*
 * Carries out single downloads in two ways and hands the outcome to the task's listeners.
 * WWWDownloadTask polls an engine web request; HttpDownloadTask submits a job to DownloadPool,
 * where a libcurl GET fills a memory buffer or a FileSink and leaves the outcome in Shared for
 * Update to deliver. The job holds Shared and copies of the task's fields, not the task itself, so
 * the task may be freed while the job runs. Release cancels without calling back;
 * FinishAfterRelease then settles what is still owed, so it has to follow Release and the pool's
 * Join.
 */
#include "framework/res/files/DownloadTasks.h"

#include <curl/curl.h>

#include "framework/core/log/Logger.h"
#include "framework/res/files/ResFiles.h"
#include "platform/engine/web/WebRequest.h"

namespace orn {

// ---- pool

void DownloadPool::SetLimit(int n) {
    std::lock_guard<std::mutex> lk(mu_);
    // A lower limit does not end threads that already run; it only keeps Submit from starting
    // more.
    limit_ = n > 0 ? n : 2;
}

int DownloadPool::Limit() const {
    std::lock_guard<std::mutex> lk(mu_);
    return limit_;
}

void DownloadPool::Submit(std::function<void()> job) {
    std::lock_guard<std::mutex> lk(mu_);
    jobs_.push_back(std::move(job));
    // A thread is started only when none is idle and the limit leaves room. With all workers busy
    // at the limit, the notify wakes nobody and the job stays queued until a worker comes back for
    // it.
    if (idle_ == 0 && static_cast<int>(threads_.size()) < limit_) {
        threads_.emplace_back([this] { Work(); });
    } else {
        cv_.notify_one();
    }
}

void DownloadPool::Work() {
    std::unique_lock<std::mutex> lk(mu_);
    for (;;) {
        if (jobs_.empty()) {
            // stopping_ is looked at only once the queue is empty, so jobs already submitted still
            // run before the worker exits. Join relies on this to leave no job behind.
            if (stopping_) return;
            ++idle_;
            cv_.wait(lk, [this] { return stopping_ || !jobs_.empty(); });
            --idle_;
            continue;
        }
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        // The lock is dropped while the job runs, so other workers can take jobs and Submit does
        // not block for a whole download.
        lk.unlock();
        job();
        lk.lock();
    }
}

// The threads are joined without holding mu_, because each worker needs it to leave its loop.
// Clearing stopping_ afterwards lets the pool accept jobs again after a Shutdown. A job must not
// call this, as its thread would then join itself.
void DownloadPool::Join() {
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lk(mu_);
        stopping_ = true;
        threads.swap(threads_);
    }
    cv_.notify_all();
    for (auto& t : threads)
        t.join();
    std::lock_guard<std::mutex> lk(mu_);
    stopping_ = false;
}

// ---- engine web-request tasks

WWWDownloadTask::~WWWDownloadTask() {
    Release();
}

float WWWDownloadTask::Progress() const {
    if (done_) return 1.0f;
    return req_ ? req_->downloadProgress() : 0.0f;
}

void WWWDownloadTask::Start() {
    // The last URL segment becomes a file name in stream mode, so it is checked before a request
    // is made. The error is stored and reported by a later Poll, which keeps callbacks from
    // running inside Start.
    if (stream_ && !IsSafeResName(LastUrlSegment(RemoteUrl))) {
        DownloadStatus st;
        st.status = DownloadStatus::ST_ERROR;
        st.error = DownloadException("unsafe file name in url: " + LastUrlSegment(RemoteUrl));
        early_ = std::move(st);
        pollByUpdate_ = true;
        return;
    }
    req_ = eng::WebRequest::Get(RemoteUrl);
    req_->connectTimeout = static_cast<int>(ConnectTimeoutSeconds);
    req_->lowSpeedTime = static_cast<int>(LowSpeedSeconds);
    req_->lowSpeedLimit = 1;
    req_->Send();
    poll_ = CoroutineMgr::SetFrameInterval([this] { Poll(); });
    // Without a frame interval, Update does the polling instead, so just one of the two drives the
    // task.
    pollByUpdate_ = !poll_;
}

void WWWDownloadTask::Update() {
    if (pollByUpdate_) Poll();
}

// Clears the interval first, since its callback holds a bare this pointer. Listeners are not
// called from here.
void WWWDownloadTask::Release() {
    if (poll_) CoroutineMgr::ClearFrameInterval(poll_);
    poll_ = {};
    if (req_ && !req_->isDone()) req_->Abort();
    req_.reset();
}

// Polling stops before the callbacks run, so Poll is not scheduled again for a finished task.
// done_ is set after them; until then HasFired tells the manager that a new request needs a new
// task.
void WWWDownloadTask::Finish(const DownloadStatus& st) {
    if (poll_) CoroutineMgr::ClearFrameInterval(poll_);
    poll_ = {};
    pollByUpdate_ = false;
    FireFinishEvent(st);
    done_ = true;
}

void WWWDownloadTask::Poll() {
    if (done_) return;
    if (early_) {
        DownloadStatus st = std::move(*early_);
        early_.reset();
        Finish(st);
        return;
    }
    if (!req_) return;
    // For a memory download, maxBytes bounds the bytes received. For a stream it bounds the bytes
    // kept after inflating, which the sink is told below, so the raw transfer gets the general
    // file cap instead.
    const std::int64_t memCap = Options.maxBytes > 0 && !stream_ ? Options.maxBytes : MAX_MEMORY_BYTES;
    const std::int64_t rawCap = stream_ ? MAX_FILE_BYTES : memCap;
    DownloadStatus st;
    if (!req_->isDone()) {
        // Checked at each poll, so an oversized download is cut off while it runs. The same test
        // is repeated after completion, because the last bytes may arrive between two polls.
        if (static_cast<std::int64_t>(req_->downloadedBytesCount()) <= rawCap) return;
        req_->Abort();
        st.status = DownloadStatus::ST_ERROR;
        st.error = DownloadException(FileSink::Describe(FileSink::TOO_LARGE));
        Finish(st);
        return;
    }
    auto req = req_;
    const long code = req->responseCode();
    // Only http and https answers are judged by a status code; for another scheme the request's
    // own error text decides.
    const bool web = RemoteUrl.rfind("http://", 0) == 0 || RemoteUrl.rfind("https://", 0) == 0;
    if (!req->error().empty()) {
        st.status = DownloadStatus::ST_ERROR;
        st.error = DownloadException(req->error());
    } else if (web && (code < 200 || code > 299)) {
        // Redirects are not followed, and only a 2xx answer carries the file.
        st.status = DownloadStatus::ST_ERROR;
        st.error = DownloadException("HTTP/1.1 " + std::to_string(code));
    } else if (static_cast<std::int64_t>(req->downloadedBytesCount()) > rawCap) {
        st.status = DownloadStatus::ST_ERROR;
        st.error = DownloadException(FileSink::Describe(FileSink::TOO_LARGE));
    } else if (!stream_) {
        const auto& body = req->downloadedBytes();
        // The expected digest is lowered to a-f before the comparison, so "AB12..." and "ab12..."
        // are equal. An md5 that is not 32 hex digits skips the check.
        if (IsMd5Hex(Options.md5) && FileSink::OK != [&] {
                std::string want = Options.md5;
                for (char& c : want)
                    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
                return Md5Hex(body.data(), body.size()) == want ? FileSink::OK : FileSink::CHECKSUM_MISMATCH;
            }()) {
            st.status = DownloadStatus::ST_ERROR;
            st.error = DownloadException(FileSink::Describe(FileSink::CHECKSUM_MISMATCH));
        } else {
            st.result = body;
        }
    } else {
        const std::string target = JoinPath(Folder, LastUrlSegment(RemoteUrl));
        Logger::LogMsg("www stream download finish:{0},{1}", target, RemoteUrl);
        if (IsCompressed) Logger::LogMsg("Create Decompressed stream: {0}", target);
        FileSink sink;
        const auto& body = req->downloadedBytes();
        // Each step runs only if the one before it succeeded, so r keeps the first failure for the
        // error text. Finish does the digest check, and a failure at any step discards the partial
        // file through Abort.
        FileSink::Result r = sink.Open(target, IsCompressed, Options.maxBytes, IsMd5Hex(Options.md5));
        if (r == FileSink::OK) r = sink.Write(body.data(), body.size());
        if (r == FileSink::OK) r = sink.Finish(Options.md5);
        if (r != FileSink::OK) {
            sink.Abort();
            st.status = DownloadStatus::ST_ERROR;
            st.error = DownloadException(FileSink::Describe(r));
        }
    }
    Finish(st);
}

// ---- HTTP-client tasks

namespace {

// Several workers may reach their first transfer at the same moment, while curl's global setup has
// to run once before the handles are used.
std::once_flag g_curlOnce;

// State for the C callbacks of one transfer, passed as their user pointer. It lives on the stack
// of Get, which removes the handle before returning. sinkFailed tells a refusal by onData from a
// network error.
struct Transfer {
    std::atomic<bool>* cancel;
    std::atomic<float>* progress;
    std::function<bool(const char*, std::size_t)> onData;
    bool sinkFailed = false;
};

size_t OnCurlWrite(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    if (!t->onData(data, size * n)) {
        t->sinkFailed = true;
        // Reporting fewer bytes than were delivered makes curl stop the transfer with a write
        // error.
        return 0;
    }
    return size * n;
}

int OnCurlProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    // The total is 0 while the length is unknown, so the last progress value is kept and no
    // division by zero occurs. With 512 of 2048 bytes, progress becomes 0.25.
    if (dlTotal > 0)
        t->progress->store(static_cast<float>(static_cast<double>(dlNow) / static_cast<double>(dlTotal)));
    // A nonzero result makes curl abort the transfer.
    return t->cancel->load() ? 1 : 0;
}

} // namespace

// State shared by the task and its job, and kept alive by whichever lasts longer. The flags are
// atomic; mu guards multi and outcome. recorded turns true only after outcome is complete.
struct HttpDownloadTask::Shared {
    std::atomic<bool> cancel{false};
    std::atomic<float> progress{0.0f};
    std::atomic<bool> recorded{false};
    std::mutex mu;
    CURLM* multi = nullptr; // while a transfer runs, for wake-ups
    DownloadStatus outcome;

    void Wake() {
        // Get clears multi under the same lock before it frees the handle, so a wake-up cannot
        // reach a freed one.
        std::lock_guard<std::mutex> lk(mu);
        if (multi != nullptr) curl_multi_wakeup(multi);
    }

    enum class Rc { Ok, Cancelled, Failed, SinkFailed };
    // One GET; the body goes to onData. `error` gets the transport or HTTP error text.
    // `trusted`: PEM certificates added to the system store for this transfer (may be null).
    Rc Get(const std::string& url, const std::function<bool(const char*, std::size_t)>& onData,
           const std::string* trusted, long connectSeconds, long lowSpeedSeconds, std::string& error) {
        std::call_once(g_curlOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        CURL* h = curl_easy_init();
        CURLM* m = curl_multi_init();
        if (h == nullptr || m == nullptr) {
            if (h) curl_easy_cleanup(h);
            if (m) curl_multi_cleanup(m);
            error = "no transport handle";
            return Rc::Failed;
        }
        Transfer t{&cancel, &progress, onData};
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
        // Keeps curl from using signals, which are not suitable when transfers run on several
        // threads.
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
        if (trusted != nullptr && !trusted->empty()) {
            // CURL_BLOB_COPY makes curl keep its own copy, so the local blob may go out of scope.
            curl_blob blob{const_cast<char*>(trusted->data()), trusted->size(), CURL_BLOB_COPY};
            curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob);
        }
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, connectSeconds);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, lowSpeedSeconds);
        // Statuses of 400 and above end the transfer with CURLE_HTTP_RETURNED_ERROR. A 3xx answer
        // passes this option and is turned down by the status check at the end.
        curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnCurlWrite);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnCurlProgress);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
        curl_multi_add_handle(m, h);
        {
            std::lock_guard<std::mutex> lk(mu);
            multi = m;
        }
        CURLcode code = CURLE_OK;
        bool finished = false;
        // cancel is tested on each turn and the poll waits at most 100 ms. Wake cuts that wait
        // short, and a cancel set before multi was published is still seen by this test.
        while (!cancel.load()) {
            int running = 0;
            if (curl_multi_perform(m, &running) != CURLM_OK) break;
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(m, &left)) {
                if (msg->msg == CURLMSG_DONE) {
                    code = msg->data.result;
                    finished = true;
                }
            }
            if (finished || running == 0) break;
            curl_multi_poll(m, nullptr, 0, 100, nullptr);
        }
        {
            std::lock_guard<std::mutex> lk(mu);
            multi = nullptr;
        }
        long status = 0;
        // The status has to be read before the easy handle is cleaned up.
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        curl_multi_remove_handle(m, h);
        curl_easy_cleanup(h);
        curl_multi_cleanup(m);
        // Cancellation and sink failure are tested before the curl code, because both also make
        // curl report an error, and that would be taken for a network failure and retried.
        if (cancel.load()) return Rc::Cancelled;
        if (t.sinkFailed) return Rc::SinkFailed;
        // No completion message came, for instance because curl_multi_perform failed, so there is
        // no curl code to describe and a general receive error stands in.
        if (!finished) {
            error = curl_easy_strerror(CURLE_RECV_ERROR);
            return Rc::Failed;
        }
        if (code != CURLE_OK) {
            error = code == CURLE_HTTP_RETURNED_ERROR ? "HTTP/1.1 " + std::to_string(status)
                                                      : std::string(curl_easy_strerror(code));
            return Rc::Failed;
        }
        if (status < 200 || status > 299) { // redirects are not followed; only 2xx carries the file
            error = "HTTP/1.1 " + std::to_string(status);
            return Rc::Failed;
        }
        return Rc::Ok;
    }
};

HttpDownloadTask::HttpDownloadTask(bool stream) : stream_(stream), shared_(std::make_shared<Shared>()) {}

// Asks the job to stop but does not wait for it; the job still owns its reference to Shared.
HttpDownloadTask::~HttpDownloadTask() {
    shared_->cancel.store(true);
    shared_->Wake();
}

float HttpDownloadTask::Progress() const {
    return done_ ? 1.0f : shared_->progress.load();
}

void HttpDownloadTask::Start() {
    if (started_) return;
    started_ = true;
    // Everything the job needs is copied here on the caller's thread, since the task's fields may
    // be gone by the time a worker runs it.
    auto sh = shared_;
    const std::string url = RemoteUrl;
    const std::string folder = Folder;
    const bool compressed = IsCompressed;
    const bool stream = stream_;
    const int retries = RetryCount;
    const DownloadOptions opts = Options;
    std::shared_ptr<const std::string> trusted = TrustedCertificates;
    const long connectSeconds = ConnectTimeoutSeconds;
    const long lowSpeedSeconds = LowSpeedSeconds;
    auto job = [sh, url, folder, compressed, stream, retries, opts, trusted, connectSeconds,
                lowSpeedSeconds] {
        DownloadStatus st;
        auto fail = [&](const std::string& text, const char* outer) {
            st.status = DownloadStatus::ST_ERROR;
            st.error = DownloadException(outer, DownloadException(text));
        };
        const std::string seg = LastUrlSegment(url);
        if (stream) Logger::LogMsg("Start Stream Download: {0},{1}", url, folder);
        if (stream && !IsSafeResName(seg)) {
            fail("unsafe file name in url: " + seg, "Http Download Task Exceptioin");
        } else {
            const std::string target = JoinPath(folder, seg);
            const std::int64_t memCap = opts.maxBytes > 0 ? opts.maxBytes : MAX_MEMORY_BYTES;
            const bool digest = IsMd5Hex(opts.md5); // a file nobody checks is not hashed
            // RetryCount is the number of extra tries: 3 allows attempts 0 to 3, four requests in
            // all. Only transport and HTTP errors are retried; a cancel, a sink failure or a wrong
            // checksum ends the loop. Each attempt starts with a fresh buffer and sink.
            for (int attempt = 0;; ++attempt) {
                std::string error;
                std::vector<std::uint8_t> body;
                FileSink sink;
                FileSink::Result sinkRc = FileSink::OK;
                bool opened = false;
                auto onData = [&](const char* p, std::size_t n) {
                    if (!stream) {
                        // The chunk is refused before it is stored: with a cap of 100 and 90 bytes
                        // held, 10 more fit and 11 do not.
                        if (static_cast<std::int64_t>(body.size() + n) > memCap) {
                            sinkRc = FileSink::TOO_LARGE;
                            return false;
                        }
                        body.insert(body.end(), p, p + n);
                        return true;
                    }
                    // The sink is opened at the first chunk, so a request that fails before
                    // sending data creates no partial file.
                    if (!opened) {
                        opened = true;
                        Logger::LogMsg("OnOpenReadCompleted:{0},{1}", target, url);
                        if (compressed) Logger::LogMsg("Create Decompressed stream: {0}", target);
                        sinkRc = sink.Open(target, compressed, opts.maxBytes, digest);
                        if (sinkRc != FileSink::OK) return false;
                    }
                    sinkRc = sink.Write(p, n);
                    return sinkRc == FileSink::OK;
                };
                Shared::Rc rc = sh->Get(url, onData, trusted.get(), connectSeconds, lowSpeedSeconds, error);
                if (rc == Shared::Rc::Ok) {
                    // An answer without a body has not called onData, so the sink is opened here
                    // and an empty file still goes through Finish and its checks.
                    if (stream) {
                        if (!opened)
                            sinkRc = sink.Open(target, compressed, opts.maxBytes, digest); // empty body
                        if (sinkRc == FileSink::OK) sinkRc = sink.Finish(opts.md5);
                        if (sinkRc != FileSink::OK)
                            fail(FileSink::Describe(sinkRc), "Http Download Task Exceptioin");
                    } else if (IsMd5Hex(opts.md5)) {
                        std::string want = opts.md5;
                        for (char& c : want)
                            if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
                        if (Md5Hex(body.data(), body.size()) != want)
                            fail(FileSink::Describe(FileSink::CHECKSUM_MISMATCH),
                                 "Http Download Task Exception");
                        else
                            st.result = std::move(body);
                    } else {
                        st.result = std::move(body);
                    }
                    break;
                }
                // Drops what this attempt wrote before the next one opens its own sink.
                sink.Abort();
                if (rc == Shared::Rc::Cancelled) {
                    st.status = DownloadStatus::ST_CANCEL;
                    break;
                }
                if (rc == Shared::Rc::SinkFailed) {
                    fail(FileSink::Describe(sinkRc),
                         stream ? "Http Download Task Exceptioin" : "Http Download Task Exception");
                    break;
                }
                if (stream) Logger::LogMsg("OnOpenReadCompleted Error: {0}\n{1}", url, error);
                if (attempt < retries) continue;
                if (!stream) Logger::LogError("http download error: {0}", error);
                fail(error, stream ? "Http Download Task Exceptioin" : "Http Download Task Exception");
                break;
            }
        }
        // The outcome is stored before recorded is set, so when Update sees the flag, the outcome
        // is complete.
        std::lock_guard<std::mutex> lk(sh->mu);
        sh->outcome = std::move(st);
        sh->recorded.store(true);
    };
    if (Pool != nullptr) {
        Pool->Submit(std::move(job));
    } else {
        // Even when the job runs right here, the listeners wait for Update.
        job(); // no pool: run on the caller's thread
    }
}

void HttpDownloadTask::Update() {
    if (done_ || !shared_->recorded.load()) return;
    DownloadStatus st;
    {
        std::lock_guard<std::mutex> lk(shared_->mu);
        st = std::move(shared_->outcome);
    }
    // Called without the lock. If a callback calls Shutdown, FinishAfterRelease enters Update
    // again while done_ is still false; the listener list is already empty then, so nobody is
    // called twice.
    FireFinishEvent(st);
    done_ = true;
}

void HttpDownloadTask::Release() {
    shared_->cancel.store(true);
    shared_->Wake();
}

// A recorded outcome is delivered as it is, even a success that came in just before the shutdown.
// Without one, the listeners get ST_CANCEL.
void HttpDownloadTask::FinishAfterRelease() {
    if (done_) return;
    if (shared_->recorded.load()) {
        Update();
        return;
    }
    DownloadStatus st;
    st.status = DownloadStatus::ST_CANCEL;
    FireFinishEvent(st);
    done_ = true;
}

} // namespace orn
