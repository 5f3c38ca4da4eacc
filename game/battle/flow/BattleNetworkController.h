#pragma once
// The battle's one voice towards the stage server: owns the match's BattleContext, binds the stage opcodes
// on the stage router after each stage log-in, gates the live battle messages and offers one sender per
// client operation.
// - Main thread only: router handlers run from the socket manager's per-frame dispatch.
// - The gate starts closed; a gated message that arrives closed is dropped, never replayed.
// - A payload that does not decode logs "decode stage msg failed:" with the opcode and is dropped.
// - Without a bound router a sender sends nothing and warns with the opcode.
// - HTTP calls: the own handler runs first (only while this controller lives), then the caller's, if any.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/app/Modules.h"

namespace orn {
class HttpRequest;
class HttpResponse;
class StreamMsg;
class StreamMsgRouter;
} // namespace orn

namespace google::protobuf {
class Message;
}

namespace proto {
class CSBattleActorMoveOperation;
class MatchRtAndRdResult;
} // namespace proto

namespace skarn {

class BattleContext;
class BattleModel;

class BattleNetworkController : public orn::Controller {
public:
    using HttpHandler = std::function<void(orn::HttpRequest&, orn::HttpResponse&)>;
    static constexpr const char* MATCH_STAT_PATH = "/match/stat";
    static constexpr const char* MATCH_RESULT_PATH = "/match/result";
    static constexpr const char* START_TUTORIAL_PATH = "/fte/start_tutorial";

    // The opcodes bound by RegisterRouter, in binding order: the match flow, then the gated battle messages.
    static std::span<const std::int32_t> BoundOpcodes();
    static std::span<const std::int32_t> GatedOpcodes();

    BattleNetworkController();
    ~BattleNetworkController() override;

    std::string ID() const override { return "BattleNetworkController"; }
    void OnStart() override;
    void OnDestroy() override;

    BattleContext* Context() const { return context_.get(); }
    void ResetContext();
    bool BattleMsgEnable() const { return battleMsgEnable_; }
    // The gate and the context's Valid together.
    void SetBattleMsgEnable(bool enable);
    const std::string& ServerType() const { return serverType_; }
    orn::StreamMsgRouter* Router() const { return router_; }

    // "stage" or "enet"; any other type logs "unknown server type:" and binds nothing.
    void RegisterRouter(const std::string& serverType, orn::StreamMsgRouter* router);
    void UnResigerRouter();
    // One server update (11133), in its fixed field order: events at once on the game bus, the message
    // controller's records and events, and map events on the context's three queues, all stamped with the
    // message's server time.
    void OnSCServerUpdate(const orn::StreamMsg& msg);

    void SendMsg(std::int32_t op);
    void SendMatchLogin(bool skipInit);
    void SendLoadingInfo(float percent);
    void SendEnterTutorialMatch();
    void SendCSTutorialTankRespawn(std::int32_t index);
    void SendCSTutorialTankMove(std::int32_t index);
    // What the player sent this match, for the run's report.
    struct SentTally {
        int moves = 0;
        int casts = 0;
        std::int32_t lastCastSkill = 0;
        float lastCastX = 0, lastCastY = 0;
    };
    const SentTally& Sent() const { return sent_; }
    void SendMoveAction(const proto::CSBattleActorMoveOperation& msg);
    void SendStopMoveAction();
    void SendEndCastSkill(std::int32_t skillId);
    // Texts that are not a decimal int32 are skipped with a warning.
    void SendEndCastSkill(std::int32_t skillId, const std::vector<std::string>& targets);
    // A direction longer than 1 is normalised.
    void SendEndCastSkill(std::int32_t skillId, float x, float y);
    void SendEndCastSkill(std::int32_t skillId, float x, float y, float chargeTime);
    void SendStopSkill(std::int32_t skillId);
    // Sent as given, not normalised.
    void SendChangeBarrel(float x, float y);
    void SendFetchMatchInfo();
    // The camps' results always; with Result also the level-ups, trades, rewards, the tutorial's battle step
    // and the trophy status.
    void HandleMatchResult(const proto::MatchRtAndRdResult& result);

    // Screen not blocked; success emits "GameGeneralEvents.MATCH_STAT_RT" with MatchOver.
    void PostMatchStat(const std::string& matchId, HttpHandler handler);
    // Screen not blocked; success: HandleMatchResult, then "GameGeneralEvents.MATCH_RT_AND_RD".
    void PostMatchRtAndRd(const std::string& matchId, HttpHandler handler);
    // Screen blocked while waiting; success: HandleMatchResult.
    void FetchMatchResult(const std::string& matchId, HttpHandler handler);
    // Screen blocked while waiting; a failure goes to the shared error-code handling.
    void PostEnterTutorialMatchReq(HttpHandler handler);

    void SendBeginCastSkill(std::int32_t) {}
    void SendChangeSkillDir(std::int32_t, float, float) {}

private:
    void Bind(std::int32_t op);
    void Handle(std::int32_t op, const orn::StreamMsg& msg);
    void OnBattleMsg(const orn::StreamMsg& msg);
    void Send(std::int32_t op, const google::protobuf::Message* body);
    void NoteCast(std::int32_t skillId, float x, float y);
    void Post(std::string_view path, const google::protobuf::Message& body, bool blockScreen,
              std::function<void(orn::HttpResponse&)> own, HttpHandler handler);
    void OnMatchResultRsp(orn::HttpResponse& rsp, std::string_view failure, bool emit);
    static BattleModel* Model();
    // False, with a warning, for a stamp that is not finite: it would stop event release and the smoothing
    // (and, on the start, the match clock) for the rest of the match.
    static bool FiniteServerTime(float t, std::int32_t op);
    static constexpr float MAX_SERVER_LEAD = 60.0f;

    std::unique_ptr<BattleContext> context_;
    // The latest update's server time since the last context reset; an update more than a tick older is
    // dropped, and so is one more than MAX_SERVER_LEAD ahead of the match clock (adopting it would drop
    // every later update as running backwards).
    float lastUpdateTime_ = -std::numeric_limits<float>::infinity();
    bool battleMsgEnable_ = false;
    std::string serverType_;
    orn::StreamMsgRouter* router_ = nullptr;
    SentTally sent_;
};

} // namespace skarn
