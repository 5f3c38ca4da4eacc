#pragma once
// Plays one match of a group type ("quick", or "rank" for `--pilot rank-match`) from the home state as a user
// would, without the home screen: asks the room controller for a group of that type with the current car,
// starts matching once the group exists, and in
// the regular phase presses the move stick at the centre of "con_left", drags right, then up, then lets go;
// 1.5 s into the hold a second finger presses the main weapon's button, drags 60 px right and lets go.
// - Main thread only; Tick once per frame, after the frame ran, with a steady time in seconds. The touch
//   goes through the host's touch driver, so the input snapshot and the UI see it like a device touch.
// - The current car: the garage's (IGarageCars) when a garage model is registered, else the first row of
//   the "tank" table.
// - Each step prints one "pilot: " line through `print`.
// - On the result screen, after each fade-in of its buttons, it taps "bottom_buttons/continue_button" once
//   through the touch driver (press, then release the next frame) and prints "pilot: continue".
// - With SetBackgroundAfterResolve, once the match is resolved (10221) and before the battle is left, the
//   application goes to the background and comes back once, as a user switching apps at the end animation.
#include <cstdint>
#include <functional>
#include <string>

#include "framework/core/events/EventMgr.h"
#include "framework/core/events/HandlerSet.h"
#include "game/ui/SeamLookup.h"
#include "platform/engine/math/Vector.h"

namespace eng {
class Transform;
}

namespace skarn {

class QuickMatchPilot {
public:
    static constexpr const char* MATCH_TYPE = "quick";
    static constexpr const char* GAME_MODE = "game_mode_football";
    // The route: the stick held right, up, left and down in turn, each leg this long, over and over until
    // the regular time ends, so the tank keeps moving round the map's obstacles as a player's would.
    static constexpr double LEG_SECONDS = 3.0;
    static constexpr double HOLD_RIGHT_SECONDS = LEG_SECONDS;
    static constexpr double HOLD_UP_SECONDS = LEG_SECONDS;
    // After the first cast, the main weapon is cast again once its button is out of its cool-down, at most
    // this often.
    static constexpr double RECAST_SECONDS = 1.0;
    // Let go this long before the regular time ends at the latest, so the stop reaches the stage.
    static constexpr float RELEASE_BEFORE_END_SECONDS = 1.0f;
    static constexpr int FINGER = 0;
    // Where the touch starts without an input frame, in screen pixels.
    static constexpr float ORIGIN_X = 200.0f;
    static constexpr float ORIGIN_Y = 200.0f;
    // The finger's offset from its origin while it holds a direction.
    static constexpr float ROLL_RADIUS = 120.0f;
    // The main weapon's button: pressed this long into the hold, dragged right, then released.
    static constexpr double SKILL_AT_SECONDS = 1.5;
    static constexpr double SKILL_STEP_SECONDS = 0.15;
    static constexpr float SKILL_DRAG = 60.0f;
    static constexpr int SKILL_FINGER = 1;

    enum class Step : std::uint8_t { WaitHome, GroupRequested, Matching, Holding, Released, Failed };

    using Print = std::function<void(const std::string& line)>;

    static constexpr const char* RANK_TYPE = "rank";
    static constexpr const char* CONTINUE_BUTTON = "bottom_buttons/continue_button";

    // `matchType`: the group type asked for ("quick" or "rank").
    explicit QuickMatchPilot(Print print, std::string matchType = MATCH_TYPE);
    ~QuickMatchPilot();
    QuickMatchPilot(const QuickMatchPilot&) = delete;
    QuickMatchPilot& operator=(const QuickMatchPilot&) = delete;

    void Tick(double nowSeconds);
    // The screen point of a transform on its canvas (a camera canvas through its camera); the fte pilot's
    // too.
    static eng::Vector2 ScreenOf(const eng::Transform& t);
    // The movement stick's centre on the screen (ORIGIN_X, ORIGIN_Y without the input frame).
    static eng::Vector2 Origin();
    void SetBackgroundAfterResolve(bool on) { backgroundAfterResolve_ = on; }
    Step CurrentStep() const { return step_; }
    const std::string& CarId() const { return carId_; }

    // The current car as described above; "" when neither source has one.
    static std::string CurrentCar();

private:
    void RequestMatch();
    void OnGroupCreated(const orn::Event& e);
    void Hold(double now);
    void SetTouch(eng::Vector2 offset, int phase);
    void DriveSkill(double held);
    void ClearTouch();
    void Unsubscribe();
    void DriveResult();

    Print print_;
    std::string matchType_;
    int resultFadeIns_ = 0; // the result buttons' fade-ins answered with a tap
    bool continueDown_ = false;
    Step step_ = Step::WaitHome;
    std::string carId_;
    orn::HandlerSet subscribed_{&seams::GameBus};
    double holdStart_ = -1;
    int holdPhase_ = 0; // 0 none, then 1 + the leg of the route (right, up, left, down)
    bool touchDown_ = false;
    eng::Vector2 origin_{};
    eng::Vector2 offset_{};
    int skillStep_ = 0;     // 0 waiting, 1 pressed, 2 dragged, 3 done
    double skillStart_ = 0; // the hold's seconds of the current cast's press
    int casts_ = 0;
    eng::Vector2 skillAt_{};
    std::int32_t skillId_ = 0;
    bool clearNext_ = false;
    bool backgroundAfterResolve_ = false;
    bool backgrounded_ = false;
};

} // namespace skarn
