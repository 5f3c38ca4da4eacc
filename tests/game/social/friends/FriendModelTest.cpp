/*
 * Tests the friend lists from three sides: loading and sorting in the model, the HTTP requests and
 * answers of the controller, and pushes dispatched through a stream router. Whatever the source, a
 * row ends up in one of the model's lists, is matched there by uid, and may move a notification
 * counter or raise a list event. The tests build rows with small helpers, answer captured requests
 * by hand, and compare uid order, counters and events. A test that needs pushes has to add the
 * push service before the controller, which hooks its handlers in when it is added.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/net/codes/Opcode.h"
#include "framework/net/stream/StreamMsg.h"
#include "framework/net/stream/StreamMsgRouter.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/config/IStreamRouterOwner.h"
#include "game/config/LoginModel.h"
#include "game/data/FriendData.h"
#include "game/rooms/RoomSeams.h"
#include "game/services/GameNotificationIDs.h"
#include "game/social/friends/FriendController.h"
#include "game/social/friends/FriendModel.h"
#include "protocol/login.pb.h"
#include "protocol/social.pb.h"
#include "tests/game/social/support/CapturedHttp.h"

namespace skarn::test {
namespace {

using GGE = orn::GameGeneralEvents;
using NID = GameNotificationIDs;

// The defaults make rows equal in all sort terms but the name, which falls back to the uid. F("a")
// and F("b") therefore sort as a, b, and a test needs to spell out just the term it is about.
proto::FriendRes F(const std::string& uid, const std::string& status = "online", int level = 1,
                   std::int64_t time = 0, bool isNew = false, const std::string& name = "", int like = 0) {
    proto::FriendRes r;
    r.set_uid(uid);
    r.set_status(status);
    r.set_level(level);
    r.set_time(time);
    r.set_isnew(isNew);
    r.set_name(name.empty() ? uid : name);
    r.set_like(like);
    return r;
}

// Keeps the given order, which stands for the order in which the server sent the rows.
proto::FriendListRes L(const std::vector<proto::FriendRes>& v) {
    proto::FriendListRes res;
    for (const auto& f : v)
        *res.add_list() = f;
    return res;
}

std::vector<std::string> Uids(const FriendModel::List& l) {
    std::vector<std::string> out;
    for (const auto& e : l)
        out.push_back(e->uid());
    return out;
}

// A push service reduced to its router. The router is mutable because the const accessor has to
// return a non-const reference. The ID is the name by which tests remove the service.
class FakePush : public orn::Service, public IStreamRouterOwner {
public:
    std::string ID() const override { return "PushService"; }
    orn::StreamMsgRouter& Router() const override { return router; }
    mutable orn::StreamMsgRouter router{nullptr, nullptr, false};
};

class FriendModelTest : public CapturedHttpTest {
protected:
    void SetUp() override {
        CapturedHttpTest::SetUp();
        model = gm().AddModel(std::make_unique<FriendModel>());
        // The three list events are recorded. Counter changes are not among them and are read
        // through Count.
        RecordEvents({std::string(GGE::FRIEND_SYSTEM_FRIEND_LIST_CHANGED),
                      std::string(GGE::FRIEND_SYSTEM_FRIEND_REQ_LIST_CHANGED),
                      std::string(GGE::FRIEND_SYSTEM_BLACK_LIST_CHANGED)});
    }
    int Count(std::string_view id) { return counts->GetNotificationCount(id); }
    // Kept out of SetUp so that a test can decide whether a push service exists by the time the
    // controller arrives.
    FriendController* AddController() { return gm().AddController(std::make_unique<FriendController>()); }

    FriendModel* model = nullptr;
};

// x must sort strictly before y in the default order.
TEST_F(FriendModelTest, DefaultOrderIsNewThenStatusThenLevelThenTimeThenName) {
    struct Case {
        const char* why;
        proto::FriendRes x, y;
    };
    // In most cases y is better in a later term, often level 50 against 1, so x wins only if the
    // earlier term really decides. Statuses must match as whole words: "onlin" and "inbattle2"
    // rank as unknown, behind offline. In the code unit case the first name has the larger lead
    // byte, so comparing UTF-8 bytes would turn the pair round, while UTF-16 surrogates sort it
    // first.
    const std::vector<Case> cases = {
        {"new beats status", F("a", "offline", 1, 0, true), F("b", "inbattle", 99, 0, false)},
        {"in battle before online", F("a", "inbattle"), F("b", "online", 50)},
        {"online before offline", F("a", "online"), F("b", "offline", 50)},
        {"unknown status after offline", F("a", "offline"), F("b", "away", 50)},
        {"a known status's prefix is unknown", F("a", "offline"), F("b", "onlin", 50)},
        {"a known status with more is unknown", F("a", "offline"), F("b", "inbattle2", 50)},
        {"higher level", F("a", "online", 9, 50), F("b", "online", 8, 0)},
        {"earlier time", F("a", "online", 5, 10, false, "z"), F("b", "online", 5, 20, false, "a")},
        {"name by code units", F("a", "online", 5, 10, false, "\xF0\x9F\x98\x80"),
         F("b", "online", 5, 10, false, "\xEF\xBC\xA1")},
        {"prefix first", F("a", "online", 5, 10, false, "ab"), F("b", "online", 5, 10, false, "abc")},
    };
    for (const Case& c : cases) {
        // Both directions are checked, because a comparison that is not antisymmetric would make
        // the sort unreliable. The list is then loaded in the wrong order, so it passes only if it
        // has been sorted.
        EXPECT_LT(model->CompareDefault(c.x, c.y), 0) << c.why;
        EXPECT_GT(model->CompareDefault(c.y, c.x), 0) << c.why;
        model->UpdateFriendList(L({c.y, c.x}));
        EXPECT_EQ(Uids(model->MyFriendInfoList), (std::vector<std::string>{"a", "b"})) << c.why;
    }
}

// Enough friends equal in every term that the sort partitions them, between others that are not.
TEST_F(FriendModelTest, FriendsEqualInEveryTermKeepTheirLoadOrder) {
    std::vector<proto::FriendRes> load;
    std::vector<std::string> want;
    for (int i = 0; i < 60; ++i) {
        // 37 and 60 share no factor, so the 60 uids are all different but scrambled: u0, u37, u14
        // and so on. An order that fell back on the uid would be noticed.
        const std::string uid = "u" + std::to_string((i * 37) % 60);
        load.push_back(F(uid, "online", 5, 10, false, "Sam"));
        want.push_back(uid);
        if (i % 7 == 0) load.push_back(F("z" + std::to_string(i), "offline", 5, 10, false, "Sam"));
    }
    // The offline friends loaded at i = 0, 7, ..., 56 move behind all the online ones but keep
    // their own order too.
    for (int i = 0; i < 60; i += 7)
        want.push_back("z" + std::to_string(i));
    model->UpdateFriendList(L(load));
    EXPECT_EQ(Uids(model->MyFriendInfoList), want);
}

TEST_F(FriendModelTest, RequestOrderFallsBackToTimeLikeThenStatusReversed) {
    // Level decides first: 9, 5, 3, 1. At level 5 the later time wins, so t2 precedes t1; at level
    // 3 the times match and more likes win, so l2 precedes l1. The s rows tie up to the status,
    // where the descending order of the words applies: online, offline, inbattle. This is not the
    // ranking of the default order.
    model->UpdateFriendReqList(L({F("t1", "online", 5, 1), F("t2", "online", 5, 2), F("hi", "online", 9, 0),
                                  F("l1", "online", 3, 7, false, "", 1), F("l2", "online", 3, 7, false, "", 2),
                                  F("s1", "inbattle", 1, 0), F("s2", "online", 1, 0), F("s3", "offline", 1, 0)}));
    // Setting the option has to sort the list already loaded; no reload follows.
    model->SetFriendReqSortOption(FriendModel::FriendRequestsSortOption::eLevel);
    EXPECT_EQ(model->GetFriendReqSortOption(), FriendModel::FriendRequestsSortOption::eLevel);
    EXPECT_EQ(Uids(model->MyFriendReqInfoList),
              (std::vector<std::string>{"hi", "t2", "t1", "l2", "l1", "s2", "s3", "s1"}));
    // The two lists keep separate sort options, so the friend list stays on its default.
    EXPECT_EQ(model->GetFriendListSortOption(), FriendModel::FriendListSortOption::eAddedTime);
}

TEST_F(FriendModelTest, LoadsRaiseTheirEventsAndCounters) {
    model->UpdateFriendList(L({F("a"), F("b")}));
    EXPECT_EQ(events, (std::vector<std::string>{std::string(GGE::FRIEND_SYSTEM_FRIEND_LIST_CHANGED)}));
    events.clear();
    // A request load moves the counter without an event, and a black list load does neither. Of
    // the three loads, the friend list alone raises its event.
    model->UpdateFriendReqList(L({F("r1"), F("r2"), F("r3")}));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(Count(NID::FRIEND_REQUESTS), 3);
    model->UpdateBlackList(L({F("x")}));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(Count(NID::FRIEND_REQUESTS), 3);
    EXPECT_EQ(Uids(model->BlockedPlayerInfoList), (std::vector<std::string>{"x"}));

    // An empty uid, given directly or through a message whose uid was never set, matches no
    // request. Nothing is removed and no event is raised.
    model->RemoveFromFriendReqList(std::string());
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(model->MyFriendReqInfoList.size(), 3u);
    proto::FriendRemoveRes none;
    model->RemoveFromFriendReqList(none);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(model->NearbyPlayerInfoList.empty());
    EXPECT_EQ(model->NewFriendReqCount(), 0);
}

TEST_F(FriendModelTest, AnAddedFriendBeforeStartIsDropped) {
    // Built outside the game manager, so OnStart has not run and there is no list to add to. The
    // add must be dropped with a warning instead of crashing.
    FriendModel loose;
    loose.AddPlayerToFriendList(F("a"));
    EXPECT_TRUE(loose.MyFriendInfoList.empty());
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "MyFriendInfoList is null, fail to add player to list."));
}

TEST_F(FriendModelTest, LogInDataFillsRequestsAndLinksTheCounters) {
    auto* login = gm().AddModel(std::make_unique<LoginModel>());
    *login->LoginData.mutable_friendrequestlist() = L({F("r1"), F("r2")});
    login->LoginData.set_newfriendscount(4);
    // Login data fills the request list and sets both counters. The parent counter is the sum of
    // its children: 2 requests and 4 new friends give 6.
    model->InitLoginData();
    EXPECT_EQ(Count(NID::FRIEND_REQUESTS), 2);
    EXPECT_EQ(Count(NID::FRIEND_NEW_FRIEND), 4);
    EXPECT_EQ(Count(NID::FRIEND_SYSTEM), 6);
}

// The six message POSTs block the screen; the four others skip the blocker with 5000 ms.
TEST_F(FriendModelTest, TransportOfEveryRequest) {
    FriendController* c = AddController();
    c->GetFriendList(nullptr);
    c->GetFriendReqList(nullptr);
    c->GetBlackList(nullptr);
    c->UpdateFriendsState(nullptr);
    c->AddFriend("u", nullptr);
    c->DeleteFriend("u", nullptr);
    c->AcceptFriendRequest("u", nullptr);
    c->RejectFriendRequest("u", nullptr);
    c->BlockUser("u", nullptr);
    c->UnblockUser("u", nullptr);
    struct Want {
        const char* path;
        const char* method;
        bool skip;
    };
    // Listed in the order of the calls above, because the loop pairs requests and expectations by
    // index.
    const std::vector<Want> want = {
        {"/friend/list", "GET", true},           {"/friend/request/list", "GET", true},
        {"/friend/blacklist/list", "GET", true}, {"/friend/list/update", "POST", true},
        {"/friend/request/send", "POST", false}, {"/friend/remove", "POST", false},
        {"/friend/request/accept", "POST", false}, {"/friend/request/reject", "POST", false},
        {"/friend/blacklist/block", "POST", false}, {"/friend/blacklist/unblock", "POST", false},
    };
    // Must be fatal: with fewer requests than expected, the loop would index past the end.
    ASSERT_EQ(requests().size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const orn::HttpRequest& r = *requests()[i];
        EXPECT_EQ(r.Uri, want[i].path);
        EXPECT_EQ(r.Method, want[i].method) << r.Uri;
        EXPECT_EQ(SkipsBlocker(r), want[i].skip) << r.Uri;
        EXPECT_EQ(r.Timeout, 5000) << r.Uri;
        EXPECT_FALSE(r.Gzip) << r.Uri;
        if (!want[i].skip) {
            proto::FriendReq body;
            // Checked before parsing, since reading the body of a request without one would be
            // undefined.
            ASSERT_TRUE(r.Data.has_value()) << r.Uri;
            ASSERT_TRUE(body.ParseFromArray(r.Data->data(), static_cast<int>(r.Data->size()))) << r.Uri;
            EXPECT_EQ(body.uid(), "u") << r.Uri;
        }
    }
}

TEST_F(FriendModelTest, AcceptAddsTheFriendThenDropsItsRequests) {
    FriendController* c = AddController();
    model->UpdateFriendList(L({F("a", "offline")}));
    model->UpdateFriendReqList(L({F("n"), F("r2")}));
    // Starting from 2 shows that accepting adds one to the counter instead of setting it.
    counts->SetNotificationCount(NID::FRIEND_NEW_FRIEND, 2);
    events.clear();
    std::vector<std::string> order;
    c->AcceptFriendRequest("n", [&](orn::HttpRequest&, orn::HttpResponse& rsp) {
        order.push_back("caller:" + std::to_string(rsp.ErrorCode));
        order.push_back("friends:" + std::to_string(model->MyFriendInfoList.size()));
    });
    // The accepted friend arrives in battle and so sorts ahead of the offline a. Its request is
    // dropped in the same step, which takes the request counter from 2 to 1.
    Answer(Last(), F("n", "inbattle"));
    EXPECT_EQ(order, (std::vector<std::string>{"caller:0", "friends:2"})) << "the model is updated first";
    EXPECT_EQ(Uids(model->MyFriendInfoList), (std::vector<std::string>{"n", "a"}));
    EXPECT_EQ(Uids(model->MyFriendReqInfoList), (std::vector<std::string>{"r2"}));
    EXPECT_EQ(Count(NID::FRIEND_NEW_FRIEND), 3);
    EXPECT_EQ(Count(NID::FRIEND_REQUESTS), 1);
    EXPECT_EQ(events, (std::vector<std::string>{std::string(GGE::FRIEND_SYSTEM_FRIEND_LIST_CHANGED),
                                                std::string(GGE::FRIEND_SYSTEM_FRIEND_REQ_LIST_CHANGED)}));

    // An answer without a payload, and a failure, change nothing; the caller still hears both.
    events.clear();
    int heard = 0;
    c->AcceptFriendRequest("r2", [&](orn::HttpRequest&, orn::HttpResponse&) { ++heard; });
    Answer(Last(), 0);
    c->AcceptFriendRequest("r2", [&](orn::HttpRequest&, orn::HttpResponse&) { ++heard; });
    {
        // The failure carries a valid friend on purpose: the error code has to decide, and the
        // payload must be ignored.
        const proto::FriendRes r2 = F("r2");
        Answer(Last(), 1310, &r2);
    }
    EXPECT_EQ(heard, 2);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(model->MyFriendInfoList.size(), 2u);
    EXPECT_EQ(model->MyFriendReqInfoList.size(), 1u);
}

TEST_F(FriendModelTest, BlockRemovesTheFriendButLeavesTheBlackList) {
    FriendController* c = AddController();
    model->UpdateFriendList(L({F("a"), F("b")}));
    model->UpdateBlackList(L({F("x")}));
    events.clear();
    c->BlockUser("a", nullptr);
    proto::FriendRemoveRes res;
    res.set_uid("a");
    Answer(Last(), res);
    // Blocking takes a out of the friends but does not put it on the black list, so that list
    // still holds x alone and raises no event.
    EXPECT_EQ(Uids(model->MyFriendInfoList), (std::vector<std::string>{"b"}));
    EXPECT_EQ(Uids(model->BlockedPlayerInfoList), (std::vector<std::string>{"x"}));
    EXPECT_EQ(events, (std::vector<std::string>{std::string(GGE::FRIEND_SYSTEM_FRIEND_LIST_CHANGED)}));

    events.clear();
    c->UnblockUser("x", nullptr);
    // The message is reused for the remaining answers, so its uid has to be set anew before each
    // one.
    res.set_uid("x");
    Answer(Last(), res);
    EXPECT_TRUE(model->BlockedPlayerInfoList.empty());
    EXPECT_EQ(events, (std::vector<std::string>{std::string(GGE::FRIEND_SYSTEM_BLACK_LIST_CHANGED)}));

    // The request goes out before q is in the list. What counts is the list at the time of the
    // answer, when q is removed and w stays.
    c->RejectFriendRequest("q", nullptr);
    model->UpdateFriendReqList(L({F("q"), F("w")}));
    res.set_uid("q");
    Answer(Last(), res);
    EXPECT_EQ(Uids(model->MyFriendReqInfoList), (std::vector<std::string>{"w"}));
    c->DeleteFriend("b", nullptr);
    res.set_uid("b");
    Answer(Last(), res);
    EXPECT_TRUE(model->MyFriendInfoList.empty());
}

// A row keeps its entry across a full reload, and what it writes stays out of the new list.
TEST_F(FriendModelTest, AHeldEntryOutlivesAReload) {
    model->UpdateFriendList(L({F("a"), F("b")}));
    FriendModel::Entry held = model->MyFriendInfoList.front();
    model->UpdateFriendList(L({F("a"), F("c")}));
    // Uid a is in both loads, so if the reload had reused the held entry, this write would appear
    // in the new list.
    held->set_issendgifttoday(true);
    EXPECT_EQ(held->uid(), "a");
    for (const auto& e : model->MyFriendInfoList)
        EXPECT_FALSE(e->issendgifttoday()) << e->uid();
}

// After each reload, shorter or longer, every entry reads exactly as its row of the answer (nothing left of
// the entry it may reuse), and an entry held outside the list keeps the data it had.
TEST_F(FriendModelTest, AReloadGivesTheAnswersRowsAndLeavesHeldEntriesAlone) {
    // Fills the fields with values other than the defaults, so that anything left over in a reused
    // entry differs from a plain row.
    auto rich = [](const std::string& uid, const std::string& name) {
        proto::FriendRes r = F(uid, "inbattle", 7, 3, true, name, 9);
        r.set_issendgifttoday(true);
        return r;
    };
    // Compares whole serialised messages, so a stale field is caught even if no check names it.
    // The assertions return from this lambda alone; the loop below carries on after a failure.
    auto expectRows = [&](const proto::FriendListRes& answer) {
        ASSERT_EQ(model->MyFriendInfoList.size(), static_cast<std::size_t>(answer.list_size()));
        for (const proto::FriendRes& row : answer.list()) {
            const auto it = std::find_if(model->MyFriendInfoList.begin(), model->MyFriendInfoList.end(),
                                         [&](const FriendModel::Entry& e) { return e->uid() == row.uid(); });
            ASSERT_NE(it, model->MyFriendInfoList.end()) << row.uid();
            EXPECT_EQ((*it)->SerializeAsString(), row.SerializeAsString()) << row.uid();
        }
    };
    model->UpdateFriendList(L({rich("a", "Ann"), rich("b", "Bob"), rich("c", "Cat")}));
    FriendModel::Entry held;
    for (const auto& e : model->MyFriendInfoList)
        if (e->uid() == "b") held = e;
    // Taken before the reloads, as the state the held entry must keep even when b comes back with
    // other data.
    const std::string heldBytes = held->SerializeAsString();

    // The list goes from three rows to two, five, one and none, so entries are both reused and
    // newly made.
    for (const proto::FriendListRes& answer :
         {L({F("b", "online", 1, 0, false, "Bill"), F("d")}),
          L({F("e"), F("f"), F("g", "offline"), F("h"), F("i")}), L({rich("j", "Jo")}), L({})}) {
        model->UpdateFriendList(answer);
        expectRows(answer);
        EXPECT_EQ(held->SerializeAsString(), heldBytes);
        for (const auto& e : model->MyFriendInfoList)
            EXPECT_NE(e, held);
    }
}

// Names are no key: two players may share one, and a renamed player stays one entry.
TEST_F(FriendModelTest, ListsAndAddsAreKeyedByUidNotByName) {
    struct Case {
        const char* name;
        std::vector<proto::FriendRes> load;
        std::vector<proto::FriendRes> adds;
        std::vector<std::string> uids; // in load order (all offline, level 1, time 0: the name decides)
        std::string samName;           // what uid "s" shows at the end
    };
    // In the first case s arrives as Ann and again as Cat: one entry remains with the later name,
    // and Bob sorts before Cat, giving t, s. Two rows named Sam tie and keep their load order.
    // Renaming s to Zed moves it behind Tom without creating a third entry.
    const Case cases[] = {
        {"a repeated uid in one answer keeps its first place and the later data",
         {F("s", "offline", 1, 0, false, "Ann"), F("t", "offline", 1, 0, false, "Bob"),
          F("s", "offline", 1, 0, false, "Cat")},
         {},
         {"t", "s"},
         "Cat"},
        {"two uids of one name in one answer",
         {F("s", "offline", 1, 0, false, "Sam"), F("t", "offline", 1, 0, false, "Sam")},
         {},
         {"s", "t"},
         "Sam"},
        {"an added player who shares a friend's name",
         {F("s", "offline", 1, 0, false, "Sam")},
         {F("t", "offline", 1, 0, false, "Sam")},
         {"s", "t"},
         "Sam"},
        {"an added entry of a friend renamed",
         {F("s", "offline", 1, 0, false, "Sam"), F("t", "offline", 1, 0, false, "Tom")},
         {F("s", "offline", 1, 0, false, "Zed")},
         {"t", "s"},
         "Zed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->UpdateFriendList(L(c.load));
        // The request list gets the same rows, but only its size and names are checked, as its
        // order follows other rules.
        model->UpdateFriendReqList(L(c.load));
        for (const proto::FriendRes& f : c.adds) {
            model->AddPlayerToFriendList(f);
            model->AddNewFriendRequest(f);
        }
        std::vector<std::string> sorted = Uids(model->MyFriendInfoList);
        EXPECT_EQ(sorted, c.uids);
        EXPECT_EQ(model->MyFriendReqInfoList.size(), c.uids.size());
        for (const auto* list : {&model->MyFriendInfoList, &model->MyFriendReqInfoList})
            for (const auto& e : *list)
                if (e->uid() == "s") EXPECT_EQ(e->name(), c.samName);
    }
}

TEST_F(FriendModelTest, AStartForgetsTheLastAccountsLists) {
    model->UpdateFriendList(L({F("a")}));
    model->UpdateFriendReqList(L({F("r")}));
    model->UpdateNearbyPlayerList(L({F("n")}));
    model->UpdateBlackList(L({F("x")}));
    // Starting again must empty all four lists, so that a new login does not show the previous
    // account's players.
    model->OnStart();
    for (const auto* list : {&model->MyFriendInfoList, &model->MyFriendReqInfoList,
                             &model->NearbyPlayerInfoList, &model->BlockedPlayerInfoList})
        EXPECT_TRUE(list->empty());
}

// The new-friend dot counts up by one per new uid and stops at its maximum.
TEST_F(FriendModelTest, TheNewFriendCountStopsAtItsMaximum) {
    // Pairs of starting count and expected count after one new friend. At INT32_MAX the count must
    // stay put, since adding one would overflow.
    const std::int32_t cases[][2] = {{0, 1}, {41, 42}, {INT32_MAX - 1, INT32_MAX}, {INT32_MAX, INT32_MAX}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        counts->SetNotificationCount(NID::FRIEND_NEW_FRIEND, c[0]);
        model->AddPlayerToFriendList(F("new" + std::to_string(n++)));
        EXPECT_EQ(Count(NID::FRIEND_NEW_FRIEND), c[1]);
        // n has already moved on, so n - 1 names the friend just added. Its status differs, which
        // makes this an update of a known uid and not a repeat of the same data.
        model->AddPlayerToFriendList(F("new" + std::to_string(n - 1), "inbattle"));
        EXPECT_EQ(Count(NID::FRIEND_NEW_FRIEND), c[1]) << "a known uid is no new friend";
    }
}

TEST_F(FriendModelTest, PushesAreKeyedByUid) {
    // Added before the controller, which looks for the router when it is added and registers its
    // two handlers there.
    auto* push = gm().AddService(std::make_unique<FakePush>());
    FriendController* c = AddController();
    EXPECT_TRUE(push->router.HasHandler(orn::Opcode::SC_FRIEND_NEW_REQUEST));
    model->UpdateFriendList(L({F("a", "offline", 1), F("b", "online", 1)}));
    model->UpdateFriendReqList(L({F("r", "online", 1)}));
    counts->SetNotificationCount(NID::FRIEND_NEW_FRIEND, 0);
    // Encodes the friend and sends it through the router, so a push takes the decoding path of the
    // real handlers instead of calling the model directly.
    auto send = [&](std::int32_t op, const proto::FriendRes& f) {
        push->router.Dispatch(orn::StreamMsg(op, orn::detail::EncodePb(f)));
    };

    // a is known, so its entry is replaced: it goes from offline to in battle and moves to the
    // front. The new-friend count stays 0, and the unknown n then raises it to 1.
    send(orn::Opcode::SC_FRIEND_ACCEPT_REQUEST, F("a", "inbattle", 7));
    EXPECT_EQ(Uids(model->MyFriendInfoList), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(model->MyFriendInfoList.front()->level(), 7) << "replaced and re-sorted";
    EXPECT_EQ(Count(NID::FRIEND_NEW_FRIEND), 0);
    send(orn::Opcode::SC_FRIEND_ACCEPT_REQUEST, F("n", "offline"));
    EXPECT_EQ(model->MyFriendInfoList.size(), 3u);
    EXPECT_EQ(Count(NID::FRIEND_NEW_FRIEND), 1);

    send(orn::Opcode::SC_FRIEND_NEW_REQUEST, F("r", "online", 5));
    // A repeated request from r replaces the old one, which its new level 5 proves; r2 is new and
    // brings the request counter to 2.
    ASSERT_EQ(model->MyFriendReqInfoList.size(), 1u);
    EXPECT_EQ(model->MyFriendReqInfoList.front()->level(), 5);
    send(orn::Opcode::SC_FRIEND_NEW_REQUEST, F("r2"));
    EXPECT_EQ(Uids(model->MyFriendReqInfoList), (std::vector<std::string>{"r", "r2"}));
    EXPECT_EQ(Count(NID::FRIEND_REQUESTS), 2);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Info, "OnSCNewFriendRequest"));

    // Removing the controller has to take its handlers off the router, which lives on and would
    // otherwise call into a destroyed object.
    gm().RemoveController(c->ID());
    EXPECT_FALSE(push->router.HasHandler(orn::Opcode::SC_FRIEND_NEW_REQUEST));
    EXPECT_FALSE(push->router.HasHandler(orn::Opcode::SC_FRIEND_ACCEPT_REQUEST));
    send(orn::Opcode::SC_FRIEND_NEW_REQUEST, F("r3"));
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "unknown msg: 20000"));
    EXPECT_EQ(model->MyFriendReqInfoList.size(), 2u);
}

// The room screens find the controller through the seam: one GET, the model stored before their handler.
TEST_F(FriendModelTest, TheControllerIsTheRoomsFriendListSource) {
    FriendController* c = AddController();
    IFriendListSource* src = seams::FriendListSource();
    // The seam must return this very controller, not a second one with its own requests.
    ASSERT_EQ(src, static_cast<IFriendListSource*>(c));
    std::vector<std::string> seen;
    src->GetFriendList([&](orn::HttpRequest&, orn::HttpResponse& rsp) {
        const auto res = rsp.PbMsg<proto::FriendListRes>();
        ASSERT_TRUE(res.has_value());
        for (const auto& f : res->list())
            seen.push_back(FriendData(f).Uid);
        // Runs inside the callback, so it shows that the model already holds both friends when the
        // screen's handler is called.
        EXPECT_EQ(model->MyFriendInfoList.size(), 2u);
    });
    ASSERT_EQ(requests().size(), 1u);
    Answer(Last(), L({F("z", "offline"), F("y", "inbattle")}));
    // The handler reads the answer itself and sees z before y. The model's list is sorted, so y,
    // being in battle, comes first there.
    EXPECT_EQ(seen, (std::vector<std::string>{"z", "y"})) << "the screens read server order";
    EXPECT_EQ(Uids(model->MyFriendInfoList), (std::vector<std::string>{"y", "z"}));
}

} // namespace
} // namespace skarn::test

namespace skarn::test {
namespace {

// A push service removed first leaves nothing for the controller to undo.
TEST_F(FriendModelTest, APushServiceGoneFirstIsNotTouchedAgain) {
    gm().AddService(std::make_unique<FakePush>());
    AddController();
    // The service and its router go first, so the controller's removal on the next line must not
    // try to unregister from a router that no longer exists.
    gm().RemoveService("PushService");
    gm().RemoveController("FriendController");
    EXPECT_EQ(gm().GetController("FriendController"), nullptr);
    // Without a push service at all the controller still serves requests.
    FriendController* c = AddController();
    // A missing push service costs the push handlers and a warning, but does not stop the
    // controller from being added.
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "push service not registered: no friend push handler"));
    c->GetFriendList(nullptr);
    EXPECT_EQ(requests().size(), 1u);
}

} // namespace
} // namespace skarn::test
