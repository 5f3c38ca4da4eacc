#pragma once
// Paint stamps and the process-wide queue they wait in until a splat manager draws them (at most ten per
// frame). The queue keeps at most MAX_QUEUED splats: a producer that outruns the drawing loses the oldest,
// with one warning per frame that drops. Main thread only.
#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/engine/math/Matrix4x4.h"
#include "platform/engine/math/Vector.h"

namespace skarn {

struct SplatFill {
    static constexpr float BY_TEX = 0.0f;
    static constexpr float FULL = 1.0f;
};

struct SplatShapeTexIndex {
    static constexpr float ROUND = 0.0f;
    static constexpr float SQUARD = 1.0f;
};

struct Splat {
    eng::Matrix4x4 splatMatrix{}; // world to splat space
    eng::Vector4 channelMask{};
    eng::Vector4 scaleBias{}; // atlas cell: (1/columns, 1/rows, column/columns, row/rows)
    float fill = SplatFill::BY_TEX;
    float shapeTexIndex = SplatShapeTexIndex::ROUND;
};

class SplatManagerSystem {
public:
    static constexpr std::size_t MAX_QUEUED = 1024;

    static SplatManagerSystem& instance();

    void AddSplat(const Splat& s);
    void Clear() { splats.clear(); }

    std::int32_t splatsX = 0;
    std::int32_t splatsY = 0;
    std::deque<Splat> splats; // first in, first out

private:
    int warnedFrame_ = -1;
};

} // namespace skarn
