// The chat records' own operations: time labels on the manual clock, equality, partner weights, text forms,
// channel ids and the stored encodings.
#include "game/chat/ChatRecords.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "framework/core/time/SysTimeUtil.h"
#include "game/data/ChatIds.h"
#include "platform/engine/testing/TestHost.h"

namespace skarn {
namespace {

// Exercises ChatMessage, ChatUser and ChannelId as plain values, with no connection or peer. Utc
// turns a UTC calendar time into the timestamp form kept in the ts fields. The label test must set
// both the clock's offset and its time first, because GetFormattedTs takes no "now" argument. The
// other tests build their records in place and need no host.
std::int64_t Utc(int y, int mo, int d, int h, int mi) {
    return orn::SysTimeUtil::GetTimeStamp(eng::DateTime(y, mo, d, h, mi, 0, 0, eng::DateTimeKind::Utc));
}

TEST(ChatRecordsTest, FormattedTsAtALocalOffsetOfEightHours) {
    eng::TestHost th;
    // Eight hours ahead puts local midnight at 16:00 UTC, so the rows for 15:59 and 16:00 UTC on
    // the 4th, one minute apart, get a date and a time label.
    th.clock().SetLocalOffsetMinutes(8 * 60);
    // 2017-03-05 10:00 local.
    th.clock().SetUtc(eng::DateTime(2017, 3, 5, 2, 0, 0, 0, eng::DateTimeKind::Utc));
    struct Case {
        std::int64_t ts;
        const char* label;
    } cases[] = {
        {Utc(2017, 3, 5, 1, 5), "09:05"},      // same local day
        {Utc(2017, 3, 4, 15, 59), "2017/3/4"}, // 23:59 local of the 4th
        {Utc(2017, 3, 4, 16, 0), "00:00"},     // local midnight of the 5th
        {Utc(2017, 3, 3, 12, 0), "2017/3/3"},  // another day, no leading zeros
        {Utc(2016, 12, 25, 4, 0), "2016/12/25"},
        {0, ""},
        {std::numeric_limits<std::int64_t>::max(), ""},
        {std::numeric_limits<std::int64_t>::min(), ""},
    };
    for (const auto& c : cases) {
        ChatMessage m;
        m.ts = c.ts;
        EXPECT_EQ(m.GetFormattedTs(), c.label) << c.ts;
    }
    // UTC 23:30 of the 4th is 07:30 of the 5th locally: today.
    ChatMessage late;
    late.ts = Utc(2017, 3, 4, 23, 30);
    EXPECT_EQ(late.GetFormattedTs(), "07:30");
}

TEST(ChatRecordsTest, IsEqualCases) {
    ChatMessage a, b;
    EXPECT_TRUE(ChatMessage::IsEqual(nullptr, nullptr));
    EXPECT_FALSE(ChatMessage::IsEqual(&a, nullptr));
    EXPECT_FALSE(ChatMessage::IsEqual(nullptr, &a));
    // Equality needs one match: the same non-zero id, or the same non-empty tmpID. So 7/7 is equal
    // despite "x" and "y", and 1/2 is equal through "s", but two records with zero ids and empty
    // tmpIDs are not.
    struct Case {
        std::int64_t idA, idB;
        const char *tmpA, *tmpB;
        bool equal;
    } cases[] = {
        {7, 7, "x", "y", true}, {7, 8, "", "", false},   {0, 0, "set1", "set1", true},
        {0, 0, "", "", false},  {0, 0, "a", "b", false}, {1, 2, "s", "s", true},
    };
    for (const auto& c : cases) {
        a.id = c.idA;
        b.id = c.idB;
        a.tmpID = c.tmpA;
        b.tmpID = c.tmpB;
        EXPECT_EQ(ChatMessage::IsEqual(&a, &b), c.equal)
            << c.idA << "/" << c.idB << " " << c.tmpA << "/" << c.tmpB;
    }
}

TEST(ChatRecordsTest, SortWeightAndTextForms) {
    ChatUser sys;
    sys.remoteUid = std::string(kChatSystemUid);
    sys.ts = 5;
    // The system user outweighs any timestamp, whatever its own ts.
    EXPECT_EQ(sys.GetSortWeight(), std::numeric_limits<std::int64_t>::max());

    ChatUser u;
    u.remoteUid = "u2";
    u.ts = 100;
    EXPECT_EQ(u.GetSortWeight(), 100);
    u.latestMsg = ChatMessage{};
    u.latestMsg->ts = 50;
    // The weight is the larger of the user's ts and the latest message's: 100 against 50 stays
    // 100, 100 against 150 gives 150.
    EXPECT_EQ(u.GetSortWeight(), 100);
    u.latestMsg->ts = 150;
    EXPECT_EQ(u.GetSortWeight(), 150);

    ChatMessage m;
    m.id = 42;
    m.tmpID = "t1";
    m.content = "Ω-secret-42😀";
    m.ts = 9;
    // Only the length of the content is printed, in UTF-16 units: Ω is 1, "-secret-42" is 10 and
    // the emoji is a surrogate pair, which makes 13.
    EXPECT_EQ(m.ToString(), "[ChatMessage]42|t1|len=13|9");
    u.uid = "u1";
    u.name = "N";
    u.pic = "p";
    u.flag = "CN";
    u.isNew = true;
    // The time printed is the user's own ts, 100, although latestMsg holds 150.
    EXPECT_EQ(u.ToString(), "[ChatUser]u1|u2|N|p|CN|100|True");
}

TEST(ChatRecordsTest, ChannelIdIsOrderFreeAndOrdinal) {
    EXPECT_EQ(ChannelId("200", "100"), "100-200");
    EXPECT_EQ(ChannelId("100", "200"), "100-200");
    EXPECT_EQ(ChannelId("u1", "u1"), "u1-u1");
    // Bytes, not culture: upper case sorts before lower case, "é" (0xC3) after "z".
    EXPECT_EQ(ChannelId("b", "B"), "B-b");
    EXPECT_EQ(ChannelId("é", "z"), "z-é");
}

TEST(ChatRecordsTest, EncodingsToleratingBadInput) {
    EXPECT_EQ(ChatMessage::encodeString(""), "");
    EXPECT_EQ(ChatMessage::encodeString("héllo"), "aMOpbGxv");
    EXPECT_EQ(ChatMessage::decodeString("aMOpbGxv"), "héllo");
    EXPECT_EQ(ChatMessage::decodeString(""), "");
    EXPECT_EQ(ChatMessage::decodeString("not base64!"), "");

    // A missing list and an empty one keep distinct encodings, "null" and "[]".
    EXPECT_EQ(ChatMessage::RedeemersJson(std::nullopt), "null");
    EXPECT_EQ(ChatMessage::RedeemersJson(ChatMessage::Redeemers{}), "[]");
    proto::Redeemer r;
    r.set_id("a\"b");
    r.set_quantity(3);
    const auto json = ChatMessage::RedeemersJson(ChatMessage::Redeemers{r});
    EXPECT_EQ(json, R"([{"Id":"a\"b","Quantity":3}])");
    auto back = ChatMessage::ParseRedeemers(json);
    ASSERT_TRUE(back && back->size() == 1);
    EXPECT_EQ((*back)[0].id(), "a\"b");
    EXPECT_EQ((*back)[0].quantity(), 3);
    EXPECT_EQ((*back)[0].context(), 0);

    for (const char* bad : {"null", "{", "{}", "3", "\"x\""})
        EXPECT_FALSE(ChatMessage::ParseRedeemers(bad)) << bad;
    // Hostile numbers clamp; members of the wrong type read as defaults.
    auto odd = ChatMessage::ParseRedeemers(
        R"([{"Quantity":1e300,"Context":-99999999999},{"Id":5,"Quantity":"7"},7,{"Quantity":18446744073709551615}])");
    ASSERT_TRUE(odd);
    // Four elements give three records: the bare 7 is dropped, so index 2 is the object that
    // follows it.
    ASSERT_EQ(odd->size(), 3u);
    EXPECT_EQ((*odd)[0].quantity(), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ((*odd)[0].context(), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ((*odd)[1].id(), "");
    EXPECT_EQ((*odd)[1].quantity(), 0);
    EXPECT_EQ((*odd)[2].quantity(), std::numeric_limits<std::int32_t>::max());
}

} // namespace
} // namespace skarn
