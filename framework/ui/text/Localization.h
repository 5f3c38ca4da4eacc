#pragma once
// The texts and the font of the current language, as the interface widgets read them.
// - The source is the localisation hook of the networking layer (NetHooks::SetLocaliser); the client
//   services set it. LocalizationSource is that same interface.
// - With no source set: GetLocString gives "MS_" + id, GetLocFormatString formats that, GetCurFont is null.
// - GetLocFormatString composite-formats the id's text with the values ({0}, {1}, ... and the numeric
//   specifiers of StringHelper::Format); a bad format logs one error and gives the text unchanged.
// - Main thread only.
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace eng {
class Object;
}

namespace orn {

class ILocaliser;
using LocalizationSource = ILocaliser;

class Localization {
public:
    // The source set by the client services, or null.
    static LocalizationSource* Source();
    static std::string GetLocString(std::string_view id);
    static std::string GetLocFormatString(std::string_view id, std::span<const std::string> values);
    static std::shared_ptr<eng::Object> GetCurFont();
};

} // namespace orn
