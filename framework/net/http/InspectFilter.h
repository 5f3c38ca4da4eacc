#pragma once
// Development builds: logs every request and response with sizes and the time the exchange took.
// - The request line leaves out the value of "stk"; the time runs from the moment the request was queued to
//   the moment its response left the router's queue.
// - Main thread only. Times come from the host's monotonic clock unless MillisSource is set.
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "framework/net/http/HttpFilter.h"

namespace orn {

class InspectFilter : public HttpFilter {
public:
    struct InspectData {
        std::int64_t startMs = 0;
    };

    std::string Name() const override { return "InspectFilter"; }
    void OnRequest(const std::shared_ptr<HttpRequest>& req) override;
    void OnResponse(const std::shared_ptr<HttpRequest>& req,
                    const std::shared_ptr<HttpResponse>& rsp) override;

    std::function<std::int64_t()> MillisSource;
    std::size_t OpenRecords() const { return inspects.size(); }

    static std::string DumpReq(const HttpRequest& req);
    static std::string DumpRes(const HttpRequest& req, const HttpResponse& rsp, std::int64_t elapsedMs);

private:
    std::int64_t NowMs() const;
    std::unordered_map<const HttpRequest*, InspectData> inspects;
};

} // namespace orn
