#pragma once
// Base of the scene's stage (the flow and rules of what is played) and the null stage.
// - Main thread only; the scene manager owns the installed stage.
#include <memory>
#include <string>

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

} // namespace orn
