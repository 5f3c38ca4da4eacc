/*
 * Computes blur sample offsets and weights, and the rows of a colour matrix, writing the results
 * into the caller's vectors.
 */
#include "game/battle/render/RenderUtil.h"

#include <cmath>

#include "framework/core/log/Logger.h"

namespace skarn {

// For the Tap modes the x weight counts once and the others twice, which adds up to 1: Tap5 gives
// 0.375 + 2 x 0.3125. Changing one weight alone would brighten or darken the picture.
void RenderUtil::GaussianBlurCoeff(BlurMode mode, eng::Vector3& o, eng::Vector3& w) {
    switch (mode) {
    case BlurMode::Box:
        o.x = -1.0f, o.y = 1.0f;
        w.x = 0.25f, w.y = 0.25f;
        return;
    case BlurMode::Tap3:
        o.x = 0.0f, o.y = 1.0f;
        w.x = 0.5f, w.y = 0.25f;
        return;
    case BlurMode::Tap5:
        o.x = 0.0f, o.y = 1.2f;
        w.x = 0.375f, w.y = 0.3125f;
        return;
    case BlurMode::Tap7:
        o = {0.0f, 1.3333334f, 3.0f};
        w = {0.27559054f, 0.33070865f, 0.031496063f};
        return;
    case BlurMode::Tap9:
        o = {0.0f, 1.3846154f, 3.2307692f};
        w = {0.22702703f, 0.31621623f, 0.07027027f};
        return;
    }
    orn::Logger::LogError("error: unknown blur mode");
}

// With h = 0, s = 1 and v = 1, u is 1 and w is 0, and the rows come out as the identity to within
// 0.001. With s = 0 both are 0 and the three rows are equal, which gives grey.
void RenderUtil::HSVShift(float h, float s, float v, eng::Vector3& r, eng::Vector3& g, eng::Vector3& b) {
    const double rad = static_cast<double>(h) * 3.14159265358979323846 / 180.0;
    const float u = static_cast<float>(static_cast<double>(v * s) * std::cos(rad));
    const float w = static_cast<float>(static_cast<double>(v * s) * std::sin(rad));
    r = {0.299f * v + 0.701f * u + 0.168f * w, 0.587f * v - 0.587f * u + 0.330f * w,
         0.114f * v - 0.114f * u - 0.497f * w};
    g = {0.299f * v - 0.299f * u - 0.328f * w, 0.587f * v + 0.413f * u + 0.035f * w,
         0.114f * v - 0.114f * u + 0.292f * w};
    b = {0.299f * v - 0.300f * u + 1.250f * w, 0.587f * v - 0.588f * u - 1.050f * w,
         0.114f * v + 0.886f * u - 0.203f * w};
}

} // namespace skarn
