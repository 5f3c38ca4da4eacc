/*
 * Ties an entity's loader, components, state and event bus into one life cycle. The loader reports
 * its object through the callback set in SetLoader, and OnResLoaded stores the object before
 * telling the components. Frame passes run the components first and then the state, inside one
 * application call, so a component removed on the way stays allocated until the pass ends.
 */
#include "framework/core/scene/Actor.h"

#include <typeinfo>

#include "framework/core/events/EventMgr.h"
#include "framework/core/sys/SysUtil.h"
#include "platform/engine/scene/SceneObject.h"

namespace orn {

Actor::Actor()
    : loader_(std::make_unique<NullActorLoader>()), id_(SysUtil::CreateGUID()),
      eventMgr_(std::make_unique<orn::EventMgr>()) {
    compMgr_.SetOwner(this);
}

Actor::~Actor() = default;

void Actor::SetLoader(std::unique_ptr<ActorLoader> loader) {
    // Queuing does not cancel the hand-over in progress: its loader is still installed and
    // started, then replaced by the queued one.
    if (handovers_.Exiting()) {
        handovers_.Push(std::move(loader)); // asked from the leaving loader's OnDestroy
        return;
    }
    DeferredFree::Handover handover;
    ActorLoader* old = loader_.get();
    handovers_.RunExit([old] { old->OnDestroy(); });
    if (loader.get() == old) {
        (void)loader.release(); // already ours
    } else {
        std::unique_ptr<ActorLoader> prev = std::move(loader_);
        loader_ = loader ? std::move(loader) : std::make_unique<NullActorLoader>();
        deadLoaders_.Retire(std::move(prev), handover);
        const ActorLoader& installed = *loader_;
        nullLoader_ = typeid(installed) == typeid(NullActorLoader);
    }
    // Set again even on a restart, since the base OnDestroy clears the callback, and before
    // OnStart, so that a loader finishing at once is heard.
    loader_->SetLoadFinishFunc([this](eng::SceneObject* go, int err) { OnResLoaded(go, err); });
    loader_->OnStart();
    RunPendingHandovers();
}

void Actor::RunPendingHandovers() {
    std::unique_ptr<ActorLoader> next;
    while (handovers_.Pop(next)) SetLoader(std::move(next));
}

void Actor::SetGo(eng::SceneObject* go) {
    go_ = go;
    if (go != nullptr && go->activeSelf() != active_) go->SetActive(active_);
}

void Actor::SetActive(bool a) {
    active_ = a;
    if (eng::SceneObject* go = go_.Get(); go != nullptr && go->activeSelf() != a) go->SetActive(a);
    compMgr_.SetActive(a);
}

void Actor::OnStart() {
    compMgr_.SetOwner(this);
    SetActive(true);
    eventMgr_->Start();
    compMgr_.Start();
    stateMgr_.Start();
}

void Actor::OnDestroy() {
    // The state exits first, while the components and the engine object are still there for it.
    stateMgr_.SetState(nullptr);
    eventMgr_->Shutdown();
    compMgr_.Shutdown();
    loader_->OnDestroy();
    go_.Reset();
    SetActive(false);
}

void Actor::UpdateLoader() {
    PassScope pass(deadLoaders_);
    loader_->Update();
}

void Actor::LateUpdate() {
    AppCallScope call;
    if (active_) compMgr_.Walk<&ActorComp::LateUpdate>();
    // active_ is read again because a component may have deactivated the actor during the walk.
    if (active_) stateMgr_.LateUpdate();
}

void Actor::FixedUpdate() {
    AppCallScope call;
    if (active_) compMgr_.Walk<&ActorComp::FixedUpdate>();
    if (active_) stateMgr_.FixedUpdate();
}

void Actor::OnGUI() {
    AppCallScope call;
    if (active_) compMgr_.Walk<&ActorComp::OnGUI>();
    if (active_) stateMgr_.OnGUI();
}

void Actor::OnResLoaded(eng::SceneObject* obj, int err) {
    if (obj == nullptr || obj->IsDestroyPending() || obj->IsDying()) {
        // A failed load: the components hear of it (with no object), so that one can end the actor.
        SetGo(nullptr);
        compMgr_.OnResLoaded(err);
        return;
    }
    // Stored before the components are told, because the component manager hands them Go() and not
    // obj.
    SetGo(obj);
    obj->SetName(name_);
    compMgr_.OnResLoaded(err);
}

} // namespace orn
