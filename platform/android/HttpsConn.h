#pragma once
// HTTPS connection of the platform: one exchange per Request call, with certificate pinning per host.
// - Request runs on the calling thread (the HTTP worker); one HttpsConn per worker, its handle is reused.
// - Configuration (AddCertificate, EnableCertificates, AddHostToWhiteList) and Abort may be called from any
//   thread; configuration takes effect for the next exchange.
// - Peer and host-name checks are always on; SetUnsafeMode(true) is refused.
// - A host on the list trusts only the enabled certificates; other hosts use the system store.
// - Only http and https; redirects are never followed.
// - statusCode is 0 when an HTTP exchange completed (whatever its status) and -2 for any transport failure
//   (resolve, connect, TLS, time-out, reset, abort); statusMsg then holds the error text and the host only.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace eng {

struct HttpsResult {
    int statusCode = 0;
    int httpStatusCode = 0;
    std::string statusMsg;
    std::optional<std::vector<uint8_t>> body; // none when the body is empty
};

class HttpsConn {
public:
    static constexpr int STATUS_OK = 0;
    static constexpr int STATUS_TRANSPORT = -2;
    // A larger answer is cut off and reported as a transport failure.
    static constexpr std::size_t MAX_BODY_BYTES = 64u << 20;

    HttpsConn();
    ~HttpsConn();
    HttpsConn(const HttpsConn&) = delete;
    HttpsConn& operator=(const HttpsConn&) = delete;

    // The always-true flag of the interface is accepted and ignored. With gzip set the client announces
    // "Accept-Encoding: gzip" and returns decoded bytes; requests are never compressed.
    HttpsResult Request(const std::string& url, const std::string& method,
                        const std::optional<std::string>& bodyType,
                        const std::optional<std::vector<uint8_t>>& body, bool alwaysTrue, int timeoutMs,
                        bool gzip);

    // Queues one PEM certificate text for EnableCertificates.
    void AddCertificate(const std::vector<uint8_t>& pem);
    // Checks every queued text and makes the set the pinned store; non-zero when a text is not a PEM
    // certificate (the previous store stays then).
    int EnableCertificates();
    // A URL or host[:port]; that host then trusts only the pinned certificates.
    void AddHostToWhiteList(const std::string& host);
    bool GetUnsafeMode() const { return false; }
    // Refused: returns false and leaves checks on.
    bool SetUnsafeMode(bool on);

    void SetMaxBodyBytes(std::size_t n) { maxBody_.store(n); }

    // Ends the exchange in flight and every later one with -2. Safe from any thread.
    void Abort();
    bool Aborted() const { return aborted_.load(); }

    // Thread attach and detach of the platform's VM: nothing to do here.
    static int AttachCurrentThread() { return 0; }
    static int DetachCurrentThread() { return 0; }

    // host:port with the scheme's default port, lower-case; empty when the text has no host.
    static std::string HostKey(const std::string& urlOrHost);

private:
    struct Curl;
    std::unique_ptr<Curl> curl_;
    std::atomic<bool> aborted_{false};
    std::atomic<std::size_t> maxBody_{MAX_BODY_BYTES};

    mutable std::mutex cfgMu_;
    std::vector<std::string> pending_;
    std::string pinnedPem_;
    std::vector<std::string> hosts_;
};

} // namespace eng
