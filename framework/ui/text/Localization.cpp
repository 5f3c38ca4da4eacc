#include "framework/ui/text/Localization.h"

#include "framework/net/NetHooks.h"
#include "framework/ui/text/StringHelper.h"

namespace orn {

LocalizationSource* Localization::Source() {
    return NetHooks::HasLocaliser() ? &NetHooks::Localiser() : nullptr;
}

std::string Localization::GetLocString(std::string_view id) {
    if (LocalizationSource* s = Source()) return s->GetLocString(id);
    return "MS_" + std::string(id);
}

std::string Localization::GetLocFormatString(std::string_view id, std::span<const std::string> values) {
    return StringHelper::FormatStrings(GetLocString(id), values);
}

std::shared_ptr<eng::Object> Localization::GetCurFont() {
    if (LocalizationSource* s = Source()) return s->GetCurFont();
    return nullptr;
}

} // namespace orn
