#pragma once
// Animation clip asset stand-in: its length in seconds and its sampling rate in frames per second.
// - Main thread only, like every engine object.
#include "platform/engine/scene/Object.h"

namespace eng {

class AnimationClip : public Object {
public:
    float length = 0.0f;
    float frameRate = 60.0f;
};

} // namespace eng
