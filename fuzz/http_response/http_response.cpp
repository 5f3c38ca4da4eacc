// Server answers as the client reads them: the error-code prefix of a body, the payload as JSON and as a
// protocol message, and the maintenance filter's reading of a code-2 payload.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/core/log/Logger.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/net/http/MaintenanceFilter.h"
#include "protocol/login.pb.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool init = [] {
        orn::Logger::SetLevel(orn::Logger::LogLevel::None);
        return true;
    }();
    (void)init;
    std::vector<std::uint8_t> body(data, data + size);
    auto rsp = std::make_shared<orn::DefaultHttpResponse>();
    rsp->Deserialize(body);
    (void)rsp->JsonMsg();
    (void)rsp->PbMsg<proto::SyncTimeRes>();
    (void)rsp->StringMsg();

    // The same bytes as a maintenance payload.
    static orn::DefaultHttpRouter router;
    static std::shared_ptr<orn::MaintenanceFilter> maint = [] {
        auto m = std::make_shared<orn::MaintenanceFilter>();
        m->SetCustomErrorHandler([](const std::string&) {});
        router.AddFilter(m);
        return m;
    }();
    auto req = std::make_shared<orn::DefaultHttpRequest>();
    auto down = std::make_shared<orn::DefaultHttpResponse>();
    down->ErrorCode = 2;
    down->Data = body;
    router.HandleResponse(req, down);
    return 0;
}
