#pragma once
// The overlay's tap area: a button that, after its own pointer handling (the pressed look), passes pointer
// down and up on to its listeners. Clicks go through the button's click event. Main thread only.
#include <functional>

#include "platform/engine/ui/Selectable.h"

namespace orn {

class TutorialButton : public eng::Button {
public:
    std::function<void(eng::PointerEvent&)> PointerDownListener;
    std::function<void(eng::PointerEvent&)> PointerUpListener;

    void OnPointerDown(eng::PointerEvent& e) override;
    void OnPointerUp(eng::PointerEvent& e) override;
};

} // namespace orn
