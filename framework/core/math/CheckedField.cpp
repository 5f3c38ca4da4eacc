#include "framework/core/math/CheckedField.h"

#include "framework/core/log/Logger.h"
#include "framework/core/math/CheckedNumbers.h"

#include <cmath>
#include <limits>

namespace orn {

std::optional<float> CheckedField(std::string_view field, double v, double lo, double hi) {
    // Bounds past the float range do not widen it: what a float cannot hold is refused, not kept as infinity.
    if (const auto kept = InBounds(v, lo, hi); kept && std::fabs(*kept) <= std::numeric_limits<float>::max())
        return static_cast<float>(*kept);
    Logger::LogWarning("bad {0}:{1}", field, v);
    return std::nullopt;
}

} // namespace orn
