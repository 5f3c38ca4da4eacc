#pragma once
// The test server's POST "/report/exception": decodes each ExceptionInfo and records it with the request's
// accepted encoding; answers code 0, or a scripted failure code for the next n reports, or holds them.
// - Thread-safe: the server answers on its own threads while the test reads the records.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "protocol/device_report.pb.h"
#include "server/TestServer.h"

namespace skarn::test {

struct RecordedReport {
    proto::ExceptionInfo info;
    std::string acceptEncoding;
    bool decoded = false;
};

class ReportRoutes {
public:
    static constexpr const char* EXCEPTION_PATH = "/report/exception";

    explicit ReportRoutes(TestServer& server);
    ~ReportRoutes();
    ReportRoutes(const ReportRoutes&) = delete;
    ReportRoutes& operator=(const ReportRoutes&) = delete;

    // The next `count` reports are answered with `code` (recorded all the same).
    void FailNext(std::int32_t code, int count = 1);
    // The next `count` reports are recorded and held unanswered until the server's ReleaseStalled or Stop.
    void StallNext(int count = 1);
    std::vector<RecordedReport> Reports() const;
    std::size_t Count() const;

private:
    struct State;
    std::shared_ptr<State> state;
};

} // namespace skarn::test
