#pragma once
// Installs what the store's controllers need of these screens (IStoreUi's default presenter and the chest
// show, game/store/StoreSeams.h): the set-up calls it once before the store shows anything. Main thread only.

namespace skarn {

class StoreScreens {
public:
    static void Install();
};

} // namespace skarn
