#pragma once
// The parsed cue of every configured sound key (GlobalSoundConf), filled once when the global sound service
// starts and kept for the run.
// - Main thread only; one table per host. An invalid cue text gives a default cue and a warning.
#include <string>
#include <string_view>

#include "framework/core/sound/AFXControlParam.h"
#include "framework/core/containers/OrderedMap.h"

namespace orn {

class GlobalConfigAFXHelper {
public:
    using Table = OrderedMap<std::string, AFXControlParam>;

    // Empties the table, reloads the configuration and parses every configured key.
    static void Init();
    // The stored cue; else parsed from the configuration (stored when it names a clip); else a default cue.
    static AFXControlParam GetGlobalAFXControlParam(std::string_view key);
    static void AddGlobalAFXControlParam(const std::string& key, const AFXControlParam& param);
    static void RemoveGlobalAFXParam(std::string_view key);
    static void ClearGlobalAFXParam();
    static const Table& AFXControlParams();
};

} // namespace orn
