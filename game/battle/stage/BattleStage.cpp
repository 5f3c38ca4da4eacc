/*
 * Brings up the world of one match in stages, ticks it each frame and tears it down again. The
 * constructor puts up the border walls; OnStart prepares physics, the strategy and the event
 * handlers, then asks for the map. From there Update drives TickInit, which polls the newest part
 * and, once that is ready, has SwitchInitState create its successor. The map belongs to the scene
 * manager and is looked up on demand, while the other parts are members that stay null until their
 * init state is entered. The time queries at the end derive from the clock and startTimeStamp.
 */
#include "game/battle/stage/BattleStage.h"

#include <any>
#include <exception>
#include <string>
#include <utility>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/math/CheckedNumbers.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/battle/collision/ClientPhxCollider.h"
#include "game/battle/collision/ClientPhxColliderWorld.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/actors/GrassComp.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/cameras/BattleCameraMgr.h"
#include "game/battle/flow/BattleConfMgr.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleMap.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/BattleStrategyFactory.h"
#include "game/battle/flow/IBattleStrategy.h"
#include "game/battle/flow/MapEvents.h"
#include "game/battle/flow/MatchClock.h"
#include "game/battle/ground/BattleGlobalSpeEftMgr.h"
#include "game/battle/physics/phx3dGlobal.h"
#include "game/battle/physics/phxWorld.h"
#include "game/battle/render/BattleRenderMgr.h"
#include "game/data/KVConfTable.h"
#include "game/render/GlobalRenderMgr.h"
#include "game/ui/SeamLookup.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"

namespace skarn {

namespace {

using seams::Gm;

// The size is the full extent, not half of it: centre x 11 with width 2 covers x from 10 to 12.
std::shared_ptr<ClientAABBPhxCollider> Wall(const char* name, eng::Vector3 centre, eng::Vector3 size) {
    auto c = std::make_shared<ClientAABBPhxCollider>(name);
    c->SetBounds(eng::Bounds(centre, size));
    c->SetMask(512);
    c->SetCollisionMask(0);
    return c;
}

} // namespace

const char* ToString(BattleStage::State s) {
    switch (s) {
    case BattleStage::State::None:
        return "None";
    case BattleStage::State::Init:
        return "Init";
    case BattleStage::State::Normal:
        return "Normal";
    case BattleStage::State::Tutorial:
        return "Tutorial";
    }
    // Reached only for a value outside the enumerators. Leaving out a default case lets compilers
    // warn here when a new state is added without a name.
    return "?";
}

const char* ToString(BattleStage::InitState s) {
    switch (s) {
    case BattleStage::InitState::None:
        return "None";
    case BattleStage::InitState::WaitMapReady:
        return "WaitMapReady";
    case BattleStage::InitState::WaitBattleConfMgrReady:
        return "WaitBattleConfMgrReady";
    case BattleStage::InitState::WaitBattleRenderMgrReady:
        return "WaitBattleRenderMgrReady";
    case BattleStage::InitState::WaitActorMgrReady:
        return "WaitActorMgrReady";
    case BattleStage::InitState::WaitCamMgrReady:
        return "WaitCamMgrReady";
    case BattleStage::InitState::WaitGlobalSpeEftReady:
        return "WaitGlobalSpeEftReady";
    }
    return "?";
}

const char* ToString(BattleStage::NormalState s) {
    switch (s) {
    case BattleStage::NormalState::None:
        return "None";
    case BattleStage::NormalState::StartAnimation:
        return "StartAnimation";
    case BattleStage::NormalState::StartCountDown:
        return "StartCountDown";
    case BattleStage::NormalState::Regular:
        return "Regular";
    case BattleStage::NormalState::Over:
        return "Over";
    }
    return "?";
}

// The function-local static is shared by the whole process, and returning it by reference lets
// callers assign a maker. An assigned maker stays in force for later stages until it is replaced
// or emptied.
StageActorMgrFactory& BattleStage::ActorMgrFactory() {
    static StageActorMgrFactory factory;
    return factory;
}

std::function<std::unique_ptr<IBattleStrategy>(std::int32_t)>& BattleStage::StrategyFactory() {
    static std::function<std::unique_ptr<IBattleStrategy>(std::int32_t)> factory;
    return factory;
}

std::function<std::unique_ptr<BattleMap>()>& BattleStage::MapFactory() {
    static std::function<std::unique_ptr<BattleMap>()> factory;
    return factory;
}

BattleStage::BattleStage() : handlers_(&seams::GameBus) {
    tutorialCirclePos_ = {0, 0};
    orn::App* app = orn::App::Instance();
    // Without an app or its clock the member stays null, so code using it must check first;
    // CurMatchTime then counts the clock as 0.
    if (app != nullptr && app->GetClock() != nullptr) clock = std::make_unique<MatchClock>(*app->GetClock());
    colliderWorld_ = std::make_unique<ClientPhxColliderWorld>();
    // The walls use the radii of the match data already received, so they stand before the map loads.
    const float h = BattleHelper::GetMapRadiusH();
    const float v = BattleHelper::GetMapRadiusV();
    // Each centre sits one unit outside the radius and each wall is two units thick, so the inner
    // faces lie exactly on the map's edge. With h = 10 and v = 20 the left wall is centred at x =
    // -11, covers -12 to -10 and is 40 long in z.
    colliderWorld_->AddStaticCollider("left_wall", Wall("left_wall", {-1 - h, 1, 0}, {2, 2, 2 * v}));
    colliderWorld_->AddStaticCollider("right_wall", Wall("right_wall", {h + 1, 1, 0}, {2, 2, 2 * v}));
    colliderWorld_->AddStaticCollider("bottom_wall", Wall("bottom_wall", {0, 1, -1 - v}, {2 * h, 2, 2}));
    colliderWorld_->AddStaticCollider("top_wall", Wall("top_wall", {0, 1, v + 1}, {2 * h, 2, 2}));
}

BattleStage::~BattleStage() {
    // A stage freed without OnDestroy must not leave handlers pointing at it.
    Register(false);
}

void BattleStage::OnStart() {
    try {
        phx3dGlobal::Init();
        // Set between the two calls on purpose: if NewWorld throws, OnDestroy still undoes Init,
        // and if Init throws, DeInit is not run. In both cases phxWorld_ stays null and loading
        // goes on without it.
        physicsInit_ = true;
        phxWorld_ = phxWorld::NewWorld(phxWorldParam{0, 16, 16, 16}, phxVect3(100, 100, 100));
    } catch (const std::exception& ex) {
        orn::Logger::LogError("battle stage physics failed: {0}", ex.what());
    }
    BattleModel* model = BattleHelper::Model();
    const std::int32_t type = model != nullptr ? model->StrategyType : 0;
    if (auto& make = StrategyFactory()) strategy = make(type);
    // Reached both when no maker is installed and when the installed one returns null. The type is
    // 0 when there is no model.
    if (!strategy) strategy = BattleStrategyFactory::CreateStrategy(type);
    strategy->Start();
    GrassComp::InstallTransparentControl();
    colliderWorld_->OnStart();
    Register(true);
    // This must come before the request for the map, because entering Init sets the init state to
    // None. In the reverse order the map would be requested and the state then wiped, leaving
    // TickInit with nothing to wait for.
    SwitchState(State::Init);
    SwitchInitState(InitState::WaitMapReady);
}

void BattleStage::Register(bool on) {
    if (!on) {
        handlers_.Unregister();
        return;
    }
    using H = orn::EventMgr::EventHandler;
    // The handlers hold a raw pointer to this stage. Removal goes through the set as a whole, so
    // an event added to this list needs no matching line in the branch above.
    handlers_.Register({
        {orn::GameGeneralEvents::MATCH_START, H(this, &BattleStage::OnMatchStart)},
        {orn::GameGeneralEvents::MATCH_LATE_START, H(this, &BattleStage::OnMatchLateStart)},
        {orn::GameGeneralEvents::MATCH_OVER, H(this, &BattleStage::OnMatchOver)},
        {ServerStartCountdownEvent::NAME, H(this, &BattleStage::OnServerStartCountdown)},
        {MapEvent::NAME, H(this, &BattleStage::OnMapEvent)},
        {BattleEndTxtBeginEvent::NAME, H(this, &BattleStage::OnBattleEndTxtBegin)},
        {BaseDestroyEvent::NAME, H(this, &BattleStage::OnBaseDestroy)},
    });
}

// After the clock and the map, the managers go in the reverse of their creation: effects, camera,
// actors, render, configuration. Keep that order so that a manager is destroyed before those that
// were already there when it was made. The null checks cover a stage destroyed halfway through
// loading.
void BattleStage::OnDestroy() {
    if (clock && clock->Running) clock->Stop();
    if (orn::GameMgr* gm = Gm()) gm->SceneMgr().SetMap(nullptr);
    if (speEftMgr_) speEftMgr_->Destroy(), speEftMgr_.reset();
    if (camMgr_) camMgr_->Destroy(), camMgr_.reset();
    if (actorMgr_) actorMgr_->Destroy(), actorMgr_.reset();
    if (renderMgr_) renderMgr_->Destroy(), renderMgr_.reset();
    GrassComp::SetAlphaControlFactory(nullptr);
    if (confMgr_) confMgr_->Destroy(), confMgr_.reset();
    Register(false);
    if (strategy) strategy->Release();
    colliderWorld_->OnDestroy();
    // The world was created after the global Init, so it is released before the global DeInit.
    if (phxWorld_) phxWorld_->Release(), phxWorld_.reset();
    if (physicsInit_) {
        try {
            phx3dGlobal::DeInit();
        } catch (const std::exception& ex) {
            orn::Logger::LogError("battle stage physics failed: {0}", ex.what());
        }
        physicsInit_ = false;
    }
    orn::Stage::OnDestroy();
}

// The state's step runs before the managers, so one created by TickInit gets its first Update in
// the same frame, while its readiness is not tested until the next. The null checks are needed
// because the managers appear one by one during loading.
void BattleStage::Update() {
    switch (curState) {
    case State::Tutorial:
        SubState_TutorialState();
        break;
    case State::Normal:
        TickNormal();
        break;
    case State::Init:
        TickInit();
        break;
    case State::None:
        break;
    }
    if (actorMgr_) actorMgr_->Update();
    if (camMgr_) camMgr_->Update();
    if (speEftMgr_) speEftMgr_->Update();
    if (confMgr_) confMgr_->Update();
    if (renderMgr_) renderMgr_->Update();
    if (strategy) strategy->OnMapUpdated();
    colliderWorld_->Update();
}

void BattleStage::TickInit() {
    switch (curInitState) {
    case InitState::WaitMapReady:
        if (BattleMap* m = Map(); m != nullptr && m->IsReady())
            SwitchInitState(InitState::WaitBattleConfMgrReady);
        break;
    case InitState::WaitBattleConfMgrReady:
        if (confMgr_ && confMgr_->IsReady()) SwitchInitState(InitState::WaitBattleRenderMgrReady);
        break;
    case InitState::WaitBattleRenderMgrReady:
        if (renderMgr_ && renderMgr_->IsReady()) SwitchInitState(InitState::WaitActorMgrReady);
        break;
    case InitState::WaitActorMgrReady:
        if (actorMgr_ && actorMgr_->IsReady()) {
            // Runs once, on leaving this wait, so the players stand at their spawn points before
            // the camera manager is created.
            PlacePlayers();
            SwitchInitState(InitState::WaitCamMgrReady);
        }
        break;
    case InitState::WaitCamMgrReady:
        if (camMgr_ && camMgr_->IsReady()) SwitchInitState(InitState::WaitGlobalSpeEftReady);
        break;
    // The last wait has no successor: the init state stays here, and whether the effect manager is
    // ready shows through IsReady and LoadingPercent.
    case InitState::WaitGlobalSpeEftReady:
    case InitState::None:
        break;
    }
}

// Needs actorMgr_ to exist, which TickInit has checked. Without a map or container the players are
// still centred on their spawn points and merely keep their present parent.
void BattleStage::PlacePlayers() {
    BattleMap* map = Map();
    eng::Transform* container = map != nullptr ? map->PlayerContainer() : nullptr;
    for (PlayerComp* p : actorMgr_->Players()) {
        if (p == nullptr) continue;
        if (EntityComp* ent = p->entityComp()) ent->SetCenter(p->PlayerData().spawnPostion);
        eng::SceneObject* go = p->Go();
        if (go != nullptr && container != nullptr) go->transform()->SetParent(container, false);
    }
}

void BattleStage::SwitchState(State st) {
    if (st == curState) return;
    orn::Logger::LogMsg("SwitchState:--SwitchState:{0}", ToString(st));
    // Stored before the entry code below runs, so anything called from there already sees the new
    // state.
    curState = st;
    switch (st) {
    case State::Tutorial:
        break; // the step is None from the stage's creation
    case State::Normal:
        SwitchNormalState(NormalState::None);
        break;
    case State::Init:
        SwitchInitState(InitState::None);
        break;
    case State::None:
        break;
    }
}

// Creates the part that the new state waits for. The order is kept by TickInit, not checked here,
// and entering a state a second time would replace its manager without calling Destroy on the old
// one, so enter each just once per stage.
void BattleStage::SwitchInitState(InitState st) {
    if (st == curInitState) return;
    orn::Logger::LogMsg("BattleStage:--SwitchInitState:{0}", ToString(st));
    curInitState = st;
    orn::GameMgr* gm = Gm();
    switch (st) {
    case InitState::WaitMapReady:
        // Without a game manager no map is set, Map() returns null and TickInit stays in this
        // state.
        if (gm != nullptr) {
            auto& make = MapFactory();
            std::unique_ptr<BattleMap> map = make ? make() : nullptr;
            gm->SceneMgr().SetMap(map ? std::move(map) : std::make_unique<BattleMap>());
        }
        break;
    case InitState::WaitBattleConfMgrReady:
        confMgr_ = std::make_unique<BattleConfMgr>();
        break;
    case InitState::WaitBattleRenderMgrReady:
        renderMgr_ = std::make_unique<skarn::BattleRenderMgr>();
        break;
    case InitState::WaitActorMgrReady: {
        StageActorMgrFactory& f = ActorMgrFactory();
        // MakeStageActorMgr is used only when no maker is installed. A maker that returns null
        // leads to the null manager instead, so actorMgr_ is set in either case once this state is
        // entered.
        actorMgr_ = f ? f() : MakeStageActorMgr();
        if (!actorMgr_) actorMgr_ = std::make_unique<NullStageActorMgr>();
        break;
    }
    case InitState::WaitCamMgrReady:
        camMgr_ = std::make_unique<BattleCameraMgr>();
        if (gm != nullptr)
            if (auto* r = gm->SceneMgr().GetRenderMgr<GlobalRenderMgr>()) r->EnterStage(RENDER_STAGE);
        break;
    case InitState::WaitGlobalSpeEftReady:
        speEftMgr_ = std::make_unique<BattleGlobalSpeEftMgr>();
        break;
    case InitState::None:
        break;
    }
}

// Asks the parts themselves rather than the init state. It cannot be true before the last init
// state, since the effect manager does not exist until then. The const_cast is there because Map()
// is not a const method, though it only looks the map up.
bool BattleStage::IsReady() const {
    const BattleMap* m = const_cast<BattleStage*>(this)->Map();
    return m != nullptr && m->IsReady() && actorMgr_ && actorMgr_->IsReady() && camMgr_ &&
           camMgr_->IsReady() && speEftMgr_ && speEftMgr_->IsReady() && confMgr_ && confMgr_->IsReady() &&
           renderMgr_ && renderMgr_->IsReady();
}

float BattleStage::LoadingPercent() const {
    // The weights of the battle state's loading bar (BATTLE_MAP, ACTOR_MGR, CAM_MGR, SPE_EFT_MGR,
    // BATTLE_CONF_MGR, BATTLE_RENDER_MGR): 45 in all.
    float p = 0;
    const BattleMap* m = const_cast<BattleStage*>(this)->Map();
    // A part adds its whole weight at once when ready, with no partial progress. In loading order
    // the sum goes 30, 30.5, 31.5, 41.5, 44 and 45, so the bar stands still while the map loads.
    if (m != nullptr && m->IsReady()) p += 30.0f;
    if (actorMgr_ && actorMgr_->IsReady()) p += 10.0f;
    if (camMgr_ && camMgr_->IsReady()) p += 2.5f;
    if (speEftMgr_ && speEftMgr_->IsReady()) p += 1.0f;
    if (confMgr_ && confMgr_->IsReady()) p += 0.5f;
    if (renderMgr_ && renderMgr_->IsReady()) p += 1.0f;
    return p < 45.0f ? p : 45.0f;
}

bool BattleStage::IsPlaying() const {
    // Relies on the numeric order of the tutorial steps: all from STEP_2_RESET_CAM on count as
    // playing, STEP_9_OVER included. A new step must be numbered with this comparison in mind.
    if (curState == State::Tutorial) return curTutorialState > TutorialState::STEP_1_TRAINING_GROUND;
    if (curState == State::Normal) return curNormalState == NormalState::Regular;
    return false;
}

bool BattleStage::IsStartCountDown() const {
    return curState == State::Normal && curNormalState == NormalState::StartCountDown;
}

// Looked up anew on each call because the scene manager owns the map. The result is null before
// the map is set and after OnDestroy clears it, so do not keep the pointer.
BattleMap* BattleStage::Map() {
    orn::GameMgr* gm = Gm();
    return gm != nullptr ? gm->SceneMgr().GetMap<BattleMap>() : nullptr;
}

BattleActorMgr* BattleStage::ActorMgr() {
    return actorMgr_ ? actorMgr_->Real() : nullptr;
}

orn::RenderMgr* BattleStage::RenderMgr() {
    orn::GameMgr* gm = Gm();
    return gm != nullptr ? &gm->SceneMgr().RenderMgr() : nullptr;
}

const eng::AnimationCurve* BattleStage::DeadBlurCurve() {
    return confMgr_ ? confMgr_->DeadBlurCurve() : nullptr;
}

float BattleStage::CurMatchTime() const {
    // Both values are on the match clock's scale: a clock at 12.5 with a stamp of 10 gives 2.5.
    // The result is negative while the stamp lies ahead of the clock.
    return (clock ? clock->CurrentTime : 0.0f) - startTimeStamp;
}

float BattleStage::ShowTime() const {
    // Match time also covers the start animation and the count-down, so both are added to the
    // length. With lengths of 120, 3 and 4, time 2 gives 125, time 7 gives 120 as regular play
    // begins, and from 127 on the result is held at 0.
    const float left = MatchLength() + StartAnimDuration() + StartCountDownDuration() - CurMatchTime();
    return left > 0 ? left : 0.0f;
}

// Read every frame, so not logged here: a value out of bounds counts as none (the count-down frame warns of
// the one it is given).
float BattleStage::StartAnimDuration() {
    auto conf = KVConfTable::Conf();
    const double v = conf ? conf->battle_conf.start_animation_duration : 0.0;
    // An out-of-range value becomes 0, not the nearest bound. ShowTime adds this result, so such a
    // value also shortens the time it shows.
    return static_cast<float>(orn::InBounds(v, 0, BattleStartCountDownTxtEvent::MAX_DURATION).value_or(0.0));
}

float BattleStage::StartCountDownDuration() {
    auto conf = KVConfTable::Conf();
    const double v = conf ? conf->battle_conf.start_countdown_duration : 0.0;
    return static_cast<float>(orn::InBounds(v, 0, BattleStartCountDownTxtEvent::MAX_DURATION).value_or(0.0));
}

float BattleStage::MatchLength() {
    BattleModel* m = BattleHelper::Model();
    // With no model the length is 0, and ShowTime then counts down just the animation and
    // count-down durations.
    return m != nullptr ? m->MatchTime : 0.0f;
}

} // namespace skarn
