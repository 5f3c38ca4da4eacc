/*
 * Reads shake presets from JSON and, while a shake runs, adds an offset to the camera's position
 * along a curve. ReceiveShake filters a request by magnitude and distance, copies the preset and
 * starts it; Step, called by StepFromPlaced or LateUpdate, applies the offset and ends the shake
 * when its time is up. Distances are measured on the ground, from the cause to the point the
 * camera looks at. The start flag, the timer and the last offset carry a shake from frame to
 * frame.
 */
#include "game/battle/cameras/CameraShake.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "framework/core/math/CheckedField.h"
#include "platform/engine/assets/bundle/BundleAssets.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/math/Mathf.h"
#include "platform/engine/scene/Scene.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/time/Time.h"

namespace skarn {

namespace {

using Json = nlohmann::json;

constexpr float kMaxFloat = std::numeric_limits<float>::max();
constexpr double kLimit = 1e6;

bool ReadNumber(const Json& j, float& out) {
    if (!j.is_number()) return false;
    const double d = j.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > kLimit) return false;
    out = static_cast<float>(d);
    return true;
}

// A bad element leaves the earlier ones written, so callers pass a scratch array and copy it only
// on success.
bool ReadFloats(const Json& j, float* out, std::size_t n) {
    if (!j.is_array() || j.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (!ReadNumber(j[i], out[i])) return false;
    return true;
}

// May leave `d` half filled on failure; the caller drops it. A field that is present but null is
// refused, unlike a missing one.
bool ReadPreset(const Json& p, CameraShakeData& d, std::string& error) {
    if (!p.is_object()) return error = "preset is not an object", false;
    const auto key = p.find("Key");
    if (key == p.end() || !key->is_string() || key->get<std::string>().empty())
        return error = "preset without a key", false;
    d.Key = key->get<std::string>();
    for (auto [name, slot] : {std::pair{"StartTime", &d.StartTime}, std::pair{"Speed", &d.Speed},
                              std::pair{"Duration", &d.Duration}}) {
        const auto it = p.find(name);
        if (it != p.end() && !ReadNumber(*it, *slot)) return error = d.Key + ": bad " + name, false;
    }
    if (const auto it = p.find("DirectionStrength"); it != p.end()) {
        float v[3];
        if (!ReadFloats(*it, v, 3)) return error = d.Key + ": bad DirectionStrength", false;
        d.DirectionStrength = {v[0], v[1], v[2]};
    }
    if (const auto it = p.find("Curve"); it != p.end()) {
        // An empty curve is an error, while a missing one leaves the pointer null and so selects
        // the default curve.
        if (!it->is_array() || it->empty()) return error = d.Key + ": bad Curve", false;
        std::vector<eng::Keyframe> keys;
        for (const Json& k : *it) {
            float v[4];
            if (!ReadFloats(k, v, 4)) return error = d.Key + ": curve key is not [t, v, in, out]", false;
            keys.emplace_back(v[0], v[1], v[2], v[3]);
        }
        d.Curve = std::make_shared<const eng::AnimationCurve>(std::move(keys));
    }
    return true;
}

float GroundDistance(eng::Vector3 a, eng::Vector3 b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

} // namespace

// Swings of shrinking height (0.4, -0.33, 0.17, -0.12) that begin and end at 0 over one second, so
// the default speed and duration play it exactly once.
const eng::AnimationCurve& CameraShakeData::DefaultCurve() {
    static const eng::AnimationCurve c{{0.0f, 0.0f},  {0.13f, 0.4f},   {0.33f, -0.33f},
                                       {0.5f, 0.17f}, {0.71f, -0.12f}, {1.0f, 0.0f}};
    return c;
}

std::unique_ptr<CameraShakeDataBase> CameraShakeDataBase::Parse(std::string_view json, std::string& error) {
    const Json j = Json::parse(json, nullptr, false);
    if (!j.is_object()) return error = "camera shake data is not a JSON object", nullptr;
    const auto list = j.find("List");
    if (list == j.end() || !list->is_array()) return error = "camera shake data without a List", nullptr;
    auto db = std::make_unique<CameraShakeDataBase>();
    for (const Json& p : *list) {
        CameraShakeData d;
        // One bad preset refuses the whole list, including those already read.
        if (!ReadPreset(p, d, error)) return nullptr;
        db->List.push_back(std::move(d));
    }
    return db;
}

void CameraShakeDataBase::RegisterKind() {
    if (eng::HasAssetKind(KIND)) return;
    eng::RegisterAssetKind(KIND, [](std::string_view, std::string_view payload) {
        eng::AssetKindResult r;
        r.owned = Parse(payload, r.error);
        return r;
    });
}

eng::Vector3 CameraShake::NoPos() {
    return {kMaxFloat, kMaxFloat, kMaxFloat};
}

// One axis at the marker value is enough to make the whole position count as unset.
bool CameraShake::IsVector3Valid(eng::Vector3 v) {
    return !eng::Mathf::Approximately(v.x, kMaxFloat) && !eng::Mathf::Approximately(v.y, kMaxFloat) &&
           !eng::Mathf::Approximately(v.z, kMaxFloat);
}

// The effect's position is read once and kept, so a cause that moves later is not followed. With
// neither a position nor a live transform the result is still NoPos.
eng::Vector3 CameraShake::CatchedEftPos() {
    if (!IsVector3Valid(catchedEftPos))
        if (eng::Transform* t = catchedEftTrans.Get()) catchedEftPos = t->position();
    return catchedEftPos;
}

eng::Transform* CameraShake::CamTrans() const {
    eng::Transform* t = catchedCamTrans.Get();
    return t != nullptr ? t : transform();
}

eng::Vector3 CameraShake::GetCatchedCamCenterToGround() const {
    const eng::Transform* t = CamTrans();
    if (t == nullptr) return {};
    const eng::Vector3 f = t->forward();
    const eng::Vector3 p = t->position();
    if (eng::Mathf::Approximately(f.y, 0.0f)) return p;
    // Follows the view ray to the plane y = 0: from (0, 10, 0) looking along (0, -0.707, 0.707)
    // the factor is -14.14 and the point is (0, 0, 10). A level view never meets the ground, hence
    // the early return above.
    return p - f * (p.y / f.y);
}

void CameraShake::ReceiveShake(const CameraShakeData& data, eng::Vector3 eftPos, float mag) {
    // A NaN distance would pass the range check below, because comparisons with NaN are false.
    if (!std::isfinite(eftPos.x) || !std::isfinite(eftPos.z)) return;
    const auto checked = orn::CheckedField("camera shake magnitude", mag, 0, MAX_MAGNITUDE);
    if (!checked) return;
    mag = *checked;
    const eng::Vector3 c = GetCatchedCamCenterToGround();
    const float d = GroundDistance(eftPos, c);
    if (d > ShakeRange) return;
    // Strictly nearer wins: against a shake whose cause is 6 away, one at 4 replaces it and one at
    // 6 is dropped. A running shake without a known cause counts as endlessly far, so a request in
    // range replaces it. It must stop first, since a started shake turns the new one away.
    if (start_ && d < GroundDistance(CatchedEftPos(), c)) StopShake();
    if (start_) return;
    magnitude = mag;
    SetData(data);
    catchedEftPos = eftPos;
    StartShake();
}

void CameraShake::SetData(const CameraShakeData& data) {
    StartTime = data.StartTime;
    DirectionStrength = data.DirectionStrength;
    Speed = data.Speed;
    Duration = data.Duration;
    Curve = data.Curve ? *data.Curve : CameraShakeData::DefaultCurve();
}

// A second start during a shake does not rewind it.
void CameraShake::StartShake() {
    if (start_) return;
    start_ = true;
    timer = 0;
    shakePosition = {};
}

void CameraShake::StopShake() {
    start_ = false;
    timer = 0;
    shakePosition = {};
}

// Leaves the start flag alone, so a running shake begins again with its StartTime wait.
void CameraShake::Reset() {
    timer = 0;
    shakePosition = {};
}

void CameraShake::LateUpdate() {
    // The main camera steps first when it follows; a frame it stepped in is not stepped twice.
    if (lastStepFrame_ != eng::Time::frameCount()) Step(false);
}

void CameraShake::Step(bool fromPlaced) {
    // Recorded even when no shake runs, so a step from the main camera always keeps LateUpdate out
    // of the same frame.
    lastStepFrame_ = eng::Time::frameCount();
    if (!start_) return;
    eng::Transform* cam = CamTrans();
    if (cam == nullptr) return;
    if (timer >= StartTime) {
        // A camera that was not placed anew still carries the last offset; without taking it off,
        // the offsets would pile up and the camera would drift.
        thisPosition = fromPlaced ? cam->position() : cam->position() - shakePosition;
        float w = 1;
        const eng::Vector3 eft = CatchedEftPos();
        if (IsVector3Valid(eft)) {
            const float d = GroundDistance(GetCatchedCamCenterToGround(), eft);
            // Falls from 1 at the cause to ShakeRatioMin at the edge and to 0 beyond: with range
            // 10 and minimum 0.2, a distance of 5 gives 0.6. It is measured anew each frame, so it
            // changes as the camera moves.
            w = d > ShakeRange ? 0.0f : 1 + (ShakeRatioMin - 1) * d / ShakeRange;
        }
        // Speed scales only the reading of the curve, not the length of the shake.
        const float k = Curve.Evaluate((timer - StartTime) * Speed);
        shakePosition = DirectionStrength * (k * w * magnitude);
        cam->SetPosition(thisPosition + shakePosition);
    }
    timer += eng::Time::deltaTime();
    // The timer includes the wait: StartTime 0.5 and Duration 1 end the shake at 1.5 s.
    if (timer >= Duration + StartTime) StopShake();
}

void CameraShakeTrigger::OnEnable() {
    eng::Host* h = eng::Host::CurrentOrNull();
    if (h == nullptr) return;
    for (eng::SceneObject* root : h->ActiveScene().GetRootObjects())
        if (CameraShake* s = root->GetComponentInChildren<CameraShake>(true)) {
            // Starts with the values the script holds now, without the distance and magnitude
            // checks of ReceiveShake.
            s->StartShake();
            return;
        }
}

} // namespace skarn
