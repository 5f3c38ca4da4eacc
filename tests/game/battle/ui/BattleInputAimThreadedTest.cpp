// Aiming through the screen on a real stage connection: a finger on the main weapon's button drags the
// skill joystick, the release sends the aiming guide's direction to the loopback stage peer, the peer's
// confirmation starts the cool-down and it ends with a blink after the skill's cool-down of match time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "framework/core/input/InputAction.h"
#include "framework/net/stream/StreamAppFactory.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "game/battle/cameras/BattleConstraintedSquintCameraAI.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleInputStrategies.h"
#include "game/battle/flow/BattleNetworkController.h"
#include "game/battle/flow/StageService.h"
#include "game/battle/actors/HeroSkillInstructorComp.h"
#include "game/battle/skills/SkillEvents.h"
#include "game/battle/ui/BattleInputFrameLogic.h"
#include "game/battle/ui/BattleInputFrameSkillItem.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/ui/input/TouchDriver.h"
#include "protocol/stage_setup.pb.h"
#include "protocol/stage_update.pb.h"
#include "server/content/MatchBuilder.h"
#include "server/stage/StageMatchPeer.h"
#include "tests/game/battle/skills/SkillTestKit.h"
#include "tests/support/battle/EffectPoolKit.h"

namespace skarn::test {
namespace {

// Runs one skill cast over a stage connection, from a touch to the end of the cool-down. The
// constructor starts the peer, connects and logs in, then builds the tank, its guide and the input
// routing. In the test a touch becomes input actions, the listener hands them to the open frame,
// and the cast leaves through the network controller. The peer's update comes back as an
// EndCastSkillEvent, which OnEvent passes to the frame. Two drivers must not be mixed up:
// PumpUntil and PumpFor wait in wall time, while th().Step and its relatives move match time.
constexpr int WAIT_MS = 10000;
constexpr std::int32_t GUN = 11;      // the standard match's main weapon of the local player 1
constexpr float GUN_COOL_DOWN = 1.5f; // "skill_gun_lv1"

class BattleInputAimThreadedTest : public SkillFixture {
protected:
    // The steps build on each other: the peer has to run before its address can be used, the
    // service's router is registered once the service is ready, and the tank must exist before the
    // guide is added to its owner. Failures are EXPECTs because gtest's fatal assertions cannot be
    // used in a constructor, so set-up goes on after one.
    BattleInputAimThreadedTest() : SkillFixture([] { return orn::MakeSockMgrSlot(); }) {
        const proto::SCBattleMatchLogin login = MatchBuilder::Standard().Build();
        stage = gm().AddService(std::make_unique<StageService>());
        StageMatchPeerConfig cfg;
        cfg.token = "stage-tok";
        cfg.roomid = "m-1";
        cfg.matchLogin = login;
        peer = std::make_unique<StageMatchPeer>(cfg);
        EXPECT_TRUE(peer->Start());
        stage->Connect(peer->Address(), "stage-tok", "m-1");
        EXPECT_TRUE(PumpUntil([&] { return stage->Ready(); }));
        net = gm().AddController(std::make_unique<BattleNetworkController>());
        net->RegisterRouter("stage", &stage->Router());
        net->SetBattleMsgEnable(true);
        // The match log-in opens the peer's limits for the skill operations.
        net->SendMatchLogin(true);
        EXPECT_TRUE(PumpUntil([&] { return peer->MatchLogins().size() == 1; }));
        PumpFor(std::chrono::milliseconds(100));

        orn::GUIFrameLayer l;
        l.SetName("ui_game_core");
        l.Order = 5;
        l.AllowMulti = true;
        Prepare(MakeConfig({l}));
        EffectPoolKit::RegisterBattleInput(store(), res());
        tank = &AddTank(model->LocalPlayerId);
        // The component manager takes ownership; guide is a plain pointer for the tests. The
        // guide's root does not exist straight away, so frames are stepped until it appears.
        guide = tank->Owner()->CompMgr().AddComp(std::make_unique<HeroSkillInstructorComp>());
        th().StepUntil([&] { return guide->Get(HeroSkillInstructorComp::Part::Root) != nullptr; }, 10);
        using H = orn::EventMgr::EventHandler;
        bus().RegisterHandler(SkillCoolDownEvent::NAME, H(this, &BattleInputAimThreadedTest::OnEvent));
        bus().RegisterHandler(EndCastSkillEvent::NAME, H(this, &BattleInputAimThreadedTest::OnEvent));
        listener.prior = orn::InputActionPrior::INPUT_OP;
        listener.active = true;
        // Input can arrive before Open has made a frame, hence the check. The empty inner callback
        // drops movement parameters, since this test looks at the skill joystick alone.
        listener.callBack = [this](const std::shared_ptr<orn::InputAction>& a) {
            if (logic) logic->CaptureInputAction(a, [](const BattleContext::InputActionParam&) {});
        };
        orn::App::InputMgr().SetStrategy(std::make_shared<BattleInputTouchStrategy>());
        orn::App::InputMgr().ActionMgr().RegisterListener(&listener);
        // The scene camera looks as the battle's main camera does for camp 1.
        scene().Camera().SetEngineCamera(nullptr);
        // This rotation is why the sent direction differs from the screen direction: the test
        // expects a drag to the right to come out turned by 20 degrees.
        scene().Camera().EngineCamera()->transform()->SetEulerAngles(
            {BattleConstraintedSquintCameraAI::CAM_ROT_EULER_X,
             BattleConstraintedSquintCameraAI::CampCamRotationEulerY(), 0});
        clock->Start();
    }
    // The listener and the handlers point into this fixture, so they are taken out while the app
    // still exists and before the base tears the world down. Each handler is removed with the same
    // object and method pair it was registered with.
    void TearDown() override {
        if (orn::App::Instance() != nullptr) {
            orn::App::InputMgr().ActionMgr().UnRegisterListener(&listener);
            using H = orn::EventMgr::EventHandler;
            bus().UnRegisterHandler(SkillCoolDownEvent::NAME, H(this, &BattleInputAimThreadedTest::OnEvent));
            bus().UnRegisterHandler(EndCastSkillEvent::NAME, H(this, &BattleInputAimThreadedTest::OnEvent));
            net->UnResigerRouter();
        }
        if (peer) peer->Stop();
        SkillFixture::TearDown();
    }

    // The battle view's part: a confirmed cast of the local player reaches the frame.
    void OnEvent(const orn::Event& e) {
        if (auto* c = dynamic_cast<const SkillCoolDownEvent*>(&e)) {
            // Kept as a copy because the event is only borrowed for this call; the test reads the
            // first and last entries much later.
            cds.push_back(*c);
        } else if (auto* cast = dynamic_cast<const EndCastSkillEvent*>(&e)) {
            // Casts of other players and events without cast data are passed over, so they cannot
            // start a cool-down on the local buttons.
            if (logic && cast->CastData && cast->CastData->Data.CasterId == model->LocalPlayerId)
                logic->OnLocalPlayerEndCastSkill(cast->CastData->Data.SkillId);
        }
    }
    // Network answers without moving time.
    bool PumpUntil(const std::function<bool()>& pred) {
        // The predicate is tested before the first update, so a condition that already holds costs
        // none. After ten seconds of wall time the result is false, which keeps a lost message
        // from hanging the test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_MS);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            orn::App::Instance()->Update();
            std::this_thread::yield();
        }
        return true;
    }
    void PumpFor(std::chrono::milliseconds d) {
        const auto end = std::chrono::steady_clock::now() + d;
        // The end time serves as the predicate, so a wait longer than WAIT_MS would be cut off at
        // WAIT_MS without notice.
        PumpUntil([&] { return std::chrono::steady_clock::now() >= end; });
    }
    BattleInputFrameLogic& Open() {
        logic = std::make_shared<BattleInputFrameLogic>();
        auto info = std::make_shared<orn::GUIFrameInfo>();
        info->ID = BattleInputFrameLogic::RES_ID;
        info->Layer = fm().GetGUIFrameLayer("ui_game_core");
        info->Logic = logic;
        info->ClosedType = orn::GUIFrameClosedType::Deactive;
        fm().Open(info);
        // Opening takes several frames: the movement joystick and the buttons appear later than
        // the call to Open, and callers use both at once.
        EXPECT_TRUE(th().StepUntil(
            [&] { return logic->MoveRoller() != nullptr && !logic->SkillItems().empty(); }, 30));
        th().StepFor(0.2);
        return *logic;
    }
    BattleInputFrameSkillItem* Item(std::int32_t id) {
        // The frame keeps ownership of the button. The result is null when no button was built for
        // the id.
        for (auto& b : logic->SkillItems())
            if (b->SkillId() == id) return b.get();
        return nullptr;
    }
    eng::TouchDriver& drv() { return eng::TouchDriver::Of(eng::Host::Current()); }

    StageService* stage = nullptr;
    std::unique_ptr<StageMatchPeer> peer;
    BattleNetworkController* net = nullptr;
    PlayerComp* tank = nullptr;
    HeroSkillInstructorComp* guide = nullptr;
    std::shared_ptr<BattleInputFrameLogic> logic;
    orn::InputActionListener listener;
    std::vector<SkillCoolDownEvent> cds;
};

TEST_F(BattleInputAimThreadedTest, AFingerAimsTheMainWeaponAndThePeersConfirmationCoolsItDown) {
    BattleInputFrameLogic& f = Open();
    f.Unlock();
    BattleInputFrameSkillItem* gun = Item(GUN);
    ASSERT_NE(gun, nullptr);
    ASSERT_TRUE(gun->Interactable());
    const float r = f.SkillRoller()->RadiusX();
    // The radius divides the drag length further down, so zero has to stop the test here.
    ASSERT_GT(r, 0);

    const eng::Vector3 at = gun->Root()->transform()->Find("btn_skill")->position();
    const eng::Vector2 start{at.x, at.y};
    // Press, drag and release use the same finger number, and each is followed by a step so that
    // the frame handles it before the next one.
    ASSERT_TRUE(drv().Press(4, start));
    th().Step();
    EXPECT_EQ(f.CurrentSkillId(), GUN);
    EXPECT_TRUE(guide->GetActive());
    ASSERT_TRUE(drv().Drag(4, start + eng::Vector2{60, 0}));
    th().Step();
    // Read while the finger is still down, because the release ends the aim.
    const eng::Vector2 out = guide->OutputDirParam();
    ASSERT_TRUE(drv().Release(4));
    th().Step();
    // INT32_MIN is the value for "no skill is being aimed".
    EXPECT_EQ(f.CurrentSkillId(), INT32_MIN);

    std::optional<StageFrame> sent;
    // Each attempt asks the peer briefly and then lets the app update, because the cast cannot
    // leave unless the app keeps running.
    ASSERT_TRUE(PumpUntil([&] { return (sent = peer->WaitFor(11042, nullptr, 1)).has_value(); }));
    proto::CSBattleActorEndCastSkill cast;
    ASSERT_TRUE(cast.ParseFromString(sent->payload));
    EXPECT_EQ(cast.skillid(), GUN);
    // The length is the drag as a share of the joystick's radius, capped at 1. With a radius of
    // 120, a drag of 60 gives 0.5, and the 20 degree turn makes that about (0.470, -0.171).
    const float len = std::min(60.0f / r, 1.0f);
    const float yaw = 20.0f * 3.14159265f / 180.0f;
    EXPECT_NEAR(cast.dir().x(), std::cos(yaw) * len, 1e-4);
    EXPECT_NEAR(cast.dir().y(), -std::sin(yaw) * len, 1e-4);
    EXPECT_NEAR(cast.dir().x(), out.x, 1e-4) << "the guide's output";
    EXPECT_NEAR(cast.dir().y(), out.y, 1e-4);
    // A second cast would need time to arrive, so the absence is checked after 100 ms of pumping.
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(peer->WaitFor(11042, nullptr, 1).has_value()) << "one cast";
    EXPECT_TRUE(peer->Violations().empty());
    EXPECT_FALSE(gun->Incd()) << "the cool-down waits for the server";

    // The peer confirms the cast in its next update.
    proto::SCBattleUpdate u;
    proto::ActorCastSkill* c = u.add_cast();
    c->set_skillid(GUN);
    c->set_casterid(model->LocalPlayerId);
    // Emptied before the update goes out, so that the first entry is the start of this cool-down.
    cds.clear();
    // The update carries the current match time, and pumping does not move that time, so the whole
    // cool-down still lies ahead when the loop below starts.
    peer->SendUpdate(clock->CurrentTime, u);
    ASSERT_TRUE(PumpUntil([&] { return gun->Incd(); }));
    auto* anim = gun->Root()->transform()->Find("cd_anim")->sceneObject()->GetComponent<eng::Animator>();
    ASSERT_NE(anim, nullptr);
    auto blinks = [&] { return std::count(anim->calls().begin(), anim->calls().end(), "SetTrigger:blink"); };
    double elapsed = 0;
    // The blink count is checked before each step, so a blink during the cool-down fails. The
    // limit of 5 ends the loop if the cool-down never does.
    while (gun->Incd() && elapsed < 5) {
        EXPECT_EQ(blinks(), 0);
        th().Step();
        elapsed += clock->DeltaTime();
    }
    EXPECT_FALSE(gun->Incd());
    // Time is added in whole frames, so the sum can pass 1.5 by part of a frame; the tolerance
    // covers that.
    EXPECT_NEAR(elapsed, GUN_COOL_DOWN, 0.05) << "match time";
    EXPECT_EQ(blinks(), 1);
    ASSERT_FALSE(cds.empty());
    EXPECT_TRUE(cds.front().cd);
    EXPECT_FLOAT_EQ(cds.front().totalTime, GUN_COOL_DOWN);
    EXPECT_FALSE(cds.back().cd);
    EXPECT_TRUE(peer->Violations().empty());
}

} // namespace
} // namespace skarn::test
