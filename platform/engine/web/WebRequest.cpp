/*
 * Carries out HTTP exchanges through libcurl's multi interface without blocking the frame, and
 * serves plain files and zip entries through the same request object. Send configures a transfer
 * and hands a raw request pointer to the host's WebPump; a poll then serves the local requests,
 * advances the network ones and calls Complete on those that ended. Request and pump point at each
 * other, so whichever goes first has to unhook the other. ReadBlocking bypasses the pump and runs
 * one transfer or local read to its end on the calling thread.
 */
#include "platform/engine/web/WebRequest.h"

#include <curl/curl.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <mutex>

#include "platform/engine/host/Host.h"
#include "platform/engine/text/Ascii.h"

namespace eng {
namespace {

// Shared by Send and ReadBlocking, so libcurl's global set-up runs once per process whichever path
// comes first.
std::once_flag g_curlInit;

// rfind with position 0 can match only at the very start, so a long string is not scanned.
bool StartsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

bool IsLocal(const std::string& url) {
    return StartsWith(url, "file://") || StartsWith(url, "jar:file://");
}

std::string Lower(std::string s) {
    return ToLowerAscii(std::move(s));
}

// Target of OnWrite. It borrows the vector, which has to outlive the transfer.
struct Sink {
    std::vector<std::uint8_t>* out = nullptr;
    std::size_t max = 0;
};

size_t OnWrite(char* data, size_t size, size_t n, void* user) {
    auto* sink = static_cast<Sink*>(user);
    // The limit is tested before the append, so a chunk is kept whole or not at all: with max 100
    // and 90 bytes held, a chunk of 20 is refused and the vector stays at 90.
    if (sink->out->size() + size * n > sink->max) return 0; // ends the transfer with a write error
    sink->out->insert(sink->out->end(), reinterpret_cast<std::uint8_t*>(data),
                      reinterpret_cast<std::uint8_t*>(data) + size * n);
    return size * n;
}

// Called by libcurl once per header line. The status line and the closing blank line normally hold
// no colon and are passed over. Names are stored in lower case to match GetResponseHeader, and a
// repeated header keeps its last value.
size_t OnHeader(char* data, size_t size, size_t n, void* user) {
    auto* out = static_cast<std::map<std::string, std::string>*>(user);
    std::string line(data, size * n);
    auto colon = line.find(':');
    if (colon != std::string::npos) {
        std::string value = line.substr(colon + 1);
        // For an empty value the search gives npos, and erasing up to npos is still valid.
        value.erase(0, value.find_first_not_of(" \t"));
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n'))
            value.pop_back();
        (*out)[Lower(line.substr(0, colon))] = value;
    }
    // Any other count would make libcurl fail the transfer, so ignored lines report their full
    // length too.
    return size * n;
}

// Reads file://<path> or jar:file://<zip>!/<entry>.
WebRequest::ReadResult ReadLocal(const std::string& url) {
    WebRequest::ReadResult r;
    if (StartsWith(url, "file://")) {
        // Drops the 7 characters of the scheme and nothing more, so three slashes leave an
        // absolute path. Percent escapes are not decoded.
        std::string path = url.substr(7);
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            r.error = "cannot open file: " + path;
            return r;
        }
        in.seekg(0, std::ios::end);
        // A failed tellg gives -1, which turns into the largest size_t and so ends in the size
        // check below instead of a huge resize.
        auto size = static_cast<std::size_t>(in.tellg());
        if (size > WebRequest::MAX_LOCAL_ENTRY_BYTES) {
            r.error = "file too large: " + path;
            return r;
        }
        in.seekg(0);
        r.bytes.resize(size);
        in.read(reinterpret_cast<char*>(r.bytes.data()), static_cast<std::streamsize>(size));
        // An empty file counts as success, with no bytes and status 200.
        r.ok = static_cast<bool>(in) || size == 0;
        if (!r.ok) r.error = "cannot read file: " + path;
        r.status = r.ok ? 200 : 0;
        return r;
    }
    std::string rest = url.substr(11); // after "jar:file://"
    // The first "!/" splits the url: /d/a.zip!/x/y.txt gives archive /d/a.zip and entry x/y.txt.
    // An archive path that itself holds "!/" cannot be addressed.
    auto bang = rest.find("!/");
    if (bang == std::string::npos) {
        r.error = "bad archive url";
        return r;
    }
    std::string archive = rest.substr(0, bang);
    std::string entry = rest.substr(bang + 2);
    int err = 0;
    zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &err);
    if (z == nullptr) {
        r.error = "cannot open archive: " + archive;
        return r;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    // The size is needed for both the limit and the buffer, so an entry whose size libzip does not
    // report is treated as not found.
    if (zip_stat(z, entry.c_str(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
        r.error = "entry not found: " + entry;
    } else if (st.size > WebRequest::MAX_LOCAL_ENTRY_BYTES) {
        r.error = "entry too large: " + entry;
    } else if (zip_file_t* f = zip_fopen(z, entry.c_str(), 0)) {
        r.bytes.resize(static_cast<std::size_t>(st.size));
        // An empty entry skips the read and passes the comparison below as 0 == 0.
        zip_int64_t got = r.bytes.empty() ? 0 : zip_fread(f, r.bytes.data(), r.bytes.size());
        zip_fclose(f);
        // A short read or the -1 of a failed one counts as failure, and the partly filled buffer
        // is dropped.
        if (got == static_cast<zip_int64_t>(r.bytes.size())) {
            r.ok = true;
            r.status = 200;
        } else {
            r.bytes.clear();
            r.error = "cannot read entry: " + entry;
        }
    } else {
        r.error = "cannot open entry: " + entry;
    }
    // Every branch after a successful zip_open falls through to here, so the archive is closed on
    // failures too.
    zip_close(z);
    return r;
}

} // namespace

// Owns what libcurl needs for one transfer. The handle refers to the header list without copying
// it, so the handle is cleaned up before the list is freed.
struct WebRequest::Easy {
    CURL* h = nullptr;
    Sink sink;
    curl_slist* headers = nullptr;
    curl_blob blob{};
    ~Easy() {
        if (h != nullptr) curl_easy_cleanup(h);
        curl_slist_free_all(headers);
    }
};

// Per-host state: the multi handle and the requests in flight, advanced in the clocks phase.
struct WebPump : HostExtensionBase {
    explicit WebPump(Host& host) {
        multi = curl_multi_init();
        host.AddPhaseHook(Phase::Clocks, [this] { Poll(); });
    }
    ~WebPump() override {
        // Detach clears each request's pump pointer, so a request that outlives the host does not
        // call Remove on a destroyed pump. It leaves the active list alone, which keeps this loop
        // valid.
        for (WebRequest* r : active)
            r->Detach();
        active.clear();
        if (multi != nullptr) curl_multi_cleanup(multi);
    }

    void Add(WebRequest* r) { active.push_back(r); }
    // Takes the easy handle out of the multi handle and forgets the request. The caller resets
    // pump_ itself, and easy_ must still exist here.
    void Remove(WebRequest* r) {
        if (r->easy_ && r->easy_->h && !r->local_) curl_multi_remove_handle(multi, r->easy_->h);
        active.erase(std::remove(active.begin(), active.end(), r), active.end());
    }

    void Poll() {
        // An idle host pays only for this test each frame.
        if (active.empty()) return;
        // Local sources first; they finish at this poll.
        std::vector<WebRequest*> locals;
        // Collected into a separate list first, because Remove erases from active and would break
        // a loop over it.
        for (WebRequest* r : active)
            if (r->local_) locals.push_back(r);
        for (WebRequest* r : locals) {
            Remove(r);
            r->pump_ = nullptr;
            r->ServeLocal();
        }
        int running = 0;
        // Moves the transfers on as far as they can go without waiting; the write, header and
        // progress callbacks run inside this call.
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            // The message names only the curl handle, so the request is found by comparing
            // handles.
            auto it = std::find_if(active.begin(), active.end(), [&](WebRequest* r) {
                return r->easy_ && r->easy_->h == msg->easy_handle;
            });
            if (it == active.end()) continue;
            WebRequest* r = *it;
            // Copied out before Remove, because removing the handle from the multi handle
            // invalidates msg.
            CURLcode code = msg->data.result;
            Remove(r);
            r->pump_ = nullptr;
            if (code == CURLE_OK) {
                curl_easy_getinfo(r->easy_->h, CURLINFO_RESPONSE_CODE, &r->status_);
                // An HTTP error is not a network error: a 404 completes with the text "HTTP/1.1
                // 404" and keeps its body, while a 302 completes with an empty error.
                r->Complete(false,
                            r->status_ >= 400 ? "HTTP/1.1 " + std::to_string(r->status_) : std::string());
            } else {
                std::string host = WebRequest::HostOf(r->url_);
                r->Complete(true,
                            std::string(curl_easy_strerror(code)) + (host.empty() ? "" : " (" + host + ")"));
            }
        }
    }

    CURLM* multi = nullptr;
    std::vector<WebRequest*> active;
};

namespace {

// A template because WebRequest::Progress is private and cannot be named by a free function; Send
// can name it and passes it as P.
template <typename P>
int OnProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow) {
    auto* p = static_cast<P*>(user);
    p->dlNow = dlNow;
    p->dlTotal = dlTotal;
    p->ulNow = ulNow;
    p->ulTotal = ulTotal;
    // A nonzero result would abort the transfer.
    return 0;
}

// Options shared by the polled and the blocking path. The body, the header list and the
// certificate data are referred to and not copied, so they must stay in place until the transfer
// ends.
void ConfigureEasy(CURL* h, const std::string& method, const std::string& url,
                   const std::vector<std::uint8_t>& body, curl_slist* headers, int timeoutSeconds,
                   curl_blob* ca) {
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (ca != nullptr) {
        // The file and directory stores are cleared first, so that the blob is the only source of
        // trust.
        curl_easy_setopt(h, CURLOPT_CAINFO, nullptr);
        curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
        curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, ca);
    }
    if (timeoutSeconds > 0) curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(timeoutSeconds));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    if (method == "GET") {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        // Without this, libcurl would wait for a body that a HEAD response does not carry.
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else {
        // PUT, DELETE and other methods only replace the verb. A body travels through the POST
        // fields, and a DELETE without one skips them.
        if (method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
        if (method == "POST" || method == "PUT" || !body.empty()) {
            // An empty vector may give a null pointer, and libcurl answers null POST fields by
            // asking a read callback for data. A valid pointer with size 0 sends an empty body
            // instead.
            static const std::uint8_t kNone = 0;
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.empty() ? &kNone : body.data());
        }
    }
}

} // namespace

WebRequest::WebRequest(std::string method, std::string url)
    : method_(std::move(method)), url_(std::move(url)) {}

WebRequest::~WebRequest() {
    // Runs before the members are destroyed, so Remove can still reach easy_.
    if (pump_ != nullptr) pump_->Remove(this);
}

std::shared_ptr<WebRequest> WebRequest::Get(const std::string& url) {
    return std::make_shared<WebRequest>("GET", url);
}

std::shared_ptr<WebRequest> WebRequest::Post(const std::string& url, std::vector<std::uint8_t> body,
                                             const std::string& contentType) {
    auto r = std::make_shared<WebRequest>("POST", url);
    r->SetBody(std::move(body));
    if (!contentType.empty()) r->SetRequestHeader("Content-Type", contentType);
    return r;
}

std::shared_ptr<WebRequest> WebRequest::Put(const std::string& url, std::vector<std::uint8_t> body) {
    auto r = std::make_shared<WebRequest>("PUT", url);
    r->SetBody(std::move(body));
    return r;
}

std::shared_ptr<WebRequest> WebRequest::Delete(const std::string& url) {
    return std::make_shared<WebRequest>("DELETE", url);
}

std::shared_ptr<WebRequest> WebRequest::Head(const std::string& url) {
    return std::make_shared<WebRequest>("HEAD", url);
}

void WebRequest::SetRequestHeader(const std::string& name, const std::string& value) {
    headers_[name] = value;
}

std::string WebRequest::HostOf(const std::string& url) {
    // Gives "" for local sources and for text without "://". With u:p@box:81/a after the scheme,
    // the search stops at the slash and the cut at '@' leaves box:81, port included.
    if (IsLocal(url)) return {};
    auto start = url.find("://");
    if (start == std::string::npos) return {};
    start += 3;
    auto end = url.find_first_of("/?#", start);
    std::string host = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    auto at = host.rfind('@'); // never echo credentials
    return at == std::string::npos ? host : host.substr(at + 1);
}

bool WebRequest::Send() {
    // One request is one exchange: a second call returns false and leaves the state of the first
    // untouched.
    if (sent_) return false;
    sent_ = true;
    Host* host = Host::CurrentOrNull();
    if (host == nullptr) {
        Complete(true, "no host");
        return false;
    }
    WebPump& pump = host->Extension<WebPump>();
    if (IsLocal(url_)) {
        // No file is touched here; ServeLocal reads it at the next poll, so a missing file shows
        // up as an error then and not as a false result now.
        local_ = true;
        pump_ = &pump;
        pump.Add(this);
        return true;
    }
    std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    easy_ = std::make_unique<Easy>();
    easy_->h = curl_easy_init();
    if (easy_->h == nullptr || pump.multi == nullptr) {
        Complete(true, "no transport handle");
        return false;
    }
    // An empty "Expect:" stops libcurl from announcing large bodies with 100-continue and waiting
    // for the answer.
    easy_->headers = curl_slist_append(easy_->headers, "Expect:");
    for (const auto& [k, v] : headers_)
        easy_->headers = curl_slist_append(easy_->headers, (k + ": " + v).c_str());
    curl_blob* ca = nullptr;
    if (!caPem_.empty()) {
        easy_->blob.data = caPem_.data();
        easy_->blob.len = caPem_.size();
        // NOCOPY leaves the PEM text in caPem_, which therefore must not change while the transfer
        // runs.
        easy_->blob.flags = CURL_BLOB_NOCOPY;
        ca = &easy_->blob;
    }
    ConfigureEasy(easy_->h, method_, url_, body_, easy_->headers, timeout, ca);
    if (connectTimeout > 0)
        curl_easy_setopt(easy_->h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(connectTimeout));
    if (lowSpeedTime > 0) {
        curl_easy_setopt(easy_->h, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(lowSpeedLimit));
        curl_easy_setopt(easy_->h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(lowSpeedTime));
    }
    curl_easy_setopt(easy_->h, CURLOPT_WRITEFUNCTION, &OnWrite);
    // The sink lives in easy_ and not on the stack, since OnWrite uses it in later frames.
    easy_->sink = Sink{&received_, maxBytes};
    curl_easy_setopt(easy_->h, CURLOPT_WRITEDATA, &easy_->sink);
    curl_easy_setopt(easy_->h, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(easy_->h, CURLOPT_HEADERDATA, &responseHeaders_);
    // Progress reporting is off by default in libcurl; without this line OnProgress would not be
    // called.
    curl_easy_setopt(easy_->h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy_->h, CURLOPT_XFERINFOFUNCTION, &OnProgress<Progress>);
    curl_easy_setopt(easy_->h, CURLOPT_XFERINFODATA, &progress_);
    if (curl_multi_add_handle(pump.multi, easy_->h) != CURLM_OK) {
        Complete(true, "cannot start request");
        return false;
    }
    // Set only after the multi handle accepted the transfer, so a request that failed to start
    // does not try to leave a pump it never joined.
    pump_ = &pump;
    pump.Add(this);
    return true;
}

void WebRequest::Abort() {
    // A finished request keeps its result; aborting it changes nothing.
    if (done_) return;
    if (pump_ != nullptr) {
        pump_->Remove(this);
        pump_ = nullptr;
    }
    Complete(true, "Request aborted");
}

void WebRequest::Detach() {
    pump_ = nullptr;
    if (!done_) Complete(true, "host shut down");
}

// The one place where a request becomes done. A network error drops partial bytes and the status,
// so callers do not see half a download; an HTTP error passes networkError as false and keeps
// both.
void WebRequest::Complete(bool networkError, std::string error) {
    done_ = true;
    networkError_ = networkError;
    error_ = std::move(error);
    if (networkError) {
        received_.clear();
        status_ = 0;
    }
}

void WebRequest::ServeLocal() {
    ReadResult r = ReadLocal(url_);
    received_ = std::move(r.bytes);
    status_ = r.ok ? 200 : 0;
    progress_.dlNow = progress_.dlTotal = static_cast<std::int64_t>(received_.size());
    Complete(!r.ok, r.error);
}

float WebRequest::downloadProgress() const {
    if (done_) return 1.0f;
    // The total stays 0 while the server has not given a length, so progress reads 0 until the
    // request is done and then jumps to 1. A failed request also reads 1.
    if (progress_.dlTotal <= 0) return 0.0f;
    return std::min(1.0f, static_cast<float>(progress_.dlNow) / static_cast<float>(progress_.dlTotal));
}

float WebRequest::uploadProgress() const {
    if (done_) return 1.0f;
    if (progress_.ulTotal <= 0) return 0.0f;
    return std::min(1.0f, static_cast<float>(progress_.ulNow) / static_cast<float>(progress_.ulTotal));
}

std::string WebRequest::GetResponseHeader(const std::string& name) const {
    auto it = responseHeaders_.find(Lower(name));
    return it == responseHeaders_.end() ? std::string() : it->second;
}

WebRequest::ReadResult WebRequest::ReadBlocking(const std::string& url, int timeoutSeconds) {
    if (IsLocal(url)) return ReadLocal(url);
    ReadResult r;
    std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* h = curl_easy_init();
    if (h == nullptr) {
        r.error = "no transport handle";
        return r;
    }
    curl_slist* headers = curl_slist_append(nullptr, "Expect:");
    ConfigureEasy(h, "GET", url, {}, headers, timeoutSeconds, nullptr);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnWrite);
    Sink sink{&r.bytes, MAX_DOWNLOAD_BYTES};
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    CURLcode code = curl_easy_perform(h);
    if (code == CURLE_OK) {
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &r.status);
        // Stricter than the polled path: anything outside 200 to 299, an unfollowed redirect
        // included, is a failure and loses its body.
        r.ok = r.status >= 200 && r.status < 300;
        if (!r.ok) {
            r.error = "HTTP/1.1 " + std::to_string(r.status);
            r.bytes.clear();
        }
    } else {
        std::string host = HostOf(url);
        r.error = std::string(curl_easy_strerror(code)) + (host.empty() ? "" : " (" + host + ")");
        r.bytes.clear();
    }
    // Reached after success and failure alike, so both the list and the handle are released.
    curl_slist_free_all(headers);
    curl_easy_cleanup(h);
    return r;
}

} // namespace eng
