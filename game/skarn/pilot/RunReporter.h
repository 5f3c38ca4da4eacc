#pragma once
// The report of one match as the client lived it, from the game's own events, notifications and models:
// the road from the home state through the match and back, the count of released status updates, the
// latency and length, the score, and "check:" facts a run script compares with the server's side (those
// whose right value the client knows end in "; want <value>: ok" or ": FAILED").
// - Main thread only. Tick once per frame; the reporter attaches itself once the home state is active and
//   detaches in its destructor (only from a game manager that is still the running one).
// - Road steps: HomeState, the match announced ("<type> match <id> (<a> v <b>, map <map>)"), the stage
// log-in,
//   the match log-in, the battle state with its loading sub-states and percents, each phase, resolved,
//   result, then every later state (the result state with the screen's own steps in brackets:
//   "MatchResultState [detail > mvp > buttons > continue > rewards [exp > tier > gold > chest] > ...]");
//   "reconnect <n>" for each attempt after a stage loss, "resume" for each return from the background in a
//   match, "re-entry" for a match rejoined after log-in. AddStep appends any other step.
// - Live: each step is also handed to `live.step` as it is reached (loading percents only when they enter
//   a new quarter), and every PROGRESS_SECONDS of regular time `live.progress` gets ProgressLine().
// - The score comes from the server's result as the model keeps it (after 10221, or from "/match/result"
//   when the match ended while the client was away), the goals from the model's ball scores.
// - The match line adds the CPU time the process spent over the match and its peak resident memory (the
//   process's, since it started), from `usage`.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/app/HeldModule.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/events/HandlerSet.h"
#include "game/skarn/pilot/ModeScore.h"
#include "game/ui/SeamLookup.h"

namespace orn {
class GameMgr;
class State;
} // namespace orn

namespace skarn {

class BattleModel;
class BattleNetworkController;
class BattleProcessController;
class BattleView;
class DeathAnimWatch;
class StageService;

// What the process has used so far.
struct ProcessUsage {
    double cpuSeconds = 0;
    std::int64_t peakKb = 0;
    std::int64_t residentKb = 0; // resident now
};

class RunReporter {
public:
    static constexpr double PROGRESS_SECONDS = 5.0;

    struct Live {
        std::function<void(const std::string& step)> step;
        std::function<void(const std::string& line)> progress;
    };
    using UsageSource = std::function<ProcessUsage()>;

    explicit RunReporter(Live live = {}, UsageSource usage = SelfUsage);
    ~RunReporter();
    RunReporter(const RunReporter&) = delete;
    RunReporter& operator=(const RunReporter&) = delete;

    // `now`: steady seconds, for the match's length.
    void Tick(double now);
    void AddStep(std::string step);

    bool Attached() const { return gm_ != nullptr; }
    // Home again after the result state.
    bool HomeAfterMatch() const { return homeAfterMatch_; }

    std::string RoadLine() const;
    std::string LastStep() const;
    std::string MatchLine() const;
    std::string ScoreLine() const;
    // The HUD as the player used it: the moves and the last cast sent, that button's cool-down, and the
    // feed's kill and goal notices.
    std::string HudLine() const;
    // Time left, ball scores and the local tank: its hit points, alive or dead (with the respawn
    // countdown), its cell.
    std::string ProgressLine() const;
    const std::vector<std::string>& CheckLines() const { return checks_; }
    // The result screen as shown: "result: <victory|defeat|draw>, rows <i>:<j>, mvp <nick|none>, rewards exp
    // +<x>, rank points <±p>, gold <g>, chest <box|none>, continue -> </match/leave|home>"; "result: none"
    // before the screen played.
    std::string ResultLine() const;

private:
    struct Step {
        enum Kind : std::uint8_t { Text, Match, Battle, Result } kind = Text;
        std::string text;
    };

    static ProcessUsage SelfUsage();
    void Push(Step step);
    void Attach(orn::GameMgr& gm);
    void Detach();
    void OnActiveState(orn::State& s);
    void OnMatchActivated(const orn::Event& e);
    void OnMatchLogin(const orn::Event& e);
    void OnLoadingPercent(const orn::Event& e);
    void OnMatchResolved(const orn::Event& e);
    void OnMatchResultPosted(const orn::Event& e);
    void OnEndAnimDone(const orn::Event& e);
    void OnMapEvent(const orn::Event& e);
    void OnEndBanner(const orn::Event& e);
    void OnFeedKill(const orn::Event& e);
    void OnFeedGoal(const orn::Event& e);
    void PollHud(orn::GameMgr& gm);
    void OnSubState(int subState);
    void OnPhase(int phase);
    void NoteResult(bool posted = false);
    void PollProgress();
    void NoteOver();
    void PollTanks();
    // Reconnections, returns from the background and re-entries, from the process controller.
    void PollResync();
    std::string StepText(const Step& s, bool live = false) const;
    void Check(std::string line) { checks_.push_back("check: " + std::move(line)); }
    // A fact whose right value the run knows: "<line>; want <want>: ok" or "...: FAILED".
    void Verdict(std::string line, bool ok, const std::string& want) {
        Check(std::move(line) + "; want " + want + (ok ? ": ok" : ": FAILED"));
    }
    // The result screen's steps (RunReporter.Result.cpp).
    void OnResultStep(const std::string& step);
    void NoteResultScreen();
    void CheckResultBackground();
    void CheckResultScreen(bool detail);
    std::string ResultStepsText() const;
    std::vector<std::string> resultSteps_;
    bool resultSinkSet_ = false;
    std::string resultOutcome_, resultMvp_ = "none", resultContinue_;
    int resultRows_[2] = {0, 0};

    orn::GameMgr* gm_ = nullptr;
    orn::HandlerSet busHooks_{&seams::GameBus}; // on the running game manager's bus while attached
    // Looked up every frame: held (see HeldModule).
    mutable orn::HeldModule<BattleModel> model_;
    mutable orn::HeldModule<StageService> stage_;
    mutable orn::HeldModule<BattleProcessController> process_;
    mutable orn::HeldModule<BattleView> view_;
    mutable orn::HeldModule<BattleNetworkController> net_;
    std::uint64_t stateListener_ = 0;
    std::uint64_t subStateObserver_ = 0;
    std::uint64_t stageListener_ = 0;
    const void* observedStage_ = nullptr;
    // Lambdas handed to the game hold a weak copy: they do nothing once the reporter is gone.
    std::shared_ptr<RunReporter*> self_;

    Live live_;
    UsageSource usage_;
    ProcessUsage usageAtStart_, usageAtEnd_;
    // Resident memory when regular play began and ended (-1 until then): the match line's "regular play".
    std::int64_t regularStartKb_ = -1, regularEndKb_ = -1;
    std::string RegularPlayText() const;
    std::vector<Step> steps_;
    std::string matchType_, matchId_, mapId_;
    int campASize_ = 0, campBSize_ = 0;
    std::vector<std::string> subStates_;
    std::vector<float> percents_;
    int liveQuarter_ = -1;
    double regularStart_ = -1, nextProgress_ = 0;
    bool stageLoggedIn_ = false;
    bool resolved_ = false;
    bool endAnimDone_ = false;
    bool resultSeen_ = false;
    const void* resultAtResolve_ = nullptr;
    bool resultStateSeen_ = false;
    bool homeAfterMatch_ = false;
    bool overNoted_ = false;
    int statusUpdates_ = 0;
    std::int64_t rtt_ = -1;
    double startTime_ = -1, endTime_ = -1, now_ = 0;
    std::int32_t localActor_ = 0, localCamp_ = 0;
    std::int32_t goals1_ = 0, goals2_ = 0;
    // The match's mode and its own figures per camp (tiles, gems; base hit points by event), kept while the
    // battle's model still holds them.
    ModeScore modeScore_;
    std::int32_t baseHpA_ = -1, baseHpB_ = -1;
    void NoteModeScore();
    void OnBaseHp(const orn::Event& e);
    // Score from the server's result: -1 until it came.
    std::int32_t scoreA_ = -1, scoreB_ = -1;
    bool winA_ = false, winB_ = false;
    bool hudViewNoted_ = false;
    int hudMoves_ = 0, hudCasts_ = 0, hudKills_ = 0, hudGoals_ = 0;
    std::int32_t hudSkill_ = 0;
    float hudDirX_ = 0, hudDirY_ = 0, hudCoolDown_ = 0;
    // Tank deaths seen by the client: actor -> dead now.
    std::vector<std::pair<std::int32_t, bool>> deadTanks_;
    std::vector<std::int32_t> respawned_;
    friend class DeathAnimWatch;
    void OnDeathAnimEvent();
    std::shared_ptr<DeathAnimWatch> deathWatch_;
    std::vector<std::pair<std::int32_t, int>> deathAnimEvents_;
    std::vector<std::string> checks_;
    // The start count-down's blinks as heard ("3 2 1 0"), and the end banners shown after Over.
    std::string countdownBlinks_;
    int endBanners_ = 0;
    int reconnectsSeen_ = 0;
    int resumesSeen_ = 0;
    int reentriesSeen_ = 0;
    // A reconnection or re-entry happened in this match (the counts above go back to 0).
    bool resynced_ = false;

    // The HUD's checks (RunReporterHud.cpp): the dark corner in the start animation, the cast button's
    // cool-down with the local overhead ring, the cast's bullets, the dead tank's HP bar, the feed's
    // notices, and the playing HUD closed once the end animation is over.
    struct HudChecks;
    void PollHudChecks(orn::GameMgr& gm);
    void NoteHudChecksAtResult();
    std::shared_ptr<HudChecks> hudChecks_;
};

} // namespace skarn
