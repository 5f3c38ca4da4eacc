#pragma once
// Base of the operation managers, which turn input actions into scene operations, and the null one.
// - Main thread only; the scene manager owns the installed one.
// - A started OperationMgr registers its listener (priority INPUT_OP, active) with the running
//   application's input action manager; without an application it registers nowhere.
#include <memory>

#include "framework/core/input/InputAction.h"
#include "platform/engine/scene/Object.h"

namespace orn {

class OperationMgr : public eng::Tracked {
public:
    OperationMgr() = default;
    // Unregisters the listener, so the input manager never holds a freed one.
    ~OperationMgr() override;
    // Points the listener at CaptureInputAction and registers it.
    virtual void OnStart();
    // Unregisters the listener; its fields stay as they are.
    virtual void OnDestroy();
    virtual void Update() {}
    virtual void CaptureInputAction(const std::shared_ptr<InputAction>& action) { (void)action; }

    const InputActionListener& IA_Listener() const { return listener_; }

private:
    InputActionListener listener_;
};

// Swallows every action.
class NullOperationMgr : public OperationMgr {
public:
    void CaptureInputAction(const std::shared_ptr<InputAction>& action) override { (void)action; }
};

} // namespace orn
