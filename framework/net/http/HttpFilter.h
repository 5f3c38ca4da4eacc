#pragma once
// A link of the router's filter chain. Requests and responses both run root to last; a filter may act before
// or after passing on, or not pass on at all.
// - Main thread only.
// - Owner is set by HttpRouter::AddFilter and cleared by RemoveFilter; the router owns the chain.
#include <memory>
#include <string>

namespace orn {

class HttpRequest;
class HttpResponse;
class HttpRouter;

class HttpFilter {
public:
    virtual ~HttpFilter() = default;

    HttpRouter* Owner = nullptr;
    std::shared_ptr<HttpFilter> Next;

    virtual std::string Name() const { return ""; }
    virtual void OnRequest(const std::shared_ptr<HttpRequest>& req) { NextRequest(req); }
    virtual void OnResponse(const std::shared_ptr<HttpRequest>& req,
                            const std::shared_ptr<HttpResponse>& rsp) {
        NextResponse(req, rsp);
    }

    // The next filter, or after the last one the owner's manager.
    void NextRequest(const std::shared_ptr<HttpRequest>& req);
    // The next filter, or after the last one the request's handler.
    void NextResponse(const std::shared_ptr<HttpRequest>& req, const std::shared_ptr<HttpResponse>& rsp);
};

class NullHttpFilter : public HttpFilter {
public:
    std::string Name() const override { return "NullHttpFilter"; }
};

} // namespace orn
