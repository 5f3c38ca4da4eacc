#pragma once
// The one door to the request API: builds requests against ServerUrl, runs them through the filter chain to
// the HTTP manager, and hands each finished exchange back through the same chain to its handler.
// - Everything runs on the main thread except RecvResponse, which the transport calls from its worker.
// - Responses reach handlers only in Dispatch (once per frame), in the order the transport finished them;
//   handlers run outside the queue's lock, so they may post again; one that throws is logged and the batch
//   goes on. One Dispatch answers the exchanges queued when it began: what is queued meanwhile (a filter's
//   refusal of a handler's retry, a Finish) waits for the next one.
// - A dispatch is an application call: what a handler removes (its own controller) is freed once the
//   outermost call returns.
// - A request that a filter ends (Finish) still comes back through the whole chain with that code on the
//   next Dispatch, so every filter sees a response for every request it saw.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "framework/net/http/HttpFilter.h"
#include "framework/net/http/HttpRequest.h"
#include "framework/net/http/HttpResponse.h"

namespace orn {

class HttpMgr;

class HttpRouter {
public:
    struct HttpContext {
        std::shared_ptr<HttpRequest> req;
        std::shared_ptr<HttpResponse> rsp;
    };
    using HttpHandler = orn::HttpHandler;
    using UserDataPtr = std::shared_ptr<HttpUserData>;

    HttpRouter();
    virtual ~HttpRouter();

    HttpMgr* Owner = nullptr;
    std::string ServerUrl;

    std::string Scheme() const;
    std::string Host() const;

    virtual void Start() {}
    virtual void Shutdown();
    virtual void Dispatch();
    virtual void SendRequest(const std::shared_ptr<HttpRequest>& req);
    // Worker thread: queue a finished exchange for the next Dispatch.
    virtual void RecvResponse(const std::shared_ptr<HttpRequest>& req,
                              const std::shared_ptr<HttpResponse>& rsp);
    virtual void HandleResponse(const std::shared_ptr<HttpRequest>& req,
                                const std::shared_ptr<HttpResponse>& rsp);

    // Ends a request that will not be sent: a response with `code` and HTTP code 0 goes through the whole
    // chain on the next Dispatch.
    void Finish(const std::shared_ptr<HttpRequest>& req, std::int32_t code);

    void Get(std::string_view path, std::shared_ptr<HttpQueries> queries, HttpHandler handler = {},
             bool gzip = false, int timeout = 0, UserDataPtr userData = nullptr);
    void GetEmpty(std::string_view path, HttpHandler handler = {}, bool gzip = false, int timeout = 0,
                  UserDataPtr userData = nullptr);
    void PostJsonString(std::string_view path, std::string_view json, HttpHandler handler = {},
                        bool gzip = false, int timeout = 0, UserDataPtr userData = nullptr);
    void PostJsonMsg(std::string_view path, const nlohmann::json& value, HttpHandler handler = {},
                     bool gzip = false, int timeout = 0, UserDataPtr userData = nullptr);
    void PostString(std::string_view path, std::string_view text, HttpHandler handler = {}, bool gzip = false,
                    int timeout = 0, UserDataPtr userData = nullptr);
    void PostBinary(std::string_view path, HttpBytes bytes, HttpHandler handler = {}, bool gzip = false,
                    int timeout = 0, UserDataPtr userData = nullptr);
    void PostPbMsg(std::string_view path, const google::protobuf::Message& msg, HttpHandler handler = {},
                   bool gzip = false, int timeout = 0, UserDataPtr userData = nullptr);
    void PostEmpty(std::string_view path, HttpHandler handler = {}, bool gzip = false, int timeout = 0,
                   UserDataPtr userData = nullptr);

    std::shared_ptr<HttpRequest> CreateRequest() { return reqFact->Create(); }
    std::shared_ptr<HttpResponse> CreateResponse() { return resFact->Create(); }

    HttpRequestFactoty& RequestFactory() { return *reqFact; }
    void SetHttpRequestFactoty(std::shared_ptr<HttpRequestFactoty> f);
    HttpResponseFactoty& ResponseFactory() { return *resFact; }
    void SetHttpResponseFactoty(std::shared_ptr<HttpResponseFactoty> f);

    void AddFilter(std::shared_ptr<HttpFilter> filter);
    void RemoveFilter(const std::shared_ptr<HttpFilter>& filter);
    HttpFilter* GetFilter(std::string_view name) const;
    template <typename T> T* GetFilter() const {
        for (HttpFilter* f = rootFilter.get(); f != nullptr; f = f->Next.get())
            if (auto* t = dynamic_cast<T*>(f)) return t;
        return nullptr;
    }
    HttpFilter* RootFilter() const { return rootFilter.get(); }
    std::size_t PendingCount() const;
    // The finished exchanges not yet dispatched, taken out of the queue.
    std::vector<HttpContext> TakePending();

protected:
    std::shared_ptr<HttpRequest> Build(std::string_view path, const char* method, HttpHandler handler,
                                       bool gzip, int timeout, UserDataPtr userData);

    std::shared_ptr<HttpFilter> rootFilter;
    std::shared_ptr<HttpRequestFactoty> reqFact;
    std::shared_ptr<HttpResponseFactoty> resFact;

    mutable std::mutex ctxMu;
    std::vector<HttpContext> ctxQ;
    std::vector<HttpContext> batch; // reused by Dispatch
};

class DefaultHttpRouter : public HttpRouter {};

// The manager's router until the game installs one: null factories, so everything it builds is refused.
class NullHttpRouter : public HttpRouter {};

} // namespace orn
