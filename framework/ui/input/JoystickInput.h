#pragma once
// Game-pad reader: polls the first connected pad once per tick into a buffer queried by input type.
// The layout is chosen by the first pad's name, again only when the number of pads changes.
// - Main thread only; the caller ticks it. Not an input strategy: it emits no records.
// - A pad whose name matches no layout disables the reader, while the last buffer keeps answering.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orn {

// The pad state of the last tick (JoystickInput::InputBuffer).
struct JoystickInputBuffer {
    bool A = false, B = false, X = false, Y = false;
    float DPadX = 0, DPadY = 0;
    bool Pause = false, LeftShoulder = false, RightShoulder = false, LeftTrigger = false,
         RightTrigger = false;
    float LeftStickX = 0, LeftStickY = 0, RightStickX = 0, RightStickY = 0;

    // "A:False B:False ... RightStickY:0": words for flags, shortest round-trip decimals for axes.
    std::string Format() const;
};

class JoystickInput {
public:
    enum class JoystickInputType : int {
        A = 0,
        B = 1,
        AB = 2,
        X = 3,
        Y = 4,
        DPadX = 5,
        DPadY = 6,
        LeftShoulder = 7,
        RightShoulder = 8,
        LeftTrigger = 9,
        RightTrigger = 10,
        LeftStickX = 11,
        LeftStickY = 12,
        RightStickX = 13,
        RightStickY = 14,
        Pause = 15,
    };

    using InputBuffer = JoystickInputBuffer;

    struct JoystickConfig {
        std::string Key; // matched as a case-sensitive substring of the pad's name
        std::function<void()> ReadAction;
    };

    JoystickInput();
    // The layout readers are bound to this object.
    JoystickInput(const JoystickInput&) = delete;
    JoystickInput& operator=(const JoystickInput&) = delete;

    // One poll; `deltaTime` is not used.
    void Tick(float deltaTime);
    bool IsEnabled() const { return current_ != nullptr; }
    float GetAxis(JoystickInputType axis) const;
    bool GetButton(JoystickInputType button) const;

    const std::optional<InputBuffer>& buffer() const { return buffer_; }
    const JoystickConfig* currentJoystickConfig() const { return current_; }

private:
    void ReadFaceButtons(InputBuffer& b) const;
    void ReadIOSBasicJoystick();
    void ReadIOSExtendedJoystick();

    std::optional<InputBuffer> buffer_;
    int lastJoystickCount_ = 0;
    const JoystickConfig* current_ = nullptr;
    std::vector<JoystickConfig> joystickConfigList_;
};

} // namespace orn
