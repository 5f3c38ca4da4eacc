// The tutorial match's script on the battle stage: each step's entry actions in order, the timed, circle,
// grass and death transitions, the forward-only rule, the camera descriptions and the step observers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/core/scene/Actor.h"
#include "framework/net/codes/Opcode.h"
#include "framework/net/stream/StreamMsg.h"
#include "framework/net/stream/StreamMsgRouter.h"
#include "game/battle/cameras/BattleCameraMgr.h"
#include "game/battle/cameras/StartCameras.h"
#include "game/battle/flow/BattleNetworkController.h"
#include "game/battle/flow/MapEvents.h"
#include "game/battle/map/TileHelper.h"
#include "game/config/LoginModel.h"
#include "game/data/KVConfTable.h"
#include "game/tutorial/TutorialController.h"
#include "game/tutorial/TutorialModel.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "protocol/stage_setup.pb.h"
#include "tests/game/battle/flow/StageKit.h"

namespace skarn::test {
namespace {

using TS = BattleStage::TutorialState;
using Lines = std::vector<std::string>;

// Length of the stage's start animation in seconds. The script's first step lasts half of it,
// which the timing test below depends on.
constexpr float A = BattleTables::START_ANIM_SECONDS;

// The tutorial section of the kit: every step of 0.5 s but the camera tweens (1 s); the circle on tile
// (20, 7) of radius 3; the grass on tile (5, 3); enemy 2 behind tile (25, 10).
nlohmann::json TutorialConf() {
    // Positions and camera descriptions are JSON texts inside the JSON, so the stage parses them a
    // second time. The fraction in x 20.7 is dropped: tile 20 gives centre -30 + 20 * 2 + 1 = 11,
    // where rounding up to 21 would give 13. The zoom-in camera has no c1_o on purpose, since step
    // 3 is expected to keep the current rotation.
    return {{"tutorial_duration_joystick", 0.5},
            {"tutorial_duration_circle", 0.5},
            {"tutorial_position_circle", R"({"x":20.7,"y":7})"},
            {"tutorial_radius_circle", 3.0},
            {"tutorial_duration_tank_0_fade_in", 0.5},
            {"tutorial_position_camera_zoom_in", R"({"c1_p":{"x":1,"y":20,"z":-3},"c1_v":30})"},
            {"tutorial_duration_camera_zoom_in", 1.0},
            {"tutorial_duration_tank_0_fade_out", 0.5},
            {"tutorial_duration_tank_1_fade_in", 0.5},
            {"tutorial_position_camera_tank_1",
             R"({"c1_p":{"x":-4,"y":18,"z":2},"c1_o":{"x":50,"y":10,"z":0},"c1_v":25})"},
            {"tutorial_duration_prepare_to_respawn", 0.5},
            {"tutorial_duration_prepare_to_move", 0.5},
            {"tutorial_position_grass", R"({"x":5,"y":3})"},
            {"tutorial_duration_tank_1_fade_out", 0.5},
            {"tutorial_duration_tank_2_fade_in", 0.5},
            {"tutorial_duration_camera_move_forward", 1.0},
            {"tutorial_position_respawn_tank_2", R"({"x":25,"y":10})"},
            {"tutorial_duration_camera_move_back", 1.0},
            {"tutorial_duration_tank_2_fade_out", 0.5},
            {"tutorial_duration_ending", 0.5}};
}

// Stands in for the network: an outgoing message becomes a journal line and is not forwarded to
// the base class. The journal is held by reference and must outlive the router.
class RecordingRouter : public orn::StreamMsgRouter {
public:
    explicit RecordingRouter(Lines& j)
        : StreamMsgRouter(std::make_shared<const orn::TsStreamMsgTransformer>(),
                          std::make_shared<const orn::StreamMsgTransformer>(), false),
          journal(j) {}
    void SendMsg(const orn::StreamMsg* msg) override {
        if (msg == nullptr) return;
        // The opcode is written as its number, so a respawn request for enemy 0 reads "send
        // 10400(0)".
        std::string line = "send " + std::to_string(msg->Op);
        // The payload type must match the opcode, so the index is read only for the two tutorial
        // requests; other messages are logged by number alone.
        if (msg->Op == orn::Opcode::CS_TUTORIAL_TANK_RESPAWN)
            line += "(" + std::to_string(msg->PbValue<proto::CSBattleTutorialTankRespawn>()->index()) + ")";
        if (msg->Op == orn::Opcode::CS_TUTORIAL_TANK_MOVE)
            line += "(" + std::to_string(msg->PbValue<proto::CSBattleTutorialTankMove>()->index()) + ")";
        journal.push_back(line);
    }
    using StreamMsgRouter::SendMsg;
    Lines& journal;
};

// Adds the calls that only the tutorial makes on the actor manager to the lines the kit's version
// already writes, in the same journal, so their order against bus events and messages can be
// compared.
class TutorialActors : public KitActors {
public:
    explicit TutorialActors(Lines& j) : KitActors(j), journal(j) {}
    void AddTutorialCircle(float x, float z) override {
        // The casts cut towards zero. The expected centre (11, 1) is whole, so nothing is lost
        // there, but a centre off by less than one unit could print the same; the exact value is
        // checked through TutorialCirclePos.
        journal.push_back("circle(" + std::to_string(static_cast<int>(x)) + "," +
                          std::to_string(static_cast<int>(z)) + ")");
    }
    void RemoveTutorialCircle() override { journal.push_back("circle off"); }
    void SetEnemyDead() override { journal.push_back("enemies dead"); }
    Lines& journal;
};

// One digit per flag lets several be joined without separators, as in "input(1100)".
std::string B(bool v) {
    return v ? "1" : "0";
}

// The script's bus events, one line each.
class TutorialRecorder {
public:
    // Handlers are bound to this object, so the destructor has to take them out again before the
    // address becomes invalid.
    explicit TutorialRecorder(Lines& j) : journal(j) {
        for (std::string_view n : Names())
            orn::App::GameMgr().EventMgr().RegisterHandler(
                n, orn::EventMgr::EventHandler(this, &TutorialRecorder::On));
    }
    // The application or its game manager may already be gone when the recorder dies, and then
    // there is nothing to unregister from. The handler is rebuilt from the same object and method
    // as in the constructor.
    ~TutorialRecorder() {
        if (orn::App* app = orn::App::Instance())
            if (app->GetGameMgr() != nullptr)
                for (std::string_view n : Names())
                    app->GetGameMgr()->EventMgr().UnRegisterHandler(
                        n, orn::EventMgr::EventHandler(this, &TutorialRecorder::On));
    }
    // Used for both registering and unregistering, which keeps the two in step. A new branch in On
    // has no effect until its event name is listed here as well.
    static std::vector<std::string_view> Names() {
        using G = orn::GameGeneralEvents;
        return {GameModeTxtEvent::NAME,
                StartAnimSwitchCampEvent::NAME,
                TutorialUIInputEvent::NAME,
                TutorialUIInputCursorEvent::NAME,
                TutorialUIInputCursorCheckEvent::NAME,
                BattleTxtUpTitleEvent::NAME,
                BattleInfoEvent::NAME,
                BattleArrowUIShowEvent::NAME,
                SquintCamTweenEvent::NAME,
                BattleEndTxtBeginEvent::NAME,
                G::SHOW_DARK_CORNER,
                G::HIDE_DARK_CORNER,
                G::UPDATE_TANK_INSTRUCTOR_ACTIVE,
                G::ACTIVE_TANK_SMOKE,
                G::OPEN_BATTLE_GUI_FRAMES};
    }
    // Turns an event into one line. The casts are tried from top to bottom and the first match
    // wins; an event that matches none is logged under its plain name.
    void On(const orn::Event& e) {
        std::string l = e.Name();
        if (auto* m = dynamic_cast<const GameModeTxtEvent*>(&e)) {
            l = "mode(" + B(m->Show) + "," + m->TxtName + "," + B(m->UseKey) + ")";
        } else if (auto* c = dynamic_cast<const StartAnimSwitchCampEvent*>(&e)) {
            l = "camp(" + std::to_string(c->Camp) + ")";
        } else if (auto* u = dynamic_cast<const TutorialUIInputEvent*>(&e)) {
            // The digits stand for move roller, main, special and ability, in that order, so
            // "input(1110)" shows all but the ability. The cursor and check lines use the same
            // order.
            l = "input(" + B(u->ShowMoveRoller) + B(u->ShowMain) + B(u->ShowSpecial) + B(u->ShowAbility) +
                ")";
        } else if (auto* cu = dynamic_cast<const TutorialUIInputCursorEvent*>(&e)) {
            l = "cursor(" + B(cu->ShowMoveRollerC) + B(cu->ShowMainC) + B(cu->ShowSpecialC) +
                B(cu->ShowAbilityC) + ")";
        } else if (auto* ck = dynamic_cast<const TutorialUIInputCursorCheckEvent*>(&e)) {
            l = "check(" + B(ck->CheckMoveRollerC) + B(ck->CheckMainC) + B(ck->CheckSpecialC) +
                B(ck->CheckAbilityC) + ")";
        } else if (auto* t = dynamic_cast<const BattleTxtUpTitleEvent*>(&e)) {
            l = "title(" + B(t->Show) + "," + t->Txt + "," + B(t->UseKey) + ")";
        } else if (auto* i = dynamic_cast<const BattleInfoEvent*>(&e)) {
            l = "info(" + B(i->Show) + B(i->Anim) + ")";
        } else if (auto* a = dynamic_cast<const BattleArrowUIShowEvent*>(&e)) {
            // The position and the followed transform are kept aside for the test to compare
            // exactly; the journal only notes that an arrow came and when.
            arrow = a->WorldPos;
            arrowFollow = a->FollowTarget;
            l = "arrow";
        } else if (auto* s = dynamic_cast<const SquintCamTweenEvent*>(&e)) {
            const auto& p = s->PosWrap;
            // Fields are x, y, centre tween, duration, method, three camera flags and the
            // field-of-view flag. The duration text "1.000000" is cut to "1.0". In
            // "tween(21,7,1,1.0,3,110,fov 0)" the digits 110 mean enabled, camera AI switched off,
            // and not switched on again.
            l = "tween(" + std::to_string(static_cast<int>(p.Pos.x)) + "," +
                std::to_string(static_cast<int>(p.Pos.y)) + "," + B(p.TweenCenter) + "," +
                std::to_string(p.Duration).substr(0, 3) + "," + std::to_string(p.TweenMethod) + "," +
                B(p.Enable) + B(p.DisableCamAI) + B(p.ReEnableCamAI) + ",fov " + B(s->FovWrap.Enable) + ")";
        } else if (auto* b = dynamic_cast<const BattleEndTxtBeginEvent*>(&e)) {
            // The colour is reduced to one digit that says whether it is opaque white.
            l = "end(" + b->TextKey + "," + std::to_string(b->Size) + "," +
                B(b->Color == eng::Color(1, 1, 1, 1)) + ")";
        } else if (auto* g = dynamic_cast<const orn::GeneralEvent*>(&e)) {
            // Drops the prefix up to the first dot. Without a dot, npos + 1 wraps to 0 and the
            // name stays whole.
            l = l.substr(l.find('.') + 1);
            // The pointer form of any_cast yields null instead of throwing when the body is not a
            // bool, so such events are logged without brackets.
            if (auto* v = std::any_cast<bool>(&g->body)) l += "(" + B(*v) + ")";
        }
        journal.push_back(l);
    }
    Lines& journal;
    eng::Vector3 arrow{};
    eng::Transform* arrowFollow = nullptr;
};

// The column follows the camp index, so indexes 0, 1 and 2 land on columns 10, 30 and 50 of row
// 20.
MatchBuilder::Player Player(std::int32_t id, std::int32_t camp, std::int32_t campIndex) {
    MatchBuilder::Player p;
    p.actorId = id;
    p.camp = camp;
    p.campIndex = campIndex;
    p.col = 10 + 20 * campIndex;
    p.row = 20;
    return p;
}

class RecordingTutorial : public TutorialController {
public:
    explicit RecordingTutorial(Lines& j) : journal(j) {}
    // Only writes the journal and does not call the base class, so the finished flag checked at
    // the end of the script must be set by another path than this call.
    void RecordStep(const std::string& name) override { journal.push_back("record " + name); }
    Lines& journal;
};

class TutorialStageTest : public StageKit {
protected:
    // Builds a match of local player 1 against actors 4, 5 and 6, which are enemies 0, 1 and 2 of
    // camp 2. Only the local tank gets a scene actor here; an enemy has none until a test calls
    // AddTank with its id.
    TutorialStageTest() {
        MatchBuilder b(BattleTables::TUTORIAL_MAP_ID);
        b.AddPlayer(Player(1, 1, 0));
        for (std::int32_t i = 0; i < 3; ++i)
            b.AddPlayer(Player(4 + i, 2, i));
        b.LocalPlayer(1);
        auto m = b.Build();
        model->UpdateMapData(BattleMapData::Deserialize(m.matchinfo()));
        model->UpdateLocalPlayerId(1);
        EXPECT_TRUE(TileHelper::SetStaticParamsBy(BattleTables::TUTORIAL_MAP_ID));
        DeliverConf(TutorialConf());
        // Runs for each stage that is created. The stage's side owns the manager through the
        // returned pointer, while actors is only a view of the latest one.
        BattleStage::ActorMgrFactory() = [this] {
            auto a = std::make_unique<TutorialActors>(journal);
            actors = a.get();
            return a;
        };
        net = gm().AddController(std::make_unique<BattleNetworkController>());
        router = std::make_unique<RecordingRouter>(journal);
        // The controller gets a raw pointer and the fixture keeps ownership, so the router has to
        // be unregistered before it is destroyed.
        net->RegisterRouter("stage", router.get());
        // Starts 31 units in x from the circle's centre at (11, 1), so the circle step cannot
        // complete before a test moves the tank.
        local = AddTank(1, {-20, 0, 0});
        auto login = std::make_unique<LoginModel>();
        // The entries start as false, which lets the script test see fte_battle unfinished up to
        // step 20 and finished after step 21.
        for (const char* key : {"fte_avatar", "fte_battle", "fte_unlock_tank"}) {
            auto* e = login->LoginData.add_tutorial();
            e->set_key(key);
            e->set_value(false);
        }
        gm().AddModel(std::move(login));
        tutorial = gm().AddModel(std::make_unique<TutorialModel>());
        gm().AddController(std::make_unique<RecordingTutorial>(journal));
    }
    // Order matters: the stage goes first, while the recorder, the router and the journal still
    // exist, then the recorder, and then the router's registration.
    ~TutorialStageTest() override {
        // The stage's teardown still writes to the journal.
        gm().SceneMgr().SetStage(nullptr);
        bus.reset();
        if (net != nullptr) net->UnResigerRouter();
    }
    // Replaces the whole tutorial section and leaves the rest of the kit's table alone. A test
    // that changes one value must therefore start from a full TutorialConf(), and deliver it
    // before Start().
    void DeliverConf(const nlohmann::json& tutorial) {
        nlohmann::json kv = nlohmann::json::parse(BattleTables::Kvconf());
        kv["tutorial_conf"] = tutorial;
        tables->DeliverKvconf(kv.dump());
    }
    // The id ties the actor to a player of the match, so enemy n needs id 4 + n. The scene manager
    // takes the actor; the returned transform is there for moving the tank later.
    eng::Transform* AddTank(std::int32_t id, eng::Vector3 at) {
        auto actor = std::make_unique<orn::Actor>();
        actor->SetID(std::to_string(id));
        eng::SceneObject* go = eng::SceneObject::Create("tank" + std::to_string(id));
        go->transform()->SetPosition(at);
        actor->SetGo(go);
        gm().SceneMgr().AddActor(std::move(actor));
        return go->transform();
    }
    // A loaded stage in step 1, the journal recording from the match start on.
    BattleStage* Start() {
        BattleStage* s = Install();
        LoadAll(*s);
        // Created after loading, so the loading phase's events are not recorded at all.
        bus = std::make_unique<TutorialRecorder>(journal);
        // The marker follows the step's entry actions, so a step's lines run up to and including
        // its marker. Script events are collected in a separate static list and moved over just
        // before the marker. They therefore appear last in a step, whatever their moment among its
        // other actions.
        s->AddTutorialStepObserver([this](TS st) {
            steps.push_back(st);
            for (const std::string& e : KitScripts::Events())
                journal.push_back("script " + e);
            KitScripts::Events().clear();
            journal.push_back("step " + std::to_string(static_cast<int>(st)));
        });
        // Drops what installing and loading wrote. The steps list is not cleared, so it keeps
        // growing when one test starts several stages.
        journal.clear();
        model->LocalPlayerData().loadingPercent = 100;
        // The event is handled at once: step 1 has been entered and its lines are in the journal
        // before any frame runs.
        EmitFloat(orn::GameGeneralEvents::MATCH_START, 50);
        return s;
    }
    // The journal up to and including the marker of `step`, removed from it.
    Lines Until(TS step) {
        // Whole lines are compared, so "step 2" does not stop at "step 20". If the marker is
        // absent, the entire journal is drained and returned, and the failed comparison shows all
        // of it.
        const std::string marker = "step " + std::to_string(static_cast<int>(step));
        Lines out;
        while (!journal.empty()) {
            out.push_back(journal.front());
            journal.erase(journal.begin());
            if (out.back() == marker) break;
        }
        return out;
    }
    bool StepTo(BattleStage& s, TS st, int frames = 600) {
        // Relies on the states being numbered in script order: the wait also ends when the state
        // is already past the wanted one. Several steps may pass in one call, and Until then
        // splits their lines apart.
        return th().StepUntil([&] { return s.CurTutorialState() >= st; }, frames);
    }
    // Takes the enemy's index within its camp, 0 to 2, and not its actor id. The stage reacts at
    // once, so tests read the result without running a frame.
    void Dead(std::int32_t index) { Emit(TutorialTankDeadEvent(index, 0)); }
    std::string CamAI() { return gm().SceneMgr().Camera().CameraAI().ID(); }

    // Declared before the recorder and the router, which hold references to it, so it is destroyed
    // after them.
    Lines journal;
    std::vector<TS> steps;
    std::unique_ptr<TutorialRecorder> bus;
    std::unique_ptr<RecordingRouter> router;
    BattleNetworkController* net = nullptr;
    eng::Transform* local = nullptr;
    TutorialModel* tutorial = nullptr;
};

// Plays the whole script through its real triggers: time, the circle, the grass and the deaths.
// Each Until call consumes its lines, so a missing, extra or misplaced action shows up in the step
// where it happens.
TEST_F(TutorialStageTest, EveryStepRunsItsEntryActionsInOrder) {
    BattleStage* s = Start();
    EXPECT_EQ(s->CurState(), BattleStage::State::Tutorial);
    EXPECT_EQ(s->CurNormalState(), BattleStage::NormalState::None) << "no normal phase in the tutorial";
    EXPECT_EQ(Until(TS::STEP_1_TRAINING_GROUND),
              (Lines{"enemies dead", "SHOW_DARK_CORNER(0)", "mode(1,ID_TUTORIAL,0)",
                     "SHOW_DARK_CORNER(1)" /* the start camera's own */, "camp(1)", "step 1"}));
    EXPECT_EQ(CamAI(), "BattleTwoSideFixedAngleStartAnimCameraAI");
    EXPECT_FALSE(s->IsPlaying());

    ASSERT_TRUE(StepTo(*s, TS::STEP_2_SHOW_ROLLER));
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_EQ(Until(TS::STEP_2_RESET_CAM),
              (Lines{"mode(0,,1)", "UPDATE_TANK_INSTRUCTOR_ACTIVE", "script battle_start", "step 2"}));
    EXPECT_EQ(Until(TS::STEP_2_SHOW_ROLLER),
              (Lines{"ACTIVE_TANK_SMOKE", "OPEN_BATTLE_GUI_FRAMES", "input(1000)", "check(1000)",
                     "cursor(1000)", "HIDE_DARK_CORNER", "step 3"}));
    ASSERT_TRUE(StepTo(*s, TS::STEP_2_SHOW_CIRCLE));
    // Tile (20, 7) of 2 units from the corner (-30, -14): centre (11, 1).
    EXPECT_EQ(Until(TS::STEP_2_SHOW_CIRCLE),
              (Lines{"circle(11,1)", "title(1,ID_TUTORIAL_USING_JOYSTICK,1)", "step 4"}));
    EXPECT_EQ(s->TutorialCirclePos(), eng::Vector2(11, 1));

    // 1.9 from the centre at x 11, inside the limit of 2 that remains when the car's radius 1 is
    // taken from the circle's 3.
    local->SetPosition({12.9f, 0, 1});
    ASSERT_TRUE(StepTo(*s, TS::STEP_3_MOVE_CAM));
    EXPECT_EQ(Until(TS::STEP_2_MOVED_TO_CIRCLE),
              (Lines{"circle off", "title(0,,1)", "input(0000)", "SHOW_DARK_CORNER(0)", "step 5"}));
    EXPECT_EQ(Until(TS::STEP_3_MOVE_CAM), (Lines{"step 6"}));
    ASSERT_EQ(CamAI(), "BattleFixedPosAndRotCameraAI");

    ASSERT_TRUE(StepTo(*s, TS::STEP_4_SHOW_MAIN));
    EXPECT_EQ(Until(TS::STEP_3_ENEMY0_APPEAR), (Lines{"send 10400(0)", "step 7"}));
    EXPECT_EQ(Until(TS::STEP_4_SHOW_MAIN),
              (Lines{"HIDE_DARK_CORNER", "input(0100)", "check(0100)", "cursor(0100)",
                     "title(1,ID_TUTORIAL_USING_SKILL_MAIN,1)", "step 8"}));
    // No timer leaves this step, so running more frames must not change the state.
    th().Step(120);
    EXPECT_EQ(s->CurTutorialState(), TS::STEP_4_SHOW_MAIN) << "only enemy 0's death moves on";

    Dead(0);
    EXPECT_EQ(Until(TS::STEP_4_ENEMY0_KILLED),
              (Lines{"title(0,,1)", "input(0000)", "SHOW_DARK_CORNER(0)", "step 9"}));
    ASSERT_TRUE(StepTo(*s, TS::STEP_5_ENEMY1_MOVE));
    EXPECT_EQ(Until(TS::STEP_5_SET_CAMERA), (Lines{"step 10"}));
    EXPECT_EQ(Until(TS::STEP_5_ENEMY1_APPEAR), (Lines{"info(00)", "send 10400(1)", "step 11"}));
    EXPECT_EQ(Until(TS::STEP_5_ENEMY1_MOVE), (Lines{"send 10404(1)", "step 12"}));

    th().Step(60);
    EXPECT_EQ(s->CurTutorialState(), TS::STEP_5_ENEMY1_MOVE) << "waits for enemy 1's actor";
    // Id 5 is enemy 1. The origin lies outside the grass tile, so the actor's mere presence must
    // not end the step.
    eng::Transform* enemy1 = AddTank(5, {0, 0, 0});
    th().Step(10);
    EXPECT_EQ(s->CurTutorialState(), TS::STEP_5_ENEMY1_MOVE) << "outside the grass";
    // Tile (5, 3): [-20, -18) x [-8, -6).
    enemy1->SetPosition({-19, 0, -7});
    ASSERT_TRUE(StepTo(*s, TS::STEP_6_LOOK_FOR_AND_KILL_ENEMY1));
    EXPECT_EQ(Until(TS::STEP_5_ENEMY1_MOVED_TO_GRASS), (Lines{"step 13"}));
    EXPECT_EQ(Until(TS::STEP_6_LOOK_FOR_AND_KILL_ENEMY1),
              (Lines{"info(10)", "HIDE_DARK_CORNER", "input(1100)",
                     "title(1,ID_TUTORIAL_FIND_TARGET_IN_GRASS,1)", "step 14"}));
    EXPECT_EQ(CamAI(), "BattleConstraintedSquintCameraAI") << "back to the normal camera";
    // The arrow is sent after the step's observers have run, so it lands behind the marker. It is
    // cleared below, or it would open the lines of step 15.
    th().Step();
    EXPECT_EQ(journal, (Lines{"arrow"})) << "the arrow at the end of the step's frame";
    journal.clear();
    // Three units above the enemy at (-19, 0, -7), which is also the target the arrow follows.
    EXPECT_EQ(bus->arrow, eng::Vector3(-19, 3, -7));
    EXPECT_EQ(bus->arrowFollow, enemy1);

    Dead(1);
    EXPECT_EQ(Until(TS::STEP_6_ENEMY1_KILLED),
              (Lines{"title(0,,1)", "input(0000)", "SHOW_DARK_CORNER(0)", "step 15"}));
    ASSERT_TRUE(StepTo(*s, TS::STEP_8_SPECIAL_SKILL_DESTROY_BARRIER_AND_KILL_ENEMY2));
    // Tile (25, 10): centre (21, 7).
    EXPECT_EQ(Until(TS::STEP_7_CAM_MOVE_TO_ENEMY2_RESPAWNER),
              (Lines{"tween(21,7,1,1.0,3,110,fov 0)", "step 16"}));
    EXPECT_EQ(Until(TS::STEP_7_ENEMY2_APPEAR), (Lines{"send 10400(2)", "step 17"}));
    const Lines back = Until(TS::STEP_7_CAM_MOVE_BACK);
    // Stops the test here if lines are missing, because back[0] is read next.
    ASSERT_EQ(back.size(), 2u);
    // The way back ends at a position this test does not fix, so only the part from the centre
    // flag on is compared. That flag is now 0, and the last camera digit is 1: the camera AI is
    // switched on again, unlike on the way out.
    EXPECT_EQ(back[0].substr(back[0].find(",0,")), ",0,1.0,3,111,fov 0)") << back[0];
    EXPECT_EQ(Until(TS::STEP_8_SPECIAL_SKILL_DESTROY_BARRIER_AND_KILL_ENEMY2),
              (Lines{"input(1110)", "cursor(0010)", "check(0010)", "HIDE_DARK_CORNER",
                     "title(1,ID_TUTORIAL_USING_SKILL_SPECIAL,1)", "step 19"}));

    Dead(2);
    EXPECT_EQ(Until(TS::STEP_8_ENEMY2_KILlED), (Lines{"input(0000)", "title(0,,1)", "step 20"}));
    EXPECT_FALSE(tutorial->IsTutorialFinished("fte_battle"));
    ASSERT_TRUE(StepTo(*s, TS::STEP_9_OVER));
    EXPECT_EQ(Until(TS::STEP_9_OVER),
              (Lines{"record battle_completed", "end(ID_BATTLE_ENDING_TXT_TUTORIAL_OVER,80,1)",
                     "script battle_quit", "step 21"}));
    EXPECT_TRUE(tutorial->IsTutorialFinished("fte_battle"));
    // The last step has no successor and no repeated action, so further frames must leave the
    // journal empty.
    th().Step(120);
    EXPECT_TRUE(journal.empty()) << "nothing after the last step";
    std::vector<TS> all;
    for (int i = 1; i <= 21; ++i)
        all.push_back(static_cast<TS>(i));
    EXPECT_EQ(steps, all) << "each step once, in order";
}

TEST_F(TutorialStageTest, TheFirstStepLastsHalfTheStartAnimationAndAZeroDurationOneFrame) {
    nlohmann::json conf = TutorialConf();
    conf["tutorial_duration_joystick"] = 0;
    DeliverConf(conf);
    BattleStage* s = Start();
    // Stops 0.05 s short of half the animation, where step 1 must still be running; the next step
    // then has to come within 6 frames.
    th().StepFor(A * 0.5f - 0.05f);
    EXPECT_EQ(s->CurTutorialState(), TS::STEP_1_TRAINING_GROUND);
    ASSERT_TRUE(StepTo(*s, TS::STEP_2_RESET_CAM, 6));
    // With the joystick duration at 0, a single frame is enough to leave the camera reset.
    th().Step();
    EXPECT_EQ(s->CurTutorialState(), TS::STEP_2_SHOW_ROLLER) << "a zero duration is one frame";
}

// The car has to fit wholly inside the circle: the distance between centres may be at most the
// circle's radius minus the car's.
TEST_F(TutorialStageTest, TheCircleCountsTheCarsRadius) {
    struct Case {
        float radius;
        float distance;
        bool reached;
    };
    // The kit's car has radius 1.
    for (const Case& c :
         {Case{3, 1.9f, true}, Case{3, 2.1f, false}, Case{0.5f, 0, false}, Case{1, 0, true}}) {
        SCOPED_TRACE(std::to_string(c.radius) + " at " + std::to_string(c.distance));
        nlohmann::json conf = TutorialConf();
        conf["tutorial_radius_circle"] = c.radius;
        DeliverConf(conf);
        BattleStage* s = Start();
        ASSERT_TRUE(StepTo(*s, TS::STEP_2_SHOW_CIRCLE));
        local->SetPosition({11 + c.distance, 0, 1});
        th().Step(3);
        EXPECT_EQ(s->CurTutorialState() >= TS::STEP_2_MOVED_TO_CIRCLE, c.reached);
        gm().SceneMgr().SetStage(nullptr);
        // Puts the tank back far from the circle, so the next case does not begin with the
        // position of the last one.
        local->SetPosition({-20, 0, 0});
    }
}

// A death jumps straight to that enemy's killed step and skips what lies between, but only if that
// step is ahead of the current one.
TEST_F(TutorialStageTest, DeathsOnlyMoveTheScriptForward) {
    struct Case {
        TS at;
        std::vector<std::int32_t> deaths;
        TS after;
    };
    // Enemy 1 dying in step 12 leads to step 15, and enemy 0 dying in step 3 to step 9. In step
    // 10, step 9 is already behind, so nothing changes. Indexes 3 and -1 belong to no enemy and
    // are ignored. After enemy 2 leads to step 20, the later death of enemy 0 cannot go back to
    // step 9.
    const Case cases[] = {
        {TS::STEP_5_ENEMY1_MOVE, {1}, TS::STEP_6_ENEMY1_KILLED},
        {TS::STEP_2_SHOW_ROLLER, {0}, TS::STEP_4_ENEMY0_KILLED},
        {TS::STEP_5_SET_CAMERA, {0}, TS::STEP_5_SET_CAMERA},
        {TS::STEP_4_SHOW_MAIN, {3, -1}, TS::STEP_4_SHOW_MAIN},
        {TS::STEP_4_SHOW_MAIN, {2, 0}, TS::STEP_8_ENEMY2_KILlED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToString(c.at));
        BattleStage* s = Start();
        // Enters the step directly, without the steps before it and without running frames.
        s->SwitchTutorialState(c.at);
        for (std::int32_t d : c.deaths)
            Dead(d);
        EXPECT_EQ(s->CurTutorialState(), c.after);
        s->SwitchTutorialState(TS::STEP_2_RESET_CAM);
        EXPECT_EQ(s->CurTutorialState(), c.after) << "an earlier step is ignored";
        gm().SceneMgr().SetStage(nullptr);
    }
}

TEST_F(TutorialStageTest, TheCamerasTakeTheirDescriptions) {
    BattleStage* s = Start();
    s->SwitchTutorialState(TS::STEP_3_MOVE_CAM);
    // The cast gives null for another camera type, which the assertion below turns into a failure
    // before the pose is read.
    auto* ai = dynamic_cast<const BattleFixedPosAndRotCameraAI*>(&gm().SceneMgr().Camera().CameraAI());
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(ai->Pose().pos, eng::Vector3(1, 20, -3));
    EXPECT_EQ(ai->Pose().fov, 30);
    EXPECT_TRUE(ai->Pose().tweenPos && ai->Pose().tweenFov && !ai->Pose().tweenRot) << "keeps the rotation";
    EXPECT_EQ(ai->Pose().duration, 1);
    s->SwitchTutorialState(TS::STEP_5_SET_CAMERA);
    // Looked up again after the switch instead of trusting the earlier pointer to be still valid.
    ai = dynamic_cast<const BattleFixedPosAndRotCameraAI*>(&gm().SceneMgr().Camera().CameraAI());
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(ai->Pose().pos, eng::Vector3(-4, 18, 2));
    EXPECT_EQ(ai->Pose().rot, eng::Vector3(50, 10, 0));
    EXPECT_EQ(ai->Pose().fov, 25);
    // The second camera is a cut: no part of the pose is tweened and the duration is 0, while the
    // first one glides for 1 s.
    EXPECT_FALSE(ai->Pose().tweenPos || ai->Pose().tweenRot || ai->Pose().tweenFov) << "at once";
    EXPECT_EQ(ai->Pose().duration, 0);

    struct Read {
        const char* text;
        bool step3, step5;
    };
    // Both readers need c1_p and c1_v, and step 5 also needs c1_o. A vector may lack components,
    // as {"x":1} does, but a component of the wrong type is refused. Text that is no JSON object
    // yields no value instead of an exception.
    for (const Read& r :
         {Read{R"({"c1_p":{"x":1},"c1_v":2})", true, false},
          Read{R"({"c1_p":{"x":1},"c1_o":{"y":3},"c1_v":2})", true, true},
          Read{R"({"c1_p":{"x":"a"},"c1_v":2})", false, false}, Read{R"({"c1_p":{}})", false, false},
          Read{"[1,2]", false, false}, Read{"{", false, false}, Read{"", false, false}}) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(BattleStage::STEP_3_CAM::Read(r.text).has_value(), r.step3);
        EXPECT_EQ(BattleStage::STEP_5_CAM::Read(r.text).has_value(), r.step5);
    }
}

// Covers a missing key and a text that does not parse. Both give a warning, and the step is still
// entered with what is left.
TEST_F(TutorialStageTest, AnUnreadableConfigurationIsLoggedAndSkipped) {
    nlohmann::json conf = TutorialConf();
    conf.erase("tutorial_position_circle");
    conf["tutorial_position_camera_zoom_in"] = "not json";
    DeliverConf(conf);
    BattleStage* s = Start();
    s->SwitchTutorialState(TS::STEP_2_SHOW_CIRCLE);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "bad tutorial_conf value:tutorial_position_circle"));
    // Tile (0, 0): centre (-29, -13).
    EXPECT_EQ(s->TutorialCirclePos(), eng::Vector2(-29, -13));
    // Taken before the switch, to show that the broken description leaves the running camera in
    // place.
    const std::string before = CamAI();
    s->SwitchTutorialState(TS::STEP_3_MOVE_CAM);
    EXPECT_TRUE(
        th().HasLine(eng::LogKind::Warning, "bad tutorial_conf value:tutorial_position_camera_zoom_in"));
    EXPECT_EQ(CamAI(), before) << "no fixed camera without its description";
}

// Enters the arrow's step while enemy 1 has no actor. The stage logs a warning and sends no arrow,
// neither at once nor on the following frame.
TEST_F(TutorialStageTest, TheEnemyArrowWaitsForNoMissingActor) {
    BattleStage* s = Start();
    s->SwitchTutorialState(TS::STEP_6_LOOK_FOR_AND_KILL_ENEMY1);
    th().Step(2);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "tutorial enemy 1 has no actor for its arrow"));
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "arrow"), 0);
}

TEST_F(TutorialStageTest, ADestroyedStageHearsNoMoreDeathsAndAFreshOneStartsAtNone) {
    BattleStage* s = Start();
    s->SwitchTutorialState(TS::STEP_4_SHOW_MAIN);
    gm().SceneMgr().SetStage(nullptr);
    th().Step();
    // Removes what the teardown wrote, so that any line after this comes from the death event.
    journal.clear();
    // The recorder is still listening, but this event is not among its names. An empty journal
    // therefore means that no stage reacted.
    Dead(0);
    EXPECT_TRUE(journal.empty());
    // Start() is not used here because the state has to be checked before loading and before the
    // match start.
    BattleStage* again = Install();
    EXPECT_EQ(again->CurTutorialState(), TS::None);
    LoadAll(*again);
    model->LocalPlayerData().loadingPercent = 100;
    EmitFloat(orn::GameGeneralEvents::MATCH_START, 60);
    EXPECT_EQ(again->CurTutorialState(), TS::STEP_1_TRAINING_GROUND)
        << "a second tutorial match in one process";
}

} // namespace
} // namespace skarn::test
