/*
 * Runs the two per-frame steps of the strategy: sending the local move and releasing queued map
 * events. Three values carry over between frames: the last status, the length of the last server
 * step and the end of the last window. Each new status takes its window from them, and the step
 * length also sets how much of a backlog leaves and how far post-status events lag. Statuses are
 * dequeued before anything is emitted, because the last one's server time decides which other
 * events are due.
 */
#include "game/battle/flow/ClientLerpStrategy.h"

#include <algorithm>
#include <cmath>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "game/battle/flow/BattleNetworkController.h"
#include "game/battle/flow/IBattleStage.h"
#include "game/battle/flow/MapEvents.h"
#include "game/battle/flow/MatchClock.h"
#include "platform/engine/math/Mathf.h"
#include "protocol/stage_setup.pb.h"

namespace skarn {

namespace {

orn::GameMgr* Gm() {
    orn::App* app = orn::App::Instance();
    return app != nullptr ? app->GetGameMgr() : nullptr;
}

// Contained: a throwing receiver loses its event, the release goes on.
void EmitOnGame(const orn::Event& e) {
    orn::GameMgr* gm = Gm();
    if (gm == nullptr) return;
    try {
        gm->EventMgr().EmitEvent(e);
    } catch (const std::exception& ex) {
        orn::Logger::LogException(ex, "map event receiver exception");
    }
}

} // namespace

void ClientLerpStrategy::OnStart() {
    BattleContext* ctx = context();
    localQueue_ = ctx != nullptr ? &ctx->localActionQueue : nullptr;
    lastServerSlice_ = STANDARD_SERVER_SLICE;
}

void ClientLerpStrategy::OnRelease() {
    localQueue_ = nullptr;
}

void ClientLerpStrategy::OnMapUpdated() {
    SendLocalMove();
    BattleContext* ctx = context();
    if (ctx == nullptr || !ctx->Valid) return;
    ReleaseEvents(*ctx);
}

void ClientLerpStrategy::SendLocalMove() {
    if (localQueue_ == nullptr) return;
    // The context may have gone with its controller since OnStart.
    BattleContext* ctx = context();
    // Comparing addresses detects a replaced context. Once the pointer is dropped, no move is sent
    // until OnStart sets it again.
    if (ctx == nullptr || &ctx->localActionQueue != localQueue_) {
        localQueue_ = nullptr;
        return;
    }
    BattleNetworkController* net = network();
    if (!localQueue_->empty()) {
        proto::CSBattleActorMoveOperation m;
        while (!localQueue_->empty()) {
            // Every queued entry overwrites the same dir: with (1, 0) and (0, 1) waiting, only (0,
            // 1) is sent.
            const auto p = localQueue_->front();
            localQueue_->pop_front();
            auto* dir = m.mutable_dir();
            dir->set_x(p.arg0);
            dir->set_y(p.arg1);
        }
        hasEmitStopMove_ = false;
        if (net != nullptr) net->SendMoveAction(m);
    } else if (!hasEmitStopMove_) {
        // Set before sending, so idle frames stay silent until a move clears it. It starts as
        // false, so a first frame without input also sends a stop.
        hasEmitStopMove_ = true;
        if (net != nullptr) net->SendStopMoveAction();
    }
}

void ClientLerpStrategy::ReleaseEvents(BattleContext& ctx) {
    IBattleStage* s = stage();
    MatchClock* clock = s != nullptr ? s->Clock() : nullptr;
    const float clockNow = clock != nullptr ? clock->CurrentTime : 0.0f;
    const float clockDelta = clock != nullptr ? clock->DeltaTime() : 0.0f;
    float cur = clockNow;
    auto& S = ctx.mapStatusEventQueue;
    const std::size_t n = S.size();
    // A step of 0.05 gives 0.5, so 4 of 8 queued statuses leave this frame; at 0.1 or longer the
    // factor is 1 and all of them leave.
    const float f = std::clamp(lastServerSlice_ / STANDARD_SERVER_SLICE, 0.0f, 1.0f);
    std::size_t k = 0;
    if (n > 3) {
        const auto want = static_cast<std::size_t>(std::ceil(static_cast<double>(n) * f));
        k = std::clamp<std::size_t>(want, 1, n);
    } else {
        k = n > 0 ? 1 : 0;
    }
    for (std::size_t i = 0; i < k && !S.empty(); ++i) {
        auto e = S.front();
        S.pop_front();
        // Null and repeated entries are dropped but still use up one of the k turns.
        if (!e || e == lastStatus_) continue;
        // An end time of about 0 means that no window exists yet; the chain then begins at the
        // previous frame's clock time.
        const float start = eng::Mathf::Approximately(lastLerpEndTime_, 0.0f) ? clockNow - clockDelta : lastLerpEndTime_;
        float end = start;
        // The first status has nothing to interpolate from: its window is empty and lerp becomes
        // false.
        if (!lastStatus_) {
            lastLerpEndTime_ = start;
        } else {
            const bool same = eng::Mathf::Approximately(e->ServerTime, lastStatus_->ServerTime);
            float slice = lastServerSlice_;
            if (!same) {
                // The clamp bounds the window: a gap of 0.5 becomes 0.2, and a gap of 0.01 or a
                // negative one becomes 0.033. With a gap of 0.1 and the last window ending at 5.0,
                // the new one runs from 5.0 to 5.1.
                slice = std::clamp(e->ServerTime - lastStatus_->ServerTime, MIN_SERVER_SLICE, MAX_SERVER_SLICE);
                lastServerSlice_ = slice;
            }
            end = start + slice;
            // A status with the same server time gets a window but does not push the chain on, so
            // the next one starts at the same point.
            if (!same) lastLerpEndTime_ = end;
        }
        lastStatus_ = e;
        cur = e->ServerTime;
        e->lerpStartTime = start;
        e->lerpEndTime = end;
        e->lerp = end > start;
        toEmitStatus_.push_back(std::move(e));
    }

    auto& P = ctx.mapPreStatusEventQueue;
    while (!P.empty()) {
        const auto e = P.front();
        const float t = e ? e->ServerTime : cur;
        // Only the head is tested, so order is kept. With cur at 10, an event at 10.5 waits, while
        // one at 12 or later leaves at once and does not block the queue.
        if (!(t <= cur + 0.0001f || t >= cur + SAFE_EMIT)) break;
        P.pop_front();
        if (e) EmitOnGame(*e);
    }
    // A shared head: a receiver that releases again drains what is pending, in order, as this loop would.
    while (emitHead_ < toEmitStatus_.size()) {
        const auto e = toEmitStatus_[emitHead_++];
        EmitOnGame(*e);
    }
    toEmitStatus_.clear();
    emitHead_ = 0;
    auto& Q = ctx.mapPostStatusEventQueue;
    // With cur at 10 and a step of 0.1, post-status events are due up to 9.9.
    const float b = cur - lastServerSlice_;
    while (!Q.empty()) {
        const auto e = Q.front();
        const float t = e ? e->ServerTime : b;
        if (!(t <= b + 0.0001f || t >= b + SAFE_EMIT)) break;
        Q.pop_front();
        if (e) EmitOnGame(*e);
    }
}

} // namespace skarn
