/*
 * Drives the achievement model and its controller through captured HTTP requests, which the tests
 * inspect and then answer by hand with a message or an error code. Task and reward rows are
 * written as table blobs and loaded into process-wide tables, user progress goes in through
 * SetUserData, and results are read back as the shown tasks, notification counts, recorded events
 * and log lines. Tables have to be filled before the model is asked for tasks, and they are
 * cleared again after each test. The controller is created on first use, so the tests of the model
 * alone run without one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/time/SysTimeUtil.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/config/LoginModel.h"
#include "game/data/Tables.h"
#include "game/services/GameNotificationIDs.h"
#include "game/social/achievements/AchievementController.h"
#include "game/social/achievements/AchievementModel.h"
#include "protocol/login.pb.h"
#include "protocol/social.pb.h"
#include "server/content/TableBlobWriter.h"
#include "tests/game/social/support/CapturedHttp.h"
#include "tests/game/social/support/GlobalSoundClips.h"

namespace skarn::test {
namespace {

using NID = GameNotificationIDs;

// One task row in the order the tests brace-initialise it: id, chain, display order, target, and
// optionally the rewards as JSON text. Mind that display order comes before target: {"w5", "win",
// 10, 5} is a task with target 5.
struct Row {
    std::string id, type;
    int displayOrder, target;
    std::string rewards = "";
};

// The alternative is chosen by index, 3 for text and 1 for integers, so no implicit conversion can
// pick another one.
TableValue S(const std::string& s) { return TableValue(std::in_place_index<3>, s); }
TableValue I(int v) { return TableValue(std::in_place_index<1>, v); }

// Replaces the whole task table, so a second call within a test drops the earlier rows. Rows are
// written in the order given, which matters to tests that depend on row adjacency.
void FillTasks(const std::vector<Row>& rows) {
    TableBlobWriter w = TableBlobWriter::fromSchema("task");
    for (const Row& r : rows)
        w.row({{"id", S(r.id)},
               {"task_type", S(r.type)},
               {"target", I(r.target)},
               {"title", S("Win {0}")},
               {"display_order", I(r.displayOrder)},
               {"rewards", S(r.rewards)}});
    task::Reset(std::string_view(w.bytes()));
}

proto::UserAchievement Progress(const std::vector<std::pair<std::string, int>>& data,
                                const std::vector<std::pair<std::string, std::int64_t>>& claimed) {
    proto::UserAchievement a;
    for (const auto& [k, v] : data) {
        auto* e = a.add_data();
        e->set_key(k);
        e->set_value(v);
    }
    for (const auto& [k, v] : claimed) {
        auto* e = a.add_claimed();
        e->set_key(k);
        e->set_value(v);
    }
    return a;
}

// (id, target, claimable, claimed) of the current tasks in order.
std::vector<std::string> Shown(AchievementModel& m) {
    // The claimable check comes first, and a claim time above 0 is what marks a task as claimed. A
    // bare id therefore means a task still in progress.
    std::vector<std::string> out;
    for (const auto& t : m.GetUserTasks())
        out.push_back(t->Task->id + (t->IsClaimable() ? " claimable" : (t->ClaimedAt > 0 ? " claimed" : "")));
    return out;
}

void FillRedeemers() {
    TableBlobWriter w = TableBlobWriter::fromSchema("redeemers");
    for (const char* id : {"resource_gold", "resource_diamond"})
        w.row({{"id", S(id)}, {"type", S("resource")}});
    redeemers::Reset(std::string_view(w.bytes()));
}

class AchievementTest : public CapturedHttpTest {
protected:
    // The model is added after the base fixture is up, and recording starts last, so `events`
    // holds what the test itself causes.
    void SetUp() override {
        CapturedHttpTest::SetUp();
        model = gm().AddModel(std::make_unique<AchievementModel>());
        RecordEvents({std::string(orn::GameGeneralEvents::ACHIEVEMENT_USER_CHAGED)});
    }
    // The tables are global and not owned by the fixture, so they must be reset or the next test
    // would start with these rows.
    void TearDown() override {
        CapturedHttpTest::TearDown();
        task::ResetForTest();
        redeemers::ResetForTest();
    }
    // Creates the controller once and hands out the same pointer afterwards, so several requests
    // in one test go through one instance.
    AchievementController* Controller() {
        if (controller == nullptr) controller = gm().AddController(std::make_unique<AchievementController>());
        return controller;
    }
    int Count(std::string_view id) { return counts->GetNotificationCount(id); }

    AchievementModel* model = nullptr;
    AchievementController* controller = nullptr;
};

TEST_F(AchievementTest, EachChainShowsItsFirstUnclaimedTask) {
    // The rows are out of target order on purpose: the chain must be walked by target. With
    // progress 25 and w5 claimed, w20 is next and complete (25 >= 20), while w50 is not (25 < 50).
    FillTasks({{"w5", "win", 10, 5}, {"w50", "win", 10, 50}, {"w20", "win", 10, 20}});
    model->SetUserData(Progress({{"win", 25}}, {{"w5", 1}}));
    EXPECT_EQ(Shown(*model), (std::vector<std::string>{"w20 claimable"}));
    EXPECT_EQ(Count(NID::ACHIEVEMENT_TASK), 1);
    // Writing the map directly raises no event, yet the next read sees it, because the shown tasks
    // are worked out on demand. That is why the test ends with the single event from SetUserData.
    model->UserClaimed["w20"] = 2;
    EXPECT_EQ(Shown(*model), (std::vector<std::string>{"w50"}));
    // With the whole chain claimed there is no unclaimed task left, so the last one stays visible
    // as claimed.
    model->UserClaimed["w50"] = 3;
    EXPECT_EQ(Shown(*model), (std::vector<std::string>{"w50 claimed"}));
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(AchievementTest, ClaimableTasksComeFirstByShiftedDisplayOrder) {
    struct Case {
        const char* why;
        std::vector<Row> rows;
        proto::UserAchievement progress;
        std::vector<std::string> want;
    };
    // A claimable task sorts by its display order minus 1000, not simply ahead of the rest. Order
    // 5 becomes -995 and beats 1, but 1500 becomes 500 and still loses to 400. A target of 0 is
    // met by a missing progress entry, since that counts as 0.
    const std::vector<Case> cases = {
        {"keys -995 and 1",
         {{"a", "A", 5, 1}, {"b", "B", 1, 10}},
         Progress({{"A", 1}}, {}),
         {"a claimable", "b"}},
        {"key 500 after 400",
         {{"late", "L", 1500, 1}, {"mid", "M", 400, 10}},
         Progress({{"L", 1}}, {}),
         {"mid", "late claimable"}},
        {"target 0 without progress", {{"z", "Z", 3, 0}, {"y", "Y", 1, 1}}, Progress({}, {}), {"z claimable", "y"}},
        {"claimed target 0", {{"z", "Z", 3, 0}}, Progress({}, {{"z", 9}}), {"z claimed"}},
    };
    for (const Case& c : cases) {
        FillTasks(c.rows);
        model->SetUserData(c.progress);
        EXPECT_EQ(Shown(*model), c.want) << c.why;
    }
}

TEST_F(AchievementTest, RewardsAreReadFromTheRowsJson) {
    FillRedeemers();
    // The second row holds JSON cut off in the middle. It must give an empty list and one error
    // line rather than spoil its neighbours. No progress is set, so nothing is claimable and the
    // tasks come back in display order 1, 2, 3.
    FillTasks({{"ok", "A", 1, 1, R"([{"id":"resource_gold","q":50},{"id":"resource_diamond","q":5}])"},
               {"bad", "B", 2, 1, "[{\"id\":"},
               {"none", "C", 3, 1, ""}});
    const auto tasks = model->GetUserTasks();
    ASSERT_EQ(tasks.size(), 3u);
    const RedeemerDataList ok = tasks[0]->Rewards();
    ASSERT_EQ(ok.size(), 2u);
    EXPECT_EQ(ok[0]->ID, "resource_gold");
    EXPECT_EQ(ok[0]->Quantity, 50);
    EXPECT_TRUE(tasks[1]->Rewards().empty());
    EXPECT_EQ(th().CountLines(eng::LogKind::Error), 1) << "one line for the bad text";
    EXPECT_TRUE(tasks[2]->Rewards().empty());
}

TEST_F(AchievementTest, NextTaskStopsAtTheChainsEnd) {
    // a9 belongs to chain A but is separated from a2 by rows of B and C. Asking for what follows
    // target 2 must therefore give nothing, although a higher target exists further down: a chain
    // is a run of adjacent rows.
    FillTasks({{"a1", "A", 1, 1}, {"a2", "A", 1, 2}, {"b1", "B", 2, 1}, {"c1", "C", 3, 1}, {"a9", "A", 4, 9}});
    struct Case {
        std::string type;
        int target;
        const char* want; // "" for none
    };
    for (const Case& c : {Case{"A", 1, "a2"}, Case{"A", 2, ""}, Case{"B", 1, ""}, Case{"A", 9, ""},
                          Case{"X", 7, ""}}) {
        task::Ptr next = model->GetNextTask(c.type, c.target);
        EXPECT_EQ(next ? next->id : std::string(), c.want) << c.type << c.target;
    }
    // A rebuilt table is seen at once, though no group event announced it.
    FillTasks({{"a1", "A", 1, 1}, {"a3", "A", 1, 3}});
    task::Ptr next = model->GetNextTask("A", 1);
    EXPECT_EQ(next ? next->id : std::string(), "a3");
}

TEST_F(AchievementTest, CountsComeFromLogInAndCountAnswers) {
    auto* login = gm().AddModel(std::make_unique<LoginModel>());
    login->LoginData.set_userachievementcnt(3);
    model->OnStart();
    // The login message supplies the first count, before any achievement list has been loaded.
    model->InitLoginData();
    EXPECT_EQ(Count(NID::ACHIEVEMENT_TASK), 3);
    EXPECT_EQ(Count(NID::ACHIEVEMENT), 3) << "under its parent";

    Controller()->UpdateAchievementCnt();
    const auto req = Last();
    ASSERT_NE(req, nullptr);
    EXPECT_EQ(req->Uri, "/achievement/count");
    EXPECT_TRUE(SkipsBlocker(*req));
    EXPECT_EQ(req->Timeout, 5000);
    proto::AchievementCntRes cnt;
    cnt.set_cnt(7);
    Answer(req, cnt);
    EXPECT_EQ(Count(NID::ACHIEVEMENT_TASK), 7);

    Controller()->UpdateAchievementCnt();
    // An error code leaves the count of 7 in place and is logged without a toast, unlike a failed
    // list or claim, which shows one.
    Answer(Last(), 1);
    EXPECT_EQ(Count(NID::ACHIEVEMENT_TASK), 7);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error,
                             "get achievement count failed: [uri]/achievement/count, [method]GET, [errcode]1"));
    EXPECT_TRUE(hooks.toast.shown.empty());
}

TEST_F(AchievementTest, AFailedListRunsTheCallbackFirstAndKeepsTheModel) {
    FillTasks({{"a1", "A", 1, 1}});
    model->SetUserData(Progress({{"A", 1}}, {}));
    events.clear();
    std::vector<std::string> order;
    // The callback records whether the error line already exists when it runs. Getting "callback"
    // proves that the caller is told before the controller logs.
    Controller()->GetUserAchievement([&](orn::HttpRequest&, orn::HttpResponse&) {
        order.push_back(th().HasLine(eng::LogKind::Error, "get achievement list failed") ? "after log" : "callback");
    });
    const auto req = Last();
    EXPECT_TRUE(SkipsBlocker(*req));
    Answer(req, 1);
    EXPECT_EQ(order, (std::vector<std::string>{"callback"}));
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "get achievement list failed: [uri]/achievement/list"));
    EXPECT_EQ(hooks.toast.shown.size(), 1u);
    // The progress loaded before the failure must survive it, and no change event may fire.
    EXPECT_EQ(model->UserData.at("A"), 1);
    EXPECT_TRUE(events.empty());

    Controller()->GetUserAchievement(nullptr);
    Answer(Last(), Progress({{"B", 4}}, {{"a1", 5}}));
    EXPECT_EQ(model->UserData.count("A"), 0u) << "replaced, not merged";
    EXPECT_EQ(model->UserClaimed.at("a1"), 5);
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(AchievementTest, AClaimStoresItsTimeAndRecountsWithoutAnEvent) {
    FillTasks({{"a1", "A", 1, 1}, {"a2", "A", 1, 2}, {"b1", "B", 2, 1}});
    // The count is per chain, not per task: progress 5 meets both a1 and a2, but A counts once and
    // B once, giving 2. After a1 is claimed, a2 takes its place and the count stays 2.
    model->SetUserData(Progress({{"A", 5}, {"B", 1}}, {}));
    EXPECT_EQ(Count(NID::ACHIEVEMENT_TASK), 2);
    events.clear();
    // The clock is pinned so that the time stored when the answer arrives equals the timestamp
    // read in the check below.
    th().clock().SetUtc(eng::DateTime(2026, 5, 1, 12, 0, 0, 0, eng::DateTimeKind::Utc));
    int heard = 0;
    Controller()->Claim("a1", [&](orn::HttpRequest&, orn::HttpResponse&) { ++heard; });
    const auto req = Last();
    ASSERT_NE(req, nullptr);
    EXPECT_EQ(req->Method, "POST");
    EXPECT_FALSE(SkipsBlocker(*req));
    proto::AchievementClaimReq body;
    ASSERT_TRUE(body.ParseFromArray(req->Data->data(), static_cast<int>(req->Data->size())));
    EXPECT_EQ(body.id(), "a1");
    proto::AchievementClaimRes res;
    res.set_id("a1");
    Answer(req, res);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(model->UserClaimed.at("a1"), orn::SysTimeUtil::GetCurrentTimestamp());
    EXPECT_EQ(Count(NID::ACHIEVEMENT_TASK), 2) << "a2 is claimable next";
    EXPECT_TRUE(th().HasLine(eng::LogKind::Info, "achievement calimed:0"));
    EXPECT_TRUE(events.empty());

    // A null callback has to be accepted on the failure path too, and a refused claim must leave
    // no entry in UserClaimed.
    Controller()->Claim("b1", nullptr);
    Answer(Last(), 1200);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "achievement claim failed: [uri]/achievement/claim"));
    EXPECT_EQ(hooks.toast.shown.size(), 1u);
    EXPECT_EQ(model->UserClaimed.count("b1"), 0u);
}

TEST_F(AchievementTest, RewardsPlayTheirSoundsAndAnUnknownBadgeOnlyWarns) {
    const std::string clip = "afx_ui_get_diamond.ogg";
    GlobalSoundClips sounds;
    // The clip has to be ready before the rewards are shown, so loading is stepped to its end
    // first.
    ASSERT_TRUE(sounds.Start({clip}, [&](std::function<bool()> done) { return th().StepUntil(done, 10); }));

    ProtoRedeemerList rewards;
    auto add = [&](const char* id, const char* type) {
        proto::Redeemer* r = rewards.Add();
        r->set_id(id);
        r->set_type(type);
        r->set_quantity(1);
    };
    // The unknown badge sits between the two diamonds. Two plays of the diamond clip show that the
    // loop carries on past the badge, which itself gives a warning and no sound.
    add("resource_diamond", "resource_diamond");
    add("badge_missing", "badge");
    add("resource_gold", "resource_gold");
    add("resource_diamond", "resource_diamond");
    Controller()->ShowBadge(rewards);
    EXPECT_EQ(GlobalSoundClips::Plays(clip), 2u);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "unknown badge redeemer:badge_missing"));
    EXPECT_EQ(GlobalSoundClips::Plays("afx_ui_get_badge.ogg"), 0u);
}

} // namespace
} // namespace skarn::test
