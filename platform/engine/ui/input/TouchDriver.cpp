/*
 * Turns finger operations into scripted touches and simulated pointer events. Press, Drag and
 * Release each update the held fingers, rewrite the finger's touch in the input script at once and
 * queue the operation. OnLatched then replays the queue to the pointers and prepares the script
 * touches for the following frame. It has to run after the latch has copied the script, or readers
 * would miss the phases and deltas it resets.
 */
#include "platform/engine/ui/input/TouchDriver.h"

#include <algorithm>

#include "platform/engine/ui/input/InputSnapshot.h"

namespace eng {

TouchDriver::TouchDriver(Host& host) : host_(host) {
    hook_ = host_.AddPhaseHook(Phase::InputLatch, [this] { OnLatched(); });
}

// The hook's lambda holds this, so it must not outlive the driver.
TouchDriver::~TouchDriver() {
    host_.RemovePhaseHook(hook_);
}

void TouchDriver::WriteTouch(int finger, TouchPhase phase, Vector2 pos, Vector2 delta) {
    std::vector<Touch>& touches = Input::Script().touches;
    auto it = std::find_if(touches.begin(), touches.end(),
                           [finger](const Touch& t) { return t.fingerId == finger; });
    if (it == touches.end()) {
        touches.push_back(Touch{});
        it = touches.end() - 1;
        it->fingerId = finger;
    } else if (it->phase == TouchPhase::Began && phase == TouchPhase::Moved) {
        phase = TouchPhase::Began; // not latched yet: the press is what the frame sees first
    }
    it->phase = phase;
    it->position = pos;
    // Moves between two latches add up: drags from x 10 to 13 and then to 17 leave a delta of 7. A
    // press starts again from zero.
    it->deltaPosition = phase == TouchPhase::Began ? Vector2{} : it->deltaPosition + delta;
}

bool TouchDriver::Press(int finger, Vector2 pos) {
    if (IsDown(finger)) return false;
    fingers_[finger] = pos;
    WriteTouch(finger, TouchPhase::Began, pos, {});
    pending_.push_back({finger, Op::Down, pos});
    return true;
}

bool TouchDriver::Drag(int finger, Vector2 pos) {
    auto it = fingers_.find(finger);
    if (it == fingers_.end()) return false;
    const Vector2 delta = pos - it->second;
    it->second = pos;
    WriteTouch(finger, TouchPhase::Moved, pos, delta);
    pending_.push_back({finger, Op::Move, pos});
    return true;
}

bool TouchDriver::Release(int finger) {
    auto it = fingers_.find(finger);
    if (it == fingers_.end()) return false;
    // Copied out first, because the erase invalidates the iterator and the release still needs the
    // last position.
    const Vector2 pos = it->second;
    fingers_.erase(it);
    ending_.push_back(finger);
    WriteTouch(finger, TouchPhase::Ended, pos, {});
    pending_.push_back({finger, Op::Up, pos});
    return true;
}

void TouchDriver::OnLatched() {
    // The snapshot of this frame is latched: the pointers get the same operations now.
    std::vector<Pending> ops;
    // Swapping first means an operation queued during the replay goes to pending_ and cannot move
    // the storage being iterated.
    ops.swap(pending_);
    for (const Pending& p : ops) {
        // A finger's pointer is made at its first operation and kept across frames until its
        // release erases it.
        auto it = pointers_.try_emplace(p.finger, PointerSim(p.finger)).first;
        switch (p.op) {
        case Op::Down:
            it->second.Down(p.pos);
            break;
        case Op::Move:
            it->second.Move(p.pos);
            break;
        case Op::Up:
            it->second.Up(p.pos);
            it->second.Leave();
            pointers_.erase(it);
            break;
        }
    }
    // Next frame: held fingers rest, released ones are gone.
    std::vector<Touch>& touches = Input::Script().touches;
    // The phase test spares a finger that was released and pressed again before the latch: its
    // touch reads Began by now and must stay.
    for (int f : ending_)
        std::erase_if(touches,
                      [f](const Touch& t) { return t.fingerId == f && t.phase == TouchPhase::Ended; });
    ending_.clear();
    for (Touch& t : touches) {
        if (!IsDown(t.fingerId)) continue;
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
    }
    // The swap left pending_ without storage, so it gets the same capacity back up front.
    pending_.reserve(ops.capacity());
}

} // namespace eng
