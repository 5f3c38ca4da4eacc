#pragma once
// One occupied chest slot as the server sent it (proto::Chest), plus the client's "new" flag, which the
// slot's drop animation clears. Main thread only.
#include <cstdint>
#include <string>

#include "game/data/RedeemerData.h"

namespace proto {
class Chest;
}

namespace skarn {

class ChestData {
public:
    // A status the client does not know is kept as received.
    enum ChestStatus : std::int32_t { Locked = 1, Unlocking = 2, ReadyToOpen = 3 };

    ChestData() = default;
    // Null leaves every field at its default.
    explicit ChestData(const proto::Chest* source);

    void UpdateChestStatus(std::int32_t status) { Status = status; }

    std::string ChestId;
    RedeemerData Box;
    std::int64_t Duration = 0;
    std::int64_t EndAt = 0;
    std::int32_t Status = 0;
    bool CanWatchAd = false;
    bool IsNew = false;
};

} // namespace skarn
