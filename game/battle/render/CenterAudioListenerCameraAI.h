#pragma once
// A camera behaviour that hears the battle from the ground point at the centre of the view: while it is
// installed the engine camera's own listener is off and "center_audio_listener" follows that point.
// - Main thread only. Derived behaviours call these first in their own OnStart, Update and OnDestroy.
#include "framework/core/scene/CameraAI.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class SceneObject;
}

namespace skarn {

class CenterAudioListenerCameraAI : public orn::CameraAI {
public:
    void OnStart() override;
    void Update() override;
    void OnDestroy() override;

    eng::SceneObject* AudioListenerGO() const { return audioListenerGO_.Get(); }

private:
    eng::Weak<eng::SceneObject> audioListenerGO_;
};

} // namespace skarn
