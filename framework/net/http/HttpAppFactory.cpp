/*
 * Builds the HTTP manager for its application slot and gives typed access to it, throwing rather
 * than returning null.
 */
#include "framework/net/http/HttpAppFactory.h"

#include "framework/core/app/App.h"
#include "framework/core/app/Exception.h"
#include "framework/net/http/HttpMgr.h"

namespace orn {

std::unique_ptr<IManagerSlot> MakeHttpMgrSlot() {
    return std::make_unique<orn::HttpMgr>();
}

orn::HttpMgr& App::HttpMgr() {
    // Null for an empty slot as well as for a manager of another type.
    auto* mgr = dynamic_cast<orn::HttpMgr*>(Require().GetHttpMgr());
    if (mgr == nullptr) throw NullReferenceError("the application has no http manager");
    return *mgr;
}

} // namespace orn
