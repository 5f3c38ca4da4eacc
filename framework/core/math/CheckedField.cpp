#include "framework/core/math/CheckedField.h"

#include "framework/core/log/Logger.h"
#include "framework/core/math/CheckedNumbers.h"

namespace orn {

std::optional<float> CheckedField(std::string_view field, double v, double lo, double hi) {
    if (const auto kept = InBounds(v, lo, hi)) return static_cast<float>(*kept);
    Logger::LogWarning("bad {0}:{1}", field, v);
    return std::nullopt;
}

} // namespace orn
