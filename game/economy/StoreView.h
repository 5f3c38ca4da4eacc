#pragma once
// The store's view slot: nothing creates it; the store screen is a frame of its own.
#include "framework/core/app/Modules.h"

namespace skarn {

class StoreView : public orn::View {};

} // namespace skarn
