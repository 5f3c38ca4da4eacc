/*
 * Builds the resource manager on the concrete download manager, found by a dynamic cast, and gives
 * typed access to it through App::ResMgr().
 */
#include "framework/res/bundles/ResMgrAppFactory.h"

#include "framework/core/app/App.h"
#include "framework/res/files/DownloadMgr.h"
#include "framework/res/bundles/ResMgr.h"

namespace orn {

std::unique_ptr<IResSlot> MakeResSlot(IDownloadSlot& dlMgr) {
    auto* real = dynamic_cast<DownloadMgr*>(&dlMgr);
    if (real == nullptr) return nullptr;
    return std::make_unique<orn::ResMgr>(*real);
}

orn::ResMgr& App::ResMgr() {
    return SlotAs<orn::ResMgr>(Require().GetResMgr(), "ResMgr");
}

} // namespace orn
