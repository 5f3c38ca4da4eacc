#pragma once
// Installs the tutorial's screens for its controller and walkthrough (ITutorialScreens): the set-up calls it
// once; again is harmless. Main thread only.

namespace skarn {

void InstallTutorialUi();

} // namespace skarn
