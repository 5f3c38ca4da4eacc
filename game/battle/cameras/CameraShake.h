#pragma once
// The battle camera shake: presets read from the data asset "camera_data_base.asset" (kind
// "camera_shake_data"), the scene script that moves the camera along a preset's curve, and the trigger
// script that starts it.
// - One shake runs at a time; a request whose cause is nearer the centre of the view replaces it, causes
//   beyond ShakeRange are ignored and nearer ones shake more.
// - One step per frame: the main camera's, right after it placed itself (StepFromPlaced); when nobody
//   steps it, the script's own late update, which takes the last offset off the camera first.
// - Main thread only.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/anim/AnimationCurve.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Component.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Transform;
}

namespace skarn {

struct CameraShakeData {
    std::string Key;
    float StartTime = 0;
    eng::Vector3 DirectionStrength{0, 1, 0};
    float Speed = 1;
    std::shared_ptr<const eng::AnimationCurve> Curve; // shared by clones; null is the default curve
    float Duration = 1;

    // A copy sharing the curve.
    CameraShakeData Clone() const { return *this; }
    static const eng::AnimationCurve& DefaultCurve();
};

class CameraShakeDataBase : public eng::Object {
public:
    static constexpr std::string_view KIND = "camera_shake_data";
    static constexpr const char* ASSET_NAME = "camera_data_base.asset";

    std::vector<CameraShakeData> List;

    // {"List": [{"Key", "StartTime", "DirectionStrength": [x, y, z], "Speed", "Curve": [[t, v, in, out]...],
    // "Duration"}]}; a missing field keeps its default, a number that is not finite and within 1e6 refuses
    // the whole text (null, `error` set).
    static std::unique_ptr<CameraShakeDataBase> Parse(std::string_view json, std::string& error);
    // Makes the kind known to bundles; idempotent.
    static void RegisterKind();
};

class CameraShake : public eng::Behaviour {
public:
    float magnitude = 1;
    std::string Key;
    float StartTime = 0;
    eng::Vector3 DirectionStrength{0, 1, 0};
    float Speed = 1;
    eng::AnimationCurve Curve = CameraShakeData::DefaultCurve();
    float Duration = 1;
    float timer = 0;
    eng::Vector3 thisPosition{};
    eng::Vector3 shakePosition{};
    eng::Weak<eng::Transform> catchedCamTrans; // none: the script's own transform
    eng::Weak<eng::Transform> catchedEftTrans;
    eng::Vector3 catchedEftPos = NoPos();
    float ShakeRange = 10;
    float ShakeRatioMin = 0.2f;

    static eng::Vector3 NoPos();
    static bool IsVector3Valid(eng::Vector3 v);

    bool Started() const { return start_; }
    void SetStarted(bool s) { start_ = s; }
    eng::Vector3 CatchedEftPos();
    eng::Vector3 GetCatchedCamCenterToGround() const;

    // The strongest shake a skill's table row may ask for; a magnitude past it (or below 0) shakes nothing.
    static constexpr float MAX_MAGNITUDE = 10;
    void ReceiveShake(const CameraShakeData& data, eng::Vector3 eftPos, float magnitude);
    void SetData(const CameraShakeData& data);
    void StartShake();
    void StopShake();
    void Reset();
    // The step after the camera placed itself this frame: the camera holds no offset.
    void StepFromPlaced() { Step(true); }
    void LateUpdate() override;

private:
    eng::Transform* CamTrans() const;
    void Step(bool fromPlaced);

    bool start_ = false;
    int lastStepFrame_ = -1;
};

// Starts the first CameraShake of the active scene when it becomes enabled.
class CameraShakeTrigger : public eng::Behaviour {
public:
    void OnEnable() override;
};

} // namespace skarn
