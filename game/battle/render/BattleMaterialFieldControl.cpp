/*
 * Animates one float property on the materials of a fixed set of renderers. Both Blink overloads
 * end in Start, which replaces the running routine with a new Pulse; each step of Pulse writes
 * through SetMatValue, which fetches materials one by one from GetMatInstance. SwitchMat chooses
 * between copies and shared materials and does nothing without dbm_. Once Destroy has run,
 * starting, writing and switching are all ignored.
 */
#include "game/battle/render/BattleMaterialFieldControl.h"

#include <algorithm>

#include "framework/core/time/CoroutineMgr.h"
#include "game/battle/render/DynamicBatchMaterialControl.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/time/Time.h"

namespace skarn {

BattleMaterialFieldControl::BattleMaterialFieldControl(MatFieldControlConfig config,
                                                       std::shared_ptr<DynamicBatchMaterialControl> dbm)
    : config_(std::move(config)), value_(config_.min) {
    // Reads config_, because the parameter's vector has already been moved out.
    for (eng::Renderer* r : config_.renderers) renderers_.emplace_back(r);
    if (!config_.bestBatching) return;
    dbm_ = dbm ? std::move(dbm) : std::make_shared<DynamicBatchMaterialControl>(config_.renderers);
}

BattleMaterialFieldControl::~BattleMaterialFieldControl() { Destroy(); }

std::shared_ptr<eng::Material> BattleMaterialFieldControl::GetMatInstance(std::size_t renderer, std::size_t index) {
    if (config_.bestBatching) {
        if (!dbm_ || renderer >= dbm_->Count()) return nullptr;
        const auto& copies = dbm_->CopyMaterials(renderer);
        return index < copies.size() ? copies[index] : nullptr;
    }
    // Here renderer must be below renderers_.size(), which SetMatValue's loop ensures. A renderer
    // that has since been destroyed comes back null and is passed over.
    eng::Renderer* r = renderers_[renderer].Get();
    if (r == nullptr) return nullptr;
    const auto& own = r->materials();
    return index < own.size() ? own[index] : nullptr;
}

void BattleMaterialFieldControl::SetMatValue(float value) {
    if (destroyed_) return;
    value_ = value;
    const std::size_t n = config_.bestBatching ? (dbm_ ? dbm_->Count() : 0) : renderers_.size();
    for (std::size_t r = 0; r < n; ++r) {
        std::size_t count = 0;
        if (config_.bestBatching) {
            count = dbm_->SharedMaterials(r).size();
        } else if (eng::Renderer* rr = renderers_[r].Get()) {
            count = rr->sharedMaterials().size();
        }
        for (std::size_t i = 0; i < count; ++i) {
            auto m = GetMatInstance(r, i);
            if (m && m->HasProperty(config_.field)) m->SetFloat(config_.field, value);
        }
    }
}

void BattleMaterialFieldControl::SwitchMat(bool instance) {
    if (destroyed_ || !dbm_) return;
    // The check can only hold back the return to shared materials; switching to the copies never
    // asks it.
    if (!instance && config_.switchSharedMatCheck && !config_.switchSharedMatCheck()) return;
    dbm_->UseCopies(instance);
}

void BattleMaterialFieldControl::Blink(float duration, std::function<void()> callback) {
    Start(duration, nullptr, std::move(callback));
}

void BattleMaterialFieldControl::Blink(const eng::AnimationCurve& curve, std::function<void()> callback) {
    const float last = curve.length() > 0 ? curve[curve.length() - 1].time : 0.0f;
    // The routine shares ownership of a copy of the curve, so the caller's curve may go away
    // during the pulse. A curve without keys runs with duration 0.
    Start(std::max(0.0f, last), std::make_shared<const eng::AnimationCurve>(curve), std::move(callback));
}

void BattleMaterialFieldControl::Start(float duration, std::shared_ptr<const eng::AnimationCurve> curve,
                                       std::function<void()> callback) {
    if (destroyed_) return;
    if (coBlink_) orn::CoroutineMgr::StopCo(coBlink_);
    coBlink_ = {};
    ++blinks_;
    // Its first step runs here and always waits a frame, so it cannot end before the handle is kept.
    coBlink_ = orn::CoroutineMgr::RunCo(
        Pulse(eng::Weak<BattleMaterialFieldControl>(this), duration, std::move(curve), std::move(callback)));
}

// Static with parameters by value: the coroutine frame owns everything it needs and reaches the
// control only through the weak reference.
eng::Routine BattleMaterialFieldControl::Pulse(eng::Weak<BattleMaterialFieldControl> self, float duration,
                                               std::shared_ptr<const eng::AnimationCurve> curve,
                                               std::function<void()> callback) {
    float timer = 0.0f;
    while (timer <= duration) {
        // Looked up again after every wait, since the control may have been destroyed in the
        // meantime.
        BattleMaterialFieldControl* c = self.Get();
        if (c == nullptr) co_return;
        timer += eng::Time::deltaTime();
        // With duration 0.1 and a delta of 0.04 the steps see ratios 0.4, 0.8 and 1, so the last
        // one reaches max exactly. Duration 0 shows max at once, without dividing by zero.
        const float ratio = duration > 0.0f ? std::min(timer / duration, 1.0f) : 1.0f;
        const MatFieldControlConfig& k = c->config_;
        const float v = curve ? curve->Evaluate(timer) : k.min + (k.max - k.min) * ratio;
        if (k.bestBatching) c->SwitchMat(true);
        c->SetMatValue(v);
        co_await eng::NextFrame();
    }
    BattleMaterialFieldControl* c = self.Get();
    if (c == nullptr) co_return;
    // Written before the switch back, so the copies rest at min for the next pulse.
    c->SetMatValue(c->config_.min);
    if (c->config_.bestBatching) c->SwitchMat(false);
    // Cleared before the callback, which therefore sees Blinking() false and can start a new pulse
    // without stopping this routine.
    c->coBlink_ = {};
    if (callback) callback();
}

void BattleMaterialFieldControl::Destroy() {
    if (destroyed_) return;
    if (coBlink_) orn::CoroutineMgr::StopCo(coBlink_);
    coBlink_ = {};
    if (dbm_) dbm_->Destroy();
    dbm_.reset();
    destroyed_ = true;
}

} // namespace skarn
