#include "game/battle/render/BattleTransparentControl.h"

#include <algorithm>
#include <cmath>

#include "framework/core/app/SafeAction.h"
#include "platform/engine/time/Time.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn {

namespace {
float DeltaSeconds() { return eng::Time::deltaTime(); }
} // namespace

BattleTransparentControl::BattleTransparentControl(TransparentControlConfig config) : config_(std::move(config)) {
    for (const auto& w : config_.renderers) {
        eng::Renderer* r = w.Get();
        if (r == nullptr) continue;
        Slot s;
        s.renderer = w;
        s.shared = r->sharedMaterials();
        s.copy = r->material();
        s.queue = s.copy ? s.copy->renderQueue() : 0;
        if (s.copy) s.copy->SetFloat(config_.transparentField, 1.0f);
        slots_.push_back(std::move(s));
    }
}

BattleTransparentControl::~BattleTransparentControl() { Destroy(); }

void BattleTransparentControl::Destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    StopRoutine();
    for (auto& s : slots_) {
        if (eng::Renderer* r = s.renderer.Get()) r->SetSharedMaterials(s.shared);
    }
    slots_.clear();
}

void BattleTransparentControl::Apply(float opacity) {
    opacity_ = opacity;
    for (auto& s : slots_) {
        if (!s.copy) continue;
        s.copy->SetFloat(config_.transparentField, opacity);
        // Drawn among the transparent objects while not opaque.
        s.copy->SetRenderQueue(opacity < 1.0f ? s.queue + config_.transparentQueueOffset : s.queue);
    }
}

void BattleTransparentControl::SetShadows(bool on) {
    if (!config_.setShadow) return;
    for (auto& s : slots_) {
        if (eng::Renderer* r = s.renderer.Get()) {
            r->shadowCastingMode = on ? eng::ShadowCastingMode::On : eng::ShadowCastingMode::Off;
        }
    }
}

void BattleTransparentControl::SetTargetActive(bool on) {
    if (eng::SceneObject* t = config_.target.Get(); t != nullptr && t->activeSelf() != on) t->SetActive(on);
}

void BattleTransparentControl::Show(bool anim) {
    if (destroyed_ || !Passes(config_.checkShow)) return;
    SetTargetActive(true);
    if (state_ == State::Showing) return;
    if (state_ == State::Shown && opacity_ >= 1.0f) return;
    if (!anim || opacity_ >= 1.0f) {
        StopRoutine();
        Apply(1.0f);
        SetShadows(true);
        state_ = State::Shown;
        if (config_.ShowCb) config_.ShowCb();
        return;
    }
    state_ = State::Showing;
    fadeFrom_ = opacity_;
    fadeStep_ = 0;
    StartRoutine();
}

void BattleTransparentControl::Hide() {
    if (destroyed_ || !Passes(config_.checkHide)) return;
    if (state_ == State::HidePending || state_ == State::Hiding || state_ == State::Hidden) return;
    state_ = State::HidePending;
    waited_ = 0;
    checkedAgain_ = false;
    rechecked_ = false;
    StartRoutine();
}

void BattleTransparentControl::SemiTransparentShow() {
    if (destroyed_ || !Passes(config_.checkSemiShow)) return;
    SetTargetActive(true);
    if (state_ == State::SemiPending || state_ == State::Semi || state_ == State::SemiShown) return;
    SetShadows(false);
    state_ = State::SemiPending;
    waited_ = 0;
    StartRoutine();
}

bool BattleTransparentControl::FadeToward(float to) {
    const std::int32_t levels = std::max<std::int32_t>(config_.gradientLevels, 1);
    ++fadeStep_;
    const float t = std::min(1.0f, static_cast<float>(fadeStep_) / static_cast<float>(levels));
    Apply(fadeFrom_ + (to - fadeFrom_) * t);
    if (fadeStep_ < levels) return false;
    Apply(to);
    return true;
}

void BattleTransparentControl::Step() {
    switch (state_) {
    case State::Showing:
        if (FadeToward(1.0f)) {
            state_ = State::Shown;
            StopRoutine();
            SetShadows(true);
            if (config_.ShowCb) config_.ShowCb();
        }
        return;
    case State::HidePending:
        if (!checkedAgain_) {
            // The first step is this frame's end; the check is repeated on the next one.
            checkedAgain_ = true;
            return;
        }
        if (!rechecked_) {
            rechecked_ = true;
            if (!Passes(config_.checkHide)) {
                state_ = opacity_ >= 1.0f ? State::Shown : State::SemiShown;
                StopRoutine();
                return;
            }
        }
        if (waited_ < config_.delayHideDuration) {
            waited_ += DeltaSeconds();
            if (waited_ < config_.delayHideDuration) return;
        }
        state_ = State::Hiding;
        fadeFrom_ = opacity_;
        fadeStep_ = 0;
        SetShadows(false);
        [[fallthrough]];
    case State::Hiding:
        if (FadeToward(0.0f)) {
            state_ = State::Hidden;
            StopRoutine();
            SetTargetActive(false);
            if (config_.HideCb) config_.HideCb();
        }
        return;
    case State::SemiPending:
        if (waited_ < config_.delaySemishowDuration) {
            waited_ += DeltaSeconds();
            if (waited_ < config_.delaySemishowDuration) return;
        }
        state_ = State::Semi;
        fadeFrom_ = opacity_;
        fadeStep_ = 0;
        [[fallthrough]];
    case State::Semi:
        if (FadeToward(config_.semiTransparentValue)) {
            state_ = State::SemiShown;
            StopRoutine();
            if (config_.SemiShowCb) config_.SemiShowCb();
        }
        return;
    default:
        StopRoutine();
        return;
    }
}

void BattleTransparentControl::StartRoutine() {
    if (routine_.IsRunning()) return;
    routine_ = orn::CoroutineMgr::SetFrameInterval(orn::SafeAction::Wrap<>(this, [this] { Step(); }));
}

void BattleTransparentControl::StopRoutine() {
    orn::CoroutineMgr::ClearTimeout(routine_);
    routine_ = {};
}

} // namespace skarn
