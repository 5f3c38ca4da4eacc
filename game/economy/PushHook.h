#pragma once
// One push opcode's handler on the push service's router, removed when the hook is reset or destroyed
// (skipped when the service went first). The handler is bound weakly to its owner. Main thread only.
#include <cstdint>
#include <functional>

#include "platform/engine/scene/Object.h"

namespace orn {
class StreamMsg;
class StreamMsgRouter;
} // namespace orn

namespace skarn {

class PushHook {
public:
    PushHook() = default;
    PushHook(const PushHook&) = delete;
    PushHook& operator=(const PushHook&) = delete;
    ~PushHook() { Reset(); }

    // False (and "no push service for <what>") without a push service.
    bool Register(std::int32_t op, const eng::Tracked* owner, std::function<void(const orn::StreamMsg&)> fn,
                  const char* what);
    void Reset();

private:
    orn::StreamMsgRouter* router_ = nullptr;
    eng::Weak<const eng::Tracked> service_;
    std::int32_t op_ = 0;
    const void* owner_ = nullptr;
};

} // namespace skarn
