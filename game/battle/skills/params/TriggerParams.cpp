/*
 * Picks the trigger record by exact name and fills fields only for "hold". The text version parses
 * only when there is something to read, then leaves the choice of class to ReadEffectTriggerParam.
 */
#include "game/battle/skills/params/TriggerParams.h"

#include <nlohmann/json.hpp>

#include "game/data/params/JsonFields.h"

namespace skarn {

void FromJson(const nlohmann::json& j, EffectHoldTriggerParam& out) {
    ReadJsonField(j, "cadence", out.cadence);
    ReadJsonField(j, "max_amount", out.max_amount);
    ReadJsonField(j, "regen_rate", out.regen_rate);
    ReadJsonField(j, "over_heat", out.over_heat);
    ReadJsonField(j, "cool_down_time", out.cool_down_time);
}

std::shared_ptr<EffectTriggerParam> MakeEffectTriggerParam(std::string_view trigger, std::string_view text) {
    // The other kinds ignore the JSON, so an empty value stands in and the text is not parsed.
    if (trigger != "hold") return ReadEffectTriggerParam(trigger, nlohmann::json());
    return ReadEffectTriggerParam(trigger, nlohmann::json::parse(text, nullptr, false));
}

std::shared_ptr<EffectTriggerParam> ReadEffectTriggerParam(std::string_view trigger, const nlohmann::json& j) {
    if (trigger == "immediate") return std::make_shared<EffectImmediateTriggerParam>();
    if (trigger == "once") return std::make_shared<EffectOnceTriggerParam>();
    if (trigger == "burst") return std::make_shared<EffectBurstTriggerParam>();
    if (trigger == "hidden") return std::make_shared<EffectHiddenTriggerParam>();
    if (trigger == "passive") return std::make_shared<EffectPassiveTriggerParam>();
    // Catches unlisted names, "charge" among them, so that only "hold" goes on.
    if (trigger != "hold") return std::make_shared<EffectTriggerParam>();
    auto hold = std::make_shared<EffectHoldTriggerParam>();
    // A discarded or non-object value skips the read; the hold record is returned with its
    // defaults.
    if (j.is_object()) FromJson(j, *hold);
    return hold;
}

} // namespace skarn
