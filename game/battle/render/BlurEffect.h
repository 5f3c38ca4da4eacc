#pragma once
// The blur post effect of a camera: its settings only; the headless renderer draws no effect.
#include <string>

#include "platform/engine/scene/Component.h"

namespace skarn {

class BlurEffect : public eng::Behaviour {
public:
    int downsample = 1;
    int blurIterations = 2;
    float blurSpread = 0.6f;
    std::string shaderName;
};

} // namespace skarn
