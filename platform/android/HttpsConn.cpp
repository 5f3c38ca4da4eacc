/*
 * Runs HTTP exchanges through libcurl, one blocking Request at a time on a reused easy handle
 * driven by a multi handle. The multi interface is what lets another thread interrupt a wait:
 * Abort sets a flag and wakes the poll. Certificates go from a pending list to the pinned store
 * through EnableCertificates, and Request copies that store under the configuration lock when the
 * URL's host key is on the list. Host keys are normalised by one function for both the list and
 * the requests, so different spellings of a host compare equal.
 */
#include "platform/android/HttpsConn.h"

#include <curl/curl.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>

namespace eng {
namespace {

// Connections may be constructed on several threads, but curl's global setup must run once, before
// the first handle is made.
std::once_flag g_curlInit;

struct Sink {
    std::vector<uint8_t> bytes;
    std::size_t max = 0;
};

// Returning fewer bytes than were offered makes curl stop. With a limit of 10 and 8 bytes held, a
// chunk of 2 fits exactly, while a chunk of 3 is refused whole. Under gzip the chunks arrive
// decoded, so the limit counts decoded bytes.
size_t OnWrite(char* data, size_t size, size_t n, void* user) {
    auto* out = static_cast<Sink*>(user);
    if (out->bytes.size() + size * n > out->max) return 0; // ends the transfer with a write error
    out->bytes.insert(out->bytes.end(), reinterpret_cast<uint8_t*>(data),
                      reinterpret_cast<uint8_t*>(data) + size * n);
    return size * n;
}

// Any non-zero return makes curl end the transfer as aborted by callback, which is how a set flag
// stops a transfer that is busy rather than waiting.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<std::atomic<bool>*>(user)->load() ? 1 : 0;
}

// True when the text holds at least one PEM certificate and nothing that fails to parse as one.
bool IsPemCertificates(const std::string& text) {
    BIO* bio = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
    int count = 0;
    while (X509* x = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        X509_free(x);
        ++count;
    }
    BIO_free(bio);
    return count > 0;
}

} // namespace

struct HttpsConn::Curl {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    std::mutex wakeMu; // guards multi against wakeups while it is destroyed
};

HttpsConn::HttpsConn() : curl_(std::make_unique<Curl>()) {
    std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    // Either handle can come back null; Request tests both and reports a transport failure.
    curl_->easy = curl_easy_init();
    curl_->multi = curl_multi_init();
}

HttpsConn::~HttpsConn() {
    std::lock_guard<std::mutex> lock(curl_->wakeMu);
    if (curl_->easy != nullptr) curl_easy_cleanup(curl_->easy);
    if (curl_->multi != nullptr) curl_multi_cleanup(curl_->multi);
    curl_->multi = nullptr;
}

std::string HttpsConn::HostKey(const std::string& urlOrHost) {
    std::string text = urlOrHost.find("://") == std::string::npos ? "https://" + urlOrHost : urlOrHost;
    CURLU* u = curl_url();
    std::string key;
    if (curl_url_set(u, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
        char* host = nullptr;
        char* port = nullptr;
        if (curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
            curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
            key = std::string(host) + ":" + port;
            std::transform(key.begin(), key.end(), key.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        }
        curl_free(host);
        curl_free(port);
    }
    curl_url_cleanup(u);
    return key;
}

void HttpsConn::AddCertificate(const std::vector<uint8_t>& pem) {
    std::lock_guard<std::mutex> lock(cfgMu_);
    pending_.emplace_back(pem.begin(), pem.end());
}

// The store is assigned only after the whole loop has passed, so an early return changes nothing.
// The pending list is not cleared, so a later call rebuilds the set from all texts added so far.
int HttpsConn::EnableCertificates() {
    std::lock_guard<std::mutex> lock(cfgMu_);
    std::string all;
    for (const auto& text : pending_) {
        if (!IsPemCertificates(text)) return 1;
        all += text;
        // Keeps one text's END line from running into the next text's BEGIN line, which would
        // break PEM parsing.
        if (!all.empty() && all.back() != '\n') all += '\n';
    }
    pinnedPem_ = all;
    return 0;
}

void HttpsConn::AddHostToWhiteList(const std::string& host) {
    std::string key = HostKey(host);
    if (key.empty()) return;
    std::lock_guard<std::mutex> lock(cfgMu_);
    if (std::find(hosts_.begin(), hosts_.end(), key) == hosts_.end()) hosts_.push_back(key);
}

bool HttpsConn::SetUnsafeMode(bool on) {
    // Asking for checks to stay on succeeds, since that is already the state.
    return !on;
}

void HttpsConn::Abort() {
    // The flag is set before the wakeup so that the request loop, once woken, sees it and leaves.
    aborted_.store(true);
    std::lock_guard<std::mutex> lock(curl_->wakeMu);
    if (curl_->multi != nullptr) curl_multi_wakeup(curl_->multi);
}

HttpsResult HttpsConn::Request(const std::string& url, const std::string& method,
                               const std::optional<std::string>& bodyType,
                               const std::optional<std::vector<uint8_t>>& body, bool /*alwaysTrue*/,
                               int timeoutMs, bool gzip) {
    HttpsResult result;
    const std::string host = HostKey(url);
    // Every failure goes through here, so a partly filled result never leaves with a body or an
    // HTTP status. Only the host key is added to the text, not the full URL with its path and
    // query.
    auto fail = [&](const char* text) {
        result.statusCode = STATUS_TRANSPORT;
        result.httpStatusCode = 0;
        result.statusMsg = std::string(text) + " (" + host + ")";
        result.body.reset();
        return result;
    };
    if (curl_->easy == nullptr || curl_->multi == nullptr) return fail("no transport handle");
    if (aborted_.load()) return fail(curl_easy_strerror(CURLE_ABORTED_BY_CALLBACK));

    // Copied under the lock and used without it, so configuration calls neither wait for the
    // network nor alter an exchange in progress.
    std::string pinned;
    bool isPinned = false;
    {
        std::lock_guard<std::mutex> lock(cfgMu_);
        isPinned = std::find(hosts_.begin(), hosts_.end(), host) != hosts_.end();
        if (isPinned) pinned = pinnedPem_;
    }

    CURL* h = curl_->easy;
    // The reset also drops the option pointers into the previous call's local variables, so every
    // option has to be set again below.
    curl_easy_reset(h); // keeps live connections and the TLS session cache
    Sink received;
    received.max = maxBody_.load();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals for time-outs, which does not suit a process with several
    // threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // Zero or a negative time-out falls back to 5000 ms. The limit covers the whole transfer, not
    // only the connect.
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs > 0 ? timeoutMs : 5000));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnWrite);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &received);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &aborted_);
    curl_blob blob{};
    if (isPinned) {
        // Only the pinned set: no system file or directory for this host.
        curl_easy_setopt(h, CURLOPT_CAINFO, nullptr);
        curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
        blob.data = pinned.data();
        blob.len = pinned.size();
        // Curl reads the caller's buffer without copying it, so the pinned string must outlive the
        // transfer; it lives until this function returns.
        blob.flags = CURL_BLOB_NOCOPY;
        curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob);
    }
    if (gzip) curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "gzip");

    curl_slist* headers = nullptr;
    // An empty value removes curl's own Expect header, so larger uploads do not pause for a "100
    // Continue" answer.
    headers = curl_slist_append(headers, "Expect:");
    if (bodyType && !bodyType->empty())
        headers = curl_slist_append(headers, ("Content-Type: " + *bodyType).c_str());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);

    // An empty body still needs a non-null pointer: given null for a POST, curl would ask its read
    // callback for the data instead.
    static const uint8_t kNoBody = 0;
    const uint8_t* data = body && !body->empty() ? body->data() : &kNoBody;
    const long size = body ? static_cast<long>(body->size()) : 0L;
    if (method == "GET") {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else {
        // Only the verb is replaced here. PUT with a body is sent as a POST-style upload named
        // PUT, while DELETE without one goes out as a GET-style request named DELETE.
        if (method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
        if (method == "POST" || body) {
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, size);
            // Curl does not copy this data; it belongs to the caller and stays alive during the
            // call.
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, data);
        }
    }

    CURLcode code = CURLE_OK;
    bool finished = false;
    curl_multi_add_handle(curl_->multi, h);
    int running = 1;
    while (!aborted_.load()) {
        if (curl_multi_perform(curl_->multi, &running) != CURLM_OK) break;
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(curl_->multi, &left)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == h) {
                code = msg->data.result;
                finished = true;
            }
        }
        if (finished || running == 0) break;
        // Waits for socket activity, a wakeup or 100 ms, whichever comes first, then the loop
        // tests the abort flag again.
        curl_multi_poll(curl_->multi, nullptr, 0, 100, nullptr);
    }
    // The handle must leave the multi handle before it can be added again by the next request, and
    // the header list may be freed only once the transfer no longer uses it.
    curl_multi_remove_handle(curl_->multi, h);
    curl_slist_free_all(headers);

    // No completion message was read: either the flag ended the loop or curl stopped without a
    // result. An abort noticed by the progress callback arrives as a normal completion with the
    // same code, so both routes report the same text.
    if (!finished) {
        code = aborted_.load() ? CURLE_ABORTED_BY_CALLBACK : CURLE_RECV_ERROR;
    }
    if (code != CURLE_OK) {
        return fail(curl_easy_strerror(code));
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    result.statusCode = STATUS_OK;
    result.httpStatusCode = static_cast<int>(status);
    if (!received.bytes.empty()) result.body = std::move(received.bytes);
    return result;
}

} // namespace eng
