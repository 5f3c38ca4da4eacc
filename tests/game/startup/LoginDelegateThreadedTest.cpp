// The log-in delegate's steps on their own: filling the models (the sound settings), where the game begins,
// and the reconnect listeners (against closed ports, so every attempt fails and logs out unforced).
#include "game/startup/delegate/LoginDelegate.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

#include "framework/core/app/GameMgr.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/sound/MusicMgr.h"
#include "framework/core/sound/SoundMgr.h"
#include "framework/res/metadata/Metadata.h"
#include "framework/res/metadata/MetadataService.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/stage/BattleProcessController.h"
#include "game/chat/ChatModel.h"
#include "game/chat/ChatService.h"
#include "game/config/LoginEvents.h"
#include "game/config/LoginModel.h"
#include "game/data/TableGroups.h"
#include "game/tutorial/TutorialController.h"
#include "game/tutorial/TutorialModel.h"
#include "game/services/PushService.h"
#include "game/social/settings/UserSettingModel.h"
#include "game/social/user/UserProfileModel.h"
#include "protocol/match_room.pb.h"
#include "protocol/metadata_features.pb.h"
#include "tests/game/services/PushTestSupport.h"
#include "tests/support/home/RecordingHome.h"

namespace skarn {
namespace {

// Finds a loopback port with no listener. The port in the address is left at zero, so bind lets
// the system pick a free one, getsockname reads back which it was, and the socket is closed
// without ever listening. A connection to that port is then refused at once, with no wait for a
// timeout.
std::uint16_t ClosedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // Goes in as the size of the buffer and comes back as the size of the address written, so it
    // has to be a variable.
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

class LoginDelegateThreadedTest : public ::testing::Test {
protected:
    orn::GameMgr& gm() { return *orn::App::Instance()->GetGameMgr(); }
    // Reuses the model when there is one, so repeated calls in a loop change the same LoginModel
    // that the delegate reads instead of adding a second.
    LoginModel& Data() {
        if (auto* m = gm().GetModel<LoginModel>()) return *m;
        return *gm().AddModel(std::make_unique<LoginModel>());
    }
    // Declared before the delegate, so the world is built first and destroyed last, and the
    // delegate never outlives it.
    test::PushWorld w;
    LoginDelegate d;
};

TEST_F(LoginDelegateThreadedTest, SoundAndMusicAreOnOnlyForExactlyY) {
    struct Case {
        std::optional<std::string> sound, music;
        bool soundMuted, musicMuted;
    };
    // Anything but a lower-case "y" mutes: "Y", "yes", an empty string and no setting at all. The
    // first two rows give sound and music different values, so a mix-up of the two would show.
    for (const Case& c :
         {Case{"y", "n", false, true}, Case{"", "y", true, false}, Case{"y", "y", false, false},
          Case{"Y", "yes", true, true}, Case{std::nullopt, std::nullopt, true, true}}) {
        SCOPED_TRACE(c.sound.value_or("<none>") + "/" + c.music.value_or("<none>"));
        proto::AuthUserLoginResult data;
        // Calling mutable_usersetting creates the sub-message, so it is called only when there is
        // a value. In the last row the log-in data has no user setting at all, not one with empty
        // fields.
        if (c.sound) data.mutable_usersetting()->set_sound(*c.sound);
        if (c.music) data.mutable_usersetting()->set_music(*c.music);
        Data().SetLoginData(data);
        d.InitLoginData();
        EXPECT_EQ(gm().SoundMgr().Mute(), c.soundMuted);
        EXPECT_EQ(gm().MusicMgr().Mute(), c.musicMuted);
    }
}

TEST_F(LoginDelegateThreadedTest, TheStartGoesHomeToTheMatchOrToTheTutorial) {
    enum class Goes { Home, Match, Tutorial };
    struct Case {
        bool match, avatar, battle;
        Goes goes;
    };
    auto* home = gm().AddState(std::make_unique<test::RecordingHome>());
    gm().AddController(std::make_unique<BattleProcessController>());
    auto* battle = gm().AddModel(std::make_unique<BattleModel>());
    gm().AddController(std::make_unique<TutorialController>());
    auto* tutorial = gm().AddModel(std::make_unique<TutorialModel>());
    int homes = 0;
    int matches = 0;
    // The eight rows are all the combinations of the three flags. Avatar done with battle not done
    // leads to the tutorial, even with a match pending; otherwise a pending match wins, and what
    // is left goes home.
    for (const Case& c : {Case{false, false, false, Goes::Home}, Case{false, false, true, Goes::Home},
                          Case{false, true, true, Goes::Home}, Case{false, true, false, Goes::Tutorial},
                          Case{true, false, false, Goes::Match}, Case{true, false, true, Goes::Match},
                          Case{true, true, true, Goes::Match}, Case{true, true, false, Goes::Tutorial}}) {
        SCOPED_TRACE(std::to_string(c.match) + std::to_string(c.avatar) + std::to_string(c.battle));
        proto::AuthUserLoginResult data;
        if (c.match) {
            // A practice match re-enters without a room or group to rebuild.
            data.mutable_match()->mutable_match()->set_matchtype("practice");
            // Each pending match gets a new id, so that the one entered in this row can be told
            // from the one an earlier row left in the model. The three rows that enter a match use
            // m1, m2 and m3.
            data.mutable_match()->mutable_match()->set_matchid("m" + std::to_string(matches + 1));
        }
        for (auto [key, done] : {std::pair{"fte_avatar", c.avatar}, std::pair{"fte_battle", c.battle}}) {
            auto* e = data.add_tutorial();
            e->set_key(key);
            e->set_value(done);
        }
        Data().SetLoginData(data);
        tutorial->OnStart(); // a log-in reloads the flags
        // No network controller here: the tutorial row posts nothing and goes nowhere else.
        d.Route();
        // The home object is shared by all rows and its counter keeps growing, so the check
        // compares with the count after the previous row.
        EXPECT_EQ(home->EnterHomeCalls(), homes + (c.goes == Goes::Home ? 1 : 0));
        if (c.goes == Goes::Match) {
            ASSERT_NE(battle->MatchInfo, nullptr);
            EXPECT_EQ(battle->MatchInfo->matchid(), "m" + std::to_string(matches + 1));
            ++matches;
        } else if (matches > 0) {
            // Matters in the last row, which offers m4 but goes to the tutorial: the model must
            // still hold m3. In the first four rows no match has been entered yet, so there is
            // nothing to compare.
            EXPECT_EQ(battle->MatchInfo->matchid(), "m" + std::to_string(matches));
        }
        // Takes the real count and not the expected one, so a single wrong row does not make the
        // rows after it fail too.
        homes = home->EnterHomeCalls();
    }
    // EnterHome activates the state two frames later.
    w.host.Step();
    EXPECT_NE(gm().GetActiveState().ID(), "HomeState");
    w.host.Step(2);
    EXPECT_EQ(gm().GetActiveState().ID(), "HomeState");
}

TEST_F(LoginDelegateThreadedTest, AnUnforcedLogOutConnectsAgainAfterItsDelayOnce) {
    struct Case {
        bool chat;
        double delay;
    };
    // The push connection waits 3 seconds before it connects again and the chat connection 10,
    // with a separate listener line for each.
    for (const Case& c : {Case{false, 3.0}, Case{true, 10.0}}) {
        SCOPED_TRACE(c.chat ? "chat" : "push");
        const std::string url = "127.0.0.1:" + std::to_string(ClosedPort());
        IConnectionService* s = nullptr;
        if (c.chat)
            s = gm().AddService(std::make_unique<ChatService>(url, "tok"));
        else
            s = gm().AddService(std::make_unique<PushService>(url, "tok"));
        ASSERT_NE(s, nullptr);
        LoginDelegate delegate;
        delegate.AddPushAndChatListener();
        delegate.AddPushAndChatListener(); // subscribed once
        const std::string line =
            c.chat ? "chat service disconnect, reconnect..." : "push service disconnect, reconnect...";
        // Log lines pile up through the test, so the checks below compare with this starting count
        // and not with zero.
        const int before = w.CountLines(line);

        // The first attempt closed by the client: a forced log-out schedules nothing.
        s->Disconnect();
        ASSERT_TRUE(w.PumpUntil([&] { return s->StatusCode() == 0; }));
        EXPECT_TRUE(s->ForceDisconnect());
        // One second longer than the delay: a reconnect wrongly scheduled by the forced log-out
        // would have come due by now.
        w.host.StepFor(c.delay + 1.0);
        // The predicate never holds, so this pumps for its whole bound and gives a stray
        // connection attempt time to show in the status.
        w.PumpUntil([] { return false; }, 50);
        EXPECT_EQ(s->StatusCode(), 0);
        EXPECT_EQ(w.CountLines(line), before);

        // Given up after its own retries: one connect, the delay later.
        s->Connect();
        // The port refuses every attempt, so the service runs through its own retries and falls
        // back to 0 by itself. That is the unforced log-out, and the listener logs its line once
        // although it was added twice.
        ASSERT_TRUE(w.PumpUntil([&] { return s->StatusCode() == 0; }));
        EXPECT_EQ(w.CountLines(line), before + 1);
        // The two steps close in on the delay from both sides. For push the status is still 0
        // after 2.9 seconds and is 2 after 3.1; for chat the times are 9.9 and 10.1.
        w.host.StepFor(c.delay - 0.1);
        EXPECT_EQ(s->StatusCode(), 0);
        w.host.StepFor(0.2);
        EXPECT_EQ(s->StatusCode(), 2) << "connecting again";
        ASSERT_TRUE(w.PumpUntil([&] { return s->StatusCode() == 0; }));
        EXPECT_EQ(w.CountLines(line), before + 2) << "one connect per log-out";
        gm().RemoveService(c.chat ? "ChatService" : "PushService");
    }
}

TEST_F(LoginDelegateThreadedTest, ARestartedLogInWiresEachEntryAndEachRebuildHandlerOnce) {
    gm().AddService(std::make_unique<orn::MetadataService>(orn::MetadataServiceConfig{}));
    int preLogins = 0;
    // The handler is a context pointer with a function that captures nothing, so the counter
    // travels as a void pointer and is cast back inside.
    orn::EventMgr::EventHandler h(&preLogins,
                                  [](void* ctx, const orn::Event&) { ++*static_cast<int*>(ctx); });
    gm().EventMgr().RegisterHandler(PreLoginEvt::EVT_PRE_LOGIN, h);
    // The two steps that a restarted log-in repeats, in their order. Running both again on the
    // same delegate is what the second half of the test is about.
    auto wire = [&] {
        d.OnPreLogin();
        d.OnAuthInit(proto::AuthInitResult());
    };
    wire();
    auto* ms = gm().GetService<orn::MetadataService>();
    std::vector<std::string> names;
    // The addresses are kept as well as the names. Equal lists after the second round mean that no
    // entry was replaced, added or moved, which names alone could not show.
    std::vector<orn::Metadata*> first;
    for (const auto& m : ms->Metadatas()) {
        names.push_back(m->Name());
        first.push_back(m.get());
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"kvconf", "redeemer", "gds", "mapconf", "rank_battle", "leaderboard",
                                        "profile", "friend", "store_goods", "store", "iap", "prod_info",
                                        "faq", "resource", "chat", "honor_chest", "matching"}));
    // The tables are reached through static functions, so the counts are compared with those after
    // the first round and not with a fixed number.
    const std::size_t gdsHandlers = GdsTable::OnRebuild().Count();
    const std::size_t mapHandlers = MapConfTable::OnRebuild().Count();
    auto* chatModel = gm().GetModel<ChatModel>();
    ASSERT_NE(chatModel, nullptr);

    wire(); // the review redirect's second round
    EXPECT_EQ(preLogins, 2);
    // A lower bound, so the test does not break when one more module is wired and refused as a
    // duplicate.
    EXPECT_GE(w.CountLines("duplicated"), 24);
    EXPECT_EQ(gm().GetModel<ChatModel>(), chatModel) << "the first instances stay in use";
    std::vector<orn::Metadata*> second;
    for (const auto& m : ms->Metadatas())
        second.push_back(m.get());
    EXPECT_EQ(second, first);
    EXPECT_EQ(GdsTable::OnRebuild().Count(), gdsHandlers);
    EXPECT_EQ(MapConfTable::OnRebuild().Count(), mapHandlers);

    // The chat block reaches the model once, decoded.
    EXPECT_FALSE(chatModel->Conf());
    proto::ChatConf conf;
    conf.set_messagemaxchars(140);
    proto::MetadataInfoResp info;
    info.set_name("chat");
    info.set_hash("h2");
    info.set_data(conf.SerializeAsString());
    ms->GetMetadata("chat")->InitWithServerMetadata(info);
    // The decoded block does not reach the model within the call above, so frames are pumped until
    // it is there.
    ASSERT_TRUE(w.PumpUntil([&] { return chatModel->Conf().has_value(); }, 2000));
    EXPECT_EQ(chatModel->Conf()->messagemaxchars(), 140);
    // A rebuild handler wired twice would log this line twice for the one block.
    EXPECT_EQ(w.CountLines("rebuild chat config"), 1);

    // So do the profile, product and FAQ blocks, each to its model.
    auto* profile = gm().GetModel<UserProfileModel>();
    auto* settings = gm().GetModel<UserSettingModel>();
    auto* faq = gm().GetModel<FaqModel>();
    ASSERT_TRUE(profile && settings && faq);
    proto::ProfileConfig limits;
    limits.set_changenikenamelimit(2);
    proto::ProdInfo prod;
    prod.set_terms("terms");
    proto::Faq questions;
    questions.add_groups()->set_name("Account");
    for (const auto& [name, data] :
         {std::pair{"profile", limits.SerializeAsString()}, std::pair{"prod_info", prod.SerializeAsString()},
          std::pair{"faq", questions.SerializeAsString()}}) {
        proto::MetadataInfoResp block;
        block.set_name(name);
        block.set_hash("h2");
        block.set_data(data);
        ms->GetMetadata(name)->InitWithServerMetadata(block);
    }
    // Waits for all three models together, since the order in which the blocks arrive does not
    // matter. The nickname limit is a plain number, so it is compared with the 2 that was sent,
    // while the other two are tested for being set.
    ASSERT_TRUE(w.PumpUntil(
        [&] { return profile->ChangeNickNameLimit == 2 && settings->ProdInfo && faq->Conf; }, 2000));
    EXPECT_EQ(w.CountLines("rebuild profile:h2"), 1);
    EXPECT_EQ(w.CountLines("rebuild user settings config"), 1);
    EXPECT_EQ(w.CountLines("rebuild faq config"), 1);
}

TEST_F(LoginDelegateThreadedTest, AStartWaitGivesUpAfterSixtySeconds) {
    // Host frames with the application's pass, so its clock moves too.
    auto run = [&](double seconds) {
        // Sixty steps make one second, so run(59.5) is 3570 steps and the run(1.0) after it takes
        // the total to 60.5 seconds, just past the limit.
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            w.host.Step();
            w.Update();
        }
    };
    // No text service ever becomes ready.
    d.StartGame();
    run(59.5);
    EXPECT_EQ(w.CountLines("start game timeout"), 0);
    run(1.0);
    // The line names what the start was still waiting for, here the texts.
    EXPECT_EQ(w.CountLines("start game timeout: texts"), 1);
    EXPECT_EQ(w.CountLines("enter home state, game is ready!"), 0);
    run(5.0);
    // Five more seconds leave the count at one: the wait ends with the timeout and does not report
    // it again.
    EXPECT_EQ(w.CountLines("start game timeout"), 1);
}

} // namespace
} // namespace skarn
