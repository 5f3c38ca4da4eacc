#pragma once
// The input of one frame, scripted by a driver and latched once per frame right after the clocks.
// - Main thread only. Nothing reads host devices: Input::Script() is the only source.
// - Script() holds the state for the coming frames (it persists until changed); reads see the latched copy,
//   unchanged for the whole frame.
// - Mouse and key down/up derive from held state: down when held now and not at the previous latch.
// - Latching copies into kept buffers: a steady frame allocates nothing.
#include "platform/engine/math/Vector.h"
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eng {

enum class TouchPhase : std::uint8_t { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition;
    float deltaTime = 0.0f;
    int tapCount = 1;
    TouchPhase phase = TouchPhase::Began;
};

enum class KeyCode : int {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    Space = 32,
    Alpha0 = 48,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    A = 97,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    UpArrow = 273,
    DownArrow = 274,
    RightArrow = 275,
    LeftArrow = 276,
    Mouse0 = 323,
    Mouse1 = 324,
    Mouse2 = 325,
};

struct InputFrame {
    std::vector<Touch> touches;
    Vector3 mousePosition;
    bool mouseButtons[3] = {false, false, false};
    Vector2 mouseScrollDelta;
    std::vector<KeyCode> keys; // held
    std::vector<std::pair<std::string, float>> axes;
    std::vector<std::pair<std::string, bool>> buttons; // held
    std::vector<std::string> joystickNames;
    bool mousePresent = true;
    bool touchSupported = true;

    void SetAxis(std::string_view name, float value);
    void SetButton(std::string_view name, bool held);
    void SetKey(KeyCode key, bool held);
};

class Input {
public:
    // The driver's state for the next latches.
    static InputFrame& Script();
    // The latched frame.
    static const InputFrame& Frame();

    static int touchCount();
    static Touch GetTouch(int index); // a default touch when out of range
    static Vector3 mousePosition();
    static Vector2 mouseScrollDelta();
    static bool mousePresent();
    static bool touchSupported();
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static float GetAxis(std::string_view name); // 0 for an unknown axis
    static float GetAxisRaw(std::string_view name);
    static bool GetButton(std::string_view name);
    static bool GetButtonDown(std::string_view name);
    static bool GetButtonUp(std::string_view name);
    static const std::vector<std::string>& GetJoystickNames();

    // Latches now (the input phase does this each frame; tests outside a frame may call it).
    static void Latch();
};

} // namespace eng
