#pragma once
// The life of one match on the client: stage connection and log-in, match log-in and set-up, stage loss
// (up to MAX_RESUMED reconnections, then "/match/stat", else the restart dialog), back from the background,
// re-entry after the player's log-in, the snapshot that resynchronises, and the hand-over to the result
// state once resolution, end animation and result have all come.
// - Main thread only. Every entry is an event handler, a stage-service listener, an HTTP completion, a
//   dialog button or an end-of-frame callback; the last three reach it only while it exists.
// - The stage listeners are added once per connection; a second announcement of the match being connected
//   is ignored, so it never doubles log-ins or reconnection counts.
// - The server entry's "stageurl" overrides the match's address only in development.
// - A match entered through a re-entry asks for its snapshot once when loading reaches 100 and none came.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/core/app/Modules.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/events/HandlerSet.h"
#include "framework/core/scene/AnimationEventListener.h"
#include "framework/core/time/CoroutineMgr.h"
#include "game/battle/flow/StageService.h"
#include "game/config/StartupSeams.h"

namespace orn {
class HttpRequest;
class HttpResponse;
} // namespace orn
namespace proto {
class AuthUserLoginResult;
class MatchStatus;
} // namespace proto

namespace skarn {

class BattleModel;
class BattleNetworkController;
class BattleState;
class BattleStageReconnController;
class CounterpartTableModel;
class TutorialController;

class BattleProcessController : public orn::Controller, public IBattleResumePolicy {
    ORN_ANIM_EVENT_METHODS(BattleProcessController, orn::Controller, (OnBattleEndTxtAnimEnd))

public:
    static constexpr const char* CONTROLLER_NAME = "BattleProcessController";
    static constexpr int MAX_RESUMED = 3;
    // How long the 10201 answer to the match log-in may take; then "match log-in timed out" and the stage is
    // lost as after a drop.
    static constexpr int MATCH_LOGIN_TIMEOUT_MS = 10000;
    // For the next match log-in; tests whose peer answers in wall-clock time while the host clock is stepped.
    void SetMatchLoginTimeoutMs(int ms) { matchLoginTimeoutMs_ = ms; }
    static constexpr const char* SNAPSHOT_CAMERA = "camera_battle_screen_shot";
    static constexpr const char* BLUR_SHADER = "Orn/PostFx/BlurEffectConeTap";
    static constexpr int SNAPSHOT_SIZE = 1024;

    BattleProcessController();
    ~BattleProcessController() override;

    std::string ID() const override { return CONTROLLER_NAME; }
    void OnStart() override;
    void OnDestroy() override;

    // A pending match, or the avatar step done while the battle tutorial is not.
    bool GetIfNeedReconn(const proto::AuthUserLoginResult& loginData) const;
    void HandleReconnectBattle(const proto::MatchStatus& matchStatus);
    void HandleResumeBattle() override;
    bool IsTutorialMatch() const override;
    void PrepareBattleAndStart();

    void OnBattleEndTxtAnimEnd();
    // Renders the blurred scene into the model's screen image, then calls `callback` at the end of the frame.
    void TakeBattleScreenSnapshot(std::function<void()> callback);

    TutorialController* tutorialController() const;
    skarn::CounterpartTableModel* CounterpartTableModel() const;

    // Read by tests and the debug line.
    bool WaitingFirstConnectedToMatch() const { return waitingFirstConnectedToMatch; }
    bool Resuming() const { return Resuming_; }
    bool ResumingLoading() const { return ResumingdLoading; }
    bool Reconnected() const { return Reconnected_; }
    int ResumingNum() const { return ResumingNum_; }
    bool ServerMatchResolved() const { return serverMatchResolved; }
    bool UiBattleEndAnimEnd() const { return uiBattleEndAnimEnd; }
    bool MatchResultFetched() const { return matchResultFetched; }
    // Returns from the background and re-entries handled so far, for the run's report.
    int ResumesHandled() const { return resumesHandled_; }
    int ReentriesHandled() const { return reentriesHandled_; }
    // Called once each time the battle is left, before the battle stage goes (the run's match picture).
    void SetExitObserver(std::function<void()> observer) { exitObserver_ = std::move(observer); }

private:
    void OnMatchActivated(const orn::Event& e);
    void OnMatchLogin(const orn::Event& e);
    void OnMatchResolved(const orn::Event& e);
    void OnMatchStatRt(const orn::Event& e);
    void OnMatchRtAndRd(const orn::Event& e);
    void OnMatchInfoFetchedEvent(const orn::Event& e);
    void OnMatchLoadingPercent(const orn::Event& e);
    void OnClickToEnterTutorial(const orn::Event& e);

    void ConnectStage();
    void OnStageLogin(StageService& service);
    void OnStageLogout(StageService& service);
    void ResumeStageService();
    void GetMatchRt();
    void StopStage();
    void OnFetchMatchResult(orn::HttpRequest& req, orn::HttpResponse& rsp);
    void FetchResult();
    void CheckEndExit();
    void ExitBattle();
    void HandleNetErr();
    void ClearReFlags();
    void ClearEndFlags();
    void SetGate(bool open);
    void RegisterHandlers();
    void UnregisterHandlers();

    std::string MatchId() const;
    static BattleModel* Model();
    static BattleNetworkController* Network();
    static StageService* Stage();
    static BattleStageReconnController* Overlay();
    static BattleState* ActiveBattleState();

    std::shared_ptr<orn::AnimationEventListener> battleEndTxtAnimListener;
    bool waitingFirstConnectedToMatch = false;
    bool matchRtAndRd = false;
    bool serverMatchResolved = false;
    bool uiBattleEndAnimEnd = false;
    bool matchResultFetched = false;
    // This match is over (10221, or "/match/stat" said so) / the battle was left: a return from the
    // background then neither queries nor reconnects, and the battle is left once. Reset when a match starts.
    bool matchEnded_ = false;
    // Running from the match log-in (10200) to its answer (10201): then the stage is lost.
    orn::CoroutineMgr::TimeoutHandle matchLoginTimer_;
    int matchLoginTimeoutMs_ = StageService::ProcessLoginTimeoutMs();
    void StopMatchLoginTimer();
    bool battleLeft_ = false;
    std::function<void()> exitObserver_;
    bool Resuming_ = false;
    bool ResumingdLoading = false;
    bool Reconnected_ = false;
    int ResumingNum_ = 0;

    orn::HandlerSet handlers_;
    StageService::ListenerId loginId_ = 0;
    StageService::ListenerId logoutId_ = 0;
    eng::Weak<StageService> listenedStage_;
    // The match the stage is connected (or connecting) for; empty once stopped.
    std::string stageMatchId_;
    // Entered through a re-entry after log-in and no snapshot applied yet.
    bool awaitingReentrySnapshot_ = false;
    int resumesHandled_ = 0;
    int reentriesHandled_ = 0;
};

} // namespace skarn
