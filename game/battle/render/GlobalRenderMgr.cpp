/*
 * Owns the performance and post-effect managers between OnStart and OnDestroy, and keeps the name
 * of the one current render stage. A different stage is accepted only after ExitStage has been
 * called with the current name.
 */
#include "game/battle/render/GlobalRenderMgr.h"

#include "framework/core/log/Logger.h"

namespace skarn {

void GlobalRenderMgr::OnStart() {
    if (!perf_) perf_ = std::make_unique<skarn::PerformanceMgr>();
    if (!postFx_) postFx_ = std::make_unique<skarn::PostFxMgr>(perf_.get());
}

void GlobalRenderMgr::OnDestroy() {
    // Released first because it was built with a raw pointer to perf_.
    postFx_.reset();
    perf_.reset();
}

void GlobalRenderMgr::EnterStage(const std::string& stage) {
    if (curStage_ == stage) {
        orn::Logger::LogWarning("duplicate enter stage:{0}", stage);
        return;
    }
    if (!curStage_.empty()) {
        orn::Logger::LogWarning("can not enter another stage:{0}, {1}", curStage_, stage);
        return;
    }
    curStage_ = stage;
}

void GlobalRenderMgr::ExitStage(const std::string& stage) {
    if (curStage_.empty() || curStage_ != stage) return;
    curStage_.clear();
}

int GlobalRenderMgr::ShaderLOD() const {
    return perf_ != nullptr && perf_->Profile().has_shaderlod() ? perf_->Profile().shaderlod() : 0;
}

} // namespace skarn
