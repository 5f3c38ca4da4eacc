// The lobby screens' reading of a "/friend/list" answer: the list of a good answer; nothing, and a warning
// or the failed code handled, for every other.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/net/http/HttpResponse.h"
#include "game/rooms/LobbyFriendList.h"
#include "protocol/social.pb.h"
#include "tests/framework/res/LogCapture.h"

namespace skarn::test {
namespace {

// Checks how a lobby reads a friend list answer: hand-built responses go through ReadFriendList,
// and its result, its warning and the parsed list are compared, with Bytes turning a serialized
// message into the body.
std::vector<std::uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

TEST(LobbyFriendListTest, OnlyAGoodAnswerGivesItsListAndABadBodySaysSo) {
    proto::FriendListRes sent;
    sent.add_list()->set_uid("u7");
    sent.add_list()->set_uid("u9");
    struct Case {
        const char* name;
        std::int32_t code;
        std::optional<std::vector<std::uint8_t>> data;
        bool read;
        bool warned;
    };
    // An empty body is a valid message with no friends, while a missing body is a decode failure.
    // The network failure carries a good body to show that the error code decides first and
    // without this warning. Three 0xff bytes are a field tag that never ends, so parsing fails.
    const std::vector<Case> cases = {
        {"good", orn::HttpResponse::ERR_NO, Bytes(sent.SerializeAsString()), true, false},
        {"empty list", orn::HttpResponse::ERR_NO, std::vector<std::uint8_t>{}, true, false},
        {"network failure", orn::HttpResponse::ERR_NETWORK, Bytes(sent.SerializeAsString()), false, false},
        {"no body", orn::HttpResponse::ERR_NO, std::nullopt, false, true},
        {"not the message", orn::HttpResponse::ERR_NO, std::vector<std::uint8_t>{0xff, 0xff, 0xff}, false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so a warning from an earlier one is not counted.
        orn_test::LogCapture logs;
        orn::HttpResponse rsp;
        rsp.ErrorCode = c.code;
        rsp.Data = c.data;
        proto::FriendListRes got;
        EXPECT_EQ(lobby::ReadFriendList(rsp, got), c.read);
        EXPECT_EQ(logs.Has("decode response failed:/friend/list"), c.warned);
        // Only the case read from real bytes has friends to compare; the empty list is read too
        // but has none.
        if (c.read && c.data && !c.data->empty()) {
            ASSERT_EQ(got.list_size(), 2);
            EXPECT_EQ(got.list(1).uid(), "u9");
        }
    }
}

} // namespace
} // namespace skarn::test
