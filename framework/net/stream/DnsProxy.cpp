/*
 * Turns host names into socket addresses and keeps one address per host in a process-wide
 * registry. Candidates answers from the cache or through Lookup, which runs the injected resolver
 * or the system one; callers report back with Remember or Forget. The cache and the resolver are
 * read and written under one lock and copied out, so no reference to a cached entry leaves it.
 */
#include "framework/net/stream/DnsProxy.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "framework/core/log/Logger.h"

namespace orn {

namespace {

std::vector<SockAddr> SystemResolve(const std::string& host, std::string& failure) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type the system may list the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &res);
    std::vector<SockAddr> out;
    if (rc != 0) {
        failure = gai_strerror(rc);
        return out;
    }
    for (addrinfo* p = res; p; p = p->ai_next) {
        // The length check keeps the copy below inside the storage.
        if ((p->ai_family != AF_INET && p->ai_family != AF_INET6) || p->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        SockAddr a;
        std::memcpy(&a.storage, p->ai_addr, p->ai_addrlen);
        a.len = p->ai_addrlen;
        out.push_back(a);
    }
    freeaddrinfo(res);
    return out;
}

struct Registry {
    std::mutex lock;
    std::unordered_map<std::string, SockAddr> cache;
    DnsProxy::Resolver resolver;
};

// Never destroyed: a connect thread still resolving at process exit may reach it after static destruction.
Registry& Reg() {
    static Registry* r = new Registry;
    return *r;
}

} // namespace

SockAddr SockAddr::WithPort(std::uint16_t port) const {
    SockAddr a = *this;
    if (Family() == AF_INET)
        reinterpret_cast<sockaddr_in*>(&a.storage)->sin_port = htons(port);
    else if (Family() == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(&a.storage)->sin6_port = htons(port);
    return a;
}

std::string SockAddr::IpText() const {
    char buf[INET6_ADDRSTRLEN] = {};
    if (Family() == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&storage)->sin_addr, buf, sizeof buf);
    else if (Family() == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_addr, buf, sizeof buf);
    return buf;
}

bool SockAddr::SameIp(const SockAddr& other) const {
    // Comparing text leaves out the port and the IPv6 scope; two unset addresses count as equal.
    return Family() == other.Family() && IpText() == other.IpText();
}

std::optional<SockAddr> SockAddr::FromIp(const std::string& ip, std::uint16_t port) {
    SockAddr a;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&a.storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&a.storage);
    if (inet_pton(AF_INET, ip.c_str(), &v4->sin_addr) == 1) {
        // The family is set only after a successful parse; WithPort needs it to find the port
        // field.
        v4->sin_family = AF_INET;
        a.len = sizeof(sockaddr_in);
    } else if (inet_pton(AF_INET6, ip.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        a.len = sizeof(sockaddr_in6);
    } else {
        return std::nullopt;
    }
    return a.WithPort(port);
}

std::vector<SockAddr> DnsProxy::Lookup(const std::string& host) {
    Resolver resolver;
    {
        std::lock_guard g(Reg().lock);
        // Copied so that the call runs without the lock: a slow lookup does not hold up other
        // threads, and SetResolver can replace the original meanwhile.
        resolver = Reg().resolver;
    }
    std::string failure;
    std::vector<SockAddr> out;
    try {
        out = resolver ? resolver(host, failure) : SystemResolve(host, failure);
    } catch (const std::exception& ex) {
        failure = ex.what();
        // A standard exception from the resolver counts as a failed lookup and does not reach the
        // caller.
        out.clear();
    }
    if (out.empty()) Logger::LogError("lookup dns failed:{0}", host);
    return out;
}

std::optional<SockAddr> DnsProxy::Cached(const std::string& host) {
    std::lock_guard g(Reg().lock);
    auto it = Reg().cache.find(host);
    if (it == Reg().cache.end()) return std::nullopt;
    return it->second;
}

std::vector<SockAddr> DnsProxy::Candidates(const std::string& host) {
    if (auto c = Cached(host)) return {*c};
    auto all = Lookup(host);
    // The stable form keeps the resolver's order within each group: v4 A, v6 B, v4 C, v6 D becomes
    // B, D, A, C.
    std::stable_partition(all.begin(), all.end(), [](const SockAddr& a) { return a.Family() == AF_INET6; });
    return all;
}

std::optional<SockAddr> DnsProxy::GetAddr(const std::string& host) {
    auto all = Candidates(host);
    if (all.empty()) return std::nullopt;
    // Cached before anything has connected to it, so a caller whose connection fails must call
    // Forget to get a fresh lookup.
    Remember(host, all.front());
    return all.front();
}

void DnsProxy::Remember(const std::string& host, const SockAddr& addr) {
    std::lock_guard g(Reg().lock);
    // Port 0 lets one entry serve every port of the host; the connect code sets its own.
    Reg().cache[host] = addr.WithPort(0);
}

void DnsProxy::Forget(const std::string& host) {
    std::lock_guard g(Reg().lock);
    Reg().cache.erase(host);
}

// Does not touch the cache, so Candidates keeps giving remembered addresses without asking the new
// resolver.
void DnsProxy::SetResolver(Resolver resolver) {
    std::lock_guard g(Reg().lock);
    Reg().resolver = std::move(resolver);
}

void DnsProxy::ClearCache() {
    std::lock_guard g(Reg().lock);
    Reg().cache.clear();
}

} // namespace orn
