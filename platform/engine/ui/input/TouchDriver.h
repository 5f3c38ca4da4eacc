#pragma once
// Touches the screen as a phone does: each press, drag and release goes both into the input snapshot of
// the next frame and, in that frame's input phase, to a pointer with the finger's id, so the UI and the
// touch strategies see the same touch in the same frame.
// - Main thread only; one driver per host (TouchDriver::Of), removed with the host.
// - Between operations a held finger reads Stationary with a zero delta; a released one is gone the frame
//   after its Ended. Several operations on one finger before a frame keep the last phase in the snapshot
//   (a press stays a press); the pointer still gets every one, in order.
#include <map>
#include <vector>

#include "platform/engine/host/Host.h"
#include "platform/engine/host/Phases.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/input/InputSnapshot.h"

namespace eng {

class TouchDriver : public HostExtensionBase {
public:
    explicit TouchDriver(Host& host);
    ~TouchDriver() override;
    TouchDriver(const TouchDriver&) = delete;
    TouchDriver& operator=(const TouchDriver&) = delete;

    static TouchDriver& Of(Host& host) { return host.Extension<TouchDriver>(); }

    // A press of a finger already down is refused (false), as are a drag or release of a finger not down.
    bool Press(int finger, Vector2 pos);
    bool Drag(int finger, Vector2 pos);
    bool Release(int finger);

    bool IsDown(int finger) const { return fingers_.count(finger) != 0; }

private:
    enum class Op : unsigned char { Down, Move, Up };
    struct Pending {
        int finger;
        Op op;
        Vector2 pos;
    };
    void OnLatched();
    void WriteTouch(int finger, TouchPhase phase, Vector2 pos, Vector2 delta);

    Host& host_;
    PhaseHookId hook_ = 0;
    std::map<int, Vector2> fingers_; // held fingers and their last position
    std::map<int, PointerSim> pointers_;
    std::vector<Pending> pending_;
    std::vector<int> ending_; // released since the last latch
};

} // namespace eng
