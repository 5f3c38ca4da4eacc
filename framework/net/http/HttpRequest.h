#pragma once
// One exchange with the request API as it travels from the caller through the router's filters to the
// transport: where it goes, how, its queries and body, and the handler that gets the answer.
// - Built and filled on the main thread; the transport worker only reads it (UrlWithQueries, Serialize).
// - Callers make a new request (and a new query dictionary) for every call; the router shares the caller's
//   dictionary, so the signing filter's keys land in it.
// - EncodeQueries() is the raw text that gets signed; UrlWithQueries() percent-encodes keys and values.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "framework/core/containers/OrderedMap.h"

namespace google::protobuf {
class Message;
}

namespace orn {

class HttpResponse;
class HttpRequest;

using HttpBytes = std::vector<std::uint8_t>;
// Insertion-ordered; encoded in ordinal key order. An absent value is written "k=", an empty one is left out.
using HttpQueries = OrderedMap<std::string, std::optional<std::string>>;
// Values that ride with the request to the filters and the handler; never sent.
using HttpUserData = OrderedMap<std::string, std::any>;
using HttpHandler = std::function<void(HttpRequest& req, HttpResponse& rsp)>;

class HttpRequest {
public:
    static constexpr std::int32_t DefaultTimeout = 5000;

    virtual ~HttpRequest() = default;

    std::string Scheme;
    std::string Host;
    std::string Uri;
    std::string Method;
    std::int32_t Timeout = DefaultTimeout;
    bool Gzip = false;
    std::optional<std::string> BodyType;
    std::shared_ptr<HttpQueries> Queries;
    std::shared_ptr<HttpUserData> UserData;
    HttpHandler Handler;
    std::optional<HttpBytes> Data;

    // The bytes to send; the base gives Data unchanged.
    virtual const std::optional<HttpBytes>& Serialize() const { return Data; }
    virtual bool IsNull() const { return false; }

    bool IsHttps() const { return Scheme == "https"; }

    static std::string NormaliazeUri(std::string_view uri);
    static std::string CombineUrl(std::string_view scheme, std::string_view host, std::string_view uri);
    // Percent-encodes every byte but the unreserved ones (letters, digits, "-", ".", "_", "~").
    static std::string EscapeQueryText(std::string_view text);

    // Raw pairs in ordinal key order joined with "&"; "" without queries.
    std::string EncodeQueries() const;
    // The URL to send: CombineUrl plus "?" and the escaped pairs when there is at least one query.
    std::string UrlWithQueries() const;
    // UrlWithQueries with the value of `hiddenKey` left out ("stk=" stays), for logs.
    std::string UrlWithQueriesHiding(std::string_view hiddenKey) const;

    // Null when the key is empty, there is no user data or the key is missing.
    const std::any* GetUserData(std::string_view key) const;
    template <typename T> const T* GetUserDataAs(std::string_view key) const {
        const std::any* v = GetUserData(key);
        return v != nullptr ? std::any_cast<T>(v) : nullptr;
    }

    void SetStringMsg(std::string_view text);
    // The value as JSON text from the escaping writer.
    void SetJsonMsg(const nlohmann::json& value);
    void SetPbMsg(const google::protobuf::Message& msg);

private:
    std::string BuildUrl(bool escape, std::string_view hiddenKey) const;
};

class DefaultHttpRequest : public HttpRequest {};

class NullHttpRequest : public HttpRequest {
public:
    bool IsNull() const override { return true; }
};

class HttpRequestFactoty {
public:
    virtual ~HttpRequestFactoty() = default;
    virtual std::shared_ptr<HttpRequest> Create() = 0;
};

class DefaultHttpRequestFactory : public HttpRequestFactoty {
public:
    std::shared_ptr<HttpRequest> Create() override { return std::make_shared<DefaultHttpRequest>(); }
};

class NullHttpRequestFactory : public HttpRequestFactoty {
public:
    std::shared_ptr<HttpRequest> Create() override { return std::make_shared<NullHttpRequest>(); }
};

} // namespace orn
