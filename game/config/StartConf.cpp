/*
 * Finds the start configuration through the running application's delegate; a missing application,
 * delegate or interface gives an empty one.
 */
#include "game/config/StartConf.h"

#include "framework/core/app/App.h"

namespace skarn {

StartConf RunningStartConf() {
    const orn::App* app = orn::App::Instance();
    const auto* holder = app ? dynamic_cast<const IStartConfHolder*>(app->GetConf().Listener) : nullptr;
    return holder ? holder->StartConfig() : StartConf{};
}

} // namespace skarn
