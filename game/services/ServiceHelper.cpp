/*
 * Binds each service type to the one registry id it is stored under, so callers never spell an id
 * or cast. Every accessor forwards to Get, which goes from the application to its game manager and
 * casts the found service dynamically. That cast needs complete classes, which is why the service
 * headers are included here while the class's own header only declares the names. Nothing is
 * cached: each call searches again and must be checked for null.
 */
#include "game/services/ServiceHelper.h"

#include "framework/net/http/ServerTimeService.h"
#include "framework/res/metadata/MetadataService.h"
#include "game/services/DebugStatsService.h"
#include "game/services/ExceptionReport.h"
#include "game/services/GCService.h"
#include "game/services/GizmosService.h"
#include "game/services/LocLangService.h"
#include "game/services/LogService.h"
#include "game/services/NotificationCountService.h"
#include "game/services/ObjectPoolService.h"
#include "game/services/PackageService.h"
#include "game/services/QRCodeService.h"
#include "game/services/ReportLogsService.h"

namespace skarn {

orn::MetadataService* ServiceHelper::MetadataService() {
    return Get<orn::MetadataService>("MetadataService");
}

orn::ServerTimeService* ServiceHelper::serverTimeService() {
    return Get<orn::ServerTimeService>("ServerTimeService");
}

skarn::PackageService* ServiceHelper::PackageService() {
    // The namespace is needed inside the body: there, the bare name finds the member function of
    // the same name, not the class. The accessors below qualify their types for the same reason.
    return Get<skarn::PackageService>("PackageService");
}

skarn::QRCodeService* ServiceHelper::QRCodeService() {
    return Get<skarn::QRCodeService>("QRCodeService");
}

skarn::LocLangService* ServiceHelper::LocLangService() { return Get<skarn::LocLangService>("LocLangService"); }

skarn::ObjectPoolService* ServiceHelper::ObjectPoolService() {
    return Get<skarn::ObjectPoolService>("ObjectPoolService");
}

skarn::NotificationCountService* ServiceHelper::notificationCountService() {
    return Get<skarn::NotificationCountService>("NotificationCountService");
}

skarn::ExceptionReport* ServiceHelper::ExceptionReport() { return Get<skarn::ExceptionReport>("ExceptionReport"); }

skarn::ReportLogsService* ServiceHelper::ReportLogsService() {
    return Get<skarn::ReportLogsService>("ReportLogsService");
}

skarn::LogService* ServiceHelper::LogService() { return Get<skarn::LogService>("LogService"); }

skarn::GCService* ServiceHelper::GCService() { return Get<skarn::GCService>("GCService"); }

skarn::DebugStatsService* ServiceHelper::DebugStatsService() {
    return Get<skarn::DebugStatsService>("DebugStatsService");
}

skarn::GizmosService* ServiceHelper::GizmosService() { return Get<skarn::GizmosService>("GizmosService"); }

} // namespace skarn
