#pragma once
// The inventory block of the registered log-in model's data, or null when there is none.
#include "game/data/RedeemerData.h"

namespace skarn {

const ProtoRedeemerList* LoginInventory();

} // namespace skarn
