// The wire rules of the message set, checked through the one encode/decode entry.
#include "framework/core/serial/ProtoBufUtil.h"

#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/log/Logger.h"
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
#include "tests/protocol/url_params_probe.pb.h"

namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using orn::ProtoBufUtil;
using Bytes = ProtoBufUtil::Bytes;

// Turns text such as "1A 01 78" into the bytes 0x1A, 0x01, 0x78. Spaces are dropped before the
// digits are paired, so spacing is only for the reader. A single digit left at the end is ignored,
// and an empty text gives no bytes.
Bytes Hex(const std::string& text) {
    Bytes out;
    std::string digits;
    for (char c : text)
        if (c != ' ') digits.push_back(c);
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

// The reverse of Hex, in upper case with one space between bytes: the high four bits pick the
// first digit and the low four the second, so 0x1A gives "1A". Tests compare these strings rather
// than the byte vectors because a mismatch is then readable in the failure output.
std::string ToHex(const Bytes& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) out.push_back(' ');
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 15]);
    }
    return out;
}

// One message of each of the fourteen files; referencing them links every file's descriptors in.
std::vector<const google::protobuf::FileDescriptor*> AllFiles() {
    return {proto::BattlePaint::descriptor()->file(),
            proto::SCBattleUpdate::descriptor()->file(),
            proto::SCBattleFetchMatchInfo::descriptor()->file(),
            proto::SCChatToUser::descriptor()->file(),
            proto::GdsResp::descriptor()->file(),
            proto::Product::descriptor()->file(),
            proto::Vector3::descriptor()->file(),
            proto::Redeemer::descriptor()->file(),
            proto::CarInfo::descriptor()->file(),
            proto::UserProfile::descriptor()->file(),
            proto::UserAchievement::descriptor()->file(),
            proto::MatchInfo::descriptor()->file(),
            proto::DeviceProfile::descriptor()->file(),
            proto::AuthUserLoginResult::descriptor()->file()};
}

// Appends d before its nested types, so the key/value entry messages are collected along with
// their parents.
void CollectMessages(const Descriptor* d, std::vector<const Descriptor*>& out) {
    out.push_back(d);
    for (int i = 0; i < d->nested_type_count(); ++i)
        CollectMessages(d->nested_type(i), out);
}

// Gives every message of the fourteen files, 304 in total. Tests that loop over it cover a new
// message without being edited, apart from the expected count.
std::vector<const Descriptor*> AllMessages() {
    std::vector<const Descriptor*> out;
    for (const auto* file : AllFiles())
        for (int i = 0; i < file->message_type_count(); ++i)
            CollectMessages(file->message_type(i), out);
    return out;
}

// Creates an empty message when only its descriptor is known. The factory keeps the prototype, and
// New() makes a separate object that the caller owns. The descriptor has to belong to the
// generated set.
std::unique_ptr<Message> NewOf(const Descriptor* d) {
    return std::unique_ptr<Message>(
        google::protobuf::MessageFactory::generated_factory()->GetPrototype(d)->New());
}

// Captures the logger's lines for one test.
class ProtoBufUtilTest : public ::testing::Test {
protected:
    // The listener holds a pointer to this fixture, so the logger is reset in TearDown while the
    // errors list still exists.
    void SetUp() override {
        orn::Logger::Init(orn::Logger::LogLevel::Msg, orn::Logger::LogTraceType::None);
        orn::Logger::AddLogListener([this](orn::Logger::LogLevel level, const std::string& text) {
            if (level == orn::Logger::LogLevel::Error) errors.push_back(text);
        });
    }
    void TearDown() override { orn::Logger::Reset(); }

    // Searches for a part of the line, so a test does not depend on whatever else the logger puts
    // around the message.
    bool Logged(const std::string& part) const {
        for (const auto& e : errors)
            if (e.find(part) != std::string::npos) return true;
        return false;
    }

    // Only error lines are kept. Tests that check several failures in a row clear it between them,
    // otherwise an earlier line could satisfy a later check.
    std::vector<std::string> errors;
};

// A message to build and the exact bytes it must encode to. Holding a function instead of a
// finished message lets one table mix different message types.
struct GoldenCase {
    const char* name;
    std::function<std::unique_ptr<Message>()> make;
    const char* hex;
};

// Wraps a fill function for a concrete type T into a maker that returns the base type. The fill
// function is captured by value because the maker is stored in the table and called after Make has
// returned.
template <typename T> std::function<std::unique_ptr<Message>()> Make(std::function<void(T&)> fill) {
    return [fill] {
        auto m = std::make_unique<T>();
        fill(*m);
        return std::unique_ptr<Message>(std::move(m));
    };
}

TEST_F(ProtoBufUtilTest, GoldenBytes) {
    // The cases fix what is written and what is dropped. Optional scalars equal to zero, false or
    // empty disappear. Required fields, repeated elements, set submessages and set bytes fields
    // stay, even when they hold nothing.
    const GoldenCase cases[] = {
        {"paint on tag 3", Make<proto::BattlePaint>([](auto& m) { m.set_paint("x"); }), "1A 01 78"},
        {"negative int32 takes ten bytes",
         Make<proto::CSBattleActorStopSkill>([](auto& m) { m.set_skillid(-1); }),
         "08 FF FF FF FF FF FF FF FF FF 01"},
        {"repeated never packed", Make<proto::CSBattleActorEndCastSkill>([](auto& m) {
             // 08 is the tag of field 1 and 20 that of field 4, both varints. Each of the three
             // targets carries its own tag: 20 01, 20 02, 20 03.
             m.set_skillid(7);
             m.add_targets(1);
             m.add_targets(2);
             m.add_targets(3);
         }),
         "08 07 20 01 20 02 20 03"},
        {"required zero still written", Make<proto::CSBattleActorMoveOperation>([](auto& m) {
             // 0A 0A opens field 1 with a length of 10 bytes. Inside, 0D and 15 are the tags of
             // two four-byte floats, and 00 00 80 3F is 1.0 in little-endian order. The zero x is
             // written because the field is required.
             m.mutable_dir()->set_x(0);
             m.mutable_dir()->set_y(1);
         }),
         "0A 0A 0D 00 00 00 00 15 00 00 80 3F"},
        {"one required of a nested message never assigned",
         Make<proto::CSBattleActorMoveOperation>([](auto& m) { m.mutable_dir()->set_y(1); }),
         "0A 0A 0D 00 00 00 00 15 00 00 80 3F"},
        {"required never assigned", Make<proto::CSBattleActorMoveOperation>([](auto& m) { m.mutable_dir(); }),
         "0A 0A 0D 00 00 00 00 15 00 00 00 00"},
        {"new Vector2", Make<proto::Vector2>([](auto&) {}), "0D 00 00 00 00 15 00 00 00 00"},
        {"new Vector3", Make<proto::Vector3>([](auto&) {}), "0D 00 00 00 00 15 00 00 00 00 1D 00 00 00 00"},
        {"set empty message", Make<proto::SCBattleMatchLogin>([](auto& m) { m.mutable_matchinfo(); }),
         "0A 00"},
        {"set empty bytes", Make<proto::SCBattleUpdate>([](auto& m) { m.set_movestatus(""); }), "4A 00"},
        {"empty repeated element", Make<proto::SCBattleUpdate>([](auto& m) { m.add_hurt(); }), "2A 00"},
        {"repeated element stripped inside",
         Make<proto::SCBattleUpdate>([](auto& m) { m.add_hurt()->set_actorid(0); }), "2A 00"},
        {"nested message stripped inside",
         Make<proto::SCBattleMatchLogin>([](auto& m) { m.mutable_matchinfo()->set_mapid(""); }), "0A 00"},
        {"zero element of a repeated kept",
         Make<proto::CSBattleActorEndCastSkill>([](auto& m) { m.add_targets(0); }), "20 00"},
        {"empty string element kept", Make<proto::SyncRedeemerListReq>([](auto& m) { m.add_redeemers(""); }),
         "0A 00"},
        {"explicit false", Make<proto::MatchGroupUpdateRequest>([](auto& m) { m.set_ready(false); }), ""},
        {"explicit zero and empty", Make<proto::BattleSkill>([](auto& m) {
             // All three are optional, so although they were set explicitly nothing is left to
             // encode and the expected text is empty.
             m.set_skillid(0);
             m.set_skillconfid("");
             m.set_skilllevel(0);
         }),
         ""},
        {"negative zero is zero",
         Make<proto::CSBattleMatchLoading>([](auto& m) { m.set_loadingpercent(-0.0f); }), ""},
        {"NaN is written", Make<proto::CSBattleMatchLoading>([](auto& m) {
             // NaN does not compare equal to zero and is therefore kept, while -0.0 does compare
             // equal and is dropped in the case before.
             m.set_loadingpercent(std::numeric_limits<float>::quiet_NaN());
         }),
         "0D 00 00 C0 7F"},
        {"empty message", Make<proto::CSBattleActorStopMove>([](auto&) {}), ""},
        {"start tutorial", Make<proto::StartTutorialReq>([](auto&) {}), ""},
        {"friend_ is field 1", Make<proto::MatchInviteFriendRequest>([](auto& m) { m.set_friend_("ab"); }),
         "0A 02 61 62"},
        {"friend_ in rooms", Make<proto::RoomInviteFriendRequest>([](auto& m) { m.set_friend_("ab"); }),
         "0A 02 61 62"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes expected = Hex(c.hex);
        // The const form strips a copy, the other strips in place; both give the same bytes.
        auto m = c.make();
        // The const reference selects the overload that leaves the message alone. It has to run
        // before the in-place form, which would otherwise have removed the zero values already and
        // left the const form nothing to prove.
        const Message& cm = *m;
        EXPECT_EQ(ToHex(ProtoBufUtil::Serialize(cm)), ToHex(expected));
        EXPECT_EQ(ToHex(ProtoBufUtil::Serialize(*m)), ToHex(expected));
        // Decoding the bytes and encoding again is stable.
        auto back = ProtoBufUtil::Deserialize(expected, m->GetDescriptor());
        // Several cases expect no bytes, so this also requires that empty input decodes to a
        // message and not to null.
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(ToHex(ProtoBufUtil::Serialize(*back)), ToHex(expected));
    }
    // Neither an unassigned required field nor an empty encoding may be reported as an error.
    EXPECT_TRUE(errors.empty());
}

TEST_F(ProtoBufUtilTest, PackedRepeatedDecodesTheSame) {
    // 22 is field 4 as a length-delimited block, with 03 bytes holding 1, 2 and 3. A decoder has
    // to accept both forms, but encoding the result returns to one tag per element.
    auto packed = ProtoBufUtil::Deserialize<proto::CSBattleActorEndCastSkill>(Hex("08 07 22 03 01 02 03"));
    ASSERT_TRUE(packed.has_value());
    EXPECT_EQ(packed->skillid(), 7);
    ASSERT_EQ(packed->targets_size(), 3);
    EXPECT_EQ(packed->targets(0), 1);
    EXPECT_EQ(packed->targets(2), 3);
    EXPECT_EQ(ToHex(ProtoBufUtil::Serialize(*packed)), "08 07 20 01 20 02 20 03");
}

// Runs over the whole message set, so a newly added message with a required field is noticed here:
// it would produce bytes without having been filled.
TEST_F(ProtoBufUtilTest, NewMessagesEncodeToNothingButVectors) {
    int checked = 0;
    for (const Descriptor* d : AllMessages()) {
        SCOPED_TRACE(d->full_name());
        auto m = NewOf(d);
        const Bytes bytes = ProtoBufUtil::Serialize(static_cast<const Message&>(*m));
        // The sizes follow from the required floats, each one tag byte plus four value bytes: two
        // make 10 and three make 15.
        if (d->name() == "Vector2")
            EXPECT_EQ(bytes.size(), 10u);
        else if (d->name() == "Vector3")
            EXPECT_EQ(bytes.size(), 15u);
        else
            EXPECT_TRUE(bytes.empty());
        ++checked;
    }
    // 300 top-level messages and 4 nested ones. Without this count an incomplete message list
    // would still pass the loop.
    EXPECT_EQ(checked, 304);
}

// Reads through reflection, so the rule is checked for every field without naming it: after
// decoding no bytes, nothing is present and each scalar returns its zero value.
TEST_F(ProtoBufUtilTest, ZeroBytesReadAsInitialValues) {
    for (const Descriptor* d : AllMessages()) {
        SCOPED_TRACE(d->full_name());
        auto m = ProtoBufUtil::Deserialize(Bytes{}, d);
        ASSERT_NE(m, nullptr);
        const auto* r = m->GetReflection();
        for (int i = 0; i < d->field_count(); ++i) {
            const FieldDescriptor* f = d->field(i);
            SCOPED_TRACE(f->name());
            if (f->is_repeated()) {
                EXPECT_EQ(r->FieldSize(*m, f), 0);
                continue;
            }
            // Holds for the required floats of the vectors too. They read as 0 but are not marked
            // as present.
            EXPECT_FALSE(r->HasField(*m, f));
            switch (f->cpp_type()) {
            case FieldDescriptor::CPPTYPE_INT32:
                EXPECT_EQ(r->GetInt32(*m, f), 0);
                break;
            case FieldDescriptor::CPPTYPE_INT64:
                EXPECT_EQ(r->GetInt64(*m, f), 0);
                break;
            case FieldDescriptor::CPPTYPE_FLOAT:
                EXPECT_EQ(r->GetFloat(*m, f), 0.0f);
                break;
            case FieldDescriptor::CPPTYPE_BOOL:
                EXPECT_FALSE(r->GetBool(*m, f));
                break;
            // Covers string and bytes fields alike, because both have the same C++ type.
            case FieldDescriptor::CPPTYPE_STRING:
                EXPECT_EQ(r->GetString(*m, f), "");
                break;
            // Nothing more to compare for a submessage: the HasField check above has shown that it
            // is unset.
            case FieldDescriptor::CPPTYPE_MESSAGE:
                break;
            default:
                ADD_FAILURE() << "unexpected field type";
            }
        }
    }
    EXPECT_TRUE(errors.empty());
}

// Stripping may change which fields count as present, but not what their accessors return. The
// message mixes zero scalars, one real value, an empty submessage and a list element that holds
// only a zero.
TEST_F(ProtoBufUtilTest, StripInPlaceKeepsEveryValue) {
    proto::BattlePlayer p;
    p.set_actorid(0);
    p.set_carid("");
    p.set_camp(2);
    p.set_isai(false);
    p.mutable_skin();
    p.add_skills()->set_skilllevel(0);

    // Taken before the first encoding, so the later comparisons have the untouched values to go
    // by.
    const proto::BattlePlayer before = p;
    // 18 02 is camp with the value 2. 42 00 is the one element of skills and 5A 00 is skin, both
    // with length zero. The zero actorid, the empty carid and the false isai are gone.
    EXPECT_EQ(ToHex(ProtoBufUtil::Serialize(static_cast<const Message&>(p))), "18 02 42 00 5A 00");
    // Calls through the concrete type as well, since a const BattlePlayer must not be stripped any
    // more than a const Message.
    const proto::BattlePlayer& typed = p;
    EXPECT_EQ(ToHex(ProtoBufUtil::Serialize(typed)), "18 02 42 00 5A 00");
    EXPECT_TRUE(p.has_actorid()); // the const forms leave presence alone
    // p is not const here, so this call strips the object itself. The checks that follow see the
    // effect on presence, down into the skills element.
    EXPECT_EQ(ToHex(ProtoBufUtil::Serialize(p)), "18 02 42 00 5A 00");
    EXPECT_FALSE(p.has_actorid());
    EXPECT_FALSE(p.has_carid());
    EXPECT_FALSE(p.has_isai());
    EXPECT_FALSE(p.skills(0).has_skilllevel());
    EXPECT_TRUE(p.has_camp());
    EXPECT_TRUE(p.has_skin());
    // From here on absent fields are compared with the copy in which they were set. They agree
    // because an absent scalar returns the same zero value that was removed.
    EXPECT_EQ(p.actorid(), before.actorid());
    EXPECT_EQ(p.carid(), before.carid());
    EXPECT_EQ(p.camp(), before.camp());
    EXPECT_EQ(p.isai(), before.isai());
    EXPECT_EQ(p.skills_size(), 1);

    // The buffer starts with 11 unrelated bytes and must end up with exactly the 12 bytes of the
    // message, so old content is replaced and not appended to. Only x was assigned; y is required
    // and appears as zero.
    Bytes reused = Hex("01 02 03 04 05 06 07 08 09 10 11");
    proto::CSBattleActorChangeBarrel barrel;
    barrel.mutable_dir()->set_x(1.0f);
    ASSERT_TRUE(ProtoBufUtil::SerializeTo(&barrel, reused));
    EXPECT_EQ(ToHex(reused), "0A 0A 0D 00 00 80 3F 15 00 00 00 00");
}

TEST_F(ProtoBufUtilTest, UnknownFieldsTravelAfterKnownOnes) {
    // 08 05 is field 1, which BattlePaint does not know, and 1A 01 78 is paint. The unknown pair
    // is kept and written again behind the known field, so the bytes come back in a different
    // order than they arrived.
    auto paint = ProtoBufUtil::Deserialize<proto::BattlePaint>(Hex("08 05 1A 01 78"));
    ASSERT_TRUE(paint.has_value());
    EXPECT_EQ(paint->paint(), "x");
    EXPECT_EQ(ToHex(ProtoBufUtil::Serialize(*paint)), "1A 01 78 08 05");

    // Several unknown fields keep the order they were read in, also around known ones.
    auto two = ProtoBufUtil::Deserialize<proto::BattlePaint>(Hex("10 07 1A 01 78 08 05"));
    ASSERT_TRUE(two.has_value());
    EXPECT_EQ(ToHex(ProtoBufUtil::Serialize(*two)), "1A 01 78 10 07 08 05");
    // Numbers a message leaves out are unknown too: tag 3 of ActorRespawn.
    auto respawn = ProtoBufUtil::Deserialize<proto::ActorRespawn>(Hex("18 09 20 02"));
    ASSERT_TRUE(respawn.has_value());
    EXPECT_EQ(respawn->forward(), 2);
    EXPECT_EQ(ToHex(ProtoBufUtil::Serialize(*respawn)), "20 02 18 09");
}

TEST_F(ProtoBufUtilTest, MapsAreListsInWireOrder) {
    // Each entry is 0A 05 followed by five bytes: 0A 01 61 for the key "a" and 10 with the value.
    // Both entries use the same key, and a real map would keep only one of them. Here both
    // survive, in their order, and encode to the same bytes.
    auto a =
        ProtoBufUtil::Deserialize<proto::UserAchievement>(Hex("0A 05 0A 01 61 10 01 0A 05 0A 01 61 10 02"));
    ASSERT_TRUE(a.has_value());
    ASSERT_EQ(a->data_size(), 2);
    EXPECT_EQ(a->data(0).key(), "a");
    EXPECT_EQ(a->data(0).value(), 1);
    EXPECT_EQ(a->data(1).key(), "a");
    EXPECT_EQ(a->data(1).value(), 2);
    EXPECT_EQ(ToHex(ProtoBufUtil::Serialize(*a)), "0A 05 0A 01 61 10 01 0A 05 0A 01 61 10 02");
}

TEST_F(ProtoBufUtilTest, LastSingularWinsAndMessagesMerge) {
    // Two occurrences of a nested message merge; the later scalar replaces the earlier one.
    auto m = ProtoBufUtil::Deserialize<proto::CSBattleActorMoveOperation>(
        Hex("0A 05 0D 00 00 80 3F 0A 05 15 00 00 00 40"));
    ASSERT_TRUE(m.has_value());
    // The first occurrence carries only x as 1.0 and the second only y as 2.0. If the second
    // replaced the first, x would read 0.
    EXPECT_EQ(m->dir().x(), 1.0f);
    EXPECT_EQ(m->dir().y(), 2.0f);
    auto s = ProtoBufUtil::Deserialize<proto::CSBattleActorStopSkill>(Hex("08 01 08 02"));
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->skillid(), 2);
    // A missing required field reads 0 rather than failing.
    auto v = ProtoBufUtil::Deserialize<proto::Vector2>(Hex("0D 00 00 80 3F"));
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->y(), 0.0f);
}

TEST_F(ProtoBufUtilTest, InvalidBytesGiveNoMessage) {
    struct Case {
        const char* name;
        const char* hex;
    };
    // Each input breaks one rule of the format. In the first, a length of 5 is followed by a
    // single byte. FF and 80 have the continuation bit set with nothing behind them. 0F is field 1
    // with wire type 7, 0C is field 1 with the end-group type 4, and the last varint takes eleven
    // bytes where ten is the limit.
    const Case cases[] = {
        {"length past the end", "0A 05 0A"},
        {"truncated varint", "0A 05 0A 01 61 10 FF"},
        {"truncated key", "80"},
        {"field number zero", "00 01"},
        {"wire type 7", "0F"},
        {"end group without start", "0C"},
        {"varint longer than ten bytes", "10 FF FF FF FF FF FF FF FF FF FF 01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without clearing, the line logged for the previous case would satisfy the check for this
        // one.
        errors.clear();
        auto m = ProtoBufUtil::Deserialize<proto::UserAchievement>(Hex(c.hex));
        EXPECT_FALSE(m.has_value());
        EXPECT_TRUE(Logged("decode failed: proto.UserAchievement"));
        // The descriptor form has to refuse the same input. It signals this with a null pointer,
        // the typed form with an empty optional.
        EXPECT_EQ(ProtoBufUtil::Deserialize(Hex(c.hex), proto::UserAchievement::descriptor()), nullptr);
    }
}

TEST_F(ProtoBufUtilTest, DeserializeIntoReusesAndClears) {
    proto::CSBattleActorEndCastSkill m;
    ASSERT_TRUE(ProtoBufUtil::DeserializeInto(m, Hex("08 07 20 01 20 02")));
    // The message still holds skillid 7 and the targets 1 and 2. A plain merge would give three
    // targets and keep skillid, so the next checks show that the old content is cleared first.
    ASSERT_TRUE(ProtoBufUtil::DeserializeInto(m, Hex("20 05")));
    EXPECT_FALSE(m.has_skillid());
    ASSERT_EQ(m.targets_size(), 1);
    EXPECT_EQ(m.targets(0), 5);
    // Announces five bytes and supplies none. The content of m after a failed call is not checked,
    // so callers should go by the returned value.
    EXPECT_FALSE(ProtoBufUtil::DeserializeInto(m, Hex("0A 05")));
    EXPECT_TRUE(Logged("decode failed: proto.CSBattleActorEndCastSkill"));
}

TEST_F(ProtoBufUtilTest, NoInputAndNoMessage) {
    // The casts in this test choose between the overloads, because a bare nullptr does not say
    // which pointer form is meant.
    EXPECT_FALSE(
        ProtoBufUtil::Deserialize<proto::BattlePaint>(static_cast<const Bytes*>(nullptr)).has_value());
    EXPECT_TRUE(Logged("input bytes is null!"));

    errors.clear();
    EXPECT_FALSE(ProtoBufUtil::Serialize(static_cast<const Message*>(nullptr)).has_value());
    EXPECT_TRUE(Logged("Invalid input data!"));
    errors.clear();
    // The non-const pointer form strips in place and is a separate overload, so it needs its own
    // check for null.
    EXPECT_FALSE(ProtoBufUtil::Serialize(static_cast<Message*>(nullptr)).has_value());
    EXPECT_TRUE(Logged("Invalid input data!"));
    // Starts with one byte so that the check below can tell an emptied buffer from an untouched
    // one. After a failure no old bytes may be left for a caller to send.
    Bytes out = Hex("01");
    EXPECT_FALSE(ProtoBufUtil::SerializeTo(nullptr, out));
    EXPECT_TRUE(out.empty());

    errors.clear();
    // The bytes are a valid BattlePaint, so the missing descriptor is the only reason for the
    // refusal.
    EXPECT_EQ(ProtoBufUtil::Deserialize(Hex("1A 01 78"), nullptr), nullptr);
    EXPECT_TRUE(Logged("Invalid arg!"));

    // Present but empty input is not "no input".
    const Bytes empty;
    errors.clear();
    // Zero bytes are the normal encoding of a message with nothing to write, so they must decode
    // without an error line.
    EXPECT_TRUE(ProtoBufUtil::Deserialize<proto::BattlePaint>(&empty).has_value());
    EXPECT_TRUE(errors.empty());
}

TEST_F(ProtoBufUtilTest, FriendAccessorsReadField1) {
    // The field is called Friend in the schema. The generated accessor would be a C++ keyword, so
    // protoc adds an underscore to it, which does not affect the bytes: 0A 02 61 62 is field 1
    // with "ab" and 12 01 71 is field 2 with "q".
    auto m = ProtoBufUtil::Deserialize<proto::MatchInviteFriendRequest>(Hex("0A 02 61 62 12 01 71"));
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->friend_(), "ab");
    EXPECT_EQ(m->matchtype(), "q");
    auto r = ProtoBufUtil::Deserialize<proto::RoomInviteFriendRequest>(Hex("0A 02 61 62"));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->friend_(), "ab");
}

TEST_F(ProtoBufUtilTest, JsonText) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Message>()> make;
        const char* json;
    };
    // The text is compared character for character. Fields appear under their schema names whether
    // set or not, booleans as True and False, unset messages and unset bytes as null, and empty
    // lists as []. Adding a field to one of these messages changes the expected text.
    const Case cases[] = {
        {"defaults included, unset messages null", Make<proto::BattlePlayer>([](auto&) {}),
         R"({"ActorId":0,"CarId":"","Camp":0,"CampIndex":0,"SpawnCenter":0,"SpawnForward":0,"Uid":"","Skills":[],)"
         R"("IsAI":False,"skin":null,"paint":null,"maxHp":0})"},
        {"set values, strings unescaped", Make<proto::BattlePlayer>([](auto& m) {
             // The quote inside a"b is copied as it is, so the expected text reads "a"b".
             m.set_actorid(-3);
             m.set_uid("a\"b");
             m.set_isai(true);
             m.mutable_skin()->set_skin("s");
             m.add_skills()->set_skillid(1);
             // An element without content is still listed, with its three fields at their zero
             // values.
             m.add_skills();
         }),
         R"({"ActorId":-3,"CarId":"","Camp":0,"CampIndex":0,"SpawnCenter":0,"SpawnForward":0,"Uid":"a"b",)"
         R"("Skills":[{"SkillId":1,"SkillConfId":"","SkillLevel":0},{"SkillId":0,"SkillConfId":"","SkillLevel":0}],)"
         R"("IsAI":True,"skin":{"skin":"s"},"paint":null,"maxHp":0})"},
        {"bytes unset", Make<proto::GdsInfo>([](auto& m) { m.set_name("tank"); }),
         R"({"Name":"tank","Data":null})"},
        {"bytes set", Make<proto::GdsInfo>([](auto& m) { m.set_data(std::string("\x01\xff", 2)); }),
         R"({"Name":"","Data":[1,255]})"},
        {"floats", Make<proto::GridInfo>([](auto& m) {
             // 0.5 is printed without padding, and one third is cut to seven significant digits,
             // 0.3333333.
             m.set_dxy(0.5f);
             m.set_dz(1.0f / 3.0f);
         }),
         R"({"DWidth":0,"DHeight":0,"Dxy":0.5,"Dz":0.3333333,"Scope":0})"},
        {"repeated scalars and int64", Make<proto::UserAchievement>([](auto& m) {
             auto* e = m.add_claimed();
             e->set_key("k");
             // The value does not fit in 32 bits. It is printed as a bare number, where protobuf's
             // own JSON printer would put an int64 in quotes.
             e->set_value(1234567890123LL);
         }),
         R"({"Data":[],"Claimed":[{"key":"k","value":1234567890123}]})"},
        {"empty message", Make<proto::CSBattleActorStopMove>([](auto&) {}), "{}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The temporary message lives until the end of the full expression, so it is still valid
        // while ToJson reads it.
        EXPECT_EQ(ProtoBufUtil::ToJson(*c.make()), c.json);
    }
    // A null message gives the text "null", the same as an unset submessage, and not an empty
    // string.
    EXPECT_EQ(ProtoBufUtil::ToJson(static_cast<const Message*>(nullptr)), "null");
    // Unknown fields are not shown.
    auto paint = ProtoBufUtil::Deserialize<proto::BattlePaint>(Hex("08 05 1A 01 78"));
    ASSERT_TRUE(paint.has_value());
    EXPECT_EQ(ProtoBufUtil::ToJson(*paint), R"({"paint":"x"})");
}

// Each field becomes &name=value, including the first one, so the result is meant to follow other
// text. Strings are put in quotes, and unset fields appear with their zero value.
TEST_F(ProtoBufUtilTest, UrlParamsText) {
    proto::UrlParamsProbe probe;
    probe.set_level(3);
    probe.set_name("abc");
    EXPECT_EQ(ProtoBufUtil::ToUrlParams(probe), std::optional<std::string>(R"(&level=3&name="abc")"));

    proto::CSBattleMatchLogin login;
    login.set_token("t");
    login.set_skipinit(true);
    EXPECT_EQ(ProtoBufUtil::ToUrlParams(login), std::optional<std::string>(R"(&Token="t"&SkipInit=True)"));
    EXPECT_EQ(ProtoBufUtil::ToUrlParams(proto::CSBattleMatchLoading()),
              std::optional<std::string>("&LoadingPercent=0"));
    // A message without fields gives an empty string inside the optional. That is a success and
    // differs from the empty optional returned for a refusal.
    EXPECT_EQ(ProtoBufUtil::ToUrlParams(proto::CSBattleActorStopMove()), std::optional<std::string>(""));
    EXPECT_TRUE(errors.empty());

    struct Case {
        // A reference is enough because the default instances exist for the whole run of the
        // program.
        const Message& msg;
        const char* log;
    };
    // The three messages hold a submessage, a repeated field and a bytes field. Nothing is set in
    // them, so the refusal depends on the kind of field and not on its content.
    const Case unsupported[] = {
        {proto::CSBattleActorMoveOperation::default_instance(),
         "Not supported! proto.CSBattleActorMoveOperation"},
        {proto::SyncRedeemerListReq::default_instance(), "Not supported! proto.SyncRedeemerListReq"},
        {proto::GdsInfo::default_instance(), "Not supported! proto.GdsInfo"},
    };
    for (const auto& c : unsupported) {
        SCOPED_TRACE(c.log);
        errors.clear();
        EXPECT_FALSE(ProtoBufUtil::ToUrlParams(c.msg).has_value());
        EXPECT_TRUE(Logged(c.log));
    }
    errors.clear();
    EXPECT_FALSE(ProtoBufUtil::ToUrlParams(static_cast<const Message*>(nullptr)).has_value());
    EXPECT_TRUE(Logged("Invalid arg!"));
}

// Builds a message type at run time that is not among the generated ones, to show that the
// dropping of zero values does not extend to it.
TEST_F(ProtoBufUtilTest, TypesOutsideTheGeneratedSetEncodeAsTheyAre) {
    google::protobuf::FileDescriptorProto file;
    file.set_name("dyn.proto");
    file.set_package("dyn");
    auto* type = file.add_message_type();
    type->set_name("D");
    auto* field = type->add_field();
    field->set_name("n");
    field->set_number(1);
    field->set_type(google::protobuf::FieldDescriptorProto::TYPE_INT32);
    field->set_label(google::protobuf::FieldDescriptorProto::LABEL_OPTIONAL);
    // The order of declaration matters: the message uses the factory and the factory uses the
    // pool, and locals are destroyed in reverse order, so the message goes first.
    google::protobuf::DescriptorPool pool;
    ASSERT_NE(pool.BuildFile(file), nullptr);
    google::protobuf::DynamicMessageFactory factory(&pool);
    std::unique_ptr<Message> m(factory.GetPrototype(pool.FindMessageTypeByName("dyn.D"))->New());
    m->GetReflection()->SetInt32(m.get(), m->GetDescriptor()->field(0), 0);
    // 08 is field 1 as a varint and 00 its value. A generated message with the same optional zero
    // would encode to nothing.
    EXPECT_EQ(ToHex(ProtoBufUtil::Serialize(*m)), "08 00");
}

// Removes at most one underscore, and only at the start: "__x" becomes "_x", "a_b" stays as it is
// and "_" becomes empty. Empty input is allowed.
TEST(ProtoBufUtilNames, FieldNameFilter) {
    const std::pair<const char*, const char*> cases[] = {
        {"_id", "id"}, {"id", "id"}, {"_", ""}, {"", ""}, {"__x", "_x"}, {"a_b", "a_b"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(ProtoBufUtil::FieldNameFilter(in), out) << in;
}

} // namespace
