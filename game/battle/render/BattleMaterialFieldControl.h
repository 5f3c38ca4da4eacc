#pragma once
// Pulses one float property of a set of renderers' materials: linearly from `min` to `max` over a duration,
// or along a curve; the property then returns to `min` (not the curve's last value) and the completion runs.
// - Main thread only. The pulse is a routine on the shared host, one step per frame from the frame of the
//   call, timed by the frame delta; it holds the control weakly and ends when the control is gone.
// - Without `bestBatching` the values go to the renderers' own per-renderer materials. With it they go to
//   private copies (a shared DynamicBatchMaterialControl when given), which the renderers hold only while a
//   pulse runs; after it they go back to the shared materials when `switchSharedMatCheck` is unset or true.
// - A new pulse stops the running one, whose completion never runs. Destroy stops it and destroys the batch
//   control (idempotent, so one shared with another control is destroyed once).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/anim/AnimationCurve.h"
#include "platform/engine/host/Routine.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Material;
class Renderer;
} // namespace eng

namespace skarn {

class DynamicBatchMaterialControl;

struct MatFieldControlConfig {
    float min = 0.0f;
    float max = 0.0f;
    std::string field;
    std::vector<eng::Renderer*> renderers;
    bool bestBatching = false;
    std::function<bool()> switchSharedMatCheck;
};

class BattleMaterialFieldControl : public eng::Tracked {
public:
    explicit BattleMaterialFieldControl(MatFieldControlConfig config,
                                        std::shared_ptr<DynamicBatchMaterialControl> dbm = nullptr);
    ~BattleMaterialFieldControl() override;
    BattleMaterialFieldControl(const BattleMaterialFieldControl&) = delete;
    BattleMaterialFieldControl& operator=(const BattleMaterialFieldControl&) = delete;

    void Blink(float duration, std::function<void()> callback = {});
    void Blink(const eng::AnimationCurve& curve, std::function<void()> callback = {});
    void SetMatValue(float value);
    void SwitchMat(bool instance);
    void Destroy();

    bool Blinking() const { return static_cast<bool>(coBlink_); }
    float Value() const { return value_; }
    int BlinkCount() const { return blinks_; }
    const MatFieldControlConfig& Config() const { return config_; }
    DynamicBatchMaterialControl* Batch() const { return dbm_.get(); }

private:
    std::shared_ptr<eng::Material> GetMatInstance(std::size_t renderer, std::size_t index);
    void Start(float duration, std::shared_ptr<const eng::AnimationCurve> curve, std::function<void()> callback);
    static eng::Routine Pulse(eng::Weak<BattleMaterialFieldControl> self, float duration,
                              std::shared_ptr<const eng::AnimationCurve> curve, std::function<void()> callback);

    eng::RoutineHandle coBlink_;
    MatFieldControlConfig config_;
    std::vector<eng::Weak<eng::Renderer>> renderers_;
    std::shared_ptr<DynamicBatchMaterialControl> dbm_;
    int blinks_ = 0;
    float value_ = 0.0f;
    bool destroyed_ = false;
};

} // namespace skarn
