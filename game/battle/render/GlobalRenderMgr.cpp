#include "game/battle/render/GlobalRenderMgr.h"

namespace skarn {

void GlobalRenderMgr::OnStart() {
    if (!perf_) perf_ = std::make_unique<skarn::PerformanceMgr>();
    if (!postFx_) postFx_ = std::make_unique<skarn::PostFxMgr>(perf_.get());
}

void GlobalRenderMgr::OnDestroy() {
    postFx_.reset();
    perf_.reset();
}

} // namespace skarn
