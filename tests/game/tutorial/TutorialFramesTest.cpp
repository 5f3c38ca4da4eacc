// The avatar choice on the showroom's turntable, the first chest's overlay, and the tutorial match's loading
// screen reached through the match loading view.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/events/EventMgr.h"
#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEvents.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/sound/MusicMgr.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/battle/actors/AnimatorParamsDef.h"
#include "game/config/AppDef.h"
#include "game/data/Tables.h"
#include "game/skarn/pilot/FtePilot.h"
#include "game/store/ui/ChestAnimatorHook.h"
#include "game/tutorial/ui/BattleTutorialMatchLoadingFrameLogic.h"
#include "game/tutorial/ui/OpenChestTutorialFrameLogic.h"
#include "game/tutorial/ui/TutorialChooseAvatarFrameLogic.h"
#include "game/ui/MatchLoading.h"
#include "platform/engine/math/Quaternion.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/ui/Canvas.h"
#include "server/content/TableBlobWriter.h"
#include "tests/game/rooms/ShowroomDoubles.h"
#include "tests/game/tutorial/TutorialTestSupport.h"

namespace skarn::test {
namespace {

using Avatar = TutorialChooseAvatarFrameLogic;
using Chest = OpenChestTutorialFrameLogic;
using Loading = BattleTutorialMatchLoadingFrameLogic;

const std::string BOY_MODEL = "avatar_boy_default_standing.prefab";
const std::string GIRL_MODEL = "avatar_girl_default_standing.prefab";

class AvatarShowroom : public RecordingShowroomMap {
public:
    explicit AvatarShowroom(std::vector<std::string>* calls) : RecordingShowroomMap(calls), calls_(calls) {}
    void EnableAvatarModel(bool enable) override {
        calls_->push_back("EnableAvatarModel:" + std::to_string(enable));
    }

private:
    std::vector<std::string>* calls_;
};

// A model: a root with its animator on the child "body".
eng::TemplateBuilder AvatarModel() {
    return [](eng::SceneObject& root) { orn::tmpl::At(root, "body").AddComponent<eng::Animator>(); };
}

int Triggers(eng::Animator* a) {
    if (a == nullptr) return -1;
    return static_cast<int>(std::count(a->calls().begin(), a->calls().end(), "SetTrigger:select_roles"));
}

bool Near(eng::Quaternion a, eng::Quaternion b, float eps = 1e-5f) {
    // q and -q are one rotation.
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    const float s = dot < 0 ? -1.0f : 1.0f;
    return std::abs(a.x - s * b.x) <= eps && std::abs(a.y - s * b.y) <= eps &&
           std::abs(a.z - s * b.z) <= eps && std::abs(a.w - s * b.w) <= eps;
}

class AvatarFrameTest : public TutorialTest {
protected:
    void SetUp() override {
        TutorialTest::SetUp();
        TableBlobWriter w = TableBlobWriter::fromSchema("avatar");
        for (const char* id : {Avatar::AVATAR_BOY, Avatar::AVATAR_GIRL})
            w.row({{"id", TableValue(std::in_place_index<3>, std::string(id))},
                   {"prefab", TableValue(std::in_place_index<3>,
                                         R"({"standing":")" + std::string(id) + R"(_standing.prefab"})")}});
        const std::string bytes = w.bytes();
        ASSERT_EQ(avatar::Reset(std::string_view(bytes)), 0);
        AddScreen(BOY_MODEL, AvatarModel());
        AddScreen(GIRL_MODEL, AvatarModel());
        LogIn({{"fte_avatar", false}, {"fte_battle", false}, {"fte_unlock_tank", false}});
        gm().SceneMgr().SetMap(std::make_unique<AvatarShowroom>(&showroom));
        bar = gm().AddView(std::make_unique<RecordingTopBarView>());
    }
    void TearDown() override {
        TutorialTest::TearDown();
        avatar::ResetForTest();
    }
    // The showroom's turntable with its two stands, turned by `yaw` to start with.
    eng::Transform* BuildTurntable(float yaw = 30.0f) {
        eng::SceneObject* root = eng::SceneObject::Create("root");
        eng::SceneObject& top = orn::tmpl::At(*root, "002_taizi_top");
        top.transform()->SetLocalRotation(eng::Quaternion::Euler(0.0f, yaw, 0.0f));
        orn::tmpl::At(top, "front");
        orn::tmpl::At(top, "back");
        return top.transform();
    }
    Avatar* Open() {
        ctl->ChooseAvatarForNewUser();
        EXPECT_TRUE(StepTo(Avatar::ID, FS::Ready));
        orn::GUIFrame* f = fm().GetFrame(Avatar::ID);
        return f ? dynamic_cast<Avatar*>(f->Logic()) : nullptr;
    }
    bool Loaded(Avatar* a) {
        return th().StepUntil(
            [&] { return a->AnimatorOf(Avatar::AVATAR_BOY) && a->AnimatorOf(Avatar::AVATAR_GIRL); });
    }
    void Press(const char* name) {
        eng::SceneObject* o = ui::FindObj(fm().GetFrame(Avatar::ID)->Root(), name);
        ASSERT_NE(o, nullptr);
        pointer.Click(ScreenPointOf(o));
    }

    std::vector<std::string> showroom;
    RecordingTopBarView* bar = nullptr;
};

TEST_F(AvatarFrameTest, OpeningSetsTheSceneAndPlacesBothModelsOnTheirStands) {
    eng::Transform* table = BuildTurntable();
    Avatar* a = Open();
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(Loaded(a));
    EXPECT_EQ(bar->styles, std::vector<std::string>{"ui_tutorial_choose_gender:0:"});
    EXPECT_EQ(showroom, (std::vector<std::string>{"Focus:0:1", "EnableAvatarModel:0"}));
    EXPECT_EQ(res().RequestCount("bgm_main.mp3"), 1);
    EXPECT_EQ(a->AvatarPlatform(), table);
    const std::vector<eng::SceneObject*> models = a->AvatarModels();
    ASSERT_EQ(models.size(), 2u);
    for (const auto& entry : {std::pair{BOY_MODEL, "front"}, std::pair{GIRL_MODEL, "back"}}) {
        SCOPED_TRACE(entry.first);
        eng::Transform* stand = table->Find(entry.second);
        auto it = std::find_if(models.begin(), models.end(),
                               [&](eng::SceneObject* m) { return m->transform()->parent() == stand; });
        ASSERT_NE(it, models.end());
        EXPECT_TRUE((*it)->activeSelf());
        EXPECT_TRUE(Near((*it)->transform()->localRotation(), eng::Quaternion::identity()));
    }
    EXPECT_EQ(eng::Animator::StringToHash(Avatar::SELECT_ROLES), AnimatorParamsDef::AVATAR_SELECT_ROLES);
}

TEST_F(AvatarFrameTest, TwoAvatarsOnOneModelStandOnTheirOwnStands) {
    TableBlobWriter w = TableBlobWriter::fromSchema("avatar");
    for (const char* id : {Avatar::AVATAR_BOY, Avatar::AVATAR_GIRL})
        w.row({{"id", TableValue(std::in_place_index<3>, std::string(id))},
               {"prefab", TableValue(std::in_place_index<3>, R"({"standing":")" + BOY_MODEL + R"("})")}});
    const std::string bytes = w.bytes();
    ASSERT_EQ(avatar::Reset(std::string_view(bytes)), 0);
    eng::Transform* table = BuildTurntable();
    Avatar* a = Open();
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(Loaded(a));
    EXPECT_EQ(table->Find("front")->childCount(), 1);
    EXPECT_EQ(table->Find("back")->childCount(), 1);
    EXPECT_NE(a->AnimatorOf(Avatar::AVATAR_BOY), a->AnimatorOf(Avatar::AVATAR_GIRL));
    fm().Destroy(Avatar::ID);
    th().Step(2);
    EXPECT_EQ(res().RefCount(BOY_MODEL), 0) << "each reference released once";
}

TEST_F(AvatarFrameTest, TheFirstAvatarPlaysItsSelectionTwoFrameEndsAfterItsLoad) {
    BuildTurntable();
    Avatar* a = Open();
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(th().StepUntil([&] { return a->AnimatorOf(Avatar::AVATAR_BOY) != nullptr; }));
    eng::Animator* boy = a->AnimatorOf(Avatar::AVATAR_BOY);
    // The load's own frame end schedules the second; the trigger lands at the end of the next frame.
    EXPECT_EQ(Triggers(boy), 0);
    th().Step();
    EXPECT_EQ(Triggers(boy), 1);
    th().Step(10);
    EXPECT_EQ(Triggers(boy), 1);
    EXPECT_EQ(Triggers(a->AnimatorOf(Avatar::AVATAR_GIRL)), 0) << "only the facing avatar";
}

TEST_F(AvatarFrameTest, TurnsWrapEndAtHalfATurnAndIgnorePressesMeanwhile) {
    eng::Transform* table = BuildTurntable();
    Avatar* a = Open();
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(Loaded(a));
    th().Step(3);
    struct Case {
        const char* button;
        std::int32_t index;
        float degrees;
    };
    const Case cases[] = {{"left_btn", 1, -180.0f},
                          {"right_btn", 0, 180.0f},
                          {"right_btn", 1, 180.0f},
                          {"right_btn", 0, 180.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " to " + std::to_string(c.index));
        const eng::Quaternion origin = table->localRotation();
        eng::Animator* facing = a->AnimatorOf(a->AvatarsToChoose()[static_cast<std::size_t>(c.index)]);
        const int before = Triggers(facing);
        Press(c.button);
        EXPECT_EQ(a->CurAvatarIndex(), c.index);
        EXPECT_TRUE(a->IsRotating());
        th().Step(3);
        Press(c.button == std::string("left_btn") ? "right_btn" : "left_btn");
        EXPECT_EQ(a->CurAvatarIndex(), c.index) << "a press during the turn is ignored";
        th().StepFor(0.1);
        EXPECT_TRUE(a->IsRotating());
        th().StepFor(0.1);
        EXPECT_FALSE(a->IsRotating());
        const eng::Quaternion want = origin * eng::Quaternion::AngleAxis(c.degrees, eng::Vector3::up());
        const eng::Quaternion got = table->localRotation();
        EXPECT_TRUE(Near(got, want)) << got.x << "," << got.y << "," << got.z << "," << got.w << " want "
                                     << want.x << "," << want.y << "," << want.z << "," << want.w;
        EXPECT_EQ(Triggers(facing), before + 1);
    }
}

TEST_F(AvatarFrameTest, OkSendsTheFacingAvatarAndRecordsTheChoice) {
    BuildTurntable();
    Avatar* a = Open();
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(Loaded(a));
    Press("left_btn");
    th().StepFor(0.3);
    Press("ok_btn");
    ASSERT_TRUE(Pump([&] {
        return !world->Requests(TutorialWorld::CHOOSE_AVATAR_PATH).empty() && !world->Records().empty();
    }));
    proto::FteChooseAvatarReq req;
    ASSERT_TRUE(req.ParseFromString(world->Requests(TutorialWorld::CHOOSE_AVATAR_PATH)[0].body));
    EXPECT_EQ(req.avatar(), Avatar::AVATAR_GIRL);
    EXPECT_EQ(RecordNames(), std::vector<std::string>{"avatar_selected"});
}

TEST_F(AvatarFrameTest, AFailedModelStopsTurnsButTheChoiceStillGoes) {
    eng::Transform* table = BuildTurntable();
    store().Fail(GIRL_MODEL, 404);
    res().Fail(GIRL_MODEL, 404);
    Avatar* a = Open();
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(th().StepUntil([&] { return th().HasLine(eng::LogKind::Error, "fail to load Avatar."); }));
    const eng::Quaternion origin = table->localRotation();
    Press("right_btn");
    th().StepFor(1.0);
    EXPECT_EQ(a->CurAvatarIndex(), 1);
    EXPECT_TRUE(Near(table->localRotation(), origin)) << "the turn waits for every animator";
    EXPECT_EQ(a->AvatarModels().size(), 1u);
    Press("ok_btn");
    ASSERT_TRUE(Pump([&] { return !world->Requests(TutorialWorld::CHOOSE_AVATAR_PATH).empty(); }));
    proto::FteChooseAvatarReq req;
    ASSERT_TRUE(req.ParseFromString(world->Requests(TutorialWorld::CHOOSE_AVATAR_PATH)[0].body));
    EXPECT_EQ(req.avatar(), Avatar::AVATAR_GIRL);
}

TEST_F(AvatarFrameTest, WithoutTheSceneRootPressesOnlyChangeTheChoice) {
    Avatar* a = Open();
    ASSERT_NE(a, nullptr);
    th().Step(10);
    EXPECT_EQ(a->AvatarPlatform(), nullptr);
    EXPECT_TRUE(a->AvatarModels().empty()) << "a model without its stand is destroyed";
    Press("right_btn");
    th().Step(30);
    EXPECT_EQ(a->CurAvatarIndex(), 1);
    EXPECT_FALSE(a->IsRotating());
}

TEST_F(AvatarFrameTest, ClosingRestoresTheTableAndDestroyReleasesEveryModel) {
    eng::Transform* table = BuildTurntable(45.0f);
    const eng::Quaternion origin = table->localRotation();
    Avatar* a = Open();
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(Loaded(a));
    Press("right_btn");
    th().StepFor(0.3);
    ASSERT_FALSE(Near(table->localRotation(), origin));
    std::vector<eng::Weak<eng::SceneObject>> models;
    for (eng::SceneObject* m : a->AvatarModels())
        models.emplace_back(m);
    fm().Close(Avatar::ID);
    ASSERT_TRUE(StepTo(Avatar::ID, FS::Hide));
    EXPECT_TRUE(Near(table->localRotation(), origin));
    EXPECT_EQ(res().RefCount(BOY_MODEL), 1);
    fm().Destroy(Avatar::ID);
    th().Step(2);
    EXPECT_EQ(res().RefCount(BOY_MODEL), 0);
    EXPECT_EQ(res().RefCount(GIRL_MODEL), 0);
    for (const auto& m : models)
        EXPECT_EQ(m.Get(), nullptr);
}

TEST_F(AvatarFrameTest, AModelAnsweredAfterTheDestroyIsNotKept) {
    BuildTurntable();
    store().SetLatency(GIRL_MODEL, 20);
    Avatar* a = Open();
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(th().StepUntil([&] { return a->AnimatorOf(Avatar::AVATAR_BOY) != nullptr; }));
    fm().Destroy(Avatar::ID);
    th().Step(40);
    EXPECT_EQ(res().RefCount(GIRL_MODEL), 0);
    EXPECT_EQ(res().RefCount(BOY_MODEL), 0);
    EXPECT_EQ(eng::SceneObject::Find("/root/002_taizi_top/back")->transform()->childCount(), 0);
}

TEST_F(AvatarFrameTest, ThePilotTurnsRightOnceAndConfirmsByTouch) {
    eng::Transform* table = BuildTurntable();
    const eng::Quaternion origin = table->localRotation();
    std::vector<std::string> printed;
    FtePilot pilot([&](const std::string& l) { printed.push_back(l); });
    ctl->ChooseAvatarForNewUser();
    ASSERT_TRUE(th().StepUntil(
        [&] {
            pilot.Tick(0);
            return pilot.CurrentStep() == FtePilot::Step::Chosen;
        },
        300));
    th().Step();
    pilot.Tick(0); // the release of the last tap
    EXPECT_EQ(printed, std::vector<std::string>{"pilot: fte avatar (right, OK avatar_girl_default)"});
    EXPECT_TRUE(Near(table->localRotation(), origin * eng::Quaternion::AngleAxis(180, eng::Vector3::up())))
        << "one whole turn before OK";
    ASSERT_TRUE(Pump([&] { return !world->Requests(TutorialWorld::CHOOSE_AVATAR_PATH).empty(); }));
    proto::FteChooseAvatarReq req;
    ASSERT_TRUE(req.ParseFromString(world->Requests(TutorialWorld::CHOOSE_AVATAR_PATH)[0].body));
    EXPECT_EQ(req.avatar(), Avatar::AVATAR_GIRL);
}

// ---- the first chest's overlay

class ChestOverlayTest : public TutorialTest {
protected:
    void SetUp() override {
        TutorialTest::SetUp();
        LogIn({{"fte_avatar", true}, {"fte_battle", false}, {"fte_unlock_tank", false}});
        orn::AnimationEventDispatcher::Instance().Clear();
    }
    void TearDown() override {
        AppDef::Env = "production";
        TutorialTest::TearDown();
    }
    Chest* Open() {
        auto info = Info(Chest::ID, Chest::LAYER);
        info->ClosedType = orn::GUIFrameClosedType::Destroy;
        info->Logic = std::make_shared<Chest>();
        fm().Open(info);
        EXPECT_TRUE(StepTo(Chest::ID, FS::Ready));
        return dynamic_cast<Chest*>(info->Logic.get());
    }
    std::vector<bool> Hints() {
        eng::SceneObject* root = fm().GetFrame(Chest::ID)->Root();
        std::vector<bool> out;
        for (const char* p : {"container/hand", "container/hand_glow", "container/title_container"})
            out.push_back(ui::FindObj(root, p)->activeSelf());
        return out;
    }
    static void Emit(std::string_view e) { orn::AnimationEventDispatcher::Instance().Emit(e); }
};

TEST_F(ChestOverlayTest, HintsFollowTheChestAndTheOpenedEventClosesAtTheFrameEnd) {
    ASSERT_NE(Open(), nullptr);
    const std::vector<bool> hidden(3, false), shown(3, true);
    EXPECT_EQ(Hints(), hidden);
    Emit(orn::AnimationEvents::CHEST_DROP_DOWN_FINISHED);
    EXPECT_EQ(Hints(), shown);
    Emit(orn::AnimationEvents::CHEST_BLAST_IN_EVENT);
    EXPECT_EQ(Hints(), hidden);
    ASSERT_TRUE(Pump([&] { return !world->Records().empty(); }));
    EXPECT_EQ(RecordNames(), std::vector<std::string>{"chest1_opened"});
    Emit(orn::AnimationEvents::CHEST_OPENED_EVENT);
    EXPECT_EQ(StateOf(Chest::ID), FS::Ready) << "the close waits for the end of the frame";
    ASSERT_TRUE(th().StepUntil([&] { return fm().GetFrame(Chest::ID) == nullptr; }, 30));
    for (auto e : {orn::AnimationEvents::CHEST_DROP_DOWN_FINISHED, orn::AnimationEvents::CHEST_OPENED_EVENT,
                   orn::AnimationEvents::CHEST_BLAST_IN_EVENT})
        EXPECT_EQ(orn::AnimationEventDispatcher::Instance().ListenerCount(e), 0u) << e;
}

TEST_F(ChestOverlayTest, TheChestModelsClipMomentsReachTheOverlay) {
    // The store's chest model raises the three moments with no arguments, as the overlay hears them.
    ASSERT_NE(Open(), nullptr);
    eng::SceneObject* model = eng::SceneObject::Create("chest");
    auto* hook = model->AddComponent<ChestAnimatorHook>();
    hook->OnChestIn();
    EXPECT_EQ(Hints(), std::vector<bool>(3, false)) << "the landing's start is not the drop's end";
    hook->OnChestDropDownFinished();
    EXPECT_EQ(Hints(), std::vector<bool>(3, true));
    hook->OnChestBlast();
    EXPECT_EQ(Hints(), std::vector<bool>(3, true)) << "the burst's start is not its end";
    hook->OnBlastIn();
    EXPECT_EQ(Hints(), std::vector<bool>(3, false));
    ASSERT_TRUE(Pump([&] { return !world->Records().empty(); }));
    EXPECT_EQ(RecordNames(), std::vector<std::string>{"chest1_opened"});
    hook->OnChestOpened();
    ASSERT_TRUE(th().StepUntil([&] { return fm().GetFrame(Chest::ID) == nullptr; }, 30));
    eng::Destroy(model);
}

TEST_F(ChestOverlayTest, EventsAfterTheTransitionOutReachNothing) {
    ASSERT_NE(Open(), nullptr);
    auto info = fm().GetFrame(Chest::ID)->FrameInfo();
    info->ClosedType = orn::GUIFrameClosedType::Deactive;
    fm().Close(Chest::ID);
    ASSERT_TRUE(StepTo(Chest::ID, FS::Hide));
    Emit(orn::AnimationEvents::CHEST_DROP_DOWN_FINISHED);
    Emit(orn::AnimationEvents::CHEST_BLAST_IN_EVENT);
    Emit(orn::AnimationEvents::CHEST_OPENED_EVENT);
    th().Step(5);
    EXPECT_EQ(Hints(), std::vector<bool>(3, false));
    EXPECT_EQ(StateOf(Chest::ID), FS::Hide);
    Settle();
    EXPECT_TRUE(world->Records().empty());
}

TEST_F(ChestOverlayTest, TheSkipButtonSkipsOnceOnTheThirdTapOfADevelopmentDevice) {
    struct Case {
        const char* env;
        int taps;
        std::size_t skips;
    };
    for (const Case& c : {Case{"production", 6, 0}, Case{"review", 3, 0}, Case{"development", 2, 0},
                          Case{"development", 3, 1}, Case{"development", 7, 1}}) {
        SCOPED_TRACE(std::string(c.env) + " x" + std::to_string(c.taps));
        AppDef::Env = c.env;
        Chest* chest = Open();
        ASSERT_NE(chest, nullptr);
        eng::SceneObject* btn = ui::FindObj(fm().GetFrame(Chest::ID)->Root(), "container/skip_fte_btn");
        for (int i = 0; i < c.taps; ++i) {
            pointer.Click(ScreenPointOf(btn));
            th().Step();
        }
        Settle();
        EXPECT_EQ(world->Requests(TutorialWorld::SKIP_PATH).size(), c.skips);
        EXPECT_EQ(chest->IsSkipped(), c.skips > 0);
        fm().Destroy(Chest::ID);
        th().Step(2);
        world = std::make_unique<TutorialWorld>(*server);
        model->SkipAllTutorials = false;
    }
}

// ---- the tutorial match's loading screen

class LoadingMatch : public orn::Model, public IMatchLoadingModel {
public:
    std::string ID() const override { return "BattleModel"; }
    bool IsTutorialMap() const override { return true; }
    std::int32_t GetCampIndexCount(std::int32_t) const override { return 1; }
    std::int32_t LocalPlayerCamp() const override { return 1; }
    std::optional<MatchLoadingUser> GetMatchAllianceByCampIndex(std::int32_t) const override {
        return std::nullopt;
    }
    std::optional<MatchLoadingUser> GetMatchEnemyByCampIndex(std::int32_t) const override {
        return std::nullopt;
    }
    std::int32_t GetActorIdByCampAndCampIndex(std::int32_t, std::int32_t) const override { return 1; }
    float LoadingPercentOf(std::int32_t) const override { return percent; }
    float LocalPlayerLoadingPercent() const override { return percent; }
    float percent = 0.0f;
};

class TutorialLoadingTest : public TutorialTest {
protected:
    void SetUp() override {
        TutorialTest::SetUp();
        AddScreen("ui_match_loading.prefab", TutorialTemplates::EmptyScreen());
        AddScreen("ui_tutorial_match_loading.prefab", TutorialTemplates::MatchLoading());
        LogIn({{"fte_avatar", true}, {"fte_battle", false}, {"fte_unlock_tank", false}});
        match = gm().AddModel(std::make_unique<LoadingMatch>());
        gm().EventMgr().RegisterHandler(std::string(orn::GameGeneralEvents::ENTER_TUTORIAL),
                                        orn::EventMgr::EventHandler(&enters, [](void* c, const orn::Event&) {
                                            ++*static_cast<int*>(c);
                                        }));
        view = gm().AddView(std::make_unique<BattleMatchLoadingView>());
        view->OnStart();
        ASSERT_TRUE(th().StepUntil([&] { return view->IsReady(); }));
    }
    Loading* Logic() { return dynamic_cast<Loading*>(view->TutorialMatchLoadingLogic()); }

    LoadingMatch* match = nullptr;
    BattleMatchLoadingView* view = nullptr;
    int enters = 0;
};

TEST_F(TutorialLoadingTest, EachStartRaisesTheEnterEventOnceTheLocalPlayerHasFullyLoaded) {
    ASSERT_NE(Logic(), nullptr) << "the tutorial controller gives the view its logic";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        match->percent = 0.0f;
        view->StartLoading();
        ASSERT_TRUE(StepTo(Loading::ID, FS::Ready));
        auto* group = fm().GetFrame(Loading::ID)->Root()->GetComponent<eng::CanvasGroup>();
        EXPECT_EQ(group->alpha, 1.0f);
        EXPECT_TRUE(Logic()->Checking());
        match->percent = 99.9f;
        th().Step(5);
        EXPECT_EQ(enters, round);
        match->percent = 100.0f;
        th().Step(30);
        EXPECT_EQ(enters, round + 1) << "once however many frames follow";
        EXPECT_FALSE(Logic()->Checking());
        group->alpha = 0.0f;
    }
    view->EndLoading();
    ASSERT_TRUE(th().StepUntil([&] { return fm().GetFrame(Loading::ID) == nullptr; }, 120))
        << orn::GUIFrame::StateName(StateOf(Loading::ID));
    EXPECT_EQ(enters, 2);
}

TEST_F(TutorialLoadingTest, TheTextHooksRaiseTheirAnimationEvents) {
    std::vector<std::string> heard;
    struct Rec : eng::Tracked {
        ORN_ANIM_EVENT_METHODS(Rec, eng::Tracked, (In)(Out))
    public:
        std::vector<std::string>* heard = nullptr;
        void In() { heard->push_back("in"); }
        void Out() { heard->push_back("out"); }
    } rec;
    rec.heard = &heard;
    auto in = std::make_shared<orn::AnimationEventListener>(&rec, "In");
    auto out = std::make_shared<orn::AnimationEventListener>(&rec, "Out");
    auto& d = orn::AnimationEventDispatcher::Instance();
    d.Register(orn::AnimationEvents::TUTORIAL_MATCH_LOADING_TXT_IN_END, in);
    d.Register(orn::AnimationEvents::TUTORIAL_MATCH_LOADING_TXT_OUT_END, out);
    view->StartLoading();
    ASSERT_TRUE(StepTo(Loading::ID, FS::Ready));
    eng::SceneObject* txt = ui::FindObj(fm().GetFrame(Loading::ID)->Root(), "loading_txt");
    auto* hook = txt->GetComponent<TutorialMatchLoadingAnimatorCompHook>();
    ASSERT_NE(hook, nullptr);
    for (const char* clipEvent : {"OnInEnd", "OnOutEnd"}) {
        const eng::AnimationEvents::Call* call = eng::AnimationEvents::Find(*hook, clipEvent);
        ASSERT_NE(call, nullptr) << clipEvent;
        (*call)(hook, {});
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"in", "out"}));
    d.UnRegister(orn::AnimationEvents::TUTORIAL_MATCH_LOADING_TXT_IN_END, in);
    d.UnRegister(orn::AnimationEvents::TUTORIAL_MATCH_LOADING_TXT_OUT_END, out);
}

} // namespace
} // namespace skarn::test
