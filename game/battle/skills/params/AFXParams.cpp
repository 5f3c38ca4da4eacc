/*
 * Copies sound-cue members out of table JSON into a record the caller supplies, each looked up
 * under a key spelled like its field, so defaults set beforehand survive wherever the JSON is
 * silent.
 */
#include "game/battle/skills/params/AFXParams.h"

#include "game/battle/skills/params/JsonFields.h"

namespace skarn {

void FromJson(const nlohmann::json& j, AFXControlParam& out) {
    ReadJsonField(j, "name", out.name);
    ReadJsonField(j, "loop", out.loop);
    ReadJsonField(j, "volume", out.volume);
    ReadJsonField(j, "delay", out.delay);
}

void FromJson(const nlohmann::json& j, BaseAFX& out) {
    ReadJsonField(j, "afx_shock", out.afx_shock);
    ReadJsonField(j, "afx_destroyed", out.afx_destroyed);
}

void FromJson(const nlohmann::json& j, DestructibleBarrierAFX& out) {
    ReadJsonField(j, "afx_destroyed", out.afx_destroyed);
}

} // namespace skarn
