/*
 * Keeps the connections in an editable list and publishes an immutable copy after each change; the
 * frame update and the lookup read that copy.
 */
#include "framework/net/stream/SockMgr.h"

#include <algorithm>

#include "framework/core/log/Logger.h"
#include "framework/core/log/TextUtil.h"
#include "framework/net/stream/SockConn.h"

namespace orn {

SockMgr::SockMgr() : iteratorList(std::make_shared<const List>()) {}

SockMgr::~SockMgr() = default;

void SockMgr::Rebuild() {
    iteratorList = std::make_shared<const List>(sockList);
}

void SockMgr::Update() {
    // Holding the pointer keeps this list and its connections alive when a handler causes a
    // Rebuild; a connection added meanwhile waits for the next Update.
    const auto snapshot = iteratorList;
    for (const auto& conn : *snapshot)
        conn->Update();
}

void SockMgr::Shutdown() {
    // Walks a copy, so a RemoveSock reached from Close cannot invalidate the loop's iterators.
    const List copy = sockList;
    for (const auto& conn : copy)
        conn->Close();
    sockList.clear();
    Rebuild();
}

void SockMgr::AddSock(const std::shared_ptr<SockConn>& conn) {
    if (!conn) return;
    // Duplicate means the same object; two connections to one host and port may both be listed.
    if (std::find(sockList.begin(), sockList.end(), conn) != sockList.end()) {
        Logger::LogError("add duplicate socket");
        return;
    }
    sockList.push_back(conn);
    Rebuild();
}

void SockMgr::RemoveSock(const SockConn* conn) {
    auto it =
        std::find_if(sockList.begin(), sockList.end(), [conn](const auto& c) { return c.get() == conn; });
    if (it == sockList.end()) return;
    sockList.erase(it);
    Rebuild();
}

std::shared_ptr<SockConn> SockMgr::GetSock(std::string_view host, std::uint16_t port) const {
    const auto h = TrimSpace(host);
    for (const auto& c : *iteratorList)
        if (c->RemoteHost == h && c->RemotePort == port) return c;
    return nullptr;
}

} // namespace orn
