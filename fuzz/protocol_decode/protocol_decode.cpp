// Arbitrary bytes decoded as any message of the set: the first byte picks the type, the rest is the encoding.
// A decoded message must encode, decode again and encode to the same bytes; the text forms must not fail.
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "framework/core/log/Logger.h"
#include "framework/core/serial/ProtoBufUtil.h"
#include "protocol/car_chest.pb.h"
#include "protocol/device_report.pb.h"
#include "protocol/item_store.pb.h"
#include "protocol/login.pb.h"
#include "protocol/match_room.pb.h"
#include "protocol/metadata_features.pb.h"
#include "protocol/metadata_tables.pb.h"
#include "protocol/misc.pb.h"
#include "protocol/social.pb.h"
#include "protocol/stage_setup.pb.h"
#include "protocol/stage_snapshot.pb.h"
#include "protocol/stage_update.pb.h"
#include "protocol/stream_push_chat.pb.h"
#include "protocol/user.pb.h"

namespace {

using google::protobuf::Descriptor;

// Lists a type before the types nested in it, at any depth. The entry types protobuf generates for
// map fields count as nested types, so they are listed too.
void Collect(const Descriptor* d, std::vector<const Descriptor*>& out) {
    out.push_back(d);
    for (int i = 0; i < d->nested_type_count(); ++i)
        Collect(d->nested_type(i), out);
}

const std::vector<const Descriptor*>& Types() {
    // Built on the first call and kept. The raw pointers stay valid because generated descriptors
    // live as long as the process.
    static const std::vector<const Descriptor*> types = [] {
        // An anchor only leads to the file that declares it, and that whole file is then walked.
        // The order here fixes which first byte means which type, so a change gives saved inputs
        // another meaning.
        const Descriptor* anchors[] = {
            proto::BattlePaint::descriptor(),
            proto::SCBattleUpdate::descriptor(),
            proto::SCBattleFetchMatchInfo::descriptor(),
            proto::SCChatToUser::descriptor(),
            proto::GdsResp::descriptor(),
            proto::Product::descriptor(),
            proto::Vector3::descriptor(),
            proto::Redeemer::descriptor(),
            proto::CarInfo::descriptor(),
            proto::UserProfile::descriptor(),
            proto::UserAchievement::descriptor(),
            proto::MatchInfo::descriptor(),
            proto::DeviceProfile::descriptor(),
            proto::AuthUserLoginResult::descriptor(),
        };
        std::vector<const Descriptor*> out;
        for (const Descriptor* a : anchors) {
            const auto* file = a->file();
            for (int i = 0; i < file->message_type_count(); ++i)
                Collect(file->message_type(i), out);
        }
        orn::Logger::SetLevel(orn::Logger::LogLevel::None);
        return out;
    }();
    return types;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto& types = Types();
    // One byte reaches at most 256 entries. With 100 types, for example, byte 205 picks entry 5.
    const Descriptor* type = types[data[0] % types.size()];
    const std::span<const std::uint8_t> body(data + 1, size - 1);
    auto msg = orn::ProtoBufUtil::Deserialize(body, type);
    if (!msg) return 0;
    // This encoding is not compared with the input, since protobuf accepts several encodings of
    // one value: for an integer field 1, 08 81 00 reads as 1 and is written back as 08 01. Only
    // from here on must the bytes stay the same.
    const auto first = orn::ProtoBufUtil::Serialize(*msg);
    auto again = orn::ProtoBufUtil::Deserialize(first, type);
    // Refusing the input is a normal result, but refusing our own encoding is a failure.
    if (!again) std::abort();
    if (orn::ProtoBufUtil::Serialize(*again) != first) std::abort();
    (void)orn::ProtoBufUtil::ToJson(*msg);
    (void)orn::ProtoBufUtil::ToUrlParams(*msg);
    return 0;
}
