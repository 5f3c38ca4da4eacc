/*
 * Folds hex digits into one number, then splits it into four colour channels between 0 and 1.
 */
#include "game/data/ColorText.h"

#include <cstdint>

#include "framework/core/log/Logger.h"

namespace skarn {

eng::Color ParseColorText(std::string_view text) {
    std::uint32_t v = 0;
    bool ok = !text.empty() && text.size() <= 8;
    for (char c : text) {
        if (!ok) break;
        std::uint32_t d = 0;
        if (c >= '0' && c <= '9')
            d = static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = static_cast<std::uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            d = static_cast<std::uint32_t>(c - 'A' + 10);
        else
            ok = false;
        // Each digit takes four bits, so the limit of eight digits fills 32 bits without losing
        // any.
        v = (v << 4) | d;
    }
    if (!ok) {
        orn::Logger::LogError("invalid colour text:{0}", text);
        return eng::Color::white();
    }
    // "80FF" reads as 0x000080FF: red and green 0, blue 128/255, alpha 1.
    const auto channel = [v](int shift) { return static_cast<float>((v >> shift) & 0xFFu) / 255.0f; };
    return {channel(24), channel(16), channel(8), channel(0)};
}

} // namespace skarn
