#pragma once
// The scene's render manager for the whole run: owns the performance manager, created when the manager is
// installed (started). Shader variants and post effects are not part of it yet.
// - Main thread only. PerformanceMgr() is null before OnStart and after OnDestroy.
#include <memory>
#include <string>

#include "framework/core/scene/RenderMgr.h"
#include "game/battle/render/PerformanceMgr.h"
#include "game/rooms/RoomSeams.h"

namespace skarn {

class GlobalRenderMgr : public orn::RenderMgr, public IRenderStageHost {
public:
    void OnStart() override;
    void OnDestroy() override;
    skarn::PerformanceMgr* PerformanceMgr() const { return perf_.get(); }

    // Render stages: one at a time; entering the current one again, or another while one is current, logs
    // and changes nothing. Leaving a stage that is not current changes nothing.
    void EnterStage(const std::string& stage);
    void ExitStage(const std::string& stage) override;
    const std::string& CurStage() const { return curStage_; }
    // The applied profile's shader level; 0 without one.
    int ShaderLOD() const;

private:
    std::unique_ptr<skarn::PerformanceMgr> perf_;
    std::string curStage_;
};

} // namespace skarn
