/*
 * Keeps one process-wide pointer to the tutorial screens without owning them, so the installer
 * must uninstall them before they are destroyed.
 */
#include "game/tutorial/TutorialSeams.h"

#include "framework/core/log/Logger.h"

namespace skarn {
namespace {
ITutorialScreens* installed = nullptr;
} // namespace

void InstallTutorialScreens(ITutorialScreens* screens) {
    installed = screens;
}

ITutorialScreens* InstalledTutorialScreens() {
    return installed;
}

ITutorialScreens* TutorialScreensFor(const char* frameId) {
    if (installed == nullptr) orn::Logger::LogWarning("no tutorial screens for:{0}", frameId);
    return installed;
}

} // namespace skarn
