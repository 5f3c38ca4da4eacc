#pragma once
// One entity of the scene. Behaviour comes from its components, its state and its loader; the scene manager
// starts it, runs its frame passes and destroys it.
// - Main thread only. The actor owns its bus, loader, state and components; a loader replaced during its
//   own Update is freed after that call (see DeferredFree); one set from the leaving loader's OnDestroy is
//   installed once that hand-over is done.
// - A new actor has a fresh 32-digit hex ID, an empty name, no type and is inactive.
#include <memory>
#include <optional>
#include <string>

#include "framework/core/scene/ActorCompMgr.h"
#include "framework/core/scene/ActorLoader.h"
#include "framework/core/scene/ActorStateMgr.h"
#include "framework/core/scene/HandoverQueue.h"
#include "framework/core/app/DeferredFree.h"
#include "platform/engine/math/Rect.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class SceneObject;
}

namespace orn {

class EventMgr;

class Actor : public eng::Tracked {
public:
    Actor();
    ~Actor() override;
    Actor(const Actor&) = delete;
    Actor& operator=(const Actor&) = delete;

    const std::string& ID() const { return id_; }
    void SetID(std::string id) { id_ = std::move(id); }
    const std::string& Name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    const std::optional<std::string>& Type() const { return type_; }
    void SetType(std::optional<std::string> t) { type_ = std::move(t); }
    eng::Rect Box{};

    orn::EventMgr& EventMgr() const { return *eventMgr_; }
    ActorStateMgr& StateMgr() { return stateMgr_; }
    ActorCompMgr& CompMgr() { return compMgr_; }

    ActorLoader& Loader() const { return *loader_; }
    // OnDestroy on the old loader, then the new one (a NullActorLoader when null) reports to this actor and
    // starts. Passing the installed loader (its owner released) restarts it; the actor keeps owning it.
    void SetLoader(std::unique_ptr<ActorLoader> loader);

    eng::SceneObject* Go() const { return go_.Get(); }
    // Stores the object and brings its active flag in line with the actor's.
    void SetGo(eng::SceneObject* go);
    bool Active() const { return active_; }
    // Also sets the object's flag and every component's.
    void SetActive(bool a);

    void OnStart();
    void OnDestroy();
    // The loader's Update always; components and state only while active.
    void Update() {
        AppCallScope call; // a component removing this actor must not free it before the state's turn
        UpdateInCall();
    }
    void LateUpdate();
    void FixedUpdate();
    void OnGUI();
    // The loader's report: takes a live object, names it and tells the components; a failed load (no
    // object, or one already destroyed) leaves the actor without one and the components hear it with none.
    void OnResLoaded(eng::SceneObject* obj, int err);

private:
    // The scene manager's pass is an application call already: it walks its actors with this, inlined (a
    // call per actor was a third of what the scene's update costs beyond its components' own calls).
    friend class SceneMgr;
    [[gnu::always_inline]] void UpdateInCall() {
        if (!nullLoader_) UpdateLoader();
        if (active_) compMgr_.Walk<&ActorComp::Update>();
        if (active_) stateMgr_.Update();
    }
    void UpdateLoader();
    void RunPendingHandovers();

    // What a frame pass reads lies together on a cache-line boundary, so a pass touches two lines per actor
    // (besides the state's flag): the actor's flags, then the component manager's walk fields, which come
    // first in it, with the snapshot of up to eight components.
    alignas(64) bool active_ = false;
    bool nullLoader_ = true; // exactly a NullActorLoader: its Update is skipped
    ActorCompMgr compMgr_;
    ActorStateMgr stateMgr_;
    std::unique_ptr<ActorLoader> loader_;
    DeferredFree deadLoaders_;
    HandoverQueue<ActorLoader> handovers_;
    std::string id_;
    std::string name_;
    eng::Weak<eng::SceneObject> go_;
    std::unique_ptr<orn::EventMgr> eventMgr_;
    std::optional<std::string> type_;
};

} // namespace orn
