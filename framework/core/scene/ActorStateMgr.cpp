/*
 * Holds one state and swaps it by exit, install and enter; state_ stays non-null because a null
 * request installs a NullActorState.
 */
#include "framework/core/scene/ActorStateMgr.h"

#include <typeinfo>

namespace orn {

ActorStateMgr::ActorStateMgr() : state_(std::make_unique<NullActorState>()) {}
ActorStateMgr::~ActorStateMgr() = default;

void ActorStateMgr::SetState(std::unique_ptr<ActorState> s) {
    if (handovers_.Exiting()) {
        handovers_.Push(std::move(s)); // asked from the leaving state's Exit
        return;
    }
    DeferredFree::Handover handover;
    ActorState* old = state_.get();
    handovers_.RunExit([old] { old->Exit(); });
    // Setting the installed state again exits and re-enters it; release keeps s from deleting what
    // state_ owns.
    if (s.get() == old) {
        (void)s.release(); // already ours
    } else {
        std::unique_ptr<ActorState> prev = std::move(state_);
        state_ = s ? std::move(s) : std::make_unique<NullActorState>();
        dead_.Retire(std::move(prev), handover);
        const ActorState& installed = *state_;
        nullState_ = typeid(installed) == typeid(NullActorState);
    }
    state_->Enter();
    // If A's Exit asks for C while B is being set, B is entered first, then exited for C.
    std::unique_ptr<ActorState> next;
    while (handovers_.Pop(next)) SetState(std::move(next));
}

void ActorStateMgr::Run(void (ActorState::*call)()) {
    PassScope pass(dead_);
    (state_.get()->*call)();
}

} // namespace orn
