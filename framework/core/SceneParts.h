#pragma once
// The bases of the scene's four replaceable parts and their null objects. The game derives its stage, map,
// render manager and operation manager from these; the scene manager always holds one of each.
// - Main thread only.
// - A started OperationMgr registers its listener (priority INPUT_OP, active) with the running
//   application's input action manager; without an application it registers nowhere.
#include <memory>
#include <string>

#include "framework/core/input/InputAction.h"
#include "platform/engine/scene/Object.h"

namespace orn {

class EventMgr;

class Stage : public eng::Tracked {
public:
    Stage();
    ~Stage() override;
    virtual orn::EventMgr& EventMgr() const { return *eventMgr_; }
    virtual std::string ID() const = 0;
    virtual void OnStart() {}
    // Drops every handler of the stage's bus.
    virtual void OnDestroy();
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnGUI() {}

private:
    std::unique_ptr<orn::EventMgr> eventMgr_;
};

class NullStage : public Stage {
public:
    std::string ID() const override { return "NullStage"; }
    void OnStart() override;
    void OnDestroy() override; // logs only
};

class Map : public eng::Tracked {
public:
    ~Map() override = default;
    virtual std::string ID() const = 0;
    virtual void OnStart() {}
    virtual void OnDestroy() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnGUI() {}
};

class NullMap : public Map {
public:
    std::string ID() const override { return "NullMap"; }
    void OnStart() override;
    void OnDestroy() override;
};

class RenderMgr : public eng::Tracked {
public:
    ~RenderMgr() override = default;
    virtual void OnStart() {}
    virtual void OnDestroy() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnGUI() {}
};

class NullRenderMgr : public RenderMgr {};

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
