/*
 * Signs each request on its way out, editing the request's query map in place before passing it
 * on. OnRequest first turns away what it cannot sign, then adds the reserved keys; GenSig picks
 * the text by method and SigData hashes it. The signature goes in last, because for a GET it
 * covers the whole query map as it stands at that moment. The added keys stay in the map, so a
 * request object sent through again with them is refused.
 */
#include "framework/net/http/AuthFilter.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "framework/core/serial/EncodingUtil.h"
#include "framework/core/log/Logger.h"
#include "framework/core/sys/SysUtil.h"
#include "framework/net/http/HttpRouter.h"
#include "platform/engine/time/Clock.h"

namespace orn {
namespace {

const char* const kReserved[] = {"ver", "ts", "stk", "sig", "nonce"};

std::int64_t HostTimestamp() {
    // Integer division drops the fraction, leaving whole seconds.
    return eng::DateTime::UtcNow().ticks / eng::TICKS_PER_SECOND;
}

} // namespace

bool AuthFilter::IsReservedKey(std::string_view key) {
    for (const char* k : kReserved)
        if (key == k) return true;
    return false;
}

void AuthFilter::OnRequest(const std::shared_ptr<HttpRequest>& req) {
    if (!req->Queries) req->Queries = std::make_shared<HttpQueries>();
    HttpQueries& q = *req->Queries;
    // Must run before this filter adds its own keys, which would otherwise trip the check.
    for (const char* k : kReserved) {
        if (q.contains(std::string_view(k))) {
            Logger::LogError("invalid request query params");
            if (Owner != nullptr) Owner->Finish(req, -1);
            return;
        }
    }
    if (Secret.empty()) {
        // An unsigned request would only be refused by the server: it is never sent.
        Logger::LogError("no signing secret configured");
        if (Owner != nullptr) Owner->Finish(req, -1);
        return;
    }
    // The comparison is case-sensitive, so "get" ends here too.
    if (req->Method != "GET" && req->Method != "POST") {
        // Never sent unsigned.
        Logger::LogError("unsupport method:{0}", req->Method);
        if (Owner != nullptr) Owner->Finish(req, -1);
        return;
    }
    if (!Version.empty()) q.insert_or_assign(std::string("ver"), std::optional<std::string>(Version));
    if (!SToken.empty()) q.insert_or_assign(std::string("stk"), std::optional<std::string>(SToken));
    std::int64_t ts = TimestampSource ? TimestampSource() : HostTimestamp();
    q.insert_or_assign(std::string("ts"), std::optional<std::string>(std::to_string(ts)));
    q.insert_or_assign(std::string("nonce"),
                       std::optional<std::string>(NonceSource ? NonceSource() : SysUtil::CreateGUID()));
    q.insert_or_assign(std::string("sig"), std::optional<std::string>(GenSig(*req)));
    NextRequest(req);
}

std::string AuthFilter::GenSig(const HttpRequest& req) const {
    if (req.Method == "GET") return GenGetSig(req);
    if (req.Method == "POST") return GenPostSig(req);
    Logger::LogError("unsupport method:{0}", req.Method);
    return {};
}

std::string AuthFilter::GenGetSig(const HttpRequest& req) const {
    std::string text = "GET\n" + req.Uri + "\n" + req.EncodeQueries();
    return SigData(text);
}

std::string AuthFilter::GenPostSig(const HttpRequest& req) const {
    std::string text = "POST\n" + req.Uri + "\n";
    const auto& body = req.Serialize();
    // Without a body the signed text simply ends after the uri's newline.
    if (body) text.append(reinterpret_cast<const char*>(body->data()), body->size());
    return SigData(text);
}

std::string AuthFilter::SigData(std::string_view bytes) const {
    // SHA-1 fills 20 bytes of this buffer, which Base64 turns into 28 characters ending in one
    // '=', so 27 remain after the stripping below.
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha1(), Secret.data(), static_cast<int>(Secret.size()),
         reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), md, &len);
    std::string sig = EncodingUtil::ToBase64String(std::span<const std::uint8_t>(md, len));
    // '+' and '/' have their own meaning in URLs, so "a+b/" becomes "a-b_".
    for (char& c : sig) {
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    while (!sig.empty() && sig.back() == padding)
        sig.pop_back();
    return sig;
}

} // namespace orn
