#pragma once
// The match clock "mm:ss" of a score board ("time_board/m" and "time_board/s" under its main board). In the
// last minute it blinks "time_board" once a second for the seconds 20 to 1 and, for the seconds 10 to 1,
// emits BattleTimeOutBlinkEvent once a second with the second and its colour; both start at once.
// - Main thread only; the owning board calls UpdateTimeboard every frame.
#include <cstdint>

#include "platform/engine/scene/Object.h"

namespace eng {
class Animator;
class SceneObject;
class Text;
} // namespace eng

namespace skarn {

class ScoreBoardTimeItem {
public:
    static constexpr const char* BLINK = "blink";
    static constexpr const char* COLOR_0981 = "0xFFFFFF99";
    static constexpr const char* COLOR_654 = "0xF6872599";
    static constexpr const char* COLOR_321 = "0xFF343499";

    explicit ScoreBoardTimeItem(eng::SceneObject* root);

    void UpdateTimeboard();
    // The same step for `showTime` seconds left and `delta` seconds of match time.
    void UpdateTimeboard(float showTime, float delta);
    void Release();

    static const char* ColorOf(std::int32_t second);

private:
    eng::Weak<eng::SceneObject> root;
    eng::Weak<eng::Text> normalM, normalS;
    float counterTimeBlink = 1;
    float counterEmit = 1;
    eng::Weak<eng::Animator> animator;
};

} // namespace skarn
