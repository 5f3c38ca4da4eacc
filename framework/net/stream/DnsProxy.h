#pragma once
// Resolves host names for the connect threads and remembers, per host, the address that last connected.
// - Thread-safe: one lock guards the cache; the resolver runs outside it.
// - Candidates() gives the cached address alone when there is one, else every resolved address, IPv6 first.
// - The connect thread caches the address that connected (Remember) and drops a cached one that failed
//   (Forget), so a stale entry is resolved again.
// - The resolver is injectable for tests; the default one asks the system.
#include <sys/socket.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orn {

struct SockAddr {
    sockaddr_storage storage{};
    socklen_t len = 0;

    int Family() const { return storage.ss_family; }
    // The same address with the port set (network order handled here).
    SockAddr WithPort(std::uint16_t port) const;
    // "127.0.0.1" or "::1".
    std::string IpText() const;
    bool SameIp(const SockAddr& other) const;
    static std::optional<SockAddr> FromIp(const std::string& ip, std::uint16_t port = 0);
};

class DnsProxy {
public:
    // All addresses of the host (any port); empty with a failure text when it cannot be resolved.
    using Resolver = std::function<std::vector<SockAddr>(const std::string& host, std::string& failure)>;

    // The cached address, or the first IPv6 address of a fresh lookup (else the first), which is cached.
    static std::optional<SockAddr> GetAddr(const std::string& host);
    static std::vector<SockAddr> Candidates(const std::string& host);
    // The resolver's answer; a failure logs "lookup dns failed:" and the host.
    static std::vector<SockAddr> Lookup(const std::string& host);
    static std::optional<SockAddr> Cached(const std::string& host);
    static void Remember(const std::string& host, const SockAddr& addr);
    static void Forget(const std::string& host);

    // Null restores the system resolver. Tests also empty the cache.
    static void SetResolver(Resolver resolver);
    static void ClearCache();
};

} // namespace orn
