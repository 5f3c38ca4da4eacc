#pragma once
// The engine's web request: one HTTP(S) exchange, or a local read of file:// and jar:file://<zip>!/<entry>
// sources, advanced once per frame by the current host and read through its result fields.
// - Main thread only. Send() needs a current host; the exchange is polled in the host's clocks phase through
//   the HTTP library's non-blocking interface, so results show in the frame's Update at the earliest.
// - Local sources are served at the next poll.
// - TLS peer and host verification are always on: the system store, or only the certificates given to
//   SetCaCertificates. Redirects are not followed; only http, https, file and jar:file.
// - Error texts carry the host at most, never the query.
// - A request that is dropped, or whose host goes, is aborted; a finished one keeps its results.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace eng {

struct WebPump;

class WebRequest {
public:
    static constexpr std::size_t MAX_LOCAL_ENTRY_BYTES = 64u << 20;
    // A larger download is cut off and reported as a network error.
    static constexpr std::size_t MAX_DOWNLOAD_BYTES = 512u << 20;

    WebRequest(std::string method, std::string url);
    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    static std::shared_ptr<WebRequest> Get(const std::string& url);
    static std::shared_ptr<WebRequest> Post(const std::string& url, std::vector<std::uint8_t> body,
                                            const std::string& contentType = "application/octet-stream");
    static std::shared_ptr<WebRequest> Put(const std::string& url, std::vector<std::uint8_t> body);
    static std::shared_ptr<WebRequest> Delete(const std::string& url);
    static std::shared_ptr<WebRequest> Head(const std::string& url);

    void SetRequestHeader(const std::string& name, const std::string& value);
    void SetBody(std::vector<std::uint8_t> body) { body_ = std::move(body); }
    // PEM text of the only certificates to trust for this request.
    void SetCaCertificates(std::string pem) { caPem_ = std::move(pem); }
    int timeout = 0; // seconds, 0 = none
    int connectTimeout = 0; // seconds, 0 = the HTTP library's own
    // Slower than lowSpeedLimit bytes/s for lowSpeedTime seconds: a network error (0 = no such limit).
    int lowSpeedTime = 0;
    int lowSpeedLimit = 1;
    std::size_t maxBytes = MAX_DOWNLOAD_BYTES;

    // Starts the exchange; false (and done with an error) when it cannot start.
    bool Send();
    void Abort();

    const std::string& method() const { return method_; }
    const std::string& url() const { return url_; }
    bool isDone() const { return done_; }
    bool isNetworkError() const { return networkError_; }
    bool isHttpError() const { return done_ && !networkError_ && status_ >= 400; }
    const std::string& error() const { return error_; }
    long responseCode() const { return status_; }
    const std::vector<std::uint8_t>& downloadedBytes() const { return received_; }
    float downloadProgress() const;
    float uploadProgress() const;
    std::uint64_t downloadedBytesCount() const { return received_.size(); }
    std::string GetResponseHeader(const std::string& name) const;

    // A blocking read of a "://" source for start-up: file://, jar:file://<zip>!/<entry>, http(s).
    struct ReadResult {
        bool ok = false;
        long status = 0;
        std::vector<std::uint8_t> bytes;
        std::string error;
    };
    static ReadResult ReadBlocking(const std::string& url, int timeoutSeconds = 30);

    // Host part of a URL for error texts ("" for local sources).
    static std::string HostOf(const std::string& url);

private:
    friend struct WebPump;
    struct Easy;
    void Complete(bool networkError, std::string error);
    void ServeLocal();
    void Detach();

    std::string method_;
    std::string url_;
    std::vector<std::uint8_t> body_;
    std::map<std::string, std::string> headers_;
    std::string caPem_;
    std::unique_ptr<Easy> easy_;
    WebPump* pump_ = nullptr;
    bool local_ = false;
    bool sent_ = false;
    bool done_ = false;
    bool networkError_ = false;
    long status_ = 0;
    std::string error_;
    std::vector<std::uint8_t> received_;
    std::map<std::string, std::string> responseHeaders_;
    struct Progress {
        std::int64_t dlNow = 0, dlTotal = 0, ulNow = 0, ulTotal = 0;
    };
    Progress progress_;
};

} // namespace eng
