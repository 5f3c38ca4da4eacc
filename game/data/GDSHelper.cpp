/*
 * Parses the sound settings of the map tables once and serves them by id from two process-wide
 * caches. A refresh empties each cache and refills it from its table through the same Add methods
 * that callers can use. Lookups fall back to a default, so they never tell the caller that an id
 * is unknown.
 */
#include "game/data/GDSHelper.h"

#include <nlohmann/json.hpp>

#include "framework/core/log/Logger.h"
#include "game/data/LevelKeys.h"
#include "game/data/params/JsonFields.h"

namespace skarn {

namespace {

struct Caches {
    GDSHelper::MapCueDic maps;
    GDSHelper::ElementCueDic elements;
};

// Created on first use, so no static initialisation order matters; all methods touching the cues
// go through here.
Caches& State() {
    static Caches caches;
    return caches;
}

} // namespace

const GDSHelper::MapCueDic& GDSHelper::mapAFXControlParamDic() {
    return State().maps;
}
const GDSHelper::ElementCueDic& GDSHelper::mapElementAFXParamDic() {
    return State().elements;
}

// Clearing first drops cues of rows that vanished, and is needed for changed rows too, since Add
// keeps an existing entry. Entries added by hand are lost as well.
void GDSHelper::RefreshMapConfAFXParam() {
    ClearMapAFXControlParam();
    for (const auto& [id, row] : map_list::dic()) {
        if (State().maps.contains(id) || row->bgm_config.empty()) continue;
        // Caught per row, so one bad text costs only its own entry.
        try {
            AddMapAFXControlParam(id, ParseJsonParams<AFXControlParam>(row->bgm_config));
        } catch (const std::exception& ex) {
            orn::Logger::LogError("parse afx config failed:{0}", id);
        }
    }
    ClearMapElemnentAFXParam();
    for (const auto& [id, row] : map_element::dic()) {
        if (State().elements.contains(id) || row->afx_config.empty()) continue;
        try {
            std::shared_ptr<const AFXParam> cues;
            // Only the exact type "base" reads as BaseAFX; every other type reads as
            // DestructibleBarrierAFX.
            if (row->type == "base")
                cues = std::make_shared<const BaseAFX>(ParseJsonParams<BaseAFX>(row->afx_config));
            else
                cues = std::make_shared<const DestructibleBarrierAFX>(
                    ParseJsonParams<DestructibleBarrierAFX>(row->afx_config));
            AddMapElementAFXParam(id, std::move(cues));
        } catch (const std::exception& ex) {
            orn::Logger::LogError("parse afx config failed:{0}", id);
        }
    }
}

AFXControlParam GDSHelper::GetMapAFXControlParam(std::string_view mapId) {
    if (const auto* cue = State().maps.try_get(mapId)) return *cue;
    return AFXControlParam{};
}

// The shared pointer keeps a cue set alive for its holder even after a refresh has dropped it from
// the cache.
std::shared_ptr<const AFXParam> GDSHelper::GetMapElementAFXParam(std::string_view elementId) {
    if (const auto* cues = State().elements.try_get(elementId)) return *cues;
    return std::make_shared<const AFXParam>();
}

void GDSHelper::AddMapAFXControlParam(const std::string& mapId, const AFXControlParam& cue) {
    State().maps.try_emplace(mapId, cue);
}

void GDSHelper::AddMapElementAFXParam(const std::string& elementId, std::shared_ptr<const AFXParam> cues) {
    // A null set is ignored, so a lookup that finds an entry never returns null.
    if (cues) State().elements.try_emplace(elementId, std::move(cues));
}

void GDSHelper::RemoveMapAFXControlParam(std::string_view mapId) {
    State().maps.erase(std::string(mapId));
}
void GDSHelper::RemoveMapElementAFXParam(std::string_view elementId) {
    State().elements.erase(std::string(elementId));
}
void GDSHelper::ClearMapAFXControlParam() {
    State().maps.clear();
}
void GDSHelper::ClearMapElemnentAFXParam() {
    State().elements.clear();
}

skill_level_up::Ptr GDSHelper::GetSkillLevelUp(std::string_view skillId, int level) {
    return skill_level_up::GetById(LevelKey(skillId, level));
}

void GDSHelper::ResetForTest() {
    ClearMapAFXControlParam();
    ClearMapElemnentAFXParam();
}

} // namespace skarn
