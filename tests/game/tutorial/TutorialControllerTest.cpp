// The first-time experience: the log-in flags, the records, the avatar choice with the first chest, the skip
// and the walkthrough's finish, against the test server's tutorial world.
#include "framework/net/http/NetErrorCodeUtil.h"
#include "game/tutorial/TutorialSeams.h"
#include "tests/game/tutorial/TutorialTestSupport.h"

namespace skarn::test {
namespace {

using Entries = std::vector<std::pair<std::string, bool>>;

TEST_F(TutorialTest, FlagsAreTheLogInEntriesAndOnlyTheirKeysChange) {
    LogIn({});
    auto* lm = gm().GetModel<LoginModel>();
    struct Case {
        const char* name;
        Entries entries;
        const char* key;
        bool before;
        bool set;
        bool after;
    };
    const Case cases[] = {
        {"absent key", {{"fte_avatar", true}}, "fte_battle", false, true, false},
        {"present, unfinished", {{"fte_battle", false}}, "fte_battle", false, true, true},
        {"present, finished", {{"fte_battle", true}}, "fte_battle", true, false, false},
        {"repeated: the last wins",
         {{"fte_battle", true}, {"fte_battle", false}},
         "fte_battle",
         false,
         true,
         true},
        {"repeated the other way",
         {{"fte_battle", false}, {"fte_battle", true}},
         "fte_battle",
         true,
         true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lm->LoginData.clear_tutorial();
        for (const auto& [k, v] : c.entries) {
            auto* e = lm->LoginData.add_tutorial();
            e->set_key(k);
            e->set_value(v);
        }
        TutorialModel m;
        m.OnStart();
        EXPECT_EQ(m.IsTutorialFinished(c.key), c.before);
        m.SetTutorialFinished(c.key, c.set);
        EXPECT_EQ(m.IsTutorialFinished(c.key), c.after);
        EXPECT_FALSE(m.IsAllTutorialFinished());
        m.SkipAllTutorials = true;
        EXPECT_TRUE(m.IsTutorialFinished(c.key));
        EXPECT_TRUE(m.IsTutorialFinished("never_heard_of"));
        EXPECT_TRUE(m.IsAllTutorialFinished());
        // A log-in starts afresh.
        m.OnStart();
        EXPECT_FALSE(m.SkipAllTutorials);
    }
}

TEST_F(TutorialTest, TheAvatarAnswerGivesTheFirstChestAndItsMergedContents) {
    LogIn();
    proto::FteChooseAvatarRes a = TutorialWorld::DefaultChooseAvatarAnswer();
    proto::RedeemerTradeResult* more = a.mutable_base()->add_trades();
    proto::Redeemer* gold = more->add_redeemresult();
    gold->set_id("resource_gold");
    gold->set_quantity(30);
    proto::Redeemer* spent = more->add_spendresult();
    spent->set_id("resource_diamond");
    spent->set_quantity(5);
    model->SetData(&a);
    ASSERT_NE(model->Box1, nullptr);
    EXPECT_EQ(model->Box1->ID, "box_wood");
    std::vector<std::pair<std::string, std::int32_t>> rewards;
    for (const auto& r : model->Box1RewardList)
        rewards.emplace_back(r->ID, r->Quantity);
    EXPECT_EQ(rewards,
              (std::vector<std::pair<std::string, std::int32_t>>{{"resource_gold", 150}, {"bp_tank_1", 10}}));
    model->SetData(nullptr);
    EXPECT_EQ(model->Box1->ID, "box_wood");
}

TEST_F(TutorialTest, RecordsMarkStartAndCompleteByNameAndNeverBlockTheScreen) {
    LogIn();
    struct Case {
        const char* name;
        bool start;
        bool complete;
    };
    const Case cases[] = {{"avatar_selected", true, false},
                          {"select_btn_clicked", false, true},
                          {"chest2_clicked", false, false}};
    for (const Case& c : cases)
        ctl->RecordStep(c.name);
    ASSERT_TRUE(Pump([&] { return world->Records().size() == 3; }));
    const auto records = world->Records();
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(records[i].name(), cases[i].name);
        EXPECT_EQ(records[i].start(), cases[i].start);
        EXPECT_EQ(records[i].complete(), cases[i].complete);
    }
    EXPECT_TRUE(hooks.blocker.calls.empty());
}

TEST_F(TutorialTest, NothingIsRecordedOnceEveryTutorialCountsAsFinished) {
    struct Case {
        const char* name;
        std::function<void(TutorialModel&)> finish;
    };
    const Case cases[] = {
        {"walkthrough answered", [](TutorialModel& m) { m.SetTutorialFinished("fte_unlock_tank", true); }},
        {"skipped", [](TutorialModel& m) { m.SkipAllTutorials = true; }},
    };
    LogIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->OnStart();
        c.finish(*model);
        ctl->RecordStep("battle_loaded");
        ctl->RecordStep("select_btn_clicked");
    }
    Settle();
    EXPECT_TRUE(world->Records().empty());
}

TEST_F(TutorialTest, AFailedRecordIsOnlyLoggedAndNoCredentialIsInTheLog) {
    LogIn();
    auto& data = gm().GetModel<LoginModel>()->LoginData;
    data.set_stoken("stk-secret-0");
    data.set_pushtoken("push-secret-0");
    world->FailPath(TutorialWorld::RECORD_PATH, 1001);
    ctl->RecordStep("chest2_clicked");
    ASSERT_TRUE(Pump([&] { return CountLines("record tutorial step failed:chest2_clicked 1001") == 1; }));
    EXPECT_TRUE(hooks.toast.shown.empty());
    EXPECT_TRUE(hooks.dialog.opened.empty());
    EXPECT_FALSE(walk()->Ended()) << "a failed record does not end the walkthrough";
    EXPECT_EQ(CountLines("secret-0"), 0);
}

TEST_F(TutorialTest, AnEmptyAvatarIdPostsNothing) {
    LogIn({{"fte_avatar", false}});
    bool ran = false;
    ctl->ChooseAvatar("", [&](orn::HttpRequest&, orn::HttpResponse&) { ran = true; });
    Settle();
    EXPECT_EQ(CountLines("Avatar Id is empty."), 1);
    EXPECT_TRUE(world->Requests(TutorialWorld::CHOOSE_AVATAR_PATH).empty());
    EXPECT_FALSE(ran);
}

TEST_F(TutorialTest, TheChosenAvatarLeadsThroughTheFirstChestBackHome) {
    LogIn({{"fte_avatar", false}, {"fte_battle", false}, {"fte_unlock_tank", false}});
    fm().Load(Info("ui_top_bar", "ui_dock"));
    fm().Load(Info("ui_home", "ui_panel"));
    ctl->ChooseAvatarForNewUser();
    EXPECT_TRUE(ctl->IsInTutorial);
    ASSERT_TRUE(StepTo("ui_tutorial_choose_avatar", FS::Ready));
    EXPECT_EQ(fm().GetFrame("ui_tutorial_choose_avatar")->FrameInfo()->Layer,
              fm().GetGUIFrameLayer("ui_panel"));

    std::vector<std::string> seenByCaller;
    ctl->ChooseAvatar("avatar_3", [&](orn::HttpRequest&, orn::HttpResponse& rsp) {
        seenByCaller.push_back(std::to_string(rsp.ErrorCode) + " " + user->AvatarID().value_or("-"));
    });
    ASSERT_TRUE(Pump([&] { return !seenByCaller.empty(); }));
    EXPECT_EQ(seenByCaller, (std::vector<std::string>{"0 avatar_3"}))
        << "the controller's handler runs first";
    proto::FteChooseAvatarReq sent;
    ASSERT_TRUE(sent.ParseFromString(world->Requests(TutorialWorld::CHOOSE_AVATAR_PATH).at(0).body));
    EXPECT_EQ(sent.avatar(), "avatar_3");
    EXPECT_EQ(inventory->sources, (std::vector<std::string>{"open_box"}));
    EXPECT_EQ(user->UserName.value_or("-"), "New Player");
    EXPECT_EQ(user->UserPortraitURL().value_or("-"), "https://pic.test/new_player.png");
    EXPECT_TRUE(model->IsTutorialFinished("fte_avatar"));
    EXPECT_FALSE(model->IsTutorialFinished("fte_battle"));
    EXPECT_FALSE(ctl->IsInTutorial);
    EXPECT_EQ(ctl->CurState(), TutorialController::TutorialState::OpenFirstChest);

    ASSERT_TRUE(StepTo("ui_open_chest_tutorial", FS::Ready));
    EXPECT_EQ(fm().GetFrame("ui_open_chest_tutorial")->FrameInfo()->Layer, fm().GetGUIFrameLayer("ui_dock"));
    ASSERT_EQ(chestShow->shown.size(), 1u);
    const ChestShown& shown = chestShow->shown[0];
    EXPECT_EQ(shown.boxId, "box_wood");
    EXPECT_EQ(shown.purchaseId, "");
    EXPECT_EQ(shown.rewards,
              (std::vector<std::pair<std::string, std::int32_t>>{{"resource_gold", 120}, {"bp_tank_1", 10}}));
    EXPECT_FALSE(shown.backwardForbidden);
    EXPECT_FALSE(shown.honorChest);

    ASSERT_TRUE(chestShow->close);
    chestShow->close();
    EXPECT_EQ(ctl->CurState(), TutorialController::TutorialState::FinishTutorial);
    ASSERT_TRUE(StepTo("ui_top_bar", FS::Ready));
    ASSERT_TRUE(StepTo("ui_home", FS::Ready));
    ASSERT_TRUE(Pump([&] { return world->Records().size() == 1; }));
    EXPECT_EQ(RecordNames(), (std::vector<std::string>{"chest1_opened"}));
}

TEST_F(TutorialTest, TwoConfirmsBeforeTheAnswerChooseOnce) {
    LogIn({{"fte_avatar", false}});
    world->HoldPath(TutorialWorld::CHOOSE_AVATAR_PATH);
    int answers = 0;
    auto count = [&](orn::HttpRequest&, orn::HttpResponse&) { ++answers; };
    ctl->ChooseAvatar("avatar_3", count);
    ctl->ChooseAvatar("avatar_4", count);
    EXPECT_EQ(CountLines("choose avatar in flight:avatar_4"), 1);
    ASSERT_TRUE(Pump([&] { return world->Requests(TutorialWorld::CHOOSE_AVATAR_PATH).size() == 1; }));
    world->ReleaseHeld();
    ASSERT_TRUE(Pump([&] { return answers == 1; }));
    Settle();
    EXPECT_EQ(world->Requests(TutorialWorld::CHOOSE_AVATAR_PATH).size(), 1u);
    EXPECT_EQ(ctl->CurState(), TutorialController::TutorialState::OpenFirstChest);
    EXPECT_EQ(chestShow->shown.size(), 1u);
    // Once answered, a new choice goes out again.
    ctl->ChooseAvatar("avatar_4", count);
    ASSERT_TRUE(Pump([&] { return answers == 2; }));
}

TEST_F(TutorialTest, AFailedAvatarChoiceShowsTheToastAndKeepsTheChoiceOpen) {
    LogIn({{"fte_avatar", false}});
    ctl->ChooseAvatarForNewUser();
    ASSERT_TRUE(StepTo("ui_tutorial_choose_avatar", FS::Ready));
    world->FailPath(TutorialWorld::CHOOSE_AVATAR_PATH, 1001);
    bool ran = false;
    ctl->ChooseAvatar("avatar_3", [&](orn::HttpRequest&, orn::HttpResponse&) { ran = true; });
    ASSERT_TRUE(Pump([&] { return ran; }));
    th().Step(5);
    EXPECT_EQ(hooks.toast.shown.size(), 1u);
    EXPECT_EQ(ctl->CurState(), TutorialController::TutorialState::ChooseAvatar);
    EXPECT_EQ(StateOf("ui_tutorial_choose_avatar"), FS::Ready);
    EXPECT_FALSE(model->IsTutorialFinished("fte_avatar"));
    EXPECT_TRUE(chestShow->shown.empty());
}

TEST_F(TutorialTest, ASkipCountsAtOnceAndItsAnswerMarksTheThreeKeys) {
    LogIn({{"fte_avatar", false}, {"fte_battle", false}, {"fte_unlock_tank", false}});
    ctl->ChooseAvatarForNewUser();
    ASSERT_TRUE(StepTo("ui_tutorial_choose_avatar", FS::Ready));
    world->HoldPath(TutorialWorld::SKIP_PATH);
    ctl->SkipTutorial();
    EXPECT_FALSE(ctl->IsInTutorial);
    EXPECT_TRUE(model->SkipAllTutorials) << "before the answer";
    EXPECT_TRUE(ctl->IsAllTutorialFinished());
    ctl->RecordStep("avatar_selected");
    ASSERT_TRUE(Pump([&] { return world->Requests(TutorialWorld::SKIP_PATH).size() == 1; }));
    world->ReleaseHeld();
    ASSERT_TRUE(Pump([&] { return fm().GetFrame("ui_tutorial_choose_avatar") == nullptr; }));
    EXPECT_EQ(
        model->FinishedTutorialDict(),
        (std::map<std::string, bool>{{"fte_avatar", true}, {"fte_battle", true}, {"fte_unlock_tank", true}}));
    EXPECT_TRUE(world->Records().empty());
    EXPECT_TRUE(hooks.toast.shown.empty());
}

TEST_F(TutorialTest, AFailedSkipShowsTheToastAndStillCountsUntilTheNextLogIn) {
    LogIn({{"fte_avatar", false}, {"fte_battle", false}, {"fte_unlock_tank", false}});
    world->FailPath(TutorialWorld::SKIP_PATH, 1001);
    ctl->SkipTutorial();
    ASSERT_TRUE(Pump([&] { return !hooks.toast.shown.empty(); }));
    EXPECT_TRUE(model->SkipAllTutorials);
    EXPECT_EQ(model->FinishedTutorialDict().at("fte_unlock_tank"), false);
    EXPECT_EQ(mgr().GetActiveStateMechine(), nullptr);
}

TEST_F(TutorialTest, TheWalkthroughsFinishMarksItsKeyOnlyWhenAnswered) {
    struct Case {
        const char* name;
        std::int32_t code;
        bool finished;
        std::size_t toasts;
    };
    const Case cases[] = {{"answered", 0, true, 0}, {"refused", 1001, false, 1}};
    LogIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->OnStart();
        hooks.toast.shown.clear();
        world->FailPath(TutorialWorld::FINISH_UNLOCK_TANK_PATH, c.code);
        const std::size_t before = world->Requests(TutorialWorld::FINISH_UNLOCK_TANK_PATH).size();
        ctl->FinishUnlockTank();
        ASSERT_TRUE(Pump([&] {
            return world->Requests(TutorialWorld::FINISH_UNLOCK_TANK_PATH).size() > before &&
                   (c.code == 0 ? model->IsTutorialFinished("fte_unlock_tank") : !hooks.toast.shown.empty());
        }));
        EXPECT_EQ(model->IsTutorialFinished("fte_unlock_tank"), c.finished);
        EXPECT_EQ(hooks.toast.shown.size(), c.toasts);
        // The refusal does not end the walkthrough that never started, so nothing posts the finish again.
        EXPECT_FALSE(walk()->Ended());
        EXPECT_EQ(world->Requests(TutorialWorld::FINISH_UNLOCK_TANK_PATH).size(), before + 1);
    }
}

// What the controller and the walk ask of the screens' library, in order, and the logics it made.
class RecScreens : public ITutorialScreens {
public:
    std::shared_ptr<orn::GUIFrameLogic> MakeChooseAvatar() override { return Made("make avatar"); }
    std::shared_ptr<orn::GUIFrameLogic> MakeOpenChest() override { return Made("make chest"); }
    std::shared_ptr<orn::GUIFrameLogic> MakeMatchLoading() override { return Made("make loading"); }
    void OpenOverlay(std::function<void()> callback) override {
        calls.push_back("open overlay");
        opened = std::move(callback);
    }
    void CloseOverlay() override { calls.push_back("close overlay"); }
    void PointOverlayAt(eng::SceneObject* target, std::int32_t hand) override {
        calls.push_back("point " + std::to_string(hand));
        targets.push_back(target);
    }
    void EndOverlayStep() override { calls.push_back("end step"); }

    std::shared_ptr<orn::GUIFrameLogic> Made(const char* what) {
        calls.emplace_back(what);
        logics.push_back(std::make_shared<orn::NullGUIFrameLogic>());
        return logics.back();
    }
    std::vector<std::string> calls;
    std::vector<eng::SceneObject*> targets;
    std::vector<std::shared_ptr<orn::GUIFrameLogic>> logics;
    std::function<void()> opened;
};

TEST_F(TutorialTest, TheControllerAndTheWalkShowWhatTheInstalledScreensMake) {
    RecScreens screens;
    InstallTutorialScreens(&screens);
    LogIn({{"fte_avatar", false}, {"fte_battle", false}, {"fte_unlock_tank", false}});
    ctl->ChooseAvatarForNewUser();
    ASSERT_TRUE(StepTo("ui_tutorial_choose_avatar", FS::Ready));
    ASSERT_EQ(screens.logics.size(), 1u);
    EXPECT_EQ(fm().GetFrame("ui_tutorial_choose_avatar")->Logic(), screens.logics[0].get());
    EXPECT_EQ(fm().GetFrame("ui_tutorial_choose_avatar")->FrameInfo()->Layer,
              fm().GetGUIFrameLayer("ui_panel"));
    ctl->ChooseAvatar("avatar_3");
    ASSERT_TRUE(StepTo("ui_open_chest_tutorial", FS::Ready, 600));
    ASSERT_EQ(screens.logics.size(), 2u);
    EXPECT_EQ(fm().GetFrame("ui_open_chest_tutorial")->Logic(), screens.logics[1].get());
    EXPECT_EQ(ctl->MakeTutorialMatchLoadingLogic(), screens.logics.at(2));

    OpenWalkScreen();
    mgr().Emit("ui_home_ready");
    EXPECT_EQ(walk()->NextIndex(), 0) << "the first step waits for the overlay";
    ASSERT_TRUE(screens.opened);
    screens.opened();
    EXPECT_EQ(screens.targets, (std::vector<eng::SceneObject*>{Target("home_chest_0")}));
    walk()->EndCurrentState();
    mgr().EndActiveStateMechine();
    EXPECT_EQ(screens.calls,
              (std::vector<std::string>{"make avatar", "make chest", "make loading", "open overlay",
                                        "point 3", "end step", "close overlay"}));
    EXPECT_EQ(CountLines("no tutorial screens for:"), 0);
}

TEST_F(TutorialTest, WithoutItsScreensTheTutorialShowsNothingAndSaysWhichFrame) {
    InstallTutorialScreens(nullptr);
    LogIn({{"fte_avatar", false}, {"fte_battle", false}, {"fte_unlock_tank", false}});
    ctl->ChooseAvatarForNewUser();
    EXPECT_EQ(CountLines("no tutorial screens for:ui_tutorial_choose_avatar"), 1);
    EXPECT_EQ(ctl->MakeTutorialMatchLoadingLogic(), nullptr);
    EXPECT_EQ(CountLines("no tutorial screens for:ui_tutorial_match_loading"), 1);
    // The flow goes on without them: the answer still leads to the first chest.
    bool answered = false;
    ctl->ChooseAvatar("avatar_3", [&](orn::HttpRequest&, orn::HttpResponse&) { answered = true; });
    ASSERT_TRUE(Pump([&] { return answered; }));
    EXPECT_EQ(ctl->CurState(), TutorialController::TutorialState::OpenFirstChest);
    EXPECT_EQ(chestShow->shown.size(), 1u);
    EXPECT_EQ(CountLines("no tutorial screens for:ui_open_chest_tutorial"), 1);

    OpenWalkScreen();
    mgr().Emit("ui_home_ready");
    EXPECT_TRUE(walk()->Started());
    mgr().EndActiveStateMechine();
    EXPECT_TRUE(walk()->Ended());
    th().Step(5);
    // Asked once, for the open; nothing was opened, so the end has nothing to close and says nothing.
    int overlayLines = 0;
    for (const auto& l : th().Lines())
        if (l.text.ends_with("no tutorial screens for:ui_tutorial")) ++overlayLines;
    EXPECT_EQ(overlayLines, 1);
    for (const char* id : {"ui_tutorial_choose_avatar", "ui_open_chest_tutorial", "ui_tutorial"})
        EXPECT_EQ(fm().GetFrame(id), nullptr) << id;
}

} // namespace
} // namespace skarn::test
