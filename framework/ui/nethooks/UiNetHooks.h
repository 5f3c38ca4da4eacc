#pragma once
// Fills the networking layer's block-screen and toast slots with the interface: the blocker asks the game
// manager for its BlockScreenView on every call (nothing happens while there is none) and the toast
// shows through CommonToastLogic::ShowToast.
// - Install once the application runs; Uninstall (or NetHooks::Reset) before it goes. Main thread only.
namespace orn {

class UiNetHooks {
public:
    static void Install();
    static void Uninstall();
};

} // namespace orn
