/*
 * Looks up the resource slot; an application whose slot lacks this interface gives null.
 */
#include "framework/ui/GUIAssetSource.h"

#include "framework/core/App.h"
#include "framework/core/AppSlots.h"

namespace orn {

IGUIAssetSource* IGUIAssetSource::Current() {
    App* app = App::Instance();
    return app == nullptr ? nullptr : dynamic_cast<IGUIAssetSource*>(app->GetResMgr());
}

} // namespace orn
