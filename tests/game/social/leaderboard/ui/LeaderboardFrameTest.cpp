/*
 * Runs the leaderboard window against a test server and checks what the player would see in the
 * scene. The fixture adds the leaderboard model, controller, screen template and a small country
 * table to what it inherits. A test sets the configuration and the server's boards, opens the
 * frame, steps until the model holds an answer and the loading sign is gone, then reads objects by
 * path. Configuration and boards have to be in place before the opening, because the opening
 * applies the first and asks for the second. Some tests write to the model directly to present an
 * answer that no request asked for.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/scene/SceneMgr.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/widget/OrnDynamicScrollView.h"
#include "framework/ui/widget/OrnTabs.h"
#include "game/data/Tables.h"
#include "game/social/leaderboard/LeaderboardController.h"
#include "game/social/leaderboard/LeaderboardModel.h"
#include "game/social/leaderboard/ui/LeaderboardFrameLogic.h"
#include "game/social/leaderboard/ui/LeaderboardItems.h"
#include "game/social/leaderboard/ui/LeaderboardTemplates.h"
#include "game/social/user/UserProfileController.h"
#include "platform/engine/anim/Animator.h"
#include "protocol/metadata_features.pb.h"
#include "protocol/social.pb.h"
#include "protocol/user.pb.h"
#include "server/content/TableBlobWriter.h"
#include "tests/game/chat/ui/ChatFrameFixture.h"

namespace skarn::test {
namespace {

using LM = LeaderboardModel;
using LbLogic = LeaderboardFrameLogic;

// The alternative is picked by its index, so the stored type does not depend on how a string would
// convert.
TableValue S(const std::string& s) { return TableValue(std::in_place_index<3>, s); }

// The three flags decide which region tabs a type shows, in the order global, local, friends. A
// type with all three off loses its own tab as well.
proto::LeaderboardConfigContent Content(const std::string& title, bool g, bool l, bool f) {
    proto::LeaderboardConfigContent c;
    c.set_title(title);
    c.set_global(g);
    c.set_local(l);
    c.set_friends(f);
    return c;
}

// Ranks run from 1 to rows and scores fall from 999, so Board(3) lists p1, u1, p3 with 999, 998,
// 997. Row 2 belongs to u1, the fixture's default user. The separate self entry has rank 7 by
// default, unlike u1's rank 2 in the list, so a test can tell which of the two a label was filled
// from.
proto::LeaderboardUser Board(int rows, bool self = true, int selfRank = 7) {
    proto::LeaderboardUser b;
    for (int i = 1; i <= rows; ++i) {
        proto::LeaderboardUserItem* r = b.add_list();
        r->set_uid(i == 2 ? "u1" : "p" + std::to_string(i));
        r->set_rank(i);
        r->set_nickname("N" + std::to_string(i));
        r->set_locale("DE");
        r->set_score(1000 - i);
    }
    // Calling mutable_self marks the submessage as present even if nothing is set in it, so it is
    // touched only when an own entry is wanted.
    if (self) {
        proto::LeaderboardUserItem* s = b.mutable_self();
        s->set_uid("u1");
        s->set_rank(selfRank);
        s->set_nickname("Me");
        s->set_pic("me.png");
        s->set_locale("DE");
        s->set_score(42);
    }
    return b;
}

class LeaderboardFrameTest : public ChatFrameTest {
protected:
    void SetUp() override {
        ChatFrameTest::SetUp();
        // A failed ASSERT in the base only leaves the base's SetUp. Without this check the lines
        // below would run on a half-built fixture.
        if (HasFatalFailure()) return;
        // The user and flag match the test data: u1 is row 2 and the self entry of Board, and DE
        // is the only country in the table below.
        social->SetDefaultUser("u1");
        user->SetFlag("DE");
        // The manager takes ownership of both objects; the fixture keeps plain pointers to them.
        model = gm().AddModel(std::make_unique<LeaderboardModel>());
        controller = gm().AddController(std::make_unique<LeaderboardController>());
        store_->Add(LeaderboardTemplates::ASSET, LeaderboardTemplates::Leaderboard());
        res_->AddAsset(std::string(LeaderboardTemplates::ASSET), store_->bundle());
        // One row is enough: DE resolves to flag_de, and any other code, such as the XX used in
        // the tests, is an unknown country.
        const std::string blob = TableBlobWriter::fromSchema("country_code")
                                     .row({{"id", S("DE")}, {"icon", S("flag_de")}})
                                     .bytes();
        country_code::Reset(std::string_view(blob));
        SetConfig(true);
    }
    // The country table is reached through namespace functions and would outlive the fixture. It
    // is reset last, so the base teardown still runs with the row in place.
    void TearDown() override {
        ChatFrameTest::TearDown();
        country_code::ResetForTest();
    }
    // Builds a new object and swaps the model's pointer instead of editing the one in use. An open
    // window is not expected to follow; the tests close and reopen it to see the change. Only the
    // alliance entry varies, and with its global flag off it has no region left.
    void SetConfig(bool alliance) {
        auto c = std::make_shared<proto::LeaderboardConfig>();
        *c->mutable_rbindividual() = Content("Ranked", true, true, true);
        *c->mutable_rballiance() = Content("Alliances", alliance, false, false);
        *c->mutable_mvptimes() = Content("MVP", true, false, false);
        *c->mutable_userlikes() = Content("Likes", true, false, true);
        *c->mutable_carratings() = Content("Cars", true, true, false);
        model->Config = c;
    }
    // The first call registers a descriptor with a new logic; later calls reopen the same frame by
    // id. Scene objects therefore survive a close, and changes made to them in between are still
    // there at the next opening.
    bool OpenBoard() {
        if (fm().GetFrame(LbLogic::ID) == nullptr)
            fm().Open(LbLogic::MakeFrameInfo(std::make_shared<LbLogic>()));
        else
            fm().Open(LbLogic::ID);
        return StepUntil([&] { return StateOf(LbLogic::ID) == FS::Ready; });
    }
    // Waits only until the frame is no longer Ready, not until it is gone, so LRoot still finds
    // the scene afterwards.
    bool CloseBoard() {
        fm().Close(LbLogic::ID);
        return StepUntil([&] { return StateOf(LbLogic::ID) != FS::Ready; });
    }
    eng::SceneObject* LRoot() {
        orn::GUIFrame* f = fm().GetFrame(LbLogic::ID);
        return f ? f->Root() : nullptr;
    }
    // Gives null when there is no frame or its logic has another type. SelectType and Rows use the
    // result unchecked, so the board must have been opened before them.
    LbLogic* L() {
        orn::GUIFrame* f = fm().GetFrame(LbLogic::ID);
        return f ? dynamic_cast<LbLogic*>(f->Logic()) : nullptr;
    }
    static std::string TypePath(const std::string& type) {
        return "vertical_tab_panel/con/con_tab_content/" + type;
    }
    // Looks at the object's own active flag, not at its parents, so parts of a type that is not
    // selected can be checked too. A missing object counts as inactive.
    bool LActive(const std::string& path) {
        eng::SceneObject* o = ui::FindObj(LRoot(), path);
        return o != nullptr && o->activeSelf();
    }
    bool LoadingShown() { return LActive("vertical_tab_panel/con/con_tab_content/Loading"); }
    // Lists the requests to a path as (type, region) pairs in recorded order. A parameter that was
    // not sent becomes an empty string, so its absence shows up in the comparison.
    std::vector<std::pair<std::string, std::string>> Asked(const char* path) {
        std::vector<std::pair<std::string, std::string>> out;
        for (const RecordedRequest& r : social->Requests(path))
            out.emplace_back(r.query.count("type") ? r.query.at("type") : "", r.query.count("region") ? r.query.at("region") : "");
        return out;
    }
    // The type tab's button and, when given, one of its region tabs.
    eng::Button* TypeTab(const std::string& type) {
        return ui::FindComp<eng::Button>(LRoot(), "vertical_tab_panel/con/con_tab_buttons/" + type);
    }
    // The index is the tab's position: these tests use 1 for rb_alliance, 2 for mvp_times and 3
    // for user_likes.
    void SelectType(int index) {
        L()->TypePanel()->Select(index);
        th().Step(2);
    }
    orn::OrnTabPanel* Regions(const std::string& type) {
        return ui::FindComp<orn::OrnTabPanel>(LRoot(), TypePath(type));
    }
    // The ranked rows bound in a list, by rank.
    std::vector<LeaderboardUserItem*> Rows(const std::string& type, const std::string& region) {
        std::vector<LeaderboardUserItem*> out;
        orn::OrnDynamicScrollView* v = L()->GetView(type, region);
        if (v == nullptr) return out;
        std::vector<std::pair<int, LeaderboardUserItem*>> used;
        for (const auto& item : v->itemPool().items()) {
            auto* row = item.inUse && item.obj.Get() ? item.obj.Get()->GetComponent<LeaderboardUserItem>() : nullptr;
            // Pool entries may be unused or have lost their object, and the model's end row
            // carries rank -1. The rank test keeps that row out of the result.
            if (row != nullptr && row->userData() != nullptr && row->userData()->rank() > 0)
                used.emplace_back(row->userData()->rank(), row);
        }
        // The pool's order says nothing certain about rank, so the pairs are sorted by their first
        // member before the rows are returned.
        std::sort(used.begin(), used.end());
        for (auto& [i, r] : used)
            out.push_back(r);
        return out;
    }
    // The own row sits beside the region lists, one for each type, so it needs no region.
    LeaderboardUserItem* Own(const std::string& type) {
        return ui::FindComp<LeaderboardUserItem>(LRoot(), TypePath(type) + "/con/con_tab_content/self_info");
    }
    // Needs both signs: the board stored in the model and the loading sign hidden. It works again
    // on a reopened window because a request drops the stored board first, so an earlier answer
    // does not satisfy it.
    bool ShownBoard(const std::string& type, const std::string& region) {
        return StepUntil([&] { return model->User(type, region) != nullptr && !LoadingShown(); });
    }

    LeaderboardModel* model = nullptr;
    LeaderboardController* controller = nullptr;
};

TEST_F(LeaderboardFrameTest, TheTransitionInAppliesTheConfigurationToTheTabs) {
    ASSERT_TRUE(OpenBoard());
    ASSERT_FALSE(topBar->styles.empty());
    // The first recorded style is the one the opening asked for, with the localized title at its
    // end.
    EXPECT_EQ(topBar->styles.front(), "ui_leaderboard:6:" + seams::LocString("ID_LEADERBOARD_TITLE"));
    // The alliance type is missing from the cases because its tab is tested below with its regions
    // switched off and on.
    struct Case {
        const char* type;
        const char* title;
        bool tab, global, local, friends;
    };
    const Case cases[] = {{LM::TypeRbIndividual, "Ranked", true, true, true, true},
                          {LM::TypeMVPTimes, "MVP", true, true, false, false},
                          {LM::TypeUserLikes, "Likes", true, true, false, true},
                          {LM::TypeCarRatings, "Cars", true, true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const std::string tab = std::string("vertical_tab_panel/con/con_tab_buttons/") + c.type;
        EXPECT_EQ(ui::FindComp<eng::Text>(LRoot(), tab + "/con/Text")->text(), c.title);
        EXPECT_EQ(LActive(tab), c.tab);
        const std::string regions = TypePath(c.type) + "/con/con_tab_buttons/";
        EXPECT_EQ(LActive(regions + "global"), c.global);
        EXPECT_EQ(LActive(regions + "local"), c.local);
        EXPECT_EQ(LActive(regions + "friends"), c.friends);
        // The icon is compared only where the local region is shown. It comes from the user's flag
        // through the table: DE gives flag_de.
        if (c.local)
            EXPECT_EQ(ui::FindComp<orn::OrnImage>(LRoot(), regions + "local/con/icon_head")->AssetName(), "flag_de");
    }

    // A later configuration without alliance regions hides its tab; the next one shows it again.
    ASSERT_TRUE(CloseBoard());
    SetConfig(false);
    ASSERT_TRUE(OpenBoard());
    EXPECT_FALSE(LActive("vertical_tab_panel/con/con_tab_buttons/rb_alliance"));
    ASSERT_TRUE(CloseBoard());
    SetConfig(true);
    user->SetFlag("XX");
    // Plants a recognizable name while the window is closed. Finding it after the next opening
    // proves that the unknown country XX wrote nothing to the icon.
    ui::FindComp<orn::OrnImage>(LRoot(), TypePath("car_ratings") + "/con/con_tab_buttons/local/con/icon_head")->SetAssetName("tpl");
    ASSERT_TRUE(OpenBoard());
    EXPECT_TRUE(LActive("vertical_tab_panel/con/con_tab_buttons/rb_alliance"));
    EXPECT_EQ(ui::FindComp<orn::OrnImage>(LRoot(), TypePath("car_ratings") + "/con/con_tab_buttons/local/con/icon_head")->AssetName(),
              "tpl") << "an unknown country keeps the template's icon";

    // Without a configuration the tabs stay and the log says so once per opening.
    ASSERT_TRUE(CloseBoard());
    model->Config = nullptr;
    // Earlier lines are dropped so that the count below covers this opening alone.
    th().ClearLines();
    ASSERT_TRUE(OpenBoard());
    // The title is still the one the previous configuration wrote, since a null configuration
    // changes no tab.
    EXPECT_EQ(ui::FindComp<eng::Text>(LRoot(), "vertical_tab_panel/con/con_tab_buttons/mvp_times/con/Text")->text(), "MVP");
    int missing = 0;
    for (const std::string& l : th().Lines(eng::LogKind::Warning))
        missing += l.find("leaderboard config missing") != std::string::npos;
    EXPECT_EQ(missing, 1);
}

TEST_F(LeaderboardFrameTest, TheOpeningAsksTheRankedGlobalBoardAndTurnsTheShowroom) {
    std::vector<std::string> calls;
    // The recording map has to be set before the opening, which is when the calls compared below
    // are made.
    gm().SceneMgr().SetMap(std::make_unique<RecordingShowroomMap>(&calls));
    social->SetUserBoard(LM::TypeRbIndividual, LM::RegionGlobal, Board(50));
    ASSERT_TRUE(OpenBoard());
    ASSERT_TRUE(ShownBoard(LM::TypeRbIndividual, LM::RegionGlobal));
    th().Step(3);
    EXPECT_EQ(Asked(LeaderboardController::USER_PATH),
              (std::vector<std::pair<std::string, std::string>>{{"rb_individual", "global"}}));
    EXPECT_EQ(calls, (std::vector<std::string>{"Focus:1:1", "EnableCarModel:000"}));

    // 50 rows and the model's hidden end row, which the list binds with its first row.
    const auto board = model->User(LM::TypeRbIndividual, LM::RegionGlobal);
    // The server sent 50 rows and the model appended one, hence 51.
    ASSERT_EQ(board->list_size(), 51);
    orn::OrnDynamicScrollView* view = L()->GetView(LM::TypeRbIndividual, LM::RegionGlobal);
    // Starts as false, so the check also fails if no bound row carries rank -1.
    bool endRowHidden = false;
    for (const auto& item : view->itemPool().items()) {
        auto* r = item.inUse && item.obj.Get() ? item.obj.Get()->GetComponent<LeaderboardUserItem>() : nullptr;
        if (r && r->userData() && r->userData()->rank() == -1) endRowHidden = !r->sceneObject()->activeSelf();
    }
    EXPECT_TRUE(endRowHidden);
    const auto rows = Rows(LM::TypeRbIndividual, LM::RegionGlobal);
    ASSERT_GE(rows.size(), 2u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(rows[i]->userData()->rank(), static_cast<int>(i) + 1) << "the top rows are bound";
    // Place backgrounds and the own mark, row by row on one recycled row.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // The index counts from 0 and the rank from 1: i = 0 shows only RankBG1, i = 2 only
        // RankBG3, and i = 3 and 4 show none. Using one row object for all five also proves that
        // each binding clears what the one before it left.
        const LeaderboardUserRow r(board, i);
        rows[1]->SetData(&r);
        eng::SceneObject* o = rows[1]->sceneObject();
        for (int bg = 1; bg <= 3; ++bg)
            EXPECT_EQ(ui::FindObj(o, "RankBG" + std::to_string(bg))->activeSelf(), i + 1 == bg);
        EXPECT_EQ(o->GetComponent<eng::Animator>()->GetBool("IsSelf"), i == 1);
    }
    // The loop left this row bound to index 4. It is bound again to index 1, u1's entry, for the
    // click below.
    const LeaderboardUserRow self(board, 1);
    rows[1]->SetData(&self);
    EXPECT_TRUE(LActive(TypePath("rb_individual") + "/con/con_tab_content/Header"));
    LeaderboardUserItem* own = Own(LM::TypeRbIndividual);
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->sceneObject()->activeSelf());
    // The 7 comes from the self entry; u1's row in the list has rank 2.
    EXPECT_EQ(ui::FindComp<eng::Text>(own->sceneObject(), "Rank")->text(), "7");

    // Another player's row opens the popup; one's own opens nothing.
    rows[0]->OnClicked();
    rows[1]->OnClicked(); // now u1's row
    ASSERT_TRUE(StepUntil([&] { return !social->Requests(UserProfileController::PROFILE_PATH).empty(); }));
    Quiet();
    const auto asked = social->Requests(UserProfileController::PROFILE_PATH);
    // Counted only after Quiet, so that a request caused by the click on the own row would be
    // included.
    ASSERT_EQ(asked.size(), 1u);
    proto::UserProfileReq q;
    ASSERT_TRUE(q.ParseFromString(asked[0].body));
    EXPECT_EQ(q.uid(), "p1");
}

TEST_F(LeaderboardFrameTest, TabsAskTheirBoardsAndEachRequestClearsItsListFirst) {
    ASSERT_TRUE(OpenBoard());
    Quiet();
    SelectType(3);
    TypeTab(LM::TypeUserLikes)->onClick.Invoke();
    Regions(LM::TypeUserLikes)->Select(2);
    ui::FindComp<eng::Button>(LRoot(), TypePath("user_likes") + "/con/con_tab_buttons/friends")->onClick.Invoke();
    SelectType(1);
    TypeTab(LM::TypeRbAlliance)->onClick.Invoke();
    ui::FindComp<eng::Button>(LRoot(), TypePath("rb_alliance") + "/con/con_tab_buttons/global")->onClick.Invoke();
    Quiet();
    using P = std::vector<std::pair<std::string, std::string>>;
    // The opening accounts for the first pair. The four button clicks account for the other four
    // requests across both paths: user_likes global and friends here, and rb_alliance global twice
    // below, since clicking the region right after the type asks again.
    EXPECT_EQ(Asked(LeaderboardController::USER_PATH),
              (P{{"rb_individual", "global"}, {"user_likes", "global"}, {"user_likes", "friends"}}));
    EXPECT_EQ(Asked(LeaderboardController::ALLIANCE_PATH), (P{{"rb_alliance", "global"}, {"rb_alliance", "global"}}));

    // A stored answer is dropped and the list, header and own row cleared before asking again.
    model->UpdateUserData(LM::TypeMVPTimes, LM::RegionGlobal, Board(3));
    // Holding the path keeps the answer away, so the cleared state stays visible. Nothing is
    // stepped before the checks, which means the clearing must happen inside the call itself.
    social->HoldPath(LeaderboardController::USER_PATH);
    L()->GetUserLeaderboard(L()->GetView(LM::TypeMVPTimes, LM::RegionGlobal), LM::TypeMVPTimes, LM::RegionGlobal);
    EXPECT_EQ(model->User(LM::TypeMVPTimes, LM::RegionGlobal), nullptr);
    EXPECT_TRUE(LoadingShown());
    EXPECT_FALSE(LActive(TypePath("mvp_times") + "/con/con_tab_content/Header"));
    EXPECT_FALSE(LActive(TypePath("mvp_times") + "/con/con_tab_content/self_info"));
    social->HoldPath(LeaderboardController::USER_PATH, false);
    // Lets the held request finish before the fixture is torn down.
    server->ReleaseStalled();
}

TEST_F(LeaderboardFrameTest, AnAnswerForATabNoLongerSelectedIsIgnoredAndKept) {
    ASSERT_TRUE(OpenBoard());
    Quiet();
    SelectType(2); // mvp_times
    // Written straight to the model, as if an answer came after the player had moved on. No board
    // was set on the server, so any ranked row found below would come from these four.
    model->UpdateUserData(LM::TypeRbIndividual, LM::RegionGlobal, Board(4));
    th().Step(3);
    EXPECT_NE(model->User(LM::TypeRbIndividual, LM::RegionGlobal), nullptr);
    EXPECT_TRUE(Rows(LM::TypeRbIndividual, LM::RegionGlobal).empty());
}

TEST_F(LeaderboardFrameTest, TheOwnRowAndFailures) {
    struct Case {
        const char* name;
        proto::LeaderboardUser board;
        bool header, own;
        std::string rank;
    };
    // A self rank of -1 shows the no-rank text instead of a number. Without a self entry only the
    // own row is hidden. An empty list hides the header and the own row even though a self entry
    // exists.
    const Case cases[] = {
        {"no rank", Board(3, true, -1), true, true, seams::LocString("ID_LEADERBOARD_NO_RANK")},
        {"no self", Board(3, false), true, false, ""},
        {"empty list with self", Board(0, true), false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        social->SetUserBoard(LM::TypeRbIndividual, LM::RegionGlobal, c.board);
        ASSERT_TRUE(OpenBoard());
        ASSERT_TRUE(ShownBoard(LM::TypeRbIndividual, LM::RegionGlobal));
        th().Step(3);
        EXPECT_EQ(LActive(TypePath("rb_individual") + "/con/con_tab_content/Header"), c.header);
        LeaderboardUserItem* own = Own(LM::TypeRbIndividual);
        EXPECT_EQ(own->sceneObject()->activeSelf(), c.own);
        if (c.own) {
            EXPECT_EQ(ui::FindComp<eng::Text>(own->sceneObject(), "Rank")->text(), c.rank);
            EXPECT_EQ(ui::FindComp<eng::Text>(own->sceneObject(), "InfoGroup/User/Name")->text(), "Me");
            EXPECT_EQ(ui::FindComp<eng::Text>(own->sceneObject(), "Score/Number")->text(), "42");
        }
        // The same frame serves each case, so it is closed to make the next opening ask again. The
        // own row shown by the first case must then be hidden by the second.
        ASSERT_TRUE(CloseBoard());
    }

    // A failure arrives as an empty answer: header, own row and loading hidden, the list's empty label shown.
    social->FailPath(LeaderboardController::USER_PATH, 1500);
    ASSERT_TRUE(OpenBoard());
    ASSERT_TRUE(ShownBoard(LM::TypeRbIndividual, LM::RegionGlobal));
    th().Step(3);
    EXPECT_FALSE(LActive(TypePath("rb_individual") + "/con/con_tab_content/Header"));
    EXPECT_FALSE(Own(LM::TypeRbIndividual)->sceneObject()->activeSelf());
    EXPECT_FALSE(LoadingShown());
    EXPECT_TRUE(Rows(LM::TypeRbIndividual, LM::RegionGlobal).empty());
}

TEST_F(LeaderboardFrameTest, RowsWithAnUnknownLocaleKeepTheFlagAndAllianceRowsLogAMouseDown) {
    proto::LeaderboardUser b = Board(2);
    // Only the first row gets the unknown locale; the second keeps DE and shows that the lookup
    // still works beside it.
    b.mutable_list(0)->set_locale("XX");
    social->SetUserBoard(LM::TypeRbIndividual, LM::RegionGlobal, b);
    ASSERT_TRUE(OpenBoard());
    ASSERT_TRUE(ShownBoard(LM::TypeRbIndividual, LM::RegionGlobal));
    th().Step(3);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "invalid locale:XX"));
    const auto rows = Rows(LM::TypeRbIndividual, LM::RegionGlobal);
    ASSERT_GE(rows.size(), 2u);
    // An empty asset name means that nothing was assigned to the flag of the XX row.
    EXPECT_EQ(ui::FindComp<orn::OrnImage>(rows[0]->sceneObject(), "InfoGroup/User/Flag")->AssetName(), "");
    EXPECT_EQ(ui::FindComp<orn::OrnImage>(rows[1]->sceneObject(), "InfoGroup/User/Flag")->AssetName(), "flag_de");
    EXPECT_EQ(ui::FindComp<eng::Text>(rows[0]->sceneObject(), "InfoGroup/Alliance/Name")->text(),
              seams::LocString("ID_LEADERBOARD_NO_ALLIANCE"));

    // Built outside any scene, because the handler is expected only to write a log line.
    LeaderboardAllianceItem item;
    eng::PointerEvent e;
    item.OnPointerDown(e);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Info, "mouse down!!!"));
}

} // namespace
} // namespace skarn::test
