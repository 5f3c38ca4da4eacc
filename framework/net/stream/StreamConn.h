#pragma once
// The base of every stream connection (TCP socket or ENet peer): the router it feeds and its remote address.
// - Main thread only.
// - Router() is never absent: a connection given none uses its own null router.
// - Setting a router makes this connection the router's owner; a destroyed connection stops owning it.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "framework/net/stream/StreamFrame.h"

namespace orn {

class StreamMsgRouter;
class NullStreamMsgRouter;

class StreamConn {
public:
    explicit StreamConn(StreamMsgRouter* router = nullptr);
    virtual ~StreamConn();
    StreamConn(const StreamConn&) = delete;
    StreamConn& operator=(const StreamConn&) = delete;

    StreamMsgRouter& Router() const { return *router; }
    void SetRouter(StreamMsgRouter* r);
    // Called by a router that goes away while this connection still uses it: back to the null router.
    void DetachRouter(const StreamMsgRouter* r);

    std::string Protocol;
    std::string RemoteHost;
    std::uint16_t RemotePort = 0;
    // Protocol + "://" + host + ":" + port.
    std::string RemoteAddr() const;

    virtual bool Connected() const { return false; }
    // The base only raises the disconnect event.
    virtual void Close();
    // The bytes of one serialized message; the base drops them.
    virtual void Send(Bytes bytes);
    virtual void OnMsg(std::span<const std::uint8_t> bytes);
    // The router's error event, then Close while still connected.
    virtual void OnError(int code);
    virtual void OnConnect(bool connected);
    virtual void OnDisconnect();

private:
    std::unique_ptr<NullStreamMsgRouter> nullRouter;
    StreamMsgRouter* router = nullptr;
};

} // namespace orn
