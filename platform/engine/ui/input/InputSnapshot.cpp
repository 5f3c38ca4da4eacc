/*
 * Keeps one input state per host and answers input queries from it. A driver edits the script
 * frame; the latch, run by a phase hook or by Input::Latch(), copies it to the current frame after
 * saving the old held state. Plain reads look at the current frame only, while the down and up
 * queries compare it with the saved state. An edit to the script is therefore invisible to readers
 * until the next latch.
 */
#include "platform/engine/ui/input/InputSnapshot.h"

#include <algorithm>

#include "platform/engine/host/Host.h"

namespace eng {

namespace {

struct InputState : HostExtensionBase {
    InputFrame script;
    InputFrame current;
    bool prevMouse[3] = {false, false, false};
    std::vector<KeyCode> prevKeys;
    std::vector<std::pair<std::string, bool>> prevButtons;

    // The hook captures this, so the state has to stay at one address for as long as the hook can
    // run.
    explicit InputState(Host& host) {
        host.AddPhaseHook(Phase::InputLatch, [this] { LatchNow(); });
    }

    void LatchNow() {
        // The held state is saved before current is overwritten; in the other order both sides
        // would match and no down or up would ever show. A second latch with an unchanged script
        // ends the edges: a key that was down is then merely held.
        for (int i = 0; i < 3; ++i) {
            prevMouse[i] = current.mouseButtons[i];
        }
        prevKeys = current.keys;
        prevButtons = current.buttons;
        current = script;
    }
};

InputState& State() {
    return Host::Current().Extension<InputState>();
}

template <class V> auto FindNamed(V& v, std::string_view name) {
    return std::find_if(v.begin(), v.end(), [name](const auto& p) { return p.first == name; });
}

// A name that is not listed counts as not held, so a button first added as held still gives a down
// at its latch.
bool Held(const std::vector<std::pair<std::string, bool>>& v, std::string_view name) {
    auto it = FindNamed(v, name);
    return it != v.end() && it->second;
}

bool Has(const std::vector<KeyCode>& v, KeyCode k) {
    return std::find(v.begin(), v.end(), k) != v.end();
}

bool ValidButton(int b) {
    return b >= 0 && b < 3;
}

} // namespace

void InputFrame::SetAxis(std::string_view name, float value) {
    auto it = FindNamed(axes, name);
    if (it != axes.end()) {
        it->second = value;
    } else {
        axes.emplace_back(std::string(name), value);
    }
}

void InputFrame::SetButton(std::string_view name, bool held) {
    auto it = FindNamed(buttons, name);
    if (it != buttons.end()) {
        it->second = held;
    } else {
        buttons.emplace_back(std::string(name), held);
    }
}

// Adds a key only when absent, so the list has no duplicates and the single erase below is enough
// to release it.
void InputFrame::SetKey(KeyCode key, bool held) {
    bool has = Has(keys, key);
    if (held && !has) {
        keys.push_back(key);
    } else if (!held && has) {
        keys.erase(std::find(keys.begin(), keys.end(), key));
    }
}

InputFrame& Input::Script() {
    return State().script;
}
const InputFrame& Input::Frame() {
    return State().current;
}

int Input::touchCount() {
    return static_cast<int>(Frame().touches.size());
}

Touch Input::GetTouch(int index) {
    const auto& t = Frame().touches;
    if (index < 0 || index >= static_cast<int>(t.size())) {
        return Touch{};
    }
    return t[static_cast<std::size_t>(index)];
}

Vector3 Input::mousePosition() {
    return Frame().mousePosition;
}
Vector2 Input::mouseScrollDelta() {
    return Frame().mouseScrollDelta;
}
bool Input::mousePresent() {
    return Frame().mousePresent;
}
bool Input::touchSupported() {
    return Frame().touchSupported;
}

bool Input::GetMouseButton(int button) {
    // The range check comes first and short-circuits, so a bad index never reaches the
    // three-element array and reads as not held.
    return ValidButton(button) && Frame().mouseButtons[button];
}

bool Input::GetMouseButtonDown(int button) {
    auto& s = State();
    return ValidButton(button) && s.current.mouseButtons[button] && !s.prevMouse[button];
}

bool Input::GetMouseButtonUp(int button) {
    auto& s = State();
    return ValidButton(button) && !s.current.mouseButtons[button] && s.prevMouse[button];
}

bool Input::GetKey(KeyCode key) {
    // Mouse codes are answered from mouseButtons instead of the key list: Mouse1 is 324, and 324 -
    // 323 gives button 1.
    if (key >= KeyCode::Mouse0 && key <= KeyCode::Mouse2) {
        return GetMouseButton(static_cast<int>(key) - static_cast<int>(KeyCode::Mouse0));
    }
    return Has(Frame().keys, key);
}

bool Input::GetKeyDown(KeyCode key) {
    if (key >= KeyCode::Mouse0 && key <= KeyCode::Mouse2) {
        return GetMouseButtonDown(static_cast<int>(key) - static_cast<int>(KeyCode::Mouse0));
    }
    auto& s = State();
    // A key held over three latches is down after the first only, since from the second on
    // prevKeys has it too.
    return Has(s.current.keys, key) && !Has(s.prevKeys, key);
}

bool Input::GetKeyUp(KeyCode key) {
    if (key >= KeyCode::Mouse0 && key <= KeyCode::Mouse2) {
        return GetMouseButtonUp(static_cast<int>(key) - static_cast<int>(KeyCode::Mouse0));
    }
    auto& s = State();
    return !Has(s.current.keys, key) && Has(s.prevKeys, key);
}

float Input::GetAxis(std::string_view name) {
    const auto& a = Frame().axes;
    auto it = FindNamed(a, name);
    return it == a.end() ? 0.0f : it->second;
}

float Input::GetAxisRaw(std::string_view name) {
    return GetAxis(name);
}

bool Input::GetButton(std::string_view name) {
    return Held(Frame().buttons, name);
}

bool Input::GetButtonDown(std::string_view name) {
    auto& s = State();
    return Held(s.current.buttons, name) && !Held(s.prevButtons, name);
}

bool Input::GetButtonUp(std::string_view name) {
    auto& s = State();
    return !Held(s.current.buttons, name) && Held(s.prevButtons, name);
}

const std::vector<std::string>& Input::GetJoystickNames() {
    return Frame().joystickNames;
}

void Input::Latch() {
    State().LatchNow();
}

} // namespace eng
