/*
 * Holds a pair of readings, server time and device time at the last sync, and derives the current
 * server time from the device time passed since. Refresh posts the device time, and a good answer
 * goes to Reset, which sets the pair and the week start together. The day and week queries first
 * move the week start up to the current time, so even these getters change state.
 */
#include "framework/net/http/ServerTimeService.h"

#include <algorithm>
#include <cstdint>

#include "framework/core/app/App.h"
#include "framework/core/log/Logger.h"
#include "framework/core/math/CheckedNumbers.h"
#include "framework/core/time/SysTimeUtil.h"
#include "framework/net/http/BlockScreenFilter.h"
#include "framework/net/http/HttpMgr.h"
#include "framework/net/http/HttpRouter.h"
#include "protocol/login.pb.h"

namespace orn {
namespace {

// The server's times are outside numbers: sums and differences clamp instead of wrapping.
std::int64_t SatAdd(std::int64_t a, std::int64_t b) {
    // A sum overflows only when both terms have the same sign, so the sign of b tells which end
    // was passed.
    return CheckedAdd(a, b).value_or(b < 0 ? INT64_MIN : INT64_MAX);
}

std::int64_t SatSub(std::int64_t a, std::int64_t b) {
    return CheckedSub(a, b).value_or(b > 0 ? INT64_MIN : INT64_MAX);
}

} // namespace

std::int64_t ServerTimeService::DeviceNow() const {
    return DeviceClock ? DeviceClock() : SysTimeUtil::GetCurrentTimestamp();
}

void ServerTimeService::Reset(const proto::SyncTimeRes& answer) {
    std::int64_t now = DeviceNow();
    std::int64_t elapsed = std::max<std::int64_t>(SatSub(now, answer.clienttime()), 0);
    ClientTimestamp = now;
    // Example: sent at 1000 and answered at 1004 with server time 5000, the 4 s exchange gives
    // 5002. A device clock set back meanwhile counts as 0 s.
    ServerTimestamp = SatAdd(answer.servertime(), elapsed / 2);
    _beginningOfWeek = answer.beginningofweek();
}

std::int64_t ServerTimeService::CurrentTimestamp() const {
    // Before any sync both stored times are 0, so this gives the device's own time.
    return SatAdd(ServerTimestamp, std::max<std::int64_t>(SatSub(DeviceNow(), ClientTimestamp), 0));
}

void ServerTimeService::AdvanceWeek(std::int64_t now) {
    if (now < _beginningOfWeek) return;
    // Unsigned, the distance is exact across the whole range; the new start lies between the two.
    const auto behind = static_cast<std::uint64_t>(now) - static_cast<std::uint64_t>(_beginningOfWeek);
    constexpr auto week = static_cast<std::uint64_t>(SecondsOfWeek);
    // Example: start 1000000 and now 2300000 are 1300000 apart, two whole weeks, so the start
    // becomes 2209600.
    if (behind >= week)
        _beginningOfWeek =
            static_cast<std::int64_t>(static_cast<std::uint64_t>(_beginningOfWeek) + behind / week * week);
}

std::int64_t ServerTimeService::BeginningOfWeek() {
    AdvanceWeek(CurrentTimestamp());
    return _beginningOfWeek;
}

std::int64_t ServerTimeService::GetOffsetDaysOfWeek() {
    std::int64_t t1 = CurrentTimestamp();
    AdvanceWeek(CurrentTimestamp());
    return SatSub(t1, _beginningOfWeek) / SecondsOfDay;
}

int ServerTimeService::GetDayOfWeek() {
    // Offset 0 gives 1 and offset 6 gives 0.
    return static_cast<int>((GetOffsetDaysOfWeek() + 1) % 7);
}

std::int64_t ServerTimeService::GetBeginningOfDay() {
    // Asked first because it may move the week start that the next line adds to.
    std::int64_t days = GetOffsetDaysOfWeek();
    return SatAdd(_beginningOfWeek, days * SecondsOfDay);
}

std::int64_t ServerTimeService::GetEndOfDay() {
    return SatAdd(GetBeginningOfDay(), SecondsOfDay);
}

void ServerTimeService::Refresh(RefreshCb callback) {
    HttpRouter* router = Router;
    if (router == nullptr) {
        // With neither a router nor an application, nothing is sent and the callback is not
        // called.
        if (App::Instance() == nullptr) return;
        router = &App::HttpMgr().Router();
    }
    proto::SyncTimeReq req;
    req.set_clienttime(DeviceNow());
    auto userData = std::make_shared<HttpUserData>();
    userData->insert_or_assign(std::string(BlockScreenFilter::USER_DATA_KEY),
                               std::any(BlockScreenConfig{true, true}));
    userData->insert_or_assign(std::string("StartAt"), std::any(eng::DateTime::Now()));
    eng::Weak<ServerTimeService> self(this);
    router->PostPbMsg(
        REFRESH_PATH, req,
        [self, callback](HttpRequest&, HttpResponse& rsp) {
            ServerTimeService* s = self.Get();
            // The service may be gone when the answer comes; the callback is then skipped too, as
            // it takes the service by reference.
            if (s == nullptr) return;
            if (rsp.OK()) {
                if (auto res = rsp.PbMsg<proto::SyncTimeRes>()) s->Reset(*res);
            } else {
                Logger::LogError("refresh server time err:{0},{1}", rsp.ErrorCode, rsp.HttpCode);
            }
            if (callback) callback(*s, rsp.ErrorCode);
        },
        false, 5000, userData);
}

} // namespace orn
