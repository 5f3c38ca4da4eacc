#pragma once
// Plays a new account's first-time experience as a user would: on the avatar choice it turns the table
// right once, waits for the turn to end and presses OK.
// - Main thread only; Tick once per frame, after the frame ran, with a steady time in seconds. Taps go
//   through the host's touch driver (a press, then its release in the next tick), so the screens see them
//   as a device's.
// - Each step prints one "pilot: " line through `print`: "pilot: fte avatar (right, OK <avatar>)", then
//   "pilot: fte first chest closed" once the first-time flow has left the first chest (Finished()).
// - The first chest, the tutorial match and the result are the chest show's, the battle HUD's and the
//   result screen's to drive; this pilot stops once the choice is sent.
#include <cstdint>
#include <functional>
#include <string>

namespace skarn {

class FtePilot {
public:
    static constexpr int FINGER = 0;

    enum class Step : std::uint8_t { WaitAvatar, TurnRight, Turning, PressOk, Chosen, FirstChestClosed };

    using Print = std::function<void(const std::string& line)>;

    explicit FtePilot(Print print);
    ~FtePilot();
    FtePilot(const FtePilot&) = delete;
    FtePilot& operator=(const FtePilot&) = delete;

    void Tick(double nowSeconds);
    Step CurrentStep() const { return step_; }
    bool Finished() const { return step_ == Step::FirstChestClosed; }
    // The avatar sent with OK ("" before).
    const std::string& Chosen() const { return chosen_; }

private:
    // Presses the frame's child `path` (false when it is not there); the release follows in the next tick.
    bool Tap(const char* path);

    Print print_;
    Step step_ = Step::WaitAvatar;
    bool releasePending_ = false;
    std::string chosen_;
};

} // namespace skarn
