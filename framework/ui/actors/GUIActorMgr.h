#pragma once
// The 3D objects shown over the interface: the effect camera "orn_ui_gfx_camera" (orthographic, drawing only
// the layer "ui_gfx", which the scene camera stops drawing), the container "ui_gfx_container", and the
// actors by id in insertion order.
// - Removals are deferred to the next Update; the update walk goes by index, so an actor added from inside
//   an actor's Update starts at once and is first updated in the next frame.
// - Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "framework/core/containers/OrderedMap.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Camera;
class SceneObject;
class Transform;
} // namespace eng

namespace orn {

class GUIActor;

class GUIActorMgr {
public:
    static constexpr float CAM_SIZE = 10.0f;
    static constexpr float CAM_DEPTH = 1.0f;
    static constexpr float UI_ACTOR_Z = 0.3f;

    GUIActorMgr();
    virtual ~GUIActorMgr();
    virtual void Start();
    virtual void Update();
    virtual void OnGUI() {}
    virtual void Shutdown();

    void AddActor(std::shared_ptr<GUIActor> actor);
    void RemoveActor(const std::string& id);

    eng::Transform* Container() const;
    eng::Camera* UIActorCam() const { return uiActorCam_.Get(); }
    GUIActor* GetActor(const std::string& id) const;
    std::size_t ActorCount() const { return actors_.size(); }

    // The GUI root's manager, or null.
    static GUIActorMgr* Current();

private:
    eng::Weak<eng::Camera> uiActorCam_;
    eng::Weak<eng::SceneObject> container_;
    OrderedMap<std::string, std::shared_ptr<GUIActor>> actors_;
    std::vector<std::string> removeList_;
};

} // namespace orn
