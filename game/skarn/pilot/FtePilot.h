#pragma once
// Plays a new account's first-time experience as a user would: on the avatar choice it turns the table
// right once, waits for the turn to end and presses OK; on the first chest's show it presses the chest,
// flips the cards and presses "try_car".
// - Main thread only; Tick once per frame, after the frame ran, with a steady time in seconds. Taps go
//   through the host's touch driver (a press, then its release in the next tick), so the screens see them
//   as a device's.
// - Each step prints one "pilot: " line through `print`: "pilot: fte avatar (right, OK <avatar>)", then
//   "pilot: fte first chest <box> (<n> cards)" once the cards are flipped, "pilot: fte try car" once the
//   tutorial match is asked for and "pilot: fte tutorial match" once the battle state is active
//   (Finished()).
// - A show without a chest model (no drop, no press) starts at the cards.
#include <cstdint>
#include <functional>
#include <string>

namespace skarn {

class FtePilot {
public:
    static constexpr int FINGER = 0;

    enum class Step : std::uint8_t { WaitAvatar, TurnRight, Turning, PressOk, Chosen, FlipCards, TryCar, TutorialAsked, InMatch };

    using Print = std::function<void(const std::string& line)>;

    explicit FtePilot(Print print);
    ~FtePilot();
    FtePilot(const FtePilot&) = delete;
    FtePilot& operator=(const FtePilot&) = delete;

    void Tick(double nowSeconds);
    Step CurrentStep() const { return step_; }
    bool Finished() const { return step_ == Step::InMatch; }
    // The avatar sent with OK ("" before).
    const std::string& Chosen() const { return chosen_; }

private:
    // Presses the child `path` of the ready frame `frameId` (false when it is not there or hidden); the
    // release follows in the next tick.
    bool Tap(const char* frameId, const char* path);
    // The chest show's part: true once it has moved on.
    void TickChest();

    Print print_;
    Step step_ = Step::WaitAvatar;
    bool releasePending_ = false;
    std::string chosen_;
};

} // namespace skarn
