#pragma once
// Caches of the sound cues of the map tables, refilled from map_list (bgm_config) and map_element
// (afx_config) after each "mapconf" delivery, and the lookup of a skill's level row. Main thread only.
// - A map or element whose text is empty gets no entry; lookups then give a fresh default (not stored).
// - A text that does not read is logged ("parse afx config failed:<id>") and the refresh goes on.
#include <memory>
#include <string>
#include <string_view>

#include "framework/core/containers/OrderedMap.h"
#include "game/data/Tables.h"
#include "game/data/params/AFXParams.h"

namespace skarn {

class GDSHelper {
public:
    using MapCueDic = orn::OrderedMap<std::string, AFXControlParam>;
    using ElementCueDic = orn::OrderedMap<std::string, std::shared_ptr<const AFXParam>>;

    static const MapCueDic& mapAFXControlParamDic();
    static const ElementCueDic& mapElementAFXParamDic();

    static void RefreshMapConfAFXParam();
    // The cached cue, or a default cue (no name, no loop, volume 1, delay 0).
    static AFXControlParam GetMapAFXControlParam(std::string_view mapId);
    // The cached cue set, or an AFXParam that is neither a BaseAFX nor a DestructibleBarrierAFX.
    static std::shared_ptr<const AFXParam> GetMapElementAFXParam(std::string_view elementId);
    // Store unless the id is present (the first entry stays).
    static void AddMapAFXControlParam(const std::string& mapId, const AFXControlParam& cue);
    static void AddMapElementAFXParam(const std::string& elementId, std::shared_ptr<const AFXParam> cues);
    static void RemoveMapAFXControlParam(std::string_view mapId);
    static void RemoveMapElementAFXParam(std::string_view elementId);
    static void ClearMapAFXControlParam();
    static void ClearMapElemnentAFXParam();

    // The skill_level_up row "<skillId>_lv<level>" through its GetById (a missing row logs the lookup error).
    static skill_level_up::Ptr GetSkillLevelUp(std::string_view skillId, int level);

    static void ResetForTest();
};

} // namespace skarn
