// Protocol-buffers values of stream messages, kept apart so StreamMsg.h stays free of protobuf headers.
#include "framework/core/serial/ProtoBufUtil.h"
#include "framework/net/stream/StreamMsg.h"

namespace orn::detail {

Bytes EncodePb(const google::protobuf::Message& msg) {
    return ProtoBufUtil::Serialize(msg);
}

bool DecodePbInto(google::protobuf::Message& msg, std::span<const std::uint8_t> bytes) {
    return ProtoBufUtil::DeserializeInto(msg, bytes);
}

} // namespace orn::detail
