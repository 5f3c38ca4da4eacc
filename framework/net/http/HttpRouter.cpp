/*
 * Builds requests, passes them down a linked chain of filters to the manager, and later passes the
 * answers down the same chain to the handlers. The posting methods meet in Build and SendRequest;
 * answers, real or made by Finish, meet in RecvResponse, which just queues them until Dispatch
 * runs HandleResponse on each. The queue is the state shared between threads and is touched under
 * ctxMu, while the chain, the factories and the spare batch have no lock and belong to the main
 * thread.
 */
#include "framework/net/http/HttpRouter.h"

#include <google/protobuf/message.h>
#include <nlohmann/json.hpp>

#include <exception>
#include <utility>

#include "framework/core/app/DeferredFree.h"
#include "framework/core/log/Logger.h"
#include "framework/net/http/HttpMgr.h"

namespace orn {

// A filter passes a request on by calling this; one that doesn't call it stops the request there.
// The owner tests cover a filter taken out by RemoveFilter, which clears Owner, and a router with
// no manager set.
void HttpFilter::NextRequest(const std::shared_ptr<HttpRequest>& req) {
    if (Next) {
        Next->OnRequest(req);
    } else if (Owner != nullptr && Owner->Owner != nullptr) {
        Owner->Owner->Request(req);
    }
}

// Answers walk the chain in the same direction as requests, not in reverse: with filters A then B,
// A sees both the request and the response first, and the handler runs after B.
void HttpFilter::NextResponse(const std::shared_ptr<HttpRequest>& req,
                              const std::shared_ptr<HttpResponse>& rsp) {
    if (Next) {
        Next->OnResponse(req, rsp);
    } else if (req->Handler) {
        req->Handler(*req, *rsp);
    }
}

HttpRouter::HttpRouter()
    : reqFact(std::make_shared<NullHttpRequestFactory>()),
      resFact(std::make_shared<NullHttpResponseFactory>()) {}

HttpRouter::~HttpRouter() = default;

// The text before the first colon, so a port's colon further on doesn't matter; without a colon
// the whole ServerUrl is returned.
std::string HttpRouter::Scheme() const {
    auto colon = ServerUrl.find(':');
    return colon == std::string::npos ? ServerUrl : ServerUrl.substr(0, colon);
}

std::string HttpRouter::Host() const {
    const std::string pattern = Scheme() + "://";
    std::string host = ServerUrl;
    // Each pass shortens the text by at least the three characters of "://", so the loop ends. A
    // port or trailing slash stays in the result; CombineUrl trims the slash later.
    for (auto pos = host.find(pattern); pos != std::string::npos; pos = host.find(pattern)) {
        host.erase(pos, pattern.size());
    }
    return host;
}

// Queued exchanges are dropped without calling their handlers, so a caller that still has to
// answer them must use TakePending first.
void HttpRouter::Shutdown() {
    std::lock_guard<std::mutex> lock(ctxMu);
    ctxQ.clear();
}

std::size_t HttpRouter::PendingCount() const {
    std::lock_guard<std::mutex> lock(ctxMu);
    return ctxQ.size();
}

std::vector<HttpRouter::HttpContext> HttpRouter::TakePending() {
    std::lock_guard<std::mutex> lock(ctxMu);
    return std::exchange(ctxQ, {});
}

void HttpRouter::Dispatch() {
    // Only the exchanges queued at entry: a refusal or a retry made by a handler waits for the next
    // Dispatch, so a handler that is refused again and again cannot hold the frame.
    if (PendingCount() == 0) return;
    std::vector<HttpContext> work;
    work.swap(batch); // reuse the capacity; a nested Dispatch finds it empty and makes its own
    {
        std::lock_guard<std::mutex> lock(ctxMu);
        // The lock is held just for this swap, which also leaves the old batch storage in ctxQ for
        // the worker's next pushes.
        work.swap(ctxQ);
    }
    // The count was read under an earlier hold of the lock, so the queue is tested again after the
    // swap.
    if (work.empty()) {
        Logger::LogWarning("empty data for http context parse");
        return;
    }
    AppCallScope call; // what a handler removes is freed once this dispatch returns
    for (auto& ctx : work) {
        try {
            HandleResponse(ctx.req, ctx.rsp);
        } catch (const std::exception& ex) {
            Logger::LogException(ex, "http handler exception: {0}", ctx.req ? ctx.req->Uri : std::string());
        } catch (...) {
            Logger::LogCurrentException("http handler exception");
        }
    }
    // Releases the requests, responses and whatever their handlers captured before the storage is
    // kept; otherwise they would live on in batch. The larger storage wins, as a nested Dispatch
    // may have left its own there.
    work.clear();
    if (batch.capacity() < work.capacity()) batch.swap(work);
}

void HttpRouter::SendRequest(const std::shared_ptr<HttpRequest>& req) {
    if (!req || req->IsNull()) {
        Logger::LogError("null http request found");
        return;
    }
    if (rootFilter) {
        rootFilter->OnRequest(req);
    } else if (Owner != nullptr) {
        Owner->Request(req);
    }
}

void HttpRouter::RecvResponse(const std::shared_ptr<HttpRequest>& req,
                              const std::shared_ptr<HttpResponse>& rsp) {
    std::lock_guard<std::mutex> lock(ctxMu);
    // The queue shares ownership of both objects, so they outlive the worker's own references
    // until they are dispatched.
    ctxQ.push_back({req, rsp});
}

void HttpRouter::HandleResponse(const std::shared_ptr<HttpRequest>& req,
                                const std::shared_ptr<HttpResponse>& rsp) {
    // A null response is logged and goes no further: neither the filters nor the handler see it.
    if (!rsp || rsp->IsNull()) {
        Logger::LogError("null http response found");
        return;
    }
    if (rootFilter) {
        rootFilter->OnResponse(req, rsp);
    } else if (req->Handler) {
        req->Handler(*req, *rsp);
    }
}

void HttpRouter::Finish(const std::shared_ptr<HttpRequest>& req, std::int32_t code) {
    std::shared_ptr<HttpResponse> rsp = CreateResponse();
    // HandleResponse would reject a null response and the handler would never run, so a real one
    // takes its place.
    if (rsp->IsNull()) rsp = std::make_shared<DefaultHttpResponse>();
    rsp->ErrorCode = code;
    // Zero replaces the default 200, so the response doesn't pass for a server's answer. Queuing
    // it, rather than calling the chain here, keeps a filter that ends a request from being
    // re-entered.
    rsp->HttpCode = 0;
    RecvResponse(req, rsp);
}

std::shared_ptr<HttpRequest> HttpRouter::Build(std::string_view path, const char* method, HttpHandler handler,
                                               bool gzip, int timeout, UserDataPtr userData) {
    // With the null factory this is a null request; it is filled in all the same and SendRequest
    // then refuses it.
    std::shared_ptr<HttpRequest> req = CreateRequest();
    req->Scheme = Scheme();
    req->Host = Host();
    req->Uri = HttpRequest::NormaliazeUri(path);
    req->Method = method;
    req->Gzip = gzip;
    // Zero or less keeps the request's own default of 5000.
    if (timeout > 0) req->Timeout = timeout;
    req->UserData = std::move(userData);
    req->Handler = std::move(handler);
    return req;
}

void HttpRouter::Get(std::string_view path, std::shared_ptr<HttpQueries> queries, HttpHandler handler,
                     bool gzip, int timeout, UserDataPtr userData) {
    auto req = Build(path, "GET", std::move(handler), gzip, timeout, std::move(userData));
    req->Queries = std::move(queries);
    SendRequest(req);
}

void HttpRouter::GetEmpty(std::string_view path, HttpHandler handler, bool gzip, int timeout,
                          UserDataPtr userData) {
    SendRequest(Build(path, "GET", std::move(handler), gzip, timeout, std::move(userData)));
}

void HttpRouter::PostJsonString(std::string_view path, std::string_view json, HttpHandler handler, bool gzip,
                                int timeout, UserDataPtr userData) {
    auto req = Build(path, "POST", std::move(handler), gzip, timeout, std::move(userData));
    req->BodyType = "application/json";
    req->SetStringMsg(json);
    SendRequest(req);
}

void HttpRouter::PostJsonMsg(std::string_view path, const nlohmann::json& value, HttpHandler handler,
                             bool gzip, int timeout, UserDataPtr userData) {
    // The -1 asks for compact text without indentation, and invalid UTF-8 is replaced instead of
    // throwing to the caller.
    PostJsonString(path, value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                   std::move(handler), gzip, timeout, std::move(userData));
}

void HttpRouter::PostString(std::string_view path, std::string_view text, HttpHandler handler, bool gzip,
                            int timeout, UserDataPtr userData) {
    auto req = Build(path, "POST", std::move(handler), gzip, timeout, std::move(userData));
    req->BodyType = "text/plain; charset=utf-8";
    req->SetStringMsg(text);
    SendRequest(req);
}

void HttpRouter::PostBinary(std::string_view path, HttpBytes bytes, HttpHandler handler, bool gzip,
                            int timeout, UserDataPtr userData) {
    auto req = Build(path, "POST", std::move(handler), gzip, timeout, std::move(userData));
    req->BodyType = "application/octet-stream";
    req->Data = std::move(bytes);
    SendRequest(req);
}

void HttpRouter::PostPbMsg(std::string_view path, const google::protobuf::Message& msg, HttpHandler handler,
                           bool gzip, int timeout, UserDataPtr userData) {
    PostBinary(path, ProtoBufUtil::Serialize(msg), std::move(handler), gzip, timeout, std::move(userData));
}

void HttpRouter::PostEmpty(std::string_view path, HttpHandler handler, bool gzip, int timeout,
                           UserDataPtr userData) {
    // Data is left absent here, whereas PostBinary with an empty vector sends a body that is
    // present but has zero bytes.
    auto req = Build(path, "POST", std::move(handler), gzip, timeout, std::move(userData));
    req->BodyType = "application/octet-stream";
    SendRequest(req);
}

void HttpRouter::SetHttpRequestFactoty(std::shared_ptr<HttpRequestFactoty> f) {
    // Null is swapped for a null factory so that CreateRequest can call through the pointer
    // without a test.
    reqFact = f ? std::move(f) : std::make_shared<NullHttpRequestFactory>();
}

void HttpRouter::SetHttpResponseFactoty(std::shared_ptr<HttpResponseFactoty> f) {
    resFact = f ? std::move(f) : std::make_shared<NullHttpResponseFactory>();
}

void HttpRouter::AddFilter(std::shared_ptr<HttpFilter> filter) {
    if (!filter) {
        Logger::LogError("filter cannot be null");
        return;
    }
    // The link to the next filter lives in the filter itself, so one object can hold just one
    // place in one chain. Filters run in the order they were added.
    filter->Owner = this;
    if (!rootFilter) {
        rootFilter = std::move(filter);
        return;
    }
    HttpFilter* last = rootFilter.get();
    while (last->Next)
        last = last->Next.get();
    last->Next = std::move(filter);
}

void HttpRouter::RemoveFilter(const std::shared_ptr<HttpFilter>& filter) {
    if (!filter) return;
    filter->Owner = nullptr;
    if (rootFilter == filter) {
        rootFilter = filter->Next;
        filter->Next.reset();
        return;
    }
    for (HttpFilter* f = rootFilter.get(); f != nullptr; f = f->Next.get()) {
        if (f->Next == filter) {
            // The neighbour takes over the rest of the chain before the removed filter lets go of
            // it: removing B from A, B, C links A to C, and B then holds nothing.
            f->Next = filter->Next;
            filter->Next.reset();
            return;
        }
    }
}

HttpFilter* HttpRouter::GetFilter(std::string_view name) const {
    for (HttpFilter* f = rootFilter.get(); f != nullptr; f = f->Next.get())
        if (f->Name() == name) return f;
    return nullptr;
}

} // namespace orn
