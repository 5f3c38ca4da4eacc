#pragma once
// Recognised input: records, listeners, the action manager that delivers them and the input manager.
// - Main thread only. Records are shared: the queue holds them until cleared, listeners may keep them.
// - Listeners belong to their registrants and are held by pointer; unregister before freeing one.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace orn {

// Base of every recognised gesture or key record; `id` tells the record's kind.
struct InputAction {
    explicit InputAction(std::int32_t actionId = 0) : id(actionId) {}
    virtual ~InputAction() = default;
    std::int32_t id;
};

namespace InputActionPrior {
inline constexpr std::int32_t INPUT_FIRST = 0;
inline constexpr std::int32_t INPUT_UI = 1;
inline constexpr std::int32_t INPUT_OP = 2;
} // namespace InputActionPrior

using InputActionCallBack = std::function<void(const std::shared_ptr<InputAction>& action)>;

struct InputActionListener {
    InputActionCallBack callBack;
    std::int32_t prior = 0;
    bool active = false;
};

class InputActionMgr {
public:
    virtual ~InputActionMgr() = default;
    void Start() {}
    void Close() {}
    // Appends unless that very listener is registered; no result, no log.
    void RegisterListener(InputActionListener* listener);
    void UnRegisterListener(InputActionListener* listener);
    // Appends unless that very record is queued.
    void AddInputAction(std::shared_ptr<InputAction> action);
    void RemoveInputAction(const std::shared_ptr<InputAction>& action);
    // Hands every queued record, in order, to every active listener (registration order, one per priority),
    // then clears the queue. Listeners changed by a callback count from the next frame.
    void Execute();

    std::size_t ListenerCount() const { return listenerList_.size(); }
    std::size_t QueuedCount() const { return inputActions_.size(); }

private:
    std::vector<InputActionListener*> listenerList_;
    std::vector<std::shared_ptr<InputAction>> inputActions_;
    std::vector<InputActionListener> snapshot_; // reused: a steady frame allocates nothing
    std::vector<std::shared_ptr<InputAction>> delivering_;
};

class InputMgr;

// Base of the recognisers that read touches, mouse, keys or game pad and emit records.
class InputStrategy {
public:
    virtual ~InputStrategy() = default;
    InputMgr* Owner = nullptr;
    InputActionMgr* ActionMgr() const;
    virtual void Start() {}
    virtual void Update() {}
    virtual void Close() {}
    virtual void EmitAction(std::shared_ptr<InputAction> action);
};

class NullInputStrategy : public InputStrategy {};

// The input manager: one action manager for its life and a current strategy, never null.
class InputMgr {
public:
    InputMgr();
    virtual ~InputMgr();
    virtual void Start();
    // The strategy's Update, then Execute: records emitted in this frame are delivered in it.
    virtual void Update();
    virtual void Shutdown();

    InputActionMgr& ActionMgr() { return *actionMgr_; }
    InputStrategy& Strategy() { return *strategy_; }
    // Closes the current strategy, installs `s` (a NullInputStrategy when null), sets its owner, starts it.
    void SetStrategy(std::unique_ptr<InputStrategy> s);

    std::function<bool(InputMgr&)> FocusHandler;

private:
    std::unique_ptr<InputActionMgr> actionMgr_;
    std::unique_ptr<InputStrategy> strategy_;
};

} // namespace orn
