/*
 * Plays a curve into a float of the renderer's material, and registers the battle's art components
 * so that they can be built from JSON fields. Playback starts in Execute, which OnEnable also
 * calls; Update then writes and advances until the timer reaches MaxTime. Registration wraps each
 * type in a factory that adds the component and lets a fill function read its fields, with helpers
 * that replace unusable values by fallbacks or clamped numbers.
 */
#include "game/battle/render/MatFieldAnimator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "framework/core/math/CheckedNumbers.h"
#include "game/battle/render/ArtScripts.h"
#include "platform/engine/assets/bundle/BundleAssets.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/time/Time.h"

namespace skarn {

eng::Renderer* MatFieldAnimator::CachedRenderer() {
    if (renderer_.Get() == nullptr && sceneObject() != nullptr) renderer_ = sceneObject()->GetComponent<eng::Renderer>();
    return renderer_.Get();
}

namespace {
// Table numbers outside float range are clamped rather than converted with undefined behaviour.
float Finite(double v) {
    constexpr double LIM = std::numeric_limits<float>::max();
    // NaN and both infinities give 0, not the limit; a finite 1e300 becomes the largest float.
    return std::isfinite(v) ? static_cast<float>(std::clamp(v, -LIM, LIM)) : 0.0f;
}
// An empty curve gives 0, and so does a last key before time 0; keys at 0 and 0.5 give 0.5.
float LastKeyTime(const eng::AnimationCurve& c) { return c.length() > 0 ? std::max(0.0f, c[c.length() - 1].time) : 0.0f; }
} // namespace

void MatFieldAnimator::OnCreate() {
    CachedRenderer();
    MaxTime = LastKeyTime(Curve);
}

void MatFieldAnimator::OnEnable() { Execute(); }

void MatFieldAnimator::Execute() {
    if (!Enable) return;
    timer = 0;
    playing = true;
}

// The value is written before the timer advances, so the first update after Execute uses the
// curve's value at 0. With MaxTime 0 that is also the last write of the run.
void MatFieldAnimator::Update() {
    if (!Enable || !playing) return;
    if (eng::Renderer* r = CachedRenderer()) {
        auto m = r->material();
        if (m && m->HasProperty(Field)) m->SetFloat(Field, Curve.Evaluate(timer));
    }
    // Time runs on even when there is no renderer or its material lacks the field.
    timer += eng::Time::deltaTime();
    if (timer >= MaxTime) playing = false;
}

namespace {

using Json = nlohmann::json;

// The contains test has to come first: operator[] on a const Json is undefined for a missing key.
float Num(const Json& j, const char* key, float fallback) {
    return j.contains(key) && j[key].is_number() ? Finite(j[key].get<double>()) : fallback;
}
std::string Text(const Json& j, const char* key, std::string fallback) {
    return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::move(fallback);
}

// Adds T and fills it from the fields' JSON object (an empty text counts as no fields).
template <class T, class Fill> void Register(const char* type, Fill fill) {
    eng::RegisterComponentType(type, [fill](eng::SceneObject& so, std::string_view fields) {
        auto* c = so.AddComponent<T>();
        if (fields.empty()) return true;
        // With exceptions turned off, broken text parses to a discarded value, which is not an
        // object and so returns false. The component has already been added by then and is left
        // unfilled.
        auto j = Json::parse(fields, nullptr, false);
        if (!j.is_object()) return false;
        fill(*c, j);
        return true;
    });
}

} // namespace

void RegisterBattleMaterialComponents() {
    // This one name stands for the whole set, which is registered together below.
    if (eng::HasComponentType("MatFieldAnimator")) return;
    Register<MatFieldAnimator>("MatFieldAnimator", [](MatFieldAnimator& c, const Json& j) {
        if (j.contains("Enable") && j["Enable"].is_boolean()) c.Enable = j["Enable"].get<bool>();
        c.Field = Text(j, "Field", c.Field);
        if (j.contains("Curve") && j["Curve"].is_array()) {
            for (const auto& k : j["Curve"]) {
                if (k.is_array() && k.size() == 2 && k[0].is_number() && k[1].is_number())
                    c.Curve.AddKey(Finite(k[0].get<double>()), Finite(k[1].get<double>()));
            }
        }
        // OnCreate takes MaxTime from the curve as it is at that moment, so it is worked out again
        // once the keys are in.
        c.MaxTime = LastKeyTime(c.Curve);
    });
    Register<ArtAlphaControl>("ArtAlphaControl", [](ArtAlphaControl& c, const Json& j) {
        c.Alpha = Num(j, "Alpha", c.Alpha);
        c.Field = Text(j, "Field", c.Field);
        if (j.contains("AlphaOffset") && j["AlphaOffset"].is_number())
            c.AlphaOffset = orn::SaturateCast<int>(j["AlphaOffset"].get<double>());
    });
    Register<ArtGUIActorLocateTool>("ArtGUIActorLocateTool", [](ArtGUIActorLocateTool&, const Json&) {});
    Register<CameraAnimatorHook>("CameraAnimatorHook", [](CameraAnimatorHook&, const Json&) {});
    Register<ParticleAutoDisable>("ParticleAutoDisable", [](ParticleAutoDisable&, const Json&) {});
    Register<RotateSelf>("RotateSelf", [](RotateSelf& c, const Json& j) {
        // Unless there are exactly three entries Speed stays as it was; an entry that is not a
        // number counts as 0.
        if (j.contains("Speed") && j["Speed"].is_array() && j["Speed"].size() == 3) {
            const Json& v = j["Speed"];
            float xyz[3] = {};
            for (std::size_t i = 0; i < 3; ++i) xyz[i] = v[i].is_number() ? Finite(v[i].get<double>()) : 0.0f;
            c.Speed = eng::Vector3(xyz[0], xyz[1], xyz[2]);
        }
    });
    Register<SpeedRotate>("SpeedRotate", [](SpeedRotate& c, const Json& j) {
        c.speed_r = Num(j, "speed_r", c.speed_r);
        c.rotateT.path = Text(j, "rotateT", {});
    });
    Register<GoalParticleRotation>("GoalParticleRotation", [](GoalParticleRotation& c, const Json& j) {
        c.Target.path = Text(j, "Target", {});
    });
}

} // namespace skarn
