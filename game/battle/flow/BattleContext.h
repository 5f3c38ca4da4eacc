#pragma once
// The meeting point of the battle's two directions of traffic: the local move parameters, and the three
// queues of timestamped map events the sync strategy releases against the match clock while Valid.
// - Reset empties the four queues and keeps Valid and the network controller.
// - Main thread only.
#include <cstdint>
#include <deque>
#include <memory>

#include "game/battle/flow/MapEvents.h"

namespace skarn {

class BattleNetworkController;

class BattleContext {
public:
    struct InputActionParam {
        std::int32_t Id = 0; // 2: move direction, 0: nothing
        float arg0 = 0;
        float arg1 = 0;
    };

    bool Valid = false;
    std::deque<InputActionParam> localActionQueue;
    std::deque<std::shared_ptr<MapStatusEvent>> mapStatusEventQueue;
    std::deque<std::shared_ptr<MapPreStatusEvent>> mapPreStatusEventQueue;
    std::deque<std::shared_ptr<MapPostStatusEvent>> mapPostStatusEventQueue;
    BattleNetworkController* network = nullptr;

    void Reset() {
        localActionQueue.clear();
        mapStatusEventQueue.clear();
        mapPreStatusEventQueue.clear();
        mapPostStatusEventQueue.clear();
    }
};

} // namespace skarn
