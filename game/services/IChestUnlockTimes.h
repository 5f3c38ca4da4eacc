#pragma once
// What the chest reminders ask of the chest model: the unlock end time of each chest slot. Found as the
// first registered model implementing it; with none, every slot counts as empty. Main thread only.
#include <cstdint>
#include <limits>
#include <optional>

#include "framework/core/math/CheckedNumbers.h"

namespace skarn {

// Seconds from `now` until a chest's unlock end `endAt` (negative once passed): the slot, the popup, the
// instant price and the reminders all count with this. A server end the difference cannot hold saturates.
constexpr std::int64_t ChestSecondsLeft(std::int64_t endAt, std::int64_t now) {
    if (const std::optional<std::int64_t> left = orn::CheckedSub(endAt, now)) return *left;
    return endAt < now ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
}

class IChestUnlockTimes {
public:
    virtual ~IChestUnlockTimes() = default;
    // Slots in the chest list (may be more or fewer than the four the reminders follow).
    virtual int SlotCount() const = 0;
    // The Unix second at which the chest in slot `i` finishes unlocking; none for an empty slot or a chest
    // that is not unlocking.
    virtual std::optional<std::int64_t> EndAt(int i) const = 0;
};

} // namespace skarn
