/*
 * Splits a body into an error code and a payload, and gives that payload back as text or JSON.
 */
#include "framework/net/http/HttpResponse.h"

#include <nlohmann/json.hpp>

#include "framework/core/log/Logger.h"

namespace orn {

std::string HttpResponse::StringMsg() const {
    return Data ? std::string(Data->begin(), Data->end()) : std::string();
}

std::optional<nlohmann::json> HttpResponse::JsonMsg() const {
    if (!Data) return std::nullopt;
    // With exceptions off, a parse failure comes back as a discarded value; zero bytes count as
    // such a failure.
    nlohmann::json j = nlohmann::json::parse(Data->begin(), Data->end(), nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

void DefaultHttpResponse::Deserialize(std::optional<std::vector<std::uint8_t>> body) {
    if (HttpCode != 200) {
        // The prefix means something only on a 200 answer; an error page's bytes are no error code.
        if (ErrorCode == ERR_NO) ErrorCode = ERR_HTTP;
        Data.reset();
        return;
    }
    if (!body) return;
    if (body->size() < PREFIX_SIZE) {
        Logger::LogWarning("short http body");
        ErrorCode = ERR_UNKNOWN;
        Data.reset();
        return;
    }
    const auto& b = *body;
    // Each byte is widened to unsigned before the shift, since a first byte of 0x80 or more would
    // overflow a signed int; 00 00 01 2C gives 300 and FF FF FF FE gives -2.
    ErrorCode = static_cast<std::int32_t>((std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) |
                                          (std::uint32_t(b[2]) << 8) | std::uint32_t(b[3]));
    Data = std::vector<std::uint8_t>(b.begin() + PREFIX_SIZE, b.end());
}

} // namespace orn
