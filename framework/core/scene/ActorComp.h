#pragma once
// Base of the components that give actors their behaviour, and the null component.
// - Main thread only; owned by the actor's ActorCompMgr once added. Every operation is empty in the base;
//   Active only stores the flag.
#include <string>

#include "platform/engine/scene/Object.h"

namespace eng {
class SceneObject;
}

namespace orn {

class Actor;
class ActorLoader;

class ActorComp : public eng::Tracked {
public:
    ~ActorComp() override = default;
    virtual bool Active() const { return active_; }
    virtual void SetActive(bool a) { active_ = a; }
    virtual std::string ID() const = 0;
    virtual void OnStart() {}
    virtual void OnDestroy() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnGUI() {}
    virtual void OnResLoaded(ActorLoader& loader, eng::SceneObject* go, int err) {
        (void)loader;
        (void)go;
        (void)err;
    }

    Actor* Owner() const { return owner_; }
    void SetOwner(Actor* a) { owner_ = a; }
    // The owner's engine object, or null.
    eng::SceneObject* Go() const;

private:
    Actor* owner_ = nullptr;
    bool active_ = true;
};

class NullActorComp : public ActorComp {
public:
    std::string ID() const override { return "NullActorComp"; }
};

} // namespace orn
