#include "game/battle/render/MatFieldAnimator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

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
    return std::isfinite(v) ? static_cast<float>(std::clamp(v, -LIM, LIM)) : 0.0f;
}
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

void MatFieldAnimator::Update() {
    if (!Enable || !playing) return;
    if (eng::Renderer* r = CachedRenderer()) {
        auto m = r->material();
        if (m && m->HasProperty(Field)) m->SetFloat(Field, Curve.Evaluate(timer));
    }
    timer += eng::Time::deltaTime();
    if (timer >= MaxTime) playing = false;
}

void SpeedRotate::OnEnable() {
    if (transform() != nullptr) last_ = transform()->position();
}

void SpeedRotate::Update() {
    eng::Transform* t = transform();
    if (t == nullptr) return;
    const eng::Vector3 now = t->position();
    eng::Vector3 moved = now - last_;
    last_ = now;
    moved.y = 0;
    const float dist = moved.magnitude();
    if (dist <= 1e-6f || radius <= 0) return;
    const eng::Vector3 axis = eng::Vector3::Cross(eng::Vector3::up(), moved / dist);
    constexpr float RAD_TO_DEG = 57.29578f;
    t->Rotate(axis, dist / radius * RAD_TO_DEG, eng::Space::World);
}

void RegisterBattleMaterialComponents() {
    if (eng::HasComponentType("MatFieldAnimator")) return;
    eng::RegisterComponentType("MatFieldAnimator", [](eng::SceneObject& so, std::string_view fields) {
        auto j = nlohmann::json::parse(fields, nullptr, false);
        auto* c = so.AddComponent<MatFieldAnimator>();
        if (!j.is_object()) return false;
        if (j.contains("Enable") && j["Enable"].is_boolean()) c->Enable = j["Enable"].get<bool>();
        if (j.contains("Field") && j["Field"].is_string()) c->Field = j["Field"].get<std::string>();
        if (j.contains("Curve") && j["Curve"].is_array()) {
            for (const auto& k : j["Curve"]) {
                if (k.is_array() && k.size() == 2 && k[0].is_number() && k[1].is_number())
                    c->Curve.AddKey(Finite(k[0].get<double>()), Finite(k[1].get<double>()));
            }
        }
        c->MaxTime = LastKeyTime(c->Curve);
        return true;
    });
    eng::RegisterComponentType("SpeedRotate", [](eng::SceneObject& so, std::string_view fields) {
        auto j = nlohmann::json::parse(fields, nullptr, false);
        auto* c = so.AddComponent<SpeedRotate>();
        if (j.is_object() && j.contains("radius") && j["radius"].is_number()) c->radius = j["radius"].get<float>();
        return true;
    });
}

} // namespace skarn
