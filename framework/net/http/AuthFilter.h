#pragma once
// The signing filter: adds "ver", "stk", "ts", "nonce" and "sig" to every request so the server can verify
// it.
// - sig = URL-safe Base64 (no padding, 27 characters) of HMAC-SHA1 keyed with the secret's UTF-8 bytes over
//   "GET\n<uri>\n<sorted raw query text>" or "POST\n<uri>\n<body bytes>".
// - A request that already holds a reserved key, or has a method other than GET and POST, is never sent: it
//   is finished with -1 through the whole chain on the next Dispatch.
// - With an empty Secret every request is finished with -1 ("no signing secret configured") and never sent.
// - The secret and the user token are never logged.
// - Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "framework/net/http/HttpFilter.h"

namespace orn {

class AuthFilter : public HttpFilter {
public:
    static constexpr char padding = '=';
    static constexpr std::int64_t TICKS_TO_UNIX_SECONDS = 62135596800;

    AuthFilter() = default;
    AuthFilter(std::string version, std::string secret)
        : Version(std::move(version)), Secret(std::move(secret)) {}

    std::string Name() const override { return "AuthFilter"; }
    void OnRequest(const std::shared_ptr<HttpRequest>& req) override;

    std::string Version;
    std::string Secret;
    std::string SToken;

    // Seconds since 0001-01-01 UTC; the host's clock unless replaced.
    std::function<std::int64_t()> TimestampSource;
    // 32 lower-case hexadecimal digits; a fresh random GUID unless replaced.
    std::function<std::string()> NonceSource;

    std::string GenSig(const HttpRequest& req) const;
    std::string GenGetSig(const HttpRequest& req) const;
    std::string GenPostSig(const HttpRequest& req) const;
    std::string SigData(std::string_view bytes) const;

    static bool IsReservedKey(std::string_view key);
};

} // namespace orn
