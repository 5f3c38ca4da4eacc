/*
 * Pairs one block call on the way out with one unblock call on the way back, both going through
 * Switch. Switch reads the request's user data afresh each time, so the entry must not change
 * while the request is open, or the two calls no longer match.
 */
#include "framework/net/http/BlockScreenFilter.h"

#include "framework/core/log/Logger.h"
#include "framework/net/http/HttpRequest.h"
#include "framework/net/NetHooks.h"

namespace orn {

void BlockScreenFilter::OnRequest(const std::shared_ptr<HttpRequest>& req) {
    Switch(*req, true);
    NextRequest(req);
}

void BlockScreenFilter::OnResponse(const std::shared_ptr<HttpRequest>& req,
                                   const std::shared_ptr<HttpResponse>& rsp) {
    // Unblock even when the rest of the chain or the handler throws.
    struct Unblock {
        const HttpRequest& req;
        // Runs on return and during unwinding alike; destructors are noexcept, so an exception
        // escaping Switch here would end the process.
        ~Unblock() { Switch(req, false); }
    } unblock{*req};
    NextResponse(req, rsp);
}

void BlockScreenFilter::Switch(const HttpRequest& req, bool on) {
    const auto* conf = req.GetUserDataAs<BlockScreenConfig>(USER_DATA_KEY);
    if (conf != nullptr && conf->SkipBlockScreen) return;
    if (!NetHooks::HasScreenBlocker()) return;
    bool icon = conf != nullptr ? conf->NeedLoadingIcon : true;
    if (on) {
        Logger::LogMsg("block screen on with loading icon {0}", icon);
        NetHooks::ScreenBlocker().BlockScreen(icon);
    } else {
        Logger::LogMsg("block screen off with loading icon {0}", icon);
        NetHooks::ScreenBlocker().UnBlockScreen(icon);
    }
}

} // namespace orn
