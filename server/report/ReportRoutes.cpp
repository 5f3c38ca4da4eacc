/*
 * Registers one POST handler that stores each request before it chooses the answer, so failed and
 * held reports show up in Reports and Count too. One mutex guards the records and the scripted
 * counters.
 */
#include "server/report/ReportRoutes.h"

#include <mutex>

namespace skarn::test {

struct ReportRoutes::State {
    mutable std::mutex mu;
    std::vector<RecordedReport> reports;
    std::int32_t failCode = 0;
    int failCount = 0;
    int stallCount = 0;
};

ReportRoutes::ReportRoutes(TestServer& server) : state(std::make_shared<State>()) {
    // The route holds a weak pointer, so a call arriving after this object is gone gets -1 instead
    // of touching freed state.
    std::weak_ptr<State> weak = state;
    server.RouteFn("POST", EXCEPTION_PATH, [weak](const RecordedRequest& req) {
        auto st = weak.lock();
        if (!st) return Reply::Code(-1);
        RecordedReport rec;
        rec.decoded = rec.info.ParseFromString(req.body);
        rec.acceptEncoding = req.acceptEncoding;
        std::lock_guard lock(st->mu);
        st->reports.push_back(std::move(rec));
        // Stalls are used up before failures: after StallNext(1) and FailNext(5, 2), the answers
        // are held, 5, 5, then 0.
        if (st->stallCount > 0) {
            --st->stallCount;
            Reply held = Reply::Code(0);
            held.stall = true;
            return held;
        }
        if (st->failCount > 0) {
            --st->failCount;
            return Reply::Code(st->failCode);
        }
        return Reply::Code(0);
    });
}

ReportRoutes::~ReportRoutes() = default;

void ReportRoutes::FailNext(std::int32_t code, int count) {
    std::lock_guard lock(state->mu);
    state->failCode = code;
    state->failCount = count;
}

void ReportRoutes::StallNext(int count) {
    std::lock_guard lock(state->mu);
    state->stallCount = count;
}

std::vector<RecordedReport> ReportRoutes::Reports() const {
    std::lock_guard lock(state->mu);
    return state->reports;
}

std::size_t ReportRoutes::Count() const {
    std::lock_guard lock(state->mu);
    return state->reports.size();
}

} // namespace skarn::test
