#pragma once
// The scene's render manager for the whole run: warms up the shipped shader variants, owns the performance,
// post-effect and UI post-effect managers (made and started in that order when the manager is installed),
// and keeps the current render stage.
// - Main thread only. The three managers are null before OnStart and after OnDestroy.
// - Stages: one at a time; a second enter or a mismatched exit logs an error and changes nothing.
// - OnDestroy ends the UI, camera and performance managers, in that order, and posts nothing.
#include <memory>
#include <string>

#include "framework/core/scene/RenderMgr.h"
#include "game/render/PerformanceMgr.h"
#include "game/render/PostFxMgr.h"
#include "game/render/UIPostFxMgr.h"
#include "game/rooms/RoomSeams.h"

namespace eng {
class ShaderVariantCollection;
}

namespace skarn {

class GlobalRenderMgr : public orn::RenderMgr, public IRenderStageHost {
public:
    static constexpr const char* GLOBAL_SHADER_VARIANTS = "rendermgr/GlobalShaderVariants";

    ~GlobalRenderMgr() override;
    void OnStart() override;
    void OnDestroy() override;
    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;

    skarn::PerformanceMgr* PerformanceMgr() const { return perf_.get(); }
    skarn::PostFxMgr* PostFxMgr() const { return postFx_.get(); }
    skarn::PostFxMgr* PostFx() const { return postFx_.get(); }
    skarn::UIPostFxMgr* UIPostFxMgr() const { return uiPostFx_.get(); }
    eng::ShaderVariantCollection* VariantCollection() const { return variants_; }

    void EnterStage(const std::string& stage);
    void ExitStage(const std::string& stage) override;
    const std::string& CurrentStage() const { return curStage_; }
    const std::string& CurStage() const { return curStage_; }
    // The applied profile's shader level; 0 without one.
    int ShaderLOD() const;

private:
    std::unique_ptr<skarn::PerformanceMgr> perf_;
    std::unique_ptr<skarn::PostFxMgr> postFx_;
    std::unique_ptr<skarn::UIPostFxMgr> uiPostFx_;
    eng::ShaderVariantCollection* variants_ = nullptr;
    std::string curStage_;
};

} // namespace skarn
