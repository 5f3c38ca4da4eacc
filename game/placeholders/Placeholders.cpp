#include <string>

#include "framework/core/log/Logger.h"
#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "game/placeholders/PlayerDetailFrameLogic.h"
#include "game/ui/LoadingFrameLogic.h"
#include "game/ui/UiSeams.h"

namespace skarn {

void PlayerDetailFrameLogic::Open(const std::string& uid, bool changeSceneAtOnce) {
    orn::Logger::LogWarning("not available: PlayerDetailFrameLogic.Open({0}, {1})", uid,
                            changeSceneAtOnce ? "true" : "false");
}

} // namespace skarn
