#pragma once
// The answer to one HttpRequest: the transport's result code, the HTTP status and the payload.
// - Made by the transport on the worker thread, then read and passed on only on the main thread.
// - ErrorCode: 0 success, -1 any other failure, -2 network, -3 an HTTP status other than 200, otherwise the
//   server's code from the body's 4-byte big-endian prefix.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "framework/core/serial/ProtoBufUtil.h"

namespace orn {

class HttpResponse {
public:
    static constexpr std::int32_t ERR_NO = 0;
    static constexpr std::int32_t ERR_UNKNOWN = -1;
    static constexpr std::int32_t ERR_NETWORK = -2;
    static constexpr std::int32_t ERR_HTTP = -3;
    static constexpr std::size_t PREFIX_SIZE = 4;

    virtual ~HttpResponse() = default;

    std::int32_t ErrorCode = ERR_NO;
    std::int32_t HttpCode = 200;
    std::optional<std::vector<std::uint8_t>> Data;
    // Answered by the manager's shutdown, not by the server: the caller is going away, so nothing to report.
    bool Cancelled = false;

    // The base keeps the body as Data unchanged.
    virtual void Deserialize(std::optional<std::vector<std::uint8_t>> body) { Data = std::move(body); }
    virtual bool IsNull() const { return false; }

    bool OK() const { return ErrorCode == ERR_NO; }
    bool IsUnknownError() const { return ErrorCode == ERR_UNKNOWN; }
    bool IsNetworkError() const { return ErrorCode == ERR_NETWORK; }
    bool IsHttpError() const { return ErrorCode == ERR_HTTP; }

    std::string StringMsg() const;
    // The payload parsed as JSON; none when there is no payload or it is not JSON.
    std::optional<nlohmann::json> JsonMsg() const;
    // The payload decoded as T; none without a payload or when it does not decode.
    template <typename T> std::optional<T> PbMsg() const {
        if (!Data) return std::nullopt;
        return ProtoBufUtil::Deserialize<T>(std::span<const std::uint8_t>(*Data));
    }
};

// Reads the error-code prefix of the API's bodies:
// - a status other than 200: no Data, and ERR_HTTP unless the transport already reported a failure;
// - status 200 without a body: nothing changes (the transport's code stays);
// - 4 bytes or more: the prefix replaces ErrorCode, the rest (maybe empty) is Data;
// - 1 to 3 bytes: ERR_UNKNOWN, no Data, warning "short http body".
class DefaultHttpResponse : public HttpResponse {
public:
    void Deserialize(std::optional<std::vector<std::uint8_t>> body) override;
};

class NullHttpResponse : public HttpResponse {
public:
    bool IsNull() const override { return true; }
};

class HttpResponseFactoty {
public:
    virtual ~HttpResponseFactoty() = default;
    virtual std::shared_ptr<HttpResponse> Create() = 0;
};

class DefaultHttpResponseFactory : public HttpResponseFactoty {
public:
    std::shared_ptr<HttpResponse> Create() override { return std::make_shared<DefaultHttpResponse>(); }
};

class NullHttpResponseFactory : public HttpResponseFactoty {
public:
    std::shared_ptr<HttpResponse> Create() override { return std::make_shared<NullHttpResponse>(); }
};

} // namespace orn
