/*
 * Registers one handler on the push service's router and remembers what is needed to remove it.
 * Register drops the earlier registration first, so a hook holds at most one, and none after a
 * failed call.
 */
#include "game/economy/PushHook.h"

#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/net/stream/StreamMsgRouter.h"
#include "game/services/PushService.h"
#include "game/ui/SeamLookup.h"

namespace skarn {

bool PushHook::Register(std::int32_t op, const eng::Tracked* owner,
                        std::function<void(const orn::StreamMsg&)> fn, const char* what) {
    Reset();
    PushService* service = seams::FirstService<PushService>();
    if (service == nullptr) {
        orn::Logger::LogWarning("no push service for {0}", what);
        return false;
    }
    router_ = &service->Router();
    service_ = service;
    op_ = op;
    owner_ = owner;
    router_->RegisterMsgHandler(
        op, owner,
        orn::SafeAction::Wrap<orn::StreamMsgRouter&, const orn::StreamMsg&>(
            owner, [fn = std::move(fn)](orn::StreamMsgRouter&, const orn::StreamMsg& m) { fn(m); }));
    return true;
}

void PushHook::Reset() {
    // The router is a raw pointer obtained from the service, so it is used only while the weak
    // reference shows the service alive.
    if (router_ != nullptr && service_.Get() != nullptr) router_->UnRegisterMsgHandler(op_, owner_);
    router_ = nullptr;
    service_ = nullptr;
    owner_ = nullptr;
}

} // namespace skarn
