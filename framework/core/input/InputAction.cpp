/*
 * Queues input records and delivers them once a frame to the active listeners. In InputMgr::Update
 * the strategy runs first and its EmitAction passes records to the owner's action manager; Execute
 * then takes that queue aside and walks it once per listener. Listeners are copied and records
 * swapped out before the first callback, so callbacks can change either without disturbing the
 * walk. EmitAction needs the Owner that SetStrategy sets.
 */
#include "framework/core/input/InputAction.h"

#include <algorithm>
#include <exception>

#include "framework/core/log/Logger.h"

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
    if (inputActions_.size() >= MAX_QUEUED) {
        inputActions_.erase(inputActions_.begin());
        if (!dropWarned_) {
            dropWarned_ = true;
            Logger::LogWarning("input queue full, dropped oldest");
        }
    }
    inputActions_.push_back(std::move(action));
}

void InputActionMgr::RemoveInputAction(const std::shared_ptr<InputAction>& action) {
    auto it = std::find(inputActions_.begin(), inputActions_.end(), action);
    if (it != inputActions_.end()) inputActions_.erase(it);
}

void InputActionMgr::Execute() {
    // One warning per frame that drops: the frame boundary is this call.
    dropWarned_ = false;
    // Returning here leaves lastClashes_ as it was, so an idle frame does not make a lasting clash
    // warn again.
    if (listenerList_.empty() || inputActions_.empty()) return;

    snapshot_.clear();
    clashes_.clear();
    for (InputActionListener* l : listenerList_) {
        // If every registered listener is inactive, the queue is still swapped out below and its
        // records are dropped undelivered.
        if (!l->active) continue;
        bool taken = std::any_of(snapshot_.begin(), snapshot_.end(),
                                 [&](const InputActionListener& s) { return s.prior == l->prior; });
        // Lists each clashing priority once: active priorities 1, 1, 1 give just one entry.
        if (taken && std::find(clashes_.begin(), clashes_.end(), l->prior) == clashes_.end()) {
            clashes_.push_back(l->prior);
        }
        // A copy: a callback may reassign or unregister its own listener while it runs.
        snapshot_.push_back(*l);
    }
    for (std::int32_t p : clashes_) {
        // A clash already present at the previous delivery stays quiet; one that went away and
        // came back is logged again.
        if (std::find(lastClashes_.begin(), lastClashes_.end(), p) == lastClashes_.end()) {
            Logger::LogWarning("duplicate input priority: {0}", p);
        }
    }
    lastClashes_.swap(clashes_);

    // Records emitted or removed by a callback touch only the next frame's queue.
    delivering_.swap(inputActions_);
    inputActions_.clear();
    for (const InputActionListener& l : snapshot_) {
        // Each listener gets the whole queue before the next starts: records a, b and listeners L,
        // M run as La, Lb, Ma, Mb. The priority does not affect this order.
        for (const auto& a : delivering_) {
            try {
                if (l.callBack) l.callBack(a);
            } catch (const std::exception& ex) {
                Logger::LogError("input callback failed: {0}", ex.what());
            } catch (...) {
                Logger::LogError("input callback failed: unknown exception");
            }
        }
    }
    delivering_.clear();
    snapshot_.clear();
}

InputActionMgr* InputStrategy::ActionMgr() const {
    return Owner ? &Owner->ActionMgr() : nullptr;
}

void InputStrategy::EmitAction(std::shared_ptr<InputAction> action) {
    if (Owner == nullptr) {
        Logger::LogError("strategy has no owner");
        return;
    }
    Owner->ActionMgr().AddInputAction(std::move(action));
}

InputMgr::InputMgr()
    : actionMgr_(std::make_unique<InputActionMgr>()), strategy_(std::make_shared<NullInputStrategy>()) {}

InputMgr::~InputMgr() = default;

void InputMgr::Start() {
    actionMgr_->Start();
}

void InputMgr::Update() {
    strategy_->Update();
    actionMgr_->Execute();
}

void InputMgr::Shutdown() {
    actionMgr_->Close();
    strategy_->Close();
}

void InputMgr::SetStrategy(std::shared_ptr<InputStrategy> s) {
    // Held until the new one is in: closing may drop the caller's last other reference.
    std::shared_ptr<InputStrategy> old = strategy_;
    old->Close();
    strategy_ = s ? std::move(s) : std::make_shared<NullInputStrategy>();
    strategy_->Owner = this;
    // Owner is set by now, so Start can already emit records.
    strategy_->Start();
}

} // namespace orn
