#include "framework/core/scene/ActorStateMgr.h"

#include <typeinfo>

namespace orn {

ActorStateMgr::ActorStateMgr() : state_(std::make_unique<NullActorState>()) {}
ActorStateMgr::~ActorStateMgr() = default;

void ActorStateMgr::SetState(std::unique_ptr<ActorState> s) {
    ActorState* old = state_.get();
    old->Exit();
    if (s.get() == old) {
        (void)s.release(); // already ours
    } else {
        std::unique_ptr<ActorState> prev = std::move(state_);
        state_ = s ? std::move(s) : std::make_unique<NullActorState>();
        dead_.Retire(std::move(prev));
        const ActorState& installed = *state_;
        nullState_ = typeid(installed) == typeid(NullActorState);
    }
    state_->Enter();
}

void ActorStateMgr::Run(void (ActorState::*call)()) {
    PassScope pass(dead_);
    (state_.get()->*call)();
}

} // namespace orn
