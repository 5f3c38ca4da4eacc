#pragma once
// The game's texts, language and font behind the networking layer's localisation slot, which the
// framework's Localization and widgets read.
// - Install() sets the slot once for the process (repeated calls do nothing while it is set); before
//   LocLangService exists, lookups use the built-in log-in table.
// - Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "framework/net/NetHooks.h"

namespace skarn {

class LocHooks : public orn::ILocaliser {
public:
    static void Install();
    static LocHooks& Instance();

    std::string GetCurLanguage() override;
    std::string GetLocString(std::string_view id) override;
    std::string GetLocFormatString(std::string_view id, std::int32_t arg) override;
    std::shared_ptr<eng::Object> GetCurFont() override;
};

} // namespace skarn
