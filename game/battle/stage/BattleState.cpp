/*
 * Runs one match from loading screen to teardown as a state machine polled once per frame.
 * EnterBattle preloads the state behind the loading view and then activates it; OnStart arms a
 * short timer, and from then on Update polls the part being loaded and moves on through
 * SwitchSubState, which builds the next part. The parts belong to the game manager, so this class
 * keeps weak references or looks them up again on each use and copes with null. Snapshots that
 * come in early are parked and replayed on entering Normal. OnEnd undoes the set-up, with handlers
 * removed before the objects they serve.
 */
#include "game/battle/stage/BattleState.h"

#include <any>
#include <cmath>
#include <utility>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/sound/MultiSoundPlayer.h"
#include "framework/core/sound/SoundMgr.h"
#include "framework/core/sound/SoundPlayerHelper.h"
#include "framework/core/time/Clock.h"
#include "framework/res/metadata/MetadataService.h"
#include "framework/ui/actors/ParticleSystemHelper.h"
#include "framework/ui/screens/BlockScreen.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "framework/ui/text/StringHelper.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/cameras/BattleCameraMgr.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleLoadingLists.h"
#include "game/battle/flow/BattleMapData.h"
#include "game/battle/flow/BattleMatchModel.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/BattleNetworkController.h"
#include "game/battle/flow/BattleScreenSeams.h"
#include "game/battle/stage/BattleStage.h"
#include "game/battle/stage/BattleStateFactory.h"
#include "game/battle/physics/phxBody.h"
#include "game/battle/render/BattleParticleRendererController.h"
#include "game/services/DebugStatsService.h"
#include "game/services/ObjectPoolService.h"
#include "game/tutorial/TutorialController.h"
#include "game/ui/CommonDialog.h"
#include "game/ui/MatchLoading.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/math/Mathf.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/time/Time.h"

namespace skarn {

namespace {

using seams::Gm;

// Does nothing when no collector is supplied. The state calls it at preload, at start, and as the
// last step of OnEnd, when the stage, views and pools have been let go.
void GC() {
    if (IGarbageCollector* gc = seams::GarbageCollector()) gc->GC();
}

// The HUD view comes from the screens' library, which sits above the flow.
void AddBattleView(orn::GameMgr& gm) {
    // The factory slot may be empty, which counts the same as a factory that returns null. With no
    // view registered, WaitBattleUIReady has nothing to become ready, so the load ends in the
    // stall dialog instead of reaching Normal.
    const auto& make = seams::BattleScreens().MakeBattleView;
    std::unique_ptr<IBattleView> view = make ? make() : nullptr;
    if (view == nullptr) {
        orn::Logger::LogError("no battle view");
        return;
    }
    gm.AddView(std::move(view));
}

} // namespace

// Names for the log lines on switches and stalls. The switch has no default label, so a compiler
// can warn when a new sub-state is left out here.
const char* ToString(BattleState::SubState s) {
    switch (s) {
    case BattleState::SubState::None:
        return "None";
    case BattleState::SubState::WaitObjPoolMgrReady:
        return "WaitObjPoolMgrReady";
    case BattleState::SubState::WaitAFXReady:
        return "WaitAFXReady";
    case BattleState::SubState::WaitStageReady:
        return "WaitStageReady";
    case BattleState::SubState::WaitBattleUIReady:
        return "WaitBattleUIReady";
    case BattleState::SubState::Normal:
        return "Normal";
    }
    // Reached only by a value cast from outside the enumerators.
    return "?";
}

BattleState::BattleState() = default;

// OnEnd cancels the timer as well; this covers a state destroyed while the start delay is still
// running.
BattleState::~BattleState() {
    orn::CoroutineMgr::ClearTimeout(startTimer_);
}

// Works on the state already registered with the game manager and creates none. The preload answer
// comes in a later callback, so the manager is looked up again there instead of being captured.
void BattleState::EnterBattle() {
    orn::GameMgr* gm = Gm();
    BattleState* st = gm != nullptr ? gm->GetState<BattleState>() : nullptr;
    if (st == nullptr) {
        orn::Logger::LogError("preload battle state failded");
        return;
    }
    st->Preload([](orn::State* s, bool ok) {
        orn::GameMgr* g = Gm();
        if (!ok || s == nullptr || g == nullptr) {
            orn::Logger::LogError("preload battle state failded");
            return;
        }
        g->SetActiveState(s->ID());
    });
}

// Defers its work, then polls until the loading view is ready and reports success through the
// handler, so the new state is not activated before the loading screen can cover the change. An
// existing loading view is reused rather than added twice.
void BattleState::Preload(const PreloadHandler& handler) {
    GC();
    // Copied because the deferred lambdas run after this call has returned, when the caller's
    // reference may no longer be valid.
    PreloadHandler h = handler;
    eng::Weak<const eng::Tracked> self(this);
    orn::CoroutineMgr::SetImmediately(orn::SafeAction::Wrap<>(this, [this, h, self] {
        orn::GameMgr* gm = Gm();
        if (gm == nullptr) return;
        if (gm->GetView<BattleMatchLoadingView>() == nullptr)
            gm->AddView(std::make_unique<BattleMatchLoadingView>());
        orn::CoroutineMgr::Until(orn::SafeAction::Wrap<>(this,
                                                         [this, h] {
                                                             if (h) h(this, true);
                                                         }),
                                 [self] {
                                     orn::GameMgr* g = Gm();
                                     auto* v = g != nullptr ? g->GetView<BattleMatchLoadingView>() : nullptr;
                                     // A destroyed state also ends the wait; otherwise the poll
                                     // could go on with nobody left to answer. The weak reference
                                     // is tested first, before the view's readiness counts.
                                     return self.Get() == nullptr || (v != nullptr && v->IsReady());
                                 });
    }));
}

// Sets up what must exist before loading begins and leaves the sub-state at None, so Update stays
// idle until the timer fires 100 ms later. Metadata refresh is switched off for the whole match
// and back on in OnEnd.
void BattleState::OnStart() {
    GC();
    orn::State::OnStart();
    orn::GameMgr* gm = Gm();
    if (gm == nullptr) return;
    if (auto* meta = gm->GetService<orn::MetadataService>()) meta->AutoRefresh = false;
    if (auto* block = gm->GetView<orn::BlockScreenView>()) block->UnBlockScreen(true);
    if (BattleMatchLoadingView* loading = matchLoadingView()) loading->StartLoading();
    if (auto* stats = gm->GetService<DebugStatsService>()) {
        drawStatId_ = stats->AddStat(
            orn::SafeAction::Wrap<std::string&>(this, [this](std::string& sb) { DrawStat(sb); }));
        // OnEnd goes by this flag, not by the id, to know whether there is an entry to remove.
        drawStatAdded_ = true;
    }
    gm->AddModel(std::make_unique<BattleMatchModel>());
    // The same instance serves one match after another, so the stall watch is cleared here; this
    // is the only place that allows the restart dialog to open again.
    stallTimer_ = 0;
    stallReported_ = false;
    startTimer_ = orn::CoroutineMgr::SetTimeout(
        orn::SafeAction::Wrap<>(this, [this] { SwitchSubState(SubState::WaitObjPoolMgrReady); }),
        START_DELAY_MS);
}

// Does the entry work of the new sub-state; the conditions for leaving it are in Update. Asking
// for the current sub-state is a no-op, so its work is not repeated and observers hear nothing.
void BattleState::SwitchSubState(SubState st) {
    if (st == subState) return;
    orn::Logger::LogMsg("BattleState--switch substate:{0}", ToString(st));
    // Set before the work below, so code called from there already sees the new sub-state, as does
    // the percent, which depends on it.
    subState = st;
    stallTimer_ = 0;
    orn::GameMgr* gm = Gm();
    switch (st) {
    case SubState::WaitObjPoolMgrReady:
        SetLastLoadingPercent(0);
        // The service must be stored before IntObjPool, which reads it back through this weak
        // reference and returns without registering anything if it is null.
        if (gm != nullptr) objectPoolService = gm->AddService(std::make_unique<ObjectPoolService>(true));
        IntObjPool();
        break;
    case SubState::WaitAFXReady:
        // The player has to be added before RegisterAllAFX looks it up; if none is found, the cues
        // count as loaded.
        if (gm != nullptr)
            gm->SoundMgr().AddSoundPlayer(orn::SoundPlayerHelper::BATTLE_MULTI,
                                          std::make_unique<orn::MultiSoundPlayer>());
        GenerateSoundAFXResList();
        RegisterAllAFX();
        break;
    case SubState::WaitStageReady:
        if (gm != nullptr) gm->SceneMgr().SetStage(std::make_unique<BattleStage>());
        break;
    case SubState::WaitBattleUIReady:
        if (gm != nullptr) AddBattleView(*gm);
        break;
    case SubState::Normal:
    case SubState::None:
        break;
    }
    subStateObservers_.Notify(
        [](const std::exception* e) { orn::Logger::LogException(e, "battle sub-state observer failed"); }, st);
}

std::uint64_t BattleState::AddSubStateObserver(std::function<void(SubState)> observer) {
    return subStateObservers_.Add(std::move(observer));
}

void BattleState::RemoveSubStateObserver(std::uint64_t id) {
    subStateObservers_.Remove(id);
}

// Registers the pools listed for this map, camp and game mode, each with the same callback, which
// passes pooled objects to HandleParticleSys. Without a service, model or map data no pool is
// registered.
void BattleState::IntObjPool() {
    ObjectPoolService* pools = objectPoolService.Get();
    BattleModel* model = BattleHelper::Model();
    if (pools == nullptr || model == nullptr || !model->MapData) return;
    auto cb = orn::SafeAction::Wrap<const std::string&, eng::SceneObject*>(
        this, [this](const std::string& res, eng::SceneObject* go) { HandleParticleSys(res, go); });
    for (const BattlePoolEntry& e :
         BattleLoadingLists::Pools(*model->MapData, model->LocalPlayerCamp(), BattleHelper::GetGameMode()))
        pools->RegisterPool(e.Name, e.Num, e.HideType, cb);
}

void BattleState::HandleParticleSys(const std::string& resName, eng::SceneObject* go) {
    if (orn::GameMgr* gm = Gm())
        if (auto* ctl = gm->GetController<BattleParticleRendererController>())
            ctl->SetParticleRendererOrder(go, resName);
    // Runs even when there is no renderer controller to set the order.
    orn::ParticleSystemHelper::StopParticlesInChildren(go);
}

// The list is kept after loading because OnEnd walks it to unregister the cues. Clearing it first
// means that a match without map data gets an empty list, not the cues of the match before.
void BattleState::GenerateSoundAFXResList() {
    btSndAFXResList.clear();
    BattleModel* model = BattleHelper::Model();
    if (model == nullptr || !model->MapData) return;
    btSndAFXResList = BattleLoadingLists::SoundCues(*model->MapData, BattleHelper::GetGameMode());
}

void BattleState::RegisterAllAFX() {
    // Cleared before registering: an empty list, or one whose cues all fail or are already there, finishes
    // inside the call, and the next Update acts on the flag.
    sndLoaded = false;
    orn::MultiSoundPlayer* p = orn::SoundPlayerHelper::GetBattleSoundPlayer();
    if (p == nullptr) {
        sndLoaded = true;
        return;
    }
    p->Register(btSndAFXResList, orn::SafeAction::Wrap<>(this, [this] { OnLoadSndFinish(); }));
}

// The percent is reported before readiness is tested, so the last rise goes out while the state is
// still loading and ahead of Normal. The sub-state is read once by the switch, which limits a
// frame to one step.
void BattleState::Update() {
    if (subState == SubState::None || subState == SubState::Normal) return;
    const float before = _lastLoadingPercent;
    SetLastLoadingPercent(GetCurrentLoadingPercent());
    switch (subState) {
    case SubState::WaitObjPoolMgrReady:
        if (ObjectPoolService* p = objectPoolService.Get(); p != nullptr && p->IsReady())
            SwitchSubState(SubState::WaitAFXReady);
        break;
    case SubState::WaitAFXReady:
        if (sndLoaded) SwitchSubState(SubState::WaitStageReady);
        break;
    case SubState::WaitStageReady:
        if (BattleStage* s = stage(); s != nullptr && s->IsReady()) {
            // Must come before the next sub-state: ConnectBattleView later subscribes the view to
            // this manager and gives up if there is none.
            CreateOpMgr();
            SwitchSubState(SubState::WaitBattleUIReady);
        }
        break;
    case SubState::WaitBattleUIReady:
        if (IBattleView* v = battleView(); v != nullptr && v->IsReady()) {
            // Input is connected before the switch, so observers told of Normal find the view
            // already listening.
            ConnectBattleView();
            SwitchSubState(SubState::Normal);
            if (pendingSnapshot_) {
                MatchInfoFetchedEvent e(std::move(pendingSnapshot_));
                pendingSnapshot_.reset();
                // The match went on while the snapshot waited: its clock is that much later.
                e.MatchStartTime = pendingStart_;
                // For example, a snapshot with 12 s elapsed that arrived at frame time 100 and is
                // applied at 103.5 is passed on with 15.5 s.
                e.MatchElapsedTime =
                    pendingElapsed_ + static_cast<float>(orn::App::Clock().FrameTimeSec() - pendingSince_);
                if (BattleNetworkController* net = network()) net->SetBattleMsgEnable(true);
                ApplySnapshot(e);
            }
        }
        break;
    case SubState::Normal:
    case SubState::None:
        break;
    }
    if (subState != SubState::Normal && subState != SubState::None) CheckStall(before);
}

// Takes the percent from before this frame's report, so any rise restarts the count. Sub-state
// switches restart it too, which matters for WaitAFXReady, as sound cues add nothing to the
// percent. With frames of 0.5 s, the 120th flat frame brings the timer to 60 and triggers the
// report.
void BattleState::CheckStall(float before) {
    if (_lastLoadingPercent > before) {
        stallTimer_ = 0;
        return;
    }
    stallTimer_ += eng::Time::deltaTime();
    if (stallTimer_ < STALL_SECONDS || stallReported_) return;
    stallReported_ = true;
    orn::Logger::LogError("battle loading stalled:{0}", ToString(subState));
    OpenRestartDialog();
}

void BattleState::OpenRestartDialog() {
    auto data = std::make_shared<CommonDialogData>();
    data->Title = seams::LocString("ID_BATTLE_RESTART_TXT_TITLE");
    data->Content = seams::LocString("ID_BATTLE_RESTART_TXT_MAIN_BODY");
    // The confirm handler captures nothing, so it stays valid even if the state is gone when the
    // button is pressed.
    data->ConfirmButtonData = std::make_shared<CommonDialogData::ButtonData>(
        seams::LocString("ID_BATTLE_RESTART_TXT_BUTTON"),
        [] {
            if (orn::App* app = orn::App::Instance()) app->Restart();
        },
        true, nullptr);
    CommonDialogLogic::Open(std::move(data));
}

// Builds the operation manager on the network context's action queue, or on the state's own queue
// when there is no context. The local player comes from the stage's actors, with BattleHelper as
// fallback. Ownership passes to the scene manager, so only a weak reference and the subscription
// tokens stay here.
void BattleState::CreateOpMgr() {
    orn::GameMgr* gm = Gm();
    BattleStage* s = stage();
    if (gm == nullptr || s == nullptr) return;
    BattleNetworkController* net = network();
    BattleContext* ctx = net != nullptr ? net->Context() : nullptr;
    PlayerComp* local = s->StageActors() != nullptr ? s->StageActors()->LocalPlayer() : nullptr;
    if (local == nullptr) local = BattleHelper::LocalPlayer();
    auto mgr = std::make_unique<BattleOpMgr>(ctx != nullptr ? ctx->localActionQueue : ownQueue_, local);
    BattleOpMgr* raw = mgr.get();
    gm->SceneMgr().SetOperationMgr(std::move(mgr));
    opMgr_ = raw;
    keyDownToken_ = raw->SubscribeKeyDown([](int) {});
    keyUpToken_ =
        raw->SubscribeKeyUp(orn::SafeAction::Wrap<int>(this, [this](int key) { OpMgrOnKeyUp(key); }));
    // Held weakly because the camera manager belongs to the stage and may go before this handler
    // does.
    eng::Weak<BattleCameraMgr> cam(s->CamMgr());
    camCaptureToken_ = raw->SubscribeCaptureInputAction(
        [cam](const std::shared_ptr<orn::InputAction>& a, const BattleOpMgr::MoveParamFn&) {
            if (BattleCameraMgr* c = cam.Get()) c->CaptureInputAction(a);
        });
}

void BattleState::OpMgrOnKeyUp(int key) {
    if (key != 4) return;
    BattleStage* s = stage();
    if (s != nullptr && s->CamMgr() != nullptr) s->CamMgr()->NextCameraAI();
}

// Second half of the input wiring, done once the view is ready. If the manager or the view is
// missing it stops early, and the tutorial step is not recorded either.
void BattleState::ConnectBattleView() {
    BattleOpMgr* op = opMgr_.Get();
    IBattleView* view = battleView();
    if (op == nullptr || view == nullptr) return;
    eng::Weak<IBattleView> v(view);
    viewCaptureToken_ = op->SubscribeCaptureInputAction(
        [v](const std::shared_ptr<orn::InputAction>& a, const BattleOpMgr::MoveParamFn& add) {
            if (IBattleView* bv = v.Get()) bv->CaptureInputAction(a, add);
        });
    if (auto* tutorial = seams::FirstController<TutorialController>()) tutorial->RecordStep("battle_loaded");
}

// Sums the parts that exist so far. The comparisons rely on the numeric order of SubState, so a
// new value must be placed in loading order. The constants in MatchLoadingWeight add up to 100: 45
// for the pools, 10 for the UI and 45 for the other six together.
float BattleState::GetCurrentLoadingPercent() const {
    if (subState == SubState::None) return 0;
    float p = 0;
    if (ObjectPoolService* pools = objectPoolService.Get()) p += static_cast<float>(pools->LoadingPercent());
    if (subState >= SubState::WaitStageReady)
        if (BattleStage* s = stage()) p += s->LoadingPercent();
    if (subState >= SubState::WaitBattleUIReady)
        if (IBattleView* v = battleView()) p += v->LoadingPercent();
    return p;
}

void BattleState::SetLastLoadingPercent(float v) {
    // Written as a negated test so that NaN is refused along with equal and lower values. A drop
    // from 45 to 40 is ignored, and the next report needs more than 45.
    if (!(v > _lastLoadingPercent)) return;
    // Stored before sending, so a listener that calls CheckLoadingPercent from the event does not
    // report the same value again.
    _lastLoadingPercent = v;
    if (BattleNetworkController* net = network()) net->SendLoadingInfo(v);
    if (orn::GameMgr* gm = Gm())
        gm->EventMgr().EmitEvent(
            orn::GeneralEvent(std::string(orn::GameGeneralEvents::MATCH_LOADING_PERCENT), v));
}

void BattleState::OnMatchInfoFetchedEvent(const MatchInfoFetchedEvent& e) {
    // A start time of about zero means the match has not begun; such a message is dropped before
    // it can replace a snapshot already waiting.
    if (eng::Mathf::Approximately(e.MatchStartTime, 0.0f)) {
        orn::Logger::LogError("match not start why refetch?");
        return;
    }
    if (subState != SubState::Normal) {
        // The stage and its actors are not ready yet: the latest snapshot waits for the 100 % report, and
        // battle messages stay gated until then (applied first, they would be rewound by the older snapshot).
        pendingSnapshot_ = e.Message;
        // The times are replaced together with the message, since they are only right for the
        // snapshot they came with.
        pendingStart_ = e.MatchStartTime;
        pendingElapsed_ = e.MatchElapsedTime;
        pendingSince_ = orn::App::Clock().FrameTimeSec();
        if (BattleNetworkController* net = network()) net->SetBattleMsgEnable(false);
        return;
    }
    ApplySnapshot(e);
}

// The one path for both direct and parked snapshots. The stage takes it before the view, so the
// view is updated against a stage that has already handled it.
void BattleState::ApplySnapshot(const MatchInfoFetchedEvent& e) {
    if (BattleStage* s = stage()) s->OnMatchInfoFetchedEvent(e);
    if (IBattleView* v = battleView()) v->OnMatchInfoFetchedEvent(e);
}

// Teardown, where the order counts. The timer goes first so that it cannot start a new load, and
// observers hear of None while the stage and views are still registered. If the match ends before
// the timer fires, the sub-state is None already and they are not notified.
void BattleState::OnEnd() {
    orn::State::OnEnd();
    orn::GameMgr* gm = Gm();
    if (gm != nullptr)
        if (auto* meta = gm->GetService<orn::MetadataService>()) meta->AutoRefresh = true;
    orn::CoroutineMgr::ClearTimeout(startTimer_);
    SwitchSubState(SubState::None);
    pendingSnapshot_.reset();
    // Cues are unregistered while the player can still be looked up; the next statement removes
    // it.
    if (orn::MultiSoundPlayer* p = orn::SoundPlayerHelper::GetBattleSoundPlayer())
        for (const std::string& name : btSndAFXResList)
            p->UnRegister(name);
    if (gm != nullptr) gm->SoundMgr().RemoveSoundPlayer(orn::SoundPlayerHelper::BATTLE_MULTI);
    _lastLoadingPercent = 0;
    if (gm == nullptr) return;
    // The camera is not part of the stage and stays after it, so the local offset and rotation
    // left by the match are cleared.
    if (eng::Camera* cam = gm->SceneMgr().Camera().EngineCamera()) {
        cam->transform()->SetLocalPosition({0, 0, 0});
        cam->transform()->SetLocalRotation(eng::Quaternion::identity());
    }
    // The tokens are valid only for this manager, so they are handed back before the scene manager
    // lets go of it, and before the view and stage that the handlers reach are removed.
    if (BattleOpMgr* op = opMgr_.Get()) {
        op->UnsubscribeKeyDown(keyDownToken_);
        op->UnsubscribeKeyUp(keyUpToken_);
        op->UnsubscribeCaptureInputAction(viewCaptureToken_);
        op->UnsubscribeCaptureInputAction(camCaptureToken_);
        gm->SceneMgr().SetOperationMgr(nullptr);
    }
    opMgr_ = nullptr;
    gm->RemoveView<IBattleView>();
    gm->RemoveView<BattleMatchLoadingView>();
    gm->SceneMgr().SetStage(nullptr);
    if (ObjectPoolService* pools = objectPoolService.Get()) gm->RemoveService(pools);
    objectPoolService = nullptr;
    gm->RemoveModel<BattleMatchModel>();
    if (drawStatAdded_)
        if (auto* stats = gm->GetService<DebugStatsService>()) stats->RemoveStat(drawStatId_);
    drawStatAdded_ = false;
    GC();
}

// Appends one line about the local player's body during Normal and otherwise leaves the text
// untouched. The third position component is printed as ALT.
void BattleState::DrawStat(std::string& sb) const {
    if (subState != SubState::Normal) return;
    BattleStage* s = stage();
    PlayerComp* local =
        s != nullptr && s->StageActors() != nullptr ? s->StageActors()->LocalPlayer() : nullptr;
    if (local == nullptr) return;
    EntityComp* ent = local->entityComp();
    phxBody* body = ent != nullptr ? ent->Body() : nullptr;
    if (body == nullptr) return;
    const phxVect3 v = body->Velocity3D();
    const phxVect3 p = body->Position();
    const phxVect3 f = body->Forward3D();
    // Heading in radians, counted from the x axis: a forward vector of (0, 1) prints as 1.57, and
    // (-1, 0) as 3.14.
    const float r = std::atan2(f.y, f.x);
    sb += orn::StringHelper::Format("Player V:[{0:F2},{1:F2}] P:[{2:F2},{3:F2}] ALT:{4:F5} R:{5:F2}", v.x,
                                    v.y, p.x, p.y, p.z, r);
    sb += "\n";
}

// Looked up on each call instead of being cached, so it turns null as soon as OnEnd removes the
// view. The accessors below work the same way.
IBattleView* BattleState::battleView() const {
    orn::GameMgr* gm = Gm();
    return gm != nullptr ? gm->GetView<IBattleView>() : nullptr;
}

BattleMatchLoadingView* BattleState::matchLoadingView() const {
    orn::GameMgr* gm = Gm();
    return gm != nullptr ? gm->GetView<BattleMatchLoadingView>() : nullptr;
}

BattleStage* BattleState::stage() const {
    orn::GameMgr* gm = Gm();
    return gm != nullptr ? gm->SceneMgr().GetStage<BattleStage>() : nullptr;
}

// Found by its registered name, so the cast is what checks the type; a controller of another type
// under that name gives null, like a missing one.
BattleNetworkController* BattleState::network() const {
    orn::GameMgr* gm = Gm();
    return gm != nullptr
               ? dynamic_cast<BattleNetworkController*>(gm->GetController("BattleNetworkController"))
               : nullptr;
}

} // namespace skarn

namespace skarn {

// The caller owns the result, which stays idle until it is started, and receives it as the base
// type without needing the class definition.
std::unique_ptr<orn::State> MakeBattleState() {
    return std::make_unique<BattleState>();
}

} // namespace skarn
