#pragma once
// Typed access to the services registered in the game manager: one call instead of a lookup and a type test.
// - Main thread only. No state of its own: each accessor looks the service up by its registry id and gives it
//   when it is of the expected class; an unregistered service, one of another class or no application gives
//   null. The caller does not own what it returns.
#include <string_view>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"

namespace orn {
class MetadataService;
class ServerTimeService;
} // namespace orn

namespace skarn {

class DebugStatsService;
class ExceptionReport;
class GizmosService;
class GCService;
class LocLangService;
class LogService;
class NotificationCountService;
class ObjectPoolService;
class PackageService;
class QRCodeService;
class ReportLogsService;

class ServiceHelper {
public:
    template <typename T> static T* Get(std::string_view id) {
        orn::App* app = orn::App::Instance();
        if (app == nullptr || app->GetGameMgr() == nullptr) return nullptr;
        return dynamic_cast<T*>(app->GetGameMgr()->GetService(id));
    }

    static orn::MetadataService* MetadataService();
    static orn::ServerTimeService* serverTimeService();
    static skarn::PackageService* PackageService();
    static skarn::QRCodeService* QRCodeService();
    static skarn::LocLangService* LocLangService();
    static skarn::ObjectPoolService* ObjectPoolService();
    static skarn::NotificationCountService* notificationCountService();
    static skarn::ExceptionReport* ExceptionReport();
    static skarn::ReportLogsService* ReportLogsService();
    static skarn::LogService* LogService();
    static skarn::GCService* GCService();
    static skarn::DebugStatsService* DebugStatsService();
    static skarn::GizmosService* GizmosService();
};

} // namespace skarn
