/*
 * Reads and writes the screen settings of the current host, so each call needs a live one. Size,
 * dpi, safe area, orientation and the sleep setting sit in HostImpl, while full-screen mode and
 * refresh rate sit in a host extension.
 */
#include "platform/engine/camera/Screen.h"

#include "platform/engine/host/Host.h"
#include "platform/engine/host/HostImpl.h"

namespace eng {

namespace {
struct ScreenModeState : HostExtensionBase {
    bool fullScreen = true;
    int refreshRate = 0;
};
ScreenModeState& Mode() { return Host::Current().Extension<ScreenModeState>(); }
} // namespace

int Screen::width() { return CurrentImpl().screenW; }
int Screen::height() { return CurrentImpl().screenH; }
float Screen::dpi() { return CurrentImpl().dpi; }
Rect Screen::safeArea()
{
    HostImpl& I = CurrentImpl();
    // Until a safe area is set it is worked out from the current size, so it follows later
    // SetResolution calls; a set one stays as given.
    return I.safeAreaSet ? I.safeArea : Rect(0, 0, static_cast<float>(I.screenW), static_cast<float>(I.screenH));
}
ScreenOrientation Screen::orientation() { return CurrentImpl().orientation; }
void Screen::SetResolution(int w, int h)
{
    HostImpl& I = CurrentImpl();
    // Sizes below 1 become 1, so a request for 0 by -5 stores 1 by 1.
    I.screenW = w > 0 ? w : 1;
    I.screenH = h > 0 ? h : 1;
}
void Screen::SetResolution(int w, int h, bool full, int preferredRefreshRate)
{
    SetResolution(w, h);
    Mode().fullScreen = full;
    Mode().refreshRate = preferredRefreshRate > 0 ? preferredRefreshRate : 0;
}
bool Screen::fullScreen() { return Mode().fullScreen; }
void Screen::SetFullScreen(bool full) { Mode().fullScreen = full; }
int Screen::refreshRate() { return Mode().refreshRate; }
void Screen::SetDpi(float d) { CurrentImpl().dpi = d; }
void Screen::SetSafeArea(Rect r)
{
    CurrentImpl().safeArea = r;
    CurrentImpl().safeAreaSet = true;
}
void Screen::SetOrientation(ScreenOrientation o) { CurrentImpl().orientation = o; }
bool Screen::sleepTimeoutNever() { return CurrentImpl().sleepNever; }
void Screen::SetSleepTimeoutNever(bool never) { CurrentImpl().sleepNever = never; }

} // namespace eng
