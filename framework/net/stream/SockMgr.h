#pragma once
// Dispatches every connecting or connected socket connection once per frame, on the main thread.
// - Update walks a snapshot, so handlers may add or remove connections while it runs; the snapshot is rebuilt
//   only when the set changes.
// - Shutdown closes every connection; it never waits for a connect thread (one may sit in the resolver).
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "framework/core/app/AppSlots.h"

namespace orn {

class SockConn;

class SockMgr : public IManagerSlot {
public:
    SockMgr();
    ~SockMgr() override;

    void Start() override {}
    void Update() override;
    void Shutdown() override;

    void AddSock(const std::shared_ptr<SockConn>& conn);
    void RemoveSock(const SockConn* conn);
    // Host compared with surrounding white space removed.
    std::shared_ptr<SockConn> GetSock(std::string_view host, std::uint16_t port) const;
    const std::vector<std::shared_ptr<SockConn>>& Socks() const { return sockList; }

private:
    using List = std::vector<std::shared_ptr<SockConn>>;
    void Rebuild();

    List sockList;
    std::shared_ptr<const List> iteratorList;
};

} // namespace orn
