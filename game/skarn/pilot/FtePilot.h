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
//   (Finished(), unless SetAfterTutorial).
// - SetAfterTutorial: it plays the tutorial match on (the stick toward the circle while it shows, the main
//   weapon at steps 8 and 14, the special one at step 19, each cast every TAP_EVERY_SECONDS by a press, a
//   SKILL_DRAG px drag and a release), leaves the
//   result by "continue" after each fade-in of its buttons, then walks home's walkthrough to its end: it
//   taps the overlay's tap area over each step's target ("pilot: fte walkthrough step <n> (<target>)" as
//   each starts), flips the chest's remaining cards once the walkthrough's two are flipped, and finishes
//   once the walkthrough has ended and the server marked it finished ("pilot: fte walkthrough done (<n>
//   steps); home popups <o> opened, <w> waiting", then "fte: fte_avatar=<b> fte_battle=<b>
//   fte_unlock_tank=<b>; records <n>" from the tutorial model and controller). Then it goes back home by the
//   top bar's back (the walkthrough ends in the garage) and waits for the home popups it left waiting: each
//   mail popup that opens is closed by its close button, and once none waits it finishes with "pilot: fte
//   home popups <mail>, ... opened after the walkthrough; <o> opened, <w> waiting". The steps the stage went
//   through are kept (Steps()) and printed at the result ("pilot: fte steps 1..21").
// - A show without a chest model (no drop, no press) starts at the cards.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/events/HandlerSet.h"
#include "platform/engine/math/Vector.h"
#include "game/ui/SeamLookup.h"

namespace orn {
class Event;
}

namespace skarn {

class FtePilot {
public:
    static constexpr int FINGER = 0;
    static constexpr int SKILL_FINGER = 1;
    static constexpr double TAP_EVERY_SECONDS = 0.5;
    static constexpr float ROLL_RADIUS = 120.0f;
    static constexpr float SKILL_DRAG = 60.0f;
    static constexpr const char* WALKTHROUGH_TARGET = "home_chest_0";

    enum class Step : std::uint8_t {
        WaitAvatar,
        TurnRight,
        Turning,
        PressOk,
        Chosen,
        FlipCards,
        TryCar,
        TutorialAsked,
        InMatch,
        Result,
        Home,
        Walking,
        Walkthrough, // done: back home
        HomePopups,
        Done
    };

    using Print = std::function<void(const std::string& line)>;

    explicit FtePilot(Print print);
    ~FtePilot();
    FtePilot(const FtePilot&) = delete;
    FtePilot& operator=(const FtePilot&) = delete;

    void Tick(double nowSeconds);
    Step CurrentStep() const { return step_; }
    // What the pilot waits for at `s` ("the avatar table", ..., "home's walkthrough").
    static const char* StepName(Step s);
    bool Finished() const { return step_ == (afterTutorial_ ? Step::Done : Step::InMatch); }
    void SetAfterTutorial(bool on) { afterTutorial_ = on; }
    // Receives the pilot's own road steps ("fte avatar (right, OK <avatar>)", "first chest <box> (<n>
    // cards)", "try car", "steps 1..21" once the last step is entered, "walkthrough step 1 (home_chest_0)",
    // "walkthrough steps 1..<n> finished").
    void SetRoadStep(Print roadStep) { roadStep_ = std::move(roadStep); }
    // The tutorial steps the stage entered, in order, as its step observer reported them.
    const std::vector<int>& Steps() const { return steps_; }
    // "1..n" for the steps 1 to n in order, else the numbers as seen ("none" for none).
    static std::string StepsText(const std::vector<int>& steps);
    // The avatar sent with OK ("" before).
    const std::string& Chosen() const { return chosen_; }

private:
    // Presses the child `path` of the ready frame `frameId` (false when it is not there or hidden); the
    // release follows in the next tick.
    bool Tap(const char* frameId, const char* path);
    // The chest show's part: true once it has moved on.
    void TickChest();
    // The tutorial match, the result screen and home's walkthrough.
    void TickMatch(double now);
    void TickResult();
    void TickHome();
    void TickWalk();
    // Back home after the walkthrough, and the home popups that open there.
    void TickBackHome(double now);
    void TickHomePopups();
    void PrintTutorials();
    void Steer(bool on, eng::Vector2 dir);
    void TapSkill(const char* category, double now);
    void ReleaseAll();
    void StopObserving();

    void Road(const std::string& step) {
        if (roadStep_) roadStep_(step);
    }
    // The loading frame's "GameGeneralEvents.ENTER_TUTORIAL", heard on the game bus once it exists.
    void ListenForEnterTutorial();
    static int RecordsSent();
    void OnEnterTutorial(const orn::Event& e);
    orn::HandlerSet enterListening_{&seams::GameBus};
    bool enterHeard_ = false;

    Print print_;
    Print roadStep_;
    Step step_ = Step::WaitAvatar;
    bool releasePending_ = false;
    std::string chosen_;
    bool afterTutorial_ = false;
    std::vector<int> steps_;
    void* observed_ = nullptr; // the stage the step observer is on
    std::uint64_t observer_ = 0;
    bool steering_ = false;
    eng::Vector2 stickOrigin_{};
    int skillPhase_ = 0; // 0 up, 1 pressed, 2 dragged
    eng::Vector2 skillAt_{};
    std::string lastCategory_;
    double lastSkillTap_ = -1e9;
    int resultFadeIns_ = 0;
    std::vector<int> walkSteps_; // the walkthrough's steps seen started, 1-based
    std::string popupsSeen_;     // the mails whose home popup opened after the walkthrough
    std::string popupOpen_;      // the mail of the popup on show, until it has gone
    std::size_t popupsSeenCount_ = 0;
    std::size_t openedBefore_ = 0; // home popups opened before the walkthrough ended
    double backTappedAt_ = -1;
    bool continueDown_ = false;
};

} // namespace skarn
