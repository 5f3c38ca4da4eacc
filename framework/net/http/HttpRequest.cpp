/*
 * Fills a request's body and turns its fields into text: the address to send, the same address for
 * logs, and the raw query string. Both query forms take their pairs from one sorted walk, so they
 * agree on which pairs appear and in what order, and differ in escaping and in the hidden value.
 * Nothing is cached, so a query added later shows in the next result.
 */
#include "framework/net/http/HttpRequest.h"

#include <google/protobuf/message.h>
#include <nlohmann/json.hpp>

#include <algorithm>

#include "framework/core/log/TextUtil.h"
#include "framework/core/serial/ProtoBufUtil.h"

namespace orn {
namespace {

std::string_view TrimSlashes(std::string_view s) {
    return Trim(s, "/");
}

bool Unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

} // namespace

std::string HttpRequest::NormaliazeUri(std::string_view uri) {
    return "/" + std::string(TrimSlashes(uri));
}

// Host and path are trimmed before the one joining slash is added, so "host/" and "/v1" meet as
// "host/v1".
std::string HttpRequest::CombineUrl(std::string_view scheme, std::string_view host, std::string_view uri) {
    std::string out(scheme);
    out += "://";
    out += TrimSlashes(host);
    out += "/";
    out += TrimSlashes(uri);
    return out;
}

std::string HttpRequest::EscapeQueryText(std::string_view text) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Bytes are read as unsigned so that c >> 4 stays within 0 to 15: 0xE9 gives indexes 14 and 9,
    // hence "%E9", where a signed char could give a negative index.
    for (unsigned char c : text) {
        if (Unreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

namespace {

// Pairs in ordinal key order; empty values are left out, absent ones written with nothing after "=".
template <typename Fn> void ForEachSortedPair(const HttpQueries& q, Fn fn) {
    // Pointers are sorted, so the dictionary keeps its insertion order and no string is copied; fn
    // must not change q meanwhile.
    std::vector<const HttpQueries::value_type*> sorted;
    sorted.reserve(q.size());
    for (const auto& e : q)
        sorted.push_back(&e);
    std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->first < b->first; });
    for (const auto* e : sorted) {
        if (e->second && e->second->empty()) continue;
        fn(e->first, e->second);
    }
}

} // namespace

std::string HttpRequest::EncodeQueries() const {
    std::string out;
    if (!Queries || Queries->empty()) return out;
    ForEachSortedPair(*Queries, [&](const std::string& k, const std::optional<std::string>& v) {
        // A written pair holds at least "=", so non-empty output means a separator is due; b="2",
        // a="" and an absent c give "b=2&c=".
        if (!out.empty()) out += '&';
        out += k;
        out += '=';
        if (v) out += *v;
    });
    return out;
}

std::string HttpRequest::BuildUrl(bool escape, std::string_view hiddenKey) const {
    std::string url = CombineUrl(Scheme, Host, Uri);
    if (!Queries || Queries->empty()) return url;
    url += '?';
    bool first = true;
    ForEachSortedPair(*Queries, [&](const std::string& k, const std::optional<std::string>& v) {
        if (!first) url += '&';
        first = false;
        url += escape ? EscapeQueryText(k) : k;
        url += '=';
        if (v && k != hiddenKey) url += escape ? EscapeQueryText(*v) : *v;
    });
    return url;
}

std::string HttpRequest::UrlWithQueries() const {
    return BuildUrl(true, {});
}

std::string HttpRequest::UrlWithQueriesHiding(std::string_view hiddenKey) const {
    return BuildUrl(true, hiddenKey);
}

const std::any* HttpRequest::GetUserData(std::string_view key) const {
    if (key.empty() || !UserData) return nullptr;
    return UserData->try_get(key);
}

void HttpRequest::SetStringMsg(std::string_view text) {
    // Empty text still makes Data present with zero bytes, unlike a request whose body was never
    // set.
    Data = HttpBytes(text.begin(), text.end());
}

void HttpRequest::SetJsonMsg(const nlohmann::json& value) {
    // dump() escapes; invalid UTF-8 is replaced rather than thrown.
    SetStringMsg(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void HttpRequest::SetPbMsg(const google::protobuf::Message& msg) {
    Data = ProtoBufUtil::Serialize(msg);
}

} // namespace orn
