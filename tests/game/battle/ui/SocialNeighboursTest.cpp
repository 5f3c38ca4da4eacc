// The profile and friend requests the result rows send, against the rooms world's scripted answers.
#include "game/social/friends/FriendController.h"
#include "game/social/user/UserProfileController.h"
#include "protocol/social.pb.h"
#include "protocol/user.pb.h"
#include "tests/game/battle/ui/MatchResultTestSupport.h"

namespace skarn::test {
namespace {

template <typename T> std::string Decode(const std::string& body) {
    T m;
    if (!m.ParseFromString(body)) return "<undecodable>";
    return m.ShortDebugString();
}

struct Seen {
    int runs = 0;
    std::int32_t code = -100;
    std::string payload;
};

orn::HttpHandler Record(Seen& s) {
    return [&s](orn::HttpRequest&, orn::HttpResponse& rsp) {
        ++s.runs;
        s.code = rsp.ErrorCode;
        s.payload = rsp.Data ? std::string(rsp.Data->begin(), rsp.Data->end()) : "";
    };
}

TEST_F(MatchResultTest, ProfileAndFriendRequestsPostTheirUidAndHandTheAnswerOn) {
    auto* profiles = gm().AddController(std::make_unique<UserProfileController>());
    auto* friends = gm().AddController(std::make_unique<FriendController>());
    proto::UserProfile p;
    p.set_uid("u7");
    p.set_name("Seven");
    world->SetAnswer("/user/profile", 0, Bytes(p));
    world->SetAnswer("/friend/request/send", 1302);
    Seen profile, request;
    profiles->GetUserProfileByUid("u7", Record(profile));
    friends->AddFriend("u8", Record(request));
    ASSERT_TRUE(Pump([&] { return profile.runs == 1 && request.runs == 1; }));
    EXPECT_EQ(Decode<proto::UserProfileReq>(world->Requests("/user/profile").at(0).body), R"(Uid: "u7")");
    EXPECT_EQ(Decode<proto::FriendReq>(world->Requests("/friend/request/send").at(0).body), R"(Uid: "u8")");
    EXPECT_EQ(profile.code, 0);
    EXPECT_EQ(Decode<proto::UserProfile>(profile.payload), R"(Uid: "u7" Name: "Seven")");
    EXPECT_EQ(request.code, 1302) << "failures reach the caller too";
}

} // namespace
} // namespace skarn::test
