// The profile requests against the local test server: bodies decoded there, the controller's handling of
// the answers before the caller's, and the likes refused before sending.
#include <string>
#include <vector>

#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/social/user/UserController.h"
#include "game/social/user/UserModel.h"
#include "game/social/user/UserProfileController.h"
#include "game/social/user/UserProfileModel.h"
#include "protocol/item_store.pb.h"
#include "protocol/user.pb.h"
#include "tests/game/social/user/SocialHttpFixture.h"
#include "tests/game/social/user/UserSinkDoubles.h"

namespace skarn::test {
namespace {

using GGE = orn::GameGeneralEvents;

// Adds the user and profile models, the controller under test and one known player to the HTTP
// fixture. Handlers on two buses feed one event list, and the inventory double shares a journal
// with Run, so a test can check what the controller had done by the time the caller's handler ran.
class UserProfileControllerTest : public SocialHttpTest {
protected:
    void SetUp() override {
        SocialHttpTest::SetUp();
        user = gm().AddModel(std::make_unique<UserModel>());
        profile = gm().AddModel(std::make_unique<UserProfileModel>());
        ctl = gm().AddController(std::make_unique<UserProfileController>());
        // One player with both ids, so a lookup by "u2" and one by "a2" find the same record.
        proto::UserProfile p;
        p.set_uid("u2");
        p.set_aid("a2");
        p.set_name("Other");
        world->AddPlayer(p);
        for (auto name : {GGE::USER_PROFILE_NICKNAME_CHANGED, GGE::USER_PROFILE_PLAYER_AVATAR_CHANGED,
                          GGE::USER_PROFILE_FLAG_CHANGED})
            gm().EventMgr().RegisterHandler(
                name, orn::EventMgr::EventHandler(this, &UserProfileControllerTest::On));
        // The portrait change is raised on the user model's own bus, so a handler on the game bus
        // would miss it.
        user->EventMgr().RegisterHandler(GGE::USER_PROFILE_PORTRAIT_CHANGED,
                                         orn::EventMgr::EventHandler(this, &UserProfileControllerTest::On));
    }
    void On(const orn::Event& e) {
        // Cuts off the first 18 characters without comparing them, so each event registered here
        // must carry that prefix; substr would throw on a shorter name.
        events.push_back(e.Name().substr(std::string("GameGeneralEvents.").size()) + "=" + Body(e));
    }
    // Sends one request and waits for the caller's handler; gives the response's code.
    template <typename Send> int Run(Send send) {
        bool done = false;
        // Stays in place if no answer comes, so a time-out cannot pass for the success code 0.
        int code = -99;
        send([&](orn::HttpRequest&, orn::HttpResponse& rsp) {
            done = true;
            code = rsp.ErrorCode;
            // Written to the same journal as the inventory double's entries; its place in the list
            // shows whether the controller acted before the caller.
            journal.push_back("caller");
        });
        // An EXPECT, because the fatal ASSERT form can only be used in a function that returns
        // void.
        EXPECT_TRUE(Pump([&] { return done; }));
        return code;
    }

    UserModel* user = nullptr;
    UserProfileModel* profile = nullptr;
    UserProfileController* ctl = nullptr;
    std::vector<std::string> events, journal;
};

// Table of operations: each entry sends through the controller, and its check decodes the bytes
// that the server recorded, not what the controller meant to send.
TEST_F(UserProfileControllerTest, EveryOperationSendsItsBodyToItsPath) {
    struct Case {
        std::string path;
        std::function<void(orn::HttpHandler)> send;
        std::function<void(const std::string& body)> check;
    };
    const std::vector<Case> cases = {
        {"/user/profile", [&](auto h) { ctl->GetUserProfileByUid("u2", h); },
         [](const std::string& b) {
             proto::UserProfileReq r;
             ASSERT_TRUE(r.ParseFromString(b));
             EXPECT_EQ(r.uid(), "u2");
             // A lookup sends only the id it was asked by; the other field stays absent rather
             // than empty.
             EXPECT_FALSE(r.has_aid());
         }},
        {"/user/profile", [&](auto h) { ctl->GetUserProfileByAid("a2", h); },
         [](const std::string& b) {
             proto::UserProfileReq r;
             ASSERT_TRUE(r.ParseFromString(b));
             EXPECT_EQ(r.aid(), "a2");
             EXPECT_FALSE(r.has_uid());
         }},
        {"/user/profiles",
         [&](auto h) {
             ctl->GetUserProfilesByUid({"u2", "u9"}, h);
         },
         [](const std::string& b) {
             proto::GetUsersProfileReq r;
             ASSERT_TRUE(r.ParseFromString(b));
             EXPECT_EQ(std::vector<std::string>(r.uid().begin(), r.uid().end()),
                       (std::vector<std::string>{"u2", "u9"}));
         }},
        {"/user/profiles", [&](auto h) { ctl->GetUserProfilesByUid({}, h); },
         [](const std::string& b) {
             proto::GetUsersProfileReq r;
             ASSERT_TRUE(r.ParseFromString(b));
             // An empty list is still sent and answered, with no uids in the body.
             EXPECT_EQ(r.uid_size(), 0);
         }},
        {"/user/changeinfo", [&](auto h) { ctl->PostChangeProfileSelfDesc("hello", h); },
         [](const std::string& b) {
             proto::ChangeUserInfoRequest r;
             ASSERT_TRUE(r.ParseFromString(b));
             EXPECT_EQ(r.info(), "hello");
         }},
        {"/user/like", [&](auto h) { ctl->PostLike("u2", nullptr, h); },
         [](const std::string& b) {
             proto::UserLikeRequest r;
             ASSERT_TRUE(r.ParseFromString(b));
             EXPECT_EQ(r.uid(), "u2");
             // A null cost leaves the field out altogether; the like that carries a cost is tested
             // further down.
             EXPECT_FALSE(r.has_cost());
         }},
        {"/user/checknickname", [&](auto h) { ctl->PostValidateNickName("Ace", h); },
         [](const std::string& b) {
             proto::CheckUserNickNameRequest r;
             ASSERT_TRUE(r.ParseFromString(b));
             EXPECT_EQ(r.name(), "Ace");
         }},
        {"/user/changenickname", [&](auto h) { ctl->PostChangeNickName("Ace", h); },
         [](const std::string& b) {
             proto::ChangeUserNickNameRequest r;
             ASSERT_TRUE(r.ParseFromString(b));
             EXPECT_EQ(r.nickname(), "Ace");
         }},
        {"/user/unlock_avatar", [&](auto h) { ctl->UnlockAvatar("avatar_2", h); },
         [](const std::string& b) {
             proto::UnlockAvatarReq r;
             ASSERT_TRUE(r.ParseFromString(b));
             EXPECT_EQ(r.avatar(), "avatar_2");
         }},
        {"/user/update_avatar", [&](auto h) { ctl->ChangePlayerAvatar("avatar_3", h); },
         [](const std::string& b) {
             proto::ModifyUserAvatarReq r;
             ASSERT_TRUE(r.ParseFromString(b));
             EXPECT_EQ(r.avatar(), "avatar_3");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // "/user/profile" and "/user/profiles" each occur twice in the table, so the second case
        // finds one request already recorded and expects two, not one.
        const std::size_t before = world->Requests(c.path).size();
        EXPECT_EQ(Run(c.send), 0);
        const auto sent = world->Requests(c.path);
        ASSERT_EQ(sent.size(), before + 1);
        EXPECT_EQ(sent.back().method, "POST");
        // A failed ASSERT inside a check leaves only that lambda, so the loop goes on to the next
        // case.
        c.check(sent.back().body);
    }
    EXPECT_EQ(hooks.blocker.blocks, 0); // every block released
    // Shows that the blocker was used at all; without this, the zero above would also hold if
    // nothing had ever blocked.
    EXPECT_GT(hooks.blocker.icons + static_cast<int>(hooks.blocker.calls.size()), 0);
}

// The name is "Ace" from the start, yet both renames to "Ace" are counted and announced.
TEST_F(UserProfileControllerTest, RenameCountsAndAnnouncesBeforeTheCallerEvenWhenUnchanged) {
    user->UserName = "Ace";
    for (int round = 1; round <= 2; ++round) {
        bool seen = false;
        Run([&](orn::HttpHandler h) {
            ctl->PostChangeNickName("Ace", [&, h](orn::HttpRequest& q, orn::HttpResponse& r) {
                // Taken inside the caller's handler, so it holds only if the controller has
                // already finished: in round 1 the count and the events are at 1, in round 2 at 2.
                seen = user->UserName == "Ace" && profile->NickNameChangedCount == round &&
                       events.size() == std::size_t(round);
                // Passes the answer on to Run's own handler; without this call Run would wait
                // until its time limit.
                h(q, r);
            });
        });
        EXPECT_TRUE(seen) << round;
    }
    EXPECT_EQ(events, (std::vector<std::string>{"USER_PROFILE_NICKNAME_CHANGED=Ace",
                                                "USER_PROFILE_NICKNAME_CHANGED=Ace"}));

    // A garbled answer keeps the name and the count.
    world->GarblePath("/user/changenickname");
    orn::test::LogCapture log;
    // The code is still 0, so a caller cannot tell from it that the new name was not applied; only
    // the log line shows it.
    EXPECT_EQ(Run([&](auto h) { ctl->PostChangeNickName("Bee", h); }), 0);
    EXPECT_EQ(log.Count("Deserialize failed."), 1);
    EXPECT_EQ(user->UserName, "Ace");
    // Switched off again so that the answers to the next renames arrive intact.
    world->GarblePath("/user/changenickname", false);

    // A refused name changes nothing; the caller sees the code and the controller shows nothing.
    EXPECT_EQ(Run([&](auto h) { ctl->PostChangeNickName("a dirty name", h); }),
              SocialWorld::ERR_NICKNAME_DIRTY_WORD);
    EXPECT_EQ(Run([&](auto h) { ctl->PostChangeNickName("x", h); }), SocialWorld::ERR_NICKNAME_TOO_SHORT);
    // Both come from the two rounds above; the garbled answer and the two refusals added nothing.
    EXPECT_EQ(profile->NickNameChangedCount, 2);
    EXPECT_EQ(events.size(), 2u);
    EXPECT_TRUE(hooks.toast.shown.empty());
}

TEST_F(UserProfileControllerTest, ALikeThePlayerCannotPayIsRefusedBeforeSending) {
    const RedeemerData cost("resource_diamond", 10);
    // One short of the cost of 10.
    holdings().held[{"resource", "resource_diamond"}] = 9;
    bool ran = false;
    ctl->PostLike("u2", &cost, [&](orn::HttpRequest&, orn::HttpResponse&) { ran = true; });
    // No callback is expected, so there is nothing to wait for; a few updates give a wrongly sent
    // request the chance to go out.
    for (int i = 0; i < 5; ++i)
        orn::App::Instance()->Update();
    // A refusal made before sending does not run the caller's handler, unlike a refusal that comes
    // from the server.
    EXPECT_FALSE(ran);
    EXPECT_TRUE(world->Requests("/user/like").empty());
    EXPECT_EQ(hooks.toast.shown, (std::vector<std::string>{"<ID_STORE_DIAMOND_NOT_ENOUGH_TITLE>"}));
    EXPECT_EQ(hooks.blocker.blocks, 0);

    // Holding exactly the cost is enough: 9 is refused and 10 is sent.
    holdings().held[{"resource", "resource_diamond"}] = 10;
    EXPECT_EQ(Run([&](auto h) { ctl->PostLike("u2", &cost, h); }), 0);
    const auto sent = world->Requests("/user/like");
    // One request in all, so the refused like did not arrive late either.
    ASSERT_EQ(sent.size(), 1u);
    proto::UserLikeRequest req;
    ASSERT_TRUE(req.ParseFromString(sent[0].body));
    EXPECT_EQ(req.cost().id(), "resource_diamond");
    EXPECT_EQ(req.cost().quantity(), 10);
    // The cost was made from an id and a quantity only; its type agrees with the `redeemers` row
    // that the fixture filled in.
    EXPECT_EQ(req.cost().type(), "resource");
    EXPECT_EQ(world->Player("u2")->liketoday(), 1);
}

TEST_F(UserProfileControllerTest, AvatarAnswersSetTheRecordOrShowTheirFailureOnce) {
    // The base property in an unlock answer goes on through UserController to the inventory, so
    // this test needs both; the other tests here run without them.
    gm().AddController(std::make_unique<FakeInventory>(&journal));
    gm().AddController(std::make_unique<UserController>());
    user->SetAvatarID("avatar_1");
    // Setting the first avatar raised an event of its own, which must not count among those of the
    // answers.
    events.clear();
    // Unlock: the portrait and the answer's Base (the diamonds paid), before the caller; not the avatar.
    EXPECT_EQ(Run([&](auto h) { ctl->UnlockAvatar("avatar_2", h); }), 0);
    EXPECT_EQ(user->UserPortraitURL(), "pic_avatar_2");
    EXPECT_EQ(user->AvatarID(), "avatar_1");
    EXPECT_EQ(events, (std::vector<std::string>{"USER_PROFILE_PORTRAIT_CHANGED=pic_avatar_2"}));
    EXPECT_EQ(journal, (std::vector<std::string>{"trades 1", "spent resource_diamond=10", "caller"}));

    // A second unlock is refused: one shared toast, nothing applied, and the caller's handler still runs.
    events.clear();
    journal.clear();
    EXPECT_EQ(Run([&](auto h) { ctl->UnlockAvatar("avatar_2", h); }), SocialWorld::ERR_AVATAR_HAS_OWNED);
    EXPECT_EQ(hooks.toast.shown.size(), 1u);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(journal, (std::vector<std::string>{"caller"}));

    // Change: the avatar, then the portrait.
    EXPECT_EQ(Run([&](auto h) { ctl->ChangePlayerAvatar("avatar_3", h); }), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"USER_PROFILE_PLAYER_AVATAR_CHANGED=avatar_3",
                                                "USER_PROFILE_PORTRAIT_CHANGED=pic_avatar_3"}));

    // An answer that does not decode changes nothing.
    events.clear();
    // Starts here, so the single line expected below belongs to this answer alone.
    orn::test::LogCapture log;
    world->GarblePath("/user/update_avatar");
    EXPECT_EQ(Run([&](auto h) { ctl->ChangePlayerAvatar("avatar_4", h); }), 0);
    EXPECT_EQ(log.Count("Deserialize failed."), 1);
    EXPECT_EQ(user->AvatarID(), "avatar_3");
    EXPECT_TRUE(events.empty());
}

// Sent without Run, whose handler keeps only the code. The message is copied inside the handler,
// so the checks do not depend on the response still being there.
TEST_F(UserProfileControllerTest, ProfilesComeBackToTheCaller) {
    proto::UserProfile got;
    bool done = false;
    ctl->GetUserProfileByAid("a2", [&](orn::HttpRequest&, orn::HttpResponse& rsp) {
        if (auto p = rsp.PbMsg<proto::UserProfile>()) got = *p;
        done = true;
    });
    ASSERT_TRUE(Pump([&] { return done; }));
    EXPECT_EQ(got.uid(), "u2");
    EXPECT_EQ(got.name(), "Other");
    EXPECT_EQ(Run([&](auto h) { ctl->GetUserProfileByUid("nobody", h); }), SocialWorld::ERR_NOT_FOUND);
    // An unknown player is reported to the caller by code alone, while the refused unlock above
    // also shows a toast.
    EXPECT_TRUE(hooks.toast.shown.empty());
}

} // namespace
} // namespace skarn::test
