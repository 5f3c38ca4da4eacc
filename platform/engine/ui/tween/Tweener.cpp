#include "platform/engine/ui/tween/Tweener.h"

#include <algorithm>

#include "platform/engine/camera/Camera.h"
#include "platform/engine/time/Time.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/UIRegistry.h"

namespace eng {

void Tweener::SetTweenFactor(float f) {
    factor_ = std::clamp(f, 0.0f, 1.0f);
    elapsed_ = static_cast<double>(delay) + static_cast<double>(factor_) * duration;
    Sample(factor_, false);
}

void Tweener::Sample(float factor, bool isFinished) {
    OnUpdate(Ease(method, std::clamp(factor, 0.0f, 1.0f)), isFinished);
}

void Tweener::PlayForward() {
    SetEnabled(true);
}

void Tweener::ResetToBeginning() {
    factor_ = 0.0f;
    elapsed_ = 0.0;
    Sample(0.0f, false);
}

void Tweener::Update() {
    elapsed_ += UIRegistry::FrameDelta(ignoreTimeScale);
    const double run = elapsed_ - static_cast<double>(delay);
    if (run < 0.0) {
        return;
    }
    bool finished;
    if (duration <= 0.0f) {
        factor_ = 1.0f;
        finished = true;
    } else {
        // A cached reciprocal keeps the division out of the per-frame path (and the widened duration a
        // conversion that would wait on unrelated earlier work).
        if (duration != invFor_) {
            invFor_ = duration;
            durationD_ = static_cast<double>(duration);
            inv_ = 1.0 / durationD_;
        }
        // Frame deltas are whole nanoseconds: within 1 us of the end counts as the end.
        finished = run + 1e-6 >= durationD_;
        factor_ = finished ? 1.0f : static_cast<float>(run * inv_);
    }
    Sample(factor_, finished);
    if (finished) {
        SetEnabled(false);
        onFinished_.Invoke();
    }
}

// ---- TweenAlpha ----

void TweenAlpha::Resolve() const {
    if (group_.Get() == nullptr && graphic_.Get() == nullptr) {
        group_ = GetComponent<CanvasGroup>();
        if (group_.Get() == nullptr) {
            graphic_ = GetComponent<Graphic>();
        }
    }
}

float TweenAlpha::value() const {
    Resolve();
    if (auto* g = group_.Get()) {
        return g->alpha;
    }
    if (auto* gr = graphic_.Get()) {
        return gr->color().a;
    }
    return 1.0f;
}

void TweenAlpha::SetValue(float a) {
    CanvasGroup* g = group_.Get();
    Graphic* gr = g == nullptr ? graphic_.Get() : nullptr;
    if (g == nullptr && gr == nullptr) {
        Resolve();
        g = group_.Get();
        gr = g == nullptr ? graphic_.Get() : nullptr;
    }
    if (g != nullptr) {
        g->alpha = a;
        return;
    }
    if (gr != nullptr) {
        Color c = gr->color();
        c.a = a;
        gr->SetColor(c);
    }
}

void TweenAlpha::OnUpdate(float f, bool) {
    SetValue(from + (to - from) * f);
}

TweenAlpha* TweenAlpha::Begin(SceneObject* obj, float duration, float alpha) {
    TweenAlpha* t = Tweener::Begin<TweenAlpha>(obj, duration);
    if (t != nullptr) {
        t->from = t->value();
        t->to = alpha;
        if (duration <= 0.0f) {
            t->Sample(1.0f, true);
            t->SetEnabled(false);
        }
    }
    return t;
}

// ---- TweenPosition ----

Vector3 TweenPosition::value() const {
    return worldSpace ? transform()->position() : transform()->localPosition();
}

void TweenPosition::SetValue(Vector3 v) {
    if (worldSpace) {
        transform()->SetPosition(v);
    } else {
        transform()->SetLocalPosition(v);
    }
}

void TweenPosition::OnUpdate(float f, bool) {
    SetValue(Vector3::LerpUnclamped(from, to, f));
}

TweenPosition* TweenPosition::Begin(SceneObject* obj, float duration, Vector3 pos, bool worldSpace) {
    TweenPosition* t = Tweener::Begin<TweenPosition>(obj, duration);
    if (t != nullptr) {
        t->worldSpace = worldSpace;
        t->from = t->value();
        t->to = pos;
        if (duration <= 0.0f) {
            t->Sample(1.0f, true);
            t->SetEnabled(false);
        }
    }
    return t;
}

// ---- TweenScale ----

Vector3 TweenScale::value() const {
    return transform()->localScale();
}
void TweenScale::SetValue(Vector3 v) {
    transform()->SetLocalScale(v);
}
void TweenScale::OnUpdate(float f, bool) {
    SetValue(Vector3::LerpUnclamped(from, to, f));
}

TweenScale* TweenScale::Begin(SceneObject* obj, float duration, Vector3 scale) {
    TweenScale* t = Tweener::Begin<TweenScale>(obj, duration);
    if (t != nullptr) {
        t->from = t->value();
        t->to = scale;
        if (duration <= 0.0f) {
            t->Sample(1.0f, true);
            t->SetEnabled(false);
        }
    }
    return t;
}

// ---- TweenRotation ----

Quaternion TweenRotation::value() const {
    return transform()->localRotation();
}
void TweenRotation::SetValue(Quaternion q) {
    transform()->SetLocalRotation(q);
}
void TweenRotation::OnUpdate(float f, bool) {
    SetValue(Quaternion::Euler(Vector3::LerpUnclamped(from, to, f)));
}

TweenRotation* TweenRotation::Begin(SceneObject* obj, float duration, Quaternion rot) {
    TweenRotation* t = Tweener::Begin<TweenRotation>(obj, duration);
    if (t != nullptr) {
        t->from = t->value().eulerAngles();
        t->to = rot.eulerAngles();
        if (duration <= 0.0f) {
            t->Sample(1.0f, true);
            t->SetEnabled(false);
        }
    }
    return t;
}

// ---- TweenFov ----

float TweenFov::value() const {
    const Camera* c = GetComponent<Camera>();
    if (c == nullptr) {
        return 0.0f;
    }
    return c->orthographic ? c->orthographicSize : c->fieldOfView;
}

void TweenFov::SetValue(float v) {
    Camera* c = GetComponent<Camera>();
    if (c == nullptr) {
        return;
    }
    if (c->orthographic) {
        c->orthographicSize = v;
    } else {
        c->fieldOfView = v;
    }
}

void TweenFov::OnUpdate(float f, bool) {
    SetValue(from + (to - from) * f);
}

TweenFov* TweenFov::Begin(SceneObject* obj, float duration, float fov) {
    TweenFov* t = Tweener::Begin<TweenFov>(obj, duration);
    if (t != nullptr) {
        t->from = t->value();
        t->to = fov;
        if (duration <= 0.0f) {
            t->Sample(1.0f, true);
            t->SetEnabled(false);
        }
    }
    return t;
}

} // namespace eng
