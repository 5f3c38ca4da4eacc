#include "framework/net/http/HttpMgr.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "framework/core/app/DeferredFree.h"
#include "platform/android/HttpsConn.h"
#include "platform/engine/web/WebRequest.h"

namespace orn {

struct HttpMgr::WebExchange {
    std::shared_ptr<HttpRequest> req;
    std::shared_ptr<eng::WebRequest> web;
};

HttpMgr::HttpMgr() : router_(std::make_shared<NullHttpRouter>()), conn_(std::make_unique<eng::HttpsConn>()) {
    router_->Owner = this;
}

HttpMgr::~HttpMgr() {
    StopWorker();
    conn_->Abort();
    qCv_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void HttpMgr::Start() {
    if (running_.load() || worker_.joinable()) return;
    running_.store(true);
    worker_ = std::thread([this] { Process(); });
}

void HttpMgr::Update() {
    AppCallScope call;
    PollWebRequests();
    // Held: a handler may install another router while this one dispatches.
    std::shared_ptr<HttpRouter> router = router_;
    router->Dispatch();
}

void HttpMgr::StopWorker() {
    // Under the queue's lock: the worker sleeps without a time-out, so the stop may not fall between its
    // check and its wait.
    std::lock_guard<std::mutex> lock(qMu_);
    running_.store(false);
}

void HttpMgr::Shutdown() {
    StopWorker();
    // Interrupt the exchange in flight so the join does not wait out its time-out.
    conn_->Abort();
    qCv_.notify_all();
    if (worker_.joinable()) worker_.join();
    // Every exchange that can no longer be answered is answered with an error, in the order it was asked:
    // finished but not dispatched (the aborted one among them), then queued, then engine requests.
    std::vector<std::shared_ptr<HttpRequest>> dropped;
    for (auto& ctx : router_->TakePending())
        dropped.push_back(std::move(ctx.req));
    {
        std::lock_guard<std::mutex> lock(qMu_);
        dropped.insert(dropped.end(), reqQ_.begin(), reqQ_.end());
        reqQ_.clear();
    }
    for (auto& w : web_) {
        w->web->Abort();
        dropped.push_back(std::move(w->req));
    }
    web_.clear();
    // Installed first: a handler that asks again meets the null router, which refuses.
    SetRouter(nullptr);
    AnswerDropped(dropped);
}

void HttpMgr::AnswerDropped(const std::vector<std::shared_ptr<HttpRequest>>& dropped) {
    AppCallScope call;
    // Straight to the handlers: the old router's filters went down with it.
    for (const auto& req : dropped) {
        if (!req || !req->Handler) continue;
        // The process is going away: a debug line, not a fault.
        Logger::LogMsg("http exchange cancelled at shutdown:{0}", req->Uri);
        DefaultHttpResponse rsp;
        rsp.ErrorCode = HttpResponse::ERR_UNKNOWN;
        rsp.HttpCode = 0;
        rsp.Cancelled = true;
        try {
            req->Handler(*req, rsp);
        } catch (const std::exception& ex) {
            Logger::LogException(ex, "http handler exception: {0}", req->Uri);
        } catch (...) {
            Logger::LogCurrentException("http handler exception");
        }
    }
}

std::shared_ptr<HttpRouter> HttpMgr::CurrentRouter() const {
    std::lock_guard<std::mutex> lock(routerMu_);
    return router_;
}

void HttpMgr::SetRouter(std::shared_ptr<HttpRouter> router) {
    router_->Shutdown();
    if (!router) router = std::make_shared<NullHttpRouter>();
    router->Owner = this;
    {
        std::lock_guard<std::mutex> lock(routerMu_);
        router_ = router;
    }
    router->Start();
}

std::size_t HttpMgr::QueuedCount() const {
    std::lock_guard<std::mutex> lock(qMu_);
    return reqQ_.size();
}

void HttpMgr::Request(const std::shared_ptr<HttpRequest>& req) {
    if (UseWWW) {
        StartWebRequest(req);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(qMu_);
        reqQ_.push_back(req);
    }
    qCv_.notify_one();
}

void HttpMgr::AddCertificates(const std::vector<std::string>& certs) {
    for (const auto& c : certs)
        conn_->AddCertificate(std::vector<std::uint8_t>(c.begin(), c.end()));
    int rc = conn_->EnableCertificates();
    if (rc != 0) {
        Logger::LogError("enable certificates failed:{0}", rc);
    } else {
        Logger::LogMsg("enable certs finished:");
        pinnedPem_.clear();
        for (const auto& c : certs)
            pinnedPem_ += c + "\n";
    }
}

void HttpMgr::AddHostToWhiteList(const std::string& host) {
    conn_->AddHostToWhiteList(host);
    std::string key = eng::HttpsConn::HostKey(host);
    if (!key.empty()) pinnedHosts_.push_back(key);
}

bool HttpMgr::UnsafeMode() const {
    return conn_->GetUnsafeMode();
}

void HttpMgr::SetUnsafeMode(bool on) {
    if (on) Logger::LogError("unsafe mode refused: certificate and host checks stay on");
    conn_->SetUnsafeMode(false);
}

void HttpMgr::Process() {
    int rc = eng::HttpsConn::AttachCurrentThread();
    if (rc != 0) {
        Logger::LogError("attach thread to android vm failed:{0}", rc);
        return;
    }
    std::vector<std::shared_ptr<HttpRequest>> batch;
    while (running_.load()) {
        {
            std::unique_lock<std::mutex> lock(qMu_);
            if (reqQ_.empty()) {
                // Until work or the stop: an idle client wakes this thread never.
                qCv_.wait(lock, [this] { return !reqQ_.empty() || !running_.load(); });
            }
            batch.assign(reqQ_.begin(), reqQ_.end());
            reqQ_.clear();
        }
        for (std::size_t i = 0; i < batch.size(); ++i) {
            if (!running_.load()) {
                // Back to the queue, still in order, to be answered by the shutdown.
                std::lock_guard<std::mutex> lock(qMu_);
                reqQ_.insert(reqQ_.begin(), batch.begin() + static_cast<std::ptrdiff_t>(i), batch.end());
                break;
            }
            try {
                DoRequest(batch[i]);
            } catch (...) {
                Logger::LogCurrentException("http thread exception");
            }
        }
        batch.clear();
    }
    rc = eng::HttpsConn::DetachCurrentThread();
    if (rc != 0) Logger::LogError("detach thread from android vm failed:{0}", rc);
}

void HttpMgr::DoRequest(const std::shared_ptr<HttpRequest>& req) {
    std::int32_t code = HttpResponse::ERR_UNKNOWN;
    std::int32_t httpCode = 0;
    std::optional<std::vector<std::uint8_t>> body;
    try {
        std::string method = req->Method;
        std::transform(method.begin(), method.end(), method.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        eng::HttpsResult r = conn_->Request(req->UrlWithQueries(), method, req->BodyType, req->Serialize(),
                                            true, req->Timeout, req->Gzip);
        code = r.statusCode;
        httpCode = r.httpStatusCode;
        // The shutdown's abort of the exchange in flight is no fault of it: a debug line.
        if (code != 0 && running_.load())
            Logger::LogError("http req err:{0},{1}", code, r.statusMsg);
        else if (code != 0)
            Logger::LogMsg("http req cancelled at shutdown:{0},{1}", code, r.statusMsg);
        if (r.body && !r.body->empty()) body = std::move(r.body);
    } catch (const std::exception& ex) {
        Logger::LogExceptionAsError(ex, "http request exception");
        code = HttpResponse::ERR_UNKNOWN;
        body.reset();
    } catch (...) {
        Logger::LogError("http request exception");
        code = HttpResponse::ERR_UNKNOWN;
        body.reset();
    }
    // The router installed when the exchange ends gets it.
    std::shared_ptr<HttpRouter> router = CurrentRouter();
    try {
        std::shared_ptr<HttpResponse> rsp = router->CreateResponse();
        rsp->ErrorCode = code;
        rsp->HttpCode = httpCode;
        rsp->Deserialize(std::move(body));
        router->RecvResponse(req, rsp);
    } catch (...) {
        // The worker never dies of one exchange: answer -1 so the caller's chain still completes.
        Logger::LogCurrentException("http response exception");
        auto rsp = std::make_shared<DefaultHttpResponse>();
        rsp->ErrorCode = HttpResponse::ERR_UNKNOWN;
        rsp->HttpCode = 0;
        router->RecvResponse(req, rsp);
    }
}

void HttpMgr::StartWebRequest(const std::shared_ptr<HttpRequest>& req) {
    const std::string url = req->UrlWithQueries();
    const auto& data = req->Serialize();
    std::vector<std::uint8_t> bytes = data ? *data : std::vector<std::uint8_t>();
    std::shared_ptr<eng::WebRequest> web;
    if (req->Method == "GET") {
        web = eng::WebRequest::Get(url);
    } else if (req->Method == "POST") {
        // The bytes go as they are: protocol bodies are not text.
        web =
            eng::WebRequest::Post(url, std::move(bytes), req->BodyType.value_or("application/octet-stream"));
    } else if (req->Method == "PUT") {
        web = eng::WebRequest::Put(url, std::move(bytes));
    } else if (req->Method == "DELETE") {
        web = eng::WebRequest::Delete(url);
    } else if (req->Method == "HEAD") {
        web = eng::WebRequest::Head(url);
    } else {
        Logger::LogError("unknown request method:{0}", req->Method);
        Router().Finish(req, HttpResponse::ERR_UNKNOWN);
        return;
    }
    if (std::find(pinnedHosts_.begin(), pinnedHosts_.end(), eng::HttpsConn::HostKey(url)) !=
        pinnedHosts_.end()) {
        web->SetCaCertificates(pinnedPem_);
    }
    web->Send();
    web_.push_back(std::make_unique<WebExchange>(WebExchange{req, web}));
}

void HttpMgr::PollWebRequests() {
    if (web_.empty()) return;
    std::vector<std::unique_ptr<WebExchange>> done;
    for (auto& w : web_) {
        if (w->web->isDone()) done.push_back(std::move(w));
    }
    web_.erase(std::remove(web_.begin(), web_.end(), nullptr), web_.end());
    for (auto& w : done) {
        const eng::WebRequest& web = *w->web;
        if (!web.error().empty()) Logger::LogError("request failed:{0}", web.error());
        std::int32_t code = HttpResponse::ERR_NO;
        std::int32_t httpCode = static_cast<std::int32_t>(web.responseCode());
        std::optional<std::vector<std::uint8_t>> body;
        if (web.isNetworkError()) {
            code = HttpResponse::ERR_NETWORK;
            httpCode = 0;
        } else if (httpCode != 200) {
            code = HttpResponse::ERR_HTTP;
        } else if (!web.downloadedBytes().empty()) {
            body = web.downloadedBytes();
        }
        auto rsp = Router().CreateResponse();
        rsp->ErrorCode = code;
        rsp->HttpCode = httpCode;
        rsp->Deserialize(std::move(body));
        Router().RecvResponse(w->req, rsp);
    }
}

} // namespace orn
