/*
 * Supplies test doubles that share one mechanism: every recorded override calls the double's Rec,
 * which first writes the journal entry and then runs the test's hook. A hook can therefore act
 * from inside a frame or life-cycle call, for instance replace the very object being called. Some
 * overrides go on to the base class afterwards, where its own work is still needed; the others
 * only record. The journal is held by reference and must outlive every double.
 */
#pragma once
// Recording scene parts, actor pieces and camera behaviours for the scene and actor tests. Each writes
// "<kind>:<id>.<call>" to a Journal; `on` (when set) runs inside every recorded call with the call's name.
#include <functional>
#include <memory>
#include <string>

#include "framework/core/scene/Actor.h"
#include "framework/core/scene/CameraAI.h"
#include "framework/core/scene/Map.h"
#include "framework/core/scene/OperationMgr.h"
#include "framework/core/scene/RenderMgr.h"
#include "framework/core/scene/Stage.h"
#include "tests/framework/core/support/Recording.h"

namespace orn::testing {

struct Rec {
    // The id is copied into both the name and the id member, so it must not be moved while
    // building the name. Kind "cam" and id "a" give the name "cam:a".
    Rec(Journal& j, std::string kind, std::string id) : j(j), name(std::move(kind) + ":" + id), id(id) {}
    void operator()(const char* call) {
        // The entry is written before the hook runs, so whatever the hook causes is listed after
        // the call that caused it.
        j.Add(name + "." + call);
        // If the hook gets its own recorder replaced, the owner has to keep that object until this
        // call returns, because the running function is stored in it.
        if (on) on(call);
    }
    Journal& j;
    std::string name;
    std::string id;
    std::function<void(const std::string& call)> on;
};

class RecStage : public Stage {
public:
    RecStage(Journal& j, std::string id) : rec(j, "stage", std::move(id)) {}
    std::string ID() const override { return rec.id; }
    void OnStart() override { rec("OnStart"); }
    void OnDestroy() override {
        rec("OnDestroy");
        // The base runs last, so a hook on OnDestroy still sees the stage before the base class
        // has done its part.
        Stage::OnDestroy();
    }
    void Update() override { rec("Update"); }
    void LateUpdate() override { rec("LateUpdate"); }
    void FixedUpdate() override { rec("FixedUpdate"); }
    void OnGUI() override { rec("OnGUI"); }
    Rec rec;
};

class RecMap : public Map {
public:
    RecMap(Journal& j, std::string id) : rec(j, "map", std::move(id)) {}
    std::string ID() const override { return rec.id; }
    void OnStart() override { rec("OnStart"); }
    void OnDestroy() override { rec("OnDestroy"); }
    void Update() override { rec("Update"); }
    void LateUpdate() override { rec("LateUpdate"); }
    void FixedUpdate() override { rec("FixedUpdate"); }
    void OnGUI() override { rec("OnGUI"); }
    Rec rec;
};

class RecRenderMgr : public RenderMgr {
public:
    // There is no ID override here; the id appears only in the journal entries.
    RecRenderMgr(Journal& j, std::string id) : rec(j, "render", std::move(id)) {}
    void OnStart() override { rec("OnStart"); }
    void OnDestroy() override { rec("OnDestroy"); }
    void Update() override { rec("Update"); }
    void LateUpdate() override { rec("LateUpdate"); }
    void FixedUpdate() override { rec("FixedUpdate"); }
    void OnGUI() override { rec("OnGUI"); }
    Rec rec;
};

class RecOpMgr : public OperationMgr {
public:
    RecOpMgr(Journal& j, std::string id) : rec(j, "op", std::move(id)) {}
    void OnStart() override {
        rec("OnStart");
        // Starting and stopping are passed on to the base class, but Update below is only
        // recorded, so the base update does not run with this double.
        OperationMgr::OnStart();
    }
    void OnDestroy() override {
        rec("OnDestroy");
        OperationMgr::OnDestroy();
    }
    void Update() override { rec("Update"); }
    void CaptureInputAction(const std::shared_ptr<InputAction>& a) override {
        // The id becomes part of the call name: an action with id 7 is recorded as "Capture7" and
        // a null action as "Capture-1". The temporary string lives until the call has ended, so
        // the pointer from c_str() stays valid for the hook as well.
        rec(("Capture" + std::to_string(a ? a->id : -1)).c_str());
    }
    Rec rec;
};

class RecComp : public ActorComp {
public:
    RecComp(Journal& j, std::string id) : rec(j, "comp", std::move(id)) {}
    std::string ID() const override { return rec.id; }
    void SetActive(bool a) override {
        rec(a ? "SetActive(true)" : "SetActive(false)");
        // The new state is passed to the base only after the entry and the hook, so a hook still
        // sees the previous state.
        ActorComp::SetActive(a);
    }
    void OnStart() override { rec("OnStart"); }
    void OnDestroy() override { rec("OnDestroy"); }
    void Update() override { rec("Update"); }
    void LateUpdate() override { rec("LateUpdate"); }
    void FixedUpdate() override { rec("FixedUpdate"); }
    void OnGUI() override { rec("OnGUI"); }
    void OnResLoaded(ActorLoader& loader, eng::SceneObject* go, int err) override {
        // Both arguments are stored before recording, so a hook can already read them. An error
        // code of 0 is recorded as "OnResLoaded(0)".
        lastLoader = &loader;
        lastGo = go;
        rec(("OnResLoaded(" + std::to_string(err) + ")").c_str());
    }
    // Not owned, and overwritten by each OnResLoaded; a test must not follow them once the loader
    // or the object is gone.
    ActorLoader* lastLoader = nullptr;
    eng::SceneObject* lastGo = nullptr;
    Rec rec;
};

class RecLoader : public ActorLoader {
public:
    RecLoader(Journal& j, std::string id) : rec(j, "loader", std::move(id)) {}
    std::string ID() const override { return rec.id; }
    // Only recorded, so the base class's own OnStart does not run, whereas OnDestroy is passed on.
    void OnStart() override { rec("OnStart"); }
    void OnDestroy() override {
        rec("OnDestroy");
        ActorLoader::OnDestroy();
    }
    void Update() override { rec("Update"); }
    Rec rec;
};

// A state is entered and left through Enter and Exit, so its journal shows these in place of
// OnStart and OnDestroy.
class RecActorState : public ActorState {
public:
    RecActorState(Journal& j, std::string id) : rec(j, "state", std::move(id)) {}
    std::string ID() const override { return rec.id; }
    void Enter() override { rec("Enter"); }
    void Exit() override { rec("Exit"); }
    void Update() override { rec("Update"); }
    void LateUpdate() override { rec("LateUpdate"); }
    void FixedUpdate() override { rec("FixedUpdate"); }
    void OnGUI() override { rec("OnGUI"); }
    Rec rec;
};

// Leaves Active() as the base class has it; the camera tests rely on frame calls arriving even
// though it returns false.
class RecCameraAI : public CameraAI {
public:
    RecCameraAI(Journal& j, std::string id) : rec(j, "cam", std::move(id)) {}
    std::string ID() const override { return rec.id; }
    void OnStart() override { rec("OnStart"); }
    void OnDestroy() override { rec("OnDestroy"); }
    void Update() override { rec("Update"); }
    void LateUpdate() override { rec("LateUpdate"); }
    void FixedUpdate() override { rec("FixedUpdate"); }
    void OnGUI() override { rec("OnGUI"); }
    Rec rec;
};

// An actor with the given ID, a recording loader "<id>" and a recording component "<id>".
inline std::unique_ptr<Actor> MakeRecActor(Journal& j, const std::string& id, RecComp** comp = nullptr) {
    auto a = std::make_unique<Actor>();
    a->SetID(id);
    // Loader and component share the actor's id and differ in the journal by their kind, as in
    // "loader:x" and "comp:x".
    a->SetLoader(std::make_unique<RecLoader>(j, id));
    RecComp* c = a->CompMgr().AddComp(std::make_unique<RecComp>(j, id));
    // The component belongs to the actor, so the pointer handed out is valid only as long as the
    // actor keeps it.
    if (comp != nullptr) *comp = c;
    return a;
}

} // namespace orn::testing
