#pragma once
// How a skill is triggered, read from the same JSON text as its weapon record. Only the hold kind carries
// fields (its energy model); the other kinds only name the trigger.
#include <cstdint>
#include <memory>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace skarn {

struct EffectTriggerParam {
    virtual ~EffectTriggerParam() = default;
};
struct EffectImmediateTriggerParam : EffectTriggerParam {};
struct EffectOnceTriggerParam : EffectTriggerParam {};
struct EffectBurstTriggerParam : EffectTriggerParam {};
struct EffectHiddenTriggerParam : EffectTriggerParam {};
struct EffectPassiveTriggerParam : EffectTriggerParam {};
struct EffectHoldTriggerParam : EffectTriggerParam {
    float cadence = 0;
    std::int32_t max_amount = 0;
    float regen_rate = 0;
    bool over_heat = false;
    float cool_down_time = 0;
};

void FromJson(const nlohmann::json& j, EffectHoldTriggerParam& out);

// The record of `trigger` ("immediate", "once", "hold", "burst", "hidden", "passive"; anything else the
// plain base) read from `text`. Text that is empty or not JSON leaves the fields at their defaults.
std::shared_ptr<EffectTriggerParam> MakeEffectTriggerParam(std::string_view trigger, std::string_view text);
// The same from a parsed cell; anything but an object leaves the defaults.
std::shared_ptr<EffectTriggerParam> ReadEffectTriggerParam(std::string_view trigger, const nlohmann::json& j);

} // namespace skarn
