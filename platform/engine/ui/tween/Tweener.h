#pragma once
// Base tweener: drives a value from `from` to `to` over `duration` seconds after `delay`, eased by `method`.
// - Main thread only. Enabled means running: each update advances the factor by the frame delta (game time,
//   or unscaled with ignoreTimeScale) and calls OnUpdate(eased, finished); at the end it samples 1 with
//   finished set, disables itself, then calls the finished callbacks once.
// - Plays once forward. Disabling mid-run stops where it is and calls nothing.
// - ResetToBeginning() applies `from` (factor 0, delay again); writing tweenFactor samples at once.
// - Finished callbacks run over a snapshot; one may destroy the tween's object.
// - A steady update allocates nothing.
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/event/Multicast.h"
#include "platform/engine/ui/tween/Easing.h"
#include <limits>
#include <type_traits>

namespace eng {

class CanvasGroup;
class Graphic;

// Line-aligned: what a frame's step reads and writes (the behaviour's run flags, the settings, the step
// state) then lies in the object's second and third cache lines, with a derived tweener's values next.
class alignas(64) Tweener : public Behaviour {
public:
    Tweener();
    Tweener(const Tweener& o);

    TweenMethod method = TweenMethod::Linear;
    float duration = 1.0f;
    float delay = 0.0f;
    bool ignoreTimeScale = false;

    float tweenFactor() const { return factor_; }
    void SetTweenFactor(float f);

    // Eases `factor` and calls OnUpdate.
    void Sample(float factor, bool isFinished);
    void PlayForward();
    void ResetToBeginning();

    ListenerId AddOnFinished(Multicast<>::Fn fn) { return onFinished_.Add(std::move(fn)); }
    ListenerId SetOnFinished(Multicast<>::Fn fn) { return onFinished_.Set(std::move(fn)); }
    void RemoveOnFinished(ListenerId id) { onFinished_.Remove(id); }
    void ClearOnFinished() { onFinished_.Clear(); }
    std::size_t finishedCallbackCount() const { return onFinished_.Count(); }

    virtual void SetStartToCurrentValue() {}
    virtual void SetEndToCurrentValue() {}

    void Update() override;

    // Finds T on `obj` or adds it, sets the duration and prepares it to play from the start (enabled).
    template <class T> static T* Begin(SceneObject* obj, float duration) {
        static_assert(std::is_base_of_v<Tweener, T>);
        if (obj == nullptr) {
            return nullptr;
        }
        T* t = obj->GetComponent<T>();
        if (t == nullptr) {
            t = obj->AddComponent<T>();
        }
        t->duration = duration;
        t->factor_ = 0.0f;
        t->elapsed_ = 0.0;
        t->SetEnabled(true);
        return t;
    }

protected:
    // The object's transform, kept between frames: checked against the object's on every call, but the
    // write does not wait on that lookup (it changes only when a rect transform replaces it).
    Transform* Target() {
        Transform* t = target_;
        if (t != sceneObject()->transform()) [[unlikely]] {
            t = RefreshTarget();
        }
        return t;
    }

    // One step: `factor` is eased, in [0, 1].
    virtual void OnUpdate(float factor, bool isFinished) {
        (void)factor;
        (void)isFinished;
    }

private:
    // Steps a run of tweens of the update list: the frame deltas read once, the built-in tweeners' updates
    // called directly.
    static std::size_t UpdateBatch(const UpdateRun& run);
    void Step(double delta);
    template <class Write> void StepWith(double delta, Write write);
    void StepDerived(double delta);
    void Apply(float eased, bool finished);
    void Finish();
    void ResolveKind();
    [[gnu::noinline]] Transform* RefreshTarget();

    // The per-frame state first, beside the public settings; the callbacks (rarely touched) last.
    // Which built-in tweener this is exactly (its update is then called directly): -1 not known yet.
    signed char kind_ = -1;
    float factor_ = 0.0f;
    double elapsed_ = 0.0; // seconds since the play began, delay included
    double inv_ = 0.0;
    double durationD_ = 0.0;
    // The duration inv_ and durationD_ were computed for: only ever a positive duration (or NaN), so a
    // duration equal to it needs no other check.
    float invFor_ = std::numeric_limits<float>::quiet_NaN();
    Transform* target_ = nullptr;
    Multicast<> onFinished_;
};

class TweenAlpha : public Tweener {
public:
    float from = 1.0f;
    float to = 1.0f;

    TweenAlpha() = default;
    // A clone finds its own target.
    TweenAlpha(const TweenAlpha& o) : Tweener(o), from(o.from), to(o.to) {}

    // The object's CanvasGroup alpha, else its Graphic's colour alpha.
    float value() const;
    void SetValue(float a);
    void SetStartToCurrentValue() override { from = value(); }
    void SetEndToCurrentValue() override { to = value(); }

    static TweenAlpha* Begin(SceneObject* obj, float duration, float alpha);

protected:
    void OnUpdate(float factor, bool isFinished) override;

private:
    friend class Tweener;
    // Looked up once and again only when gone: a per-frame lookup would scan every component.
    void Resolve() const;
    mutable Weak<CanvasGroup> group_;
    mutable Weak<Graphic> graphic_;
};

class TweenPosition : public Tweener {
public:
    Vector3 from;
    Vector3 to;
    bool worldSpace = false;

    Vector3 value() const;
    void SetValue(Vector3 v);
    void SetStartToCurrentValue() override { from = value(); }
    void SetEndToCurrentValue() override { to = value(); }

    static TweenPosition* Begin(SceneObject* obj, float duration, Vector3 pos, bool worldSpace = false);

protected:
    void OnUpdate(float factor, bool isFinished) override;

private:
    friend class Tweener;
};

class TweenScale : public Tweener {
public:
    Vector3 from{1, 1, 1};
    Vector3 to{1, 1, 1};

    Vector3 value() const;
    void SetValue(Vector3 v);
    void SetStartToCurrentValue() override { from = value(); }
    void SetEndToCurrentValue() override { to = value(); }

    static TweenScale* Begin(SceneObject* obj, float duration, Vector3 scale);

protected:
    void OnUpdate(float factor, bool isFinished) override;

private:
    friend class Tweener;
};

// Local rotation between two sets of Euler angles (degrees), interpolated per axis.
class TweenRotation : public Tweener {
public:
    Vector3 from;
    Vector3 to;

    Quaternion value() const;
    void SetValue(Quaternion q);
    void SetStartToCurrentValue() override { from = value().eulerAngles(); }
    void SetEndToCurrentValue() override { to = value().eulerAngles(); }

    static TweenRotation* Begin(SceneObject* obj, float duration, Quaternion rot);

protected:
    void OnUpdate(float factor, bool isFinished) override;
};

// Field of view of the object's camera (orthographic size when the camera is orthographic).
class TweenFov : public Tweener {
public:
    float from = 60.0f;
    float to = 60.0f;

    float value() const;
    void SetValue(float v);
    void SetStartToCurrentValue() override { from = value(); }
    void SetEndToCurrentValue() override { to = value(); }

    static TweenFov* Begin(SceneObject* obj, float duration, float fov);

protected:
    void OnUpdate(float factor, bool isFinished) override;
};

} // namespace eng
