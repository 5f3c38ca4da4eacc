#include "framework/core/input/InputAction.h"

#include <algorithm>

#include "framework/core/Logger.h"

namespace orn {

void InputActionMgr::RegisterListener(InputActionListener* listener) {
    if (listener == nullptr) return;
    if (std::find(listenerList_.begin(), listenerList_.end(), listener) != listenerList_.end()) return;
    listenerList_.push_back(listener);
}

void InputActionMgr::UnRegisterListener(InputActionListener* listener) {
    auto it = std::find(listenerList_.begin(), listenerList_.end(), listener);
    if (it != listenerList_.end()) listenerList_.erase(it);
}

void InputActionMgr::AddInputAction(std::shared_ptr<InputAction> action) {
    if (!action) return;
    if (std::find(inputActions_.begin(), inputActions_.end(), action) != inputActions_.end()) return;
    inputActions_.push_back(std::move(action));
}

void InputActionMgr::RemoveInputAction(const std::shared_ptr<InputAction>& action) {
    auto it = std::find(inputActions_.begin(), inputActions_.end(), action);
    if (it != inputActions_.end()) inputActions_.erase(it);
}

void InputActionMgr::Execute() {
    if (listenerList_.empty() || inputActions_.empty()) return;
    snapshot_.clear();
    for (InputActionListener* l : listenerList_) {
        if (!l->active) continue;
        bool taken = std::any_of(snapshot_.begin(), snapshot_.end(),
                                 [&](const InputActionListener& s) { return s.prior == l->prior; });
        if (taken) {
            Logger::LogError("duplicated input action listener priority: {0}", l->prior);
            continue;
        }
        snapshot_.push_back(*l);
    }
    // Records emitted by a callback wait for the next frame.
    delivering_.swap(inputActions_);
    inputActions_.clear();
    for (const InputActionListener& l : snapshot_) {
        if (!l.callBack) continue;
        for (const auto& a : delivering_) l.callBack(a);
    }
    delivering_.clear();
}

InputActionMgr* InputStrategy::ActionMgr() const { return Owner ? &Owner->ActionMgr() : nullptr; }

void InputStrategy::EmitAction(std::shared_ptr<InputAction> action) {
    if (Owner != nullptr) Owner->ActionMgr().AddInputAction(std::move(action));
}

InputMgr::InputMgr()
    : actionMgr_(std::make_unique<InputActionMgr>()), strategy_(std::make_unique<NullInputStrategy>()) {}

InputMgr::~InputMgr() = default;

void InputMgr::Start() { actionMgr_->Start(); }

void InputMgr::Update() {
    strategy_->Update();
    actionMgr_->Execute();
}

void InputMgr::Shutdown() {
    actionMgr_->Close();
    strategy_->Close();
}

void InputMgr::SetStrategy(std::unique_ptr<InputStrategy> s) {
    strategy_->Close();
    strategy_ = s ? std::move(s) : std::make_unique<NullInputStrategy>();
    strategy_->Owner = this;
    strategy_->Start();
}

} // namespace orn
