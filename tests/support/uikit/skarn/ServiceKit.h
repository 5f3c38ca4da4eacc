#pragma once
// Templates of the client services' components with the child names their users bind.
#include <string>

#include "tests/support/uikit/Tpl.h"

namespace skarnkit {

// "NotificationDot": a NotificationItem root listening to `id` (empty: none), the dot image "Dot" and the
// number text "Dot/Count", wired as dotImg and notificationCountTxt.
uikit::Tpl NotificationDotTpl(const std::string& id = "", bool showNum = true);
// "TimerText": a Timer root with the text "Time" (timeText) and the animator "Pointer" (pointerAnim).
uikit::Tpl TimerTpl();
// Builds `tpl` into a new inactive root object; the caller activates it.
eng::SceneObject* BuildInactive(const uikit::Tpl& tpl);

} // namespace skarnkit
