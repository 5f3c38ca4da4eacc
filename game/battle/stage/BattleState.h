#pragma once
// The game state of a loaded and played match ("BattleState"): loads the match in a fixed order of sub-states
// (effect pools, sound cues, the battle stage, the battle screens), reports every rise of the loading percent
// to the stage server and on the game bus, wires input to the battle operation manager once the stage is
// ready, forwards snapshots to the stage and the battle view, and tears it all down when the next state
// comes.
// - Main thread only; one instance for the whole run, entered once per match.
// - Sub-states advance at most one per frame and only in order; the percent never falls and is never
//   reported twice with one value; 100 is reported in the frame the screens finish, which enters Normal.
// - A snapshot that arrives before Normal is kept (the latest one) and applied right after the 100 % report.
// - A sub-state whose percent has not risen for STALL_SECONDS of game time logs "battle loading stalled:"
//   and opens the restart dialog once; its confirm restarts the application.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/app/Modules.h"
#include "framework/core/events/ObserverList.h"
#include "framework/core/time/CoroutineMgr.h"
#include "game/battle/flow/BattleContext.h"
#include "game/battle/stage/BattleOpMgr.h"

namespace eng {
class SceneObject;
}
namespace proto {
class SCBattleFetchMatchInfo;
}

namespace skarn {

class BattleStage;
class IBattleView;
class BattleMatchLoadingView;
class BattleNetworkController;
class MatchInfoFetchedEvent;
class ObjectPoolService;

struct MatchLoadingWeight {
    static constexpr float OBJ_POOL = 45;
    static constexpr float BATTLE_MAP = 30;
    static constexpr float ACTOR_MGR = 10;
    static constexpr float CAM_MGR = 2.5f;
    static constexpr float SPE_EFT_MGR = 1;
    static constexpr float BATTLE_CONF_MGR = 0.5f;
    static constexpr float BATTLE_RENDER_MGR = 1;
    static constexpr float BATTLE_UI = 10;
};

class BattleState : public orn::State {
public:
    enum class SubState : std::int32_t {
        None = 0,
        WaitObjPoolMgrReady = 1,
        WaitAFXReady = 2,
        WaitStageReady = 3,
        WaitBattleUIReady = 4,
        Normal = 5,
    };
    static constexpr float STALL_SECONDS = 60.0f;
    static constexpr int START_DELAY_MS = 100;

    BattleState();
    ~BattleState() override;

    std::string ID() const override { return "BattleState"; }
    // Preloads the registered battle state and activates it on success; logs "preload battle state failded"
    // otherwise.
    static void EnterBattle();
    void Preload(const PreloadHandler& handler) override;
    void OnStart() override;
    void OnEnd() override;
    void Update() override;

    void OnMatchInfoFetchedEvent(const MatchInfoFetchedEvent& e);

    float GetCurrentLoadingPercent() const;
    float lastLoadingPercent() const { return _lastLoadingPercent; }
    void SetLastLoadingPercent(float v);
    void CheckLoadingPercent() { SetLastLoadingPercent(GetCurrentLoadingPercent()); }
    void DrawStat(std::string& sb) const;
    void HandleParticleSys(const std::string& resName, eng::SceneObject* go);

    SubState CurSubState() const { return subState; }
    // Observers of each sub-state switch, after the switch's own work; one that throws is logged and the
    // others still run. Returns an id for RemoveSubStateObserver.
    std::uint64_t AddSubStateObserver(std::function<void(SubState)> observer);
    void RemoveSubStateObserver(std::uint64_t id);
    const std::vector<std::string>& SoundCues() const { return btSndAFXResList; }
    bool SndLoaded() const { return sndLoaded; }
    BattleOpMgr* OpMgr() const { return opMgr_.Get(); }

    IBattleView* battleView() const;
    BattleMatchLoadingView* matchLoadingView() const;
    BattleStage* stage() const;
    BattleNetworkController* network() const;

private:
    void SwitchSubState(SubState st);
    void IntObjPool();
    void GenerateSoundAFXResList();
    void RegisterAllAFX();
    void OnLoadSndFinish() { sndLoaded = true; }
    void CreateOpMgr();
    void ConnectBattleView();
    void ApplySnapshot(const MatchInfoFetchedEvent& e);
    void CheckStall(float before);
    void OpenRestartDialog();
    void OpMgrOnKeyUp(int key);

    eng::Weak<BattleOpMgr> opMgr_;
    std::vector<std::string> btSndAFXResList;
    bool sndLoaded = false;
    SubState subState = SubState::None;
    eng::Weak<ObjectPoolService> objectPoolService;
    float _lastLoadingPercent = -1;

    // Handlers on the operation manager, removed at the end.
    BattleOpMgr::Token keyDownToken_ = 0, keyUpToken_ = 0, camCaptureToken_ = 0, viewCaptureToken_ = 0;
    // The queue when no network controller gives one.
    std::deque<BattleContext::InputActionParam> ownQueue_;
    // A snapshot that arrived before Normal, its times, and the frame time of its arrival.
    std::shared_ptr<const proto::SCBattleFetchMatchInfo> pendingSnapshot_;
    float pendingStart_ = 0, pendingElapsed_ = 0;
    double pendingSince_ = 0;
    orn::CoroutineMgr::TimeoutHandle startTimer_;
    std::uint64_t drawStatId_ = 0;
    orn::ObserverList<SubState> subStateObservers_;
    bool drawStatAdded_ = false;
    float stallTimer_ = 0;
    bool stallReported_ = false;
};

const char* ToString(BattleState::SubState s);

} // namespace skarn
