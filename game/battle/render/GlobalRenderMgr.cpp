#include "game/battle/render/GlobalRenderMgr.h"

namespace skarn {

void GlobalRenderMgr::OnStart() {
    if (!perf_) perf_ = std::make_unique<skarn::PerformanceMgr>();
}

void GlobalRenderMgr::OnDestroy() {
    perf_.reset();
}

} // namespace skarn
