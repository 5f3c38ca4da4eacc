#pragma once
// Fades a target's renderers between opaque, half-transparent and hidden over a number of frames, through a
// float field of per-renderer material copies.
// - Main thread only. The fades run as one frame routine on the timer host, started on demand and stopped
//   when idle; the control is bound weakly into it, so a destroyed control's routine does nothing.
// - Show(anim): when checkShow passes, activates the target, cancels a pending hide or half-show, and fades
//   up to 1 (at once without anim); a show under way, or a control already opaque and idle, is left alone.
// - Hide(): when checkHide passes and no hide is pending (or done), checks again one frame later, waits
//   delayHideDuration, fades to 0 with shadows off, deactivates the target and calls HideCb.
// - SemiTransparentShow(): when checkSemiShow passes, activates the target, cancels a pending hide or show,
//   turns shadows off, waits delaySemishowDuration, fades to semiTransparentValue and calls SemiShowCb.
// - The configuration is read at every fade step; a steady (idle) control allocates nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/time/CoroutineMgr.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Material;
class Renderer;
class SceneObject;
} // namespace eng

namespace skarn {

enum class BatchingStrategy : std::uint8_t { None = 0, General = 1, MaterialMgr = 2 };

struct TransparentControlConfig {
    eng::Weak<eng::SceneObject> target;
    std::int32_t gradientLevels = 1;
    float delayHideDuration = 0;
    float delaySemishowDuration = 0;
    float semiTransparentValue = 0.5f;
    std::string transparentField;
    std::vector<eng::Weak<eng::Renderer>> renderers;
    std::function<bool()> checkShow, checkSemiShow, checkHide;
    std::function<void()> ShowCb, SemiShowCb, HideCb;
    bool setShadow = false;
    std::int32_t transparentQueueOffset = 0;
    BatchingStrategy batchingStrt = BatchingStrategy::None;
};

class BattleTransparentControl : public eng::Tracked {
public:
    enum class State : std::uint8_t { Shown, Showing, HidePending, Hiding, Hidden, SemiPending, Semi, SemiShown };

    explicit BattleTransparentControl(TransparentControlConfig config);
    ~BattleTransparentControl() override;
    BattleTransparentControl(const BattleTransparentControl&) = delete;
    BattleTransparentControl& operator=(const BattleTransparentControl&) = delete;

    void Show(bool anim);
    void Hide();
    void SemiTransparentShow();
    void Destroy();

    float Transparent() const { return opacity_; }
    State CurrentState() const { return state_; }
    TransparentControlConfig& Config() { return config_; }
    const TransparentControlConfig& Config() const { return config_; }

private:
    struct Slot {
        eng::Weak<eng::Renderer> renderer;
        std::vector<std::shared_ptr<eng::Material>> shared; // restored on Destroy
        std::shared_ptr<eng::Material> copy;
        int queue = 0;
    };
    void Step();
    void StartRoutine();
    void StopRoutine();
    void Apply(float opacity);
    void SetShadows(bool on);
    void SetTargetActive(bool on);
    // Moves opacity one level toward `to`; true once there.
    bool FadeToward(float to);
    static bool Passes(const std::function<bool()>& check) { return !check || check(); }

    TransparentControlConfig config_;
    std::vector<Slot> slots_;
    State state_ = State::Shown;
    float opacity_ = 1.0f;
    float fadeFrom_ = 1.0f;
    std::int32_t fadeStep_ = 0;
    float waited_ = 0;
    bool checkedAgain_ = false;
    bool rechecked_ = false;
    bool destroyed_ = false;
    orn::CoroutineMgr::TimeoutHandle routine_;
};

} // namespace skarn
