#pragma once
// Shader parameters of the blur and colour-shift effects.
#include "platform/engine/math/Vector.h"

namespace skarn {

struct RenderUtil {
    enum class BlurMode : int { Box = 0, Tap3 = 1, Tap5 = 2, Tap7 = 3, Tap9 = 4 };
    enum class BlurDir : int { Horizonal = 1, Vertical = 2, All = 3 };

    // Offsets and weights of a separable blur; the third components are written for Tap7 and Tap9 only. An
    // unknown mode logs and leaves both unchanged.
    static void GaussianBlurCoeff(BlurMode mode, eng::Vector3& offsets, eng::Vector3& weights);
    // The colour matrix rows of a hue shift (degrees) with saturation and value scales.
    static void HSVShift(float h, float s, float v, eng::Vector3& r, eng::Vector3& g, eng::Vector3& b);
};

} // namespace skarn
