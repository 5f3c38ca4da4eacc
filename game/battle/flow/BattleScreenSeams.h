#pragma once
// What the match flow asks of the battle's screens, which sit above it (skarn_battle_ui): the HUD view, made
// through the maker the screens' library installs at set-up (InstallBattleScreens), and found afterwards as
// the registered view of type IBattleView. Without a maker the battle state logs "no battle view" and waits
// for a view that never comes (its stall check then offers the restart). Main thread only.
#include <functional>
#include <memory>

#include "framework/core/app/Modules.h"
#include "game/battle/flow/BattleContext.h"

namespace orn {
struct InputAction;
} // namespace orn

namespace skarn {

class MatchInfoFetchedEvent;

// The battle's HUD view as the battle state and the stage drive it.
class IBattleView : public orn::View {
public:
    using MoveParamFn = std::function<void(const BattleContext::InputActionParam&)>;

    virtual bool IsReady() = 0;
    virtual float LoadingPercent() const = 0;
    virtual void CaptureInputAction(const std::shared_ptr<orn::InputAction>& action,
                                    const MoveParamFn& addParam) = 0;
    virtual void OnMatchInfoFetchedEvent(const MatchInfoFetchedEvent& e) = 0;
    // Runs `fn` at the local player's first move (the movement joystick's first-move latch); nothing
    // without the joystick.
    virtual void WatchFirstMove(std::function<void()> fn) = 0;
};

struct BattleScreenSeams {
    // Makes the HUD view; empty until the screens' library is installed.
    std::function<std::unique_ptr<IBattleView>()> MakeBattleView;
};

namespace seams {
BattleScreenSeams& BattleScreens();
} // namespace seams

} // namespace skarn
