#pragma once
// The application's resource slot filled with the real resource manager (on the real download manager);
// App::ResMgr() is defined beside it.
#include <memory>

#include "framework/res/files/ResAppFactory.h"

namespace orn {

// Null (the application then keeps its default) when `dlMgr` is not the real download manager.
std::unique_ptr<IResSlot> MakeResSlot(IDownloadSlot& dlMgr);

class ResMgrAppFactory : public ResAppFactory {
public:
    std::unique_ptr<IResSlot> MakeResMgr(IDownloadSlot& dlMgr) override { return MakeResSlot(dlMgr); }
};

} // namespace orn
