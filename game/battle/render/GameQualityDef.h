#pragma once
// Quality levels shared by the render code.
namespace skarn {

struct GameQualityDef {
    static constexpr int SHADER_LEVEL_HIGH = 600;
};

} // namespace skarn
