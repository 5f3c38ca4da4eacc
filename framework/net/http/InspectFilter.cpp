/*
 * Stores a start time per request, keyed by the request's address, and uses it to log how long the
 * exchange took. The request hook writes the record; the response hook reads it, logs, erases it
 * and only then passes the response on. The two dump functions build text and touch no filter
 * state.
 */
#include "framework/net/http/InspectFilter.h"

#include "framework/core/log/Logger.h"
#include "framework/core/log/ToText.h"
#include "framework/net/http/HttpRequest.h"
#include "framework/net/http/HttpResponse.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/time/Clock.h"

namespace orn {

std::int64_t InspectFilter::NowMs() const {
    if (MillisSource) return MillisSource();
    // With neither a source nor a host, both ends read 0 and the exchange shows 0 ms.
    eng::Host* host = eng::Host::CurrentOrNull();
    return host != nullptr ? host->clock().MonotonicNs() / 1'000'000 : 0;
}

void InspectFilter::OnRequest(const std::shared_ptr<HttpRequest>& req) {
    NextRequest(req);
    inspects[req.get()] = InspectData{};
    Logger::LogMsg("{0}", DumpReq(*req));
    // Read after logging, so serialising the body for the log line does not count towards the
    // exchange.
    inspects[req.get()].startMs = NowMs();
}

void InspectFilter::OnResponse(const std::shared_ptr<HttpRequest>& req,
                               const std::shared_ptr<HttpResponse>& rsp) {
    auto it = inspects.find(req.get());
    std::int64_t elapsed = it != inspects.end() ? NowMs() - it->second.startMs : 0;
    Logger::LogMsg("{0}", DumpRes(*req, *rsp, elapsed));
    // Erased before the response goes on: once this request is freed, a later one may get the same
    // address.
    if (it != inspects.end()) inspects.erase(it);
    NextResponse(req, rsp);
}

std::string InspectFilter::DumpReq(const HttpRequest& req) {
    const auto& body = req.Serialize();
    return "http req:" + req.UrlWithQueriesHiding("stk") + "\n" + "method:" + req.Method +
           ",timeout:" + std::to_string(req.Timeout) + ",gzip:" + ToText(req.Gzip) + "," +
           "body type:" + req.BodyType.value_or("") + ",data len:" + std::to_string(body ? body->size() : 0);
}

std::string InspectFilter::DumpRes(const HttpRequest& req, const HttpResponse& rsp, std::int64_t elapsedMs) {
    return "http res:" + req.Uri + ",err code:" + std::to_string(rsp.ErrorCode) +
           ",http code:" + std::to_string(rsp.HttpCode) +
           ",data len:" + std::to_string(rsp.Data ? rsp.Data->size() : 0) +
           ",time:" + std::to_string(elapsedMs) + "ms";
}

} // namespace orn
