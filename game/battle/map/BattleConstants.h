/*
 * Holds effect durations, slow-time factors, a mesh grid size and an outline colour as
 * compile-time values, so they can be read without an object and never change.
 */
#pragma once
// Battle constants.
#include "platform/engine/math/Color.h"

namespace skarn {

struct Const {
    static constexpr float CAR_RESIZE_EFFECT_DURATION = 1.0f;
    static constexpr eng::Color OUTLINE_COLOR_SKILL_AFFECTED{1, 0, 0, 0.2f};
    static constexpr float SLOW_TIME_DURATION = 0.4f;
    static constexpr float SLOW_TIME_SCALE = 0.35f;
    static constexpr float SLOW_TIME_PRE_KEY_EVENT_FACTOR = 0.7f;
    static constexpr float INIT_MESH_GRID_SIZE = 0.5f;
    static constexpr float CAM_MOVE_TO_BASE_DURA = 1.0f;
};

} // namespace skarn
