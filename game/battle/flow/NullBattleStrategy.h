#pragma once
// The strategy of any type other than the client interpolation: does nothing.
#include "game/battle/flow/IBattleStrategy.h"

namespace skarn {

class NullBattleStrategy : public IBattleStrategy {
public:
    void Start() override {}
    void Release() override {}
    void OnMapUpdated() override {}
    bool AreOtherPlayersReady() const { return false; }
    bool IsBattleOver() const { return false; }
    void OnLocalPlayerReady() {}
};

} // namespace skarn
