/*
 * Moves the log-in through its sub-states, in the order they were added or by name. NextState
 * works out the following name and passes it to ChangeState, which stops the old step, makes the
 * new one current, tells the observers and starts it. Passing the last step ends the chain, after
 * which NextState does nothing.
 */
#include "game/startup/login/LoginSubStateManager.h"

#include <exception>
#include <utility>

#include "framework/core/app/App.h"
#include "framework/core/log/Logger.h"
#include "framework/res/bundles/ResMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "game/startup/login/LoginSubState.h"
#include "game/startup/login/LoginSubStateSharedProps.h"
#include "platform/engine/assets/bundle/AssetBundle.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn {

LoginSubStateManager::LoginSubStateManager(LoginSubStateSharedProps* props) : props_(props) {}

LoginSubStateManager::~LoginSubStateManager() = default;

LoginSubState* LoginSubStateManager::Add(std::unique_ptr<LoginSubState> state) {
    if (!state) return nullptr;
    LoginSubState* raw = state.get();
    // Names and states are parallel lists sharing one index. Names must be unique: lookups take
    // the first match, so a repeated name would send NextState back to the earlier step.
    names_.push_back(raw->Name());
    states_.push_back(std::move(state));
    raw->SetManager(this, props_);
    return raw;
}

void LoginSubStateManager::NextState() {
    // An ended chain stays ended: no current sub-state would otherwise mean a start from the first.
    if (isEnded_) return;
    std::size_t target = 0;
    if (curState_ != nullptr) {
        std::size_t i = 0;
        while (i < names_.size() && names_[i] != curState_->Name()) ++i;
        // With three steps and the third current, i is 2 and 2 + 1 reaches the size, so the chain
        // ends. The last step is stopped while still current, then cleared.
        if (i + 1 >= names_.size()) {
            LoginSubState* last = curState_;
            if (!isEnded_) last->Stop();
            isEnded_ = true;
            curState_ = nullptr;
            return;
        }
        target = i + 1;
    }
    if (target >= names_.size()) return;
    // Copied: the hand-on may destroy or rebuild the chain (a restart from inside a sub-state).
    std::string name = names_[target];
    ChangeState(name);
}

void LoginSubStateManager::ChangeState(std::string_view name) {
    LoginSubState* next = GetState(name);
    // An unknown name returns before anything is stopped, so the present step carries on.
    if (next == nullptr) return;
    if (curState_ != nullptr) curState_->Stop();
    curState_ = next;
    if (!observers_.Empty()) {
        const std::string started = next->Name();
        observers_.Notify(
            [&started](const std::exception* e) {
                if (e != nullptr)
                    orn::Logger::LogExceptionAsError(*e, "sub-state observer failed: {0}", started);
                else
                    orn::Logger::LogError("sub-state observer failed: {0}", started);
            },
            started);
    }
    // Kept last because Start may hand on again or rebuild the chain, so no member is touched
    // after it returns.
    next->Start();
}

// Runs the current step's Start again without a Stop; its Init is not repeated, because the inited
// mark stays set.
void LoginSubStateManager::ReStart() {
    if (curState_ != nullptr) curState_->Start();
}

LoginSubState* LoginSubStateManager::GetState(std::string_view name) const {
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (names_[i] == name) return states_[i].get();
    }
    return nullptr;
}

void LoginSubStateManager::Update() {
    if (curState_ != nullptr) curState_->Update();
}

void LoginSubStateManager::Destroy() {
    // The screens go before the collections, so that what they held can be released by them. The
    // weak handles give null for a screen that has already gone.
    if (props_ != nullptr) {
        if (eng::SceneObject* loading = props_->Loading.Get()) eng::Destroy(loading);
        if (orn::GUIMgr* gui = orn::GUIMgr::Instance()) gui->GUIFrameMgr().Destroy("ui_login", nullptr, true);
        if (eng::SceneObject* bg = props_->LoginBG.Get()) eng::Destroy(bg);
    }
    if (orn::App* app = orn::App::Instance()) {
        if (auto* res = dynamic_cast<orn::ResMgr*>(app->GetResMgr())) res->GC();
        if (orn::IScriptSlot* lua = app->GetLuaMgr()) lua->GC();
    }
    eng::CollectGarbage();
}

void LoginSubStateManager::RetireStates() {
    for (auto& s : states_) s->Retire();
}

std::uint64_t LoginSubStateManager::AddSubStateStarted(StartedObserver observer) {
    return observers_.Add(std::move(observer));
}

void LoginSubStateManager::RemoveSubStateStarted(std::uint64_t id) {
    observers_.Remove(id);
}

} // namespace skarn
