#include "platform/engine/ui/tween/Tweener.h"

#include <algorithm>
#include <typeinfo>

#include "platform/engine/camera/Camera.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/log/Log.h"
#include "platform/engine/time/Time.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/UIRegistry.h"
#include "platform/engine/ui/tween/EaseCurves.h"

namespace eng {

void Tweener::SetTweenFactor(float f) {
    factor_ = std::clamp(f, 0.0f, 1.0f);
    elapsed_ = static_cast<double>(delay) + static_cast<double>(factor_) * duration;
    Sample(factor_, false);
}

void Tweener::Sample(float factor, bool isFinished) {
    OnUpdate(detail::EaseCurve(method, std::clamp(factor, 0.0f, 1.0f)), isFinished);
}

void Tweener::PlayForward() {
    SetEnabled(true);
}

void Tweener::ResetToBeginning() {
    factor_ = 0.0f;
    elapsed_ = 0.0;
    Sample(0.0f, false);
}

Tweener::Tweener() {
    SetUpdateBatch(&Tweener::UpdateBatch);
}

Tweener::Tweener(const Tweener& o)
    : Behaviour(o), method(o.method), duration(o.duration), delay(o.delay), ignoreTimeScale(o.ignoreTimeScale),
      factor_(o.factor_), elapsed_(o.elapsed_), inv_(o.inv_), durationD_(o.durationD_), invFor_(o.invFor_),
      onFinished_(o.onFinished_) {
    SetUpdateBatch(&Tweener::UpdateBatch);
}

void Tweener::Update() {
    Step(UIRegistry::FrameDelta(ignoreTimeScale));
}

std::size_t Tweener::UpdateBatch(const UpdateRun& run) {
    // The deltas hold for the whole update phase (cached per frame), so reading them once changes nothing.
    const double game = UIRegistry::FrameDelta(false);
    const double real = UIRegistry::FrameDelta(true);
    // The run's fields in locals: a step's stores may not be assumed to leave `run` alone, and reloading
    // them would chain three loads per entry.
    const std::vector<Behaviour*>& items = *run.items;
    const std::size_t end = run.end;
    std::size_t i = run.begin;
    // One handler for the whole run, entered again after an entry's step throws: the steps in between need
    // no per-entry landing pad, and the next entry still steps.
    while (i < end) {
        try {
            for (; i < end; ++i) {
                Behaviour* b = items[i]; // by index: a step's callbacks may add entries (and move the storage)
                if (b == nullptr) {
                    continue;
                }
                if (UpdateBatchOf(b) != &Tweener::UpdateBatch) {
                    return i;
                }
                if (!ShouldUpdate(b)) {
                    continue;
                }
                auto* t = static_cast<Tweener*>(b);
                const double delta = t->ignoreTimeScale ? real : game;
                // The built-in tweeners with their own updates bound here; anything derived through Update().
                switch (t->kind_) {
                case 1:
                    t->StepWith(delta,
                                [t](float e) { static_cast<TweenAlpha*>(t)->TweenAlpha::OnUpdate(e, false); });
                    break;
                case 2:
                    t->StepWith(
                        delta, [t](float e) { static_cast<TweenPosition*>(t)->TweenPosition::OnUpdate(e, false); });
                    break;
                case 3:
                    t->StepWith(delta,
                                [t](float e) { static_cast<TweenScale*>(t)->TweenScale::OnUpdate(e, false); });
                    break;
                default:
                    t->StepDerived(delta);
                    break;
                }
            }
        } catch (...) {
            Host::Current().log().CurrentException();
            ++i;
        }
    }
    return i;
}

void Tweener::Step(double delta) {
    StepWith(delta, [this](float eased) { Apply(eased, false); });
}

// One frame of a running tween; `write(eased)` applies a sample that does not finish it.
template <class Write> [[gnu::always_inline]] inline void Tweener::StepWith(double delta, Write write) {
    elapsed_ += delta;
    const double run = elapsed_ - static_cast<double>(delay);
    if (run < 0.0) {
        return;
    }
    // A cached reciprocal keeps the division out of the per-frame path (and the widened duration a
    // conversion that would wait on unrelated earlier work).
    if (duration != invFor_) [[unlikely]] {
        if (duration <= 0.0f) {
            factor_ = 1.0f;
            Finish();
            return;
        }
        invFor_ = duration;
        durationD_ = static_cast<double>(duration);
        inv_ = 1.0 / durationD_;
    }
    // Frame deltas are whole nanoseconds: within 1 us of the end counts as the end.
    if (run + 1e-6 >= durationD_) {
        factor_ = 1.0f;
        Finish();
        return;
    }
    factor_ = static_cast<float>(run * inv_);
    // The curve maps anything outside (0, 1) and NaN as the clamp in Sample would.
    write(detail::EaseCurve(method, factor_));
}

[[gnu::noinline]] void Tweener::Finish() {
    Apply(detail::EaseCurve(method, factor_), true);
    SetEnabled(false);
    onFinished_.Invoke();
}

[[gnu::always_inline]] inline void Tweener::Apply(float eased, bool finished) {
    // The built-in tweeners' own updates directly; anything derived through its override.
    switch (kind_) {
    case 1:
        static_cast<TweenAlpha*>(this)->TweenAlpha::OnUpdate(eased, finished);
        break;
    case 2:
        static_cast<TweenPosition*>(this)->TweenPosition::OnUpdate(eased, finished);
        break;
    case 3:
        static_cast<TweenScale*>(this)->TweenScale::OnUpdate(eased, finished);
        break;
    case 0:
        OnUpdate(eased, finished);
        break;
    default:
        ResolveKind();
        Apply(eased, finished);
        break;
    }
}

Transform* Tweener::RefreshTarget() {
    target_ = sceneObject()->transform();
    return target_;
}

// A derived tweener goes through its Update(), which it may override.
[[gnu::noinline]] void Tweener::StepDerived(double delta) {
    if (kind_ < 0) {
        ResolveKind();
    }
    if (kind_ > 0) {
        Step(delta);
    } else {
        Update();
    }
}

[[gnu::noinline]] void Tweener::ResolveKind() {
    const std::type_info& t = typeid(*this);
    kind_ = t == typeid(TweenAlpha) ? 1 : t == typeid(TweenPosition) ? 2 : t == typeid(TweenScale) ? 3 : 0;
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
    // Liveness decides a branch only: the target pointer itself is a plain load, so the write does not wait
    // on the handle's token.
    if (group_.Get() == nullptr && graphic_.Get() == nullptr) {
        Resolve();
    }
    if (group_.Get() != nullptr) {
        group_.Raw()->alpha = a;
        return;
    }
    if (graphic_.Get() != nullptr) {
        Graphic* gr = graphic_.Raw();
        Color c = gr->color();
        c.a = a;
        gr->SetColor(c);
    }
}

[[gnu::always_inline]] inline void TweenAlpha::OnUpdate(float f, bool) {
    const float a = from + (to - from) * f;
    // The common case first: no group on the object and its graphic alive.
    if (group_.Raw() == nullptr && graphic_.Get() != nullptr) {
        graphic_.Raw()->WriteAlpha(a); // SetColor of the same colour with this alpha, inline
        return;
    }
    SetValue(a);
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
    Transform* t = Target();
    if (worldSpace) {
        t->SetPosition(v);
    } else {
        t->SetLocalPosition(v);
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
    Target()->SetLocalScale(v);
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
