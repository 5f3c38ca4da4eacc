#pragma once
// The scene's render manager for the whole run: owns the performance manager, created when the manager is
// installed (started). Shader variants and post effects are not part of it yet.
// - Main thread only. PerformanceMgr() is null before OnStart and after OnDestroy.
#include <memory>

#include "framework/core/scene/RenderMgr.h"
#include "game/battle/render/PerformanceMgr.h"

namespace skarn {

class GlobalRenderMgr : public orn::RenderMgr {
public:
    void OnStart() override;
    void OnDestroy() override;
    skarn::PerformanceMgr* PerformanceMgr() const { return perf_.get(); }

private:
    std::unique_ptr<skarn::PerformanceMgr> perf_;
};

} // namespace skarn
