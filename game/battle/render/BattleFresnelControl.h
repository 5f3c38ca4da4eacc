#pragma once
// The rim-light blink of a tank: a colour and a float field on the given materials.
// - Main thread only. Blink(duration, cb) sets the blink colour, raises the value from minFresnel to
//   maxFresnel over `duration` seconds (one step per frame on the timer host), then restores the normal colour
//   and minFresnel and calls cb. A new blink cancels a running one, whose callback never runs.
// - The control is bound weakly into its routine; Destroy (or the destructor) stops the blink.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/time/CoroutineMgr.h"
#include "platform/engine/math/Color.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Material;
}

namespace skarn {

struct FresnelControlConfig {
    float minFresnel = 0;
    float maxFresnel = 1;
    std::string fresnelValueField;
    std::string fresnelColorField;
    std::vector<std::shared_ptr<eng::Material>> mats;
    eng::Color normalColor{0, 0, 0, 1};
    eng::Color blinkColor{1, 0, 0, 1};
};

class BattleFresnelControl : public eng::Tracked {
public:
    explicit BattleFresnelControl(FresnelControlConfig config);
    ~BattleFresnelControl() override;
    BattleFresnelControl(const BattleFresnelControl&) = delete;
    BattleFresnelControl& operator=(const BattleFresnelControl&) = delete;

    void Blink(float duration, std::function<void()> callback);
    void Destroy();
    bool Blinking() const { return blink_.IsRunning(); }
    const FresnelControlConfig& Config() const { return config_; }

private:
    void Set(eng::Color c, float v);
    FresnelControlConfig config_;
    orn::CoroutineMgr::TimeoutHandle blink_;
};

} // namespace skarn
