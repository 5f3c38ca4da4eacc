#pragma once
// Recognised input: records, listeners, the action manager that delivers them and the input manager.
// - Main thread only. Records are shared: the queue holds them until cleared, listeners may keep them.
//   Strategies make them with MakeInputAction<T>, from a pool, so steady frames allocate nothing.
// - Listeners belong to their registrants and are held by pointer; unregister before freeing one.
// - A strategy is shared: the manager holds the current one; the caller may keep it and install it again.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/core/input/InputActionPool.h"
#include "platform/engine/math/Vector.h"

namespace orn {

namespace InputActionID {
inline constexpr std::int32_t IA_NONE = 0;
inline constexpr std::int32_t IA_ONEPOINT_CLICK = 1;
inline constexpr std::int32_t IA_ONEPOINT_DOUBLECLICK = 2;
inline constexpr std::int32_t IA_ONEPOINT_DRAG = 3;
inline constexpr std::int32_t IA_ONEPOINT_DRAG_EXIT = 4;
inline constexpr std::int32_t IA_ONEPOINT_PRESS = 5;
inline constexpr std::int32_t IA_TWOPOINT_CLICK = 10;
inline constexpr std::int32_t IA_TWOPOINT_DOUBLECLICK = 11;
inline constexpr std::int32_t IA_TWOPOINT_DRAG = 12;
inline constexpr std::int32_t IA_TWOPOINT_DRAG_EXIT = 13;
inline constexpr std::int32_t IA_ZOOM = 14;
inline constexpr std::int32_t IA_KEY_UP = 20;
inline constexpr std::int32_t IA_KEY_DOWN = 21;
} // namespace InputActionID

// Base of every recognised gesture or key record; `id` tells the record's kind.
struct InputAction {
    explicit InputAction(std::int32_t actionId = 0) : id(actionId) {}
    virtual ~InputAction() = default;
    std::int32_t id;
};

// Positions are screen pixels, times seconds.
struct IA_OnePointPress : InputAction {
    explicit IA_OnePointPress(eng::Vector2 p = {}) : InputAction(InputActionID::IA_ONEPOINT_PRESS), pos(p) {}
    eng::Vector2 pos;
};

struct IA_OnePointClick : InputAction {
    explicit IA_OnePointClick(eng::Vector2 p = {}) : InputAction(InputActionID::IA_ONEPOINT_CLICK), pos(p) {}
    eng::Vector2 pos;
};

struct IA_OnePointDoubleClick : InputAction {
    explicit IA_OnePointDoubleClick(eng::Vector2 p = {})
        : InputAction(InputActionID::IA_ONEPOINT_DOUBLECLICK), pos(p) {}
    eng::Vector2 pos;
};

struct IA_OnePointDrag : InputAction {
    IA_OnePointDrag(eng::Vector2 p = {}, eng::Vector2 d = {}, float dt = 0)
        : InputAction(InputActionID::IA_ONEPOINT_DRAG), pos(p), deltaPos(d), deltaTime(dt) {}
    eng::Vector2 pos;
    eng::Vector2 deltaPos;
    float deltaTime;
};

struct IA_OnePointDragExit : InputAction {
    explicit IA_OnePointDragExit(eng::Vector2 p = {})
        : InputAction(InputActionID::IA_ONEPOINT_DRAG_EXIT), pos(p) {}
    eng::Vector2 pos;
};

struct IA_TwoPointClick : InputAction {
    IA_TwoPointClick(eng::Vector2 p0 = {}, eng::Vector2 p1 = {})
        : InputAction(InputActionID::IA_TWOPOINT_CLICK), pos0(p0), pos1(p1) {}
    eng::Vector2 pos0;
    eng::Vector2 pos1;
};

struct IA_TwoPointDoubleClick : InputAction {
    IA_TwoPointDoubleClick(eng::Vector2 p0 = {}, eng::Vector2 p1 = {})
        : InputAction(InputActionID::IA_TWOPOINT_DOUBLECLICK), pos0(p0), pos1(p1) {}
    eng::Vector2 pos0;
    eng::Vector2 pos1;
};

struct IA_TwoPointDrag : InputAction {
    IA_TwoPointDrag() : InputAction(InputActionID::IA_TWOPOINT_DRAG) {}
    IA_TwoPointDrag(eng::Vector2 p0, eng::Vector2 p1, eng::Vector2 d0, eng::Vector2 d1, float dt0, float dt1)
        : InputAction(InputActionID::IA_TWOPOINT_DRAG), pos0(p0), pos1(p1), deltaPos0(d0), deltaPos1(d1),
          deltaTime0(dt0), deltaTime1(dt1) {}
    eng::Vector2 pos0;
    eng::Vector2 pos1;
    eng::Vector2 deltaPos0;
    eng::Vector2 deltaPos1;
    float deltaTime0 = 0;
    float deltaTime1 = 0;
};

struct IA_TwoPointDragExit : InputAction {
    IA_TwoPointDragExit(eng::Vector2 p0 = {}, eng::Vector2 p1 = {})
        : InputAction(InputActionID::IA_TWOPOINT_DRAG_EXIT), pos0(p0), pos1(p1) {}
    eng::Vector2 pos0;
    eng::Vector2 pos1;
};

struct IA_Zoom : InputAction {
    explicit IA_Zoom(float z = 0) : InputAction(InputActionID::IA_ZOOM), zoom(z) {}
    float zoom;
};

struct IA_KeyUp : InputAction {
    explicit IA_KeyUp(std::int32_t k = 0) : InputAction(InputActionID::IA_KEY_UP), key(k) {}
    std::int32_t key;
};

struct IA_KeyDown : InputAction {
    explicit IA_KeyDown(std::int32_t k = 0) : InputAction(InputActionID::IA_KEY_DOWN), key(k) {}
    std::int32_t key;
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
    // Records waiting beyond this (no listener for a long time) drop the oldest.
    static constexpr std::size_t MAX_QUEUED = 256;

    virtual ~InputActionMgr() = default;
    void Start() {}
    void Close() {}
    // Appends unless that very listener is registered; no result, no log.
    void RegisterListener(InputActionListener* listener);
    void UnRegisterListener(InputActionListener* listener);
    // Appends unless that very record is queued; a full queue drops its oldest record (one warning per
    // frame that drops).
    void AddInputAction(std::shared_ptr<InputAction> action);
    void RemoveInputAction(const std::shared_ptr<InputAction>& action);
    // Hands every queued record, in order, to every active listener in registration order, then clears the
    // queue. Without any registered listener the records wait. Listeners changed by a callback, and records
    // emitted or removed by one, count from the next frame. A callback's exception is logged and delivery
    // goes on. Active listeners sharing a priority are all served, with one warning when the clash appears.
    void Execute();

    std::size_t ListenerCount() const { return listenerList_.size(); }
    std::size_t QueuedCount() const { return inputActions_.size(); }

private:
    std::vector<InputActionListener*> listenerList_;
    std::vector<std::shared_ptr<InputAction>> inputActions_;
    // Reused each frame: a steady frame allocates nothing.
    std::vector<InputActionListener> snapshot_;
    std::vector<std::shared_ptr<InputAction>> delivering_;
    std::vector<std::int32_t> clashes_, lastClashes_;
    bool dropWarned_ = false;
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
    // Queues the record on the owner's action manager; without an owner it is dropped with an error.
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
    // Closes the action manager, then the current strategy.
    virtual void Shutdown();

    InputActionMgr& ActionMgr() { return *actionMgr_; }
    InputStrategy& Strategy() { return *strategy_; }
    const std::shared_ptr<InputStrategy>& StrategyPtr() const { return strategy_; }
    // Closes the current strategy, installs `s` (a new NullInputStrategy when null), sets its owner and
    // starts it. Installing the current strategy again closes and restarts it.
    void SetStrategy(std::shared_ptr<InputStrategy> s);

    // Kept for callers; nothing here calls it.
    std::function<bool(InputMgr&)> FocusHandler;

private:
    std::unique_ptr<InputActionMgr> actionMgr_;
    std::shared_ptr<InputStrategy> strategy_;
};

} // namespace orn
