#pragma once
// What the chest reminders ask of the chest model: the unlock end time of each chest slot. Found as the
// first registered model implementing it; with none, every slot counts as empty. Main thread only.
#include <cstdint>
#include <optional>

namespace skarn {

class IChestUnlockTimes {
public:
    virtual ~IChestUnlockTimes() = default;
    // Slots in the chest list (may be more or fewer than the four the reminders follow).
    virtual int SlotCount() const = 0;
    // The Unix second at which the chest in slot `i` finishes unlocking; none for an empty slot.
    virtual std::optional<std::int64_t> EndAt(int i) const = 0;
};

} // namespace skarn
