#pragma once
// The one entry to the wire encoding of protocol messages, and two display texts of a message.
// - Every wire path encodes through Serialize, never through the library's own SerializeTo* calls: Serialize
//   first strips the presence of default-valued singular scalars and strings (so they stay off the wire) and
//   sets unset required fields to 0 (so they are always written). Set bytes and set messages are kept even
//   when empty; repeated elements are never dropped; message elements are stripped recursively.
// - Fields go out in field-number order, then the unknown fields in the order they were read.
// - Decoding is lenient about required fields (a missing one reads 0) and never throws: bytes that are not a
//   valid encoding log "decode failed: <full message name>" and give no message.
// - No message logs "Invalid input data!", no input logs "input bytes is null!"; both give nothing.
// - Stateless; any thread may call it, on messages that thread owns.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace google::protobuf {
class Descriptor;
class Message;
} // namespace google::protobuf

namespace orn {

class ProtoBufUtil {
public:
    using Message = google::protobuf::Message;
    using Bytes = std::vector<std::uint8_t>;

    // Strips `msg` in place (every getter returns what it returned before) and encodes it.
    static Bytes Serialize(Message& msg);
    // Strips a copy; `msg` keeps its presence bits.
    static Bytes Serialize(const Message& msg);
    static std::optional<Bytes> Serialize(Message* msg);
    static std::optional<Bytes> Serialize(const Message* msg);
    // Strips `msg` in place and encodes it into `out`, reusing its capacity. False only for a null message.
    static bool SerializeTo(Message* msg, Bytes& out);

    // The same for a generated type known at compile time: the type's strip plan is looked up once, which
    // keeps the per-frame operation messages cheap. Same bytes as the forms above.
    template <typename T>
    requires(std::is_base_of_v<Message, T> && !std::is_same_v<T, Message>) static Bytes Serialize(T& msg) {
        Bytes out;
        SerializeTo(&msg, out);
        return out;
    }
    template <typename T>
    requires(std::is_base_of_v<Message, T> && !std::is_same_v<T, Message>) static Bytes
        Serialize(const T& msg) {
        T copy(msg);
        return Serialize(copy);
    }
    template <typename T>
    requires(std::is_base_of_v<Message, T> &&
             !std::is_same_v<T, Message>) static bool SerializeTo(T* msg, Bytes& out) {
        if (msg == nullptr) return SerializeTo(static_cast<Message*>(nullptr), out);
        static const StripPlan* const plan = PlanFor(T::descriptor());
        StripWithPlan(plan, *msg);
        return EncodeStripped(*msg, out);
    }

    // The strip pass alone (see above).
    static void StripDefaults(Message& msg);

    // A new message of type T decoded from all of `bytes`, or none when they are not a valid encoding.
    template <typename T> static std::optional<T> Deserialize(std::span<const std::uint8_t> bytes) {
        std::optional<T> msg(std::in_place);
        if (!ParseInto(*msg, bytes)) return std::nullopt;
        return msg;
    }
    template <typename T> static std::optional<T> Deserialize(const Bytes* bytes) {
        if (bytes == nullptr) {
            LogNullInput();
            return std::nullopt;
        }
        return Deserialize<T>(std::span<const std::uint8_t>(*bytes));
    }
    // A new message of `type` (a generated type) decoded from `bytes`, or none.
    static std::unique_ptr<Message> Deserialize(std::span<const std::uint8_t> bytes,
                                                const google::protobuf::Descriptor* type);
    // Clears `msg` and decodes `bytes` into it; false (and `msg` in an unspecified but valid state) on
    // failure.
    static bool DeserializeInto(Message& msg, std::span<const std::uint8_t> bytes);

    // Display JSON: every field in declaration order, defaults included; an unset message or bytes field is
    // null, bools "True"/"False", strings quoted but not escaped, bytes as a list of numbers. Unknown fields
    // are left out. A null message gives "null".
    static std::string ToJson(const Message& msg);
    static std::string ToJson(const Message* msg);

    // "&key=value" for every field in declaration order, strings in double quotes, nothing URL-encoded.
    // Only for messages of singular scalar and string fields: any other field logs
    // "Not supported! <full name>" and gives none; a null message logs "Invalid arg!" and gives none.
    static std::optional<std::string> ToUrlParams(const Message& msg);
    static std::optional<std::string> ToUrlParams(const Message* msg);

    // The name without its first character when that is "_", otherwise unchanged.
    static std::string FieldNameFilter(std::string_view name);

    struct StripPlan;

private:
    static const StripPlan* PlanFor(const google::protobuf::Descriptor* type);
    static void StripWithPlan(const StripPlan* plan, Message& msg);
    static bool EncodeStripped(const Message& msg, Bytes& out);
    static bool ParseInto(Message& msg, std::span<const std::uint8_t> bytes);
    static void LogNullInput();
};

} // namespace orn
