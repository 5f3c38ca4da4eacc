#pragma once
// Owner of the request API's transport: the current router, the queue of requests the filters let through,
// and one worker thread that performs them one after another over the platform's HTTPS connection.
// - Main thread: Start, Update, Shutdown, Request, the router and the settings. Worker: the exchanges.
// - Responses reach the router from the worker and their handlers in Update (the router's Dispatch); the
//   router is held while it dispatches, so a handler may install another.
// - Shutdown aborts the exchange in flight, joins the worker and drops the queue; nothing is performed after.
//   Each dropped exchange (queued, in flight, finished but not dispatched) has its handler called once with
//   ERR_UNKNOWN, after the null router is installed and without the old router's filters.
// - UseWWW sends requests through the engine's web request instead, finished in Update.
// - Certificate and host-name checks stay on; unsafe mode cannot be switched on.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "framework/core/app/AppSlots.h"
#include "framework/core/log/Logger.h"
#include "framework/net/http/HttpRouter.h"

namespace eng {
class HttpsConn;
class WebRequest;
} // namespace eng

namespace orn {

class HttpMgr : public IManagerSlot {
public:
    HttpMgr();
    ~HttpMgr() override;

    void Start() override;
    void Update() override;
    void Shutdown() override;

    HttpRouter& Router() const { return *router_; }
    // Shuts the current router down and installs `router` (a NullHttpRouter when none), then starts it.
    void SetRouter(std::shared_ptr<HttpRouter> router);
    template <typename T> T* GetRouter() const {
        if (auto* t = dynamic_cast<T*>(router_.get())) return t;
        Logger::LogWarning("HttpMgr can not be parsed to T:{0}", typeid(T).name());
        return nullptr;
    }

    // Called by the router or its last filter.
    void Request(const std::shared_ptr<HttpRequest>& req);

    void AddCertificates(const std::vector<std::string>& certs);
    void AddHostToWhiteList(const std::string& host);
    bool UnsafeMode() const;
    // Refused for true, with an error log.
    void SetUnsafeMode(bool on);

    bool UseWWW = false;

    bool Running() const { return running_.load(); }
    std::size_t QueuedCount() const;

private:
    void StopWorker();
    struct WebExchange;
    void Process();
    void DoRequest(const std::shared_ptr<HttpRequest>& req);
    void StartWebRequest(const std::shared_ptr<HttpRequest>& req);
    void PollWebRequests();
    void AnswerDropped(const std::vector<std::shared_ptr<HttpRequest>>& dropped);
    std::shared_ptr<HttpRouter> CurrentRouter() const;

    std::shared_ptr<HttpRouter> router_;
    mutable std::mutex routerMu_; // guards router_ against the worker's read
    std::atomic<bool> running_{false};
    mutable std::mutex qMu_;
    std::condition_variable qCv_;
    std::deque<std::shared_ptr<HttpRequest>> reqQ_;
    std::unique_ptr<eng::HttpsConn> conn_;
    std::thread worker_;
    std::vector<std::unique_ptr<WebExchange>> web_;
    std::string pinnedPem_;                // the enabled certificates, for the web-request mode
    std::vector<std::string> pinnedHosts_; // host:port keys
};

} // namespace orn
