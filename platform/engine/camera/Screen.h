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
    static void SetDpi(float dpi);
    static void SetSafeArea(Rect r);
    static void SetOrientation(ScreenOrientation o);
    static bool sleepTimeoutNever();
    static void SetSleepTimeoutNever(bool never);
};

} // namespace eng
