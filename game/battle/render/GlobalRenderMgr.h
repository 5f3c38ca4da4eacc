#pragma once
// The scene's render manager for the whole run: owns the performance manager, created when the manager is
// installed (started), and the post-effect manager over its profile. Shader variants are not part of it yet.
// - Main thread only. PerformanceMgr() and PostFx() are null before OnStart and after OnDestroy.
#include <memory>

#include "framework/core/scene/RenderMgr.h"
#include "game/battle/render/PerformanceMgr.h"
#include "game/battle/render/PostFxMgr.h"

namespace skarn {

class GlobalRenderMgr : public orn::RenderMgr {
public:
    void OnStart() override;
    void OnDestroy() override;
    skarn::PerformanceMgr* PerformanceMgr() const { return perf_.get(); }
    skarn::PostFxMgr* PostFx() const { return postFx_.get(); }

private:
    std::unique_ptr<skarn::PerformanceMgr> perf_;
    std::unique_ptr<skarn::PostFxMgr> postFx_;
};

} // namespace skarn
