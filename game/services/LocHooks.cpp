/*
 * Puts one process-wide object into the networking layer's localiser slot and forwards its calls:
 * texts go to the static lookups of LocLangService, language and font to LocalizationMgr.
 */
#include "game/services/LocHooks.h"

#include "framework/ui/text/StringHelper.h"
#include "game/services/LocLangService.h"
#include "game/services/LocalizationMgr.h"
#include "platform/engine/assets/Font.h"

namespace skarn {

LocHooks& LocHooks::Instance() {
    // Lives until the process ends, so the pointer stored in the slot stays valid.
    static LocHooks hooks;
    return hooks;
}

void LocHooks::Install() {
    LocHooks& hooks = Instance();
    // Another localiser in the slot does not stop the installation; it is replaced.
    if (orn::NetHooks::HasLocaliser() && &orn::NetHooks::Localiser() == &hooks) return;
    orn::NetHooks::SetLocaliser(&hooks);
}

std::string LocHooks::GetCurLanguage() {
    return LocalizationMgr::Instance().GetCurLanguage();
}

std::string LocHooks::GetLocString(std::string_view id) {
    return LocLangService::GetLocString(id);
}

std::string LocHooks::GetLocFormatString(std::string_view id, std::int32_t arg) {
    // The same formatter as the text values, with the number's own specifiers ("{0:D3}").
    return orn::StringHelper::Format(LocLangService::GetLocString(id), arg);
}

std::shared_ptr<eng::Object> LocHooks::GetCurFont() {
    return LocalizationMgr::Instance().GetCurFont();
}

} // namespace skarn
