/*
 * Recognises drags, clicks and wheel zoom by comparing the mouse with the state kept from earlier
 * frames. Update runs the drag pass first, because the click pass drops a pending click while a
 * drag is on, and the wheel pass then stays quiet during either. The passes share mouseType_,
 * which names the button of the current drag or of the pending click, so their order must be kept.
 */
#include "framework/ui/input/MouseStrategy.h"

#include "platform/engine/time/Time.h"
#include "platform/engine/ui/input/InputSnapshot.h"

namespace orn {

namespace {

eng::Vector2 MousePos() {
    const eng::Vector3 p = eng::Input::mousePosition();
    return {p.x, p.y};
}

// Positions differ when their squared distance is at least 1e-10 (the vector inequality).
bool Differ(eng::Vector2 a, eng::Vector2 b) {
    return a != b;
}

} // namespace

void MouseStrategy::Update() {
    if (!msfocus_) return;
    ParseDrag();
    ParseClick();
    ParseAxis();
}

void MouseStrategy::ParseMouseInput() {
    ParseDrag();
    ParseClick();
}

eng::Vector3 MouseStrategy::MousePosition() const {
    return eng::Input::mousePosition();
}

float MouseStrategy::GetMouseAxis() const {
    return msfocus_ ? eng::Input::GetAxis("Mouse ScrollWheel") : 0.0f;
}

bool MouseStrategy::MouseButton(int type) const {
    return msfocus_ && eng::Input::GetMouseButton(type);
}

bool MouseStrategy::MouseButtonDown(int type) const {
    return msfocus_ && eng::Input::GetMouseButtonDown(type);
}

bool MouseStrategy::MouseButtonUp(int type) const {
    return msfocus_ && eng::Input::GetMouseButtonUp(type);
}

void MouseStrategy::ParseDrag() {
    const float now = eng::Time::time();
    const eng::Vector2 pos = MousePos();
    if (!isDragging_) {
        const bool left = eng::Input::GetMouseButton(BUTTON_LEFT);
        // A held button alone is not a drag; the pointer must also have moved since the last run.
        // Left wins when both buttons are held.
        if ((left || eng::Input::GetMouseButton(BUTTON_RIGHT)) && Differ(pos, lastMousePos_)) {
            lastDragTime_ = now;
            isDragging_ = true;
            mouseType_ = left ? 1 : 2;
        }
    } else {
        bool exited = false;
        // Only the button that began the drag can end it; releasing the other one changes nothing.
        if (eng::Input::GetMouseButtonUp(BUTTON_LEFT) && mouseType_ == 1) {
            EmitAction(MakeInputAction<IA_OnePointDragExit>(pos));
            exited = true;
        } else if (eng::Input::GetMouseButtonUp(BUTTON_RIGHT) && mouseType_ == 2) {
            EmitAction(MakeInputAction<IA_TwoPointDragExit>(pos, pos));
            exited = true;
        }
        if (exited) {
            isDragging_ = false;
            mouseType_ = 0;
            lastDragTime_ = 0;
        }
    }
    // This also runs in the frame that starts the drag, where dt is 0 because lastDragTime_ was
    // just set to now. Later dt counts from the last reported movement, pauses included: reports
    // at 1.00 and 1.05 seconds give 0.05.
    if (isDragging_ && Differ(pos, lastMousePos_)) {
        const eng::Vector2 delta = pos - lastMousePos_;
        const float dt = now - lastDragTime_;
        if (mouseType_ == 1) {
            EmitAction(MakeInputAction<IA_OnePointDrag>(pos, delta, dt));
        } else if (mouseType_ == 2) {
            EmitAction(MakeInputAction<IA_TwoPointDrag>(pos, pos, delta, delta, dt, dt));
        }
        lastDragTime_ = now;
    }
    // Stored on every run, dragging or not, so that the next delta starts from here.
    lastMousePos_ = pos;
}

void MouseStrategy::ParseClick() {
    if (isDragging_) {
        // Once the pointer drags, the pending click is dropped without a record.
        waitDClick_ = false;
        return;
    }
    const eng::Vector2 pos = MousePos();
    if (eng::Input::GetMouseButtonDown(BUTTON_LEFT)) EmitAction(MakeInputAction<IA_OnePointPress>(pos));
    const bool leftUp = eng::Input::GetMouseButtonUp(BUTTON_LEFT);
    const bool rightUp = eng::Input::GetMouseButtonUp(BUTTON_RIGHT);
    if (waitDClick_) {
        // A release that resolves the pending click never starts the next one.
        clickTime_ += eng::Time::deltaTime();
        // The second release is tested before the timeout, so it still makes a double click in the
        // frame where the window runs out. With frames of 0.016 seconds the sum is 0.016 and then
        // 0.032, which exceeds 0.03, so a lone click is reported two frames after its release.
        if (leftUp && mouseType_ == 1) {
            waitDClick_ = false;
            EmitAction(MakeInputAction<IA_OnePointDoubleClick>(pos));
            mouseType_ = 0;
        } else if (rightUp && mouseType_ == 2) {
            waitDClick_ = false;
            EmitAction(MakeInputAction<IA_TwoPointDoubleClick>(pos, pos));
            mouseType_ = 0;
        } else if (clickTime_ > DCLICK_TIME) {
            waitDClick_ = false;
            if (mouseType_ == 2) {
                EmitAction(MakeInputAction<IA_TwoPointClick>(pos, pos));
            } else if (mouseType_ == 1) {
                EmitAction(MakeInputAction<IA_OnePointClick>(pos));
            }
            mouseType_ = 0;
        }
    } else if (leftUp || rightUp) {
        waitDClick_ = true;
        clickTime_ = 0;
        // The click stays unreported until the window closes. Left wins when both buttons are
        // released in one frame.
        mouseType_ = leftUp ? 1 : 2;
    }
}

void MouseStrategy::ParseAxis() {
    // The wheel is skipped, not saved for later, while a drag or a pending click is open.
    if (isDragging_ || waitDClick_) return;
    const float wheel = eng::Input::GetAxis("Mouse ScrollWheel");
    if (wheel != 0.0f) EmitAction(MakeInputAction<IA_Zoom>(wheel));
}

} // namespace orn
