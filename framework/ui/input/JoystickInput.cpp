/*
 * Turns the engine's numbered joystick buttons and named axes into one pad buffer. The constructor
 * registers two layouts, each a name fragment with a reader; Tick chooses one when the pad count
 * changes and then runs its reader, which refills the buffer. GetAxis and GetButton only look into
 * that buffer, so they answer with the state of the last successful read, and with 0 or false
 * while there is no buffer.
 */
#include "framework/ui/input/JoystickInput.h"

#include <charconv>

#include "platform/engine/debug/Debug.h"
#include "platform/engine/ui/input/InputSnapshot.h"

namespace orn {

namespace {

void AppendFlag(std::string& out, const char* label, bool v) {
    out += label;
    out += v ? "True" : "False";
}

void AppendAxis(std::string& out, const char* label, float v) {
    out += label;
    if (v == 0.0f) v = 0.0f; // negative zero prints as "0"
    char buf[32];
    // The shortest form of a float fits well within 32 characters, so the error code needs no
    // check.
    auto res = std::to_chars(buf, buf + sizeof(buf), v);
    out.append(buf, res.ptr);
}

// n indexes the table directly and must stay within 0 to 15.
bool Held(int n) {
    // Only 0 and 4..15 are read; the names are fixed per button.
    static const char* const kNames[] = {
        "joystick button 0",  "joystick button 1",  "joystick button 2",  "joystick button 3",
        "joystick button 4",  "joystick button 5",  "joystick button 6",  "joystick button 7",
        "joystick button 8",  "joystick button 9",  "joystick button 10", "joystick button 11",
        "joystick button 12", "joystick button 13", "joystick button 14", "joystick button 15",
    };
    return eng::Input::GetButton(kNames[n]);
}

float Axis(const char* name) {
    return eng::Input::GetAxis(name);
}

} // namespace

std::string JoystickInputBuffer::Format() const {
    std::string s;
    AppendFlag(s, "A:", A);
    AppendFlag(s, " B:", B);
    AppendFlag(s, " X:", X);
    AppendFlag(s, " Y:", Y);
    AppendAxis(s, " DPADX:", DPadX);
    AppendAxis(s, " DPADY:", DPadY);
    AppendAxis(s, " LeftStickX:", LeftStickX);
    AppendAxis(s, " LeftStickY:", LeftStickY);
    AppendAxis(s, " RightStickX:", RightStickX);
    AppendAxis(s, " RightStickY:", RightStickY);
    return s;
}

// Order matters: the first key found in the pad's name wins, so a name with both words gets the
// basic layout. The list must not change after this, because current_ points into it.
JoystickInput::JoystickInput() {
    joystickConfigList_.push_back({"basic", [this] { ReadIOSBasicJoystick(); }});
    joystickConfigList_.push_back({"extended", [this] { ReadIOSExtendedJoystick(); }});
}

void JoystickInput::Tick(float deltaTime) {
    (void)deltaTime;
    const std::vector<std::string>& names = eng::Input::GetJoystickNames();
    const int count = static_cast<int>(names.size());
    // Only the count is compared. It starts at 0, so a pad already connected at the first tick
    // counts as a change and gets its layout then.
    if (count != lastJoystickCount_) {
        lastJoystickCount_ = count;
        if (count == 0) {
            current_ = nullptr;
            // Without pads the buffer goes as well, which makes the queries fall back to 0 and
            // false.
            buffer_.reset();
        } else {
            eng::Debug::Log("joysticks[0]:" + names[0]);
            current_ = nullptr;
            for (const JoystickConfig& c : joystickConfigList_) {
                if (names[0].find(c.Key) != std::string::npos) {
                    current_ = &c;
                    break;
                }
            }
            // A match starts from a fresh buffer, so nothing lingers from the former layout: after
            // a change from extended to basic the sticks read 0. Without a match the old buffer is
            // left alone.
            if (current_ != nullptr) buffer_.emplace();
        }
    }
    if (current_ != nullptr && current_->ReadAction) current_->ReadAction();
}

float JoystickInput::GetAxis(JoystickInputType axis) const {
    if (!buffer_) return 0.0f;
    switch (axis) {
    case JoystickInputType::DPadX:
        return buffer_->DPadX;
    case JoystickInputType::DPadY:
        return buffer_->DPadY;
    case JoystickInputType::LeftStickX:
        return buffer_->LeftStickX;
    case JoystickInputType::LeftStickY:
        return buffer_->LeftStickY;
    case JoystickInputType::RightStickX:
        return buffer_->RightStickX;
    case JoystickInputType::RightStickY:
        return buffer_->RightStickY;
    // A button type asked for as an axis reads as 0.
    default:
        return 0.0f;
    }
}

bool JoystickInput::GetButton(JoystickInputType button) const {
    if (!buffer_) return false;
    switch (button) {
    case JoystickInputType::A:
        return buffer_->A;
    case JoystickInputType::B:
        return buffer_->B;
    case JoystickInputType::X:
        return buffer_->X;
    case JoystickInputType::Y:
        return buffer_->Y;
    case JoystickInputType::LeftShoulder:
        return buffer_->LeftShoulder;
    case JoystickInputType::RightShoulder:
        return buffer_->RightShoulder;
    case JoystickInputType::LeftTrigger:
        return buffer_->LeftTrigger;
    case JoystickInputType::RightTrigger:
        return buffer_->RightTrigger;
    case JoystickInputType::Pause:
        return buffer_->Pause;
    // AB has no field in the buffer and reads as false, as do the axis types.
    default:
        return false;
    }
}

// The face buttons, triggers, shoulders and pause sit on the same buttons in both layouts.
void JoystickInput::ReadFaceButtons(InputBuffer& b) const {
    b.X = Held(15);
    b.Y = Held(12);
    b.A = Held(14);
    b.B = Held(13);
    b.LeftTrigger = Held(10);
    b.RightTrigger = Held(11);
    b.LeftShoulder = Held(8);
    b.RightShoulder = Held(9);
    b.Pause = Held(0);
}

void JoystickInput::ReadIOSBasicJoystick() {
    if (!buffer_) return;
    InputBuffer& b = *buffer_;
    ReadFaceButtons(b);
    // The main axes feed the directional pad here, and the stick fields keep the 0 they were
    // created with. Y is stored with its sign turned, so an engine reading of 1 becomes -1.
    b.DPadX = Axis("X axis");
    b.DPadY = -Axis("Y axis");
}

void JoystickInput::ReadIOSExtendedJoystick() {
    if (!buffer_) return;
    InputBuffer& b = *buffer_;
    ReadFaceButtons(b);
    // Two buttons make one axis, and the negative one is tested first: 7 alone gives -1, 5 alone
    // gives 1, both together give -1 and neither gives 0. The vertical pair works the same way
    // with 6 before 4.
    b.DPadX = Held(7) ? -1.0f : (Held(5) ? 1.0f : 0.0f);
    b.DPadY = Held(6) ? -1.0f : (Held(4) ? 1.0f : 0.0f);
    // Unlike the basic layout, the X and Y axes go to the left stick, since the directional pad is
    // read from buttons. Both vertical stick axes change sign.
    b.LeftStickX = Axis("X axis");
    b.LeftStickY = -Axis("Y axis");
    b.RightStickX = Axis("3rd axis");
    b.RightStickY = -Axis("4th axis");
}

} // namespace orn
