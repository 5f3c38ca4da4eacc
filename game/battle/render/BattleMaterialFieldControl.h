#pragma once
// Drives one float field of a set of renderers' materials for blinks: linearly from `min` to `max` over a
// duration, or along a curve; the field is then set back to `min` and the callback runs.
// - Main thread only. Frames come from the timer host (CoroutineMgr) on game time; a control destroyed or
//   dropped meanwhile stops its blink without calling back.
// - The values go to material copies (a DynamicBatchMaterialControl, given or made over the renderers).
//   Without `bestBatching` the renderers use the copies from the start; with it they use them only while a
//   blink runs, and go back to the shared materials after it when `switchSharedMatCheck` is unset or true.
// - A new blink stops the running one, whose callback never runs.
// - Destroy stops the blink and, for a batch control it made itself, puts back the shared materials.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/anim/AnimationCurve.h"
#include "platform/engine/host/Routine.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Renderer;
}

namespace skarn {

class DynamicBatchMaterialControl;

struct MatFieldControlConfig {
    float min = 0.0f;
    float max = 1.0f;
    std::string field;
    std::vector<eng::Renderer*> renderers;
    bool bestBatching = false;
    std::function<bool()> switchSharedMatCheck;
};

class BattleMaterialFieldControl : public eng::Tracked {
public:
    explicit BattleMaterialFieldControl(MatFieldControlConfig config, DynamicBatchMaterialControl* dbm = nullptr);
    ~BattleMaterialFieldControl() override;
    BattleMaterialFieldControl(const BattleMaterialFieldControl&) = delete;
    BattleMaterialFieldControl& operator=(const BattleMaterialFieldControl&) = delete;

    void Blink(float duration, std::function<void()> callback = {});
    void Blink(const eng::AnimationCurve& curve, std::function<void()> callback = {});
    void Destroy();

    bool Blinking() const { return blinking_; }
    float Value() const { return value_; }
    int BlinkCount() const { return blinks_; }
    const MatFieldControlConfig& Config() const { return config_; }
    DynamicBatchMaterialControl* Batch() const;

private:
    static eng::Routine Run(eng::Weak<BattleMaterialFieldControl> self, int serial, float duration,
                            std::shared_ptr<const eng::AnimationCurve> curve, std::function<void()> callback);
    void Begin();
    void Set(float v);
    void End();
    void Stop();

    MatFieldControlConfig config_;
    std::unique_ptr<DynamicBatchMaterialControl> own_;
    eng::Weak<DynamicBatchMaterialControl> dbm_;
    eng::RoutineHandle routine_;
    int serial_ = 0;
    int blinks_ = 0;
    float value_ = 0.0f;
    bool blinking_ = false;
    bool destroyed_ = false;
};

} // namespace skarn
