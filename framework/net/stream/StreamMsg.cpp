/*
 * Converts stream message bodies between bytes and objects for three layouts that all start with
 * the op and end with the value. On receipt, a transformer makes an empty message of its layout,
 * fills it through Deserialize and hands it out as a StreamMsg. On sending, the virtual Serialize
 * lets the message itself pick the layout. The From* builders encode text, JSON or protobuf into
 * Value beforehand, so Serialize only copies bytes. Each layout class declares its own HEADER_LEN
 * (4, 6 or 8), so the same expression is a different offset in each.
 */
#include "framework/net/stream/StreamMsg.h"

#include <nlohmann/json.hpp>

namespace orn {

namespace detail {

bool ParseJsonInto(nlohmann::json& out, std::span<const std::uint8_t> bytes) {
    // With exceptions turned off, a syntax error or empty input yields a discarded value, which
    // becomes the false result. The previous content of out is lost either way.
    out = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    return !out.is_discarded();
}

Bytes DumpJson(const nlohmann::json& obj) {
    // Replace keeps the writer from throwing on invalid UTF-8 in a string value.
    const std::string text = obj.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return Bytes(text.begin(), text.end());
}

} // namespace detail

namespace {

Bytes CopyOf(std::span<const std::uint8_t> bytes) {
    return Bytes(bytes.begin(), bytes.end());
}

Bytes TextBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

} // namespace

bool StreamMsg::Deserialize(std::span<const std::uint8_t> bytes) {
    // A body of exactly 4 bytes passes and gives an empty Value.
    if (bytes.size() < HEADER_LEN) return false;
    Op = wire::GetI32(bytes.data());
    Value = CopyOf(bytes.subspan(HEADER_LEN));
    return true;
}

Bytes StreamMsg::Serialize() const {
    Bytes out(HEADER_LEN + Value.size());
    wire::PutI32(out.data(), Op);
    // data() of an empty container may be null, which memcpy must not be given even for zero
    // bytes.
    if (!Value.empty()) std::memcpy(out.data() + HEADER_LEN, Value.data(), Value.size());
    return out;
}

std::unique_ptr<StreamMsg> StreamMsg::FromStringValue(std::int32_t op, std::optional<std::string_view> text) {
    // Absent text gives no message, while present but empty text gives a message with an empty
    // value.
    if (!text) return nullptr;
    return std::make_unique<StreamMsg>(op, TextBytes(*text));
}

std::unique_ptr<StreamMsg> StreamMsg::FromJsonValue(std::int32_t op, const nlohmann::json& obj) {
    return std::make_unique<StreamMsg>(op, detail::DumpJson(obj));
}

// Both length checks come before the first assignment, so a refused body leaves the old fields
// intact. For an 11-byte body with id length 2, the id is bytes 6 and 7 and the value is the 3
// bytes from offset 8.
bool IdStreamMsg::Deserialize(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < HEADER_LEN) return false;
    const std::int16_t n = wire::GetI16(bytes.data() + 4);
    // The sign test must come first: a negative n cast to size_t would turn into a huge count.
    // With n = 5 the body needs at least 11 bytes; at exactly 11 the value is empty.
    if (n < 0 || bytes.size() < static_cast<std::size_t>(HEADER_LEN) + static_cast<std::size_t>(n))
        return false;
    Op = wire::GetI32(bytes.data());
    Id.assign(reinterpret_cast<const char*>(bytes.data() + HEADER_LEN), static_cast<std::size_t>(n));
    Value = CopyOf(bytes.subspan(HEADER_LEN + static_cast<std::size_t>(n)));
    return true;
}

Bytes IdStreamMsg::Serialize() const {
    // A longer id would not fit the i16 length field. Empty bytes are a clear failure mark because
    // a valid result has at least the 6 header bytes; the router's SendMsg tests for them.
    if (Id.size() > static_cast<std::size_t>(MAX_ID_LEN)) return {};
    Bytes out(HEADER_LEN + Id.size() + Value.size());
    wire::PutI32(out.data(), Op);
    wire::PutI16(out.data() + 4, static_cast<std::int16_t>(Id.size()));
    if (!Id.empty()) std::memcpy(out.data() + HEADER_LEN, Id.data(), Id.size());
    if (!Value.empty()) std::memcpy(out.data() + HEADER_LEN + Id.size(), Value.data(), Value.size());
    return out;
}

std::unique_ptr<IdStreamMsg> IdStreamMsg::FromStringValue(std::int32_t op, std::string_view id,
                                                          std::optional<std::string_view> text) {
    if (!text || id.size() > static_cast<std::size_t>(MAX_ID_LEN)) return nullptr;
    return std::make_unique<IdStreamMsg>(op, std::string(id), TextBytes(*text));
}

std::unique_ptr<IdStreamMsg> IdStreamMsg::FromPbValue(std::int32_t op, std::string_view id,
                                                      const google::protobuf::Message* msg) {
    // The id limit is checked here so that the message built can always be serialized; an empty id
    // is accepted.
    if (!msg || id.size() > static_cast<std::size_t>(MAX_ID_LEN)) return nullptr;
    return std::make_unique<IdStreamMsg>(op, std::string(id), detail::EncodePb(*msg));
}

bool TsStreamMsg::Deserialize(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < HEADER_LEN) return false;
    Op = wire::GetI32(bytes.data());
    Timestamp = wire::GetF32(bytes.data() + 4);
    Value = CopyOf(bytes.subspan(HEADER_LEN));
    return true;
}

Bytes TsStreamMsg::Serialize() const {
    Bytes out(HEADER_LEN + Value.size());
    wire::PutI32(out.data(), Op);
    wire::PutF32(out.data() + 4, Timestamp);
    if (!Value.empty()) std::memcpy(out.data() + HEADER_LEN, Value.data(), Value.size());
    return out;
}

std::unique_ptr<TsStreamMsg> TsStreamMsg::FromStringValue(std::int32_t op, float timestamp,
                                                          std::optional<std::string_view> text) {
    if (!text) return nullptr;
    return std::make_unique<TsStreamMsg>(op, timestamp, TextBytes(*text));
}

std::unique_ptr<TsStreamMsg> TsStreamMsg::FromPbValue(std::int32_t op, float timestamp,
                                                      const google::protobuf::Message* msg) {
    if (!msg) return nullptr;
    return std::make_unique<TsStreamMsg>(op, timestamp, detail::EncodePb(*msg));
}

// The base constructor also runs for the derived transformers, which then replace both plain
// messages with ones of their own layout.
StreamMsgTransformer::StreamMsgTransformer()
    : ping(std::make_unique<StreamMsg>(PING_OP, TextBytes("ping"))),
      pong(std::make_unique<StreamMsg>(PONG_OP, TextBytes("pong"))) {}

std::unique_ptr<StreamMsg> StreamMsgTransformer::Transform(std::span<const std::uint8_t> bytes) const {
    auto msg = std::make_unique<StreamMsg>();
    if (!msg->Deserialize(bytes)) return nullptr;
    return msg;
}

// Not overridden by the derived transformers: the virtual Serialize decides, so a TsStreamMsg
// passed to a plain transformer is still written with its timestamp.
Bytes StreamMsgTransformer::InvertTransform(const StreamMsg* msg) const {
    if (!msg) return {};
    return msg->Serialize();
}

IdStreamMsgTransformer::IdStreamMsgTransformer() {
    // The two-argument constructor leaves Id empty, so this probe serializes to 10 bytes: 6 of
    // header with id length 0, then "ping".
    ping = std::make_unique<IdStreamMsg>(PING_OP, TextBytes("ping"));
    pong = std::make_unique<IdStreamMsg>(PONG_OP, TextBytes("pong"));
}

std::unique_ptr<StreamMsg> IdStreamMsgTransformer::Transform(std::span<const std::uint8_t> bytes) const {
    auto msg = std::make_unique<IdStreamMsg>();
    if (!msg->Deserialize(bytes)) return nullptr;
    // Returned as the base type, but the object stays an IdStreamMsg; the virtual destructor lets
    // the base pointer delete it.
    return msg;
}

TsStreamMsgTransformer::TsStreamMsgTransformer() {
    // Timestamp keeps its initial 0, so the probe is 8 header bytes plus the 4 of "ping".
    ping = std::make_unique<TsStreamMsg>(PING_OP, TextBytes("ping"));
    pong = std::make_unique<TsStreamMsg>(PONG_OP, TextBytes("pong"));
}

std::unique_ptr<StreamMsg> TsStreamMsgTransformer::Transform(std::span<const std::uint8_t> bytes) const {
    auto msg = std::make_unique<TsStreamMsg>();
    if (!msg->Deserialize(bytes)) return nullptr;
    return msg;
}

} // namespace orn
