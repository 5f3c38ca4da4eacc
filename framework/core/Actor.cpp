/*
 * Drives an actor through its loader, components, current state and event bus. A finished load
 * reaches OnResLoaded through the callback set in SetLoader; the actor adopts the object there and
 * passes it on to the components. The late, fixed and GUI calls go to the components first, then
 * to the state. Replaced or removed parts are handed to deferred-free lists, since one of their
 * own calls may still be running.
 */
#include "framework/core/Actor.h"

#include <typeinfo>

#include "framework/core/EventMgr.h"
#include "framework/core/Logger.h"
#include "framework/core/SysUtil.h"
#include "platform/engine/scene/SceneObject.h"

namespace orn {

// ---- loader

ActorLoader::~ActorLoader() = default;

// The callback is dropped first, so nothing done while destroying the object can report to the
// actor.
void ActorLoader::OnDestroy() {
    func_ = nullptr;
    if (eng::SceneObject* go = go_.Get()) eng::Destroy(go);
    go_.Reset();
}

void ActorLoader::LoadFinish(eng::SceneObject* go, int err) {
    // The same object reported again is kept, not destroyed.
    eng::SceneObject* earlier = go_.Get();
    if (earlier != nullptr && earlier != go) eng::Destroy(earlier);
    go_ = go;
    if (func_) func_(go, err);
}

// ---- state manager

ActorStateMgr::ActorStateMgr() : state_(std::make_unique<NullActorState>()) {}
ActorStateMgr::~ActorStateMgr() = default;

void ActorStateMgr::SetState(std::unique_ptr<ActorState> s) {
    ActorState* old = state_.get();
    old->Exit();
    // Two owners now hold one pointer; releasing the argument prevents a double delete.
    if (s.get() == old) {
        (void)s.release(); // already ours
    } else {
        // Moved out first, or the assignment below would delete the old state, perhaps in the
        // middle of its own call.
        std::unique_ptr<ActorState> prev = std::move(state_);
        state_ = s ? std::move(s) : std::make_unique<NullActorState>();
        dead_.Retire(std::move(prev));
        const ActorState& installed = *state_;
        // Compares the exact type, so a class derived from NullActorState still gets its frame
        // calls.
        nullState_ = typeid(installed) == typeid(NullActorState);
    }
    state_->Enter();
}

// The pass covers a state that calls SetState from its own frame call: the new state's Enter then
// runs inside the old state's call.
void ActorStateMgr::Run(void (ActorState::*call)()) {
    PassScope pass(dead_);
    (state_.get()->*call)();
}

// ---- components

eng::SceneObject* ActorComp::Go() const { return owner_ != nullptr ? owner_->Go() : nullptr; }

ActorCompMgr::~ActorCompMgr() = default;

void ActorCompMgr::SetActive(bool a) {
    for (const auto& c : comps_) c->SetActive(a);
}

// Checks and starts a component without storing it; GetComp finds it only after Append. The owner
// is set before OnStart so that Go() works there.
bool ActorCompMgr::Admit(ActorComp& comp) {
    const std::string id = comp.ID();
    if (GetComp(id) != nullptr) {
        Logger::LogWarning("add duplicate actor comp: {0}", id);
        return false;
    }
    comp.SetOwner(owner_);
    comp.OnStart();
    if (owner_ != nullptr) {
        // A component added after the load has missed the actor's OnResLoaded, so it gets its own
        // here.
        if (eng::SceneObject* go = owner_->Go()) comp.OnResLoaded(owner_->Loader(), go, 0);
    }
    return true;
}

void ActorCompMgr::Append(std::unique_ptr<ActorComp> comp) {
    comps_.push_back(std::move(comp));
    dirty_ = true;
}

void ActorCompMgr::RemoveComp(ActorComp* comp) {
    if (comp == nullptr) return;
    comp->OnDestroy();
    // The search starts after OnDestroy because that call may change comps_ and invalidate an
    // iterator.
    for (auto it = comps_.begin(); it != comps_.end(); ++it) {
        if (it->get() == comp) {
            std::unique_ptr<ActorComp> gone = std::move(*it);
            comps_.erase(it);
            dirty_ = true;
            dead_.Drop(std::move(gone));
            return;
        }
    }
}

// Components stay listed while the OnDestroy calls run, so they can still look each other up.
void ActorCompMgr::ClearComps() {
    std::vector<ActorComp*> order;
    order.reserve(comps_.size());
    for (const auto& c : comps_) order.push_back(c.get());
    for (ActorComp* c : order) c->OnDestroy();
    std::vector<std::unique_ptr<ActorComp>> gone;
    gone.swap(comps_);
    dirty_ = true;
    for (auto& c : gone) dead_.Drop(std::move(c));
}

ActorComp* ActorCompMgr::GetComp(std::string_view id) const {
    for (const auto& c : comps_) {
        if (c->ID() == id) return c.get();
    }
    return nullptr;
}

// Calls `fn` on a snapshot, so changes to comps_ do not disturb the loop. With A and B listed, a C
// appended by A's call waits for a later pass, while a B removed by it is still visited and is
// freed after the outermost pass.
template <typename Fn>
void ActorCompMgr::Walk(Fn fn) {
    PassScope pass(dead_);
    if (dirty_) {
        // dirty_ stays set here, so the next outermost pass rebuilds the shared snapshot.
        if (dead_.InPassNested()) {
            // An outer pass is walking the shared snapshot: this one walks its own copy.
            std::vector<ActorComp*> local;
            local.reserve(comps_.size());
            for (const auto& c : comps_) local.push_back(c.get());
            for (ActorComp* c : local) fn(*c);
            return;
        }
        iteratorList_.clear();
        for (const auto& c : comps_) iteratorList_.push_back(c.get());
        dirty_ = false;
    }
    for (ActorComp* c : iteratorList_) fn(*c);
}

void ActorCompMgr::Update() {
    Walk([](ActorComp& c) { c.Update(); });
}
void ActorCompMgr::LateUpdate() {
    Walk([](ActorComp& c) { c.LateUpdate(); });
}
void ActorCompMgr::FixedUpdate() {
    Walk([](ActorComp& c) { c.FixedUpdate(); });
}
void ActorCompMgr::OnGUI() {
    Walk([](ActorComp& c) { c.OnGUI(); });
}
void ActorCompMgr::OnResLoaded(int err) {
    if (owner_ == nullptr) return;
    Actor* owner = owner_;
    Walk([owner, err](ActorComp& c) { c.OnResLoaded(owner->Loader(), owner->Go(), err); });
}

// ---- actor

Actor::Actor()
    : loader_(std::make_unique<NullActorLoader>()), id_(SysUtil::CreateGUID()),
      eventMgr_(std::make_unique<orn::EventMgr>()) {
    compMgr_.SetOwner(this);
}

// Destruction does not run the state's Exit; OnDestroy does, so it has to come first.
Actor::~Actor() = default;

void Actor::SetLoader(std::unique_ptr<ActorLoader> loader) {
    ActorLoader* old = loader_.get();
    old->OnDestroy();
    if (loader.get() == old) {
        (void)loader.release(); // already ours
    } else {
        std::unique_ptr<ActorLoader> prev = std::move(loader_);
        loader_ = loader ? std::move(loader) : std::make_unique<NullActorLoader>();
        deadLoaders_.Retire(std::move(prev));
        const ActorLoader& installed = *loader_;
        nullLoader_ = typeid(installed) == typeid(NullActorLoader);
    }
    // Set again even for a kept loader, whose OnDestroy cleared it, and before OnStart, which may
    // already finish a load.
    loader_->SetLoadFinishFunc([this](eng::SceneObject* go, int err) { OnResLoaded(go, err); });
    loader_->OnStart();
}

// An actor deactivated during loading hides its object on arrival.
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

// The state exits first, while the bus, components and object still exist. go_ is reset before
// SetActive, which then touches only the flag and the components.
void Actor::OnDestroy() {
    stateMgr_.SetState(nullptr);
    eventMgr_->Shutdown();
    compMgr_.Shutdown();
    loader_->OnDestroy();
    go_.Reset();
    SetActive(false);
}

// A loader that finishes inside Update runs the components' OnResLoaded, where SetLoader may
// replace that loader.
void Actor::UpdateLoader() {
    PassScope pass(deadLoaders_);
    loader_->Update();
}

// active_ is read again because a component may deactivate the actor.
void Actor::LateUpdate() {
    if (active_) compMgr_.LateUpdate();
    if (active_) stateMgr_.LateUpdate();
}

void Actor::FixedUpdate() {
    if (active_) compMgr_.FixedUpdate();
    if (active_) stateMgr_.FixedUpdate();
}

void Actor::OnGUI() {
    if (active_) compMgr_.OnGUI();
    if (active_) stateMgr_.OnGUI();
}

// Without a usable object the components hear nothing, whatever `err` says.
void Actor::OnResLoaded(eng::SceneObject* obj, int err) {
    if (obj == nullptr || obj->IsDestroyPending() || obj->IsDying()) return;
    SetGo(obj);
    obj->SetName(name_);
    compMgr_.OnResLoaded(err);
}

} // namespace orn
