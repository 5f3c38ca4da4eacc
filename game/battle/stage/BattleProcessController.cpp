/*
 * Drives a match from its announcement, or a re-entry at log-in, through stage connection, match
 * log-in and loading to the result screen. Events and stage callbacks move it forward, while
 * boolean flags record which kind of connection is under way: a first log-in, a re-entry into a
 * running match, or a resume after a drop. Those flags decide what a log-in, a log-out or a full
 * loading bar means, so the order in which they are set and cleared matters. A message gate stays
 * closed while the local match is stale and opens again once a snapshot arrives. The end is
 * reached by collecting signals in any order, and a guard lets the battle be left once per match.
 */
#include "game/battle/stage/BattleProcessController.h"

#include <any>
#include <cmath>
#include <utility>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEvents.h"
#include "framework/core/scene/GameCamera.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleMapData.h"
#include "game/battle/flow/BattleMessageController.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/BattleNetworkController.h"
#include "game/battle/flow/BattleStageReconnController.h"
#include "game/battle/stage/BattleState.h"
#include "game/battle/map/GridInfo.h"
#include "game/battle/map/NetOptimizeHelper.h"
#include "game/battle/map/TileHelper.h"
#include "game/battle/render/BlurEffect.h"
#include "game/data/HomeStoreSeams.h"
#include "game/render/GlobalRenderMgr.h"
#include "game/rooms/CounterpartTableModel.h"
#include "game/rooms/RoomController.h"
#include "game/social/user/UserModel.h"
#include "game/tutorial/TutorialController.h"
#include "game/ui/CommonDialog.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/render/RenderTexture.h"
#include "platform/engine/render/Shader.h"
#include "platform/engine/scene/Layers.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/ui/Texture2D.h"
#include "protocol/login.pb.h"
#include "protocol/match_room.pb.h"
#include "protocol/stage_setup.pb.h"

namespace skarn {
namespace {

using GGE = orn::GameGeneralEvents;
using orn::Logger;

constexpr const char* BATTLE_STAGE = "battle";
constexpr const char* MATCH_RESULT_STATE = "MatchResultState";
constexpr float PERCENT_EPS = 0.001f;

using seams::Gm;

// A key that is not listed counts as unfinished, and the first entry with the key decides.
bool FinishedIn(const proto::AuthUserLoginResult& data, const std::string& key) {
    for (const auto& e : data.tutorial())
        if (e.key() == key) return e.value();
    return false;
}

bool IsFull(float percent) {
    return std::fabs(percent - 100.0f) < PERCENT_EPS;
}

// A mode that is not listed here never leaves through the three end signals in CheckEndExit; it
// can leave only through `matchRtAndRd`.
bool EndsByThreeSignals(const std::string& mode) {
    return mode == "game_mode_base" || mode == "game_mode_gem" || mode == "game_mode_football" ||
           mode == "game_mode_tutorial" || mode == "game_mode_turf";
}

void OpenOneButtonDialog(const char* title, const char* body, const char* button,
                         std::function<void()> action) {
    auto data = std::make_shared<CommonDialogData>();
    data->Title = seams::LocString(title);
    data->Content = seams::LocString(body);
    data->ConfirmButtonData = std::make_shared<CommonDialogData::ButtonData>(
        seams::LocString(button), std::move(action), true, nullptr);
    CommonDialogLogic::Open(std::move(data));
}

} // namespace

BattleProcessController::BattleProcessController() : handlers_(&seams::GameBus) {}

// Covers a controller destroyed without OnDestroy; after OnDestroy this finds nothing registered
// and returns.
BattleProcessController::~BattleProcessController() {
    UnregisterHandlers();
}

void BattleProcessController::OnStart() {
    ClearEndFlags();
    RegisterHandlers();
}

// The timer goes first, so a pending log-in timeout cannot fire on a controller that is shutting
// down. The stage's listeners are removed here, but the stage itself is not disconnected;
// StopStage does that.
void BattleProcessController::OnDestroy() {
    StopMatchLoginTimer();
    ClearEndFlags();
    UnregisterHandlers();
    if (StageService* s = listenedStage_.Get()) {
        s->RemoveListener(loginId_);
        s->RemoveListener(logoutId_);
    }
    listenedStage_ = nullptr;
}

void BattleProcessController::RegisterHandlers() {
    // Both tests come before the animation listener is registered, so that listener and the bus
    // handlers are registered together or not at all, and a second call adds nothing.
    if (handlers_ || seams::GameBus() == nullptr) return;
    if (!battleEndTxtAnimListener)
        battleEndTxtAnimListener =
            std::make_shared<orn::AnimationEventListener>(this, "OnBattleEndTxtAnimEnd");
    orn::AnimationEventDispatcher::Instance().Register(orn::AnimationEvents::BATTLE_END_ANIM_END,
                                                       battleEndTxtAnimListener);
    using H = orn::EventMgr::EventHandler;
    using Self = BattleProcessController;
    handlers_.Register({{GGE::MATCH_ACTIVATED, H(this, &Self::OnMatchActivated)},
                        {GGE::MATCH_LOGIN, H(this, &Self::OnMatchLogin)},
                        {GGE::MATCH_RESOLVED, H(this, &Self::OnMatchResolved)},
                        {GGE::MATCH_STAT_RT, H(this, &Self::OnMatchStatRt)},
                        {GGE::MATCH_RT_AND_RD, H(this, &Self::OnMatchRtAndRd)},
                        {MatchInfoFetchedEvent::NAME, H(this, &Self::OnMatchInfoFetchedEvent)},
                        {GGE::MATCH_LOADING_PERCENT, H(this, &Self::OnMatchLoadingPercent)},
                        {GGE::ENTER_TUTORIAL, H(this, &Self::OnClickToEnterTutorial)}});
}

// The animation listener object is kept afterwards, so a later RegisterHandlers reuses it instead
// of building another.
void BattleProcessController::UnregisterHandlers() {
    if (!handlers_) return;
    if (battleEndTxtAnimListener)
        orn::AnimationEventDispatcher::Instance().UnRegister(orn::AnimationEvents::BATTLE_END_ANIM_END,
                                                             battleEndTxtAnimListener);
    handlers_.Unregister();
}

// ---- look-ups ----

BattleModel* BattleProcessController::Model() {
    // Looked up afresh on each call, as in the look-ups below, and null without a game manager.
    // Callers test the result each time rather than keep a pointer.
    orn::GameMgr* gm = Gm();
    return gm != nullptr ? gm->GetModel<BattleModel>() : nullptr;
}

BattleNetworkController* BattleProcessController::Network() {
    orn::GameMgr* gm = Gm();
    return gm != nullptr ? gm->GetController<BattleNetworkController>() : nullptr;
}

StageService* BattleProcessController::Stage() {
    orn::GameMgr* gm = Gm();
    return gm != nullptr ? gm->GetService<StageService>() : nullptr;
}

BattleStageReconnController* BattleProcessController::Overlay() {
    orn::GameMgr* gm = Gm();
    return gm != nullptr ? gm->GetController<BattleStageReconnController>() : nullptr;
}

BattleState* BattleProcessController::ActiveBattleState() {
    orn::GameMgr* gm = Gm();
    if (gm == nullptr) return nullptr;
    // Null when some other state is active, so callers also use this as the test for whether the
    // battle is the running state.
    return dynamic_cast<BattleState*>(&gm->GetActiveState());
}

TutorialController* BattleProcessController::tutorialController() const {
    orn::GameMgr* gm = Gm();
    return gm != nullptr ? gm->GetController<TutorialController>() : nullptr;
}

skarn::CounterpartTableModel* BattleProcessController::CounterpartTableModel() const {
    orn::GameMgr* gm = Gm();
    return gm != nullptr ? gm->GetModel<skarn::CounterpartTableModel>() : nullptr;
}

std::string BattleProcessController::MatchId() const {
    BattleModel* m = Model();
    return m != nullptr && m->MatchInfo ? m->MatchInfo->matchid() : std::string();
}

// ---- called by other parts ----

bool BattleProcessController::GetIfNeedReconn(const proto::AuthUserLoginResult& loginData) const {
    // Log-in leads back into a battle in two cases: the server reports a running match, or the
    // player has finished "fte_avatar" but not "fte_battle". With neither tutorial finished and no
    // match the answer is false.
    if (loginData.has_match() && loginData.match().has_match()) return true;
    return FinishedIn(loginData, "fte_avatar") && !FinishedIn(loginData, "fte_battle");
}

bool BattleProcessController::IsTutorialMatch() const {
    BattleModel* m = Model();
    return m != nullptr && m->MapData != nullptr && m->MapData->IsTutorial();
}

// Resets the end guards before connecting; without that, a second match would find `battleLeft_`
// still set from the first and ExitBattle would refuse to leave it.
void BattleProcessController::PrepareBattleAndStart() {
    if (Model() == nullptr) return;
    matchEnded_ = battleLeft_ = false; // a new match (announced, or re-entered at log-in)
    ConnectStage();
}

// Re-enters a match found in the log-in data. The table model is filled from the part of the
// status that fits the match type: the room for "room", the group for "rank" and "quick", nothing
// more for "practice".
void BattleProcessController::HandleReconnectBattle(const proto::MatchStatus& matchStatus) {
    const std::string type = matchStatus.match().matchtype();
    skarn::CounterpartTableModel* table = CounterpartTableModel();
    if (table != nullptr) table->SetMatchType(type);
    if (type == "room") {
        if (table != nullptr) {
            table->SetCurrentTID(matchStatus.room().rid());
            table->UpdateTableByRoomInfo(matchStatus.room());
        }
    } else if (type == "rank" || type == "quick") {
        if (table != nullptr) table->UpdateTableByMatchGroupInfo(matchStatus.group());
    } else if (type == "practice") {
        Logger::LogMsg("enter practice battle");
    } else {
        Logger::LogError("wrong game mode in login data");
        if (orn::GameMgr* gm = Gm()) {
            if (IHomeEntry* home = seams::HomeEntry()) home->EnterHome();
        }
        // An unknown type stops before the gate, the re-entry flags or the match info are touched,
        // so no connection is started.
        return;
    }
    // The three settings work together. `Reconnected_` makes OnMatchLogin leave the gate closed,
    // and `awaitingReentrySnapshot_` makes OnMatchLoadingPercent ask for the snapshot at 100 %,
    // whose arrival opens the gate.
    SetGate(false);
    Reconnected_ = true;
    awaitingReentrySnapshot_ = true;
    ++reentriesHandled_;
    // Must come before the start, since ConnectStage takes the match id and stage address from the
    // model.
    if (BattleModel* m = Model()) m->UpdateMatchInfo(matchStatus.match());
    PrepareBattleAndStart();
}

// Finds out after an interruption whether the match still runs. With the battle fully loaded it
// asks at once; otherwise `ResumingdLoading` makes OnMatchLoadingPercent call this again at 100 %.
// A match known to be over is left alone, because its end is already being handled.
void BattleProcessController::HandleResumeBattle() {
    if (matchEnded_) {
        Logger::LogMsg("match over: nothing to resume");
        return;
    }
    SetGate(false);
    BattleState* st = ActiveBattleState();
    if (st == nullptr) return;
    // The deferred call at 100 % finishes the same return.
    if (!ResumingdLoading) ++resumesHandled_;
    if (IsFull(st->GetCurrentLoadingPercent())) {
        GetMatchRt();
        return;
    }
    ResumingdLoading = true;
}

// ---- stage connection ----

void BattleProcessController::OnMatchActivated(const orn::Event&) {
    PrepareBattleAndStart();
}

// Connects to the stage with the address and match id from the battle model and the token from the
// user model. Without a token it still connects, passing an empty one.
void BattleProcessController::ConnectStage() {
    BattleModel* m = Model();
    StageService* stage = Stage();
    if (m == nullptr || stage == nullptr) {
        Logger::LogError("connect stage: no battle model or stage service");
        return;
    }
    // An empty id is never taken for a repeat, and a stage that has logged out may be connected
    // again with the same id.
    const std::string matchId = MatchId();
    // A repeated announcement of the match already connected would log in twice.
    if (!matchId.empty() && matchId == stageMatchId_ && listenedStage_.Get() == stage &&
        stage->StatusCode() != StageService::ST_LOGGED_OUT) {
        Logger::LogWarning("match already connecting: {0}", matchId);
        return;
    }
    std::string addr = m->MatchInfo ? m->MatchInfo->stageaddr() : std::string();
    if (orn::GameMgr* gm = Gm()) {
        if (auto* login = dynamic_cast<ILoginStateView*>(gm->GetState(ILoginStateView::STATE_ID))) {
            const std::string& over = login->Server().stageurl;
            if (!over.empty()) {
                // An unauthenticated override of every match's address is for development only.
                if (orn::App::Conf().IsDev())
                    addr = over;
                else
                    Logger::LogWarning("stageurl ignored outside development");
            }
        }
    }
    std::string token;
    if (orn::GameMgr* gm = Gm()) {
        if (auto* user = gm->GetModel<UserModel>(); user != nullptr && user->StageToken)
            token = *user->StageToken;
    }
    // Listeners are added only when the service differs from the one listened to; adding them on
    // each connect would run OnStageLogin several times per log-in. StopStage clears
    // `listenedStage_`, so the next match adds them again.
    if (listenedStage_.Get() != stage) {
        if (StageService* old = listenedStage_.Get()) {
            old->RemoveListener(loginId_);
            old->RemoveListener(logoutId_);
        }
        loginId_ = stage->AddLoggedInListener(
            orn::SafeAction::Wrap<StageService&>(this, [this](StageService& s) { OnStageLogin(s); }));
        logoutId_ = stage->AddLoggedOutListener(
            orn::SafeAction::Wrap<StageService&>(this, [this](StageService& s) { OnStageLogout(s); }));
        listenedStage_ = stage;
    }
    // Remembered so that the next call can recognise a repeat; StopStage clears it.
    stageMatchId_ = matchId;
    stage->Connect(addr, token, matchId);
}

void BattleProcessController::OnStageLogin(StageService& service) {
    // The router is registered before the match log-in is sent, so the answer has somewhere to go.
    if (BattleNetworkController* net = Network()) net->RegisterRouter("stage", &service.Router());
    // A resumed connection already has its set-up, so it tells the server to skip it. A re-entry
    // at log-in sets neither flag and therefore gets the full set-up like a new match.
    const bool skipInit = Resuming_ || ResumingdLoading;
    if (!skipInit) waitingFirstConnectedToMatch = true;
    if (BattleNetworkController* net = Network()) net->SendMatchLogin(skipInit);
    // Stops a timer left from an earlier log-in; overwriting its handle would leave it running,
    // free to drop the new connection.
    StopMatchLoginTimer();
    // A stage that never answers the match log-in is lost like a dropped one.
    matchLoginTimer_ = orn::CoroutineMgr::SetTimeout(orn::SafeAction::Wrap<>(this, [this] {
                                                         // The handle is cleared first because the timer has
                                                         // fired; StopMatchLoginTimer then finds nothing to
                                                         // cancel.
                                                         matchLoginTimer_ = {};
                                                         if (StageService* s = listenedStage_.Get())
                                                             s->Lose("match log-in timed out");
                                                     }),
                                                     matchLoginTimeoutMs_);
}

void BattleProcessController::StopMatchLoginTimer() {
    if (matchLoginTimer_) {
        orn::CoroutineMgr::ClearTimeout(matchLoginTimer_);
        matchLoginTimer_ = {};
    }
}

// The order of the tests is the policy. A drop before the first match log-in is answered ends in
// the restart dialog, since there is no match to return to. A forced disconnect is ignored. A drop
// during a resume asks over HTTP whether the match is over, and any other drop starts a resume.
void BattleProcessController::OnStageLogout(StageService& service) {
    StopMatchLoginTimer();
    if (waitingFirstConnectedToMatch) {
        HandleNetErr();
        return;
    }
    if (service.ForceDisconnect()) return;
    if (Resuming_) {
        Logger::LogMsg("post match stat");
        // Cleared before asking, so that the answer decides: ResumeStageService sets it again if
        // the match still runs.
        Resuming_ = false;
        GetMatchRt();
        return;
    }
    Logger::LogMsg("log out and resume stage service.");
    ResumeStageService();
}

void BattleProcessController::ResumeStageService() {
    // `ResumingNum_` counts attempts since ClearReFlags last ran, which a match log-in does. A
    // connection that keeps dropping before that point runs into the limit and the restart dialog
    // instead of retrying without end.
    if (ResumingNum_ >= MAX_RESUMED) {
        HandleNetErr();
        return;
    }
    // Outside the battle state there is no picture to cover and no snapshot to restore, so only
    // the connection is resumed.
    if (ActiveBattleState() != nullptr) {
        if (BattleStageReconnController* o = Overlay()) o->Show();
        Resuming_ = true;
        // Live updates of the new connection wait for the snapshot: they would land on a stale match.
        SetGate(false);
    }
    ++ResumingNum_;
    if (StageService* s = Stage()) s->Resume();
}

// Asks the server over HTTP whether the match is over. The callback deals with a failed request
// only; the verdict is handled in OnMatchStatRt.
void BattleProcessController::GetMatchRt() {
    if (BattleStageReconnController* o = Overlay()) o->Show();
    BattleNetworkController* net = Network();
    if (net == nullptr) {
        HandleNetErr();
        return;
    }
    net->PostMatchStat(MatchId(), orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
                                      this, [this](orn::HttpRequest&, orn::HttpResponse& rsp) {
                                          if (!rsp.OK()) HandleNetErr();
                                      }));
}

void BattleProcessController::OnMatchStatRt(const orn::Event& e) {
    const auto* ge = dynamic_cast<const orn::GeneralEvent*>(&e);
    const bool* over = ge != nullptr ? std::any_cast<bool>(&ge->body) : nullptr;
    // A missing or mistyped body counts as "not over": trying to resume is the choice that does
    // not throw away a running match.
    if (over == nullptr || !*over) {
        ResumeStageService();
        return;
    }
    if (BattleStageReconnController* o = Overlay()) o->Hide();
    // Set before the stage is stopped, so a HandleResumeBattle that comes later returns at once.
    matchEnded_ = true;
    StopStage();
    BattleNetworkController* net = Network();
    if (net == nullptr) {
        HandleNetErr();
        return;
    }
    net->PostMatchRtAndRd(MatchId(), orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
                                         this, [this](orn::HttpRequest&, orn::HttpResponse& rsp) {
                                             if (!rsp.OK()) HandleNetErr();
                                         }));
}

void BattleProcessController::OnMatchRtAndRd(const orn::Event&) {
    // The match ended while the player was cut off, so the end animation's signal is not waited
    // for: `matchRtAndRd` alone lets CheckEndExit leave.
    ClearReFlags();
    matchRtAndRd = true;
    CheckEndExit();
}

// The listeners are removed before Disconnect; otherwise the log-out it causes could reach
// OnStageLogout and start a resume of a match that is over. The model keeps its match info, so
// MatchId still works for the result requests that follow.
void BattleProcessController::StopStage() {
    StopMatchLoginTimer();
    if (StageService* s = listenedStage_.Get()) {
        s->RemoveListener(loginId_);
        s->RemoveListener(logoutId_);
    }
    listenedStage_ = nullptr;
    stageMatchId_.clear();
    if (StageService* s = Stage()) s->Disconnect();
}

// ---- match log-in and snapshot ----

void BattleProcessController::OnMatchLogin(const orn::Event& e) {
    // The answer has come, so the timeout must not drop the connection. What follows depends on
    // the flags: a resume only fetches the snapshot, a resume during loading lets the loading go
    // on, and otherwise the body is the full set-up from which the battle is built.
    StopMatchLoginTimer();
    if (BattleStageReconnController* o = Overlay()) o->Hide();
    if (Resuming_) {
        // The gate stays closed here; OnMatchInfoFetchedEvent opens it once the snapshot is in.
        if (BattleNetworkController* net = Network()) net->SendFetchMatchInfo();
        ClearReFlags();
        return;
    }
    if (ResumingdLoading) {
        ClearReFlags();
        return;
    }
    const auto* ge = dynamic_cast<const orn::GeneralEvent*>(&e);
    const auto* body =
        ge != nullptr ? std::any_cast<std::shared_ptr<const proto::SCBattleMatchLogin>>(&ge->body) : nullptr;
    const proto::SCBattleMatchLogin* msg = body != nullptr ? body->get() : nullptr;
    BattleModel* model = Model();
    if (msg == nullptr || model == nullptr) {
        Logger::LogError("match login without a set-up");
        // Flags are cleared before the dialog, so a log-out that follows is not taken for a first
        // connection still waiting.
        ClearReFlags();
        HandleNetErr();
        return;
    }
    BattleNetworkController* net = Network();
    // In a new match there is nothing stale, so messages may flow from the start. On a re-entry
    // they would arrive before the snapshot, so the gate stays closed.
    if (!Reconnected_ && net != nullptr) SetGate(true);
    // The old match's data is cleared before the new set-up is written into the model; resetting
    // later would wipe the values stored below.
    model->Reset();
    if (net != nullptr) net->ResetContext();
    const proto::BattleMatchInfo& info = msg->matchinfo();
    NetOptimizeHelper::SetGridInfo(GridInfo(info.grid()));
    NetOptimizeHelper::SetMapId(info.mapid());
    auto data = BattleMapData::Deserialize(info);
    if (data == nullptr) {
        // A set-up the data core refuses never reaches the battle state.
        Logger::LogError("match setup refused: {0}", info.mapid());
        // The gate may have been opened above, so it is closed again: no messages should come in
        // for a match that could not be built.
        SetGate(false);
        ClearReFlags();
        HandleNetErr();
        return;
    }
    model->MatchTime = data->gameModeParams.duration;
    model->UpdateLocalPlayerId(msg->playerid());
    model->UpdateMapData(data);
    TileHelper::SetStaticParamsBy(info.mapid());
    // Saved because ClearReFlags resets `Reconnected_`. On a re-entry the wait for the snapshot is
    // thereby set again, while a new match clears one left over from before.
    const bool reentry = Reconnected_;
    ClearReFlags();
    awaitingReentrySnapshot_ = reentry;
    orn::GameMgr* gm = Gm();
    auto* rooms = gm != nullptr ? gm->GetController<RoomController>() : nullptr;
    // With a room controller the battle state is entered from its callback, so the room side
    // decides when; without one it is entered directly.
    if (rooms != nullptr)
        rooms->EnterBattle([] { BattleState::EnterBattle(); });
    else
        BattleState::EnterBattle();
}

void BattleProcessController::OnMatchInfoFetchedEvent(const orn::Event& e) {
    const auto* fetched = dynamic_cast<const MatchInfoFetchedEvent*>(&e);
    if (fetched == nullptr) return;
    // A snapshot that arrives early also fulfils the re-entry's request, so reaching 100 % does
    // not ask for another.
    awaitingReentrySnapshot_ = false;
    if (BattleNetworkController* net = Network()) net->ResetContext();
    // Records of the old connection would decode the next compact moves and effect updates against stale
    // state; the restore writes each actor's record again.
    if (orn::GameMgr* gm = Gm())
        if (auto* mc = gm->GetController<BattleMessageController>()) mc->Reset();
    SetGate(true);
    // The model takes the snapshot before the battle state is told, so the state finds the model
    // already up to date.
    if (BattleModel* m = Model()) m->SetInfo(*fetched);
    if (BattleState* st = ActiveBattleState()) st->OnMatchInfoFetchedEvent(*fetched);
}

void BattleProcessController::OnMatchLoadingPercent(const orn::Event& e) {
    const auto* ge = dynamic_cast<const orn::GeneralEvent*>(&e);
    const float* p = ge != nullptr ? std::any_cast<float>(&ge->body) : nullptr;
    // Reports below 100 % and events without a float body are ignored.
    if (p == nullptr || !IsFull(*p)) return;
    // A postponed resume goes first and returns: it asks whether the match still runs, and a
    // snapshot is of use only if it does.
    if (ResumingdLoading) {
        HandleResumeBattle();
        return;
    }
    if (awaitingReentrySnapshot_) {
        // Cleared before sending, so a second report of 100 % does not ask twice.
        awaitingReentrySnapshot_ = false;
        if (BattleNetworkController* net = Network()) net->SendFetchMatchInfo();
    }
}

void BattleProcessController::OnClickToEnterTutorial(const orn::Event&) {
    if (BattleNetworkController* net = Network()) net->SendEnterTutorialMatch();
}

// ---- end of the match ----

void BattleProcessController::OnMatchResolved(const orn::Event&) {
    // The regular end. The match is marked as ended and the stage is stopped before anything else,
    // so a lost connection from here on cannot start a resume. The result request and the end
    // animation then run side by side, and CheckEndExit waits for both.
    matchEnded_ = true;
    ClearReFlags();
    StopStage();
    FetchResult();
    serverMatchResolved = true;
    if (orn::GameMgr* gm = Gm()) gm->EventMgr().EmitEvent(BattleEndTxtOverEvent());
}

void BattleProcessController::FetchResult() {
    BattleNetworkController* net = Network();
    if (net == nullptr) return;
    net->FetchMatchResult(MatchId(), orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
                                         this, [this](orn::HttpRequest& req, orn::HttpResponse& rsp) {
                                             OnFetchMatchResult(req, rsp);
                                         }));
}

// A failed request does not set the signal; the dialog's button sends it again, as often as
// needed, so the battle is not left without a result.
void BattleProcessController::OnFetchMatchResult(orn::HttpRequest&, orn::HttpResponse& rsp) {
    if (rsp.OK()) {
        matchResultFetched = true;
        CheckEndExit();
        return;
    }
    OpenOneButtonDialog("ID_BATTLE_FETCH_MATCH_RT_FAILED_TXT_TITLE",
                        "ID_BATTLE_FETCH_MATCH_RT_FAILED_MAIN_BODY", "ID_BATTLE_REFETCH_MATCH_RT_TXT_BUTTON",
                        orn::SafeAction::Wrap<>(this, [this] { FetchResult(); }));
}

// RegisterHandlers passes this method's name as a string, so the two must be renamed together.
void BattleProcessController::OnBattleEndTxtAnimEnd() {
    if (orn::GameMgr* gm = Gm())
        gm->EventMgr().EmitEvent(orn::GeneralEvent(std::string(GGE::HIDE_DARK_CORNER)));
    uiBattleEndAnimEnd = true;
    CheckEndExit();
}

// Called after each signal, whichever comes last. If the result arrives first,
// `uiBattleEndAnimEnd` is still false and nothing happens; when the animation then ends, all three
// are true and the battle is left.
void BattleProcessController::CheckEndExit() {
    if (matchRtAndRd) {
        // The signals are used up before leaving, so a later call cannot leave on the same ones.
        matchRtAndRd = false;
        ExitBattle();
        return;
    }
    if (EndsByThreeSignals(BattleHelper::GetGameMode()) && serverMatchResolved && uiBattleEndAnimEnd &&
        matchResultFetched) {
        serverMatchResolved = uiBattleEndAnimEnd = matchResultFetched = false;
        ExitBattle();
    }
}

void BattleProcessController::ExitBattle() {
    if (battleLeft_) {
        Logger::LogWarning("battle already left");
        return;
    }
    // Set before the observer runs, so a call back into ExitBattle from there stops at the guard
    // above.
    battleLeft_ = true;
    Logger::LogMsg("exit battle");
    if (exitObserver_) {
        // A copy: the observer may replace itself.
        const std::function<void()> observer = exitObserver_;
        observer();
    }
    // The stage is torn down in the callback, after the picture is taken; doing it sooner would
    // leave the camera without the battle to draw.
    TakeBattleScreenSnapshot([] {
        orn::GameMgr* gm = Gm();
        if (gm == nullptr) return;
        if (auto* render = gm->SceneMgr().GetRenderMgr<GlobalRenderMgr>()) {
            const int lod = render->ShaderLOD();
            // The limit is global, so a value the battle changed would otherwise stay in force on
            // the result screen.
            if (lod != eng::Shader::globalMaximumLOD()) {
                eng::Shader::SetGlobalMaximumLOD(lod);
                Logger::LogMsg("reset bt shader lod");
            }
            render->ExitStage(BATTLE_STAGE);
        }
        orn::State* result = gm->GetState(MATCH_RESULT_STATE);
        if (result == nullptr) {
            Logger::LogError("preload match result state failed");
            return;
        }
        result->Preload([](orn::State* s, bool ok) {
            if (!ok) Logger::LogError("preload match result state failed");
            orn::GameMgr* g = Gm();
            // The result state is entered even when its preload failed, by its known name if no
            // state came back, so the player does not stay in a finished battle.
            if (g != nullptr) g->SetActiveState(s != nullptr ? s->ID() : std::string(MATCH_RESULT_STATE));
        });
    });
}

// Draws the battle once through a temporary blurred camera and stores the picture in the battle
// model. The copy to a texture waits for the end of the frame, and `callback` runs after it.
// Without a camera the callback runs at once and no picture is stored.
void BattleProcessController::TakeBattleScreenSnapshot(std::function<void()> callback) {
    orn::GameMgr* gm = Gm();
    eng::Camera* scene = gm != nullptr ? gm->SceneMgr().Camera().EngineCamera() : nullptr;
    if (scene == nullptr) scene = eng::Camera::main();
    if (scene == nullptr) {
        Logger::LogWarning("no scene camera for the battle screen image");
        if (callback) callback();
        return;
    }
    eng::Transform* parent = scene->transform() != nullptr ? scene->transform()->parent() : nullptr;
    eng::SceneObject* go = eng::SceneObject::Create(SNAPSHOT_CAMERA, parent);
    auto* cam = go->AddComponent<eng::Camera>();
    // The local pose can be copied as it is, because the new camera has the same parent as the
    // scene camera.
    go->transform()->SetLocalRotation(scene->transform()->localRotation());
    go->transform()->SetLocalPosition(scene->transform()->localPosition());
    const float aspect = scene->aspect();
    cam->SetAspect(aspect);
    cam->fieldOfView = scene->fieldOfView;
    cam->farClipPlane = scene->farClipPlane;
    cam->nearClipPlane = scene->nearClipPlane;
    cam->cullingMask = scene->cullingMask & ~eng::LayerMask::GetMask({"UI"});
    auto* blur = go->AddComponent<BlurEffect>();
    blur->downsample = 1;
    blur->blurIterations = 3;
    blur->blurSpread = 0.6f;
    blur->shaderName = BLUR_SHADER;

    int width = SNAPSHOT_SIZE;
    int height = SNAPSHOT_SIZE;
    // The longer side gets SNAPSHOT_SIZE: an aspect of 2 halves the height, and an aspect of 0.5
    // halves the width.
    if (aspect > 1)
        height = static_cast<int>(static_cast<float>(SNAPSHOT_SIZE) / aspect);
    else
        width = static_cast<int>(aspect * static_cast<float>(SNAPSHOT_SIZE));
    auto rt = eng::RenderTexture::GetTemporary(width, height, 16);
    const auto previous = eng::RenderTexture::active();
    cam->targetTexture = rt;
    cam->Render();
    // Held weakly, since the scene may destroy the camera object before the frame ends.
    eng::Weak<eng::SceneObject> weakGo(go);
    // The temporary goes back even when the controller is gone before the end of the frame.
    auto release = std::shared_ptr<void>(nullptr, [rt](void*) { eng::RenderTexture::ReleaseTemporary(rt); });
    auto finish = [weakGo, rt, release, previous, width, height, callback = std::move(callback)] {
        // ReadPixels reads the active render texture, so `rt` is made active for the copy and the
        // earlier target is put back afterwards.
        eng::RenderTexture::SetActive(rt);
        auto image = std::make_shared<eng::Texture2D>(width, height, eng::TextureFormat::RGB24);
        image->ReadPixels(eng::Rect(0, 0, static_cast<float>(width), static_cast<float>(height)), 0, 0);
        image->Apply();
        if (BattleModel* m = Model()) m->SetBattleScreenSnapshot(std::move(image));
        eng::RenderTexture::SetActive(previous);
        if (eng::SceneObject* o = weakGo.Get()) {
            // Detached so the camera does not go on pointing at a texture that is handed back.
            if (auto* c = o->GetComponent<eng::Camera>()) c->targetTexture = nullptr;
            o->SetActive(false);
        }
        eng::RenderTexture::ReleaseTemporary(rt);
        if (callback) callback();
    };
    orn::CoroutineMgr::EndOfFrame(orn::SafeAction::Wrap<>(this, std::move(finish)));
}

// ---- failures and flags ----

void BattleProcessController::HandleNetErr() {
    // The last resort of the connection handling: the only button restarts the application, and
    // nothing is retried. The overlay is hidden first, because it belongs to a resume that has
    // been given up.
    if (BattleStageReconnController* o = Overlay()) o->Hide();
    OpenOneButtonDialog("ID_BATTLE_RESTART_TXT_TITLE", "ID_BATTLE_RESTART_TXT_MAIN_BODY",
                        "ID_BATTLE_RESTART_TXT_BUTTON", [] {
                            if (orn::App* app = orn::App::Instance()) app->Restart();
                        });
}

// Ends the current connection attempt's state and gives the next drop a full set of retries.
// `awaitingReentrySnapshot_` is not touched, since it must last until loading is done.
void BattleProcessController::ClearReFlags() {
    waitingFirstConnectedToMatch = false;
    Resuming_ = false;
    ResumingdLoading = false;
    Reconnected_ = false;
    ResumingNum_ = 0;
}

// Leaves `matchEnded_` and `battleLeft_` alone; those are reset in PrepareBattleAndStart, when a
// new match begins.
void BattleProcessController::ClearEndFlags() {
    matchRtAndRd = false;
    serverMatchResolved = false;
    uiBattleEndAnimEnd = false;
    matchResultFetched = false;
}

void BattleProcessController::SetGate(bool open) {
    if (BattleNetworkController* net = Network()) net->SetBattleMsgEnable(open);
}

} // namespace skarn
