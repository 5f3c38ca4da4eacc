/*
 * Keeps an actor's components and the snapshot its frame walks read. Adding or removing one marks
 * the snapshot dirty and bumps version_, which also outdates the cached type lookups. The next
 * walk rebuilds the snapshot, or uses WalkCopy while an outer walk still reads the shared one.
 */
#include "framework/core/scene/ActorCompMgr.h"

#include <string>

#include "framework/core/scene/Actor.h"
#include "framework/core/log/Logger.h"

namespace orn {

eng::SceneObject* ActorComp::Go() const {
    return owner_ != nullptr ? owner_->Go() : nullptr;
}

ActorCompMgr::~ActorCompMgr() = default;

void ActorCompMgr::SetActive(bool a) {
    for (const auto& c : comps_)
        c->SetActive(a);
}

bool ActorCompMgr::Admit(ActorComp& comp) {
    const std::string id = comp.ID();
    if (GetComp(id) != nullptr) {
        Logger::LogWarning("add duplicate actor comp: {0}", id);
        return false;
    }
    comp.SetOwner(owner_);
    comp.OnStart();
    if (owner_ != nullptr) {
        // A component added after loading has missed the loader's report, so it gets one here with
        // err 0.
        if (eng::SceneObject* go = owner_->Go()) comp.OnResLoaded(owner_->Loader(), go, 0);
    }
    return true;
}

void ActorCompMgr::Append(std::unique_ptr<ActorComp> comp) {
    comps_.push_back(std::move(comp));
    dirty_ = true;
    ++version_;
}

void ActorCompMgr::RemoveComp(ActorComp* comp) {
    if (comp == nullptr) return;
    // Runs before the search because it may itself change the list, which would invalidate an
    // iterator already taken.
    comp->OnDestroy();
    for (auto it = comps_.begin(); it != comps_.end(); ++it) {
        if (it->get() == comp) {
            std::unique_ptr<ActorComp> gone = std::move(*it);
            comps_.erase(it);
            dirty_ = true;
            ++version_;
            dead_.Drop(std::move(gone));
            return;
        }
    }
}

void ActorCompMgr::ClearComps() {
    const std::vector<ActorComp*> order = Snapshot();
    for (ActorComp* c : order)
        c->OnDestroy();
    // The list is emptied only after the OnDestroy calls, so a component being torn down can still
    // look up the others.
    std::vector<std::unique_ptr<ActorComp>> gone;
    gone.swap(comps_);
    dirty_ = true;
    ++version_;
    for (auto& c : gone)
        dead_.Drop(std::move(c));
}

ActorComp* ActorCompMgr::GetComp(std::string_view id) const {
    for (const auto& c : comps_) {
        if (c->ID() == id) return c.get();
    }
    return nullptr;
}

std::vector<ActorComp*> ActorCompMgr::Snapshot() const {
    std::vector<ActorComp*> out;
    out.reserve(comps_.size());
    for (const auto& c : comps_)
        out.push_back(c.get());
    return out;
}

bool ActorCompMgr::TakeSnapshot() {
    // The asking walk has already counted itself, so 1 means no outer walk. On refusal dirty_
    // stays set and a later walk rebuilds.
    if (walks_ > 1) return false;
    walkSpill_.clear();
    // Walk picks its array by the same limit, so both tests must agree: 8 components lie inline, 9
    // spill.
    if (comps_.size() > kInlineComps) {
        for (const auto& c : comps_)
            walkSpill_.push_back(c.get());
    } else {
        for (std::size_t i = 0; i < comps_.size(); ++i)
            walkInline_[i] = comps_[i].get();
    }
    walkSize_ = comps_.size();
    dirty_ = false;
    return true;
}

void ActorCompMgr::WalkCopy(Hook hook) {
    for (ActorComp* c : Snapshot())
        (c->*hook)();
}

void ActorCompMgr::OnResLoaded(int err) {
    if (owner_ == nullptr) return;
    // The list as it stands now, as a pass walks it, on a copy: a call may change the list.
    AppCallScope app;
    Actor* owner = owner_;
    // Loader and object are read anew for each call, so a component sees a change made by the one
    // before it.
    for (ActorComp* c : Snapshot())
        c->OnResLoaded(owner->Loader(), owner->Go(), err);
}

} // namespace orn
