#pragma once
// The server's clock on the client, in Unix seconds: reset from a time-sync answer with half the exchange
// time added, then run on the device clock; with the server week's start and day boundaries.
// - Main thread only.
// - CurrentTimestamp never goes below ServerTimestamp (a device clock set back counts as no time passed).
// - The week start moves forward by whole weeks whenever a week or more has passed.
#include <cstdint>
#include <functional>
#include <string>

#include "framework/core/app/Modules.h"

namespace proto {
class SyncTimeRes;
}

namespace orn {

class HttpRouter;

class ServerTimeService : public Service {
public:
    static constexpr std::int64_t SecondsOfDay = 86400;
    static constexpr std::int64_t SecondsOfWeek = 604800;
    static constexpr const char* REFRESH_PATH = "/user/servertime/refresh";
    using RefreshCb = std::function<void(ServerTimeService& service, std::int32_t errCode)>;

    std::string ID() const override { return "ServerTimeService"; }

    void Reset(const proto::SyncTimeRes& answer);
    void Refresh(RefreshCb callback);

    std::int64_t CurrentTimestamp() const;
    std::int64_t BeginningOfWeek();
    std::int64_t GetOffsetDaysOfWeek();
    int GetDayOfWeek();
    std::int64_t GetBeginningOfDay();
    std::int64_t GetEndOfDay();

    std::int64_t ServerTimestamp = 0;
    std::int64_t ClientTimestamp = 0;

    // The device's Unix seconds; SysTimeUtil's current timestamp unless replaced.
    std::function<std::int64_t()> DeviceClock;
    // The router to ask; the application's when null.
    HttpRouter* Router = nullptr;

private:
    std::int64_t DeviceNow() const;
    void AdvanceWeek(std::int64_t now);
    std::int64_t _beginningOfWeek = 0;
};

} // namespace orn
