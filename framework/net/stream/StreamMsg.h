#pragma once
// Stream messages: the three body layouts carried inside a wire frame, and their transformers.
//   plain (StreamMsg):       op i32 | value
//   id (IdStreamMsg):        op i32 | id length i16 | id UTF-8 | value
//   timestamped (TsStreamMsg): op i32 | timestamp f32 | value          (all big-endian)
// - A message owns its value; a received message's value is a copy of the body bytes.
// - Deserialize refuses (false, message left unchanged) a body shorter than its layout's header or with a
//   negative id length; Transform then gives no message.
// - The From* builders give no message (null) when there is nothing to send, or for an id over MAX_ID_LEN.
// - Pure data code: any thread, no logging.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "framework/net/stream/StreamFrame.h"

namespace google::protobuf {
class Message;
}

namespace orn {

namespace detail {
Bytes EncodePb(const google::protobuf::Message& msg);
bool DecodePbInto(google::protobuf::Message& msg, std::span<const std::uint8_t> bytes);
bool ParseJsonInto(nlohmann::json& out, std::span<const std::uint8_t> bytes);
Bytes DumpJson(const nlohmann::json& obj);
} // namespace detail

class StreamMsg {
public:
    static constexpr int HEADER_LEN = 4;

    std::int32_t Op = 0;
    Bytes Value;

    StreamMsg() = default;
    StreamMsg(std::int32_t op, Bytes value = {}) : Op(op), Value(std::move(value)) {}
    virtual ~StreamMsg() = default;
    StreamMsg(const StreamMsg&) = default;
    StreamMsg& operator=(const StreamMsg&) = default;

    virtual bool Deserialize(std::span<const std::uint8_t> bytes);
    virtual Bytes Serialize() const;

    std::string StringValue() const { return std::string(Value.begin(), Value.end()); }

    static std::unique_ptr<StreamMsg> FromStringValue(std::int32_t op, std::optional<std::string_view> text);
    // Written by the escaping JSON writer.
    static std::unique_ptr<StreamMsg> FromJsonValue(std::int32_t op, const nlohmann::json& obj);

    // Null message: nothing to send.
    static std::unique_ptr<StreamMsg> FromPbValue(std::int32_t op, const google::protobuf::Message* msg) {
        if (!msg) return nullptr;
        return std::make_unique<StreamMsg>(op, detail::EncodePb(*msg));
    }

    // Decoded with the protocol helper; none when the value is not a valid T. An empty value gives a T with
    // every field at its initial value.
    template <typename T> std::optional<T> PbValue() const {
        T out;
        if (!detail::DecodePbInto(out, Value)) return std::nullopt;
        return out;
    }

    // The value read as JSON into a T (via from_json); none when it does not parse or convert. Callers
    // include <nlohmann/json.hpp>.
    template <typename T, typename J = nlohmann::json> std::optional<T> JsonValue() const {
        J j;
        if (!detail::ParseJsonInto(j, Value)) return std::nullopt;
        try {
            return j.template get<T>();
        } catch (...) {
            return std::nullopt;
        }
    }
};

class IdStreamMsg : public StreamMsg {
public:
    // The id length field is a signed 16-bit count.
    static constexpr int MAX_ID_LEN = 32767;
    static constexpr int HEADER_LEN = 6;

    std::string Id;

    IdStreamMsg() = default;
    IdStreamMsg(std::int32_t op, Bytes value = {}) : StreamMsg(op, std::move(value)) {}
    IdStreamMsg(std::int32_t op, std::string id, Bytes value)
        : StreamMsg(op, std::move(value)), Id(std::move(id)) {}

    bool Deserialize(std::span<const std::uint8_t> bytes) override;
    // Empty bytes for an id over MAX_ID_LEN (the builders never make one).
    Bytes Serialize() const override;

    static std::unique_ptr<IdStreamMsg> FromStringValue(std::int32_t op, std::string_view id,
                                                        std::optional<std::string_view> text);
    static std::unique_ptr<IdStreamMsg> FromStringValue(std::int32_t op,
                                                        std::optional<std::string_view> text) {
        return FromStringValue(op, std::string_view{}, text);
    }
    static std::unique_ptr<IdStreamMsg> FromPbValue(std::int32_t op, std::string_view id,
                                                    const google::protobuf::Message* msg);
    static std::unique_ptr<IdStreamMsg> FromPbValue(std::int32_t op, const google::protobuf::Message* msg) {
        return FromPbValue(op, std::string_view{}, msg);
    }
};

class TsStreamMsg : public StreamMsg {
public:
    static constexpr int HEADER_LEN = 8;

    float Timestamp = 0.0f;

    TsStreamMsg() = default;
    TsStreamMsg(std::int32_t op, Bytes value = {}) : StreamMsg(op, std::move(value)) {}
    TsStreamMsg(std::int32_t op, float timestamp, Bytes value)
        : StreamMsg(op, std::move(value)), Timestamp(timestamp) {}

    bool Deserialize(std::span<const std::uint8_t> bytes) override;
    Bytes Serialize() const override;

    static std::unique_ptr<TsStreamMsg> FromStringValue(std::int32_t op, float timestamp,
                                                        std::optional<std::string_view> text);
    static std::unique_ptr<TsStreamMsg> FromStringValue(std::int32_t op,
                                                        std::optional<std::string_view> text) {
        return FromStringValue(op, 0.0f, text);
    }
    static std::unique_ptr<TsStreamMsg> FromPbValue(std::int32_t op, float timestamp,
                                                    const google::protobuf::Message* msg);
    static std::unique_ptr<TsStreamMsg> FromPbValue(std::int32_t op, const google::protobuf::Message* msg) {
        return FromPbValue(op, 0.0f, msg);
    }
};

// Turns a received body into a message of the transformer's layout. The reserved keep-alive messages are
// of the same kind.
class StreamMsgTransformer {
public:
    static constexpr std::int32_t PING_OP = -1;
    static constexpr std::int32_t PONG_OP = -2;

    StreamMsgTransformer();
    virtual ~StreamMsgTransformer() = default;

    // Null when the body does not fit the layout.
    virtual std::unique_ptr<StreamMsg> Transform(std::span<const std::uint8_t> bytes) const;
    // The message's own layout decides; empty for no message.
    virtual Bytes InvertTransform(const StreamMsg* msg) const;

    const StreamMsg& idm_ping() const { return *ping; }
    const StreamMsg& idm_pong() const { return *pong; }

protected:
    std::unique_ptr<StreamMsg> ping;
    std::unique_ptr<StreamMsg> pong;
};

class IdStreamMsgTransformer : public StreamMsgTransformer {
public:
    IdStreamMsgTransformer();
    std::unique_ptr<StreamMsg> Transform(std::span<const std::uint8_t> bytes) const override;
};

class TsStreamMsgTransformer : public StreamMsgTransformer {
public:
    TsStreamMsgTransformer();
    std::unique_ptr<StreamMsg> Transform(std::span<const std::uint8_t> bytes) const override;
};

} // namespace orn
