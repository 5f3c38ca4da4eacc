#include "game/battle/render/BattleFresnelControl.h"

#include <algorithm>

#include "framework/core/app/SafeAction.h"
#include "platform/engine/time/Time.h"
#include "platform/engine/render/Material.h"

namespace skarn {

BattleFresnelControl::BattleFresnelControl(FresnelControlConfig config) : config_(std::move(config)) {}

BattleFresnelControl::~BattleFresnelControl() { Destroy(); }

void BattleFresnelControl::Destroy() {
    orn::CoroutineMgr::ClearTimeout(blink_);
    blink_ = {};
}

void BattleFresnelControl::Set(eng::Color c, float v) {
    for (const auto& m : config_.mats) {
        if (!m) continue;
        m->SetColor(config_.fresnelColorField, c);
        m->SetFloat(config_.fresnelValueField, v);
    }
}

void BattleFresnelControl::Blink(float duration, std::function<void()> callback) {
    Destroy();
    Set(config_.blinkColor, config_.minFresnel);
    auto elapsed = std::make_shared<float>(0.0f);
    auto handle = std::make_shared<orn::CoroutineMgr::TimeoutHandle>();
    auto step = [this, duration, elapsed, handle, cb = std::move(callback)] {
        *elapsed += eng::Time::deltaTime();
        if (*elapsed < duration) {
            const float t = duration > 0 ? std::clamp(*elapsed / duration, 0.0f, 1.0f) : 1.0f;
            Set(config_.blinkColor, config_.minFresnel + (config_.maxFresnel - config_.minFresnel) * t);
            return;
        }
        orn::CoroutineMgr::ClearTimeout(*handle);
        Set(config_.normalColor, config_.minFresnel);
        if (cb) cb();
    };
    blink_ = orn::CoroutineMgr::SetFrameInterval(orn::SafeAction::Wrap<>(this, std::move(step)));
    *handle = blink_;
}

} // namespace skarn
