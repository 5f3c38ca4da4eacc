/*
 * Builds the network managers behind the slot interface and gives typed access to them through
 * App, which casts the slot back to its concrete type.
 */
#include "framework/net/stream/StreamAppFactory.h"

#include "framework/core/app/App.h"
#include "framework/core/app/Exception.h"
#include "framework/net/enet/EnetMgr.h"
#include "framework/net/stream/SockMgr.h"

namespace orn {

std::unique_ptr<IManagerSlot> MakeSockMgrSlot() {
    return std::make_unique<orn::SockMgr>();
}

std::unique_ptr<IManagerSlot> MakeEnetMgrSlot(bool enableEnet) {
    return std::make_unique<orn::EnetMgr>(enableEnet);
}

orn::SockMgr& App::SockMgr() {
    // The cast gives null for an empty slot and for one of another type, so one check covers both.
    auto* mgr = dynamic_cast<orn::SockMgr*>(Require().GetSockMgr());
    if (mgr == nullptr) throw NullReferenceError("the application has no socket manager");
    return *mgr;
}

orn::EnetMgr& App::EnetMgr() {
    auto* mgr = dynamic_cast<orn::EnetMgr*>(Require().GetEnetMgr());
    if (mgr == nullptr) throw NullReferenceError("the application has no enet manager");
    return *mgr;
}

} // namespace orn
