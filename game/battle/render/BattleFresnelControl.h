#pragma once
// The rim-light flash of a tank or turret: a colour and a strength property on the given materials.
// - Main thread only. Blink(D, cb) sets the blink colour and raises the strength from minFresnel to
//   maxFresnel, one step per frame from the frame of the call while its timer is within D, then puts the
//   normal colour and minFresnel back and calls cb. A new flash restarts from its beginning; the old one's
//   callback never runs. Setters skip materials without the property.
// - The flash is a routine holding the control weakly; Destroy stops it (the colour is not reset).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/host/Routine.h"
#include "platform/engine/math/Color.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Material;
}

namespace skarn {

// Filled by the owner: nothing has a default of its own beyond zero (colours transparent black).
struct FresnelControlConfig {
    float minFresnel = 0;
    float maxFresnel = 0;
    std::string fresnelValueField;
    std::string fresnelColorField;
    std::vector<std::shared_ptr<eng::Material>> mats;
    eng::Color normalColor{0, 0, 0, 0};
    eng::Color blinkColor{0, 0, 0, 0};
};

class BattleFresnelControl : public eng::Tracked {
public:
    explicit BattleFresnelControl(FresnelControlConfig config);
    ~BattleFresnelControl() override;
    BattleFresnelControl(const BattleFresnelControl&) = delete;
    BattleFresnelControl& operator=(const BattleFresnelControl&) = delete;

    void Blink(float duration, std::function<void()> callback);
    void SetFresnelValue(float v);
    void SetFresnelColor(eng::Color c);
    void Destroy();
    bool Blinking() const { return static_cast<bool>(doBlink_); }
    const FresnelControlConfig& Config() const { return config_; }

private:
    static eng::Routine Flash(eng::Weak<BattleFresnelControl> self, float duration, std::function<void()> cb);
    eng::RoutineHandle doBlink_;
    FresnelControlConfig config_;
};

} // namespace skarn
