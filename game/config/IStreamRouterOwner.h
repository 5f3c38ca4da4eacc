#pragma once
// A service that carries a stream router (the push and chat services, under their registry ids), as the script
// bridge reaches it. Main thread only; the router lives as long as the service.
namespace orn {
class StreamMsgRouter;
}

namespace skarn {

class IStreamRouterOwner {
public:
    virtual ~IStreamRouterOwner() = default;
    virtual orn::StreamMsgRouter& Router() const = 0;
};

} // namespace skarn
