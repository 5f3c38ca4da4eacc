/*
 * Forwards connection events to one router and keeps the link between the two consistent. An
 * absent router is replaced by the null one, so the event methods call it unchecked.
 */
#include "framework/net/stream/StreamConn.h"

#include "framework/core/log/ToText.h"
#include "framework/net/stream/StreamMsgRouter.h"

namespace orn {

StreamConn::StreamConn(StreamMsgRouter* r) : nullRouter(std::make_unique<NullStreamMsgRouter>()) {
    SetRouter(r);
}

StreamConn::~StreamConn() {
    nullRouter->SetOwner(nullptr);
    // The owner check spares a router that another connection has since taken over.
    if (router && router->Owner() == this) router->SetOwner(nullptr);
}

void StreamConn::DetachRouter(const StreamMsgRouter* r) {
    // A router already replaced here must not displace the current one.
    if (router != r) return;
    router = nullRouter.get();
    router->SetOwner(this);
}

void StreamConn::SetRouter(StreamMsgRouter* r) {
    if (router && router != r && router->Owner() == this) router->SetOwner(nullptr);
    router = r ? r : nullRouter.get();
    router->SetOwner(this);
}

std::string StreamConn::RemoteAddr() const {
    return Protocol + "://" + RemoteHost + ":" + ToText(static_cast<int>(RemotePort));
}

void StreamConn::Close() {
    OnDisconnect();
}

void StreamConn::Send(Bytes) {}

void StreamConn::OnMsg(std::span<const std::uint8_t> bytes) {
    router->OnMsg(bytes);
}

void StreamConn::OnError(int code) {
    router->OnError(code);
    // Read after the handler, which may itself have closed the connection, to avoid closing twice.
    if (Connected()) Close();
}

void StreamConn::OnConnect(bool connected) {
    router->OnConnect(connected);
}

void StreamConn::OnDisconnect() {
    router->OnDisconnect();
}

} // namespace orn
