#pragma once
// Runs the fixed chain of named log-in sub-states, one current at a time.
// - Main thread only. Owns its sub-states; names compare exactly.
// - ChangeState sets the new sub-state current before its Start runs, so a sub-state may hand on from inside
//   its own Start or Init and the chain stays consistent in one call chain.
// - Observers of SubStateStarted see each name after it became current and before its Start; an observer that
//   throws is logged and the others still run.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include "framework/core/events/ObserverList.h"

namespace skarn {

class LoginSubState;
struct LoginSubStateSharedProps;

class LoginSubStateManager {
public:
    using StartedObserver = std::function<void(const std::string& name)>;

    explicit LoginSubStateManager(LoginSubStateSharedProps* props);
    ~LoginSubStateManager();
    LoginSubStateManager(const LoginSubStateManager&) = delete;
    LoginSubStateManager& operator=(const LoginSubStateManager&) = delete;

    LoginSubState* Add(std::unique_ptr<LoginSubState> state);
    void NextState();
    void ChangeState(std::string_view name);
    void ReStart();
    LoginSubState* GetState(std::string_view name) const;
    LoginSubState* CurState() const { return curState_; }
    bool IsEnded() const { return isEnded_; }
    void Update();
    // Destroys the log-in screens and runs the collections (the end of the log-in).
    void Destroy();
    // Retires every sub-state (see LoginSubState::Retire); the chain is about to be dropped.
    void RetireStates();

    LoginSubStateSharedProps* Props() const { return props_; }
    const std::vector<std::string>& Names() const { return names_; }

    std::uint64_t AddSubStateStarted(StartedObserver observer);
    void RemoveSubStateStarted(std::uint64_t id);

private:
    std::vector<std::unique_ptr<LoginSubState>> states_;
    std::vector<std::string> names_;
    LoginSubState* curState_ = nullptr;
    bool isEnded_ = false;
    LoginSubStateSharedProps* props_;
    orn::ObserverList<std::string> observers_;
};

} // namespace skarn
