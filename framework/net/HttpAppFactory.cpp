/*
 * Creates the HTTP manager for a manager slot and gives typed access to the application's own,
 * throwing if the cast yields null.
 */
#include "framework/net/HttpAppFactory.h"

#include "framework/core/App.h"
#include "framework/core/Exception.h"
#include "framework/net/HttpMgr.h"

namespace orn {

std::unique_ptr<IManagerSlot> MakeHttpMgrSlot() {
    return std::make_unique<orn::HttpMgr>();
}

orn::HttpMgr& App::HttpMgr() {
    auto* mgr = dynamic_cast<orn::HttpMgr*>(Require().GetHttpMgr());
    if (mgr == nullptr) throw NullReferenceError("the application has no http manager");
    return *mgr;
}

} // namespace orn
