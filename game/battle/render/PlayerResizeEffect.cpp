#include "game/battle/render/PlayerResizeEffect.h"

#include <cmath>

#include "framework/core/log/Logger.h"
#include "framework/core/scene/Actor.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/ui/tween/Tweener.h"

namespace skarn {

void PlayerResizeEffect::OnStart() {
    eng::SceneObject* go = Go();
    if (go == nullptr) return;
    const float k = dstRadius_ / srcRadius_;
    if (!(srcRadius_ > 0) || !std::isfinite(k) || !std::isfinite(duration_)) {
        // Removed at the first update: the actor takes a component in only after its start.
        orn::Logger::LogError("bad resize radius: {0}", Owner() != nullptr ? Owner()->ID() : std::string());
        refused_ = true;
        return;
    }
    auto* t = go->AddComponent<eng::TweenScale>();
    t->SetEnabled(false);
    t->from = go->transform()->localScale();
    t->to = t->from * k;
    t->duration = duration_;
    t->method = eng::TweenMethod::BounceIn;
    eng::Weak<PlayerResizeEffect> self(this);
    t->SetOnFinished([self] {
        if (PlayerResizeEffect* e = self.Get()) e->Leave();
    });
    tween_ = t;
    t->PlayForward();
}

void PlayerResizeEffect::Update() {
    if (refused_) Leave();
}

namespace {
// Destroying is deferred: disabled first, it steps no more meanwhile.
void Drop(eng::Weak<eng::TweenScale>& tween) {
    if (eng::TweenScale* t = tween.Get()) {
        t->SetEnabled(false);
        eng::Destroy(t);
    }
    tween = {};
}
} // namespace

void PlayerResizeEffect::Retarget(float dstRadius, float duration) {
    // The running tween's end scale stands for dstRadius_: the new end is that scale times the ratio.
    const float k = dstRadius / dstRadius_;
    dstRadius_ = dstRadius;
    duration_ = duration;
    eng::TweenScale* t = tween_.Get();
    if (t == nullptr || refused_) return;
    eng::SceneObject* go = Go();
    if (go == nullptr || !std::isfinite(k) || !(k > 0) || !std::isfinite(duration)) {
        orn::Logger::LogError("bad resize radius: {0}", Owner() != nullptr ? Owner()->ID() : std::string());
        Drop(tween_);
        refused_ = true;
        return;
    }
    t->from = go->transform()->localScale();
    t->to = t->to * k;
    t->duration = duration;
    t->ResetToBeginning();
    t->PlayForward();
}

void PlayerResizeEffect::Leave() {
    Drop(tween_);
    refused_ = false;
    if (orn::Actor* a = Owner()) a->CompMgr().RemoveComp(this);
}

void PlayerResizeEffect::OnDestroy() {
    // Removed early (the actor going): the tween goes too, the scale stays where it is.
    Drop(tween_);
}

} // namespace skarn
