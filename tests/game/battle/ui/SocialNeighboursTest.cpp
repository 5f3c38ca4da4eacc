// The profile and friend requests the result rows send, against the rooms world's scripted answers.
#include "game/tutorial/TutorialController.h"
#include "game/social/friends/FriendController.h"
#include "game/social/user/UserProfileController.h"
#include "protocol/social.pb.h"
#include "protocol/user.pb.h"
#include "tests/game/battle/ui/MatchResultTestSupport.h"

namespace skarn::test {
namespace {

// Turns a protobuf body into its one-line text, so a whole message is compared at once, including
// fields that should be absent. A body that does not parse gives a marker that matches no expected
// text, so it cannot pass for an empty message.
template <typename T> std::string Decode(const std::string& body) {
    T m;
    if (!m.ParseFromString(body)) return "<undecodable>";
    return m.ShortDebugString();
}

struct Seen {
    int runs = 0;
    // Starts at a value that neither scripted answer uses (0 and 1302), so a handler that did not
    // run cannot look like a success.
    std::int32_t code = -100;
    std::string payload;
};

// The handler keeps a reference to the given Seen, which therefore has to outlive the request. The
// payload is copied out, and an answer without data leaves it empty.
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

namespace skarn::test {
namespace {

TEST_F(MatchResultTest, TutorialStepsAreRecordedWithoutBlockingUntilEveryTutorialIsFinished) {
    auto* tutorial = gm().AddController(std::make_unique<TutorialController>());
    // The baseline is read after the controller is added, so the comparison below covers just the
    // two recorded steps.
    const int blocks = hooks.blocker.blocks;
    tutorial->RecordStep("result_continued");
    tutorial->RecordStep("avatar_selected");
    ASSERT_TRUE(Pump([&] { return world->Requests("/fte/record").size() == 2; }));
    const auto sent = world->Requests("/fte/record");
    EXPECT_EQ(Decode<proto::RecordTutorialStepReq>(sent[0].body), R"(Name: "result_continued")");
    // Only this step carries Start: the text form leaves out unset fields, so the first step's
    // text proves that Start was not sent there.
    EXPECT_EQ(Decode<proto::RecordTutorialStepReq>(sent[1].body), R"(Name: "avatar_selected" Start: true)");
    EXPECT_EQ(hooks.blocker.blocks, blocks);
    EXPECT_TRUE(hooks.blocker.calls.empty());

    // Reports UNLOCK_TANK alone as finished, which is enough for the RecordStep below to post
    // nothing.
    struct Finished : TutorialController {
        bool IsTutorialFinished(const std::string& key) const override { return key == UNLOCK_TANK; }
    };
    // The plain controller goes before its replacement is added, and the tutorial pointer is not
    // used after this.
    gm().RemoveController("TutorialController");
    gm().AddController(std::make_unique<Finished>())->RecordStep("reward_continued");
    // The predicate never holds, so the frames run up to the limit and a request sent by mistake
    // has time to reach the server and raise the count above 2.
    Pump([] { return false; }, 200);
    EXPECT_EQ(world->Requests("/fte/record").size(), 2u) << "nothing once every tutorial is finished";
}

} // namespace
} // namespace skarn::test
