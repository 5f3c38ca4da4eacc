#pragma once
// Easing curves of the tweeners, numbered as stored in assets (0 to 5).
// - Every curve maps 0 to 0 and 1 to 1; input outside [0, 1] is clamped.
// - Pure functions, callable from any thread.

namespace eng {

enum class TweenMethod : int {
    Linear = 0,
    EaseIn = 1,
    EaseOut = 2,
    EaseInOut = 3,
    BounceIn = 4,
    BounceOut = 5,
};

// Applies `method` to the linear factor `f`; an unknown method is linear.
float Ease(TweenMethod method, float f);

} // namespace eng
