/*
 * Parses sound cues on demand and keeps them in a table held by the current host. Init runs the
 * ordinary lookup over each configured key, so start-up and later requests share one parsing path.
 * Callers get cues by value, and changing such a copy leaves the table alone.
 */
#include "framework/core/sound/GlobalConfigAFXHelper.h"

#include <nlohmann/json.hpp>

#include "framework/core/sound/GlobalSoundConf.h"
#include "framework/core/log/Logger.h"
#include "platform/engine/host/Host.h"

namespace orn {

namespace {

struct AFXHelperState : eng::HostExtensionBase {
    GlobalConfigAFXHelper::Table dic;
};

GlobalConfigAFXHelper::Table& Dic() {
    return eng::Host::Current().Extension<AFXHelperState>().dic;
}

} // namespace

void GlobalConfigAFXHelper::Init() {
    Dic().clear();
    GlobalSoundConf::LoadSoundConf();
    // The result is dropped because the call is made for what it stores. LoadSoundConf has just
    // set the ready flag, so the lookup does not reload and clear the table being iterated.
    for (const auto& [key, text] : GlobalSoundConf::Dic())
        GetGlobalAFXControlParam(key);
}

AFXControlParam GlobalConfigAFXHelper::GetGlobalAFXControlParam(std::string_view key) {
    if (const AFXControlParam* p = Dic().try_get(key)) return *p;
    const std::string& text = GlobalSoundConf::GetSoundConf(key);
    if (text.empty()) {
        Logger::LogWarning("no afx conf:{0}", key);
        return AFXControlParam{};
    }
    AFXControlParam param;
    // The false argument turns parse exceptions off; malformed text yields a discarded value,
    // tested below.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        Logger::LogWarning("bad afx conf:{0}", key);
        return AFXControlParam{};
    }
    ReadAFXControlParam(j, param);
    // Returning before the insert means a nameless cue is not cached and is parsed again at each
    // request.
    if (param.name.empty()) return AFXControlParam{};
    Dic().insert_or_assign(std::string(key), param);
    return param;
}

void GlobalConfigAFXHelper::AddGlobalAFXControlParam(const std::string& key, const AFXControlParam& param) {
    // An existing cue wins; remove the key first to replace it.
    if (!Dic().contains(key)) Dic().insert_or_assign(key, param);
}

void GlobalConfigAFXHelper::RemoveGlobalAFXParam(std::string_view key) {
    Dic().erase(std::string(key));
}
void GlobalConfigAFXHelper::ClearGlobalAFXParam() {
    Dic().clear();
}
const GlobalConfigAFXHelper::Table& GlobalConfigAFXHelper::AFXControlParams() {
    return Dic();
}

} // namespace orn
