#pragma once
// The client interpolation strategy. Each frame it sends the local player's one movement message (the
// last queued direction as 11000, or one 11002 after the last move), then, while the context is valid,
// releases the queued map events: pre-status events due by the released statuses' server time, the
// statuses with chained interpolation windows on the match clock, and post-status events one tick behind.
// - Main thread only. Events are emitted synchronously on the game's event bus.
// - With up to three statuses queued one leaves per frame; with more, ceil(n x tick / 0.1) of them.
#include <deque>
#include <memory>
#include <vector>

#include "game/battle/flow/AbstractBattleStrategy.h"
#include "game/battle/flow/BattleContext.h"

namespace skarn {

class MapStatusEvent;

class ClientLerpStrategy : public AbstractBattleStrategy {
public:
    static constexpr float SAFE_EMIT = 2.0f;
    static constexpr float MAX_SERVER_SLICE = 0.2f;
    static constexpr float MIN_SERVER_SLICE = 0.033f;
    static constexpr float STANDARD_SERVER_SLICE = 0.1f;

    void OnMapUpdated() override;

    float LastServerSlice() const { return lastServerSlice_; }
    float LastLerpEndTime() const { return lastLerpEndTime_; }
    bool HasEmitStopMove() const { return hasEmitStopMove_; }

protected:
    void OnRelease() override;
    void OnStart() override;

private:
    void SendLocalMove();
    void ReleaseEvents(BattleContext& ctx);

    std::deque<BattleContext::InputActionParam>* localQueue_ = nullptr;
    std::vector<std::shared_ptr<MapStatusEvent>> toEmitStatus_; // drained each release; keeps its capacity
    std::size_t emitHead_ = 0;
    std::shared_ptr<MapStatusEvent> lastStatus_;
    float lastLerpEndTime_ = 0;
    float lastServerSlice_ = 0;
    bool hasEmitStopMove_ = false;
};

} // namespace skarn
