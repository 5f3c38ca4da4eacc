#pragma once
// The configured screen of the current host (pixels). Main thread only; tests may resize it.
#include <cstdint>
#include "platform/engine/math/Rect.h"

namespace eng {

enum class ScreenOrientation : std::uint8_t { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };

class Screen {
public:
    static int width();
    static int height();
    static float dpi();
    static Rect safeArea(); // the whole screen unless set
    static ScreenOrientation orientation();
    static void SetResolution(int width, int height);
    // Also sets full-screen mode; a refresh rate of 0 is the engine's choice.
    static void SetResolution(int width, int height, bool fullScreen, int preferredRefreshRate = 0);
    static bool fullScreen(); // true unless set: a device screen
    static void SetFullScreen(bool full);
    static int refreshRate(); // the last requested rate, 0 for the engine's choice
    static void SetDpi(float dpi);
    static void SetSafeArea(Rect r);
    static void SetOrientation(ScreenOrientation o);
    static bool sleepTimeoutNever();
    static void SetSleepTimeoutNever(bool never);
};

} // namespace eng
