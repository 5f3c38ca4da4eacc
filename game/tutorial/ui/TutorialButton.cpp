#include "game/tutorial/ui/TutorialButton.h"

namespace orn {

void TutorialButton::OnPointerDown(eng::PointerEvent& e) {
    eng::Button::OnPointerDown(e);
    // A copy: the listener may rebind the area.
    if (auto fn = PointerDownListener) fn(e);
}

void TutorialButton::OnPointerUp(eng::PointerEvent& e) {
    eng::Button::OnPointerUp(e);
    if (auto fn = PointerUpListener) fn(e);
}

} // namespace orn
