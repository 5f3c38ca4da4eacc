/*
 * Resets the core's static state on both sides of a test, building the host after the first reset.
 */
#include "tests/framework/core/support/CoreFixture.h"

#include "framework/core/app/App.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/sys/SysUtil.h"

namespace orn::testing {

void ResetCoreStatics() {
    try {
        App::Destroy();
    } catch (...) {
    }
    CoroutineMgr::DeInit();
    Logger::Reset();
    SysUtil::Init(false);
}

CoreFixture::CoreFixture() {
    ResetCoreStatics();
    host_ = std::make_unique<eng::TestHost>();
}

CoreFixture::~CoreFixture() {
    // The reset comes first, so teardown still runs with the host alive.
    ResetCoreStatics();
    host_.reset();
}

} // namespace orn::testing
