/*
 * Links the stage server and the HTTP match endpoints to the rest of the game. Incoming messages
 * pass from the router binding through the battle gate, where it applies, into one switch that
 * decodes them, updates the BattleModel and then raises an event on the game bus. Outgoing
 * operations build a protobuf body and leave through Send on the bound router. HTTP calls share
 * Post, and match results fetched that way go through HandleMatchResult into the same model. The
 * game manager, bus and model are looked up at each use and may be null, so most steps test for
 * them.
 */
#include "game/battle/flow/BattleNetworkController.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/net/codes/Opcode.h"
#include "framework/net/http/BlockScreenFilter.h"
#include "framework/net/http/HttpMgr.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/net/http/NetErrorCodeUtil.h"
#include "framework/net/stream/StreamMsg.h"
#include "framework/net/stream/StreamMsgRouter.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/battle/flow/BattleContext.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/StageService.h"
#include "game/economy/EconomyController.h"
#include "game/economy/InventoryController.h"
#include "game/tutorial/TutorialModel.h"
#include "game/rooms/RankBattleModel.h"
#include "protocol/match_room.pb.h"
#include "protocol/stage_setup.pb.h"
#include "protocol/stage_snapshot.pb.h"
#include "protocol/stage_update.pb.h"
#include "protocol/user.pb.h"

namespace skarn {

using orn::Logger;
using orn::Opcode;

namespace {

orn::GameMgr* Gm() {
    orn::App* app = orn::App::Instance();
    return app != nullptr ? app->GetGameMgr() : nullptr;
}

// Null while there is no app or no game manager; Emit then drops the event without a log line.
orn::EventMgr* GameBus() {
    orn::App* app = orn::App::Instance();
    return app != nullptr && app->GetGameMgr() != nullptr ? &app->GetGameMgr()->EventMgr() : nullptr;
}

void Emit(const orn::Event& e) {
    if (auto* bus = GameBus()) bus->EmitEvent(e);
}

void EmitGeneral(std::string_view name, std::any body = {}) {
    Emit(orn::GeneralEvent(std::string(name), std::move(body)));
}

// A message that carries no timestamp counts as time 0, which is finite and so passes
// FiniteServerTime.
float ServerTime(const orn::StreamMsg& msg) {
    const auto* ts = dynamic_cast<const orn::TsStreamMsg*>(&msg);
    return ts != nullptr ? ts->Timestamp : 0.0f;
}

// Parses the payload into a new message, or logs and returns null, so callers must test the result
// before use. The result is shared because some events and the model keep the message after the
// handler returns.
template <typename T>
std::shared_ptr<T> Decode(const orn::StreamMsg& msg) {
    auto out = std::make_shared<T>();
    if (!out->ParseFromArray(msg.Value.data(), static_cast<int>(msg.Value.size()))) {
        Logger::LogWarning("decode stage msg failed: {0}, {1} bytes", msg.Op, msg.Value.size());
        return nullptr;
    }
    return out;
}

// The ball's holder; INT32_MIN is nobody.
void SetCatcher(BattleModel* model, std::int32_t id) {
    if (model != nullptr && model->MapData && model->MapData->ballData) model->MapData->ballData->CatcherId = id;
}

proto::Vector2* SetDir(proto::Vector2* v, float x, float y) {
    v->set_x(x);
    v->set_y(y);
    return v;
}

// The match flow, then the gated battle messages. Static storage that is never destroyed: a controller
// may be torn down at process exit.
constexpr std::int32_t BOUND_OPCODES[] = {
    Opcode::SC_ACTOR_FETCH_INFO, Opcode::SC_MATCH_LOGIN,      Opcode::SC_MATCH_START,
    Opcode::SC_MATCH_RESUME,     Opcode::SC_MATCH_OVER,       Opcode::SC_MATCH_START_COUNT_DOWN,
    Opcode::SC_MATCH_RESOLVED,   Opcode::SC_MATCH_LOADING,    Opcode::SC_BALL_RESPAWN,
    Opcode::SC_ACTOR_THROW_BALL, Opcode::SC_ACTOR_CATCH_BALL, Opcode::SC_ACTOR_DROP_BALL,
    Opcode::SC_BALL_GOAL,        Opcode::SC_GEM_RESPAWN,      Opcode::SC_GEM_MOVE,
    Opcode::SC_ACTOR_PICK_GEM,   Opcode::SC_ACTOR_DROP_GEM,   Opcode::SC_SERVER_UPDATE};

} // namespace

// Skips the first eight entries of BOUND_OPCODES, the match flow from SC_ACTOR_FETCH_INFO to
// SC_MATCH_LOADING, and leaves the ten gated ones. The split is by position only: adding or
// removing a match-flow opcode means changing the 8 as well, or a message lands on the wrong side
// of the gate.
std::span<const std::int32_t> BattleNetworkController::GatedOpcodes() {
    return std::span<const std::int32_t>(BOUND_OPCODES).subspan(8);
}

std::span<const std::int32_t> BattleNetworkController::BoundOpcodes() {
    return BOUND_OPCODES;
}

BattleNetworkController::BattleNetworkController() = default;

// Its bindings stay harmless without OnDestroy: each tests that this controller still lives.
BattleNetworkController::~BattleNetworkController() = default;

// The context gets a plain pointer back to this controller, which owns it, so the pointer is valid
// for as long as the context exists.
void BattleNetworkController::OnStart() {
    context_ = std::make_unique<BattleContext>();
    context_->network = this;
}

void BattleNetworkController::OnDestroy() {
    context_.reset();
    UnResigerRouter();
}

// Minus infinity makes the first update of the next match count as newer than anything seen. If
// the last match ended at time 180 and the next clock starts near 0, a kept 180 would make the new
// updates look old.
void BattleNetworkController::ResetContext() {
    if (context_) context_->Reset();
    lastUpdateTime_ = -std::numeric_limits<float>::infinity();
}

bool BattleNetworkController::FiniteServerTime(float t, std::int32_t op) {
    if (std::isfinite(t)) return true;
    Logger::LogWarning("server time not finite: {0}", op);
    return false;
}

void BattleNetworkController::SetBattleMsgEnable(bool enable) {
    battleMsgEnable_ = enable;
    if (context_) context_->Valid = enable;
}

// Looked up on each call instead of cached, so there is no stored pointer to go stale; null
// without an app, a game manager or a registered model.
BattleModel* BattleNetworkController::Model() {
    orn::App* app = orn::App::Instance();
    return app != nullptr && app->GetGameMgr() != nullptr ? app->GetGameMgr()->GetModel<BattleModel>() : nullptr;
}

// Drops the old bindings first, so registering again never leaves handlers on the previous router,
// and an unknown type ends with no router bound while serverType_ keeps its former value. A null
// router still records the type but binds nothing.
void BattleNetworkController::RegisterRouter(const std::string& serverType, orn::StreamMsgRouter* router) {
    UnResigerRouter();
    if (serverType != "enet" && serverType != "stage") {
        Logger::LogError("unknown server type:{0}", serverType);
        return;
    }
    serverType_ = serverType;
    router_ = router;
    if (router_ == nullptr) return;
    for (const std::int32_t op : BoundOpcodes()) Bind(op);
}

void BattleNetworkController::Bind(std::int32_t op) {
    // Whether an opcode is gated is settled here, once per binding; whether the gate is open is
    // tested for each message. Both GatedOpcodes calls view the same static array, so their
    // iterators can be compared.
    const bool gated = std::find(GatedOpcodes().begin(), GatedOpcodes().end(), op) != GatedOpcodes().end();
    eng::Weak<const eng::Tracked> weak(this);
    router_->RegisterMsgHandler(op, this, [this, weak, gated](orn::StreamMsgRouter&, const orn::StreamMsg& msg) {
        // The handler holds a raw this, so the weak reference must be tested before any member is
        // touched: the binding can outlive the controller when OnDestroy was not called.
        if (weak.Get() == nullptr) return;
        if (gated) {
            OnBattleMsg(msg);
        } else {
            Handle(msg.Op, msg);
        }
    });
}

// Handlers are removed under the same opcode and owner pair that Bind used. Clearing router_ makes
// a second call do nothing and turns later sends into warnings. The router must still exist when
// this runs, as it is called through a plain pointer.
void BattleNetworkController::UnResigerRouter() {
    if (router_ != nullptr)
        for (const std::int32_t op : BoundOpcodes()) router_->UnRegisterMsgHandler(op, this);
    router_ = nullptr;
}

void BattleNetworkController::OnBattleMsg(const orn::StreamMsg& msg) {
    if (!battleMsgEnable_) return;
    Handle(msg.Op, msg);
}

// Common order of the cases: decode, change the model, then emit, so listeners that read the model
// during the event see the new state. Without a model the events still go out. A failed decode
// leaves the model untouched and emits nothing.
void BattleNetworkController::Handle(std::int32_t op, const orn::StreamMsg& msg) {
    BattleModel* model = Model();
    switch (op) {
    case Opcode::SC_MATCH_LOGIN: {
        auto m = Decode<proto::SCBattleMatchLogin>(msg);
        // The body is stored in a std::any, so a listener must cast to exactly
        // std::shared_ptr<const proto::SCBattleMatchLogin>; a cast to the non-const pointer type
        // would fail.
        if (m) EmitGeneral(orn::GameGeneralEvents::MATCH_LOGIN, std::shared_ptr<const proto::SCBattleMatchLogin>(m));
        break;
    }
    case Opcode::SC_MATCH_START:
        // The body is the server time as a float. A start with a non-finite stamp is dropped
        // whole, not sent on with a substitute time.
        if (FiniteServerTime(ServerTime(msg), op))
            EmitGeneral(orn::GameGeneralEvents::MATCH_START, ServerTime(msg));
        break;
    case Opcode::SC_MATCH_RESUME:
        // A resume carries nothing that is read here; it makes the client ask for the match info
        // again, and SC_ACTOR_FETCH_INFO below turns such info into a MatchInfoFetchedEvent.
        SendFetchMatchInfo();
        break;
    case Opcode::SC_MATCH_OVER: {
        auto m = Decode<proto::SCBattleMatchOver>(msg);
        if (!m) break;
        // The message is moved into the model, which is why MATCH_OVER is sent without a body:
        // listeners take the result from the model.
        if (model) model->UpdateMatchResult(std::move(m));
        EmitGeneral(orn::GameGeneralEvents::MATCH_OVER);
        break;
    }
    case Opcode::SC_MATCH_LOADING: {
        auto m = Decode<proto::SCBattleMatchLoading>(msg);
        if (m && model) model->UpdatePlayerLoadingInfo(*m);
        break;
    }
    case Opcode::SC_MATCH_START_COUNT_DOWN:
        if (FiniteServerTime(ServerTime(msg), op)) Emit(ServerStartCountdownEvent(ServerTime(msg)));
        break;
    case Opcode::SC_MATCH_RESOLVED:
        EmitGeneral(orn::GameGeneralEvents::MATCH_RESOLVED);
        break;
    case Opcode::SC_ACTOR_FETCH_INFO: {
        auto m = Decode<proto::SCBattleFetchMatchInfo>(msg);
        if (m) Emit(MatchInfoFetchedEvent(std::move(m)));
        break;
    }
    case Opcode::SC_ACTOR_THROW_BALL: {
        auto m = Decode<proto::SCBattleActorThrowBall>(msg);
        if (!m) break;
        // The holder is cleared before the event, so a listener that looks at CatcherId already
        // finds nobody holding the ball.
        SetCatcher(model, INT32_MIN);
        Emit(ActorThrowBallEvent(*m));
        break;
    }
    case Opcode::SC_ACTOR_CATCH_BALL: {
        auto m = Decode<proto::SCBattleActorCatchBall>(msg);
        if (!m) break;
        SetCatcher(model, m->catcherid());
        Emit(ActorCatchBallEvent());
        break;
    }
    case Opcode::SC_ACTOR_DROP_BALL: {
        auto m = Decode<proto::SCBattleActorDropBall>(msg);
        if (!m) break;
        SetCatcher(model, INT32_MIN);
        Emit(ActorDropBallEvent(*m));
        break;
    }
    case Opcode::SC_BALL_GOAL: {
        auto m = Decode<proto::SCBattleBallGoal>(msg);
        if (!m) break;
        // Only camps 1 and 2 have a score here. Any other goalcamp value changes neither counter,
        // yet the event is still emitted.
        if (model) {
            if (m->goalcamp() == 1) ++model->Camp1BallScore;
            if (m->goalcamp() == 2) ++model->Camp2BallScore;
        }
        Emit(BallGoalEvent(*m));
        break;
    }
    case Opcode::SC_GEM_RESPAWN: {
        auto m = Decode<proto::SCBattleGemRespawn>(msg);
        if (m) Emit(GemRespawnEvent(std::move(m)));
        break;
    }
    case Opcode::SC_ACTOR_PICK_GEM: {
        auto m = Decode<proto::SCBattleActorPickGem>(msg);
        if (!m) break;
        if (model) model->ChangeGemScoreByActorId(m->pickerid(), 1);
        Emit(ActorPickGemEvent(*m));
        break;
    }
    case Opcode::SC_ACTOR_DROP_GEM: {
        auto m = Decode<proto::SCBattleActorDropGem>(msg);
        if (!m) break;
        // One message can drop several gems, so the change is minus their number: three drops give
        // -3. The count has to be read before the next line moves the message into its event.
        if (model) model->ChangeGemScoreByActorId(m->droperid(), -m->drops_size());
        Emit(ActorDropGemEvent(std::move(m)));
        break;
    }
    case Opcode::SC_BALL_RESPAWN: {
        auto m = Decode<proto::SCBattleBallRespawn>(msg);
        if (m) Emit(BallRespawnEvent(*m));
        break;
    }
    case Opcode::SC_GEM_MOVE: {
        auto m = Decode<proto::SCBattleGemMove>(msg);
        if (m) Emit(GemMoveEvent(std::move(m)));
        break;
    }
    case Opcode::SC_SERVER_UPDATE:
        OnSCServerUpdate(msg);
        break;
    default:
        break;
    }
}

// Brings an HTTP result into the shape of the stage server's match-over message, so both routes
// end in UpdateMatchResult. A camp that is absent from the response stays unset in the new
// message. The camps are stored before the early returns, so they reach the model even when there
// are no rewards or no game manager.
void BattleNetworkController::HandleMatchResult(const proto::MatchRtAndRdResult& result) {
    BattleModel* model = Model();
    auto over = std::make_shared<proto::SCBattleMatchOver>();
    if (result.has_campa()) *over->mutable_campa() = result.campa();
    if (result.has_campb()) *over->mutable_campb() = result.campb();
    if (model != nullptr) model->UpdateMatchResult(std::move(over));
    if (!result.has_result()) return;
    orn::GameMgr* gm = Gm();
    if (gm == nullptr) return;
    const proto::BattleMatchingResolve& rewards = result.result();
    if (auto* economy = gm->GetController<EconomyController>()) economy->OnUserLevelUp(rewards.levelups());
    if (auto* inventory = gm->GetController<InventoryController>()) inventory->OnRedeemerUpdate(rewards.traderesults());
    // Copied because the model keeps the rewards, while the result belongs to the caller.
    if (model != nullptr) model->UpdateMatchRewards(std::make_shared<proto::BattleMatchingResolve>(rewards));
    if (result.matchtype() == "tutorial")
        if (auto* tutorial = gm->GetModel<TutorialModel>()) tutorial->SetTutorialFinished("fte_battle", true);
    if (auto* rank = gm->GetModel<RankBattleModel>()) rank->SetTrophyStatus(result.matchprogress());
}

// ---- HTTP ----

void BattleNetworkController::Post(std::string_view path, const google::protobuf::Message& body, bool blockScreen,
                                   std::function<void(orn::HttpResponse&)> own, HttpHandler handler) {
    orn::App* app = orn::App::Instance();
    auto* mgr = app != nullptr ? dynamic_cast<orn::HttpMgr*>(app->GetHttpMgr()) : nullptr;
    // Without an HttpMgr no request is made and neither handler runs, so a caller waiting for its
    // handler gets no answer.
    if (mgr == nullptr) {
        Logger::LogError("no http router for:{0}", path);
        return;
    }
    std::shared_ptr<orn::HttpUserData> userData;
    // Only requests that must not block the screen carry user data, under the key
    // BlockScreenFilter reads; for the others it stays null.
    if (!blockScreen) {
        userData = std::make_shared<orn::HttpUserData>();
        userData->insert_or_assign(std::string(orn::BlockScreenFilter::USER_DATA_KEY),
                                   std::any(orn::BlockScreenFilter::BlockScreenConfig{true, true}));
    }
    // The wrapper ties the own handler to this controller's lifetime, which is what lets callers
    // pass lambdas that capture this. The caller's handler is not wrapped and still runs after the
    // controller is gone.
    auto safeOwn = orn::SafeAction::Wrap<orn::HttpResponse&>(this, std::move(own));
    const std::string uri(path);
    auto combined = [safeOwn = std::move(safeOwn), handler = std::move(handler), uri](orn::HttpRequest& req,
                                                                                        orn::HttpResponse& rsp) {
        // The caller's handler runs even when ours fails.
        try {
            safeOwn(rsp);
        } catch (const std::exception& ex) {
            Logger::LogException(ex, "match response handler failed:{0}", uri);
        } catch (...) {
            Logger::LogError("match response handler failed:{0}", uri);
        }
        if (handler) handler(req, rsp);
    };
    mgr->Router().PostPbMsg(path, body, std::move(combined), false, 0, std::move(userData));
}

// The own handler captures nothing from the controller and does not touch the model; the outcome
// travels only in the event. A failed response emits nothing, so callers learn of it through their
// own handler.
void BattleNetworkController::PostMatchStat(const std::string& matchId, HttpHandler handler) {
    proto::MatchStatReq req;
    req.set_matchid(matchId);
    Post(MATCH_STAT_PATH, req, false,
         [](orn::HttpResponse& rsp) {
             if (!rsp.OK()) return;
             const auto stat = rsp.PbMsg<proto::MatchStatResult>();
             if (!stat) {
                 Logger::LogWarning("decode response failed:{0}", MATCH_STAT_PATH);
                 return;
             }
             // The std::any takes its own copy of the MatchOver part, so the body does not depend
             // on the decoded response staying alive.
             EmitGeneral(orn::GameGeneralEvents::MATCH_STAT_RT, stat->matchover());
         },
         std::move(handler));
}

// Shared end of PostMatchRtAndRd and FetchMatchResult, which post the same request to the same
// path and differ in screen blocking, log prefix and emit. The event comes after
// HandleMatchResult, so its listeners find the model already updated.
void BattleNetworkController::OnMatchResultRsp(orn::HttpResponse& rsp, std::string_view failure, bool emit) {
    if (!rsp.OK()) {
        Logger::LogError("{0}{1}", failure, rsp.ErrorCode);
        return;
    }
    const auto result = rsp.PbMsg<proto::MatchRtAndRdResult>();
    if (!result) {
        Logger::LogWarning("decode response failed:{0}", MATCH_RESULT_PATH);
        return;
    }
    HandleMatchResult(*result);
    if (emit) EmitGeneral(orn::GameGeneralEvents::MATCH_RT_AND_RD);
}

void BattleNetworkController::PostMatchRtAndRd(const std::string& matchId, HttpHandler handler) {
    proto::MatchRtAndRdReq req;
    req.set_matchid(matchId);
    Post(MATCH_RESULT_PATH, req, false,
         [this](orn::HttpResponse& rsp) { OnMatchResultRsp(rsp, "OnMatchRtAndRdResult failed:", true); },
         std::move(handler));
}

void BattleNetworkController::FetchMatchResult(const std::string& matchId, HttpHandler handler) {
    proto::MatchRtAndRdReq req;
    req.set_matchid(matchId);
    Post(MATCH_RESULT_PATH, req, true,
         [this](orn::HttpResponse& rsp) { OnMatchResultRsp(rsp, "OnFetchMatchResult:", false); },
         std::move(handler));
}

void BattleNetworkController::PostEnterTutorialMatchReq(HttpHandler handler) {
    proto::StartTutorialReq req;
    Post(START_TUTORIAL_PATH, req, true,
         [](orn::HttpResponse& rsp) {
             // Only the error code is handled here; on success nothing but the log line follows,
             // and the next step is left to the caller's handler.
             if (!rsp.OK()) orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
             Logger::LogMsg("post /fte/start_tutorial rt:{0}", rsp.OK());
         },
         std::move(handler));
}

// ---- senders ----

void BattleNetworkController::Send(std::int32_t op, const google::protobuf::Message* body) {
    if (router_ == nullptr) {
        Logger::LogWarning("no stage router for msg: {0}", op);
        return;
    }
    // A null body sends the bare opcode. Operations without fields, such as the stop-move one,
    // still pass an empty message and take the path below.
    if (body == nullptr) {
        router_->SendMsg(orn::StreamMsg(op));
        return;
    }
    // The object returned by FromPbValue is a temporary that lives until the end of this
    // statement, so the raw pointer holds for the length of the SendMsg call and no longer.
    router_->SendMsg(orn::StreamMsg::FromPbValue(op, body).get());
}

void BattleNetworkController::SendMsg(std::int32_t op) {
    Send(op, nullptr);
}

// Needs an earlier RegisterRouter with "stage"; after "enet", or before any registration, it logs
// an error and sends nothing. If StageService cannot be found the log-in still goes out, with an
// empty token.
void BattleNetworkController::SendMatchLogin(bool skipInit) {
    if (serverType_ != "stage") {
        Logger::LogError("unknown server type:{0}", serverType_);
        return;
    }
    proto::CSBattleMatchLogin m;
    orn::App* app = orn::App::Instance();
    auto* stage = app != nullptr && app->GetGameMgr() != nullptr
                      ? dynamic_cast<StageService*>(app->GetGameMgr()->GetService("StageService"))
                      : nullptr;
    m.set_token(stage != nullptr ? stage->Token() : std::string());
    m.set_skipinit(skipInit);
    Logger::LogMsg("send match login to stage server");
    Send(Opcode::CS_MATCH_LOGIN, &m);
}

void BattleNetworkController::SendLoadingInfo(float percent) {
    // The local percentage goes into the model first, so the loading screen advances even when no
    // router is bound and Send only warns.
    if (BattleModel* model = Model()) model->UpdateLocalPlayerLoadingPercent(percent);
    proto::CSBattleMatchLoading m;
    m.set_loadingpercent(percent);
    Send(Opcode::CS_MATCH_LOADING, &m);
}

void BattleNetworkController::SendEnterTutorialMatch() {
    SendMsg(Opcode::CS_ENTER_TUTORIAL_MATCH);
}

void BattleNetworkController::SendCSTutorialTankRespawn(std::int32_t index) {
    proto::CSBattleTutorialTankRespawn m;
    m.set_index(index);
    Send(Opcode::CS_TUTORIAL_TANK_RESPAWN, &m);
}

void BattleNetworkController::SendCSTutorialTankMove(std::int32_t index) {
    proto::CSBattleTutorialTankMove m;
    m.set_index(index);
    Send(Opcode::CS_TUTORIAL_TANK_MOVE, &m);
}

void BattleNetworkController::SendMoveAction(const proto::CSBattleActorMoveOperation& msg) {
    // Counted before Send, so the tally includes moves that were not sent for lack of a router.
    ++sent_.moves;
    Send(Opcode::CS_ACTOR_MOVE_OPERATION, &msg);
}

// Records casts that have a direction, as called by the two overloads taking x and y. They pass
// the values after shortening, so the tally matches what is put in the message.
void BattleNetworkController::NoteCast(std::int32_t skillId, float x, float y) {
    ++sent_.casts;
    sent_.lastCastSkill = skillId;
    sent_.lastCastX = x;
    sent_.lastCastY = y;
}

void BattleNetworkController::SendStopMoveAction() {
    proto::CSBattleActorStopMove m;
    Send(Opcode::CS_ACTOR_STOP_MOVE, &m);
}

void BattleNetworkController::SendEndCastSkill(std::int32_t skillId) {
    proto::CSBattleActorEndCastSkill m;
    m.set_skillid(skillId);
    Send(Opcode::CS_ACTOR_END_CAST_SKILL, &m);
}

// Unusable targets are left out one by one and the message is sent in any case, even with no
// target remaining.
void BattleNetworkController::SendEndCastSkill(std::int32_t skillId, const std::vector<std::string>& targets) {
    proto::CSBattleActorEndCastSkill m;
    m.set_skillid(skillId);
    for (const auto& t : targets) {
        std::int32_t id = 0;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), id);
        // The whole text must be a number that fits. "12" passes and so does "-5"; "12a" stops
        // before its end, "3000000000" is out of range for int32, and "+5" or " 5" is refused
        // because from_chars accepts neither a plus sign nor leading blanks.
        if (t.empty() || ec != std::errc() || end != t.data() + t.size()) {
            Logger::LogWarning("skip skill target: not an actor id ({0} chars)", t.size());
            continue;
        }
        m.add_targets(id);
    }
    Send(Opcode::CS_ACTOR_END_CAST_SKILL, &m);
}

void BattleNetworkController::SendEndCastSkill(std::int32_t skillId, float x, float y) {
    proto::CSBattleActorEndCastSkill m;
    m.set_skillid(skillId);
    const float len = std::sqrt(x * x + y * y);
    // Only directions longer than 1 are scaled: (3, 4) has length 5 and becomes (0.6, 0.8), while
    // (0.3, 0.4) with length 0.5 keeps its shorter reach. A zero direction skips the division, so
    // there is no division by zero.
    if (len > 1.0f) {
        x /= len;
        y /= len;
    }
    SetDir(m.mutable_dir(), x, y);
    NoteCast(skillId, x, y);
    Send(Opcode::CS_ACTOR_END_CAST_SKILL, &m);
}

// Same direction rule as the overload above, plus the charge time, which is sent as given in the
// timer field. A change to the scaling has to be made in both overloads to keep them alike.
void BattleNetworkController::SendEndCastSkill(std::int32_t skillId, float x, float y, float chargeTime) {
    proto::CSBattleActorEndCastSkill m;
    m.set_skillid(skillId);
    const float len = std::sqrt(x * x + y * y);
    if (len > 1.0f) {
        x /= len;
        y /= len;
    }
    SetDir(m.mutable_dir(), x, y);
    NoteCast(skillId, x, y);
    m.set_timer(chargeTime);
    Send(Opcode::CS_ACTOR_END_CAST_SKILL, &m);
}

void BattleNetworkController::SendStopSkill(std::int32_t skillId) {
    proto::CSBattleActorStopSkill m;
    m.set_skillid(skillId);
    Send(Opcode::CS_ACTOR_STOP_SKILL, &m);
}

void BattleNetworkController::SendChangeBarrel(float x, float y) {
    proto::CSBattleActorChangeBarrel m;
    SetDir(m.mutable_dir(), x, y);
    Send(Opcode::CS_ACTOR_CHANGE_BARREL, &m);
}

// An empty request; it is also the client's answer to SC_MATCH_RESUME.
void BattleNetworkController::SendFetchMatchInfo() {
    proto::CSBattleFetchMatchInfo m;
    Send(Opcode::CS_ACTOR_FETCH_INFO, &m);
}

} // namespace skarn
