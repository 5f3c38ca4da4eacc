#include "game/battle/render/BattleMaterialFieldControl.h"

#include <algorithm>

#include "framework/core/time/CoroutineMgr.h"
#include "game/battle/render/DynamicBatchMaterialControl.h"
#include "platform/engine/time/Time.h"

namespace skarn {

BattleMaterialFieldControl::BattleMaterialFieldControl(MatFieldControlConfig config, DynamicBatchMaterialControl* dbm)
    : config_(std::move(config)) {
    if (dbm == nullptr) {
        own_ = std::make_unique<DynamicBatchMaterialControl>(config_.renderers);
        dbm = own_.get();
    }
    dbm_ = dbm;
    value_ = config_.min;
    if (!config_.bestBatching) dbm->UseCopies(true);
}

BattleMaterialFieldControl::~BattleMaterialFieldControl() { Destroy(); }

DynamicBatchMaterialControl* BattleMaterialFieldControl::Batch() const { return dbm_.Get(); }

void BattleMaterialFieldControl::Set(float v) {
    value_ = v;
    if (DynamicBatchMaterialControl* d = dbm_.Get()) d->SetFloat(config_.field, v);
}

void BattleMaterialFieldControl::Stop() {
    ++serial_;
    if (blinking_) orn::CoroutineMgr::StopCo(routine_);
    routine_ = {};
    blinking_ = false;
}

void BattleMaterialFieldControl::Begin() {
    Stop();
    blinking_ = true;
    ++blinks_;
    if (DynamicBatchMaterialControl* d = dbm_.Get()) d->UseCopies(true);
}

void BattleMaterialFieldControl::End() {
    blinking_ = false;
    routine_ = {};
    Set(config_.min);
    if (!config_.bestBatching) return;
    if (!config_.switchSharedMatCheck || config_.switchSharedMatCheck()) {
        if (DynamicBatchMaterialControl* d = dbm_.Get()) d->UseCopies(false);
    }
}

void BattleMaterialFieldControl::Blink(float duration, std::function<void()> callback) {
    if (destroyed_) return;
    Begin();
    Set(config_.min);
    routine_ = orn::CoroutineMgr::RunCo(
        Run(eng::Weak<BattleMaterialFieldControl>(this), serial_, duration, nullptr, std::move(callback)));
}

void BattleMaterialFieldControl::Blink(const eng::AnimationCurve& curve, std::function<void()> callback) {
    if (destroyed_) return;
    Begin();
    auto c = std::make_shared<const eng::AnimationCurve>(curve);
    Set(c->Evaluate(0.0f));
    const float length = c->length() > 0 ? (*c)[c->length() - 1].time : 0.0f;
    routine_ = orn::CoroutineMgr::RunCo(
        Run(eng::Weak<BattleMaterialFieldControl>(this), serial_, length, std::move(c), std::move(callback)));
}

eng::Routine BattleMaterialFieldControl::Run(eng::Weak<BattleMaterialFieldControl> self, int serial, float duration,
                                             std::shared_ptr<const eng::AnimationCurve> curve,
                                             std::function<void()> callback) {
    // The last frame shows the end value (max, or the curve's last key); the next one puts min back.
    // Frame deltas summed in float fall just short of the duration: a hair's margin ends on time.
    constexpr float END_MARGIN = 1e-4f;
    float elapsed = 0.0f;
    while (elapsed < duration) {
        co_await eng::NextFrame();
        BattleMaterialFieldControl* c = self.Get();
        if (c == nullptr || c->serial_ != serial) co_return;
        elapsed += eng::Time::deltaTime();
        if (elapsed >= duration - END_MARGIN) elapsed = duration;
        const float t = std::min(elapsed, duration);
        c->Set(curve ? curve->Evaluate(t) : c->config_.min + (c->config_.max - c->config_.min) * (t / duration));
    }
    co_await eng::NextFrame();
    BattleMaterialFieldControl* c = self.Get();
    if (c == nullptr || c->serial_ != serial) co_return;
    c->End();
    if (callback) callback();
}

void BattleMaterialFieldControl::Destroy() {
    if (destroyed_) return;
    Stop();
    destroyed_ = true;
    if (own_) own_->Destroy();
}

} // namespace skarn
