#pragma once
// The root of the user interface, owned by the game manager: the frame manager, the UI message manager and
// the UI actor manager, started, updated, given the immediate-mode pass and shut down in a fixed order.
// - Main thread only. Instance() is the running application's GUI root, or null.
// - Tests and the composition root may hand in replacements for the message and actor managers.
#include <memory>

#include "framework/core/app/AppSlots.h"
#include "framework/ui/actors/GUIActorMgr.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/frames/GUIMsgMgr.h"

namespace orn {

class GUIMgr : public IGUIMgr {
public:
    GUIMgr();
    GUIMgr(std::unique_ptr<orn::GUIMsgMgr> msgMgr, std::unique_ptr<orn::GUIActorMgr> actorMgr);
    ~GUIMgr() override;

    void Start() override;
    void Update() override;
    void OnGUI() override;
    void Shutdown() override;

    orn::GUIFrameMgr& GUIFrameMgr() override { return *frameMgr_; }
    orn::GUIMsgMgr& GUIMsgMgr() { return *msgMgr_; }
    orn::GUIActorMgr& GUIActorMgr() { return *actorMgr_; }

    static GUIMgr* Instance();

private:
    std::unique_ptr<orn::GUIFrameMgr> frameMgr_;
    std::unique_ptr<orn::GUIMsgMgr> msgMgr_;
    std::unique_ptr<orn::GUIActorMgr> actorMgr_;
};

} // namespace orn
