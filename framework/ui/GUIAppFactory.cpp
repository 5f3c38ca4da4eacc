/*
 * Makes the concrete interface manager for the abstract slot; the caller owns it.
 */
#include "framework/ui/GUIAppFactory.h"

#include "framework/ui/GUIMgr.h"

namespace orn {

std::unique_ptr<IGUIMgr> MakeGUIMgrSlot() {
    return std::make_unique<GUIMgr>();
}

} // namespace orn
