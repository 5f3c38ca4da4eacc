#pragma once
// Base of the behaviours that move the game camera each frame, and the null one.
// - Main thread only. The GameCamera owns its behaviour and sets Camera before OnStart.
#include <string>

#include "platform/engine/scene/Object.h"

namespace orn {

class GameCamera;

class CameraAI : public eng::Tracked {
public:
    ~CameraAI() override = default;
    GameCamera* Camera() const { return camera_; }
    void SetCamera(GameCamera* c) { camera_ = c; }
    // Stored only; behaviours consult it themselves.
    bool Active() const { return active_; }
    void SetActive(bool a) { active_ = a; }

    virtual std::string ID() const { return {}; }
    virtual void OnStart() {}
    virtual void OnDestroy() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnGUI() {}

private:
    GameCamera* camera_ = nullptr;
    bool active_ = false;
};

class NullCameraAI : public CameraAI {
public:
    std::string ID() const override { return "NullCameraAI"; }
};

} // namespace orn
