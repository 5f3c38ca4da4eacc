#include "game/battle/render/PlayerResizeEffect.h"

#include <algorithm>

#include "framework/core/scene/Actor.h"
#include "platform/engine/time/Time.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"

namespace skarn {

void PlayerResizeEffect::OnStart() {
    eng::SceneObject* go = Go();
    if (go == nullptr) return;
    from_ = go->transform()->localScale();
    const float k = srcRadius_ != 0 ? dstRadius_ / srcRadius_ : 1.0f;
    to_ = from_ * k;
    started_ = true;
}

void PlayerResizeEffect::Update() {
    eng::SceneObject* go = Go();
    if (!started_) {
        OnStart(); // the model may arrive after the effect
        if (!started_) return;
    }
    elapsed_ += eng::Time::deltaTime();
    const float t = duration_ > 0 ? std::clamp(elapsed_ / duration_, 0.0f, 1.0f) : 1.0f;
    if (go != nullptr) go->transform()->SetLocalScale(from_ + (to_ - from_) * t);
    if (t >= 1.0f && Owner() != nullptr) Owner()->CompMgr().RemoveComp(this);
}

} // namespace skarn
