#include "platform/engine/camera/Screen.h"

#include "platform/engine/host/HostImpl.h"

namespace eng {

int Screen::width() { return CurrentImpl().screenW; }
int Screen::height() { return CurrentImpl().screenH; }
float Screen::dpi() { return CurrentImpl().dpi; }
Rect Screen::safeArea()
{
    HostImpl& I = CurrentImpl();
    return I.safeAreaSet ? I.safeArea : Rect(0, 0, static_cast<float>(I.screenW), static_cast<float>(I.screenH));
}
ScreenOrientation Screen::orientation() { return CurrentImpl().orientation; }
void Screen::SetResolution(int w, int h)
{
    HostImpl& I = CurrentImpl();
    I.screenW = w > 0 ? w : 1;
    I.screenH = h > 0 ? h : 1;
}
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
