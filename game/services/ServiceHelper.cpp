#include "game/services/ServiceHelper.h"

#include "framework/net/http/ServerTimeService.h"
#include "framework/res/metadata/MetadataService.h"
#include "game/services/PackageService.h"
#include "game/services/QRCodeService.h"

namespace skarn {

orn::MetadataService* ServiceHelper::MetadataService() {
    return Get<orn::MetadataService>("MetadataService");
}

orn::ServerTimeService* ServiceHelper::serverTimeService() {
    return Get<orn::ServerTimeService>("ServerTimeService");
}

skarn::PackageService* ServiceHelper::PackageService() {
    return Get<skarn::PackageService>("PackageService");
}

skarn::QRCodeService* ServiceHelper::QRCodeService() {
    return Get<skarn::QRCodeService>("QRCodeService");
}

} // namespace skarn
