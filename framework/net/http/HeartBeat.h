#pragma once
// Tells the server at a fixed period that the client is alive: an empty POST to "/heartbeat" without the
// blocking screen and without a handler.
// - Main thread only; the timer runs from OnStart to OnDestroy.
#include <string>

#include "framework/core/time/CoroutineMgr.h"
#include "framework/core/app/Modules.h"

namespace orn {

class HttpRouter;

class HeartBeat : public Service {
public:
    static constexpr const char* PATH = "/heartbeat";

    explicit HeartBeat(int periodSeconds = 60, HttpRouter* router = nullptr)
        : periodSeconds_(periodSeconds), router_(router) {}

    std::string ID() const override { return "HeartBeat"; }
    void OnStart() override;
    void OnDestroy() override;

    // Posts one heartbeat now.
    void Beat();

private:
    int periodSeconds_;
    HttpRouter* router_;
    CoroutineMgr::TimeoutHandle job;
};

} // namespace orn
