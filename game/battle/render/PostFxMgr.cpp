/*
 * Switches the blur flags: turning on needs a profile that enables blur, turning off needs
 * nothing, and both count every request.
 */
#include "game/battle/render/PostFxMgr.h"

#include "game/battle/render/PerformanceMgr.h"

namespace skarn {

void PostFxMgr::TurnOnBlur() {
    ++turnOns_;
    if (perf_ == nullptr || !perf_->Profile().postfx().enableblur()) return;
    blurOn_ = true;
    instance_.enabled = true;
}

void PostFxMgr::TurnOffBlur() {
    ++turnOffs_;
    blurOn_ = false;
    instance_.enabled = false;
}

} // namespace skarn
