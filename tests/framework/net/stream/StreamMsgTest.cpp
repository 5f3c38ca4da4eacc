/*
 * Checks the byte layouts of three message kinds. Each serialized body starts with a big-endian
 * 32-bit op; the id kind then adds a 16-bit length and the id text, the timestamp kind a 32-bit
 * float, and the value takes whatever is left. The tests go from messages to bytes through
 * Serialize and back through the matching transformer, then turn to the builders and to JSON and
 * protobuf values. A null result from Transform or a builder stands for "no message", which is how
 * bad input is reported here.
 */
#include "framework/net/stream/StreamMsg.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "protocol/stream_push_chat.pb.h"

namespace orn {
namespace {

// Takes ints so that hex numbers and characters can stand in one list; the cast keeps the low 8
// bits of each.
Bytes B(std::initializer_list<int> v) {
    Bytes out;
    for (int x : v)
        out.push_back(static_cast<std::uint8_t>(x));
    return out;
}

// Puts the length prefix in front of a body, giving the bytes as they travel.
Bytes Framed(const Bytes& body) {
    Bytes out;
    wire::AppendFrame(out, body);
    return out;
}

TEST(StreamMsgTest, KeepAliveFramesOnTheWire) {
    const StreamMsgTransformer plain;
    // The prefix counts itself: 4 length bytes + 4 op bytes + 4 of "ping" = 12 = 0x0C. Op -1 in
    // two's complement is FF FF FF FF.
    EXPECT_EQ(Framed(plain.idm_ping().Serialize()),
              B({0x00, 0x00, 0x00, 0x0C, 0xFF, 0xFF, 0xFF, 0xFF, 0x70, 0x69, 0x6E, 0x67}));
    // Same size as the ping; op -2 ends in FE.
    EXPECT_EQ(Framed(plain.idm_pong().Serialize()),
              B({0x00, 0x00, 0x00, 0x0C, 0xFF, 0xFF, 0xFF, 0xFE, 0x70, 0x6F, 0x6E, 0x67}));
}

TEST(StreamMsgTest, GoldenLayouts) {
    struct Case {
        const char* name;
        // Held by base pointer, so the loop below also checks that Serialize is dispatched to the
        // actual kind.
        std::unique_ptr<StreamMsg> msg;
        Bytes bytes;
    };
    std::vector<Case> cases;
    // Cases are pushed one by one because a unique_ptr cannot be copied out of an initializer
    // list.
    cases.push_back({"plain empty", std::make_unique<StreamMsg>(0x01020304), B({1, 2, 3, 4})});
    // -10 is 0xFFFFFFF6; a plain value follows the op directly, with no length of its own.
    cases.push_back({"plain value", std::make_unique<StreamMsg>(-10, B({0x7B, 0x7D})),
                     B({0xFF, 0xFF, 0xFF, 0xF6, 0x7B, 0x7D})});
    cases.push_back({"id ab empty", std::make_unique<IdStreamMsg>(7, "ab", Bytes{}),
                     B({0, 0, 0, 7, 0x00, 0x02, 0x61, 0x62})});
    // Without an id the two length bytes are still written as 0, so the 9 is value and not id.
    cases.push_back({"id empty", std::make_unique<IdStreamMsg>(7, B({9})), B({0, 0, 0, 7, 0, 0, 9})});
    // 1.5f has the IEEE 754 bits 0x3FC00000, sent high byte first.
    cases.push_back({"ts 1.5", std::make_unique<TsStreamMsg>(5, 1.5f, B({1})),
                     B({0, 0, 0, 5, 0x3F, 0xC0, 0x00, 0x00, 1})});
    // A message built without a timestamp still carries the four bytes, as 0.0f.
    cases.push_back({"ts 0", std::make_unique<TsStreamMsg>(5, B({})), B({0, 0, 0, 5, 0, 0, 0, 0})});
    for (const auto& c : cases) {
        EXPECT_EQ(c.msg->Serialize(), c.bytes) << c.name;
    }
    // An empty plain message travels in an 8-byte frame.
    EXPECT_EQ(Framed(StreamMsg(3).Serialize()).size(), 8u);
}

TEST(StreamMsgTest, TransformersReadTheirLayout) {
    const StreamMsgTransformer plain;
    const IdStreamMsgTransformer id;
    const TsStreamMsgTransformer ts;

    // 0x04D2 = 4 * 256 + 210 = 1234.
    auto p = plain.Transform(B({0, 0, 0x04, 0xD2, 'h', 'i'}));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Op, 1234);
    EXPECT_EQ(p->StringValue(), "hi");

    // Id length 0: the value starts at offset 6.
    auto i0 = id.Transform(B({0, 0, 0, 1, 0, 0, 'v'}));
    ASSERT_TRUE(i0);
    // The cast proves that the transformer built its own kind; the pointer form gives null on a
    // mismatch, which the assertion can report, where a reference cast would throw.
    auto* i0m = dynamic_cast<IdStreamMsg*>(i0.get());
    ASSERT_TRUE(i0m);
    EXPECT_EQ(i0m->Id, "");
    EXPECT_EQ(i0m->StringValue(), "v");

    auto i2 = id.Transform(B({0, 0, 0, 1, 0, 2, 'a', 'b', 'x', 'y'}));
    ASSERT_TRUE(i2);
    EXPECT_EQ(dynamic_cast<IdStreamMsg&>(*i2).Id, "ab");
    EXPECT_EQ(i2->StringValue(), "xy");

    // Eight bytes, op and float, are the least a timestamp body can have; the value is then empty.
    auto t = ts.Transform(B({0, 0, 0, 2, 0x3F, 0xC0, 0x00, 0x00}));
    ASSERT_TRUE(t);
    EXPECT_FLOAT_EQ(dynamic_cast<TsStreamMsg&>(*t).Timestamp, 1.5f);
    EXPECT_TRUE(t->Value.empty());

    // The reserved messages are of each transformer's kind.
    EXPECT_TRUE(dynamic_cast<const IdStreamMsg*>(&id.idm_ping()));
    EXPECT_TRUE(dynamic_cast<const TsStreamMsg*>(&ts.idm_pong()));
    EXPECT_EQ(id.idm_ping().Op, -1);
    EXPECT_EQ(ts.idm_pong().StringValue(), "pong");
}

TEST(StreamMsgTest, BodiesShorterThanTheirHeaderGiveNoMessage) {
    const StreamMsgTransformer plain;
    const IdStreamMsgTransformer id;
    const TsStreamMsgTransformer ts;
    struct Case {
        // Called through the base type, so Transform has to pick the layout of the actual
        // transformer.
        const StreamMsgTransformer* t;
        Bytes body;
    };
    const Case cases[] = {
        {&plain, B({})},
        {&plain, B({0, 0, 1})},
        {&id, B({0, 0, 0, 1, 0})},
        {&id, B({0, 0, 0, 1, 0, 3, 'a', 'b'})},       // id longer than the body
        {&id, B({0, 0, 0, 1, 0xFF, 0xFF, 'a', 'b'})}, // negative id length
        {&ts, B({0, 0, 0, 1, 0x3F, 0xC0, 0})},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_FALSE(cases[i].t->Transform(cases[i].body)) << i;
}

// Bodies at their exact size, so a read past the end is seen: every cut of an id message is refused, and an
// id that fills the body exactly is read with an empty value.
TEST(StreamMsgTest, IdBodiesAreReadWithinTheirBytesOnly) {
    const IdStreamMsgTransformer id;
    const Bytes full = B({0, 0, 0, 7, 0, 2, 'a', 'b'});
    // Cuts of 0 to 5 bytes lack a full header; at 6 and 7 the length still says 2 while only 0 or
    // 1 id bytes remain.
    for (std::size_t len = 0; len < full.size(); ++len) {
        const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(len));
        EXPECT_FALSE(id.Transform(cut)) << len;
    }
    const Bytes exact(full.begin(), full.end());
    auto m = id.Transform(exact);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Op, 7);
    EXPECT_EQ(dynamic_cast<IdStreamMsg&>(*m).Id, "ab");
    EXPECT_TRUE(m->Value.empty());
    EXPECT_EQ(m->Serialize(), full);
}

TEST(StreamMsgTest, BuildersGiveNoMessageWhenNothingToSend) {
    // A missing value gives no message, unlike the empty string further down, which gives a
    // message with an empty value.
    EXPECT_FALSE(StreamMsg::FromStringValue(1, std::nullopt));
    EXPECT_FALSE(IdStreamMsg::FromStringValue(1, "id", std::nullopt));
    EXPECT_FALSE(TsStreamMsg::FromStringValue(1, 2.0f, std::nullopt));
    EXPECT_FALSE(StreamMsg::FromPbValue(1, nullptr));
    EXPECT_FALSE(IdStreamMsg::FromPbValue(1, nullptr));
    EXPECT_FALSE(TsStreamMsg::FromPbValue(1, 1.0f, nullptr));
    // An id that does not fit the 16-bit length.
    const std::string longId(IdStreamMsg::MAX_ID_LEN + 1, 'x');
    EXPECT_FALSE(IdStreamMsg::FromStringValue(1, longId, "v"));
    // The constructor takes the id that the builder refuses, so Serialize has to check again: it
    // returns no bytes rather than a length that does not match.
    EXPECT_TRUE(IdStreamMsg(1, longId, {}).Serialize().empty());
    const std::string maxId(IdStreamMsg::MAX_ID_LEN, 'x');
    auto ok = IdStreamMsg::FromStringValue(1, maxId, "v");
    ASSERT_TRUE(ok);
    // Op, id length, the id itself and the one byte of "v"; the longest permitted id is written
    // whole.
    EXPECT_EQ(ok->Serialize().size(), 4u + 2u + maxId.size() + 1u);

    auto empty = StreamMsg::FromStringValue(1, "");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->Value.empty());
}

TEST(StreamMsgTest, RoundTripsThroughEveryLayout) {
    const IdStreamMsgTransformer id;
    const TsStreamMsgTransformer ts;
    auto im = IdStreamMsg::FromStringValue(-101, "user-7", "hello");
    auto back = id.Transform(im->Serialize());
    ASSERT_TRUE(back);
    EXPECT_EQ(dynamic_cast<IdStreamMsg&>(*back).Id, "user-7");
    EXPECT_EQ(back->StringValue(), "hello");

    // Compared with exact equality, since the float's bits travel unchanged; a tiny value such as
    // 1e-30 would show any rounding on the way.
    for (float f : {0.0f, -2.25f, 1e-30f, 123456.75f}) {
        auto tm = TsStreamMsg::FromStringValue(9, f, "x");
        auto r = ts.Transform(tm->Serialize());
        ASSERT_TRUE(r);
        EXPECT_EQ(dynamic_cast<TsStreamMsg&>(*r).Timestamp, f);
    }
}

TEST(StreamMsgTest, JsonValueIsEscapedAndReadsBack) {
    // A token with a quote and a backslash must stay valid JSON on the wire.
    auto m = StreamMsg::FromJsonValue(-10, nlohmann::json{{"token", "a\"b\\c"}});
    ASSERT_TRUE(m);
    EXPECT_EQ(m->StringValue(), R"({"token":"a\"b\\c"})");
    auto j = m->JsonValue<nlohmann::json>();
    ASSERT_TRUE(j);
    EXPECT_EQ((*j)["token"], "a\"b\\c");
    // Text that does not parse gives an empty result, and so does valid JSON of the wrong type, as
    // with the object read as an int below.
    StreamMsg bad(1, Bytes{'{', 'x'});
    EXPECT_FALSE(bad.JsonValue<nlohmann::json>());
    EXPECT_FALSE(m->JsonValue<int>());
}

TEST(StreamMsgTest, PbValueRoundTrip) {
    proto::SCRoomInvite invite;
    invite.set_rid("r1");
    // Set on purpose to the empty default: the expected bytes hold rid alone, as tag 0x0A (field
    // 1, length-delimited), length 2 and "r1".
    invite.set_username("");
    auto m = TsStreamMsg::FromPbValue(20001, 3.0f, &invite);
    ASSERT_TRUE(m);
    // Default-valued fields stay off the wire.
    EXPECT_EQ(m->Value, (Bytes{0x0A, 0x02, 'r', '1'}));
    auto back = m->PbValue<proto::SCRoomInvite>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->rid(), "r1");
    // An empty value is a message with every field at its initial value; garbage is no message.
    auto none = StreamMsg(1).PbValue<proto::SCRoomInvite>();
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->has_rid());
    // The field announces 5 bytes but only one follows, so parsing fails.
    EXPECT_FALSE(StreamMsg(1, Bytes{0x0A, 0x05, 0x0A}).PbValue<proto::SCRoomInvite>());
}

} // namespace
} // namespace orn
