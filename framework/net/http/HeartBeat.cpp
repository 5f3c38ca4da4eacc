/*
 * Runs a repeating timer whose callback posts through the router given at construction or, without
 * one, the application's. OnStart stores the timer handle that OnDestroy needs to stop it.
 */
#include "framework/net/http/HeartBeat.h"

#include "framework/core/app/App.h"
#include "framework/net/http/BlockScreenFilter.h"
#include "framework/net/http/HttpMgr.h"
#include "framework/net/http/HttpRouter.h"

namespace orn {

void HeartBeat::OnStart() {
    // Held weakly, so a tick after this object is gone does nothing.
    eng::Weak<HeartBeat> self(this);
    job = CoroutineMgr::SetInterval(
        [self] {
            if (HeartBeat* h = self.Get()) h->Beat();
        },
        periodSeconds_ * 1000);
}

void HeartBeat::OnDestroy() {
    CoroutineMgr::ClearTimeout(job);
}

void HeartBeat::Beat() {
    HttpRouter* router = router_;
    // Looked up on each beat, so a router installed later is picked up.
    if (router == nullptr) {
        if (App::Instance() == nullptr) return;
        router = &App::HttpMgr().Router();
    }
    auto userData = std::make_shared<HttpUserData>();
    userData->insert_or_assign(std::string(BlockScreenFilter::USER_DATA_KEY),
                               std::any(BlockScreenConfig{true, true}));
    router->PostEmpty(PATH, {}, false, 5000, userData);
}

} // namespace orn
