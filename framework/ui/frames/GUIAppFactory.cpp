#include "framework/ui/frames/GUIAppFactory.h"

#include "framework/ui/frames/GUIBuiltins.h"
#include "framework/ui/frames/GUIMgr.h"
#include "framework/ui/screens/ScreenTemplates.h"

namespace orn {

std::unique_ptr<IGUIMgr> MakeGUIMgrSlot() {
    // The GUI root builds its canvases and layers from the shipped templates.
    GUIBuiltins::Register();
    ScreenTemplates::Register();
    return std::make_unique<GUIMgr>();
}

} // namespace orn
