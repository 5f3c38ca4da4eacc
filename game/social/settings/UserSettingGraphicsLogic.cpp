/*
 * Reads the preference afresh on each call and maps its exact text to a level, 0 without a match.
 */
#include "game/social/settings/UserSettingGraphicsLogic.h"

#include <string>

#include "platform/engine/app/Prefs.h"

namespace skarn {

int UserSettingGraphicsLogic::GetQuanliltyLevel() {
    const std::string q = eng::Prefs::GetString(PREF_KEY);
    if (q == "high") return 10;
    if (q == "medium") return 5;
    if (q == "low") return 1;
    return 0;
}

} // namespace skarn
