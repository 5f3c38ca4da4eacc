/*
 * Flashes a set of materials by a routine that takes one step per frame. Blink stops a running
 * flash, starts the next and keeps its handle, from which Blinking answers; a flash that runs to
 * its end clears that handle itself.
 */
#include "game/battle/render/BattleFresnelControl.h"

#include <algorithm>

#include "framework/core/time/CoroutineMgr.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/time/Time.h"

namespace skarn {

BattleFresnelControl::BattleFresnelControl(FresnelControlConfig config) : config_(std::move(config)) {}

BattleFresnelControl::~BattleFresnelControl() { Destroy(); }

void BattleFresnelControl::Destroy() {
    // Runs from the destructor and before each new flash, so it must accept a control with no
    // flash running.
    if (doBlink_) orn::CoroutineMgr::StopCo(doBlink_);
    doBlink_ = {};
}

void BattleFresnelControl::SetFresnelValue(float v) {
    for (const auto& m : config_.mats) {
        if (m && m->HasProperty(config_.fresnelValueField)) m->SetFloat(config_.fresnelValueField, v);
    }
}

void BattleFresnelControl::SetFresnelColor(eng::Color c) {
    for (const auto& m : config_.mats) {
        if (m && m->HasProperty(config_.fresnelColorField)) m->SetColor(config_.fresnelColorField, c);
    }
}

void BattleFresnelControl::Blink(float duration, std::function<void()> callback) {
    Destroy();
    // The first step runs here and always waits a frame, so the handle is kept before it can end.
    doBlink_ = orn::CoroutineMgr::RunCo(Flash(eng::Weak<BattleFresnelControl>(this), duration, std::move(callback)));
}

eng::Routine BattleFresnelControl::Flash(eng::Weak<BattleFresnelControl> self, float duration,
                                         std::function<void()> cb) {
    if (BattleFresnelControl* c = self.Get()) c->SetFresnelColor(c->config_.blinkColor);
    float timer = 0.0f;
    while (timer <= duration) {
        // Looked up again after each wait, as the control may have gone in between; the flash then
        // ends without its callback.
        BattleFresnelControl* c = self.Get();
        if (c == nullptr) co_return;
        timer += eng::Time::deltaTime();
        // With a duration of 0.1 and frames of 0.04 the timer reads 0.04, 0.08 and 0.12, giving
        // 0.4, 0.8 and a capped 1. A duration of 0 goes straight to 1, which also avoids the
        // division.
        const float ratio = duration > 0.0f ? std::min(timer / duration, 1.0f) : 1.0f;
        c->SetFresnelValue(c->config_.minFresnel + (c->config_.maxFresnel - c->config_.minFresnel) * ratio);
        co_await eng::NextFrame();
    }
    BattleFresnelControl* c = self.Get();
    if (c == nullptr) co_return;
    c->SetFresnelColor(c->config_.normalColor);
    c->SetFresnelValue(c->config_.minFresnel);
    // Cleared before the callback, which therefore sees Blinking() false and can start a new flash
    // without stopping this routine while it runs. The control is not touched after the callback.
    c->doBlink_ = {};
    if (cb) cb();
}

} // namespace skarn
