/*
 * Turns one or two touches into gesture records and skips frames with any other number.
 * isTouchMoving_ links the two passes: movement sets it, the end of the gesture clears it, and
 * ParseAxis ignores the wheel while it is set. Update therefore handles the touches before the
 * wheel.
 */
#include "framework/ui/input/TouchStrategy.h"

#include <cmath>

#include "platform/engine/ui/input/InputSnapshot.h"

namespace orn {

namespace {

// Single precision throughout: the zoom/drag split compares these values exactly.
float Length(eng::Vector2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

bool Moved(const eng::Touch& t) {
    return t.phase == eng::TouchPhase::Moved;
}
bool Ended(const eng::Touch& t) {
    return t.phase == eng::TouchPhase::Ended;
}

} // namespace

void TouchStrategy::Update() {
    ParseIOSInput();
    ParseAxis();
}

void TouchStrategy::ParseIOSInput() {
    const auto& touches = eng::Input::Frame().touches;
    if (touches.size() == 1) {
        const eng::Touch& t = touches[0];
        const bool began = t.phase == eng::TouchPhase::Began;
        // The count is taken when the touch begins, because the click is only decided when it
        // ends.
        if (began) tapNum_ = t.tapCount;
        if (Moved(t)) {
            EmitAction(MakeInputAction<IA_OnePointDrag>(t.position, t.deltaPosition, t.deltaTime));
            isTouchMoving_ = true;
        } else if (Ended(t) || t.phase == eng::TouchPhase::Canceled) {
            if (isTouchMoving_) {
                EmitAction(MakeInputAction<IA_OnePointDragExit>(t.position));
                isTouchMoving_ = false;
            }
            // This follows the drag exit without an else, so a touch that moved can report the
            // exit and then a click in one frame. Clearing tapNum_ allows one click per begun
            // touch.
            if (Ended(t) && tapNum_ > 0) {
                tapNum_ = 0;
                EmitAction(MakeInputAction<IA_OnePointClick>(t.position));
            } else if (!Ended(t)) {
                tapNum_ = 0;
            }
        } else if (began) {
            EmitAction(MakeInputAction<IA_OnePointPress>(t.position));
        }
        return;
    }
    if (touches.size() != 2) return;

    const eng::Touch& t0 = touches[0];
    const eng::Touch& t1 = touches[1];
    if (Moved(t0) || Moved(t1)) {
        const eng::Vector2 v = t0.position - t1.position;
        // Taking each delta away gives the earlier positions, so p is the former gap between the
        // fingers and d is how the gap changed.
        const eng::Vector2 p = (t0.position - t0.deltaPosition) - (t1.position - t1.deltaPosition);
        const eng::Vector2 d = v - p;
        const float ax = std::fabs(d.x);
        const float ay = std::fabs(d.y);
        // Fingers moving together leave d at (0, 0), which makes a drag, as does any change of
        // equal size on both axes, such as (3, -3). NaN is sent here too, since it would fail the
        // equality test and end up as a zoom value.
        if (ax == ay || std::isnan(ax) || std::isnan(ay)) {
            EmitAction(MakeInputAction<IA_TwoPointDrag>(t0.position, t1.position, t0.deltaPosition,
                                                        t1.deltaPosition, t0.deltaTime, t1.deltaTime));
        } else {
            const float len = Length(d);
            // A shrinking gap is positive and a growing one negative: from 100 to 110 along x
            // gives -10, and back again gives 10.
            EmitAction(MakeInputAction<IA_Zoom>(Length(v) < Length(p) ? len : -len));
        }
        isTouchMoving_ = true;
    } else if (Ended(t0) || Ended(t1)) {
        EmitAction(MakeInputAction<IA_TwoPointDragExit>(t0.position, t1.position));
        isTouchMoving_ = false;
    }
}

void TouchStrategy::ParseAxis() {
    if (isTouchMoving_) return;
    const float wheel = eng::Input::GetAxis("Mouse ScrollWheel");
    if (wheel != 0.0f) EmitAction(MakeInputAction<IA_Zoom>(wheel));
}

} // namespace orn
