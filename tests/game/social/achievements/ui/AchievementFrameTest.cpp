/*
 * Opens the achievement frame on top of the chat frame fixture, with a fake server answering the
 * list and claim requests, and checks what the rows show and how they react to taps. Progress is
 * set on the server before the frame opens; the frame's own list request then brings it into the
 * model and from there into pooled rows, which the tests find by task type. Claims travel from the
 * row's button through the controller to the server and come back as a reward flight and a fade to
 * the chain's next task. Most of this takes several frames, so checks wait by stepping.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/scene/SceneMgr.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/widget/OrnDynamicScrollView.h"
#include "framework/ui/widget/OrnProgressBars.h"
#include "game/data/RedeemerData.h"
#include "game/data/Tables.h"
#include "game/social/achievements/AchievementController.h"
#include "game/social/achievements/AchievementModel.h"
#include "game/social/achievements/ui/AchievementFrameTemplates.h"
#include "game/social/achievements/ui/AchievementLogic.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/anim/Animator.h"
#include "protocol/social.pb.h"
#include "server/content/TableBlobWriter.h"
#include "tests/game/chat/ui/ChatFrameFixture.h"

namespace skarn::test {
namespace {

using AchLogic = AchievementLogic;

TableValue S(const std::string& s) { return TableValue(std::in_place_index<3>, s); }
TableValue N(std::int64_t n) { return TableValue(std::in_place_index<1>, n); }

// Takes the place of the reward animation under the ID "SequenceImageController" and notes each
// flight as "id:quantity". It never calls the function it is given, so nothing that hangs on that
// call will run in these tests.
class RecordingFlight : public orn::Controller, public IRedeemerFlight {
public:
    std::string ID() const override { return "SequenceImageController"; }
    void PlayRedeemerSeqAnim(const RedeemerData& r, eng::Vector3, std::function<void()>) override {
        flown.push_back(r.ID + ":" + std::to_string(r.Quantity));
    }
    std::vector<std::string> flown;
};

class AchievementFrameTest : public ChatFrameTest {
protected:
    void SetUp() override {
        ChatFrameTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone. Without this check
        // the code below would go on with a half-built fixture.
        if (HasFatalFailure()) return;
        social->SetDefaultUser("u1");
        using W = TableBlobWriter;
        // Three rewards, with gold twice: a row has room to show two, while a claim has to fly all
        // three, so the two limits can be told apart.
        const std::string rewards3 =
            R"([{"id":"resource_gold","q":100},{"id":"resource_diamond","q":5},{"id":"resource_gold","q":1}])";
        // The two win tasks form one chain with targets 10 and 20. like_1 has target 0 and no
        // rewards, so it is complete without progress and shows no reward slots.
        const std::string tasks = W::fromSchema("task")
                                      .row({{"id", S("win_1")}, {"task_type", S("win")}, {"target", N(10)},
                                            {"title", S("ID_TASK_WIN")}, {"display_order", N(1)},
                                            {"rewards", S(rewards3)}})
                                      .row({{"id", S("win_2")}, {"task_type", S("win")}, {"target", N(20)},
                                            {"title", S("ID_TASK_WIN")}, {"display_order", N(1)},
                                            {"rewards", S(R"([{"id":"resource_gold","q":200}])")}})
                                      .row({{"id", S("like_1")}, {"task_type", S("like")}, {"target", N(0)},
                                            {"title", S("ID_TASK_LIKE")}, {"display_order", N(2)},
                                            {"rewards", S("")}})
                                      .bytes();
        task::Reset(std::string_view(tasks));
        const std::string reds = W::fromSchema("redeemers")
                                     .row({{"id", S("resource_gold")}, {"type", S("resource")}, {"icon_small", S("ic_gold")}})
                                     .row({{"id", S("resource_diamond")}, {"type", S("resource")}, {"icon_small", S("ic_dia")}})
                                     .bytes();
        redeemers::Reset(std::string_view(reds));
        model = gm().AddModel(std::make_unique<AchievementModel>());
        controller = gm().AddController(std::make_unique<AchievementController>());
        flight = gm().AddController(std::make_unique<RecordingFlight>());
        // The template goes into the store first, and its bundle is then registered under the same
        // asset name, so that opening the frame can load it.
        store_->Add(AchievementFrameTemplates::ASSET, AchievementFrameTemplates::Achievement());
        res_->AddAsset(std::string(AchievementFrameTemplates::ASSET), store_->bundle());
    }
    void TearDown() override {
        ChatFrameTest::TearDown();
        task::ResetForTest();
        redeemers::ResetForTest();
    }
    // Changes what the server holds for u1, not the model. It takes effect with the next list
    // request, so call it before opening the frame.
    void Progress(std::int32_t win, bool claimedFirst = false) {
        proto::UserAchievement a;
        auto* d = a.add_data();
        d->set_key("win");
        d->set_value(win);
        if (claimedFirst) {
            auto* c = a.add_claimed();
            c->set_key("win_1");
            c->set_value(1700000000);
        }
        social->SetAchievements("u1", a);
    }
    // The first call registers the frame together with its logic; later calls reopen it by ID and
    // keep the same logic object. Returns false if the frame does not become ready within the step
    // limit.
    bool OpenAch() {
        if (fm().GetFrame(AchLogic::ID) == nullptr)
            fm().Open(AchLogic::MakeFrameInfo(std::make_shared<AchLogic>()));
        else
            fm().Open(AchLogic::ID);
        return StepUntil([&] { return StateOf(AchLogic::ID) == FS::Ready; });
    }
    eng::SceneObject* ARoot() {
        orn::GUIFrame* f = fm().GetFrame(AchLogic::ID);
        return f ? f->Root() : nullptr;
    }
    orn::OrnDynamicScrollView* View() {
        return ui::FindComp<orn::OrnDynamicScrollView>(ARoot(), "orn_vertical_tab_panel_anim/con/con_tab_content/achievement");
    }
    bool LoadingShown() {
        eng::SceneObject* o = ui::FindObj(ARoot(), "orn_vertical_tab_panel_anim/con/con_tab_content/achievement/Loading");
        return o && o->activeSelf();
    }
    // Walks the scroll view's pool and skips items not in use, since those may still carry an old
    // task. The result points at a pooled row, so it stays the same object when the row is given
    // another task.
    AchievementItem* RowOf(const std::string& taskType) {
        for (const auto& item : View()->itemPool().items()) {
            auto* r = item.inUse && item.obj.Get() ? item.obj.Get()->GetComponent<AchievementItem>() : nullptr;
            if (r && r->Task() && r->Task()->Task && r->Task()->Task->task_type == taskType) return r;
        }
        return nullptr;
    }
    // A missing object counts as off, so a false result does not prove that the path exists.
    static bool On(AchievementItem* r, const std::string& path) {
        eng::SceneObject* o = ui::FindObj(r->sceneObject(), path);
        return o && o->activeSelf();
    }
    // Both conditions are needed: the loading mark also disappears after a failed list, and rows
    // appear only once the scroll view has filled.
    bool Listed() {
        return StepUntil([&] { return !LoadingShown() && RowOf("win") != nullptr; });
    }

    AchievementModel* model = nullptr;
    AchievementController* controller = nullptr;
    RecordingFlight* flight = nullptr;
};

TEST_F(AchievementFrameTest, TheOpeningShowsLoadingUntilTheListAndTurnsTheShowroom) {
    std::vector<std::string> calls;
    // The recording map has to be in place before the frame opens, because the focus and car model
    // calls are made during opening.
    gm().SceneMgr().SetMap(std::make_unique<RecordingShowroomMap>(&calls));
    Progress(3);
    // Holding the list answer keeps the frame in its loading state, which would otherwise pass too
    // quickly to check.
    social->HoldPath(AchievementController::LIST_PATH);
    ASSERT_TRUE(OpenAch());
    EXPECT_TRUE(LoadingShown());
    EXPECT_EQ(topBar->styles.front(), "ui_achievement:6:" + seams::LocString("ID_ACHIEVEMENT_TITLE"));
    EXPECT_EQ(calls, (std::vector<std::string>{"Focus:1:1", "EnableCarModel:000"}));
    // The hold is lifted for later requests first, then the request already stalled is let go.
    // Releasing alone would leave the path held for the reopening below.
    social->HoldPath(AchievementController::LIST_PATH, false);
    server->ReleaseStalled();
    ASSERT_TRUE(Listed());
    th().Step(3);
    EXPECT_NE(RowOf("like"), nullptr);
    EXPECT_EQ(RowOf("win")->Task()->Task->id, "win_1");

    // A failed list hides the loading mark too and keeps the rows.
    fm().Close(AchLogic::ID);
    // Closing takes some steps, and reopening before the state has left Ready would make the next
    // wait succeed at once.
    ASSERT_TRUE(StepUntil([&] { return StateOf(AchLogic::ID) != FS::Ready; }));
    social->FailPath(AchievementController::LIST_PATH, 1500);
    ASSERT_TRUE(OpenAch());
    ASSERT_TRUE(StepUntil([&] { return !LoadingShown(); }));
    // The rows come from the model, which still has the list from the first opening.
    EXPECT_NE(RowOf("win"), nullptr);
}

TEST_F(AchievementFrameTest, RowsShowProgressButtonsAndUpToTwoRewards) {
    Progress(3);
    ASSERT_TRUE(OpenAch());
    ASSERT_TRUE(Listed());
    // One live row is refilled for all the cases, so anything a case fails to reset, such as a
    // second reward slot or the claimed mark, shows up in the next one.
    AchievementItem* row = RowOf("win");
    struct Case {
        const char* name;
        const char* taskId;
        std::int32_t progress;
        std::int64_t claimedAt;
        float percent; // as the bar shows it: it clamps what it is given to 0..1
        std::string text;
        bool claim, claimed;
        int rewards;
    };
    // 3 of 10 gives 0.3 and 3 of 20 gives 0.15. 12 of 10 would be 1.2 and the bar holds it at 1.0,
    // while the text keeps the real 12. A target of 0 counts as full instead of dividing by zero.
    // The number changes colour once the target is reached, and a claim time above 0 swaps the
    // button for the claimed mark.
    const Case cases[] = {
        {"3 of 10", "win_1", 3, 0, 0.3f, "<color=#FFFFFF>3</color>/10", false, false, 2},
        {"12 of 10", "win_1", 12, 0, 1.0f, "<color=#ACE323>12</color>/10", true, false, 2},
        {"target 0", "like_1", 0, 0, 1.0f, "<color=#ACE323>0</color>/0", true, false, 0},
        {"claimed", "win_1", 12, 5, 1.0f, "<color=#ACE323>12</color>/10", false, true, 2},
        {"one reward", "win_2", 3, 0, 0.15f, "<color=#FFFFFF>3</color>/20", false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = std::make_shared<UserTask>();
        t->Task = task::GetById(c.taskId);
        t->UserTargetNum = c.progress;
        t->ClaimedAt = c.claimedAt;
        const AchievementItem::Element e(t);
        row->SetData(&e);
        auto* bar = ui::FindComp<orn::OrnProgressBar>(row->sceneObject(), "Container/Progress");
        // The stored percentage and the fill of the front image are checked separately, since the
        // first could be right without the picture following.
        EXPECT_FLOAT_EQ(bar->Percent(), c.percent);
        EXPECT_FLOAT_EQ(bar->m_Front->fillAmount, c.percent);
        EXPECT_EQ(bar->m_Txt->text(), c.text);
        EXPECT_EQ(On(row, "Container/BtnClaim"), c.claim);
        EXPECT_EQ(On(row, "Container/Claimed"), c.claimed);
        EXPECT_EQ(On(row, "Container/Redeemers/Redeemer0"), c.rewards >= 1);
        EXPECT_EQ(On(row, "Container/Redeemers/Redeemer1"), c.rewards >= 2);
        if (c.rewards >= 2) {
            // The second slot must show the second reward of win_1, five diamonds, which proves
            // that slots follow the order of the JSON.
            EXPECT_EQ(ui::FindComp<orn::OrnImage>(row->sceneObject(), "Container/Redeemers/Redeemer1/Image")->AssetName(),
                      "ic_dia");
            EXPECT_EQ(ui::FindComp<eng::Text>(row->sceneObject(), "Container/Redeemers/Redeemer1/Text")->text(), "5");
        }
    }
}

TEST_F(AchievementFrameTest, AClaimFliesTheRewardsAndFadesInTheChainsNextTask) {
    // 25 meets both targets, 10 and 20, so win_2 is claimable as soon as win_1 is gone.
    Progress(25);
    ASSERT_TRUE(OpenAch());
    ASSERT_TRUE(Listed());
    th().Step(3);
    AchievementItem* row = RowOf("win");
    ASSERT_NE(row, nullptr);
    auto* claim = ui::FindComp<eng::Button>(row->sceneObject(), "Container/BtnClaim");
    ASSERT_TRUE(claim->sceneObject()->activeSelf());
    // The taps come without a step between them, so the second arrives before any answer to the
    // first and must not send another request.
    claim->onClick.Invoke();
    claim->onClick.Invoke();
    ASSERT_TRUE(StepUntil([&] { return !flight->flown.empty(); }));
    EXPECT_EQ(social->Requests(AchievementController::CLAIM_PATH).size(), 1u) << "two taps, one claim";
    // All three rewards fly in JSON order. The two gold entries are not merged, and the one
    // without a slot in the row is included.
    EXPECT_EQ(flight->flown, (std::vector<std::string>{"resource_gold:100", "resource_diamond:5", "resource_gold:1"}));
    auto* anim = ui::FindComp<eng::Animator>(row->sceneObject(), "Container");
    EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo().IsName("fadeout"));
    // The fade-out's end shows the next task, already complete.
    ASSERT_TRUE(StepUntil([&] { return row->Task()->Task->id == "win_2"; }));
    th().Step(2);
    EXPECT_TRUE(claim->sceneObject()->activeSelf());
    EXPECT_EQ(row->Task()->ClaimedAt, 0);
    // The fade-in may or may not have ended after two steps, so either state is accepted.
    EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo().IsName("fadein") || anim->GetCurrentAnimatorStateInfo().IsName("shown"));

    // The chain's last task is marked claimed.
    claim->onClick.Invoke();
    // The row marks its task with claim time 1, not with a real timestamp. Above 0 is all that the
    // display needs.
    ASSERT_TRUE(StepUntil([&] { return row->Task()->ClaimedAt == 1; }));
    th().Step(2);
    EXPECT_EQ(row->Task()->Task->id, "win_2");
    EXPECT_FALSE(claim->sceneObject()->activeSelf());
    EXPECT_TRUE(On(row, "Container/Claimed"));
}

TEST_F(AchievementFrameTest, AFailedClaimLeavesTheButtonIgnoringTapsUntilTheRowIsFilledAgain) {
    // 12 completes win_1 but not win_2, so a single claim is open.
    Progress(12);
    ASSERT_TRUE(OpenAch());
    ASSERT_TRUE(Listed());
    th().Step(3);
    AchievementItem* row = RowOf("win");
    auto* claim = ui::FindComp<eng::Button>(row->sceneObject(), "Container/BtnClaim");
    social->FailPath(AchievementController::CLAIM_PATH, 1500);
    claim->onClick.Invoke();
    ASSERT_TRUE(StepUntil([&] { return social->Requests(AchievementController::CLAIM_PATH).size() == 1; }));
    // Waiting here lets the failure come in before the second tap, so that tap tests the state
    // after a failed claim and not one still under way.
    Quiet();
    claim->onClick.Invoke();
    Quiet();
    EXPECT_EQ(social->Requests(AchievementController::CLAIM_PATH).size(), 1u);
    EXPECT_TRUE(flight->flown.empty());
    // The same task is used again, so it is the refill itself that makes the button respond, not a
    // change of data.
    const AchievementItem::Element e(row->Task());
    row->SetData(&e);
    claim->onClick.Invoke();
    ASSERT_TRUE(StepUntil([&] { return social->Requests(AchievementController::CLAIM_PATH).size() == 2; }));
}

} // namespace
} // namespace skarn::test
