#include "framework/ui/frames/GUIAppFactory.h"

#include "framework/ui/frames/GUIMgr.h"

namespace orn {

std::unique_ptr<IGUIMgr> MakeGUIMgrSlot() {
    return std::make_unique<GUIMgr>();
}

} // namespace orn
