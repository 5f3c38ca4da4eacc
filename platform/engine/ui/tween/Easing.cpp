/*
 * Offers the inline curves as one ordinary function for outside callers.
 */
#include "platform/engine/ui/tween/Easing.h"

#include "platform/engine/ui/tween/EaseCurves.h"

namespace eng {

float Ease(TweenMethod method, float f) {
    return detail::EaseCurve(method, f);
}

} // namespace eng
