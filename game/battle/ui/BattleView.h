#pragma once
// The battle HUD view ("BattleView") in its least form: loads its two frames "ui_battle_hud" and
// "ui_battle_countdown" on "ui_game_core", reports their loading, records snapshots, and stands in for the
// movement control: a roll from p0 to p queues a move parameter with Id 2 and direction (p - p0) / 120 px
// (screen y up), clamped to length 1; a pad deflection is the direction itself; a roll end queues nothing.
// - Main thread only; added as a view by the battle state and removed at its end (the frames go with it).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/app/Modules.h"
#include "game/battle/flow/BattleContext.h"
#include "game/battle/ui/BattleRoller.h"
#include "platform/engine/math/Vector.h"

namespace orn {
struct InputAction;
}

namespace skarn {

class MatchInfoFetchedEvent;

class BattleView : public orn::View {
public:
    static constexpr const char* HUD = "ui_battle_hud";
    static constexpr const char* COUNTDOWN = "ui_battle_countdown";
    static constexpr const char* LAYER = "ui_game_core";
    static constexpr float ROLL_RADIUS = 120.0f;

    using MoveParamFn = std::function<void(const BattleContext::InputActionParam&)>;

    std::string ID() const override { return "BattleView"; }
    void OnStart() override;
    void OnDestroy() override;

    bool IsReady() const;
    float LoadingPercent() const;
    void OnMatchInfoFetchedEvent(const MatchInfoFetchedEvent& e);
    int SnapshotsSeen() const { return snapshots_; }
    void CaptureInputAction(const std::shared_ptr<orn::InputAction>& action, const MoveParamFn& addParam);
    BattleRoller* MoveRoller() { return &roller_; }

    // Adds the battle templates (its two frames among them) to the built-in catalogue unless present.
    static void RegisterTemplates();

private:
    int LoadedFrames() const;

    BattleRoller roller_;
    eng::Vector2 rollOrigin_{};
    int snapshots_ = 0;
};

} // namespace skarn
