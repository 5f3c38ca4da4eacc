#pragma once
// The scene's render manager for the whole run: owns the performance manager, created when the manager is
// installed (started), and the post-effect manager over its profile. Shader variants are not part of it yet.
// - Main thread only. PerformanceMgr() and PostFx() are null before OnStart and after OnDestroy.
#include <memory>
#include <string>

#include "framework/core/scene/RenderMgr.h"
#include "game/battle/render/PerformanceMgr.h"
#include "game/battle/render/PostFxMgr.h"
#include "game/rooms/RoomSeams.h"

namespace skarn {

class GlobalRenderMgr : public orn::RenderMgr, public IRenderStageHost {
public:
    void OnStart() override;
    void OnDestroy() override;
    skarn::PerformanceMgr* PerformanceMgr() const { return perf_.get(); }
    skarn::PostFxMgr* PostFx() const { return postFx_.get(); }

    // Render stages: one at a time; entering the current one again, or another while one is current, logs
    // and changes nothing. Leaving a stage that is not current changes nothing.
    void EnterStage(const std::string& stage);
    void ExitStage(const std::string& stage) override;
    const std::string& CurStage() const { return curStage_; }
    // The applied profile's shader level; 0 without one.
    int ShaderLOD() const;

private:
    std::unique_ptr<skarn::PerformanceMgr> perf_;
    std::unique_ptr<skarn::PostFxMgr> postFx_;
    std::string curStage_;
};

} // namespace skarn
