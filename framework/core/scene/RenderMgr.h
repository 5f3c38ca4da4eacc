#pragma once
// Base of the scene's render manager and its null object.
// - Main thread only; the scene manager owns the installed render manager.
#include "platform/engine/scene/Object.h"

namespace orn {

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

} // namespace orn
