#include "framework/core/assets/AssetSource.h"

#include "framework/core/app/App.h"
#include "framework/core/app/AppSlots.h"

namespace orn {

NullAssetSource& NullAssetSource::Instance() {
    static NullAssetSource none;
    return none;
}

// The slots that have no asset source of their own answer nothing.
IAssetSource& IResSlot::AssetSource() {
    return NullAssetSource::Instance();
}

IAssetSource& IAssetSource::Current() {
    App* app = App::Instance();
    IResSlot* res = app != nullptr ? app->GetResMgr() : nullptr;
    return res != nullptr ? res->AssetSource() : NullAssetSource::Instance();
}

} // namespace orn
