/*
 * Follows one match from the home state, or from a re-entry at log-in, until home comes back, and
 * turns what happens into text. Tick drives it: the first fitting tick attaches listeners to the
 * running game manager, and later ticks poll what is read from the model, the stage and the
 * actors. Callbacks and polls share the same fields, where flags and negative or zero start values
 * mark what has not happened yet, so a fact is mostly taken once. Facts become road steps, which
 * are also sent live, or checks and verdicts. The closing lines are built from the stored fields
 * on request. Detach must run while the bus and the state machine can still be reached, and the
 * destructor calls it.
 */
#include "game/skarn/pilot/RunReporter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <sys/resource.h>
#include <unistd.h>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEventListener.h"
#include "framework/core/scene/AnimationEvents.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/battle/flow/ActorTypeDef.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/actors/GoalComp.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/BattleNetworkController.h"
#include "game/battle/stage/BattleProcessController.h"
#include "game/battle/stage/BattleStage.h"
#include "game/battle/stage/BattleState.h"
#include "game/battle/flow/MapEvents.h"
#include "game/battle/flow/StageService.h"
#include "game/battle/map/NetOptimizeHelper.h"
#include "game/battle/render/BattleMaterialFieldControl.h"
#include "game/battle/ui/BattleInputFrameLogic.h"
#include "game/battle/ui/BattleInputFrameSkillItem.h"
#include "game/battle/ui/BattleView.h"
#include "game/battle/ui/MatchResultFrameLogic.h"
#include "game/battle/ui/MatchResultState.h"
#include "game/ui/UiSeams.h"
#include "protocol/match_room.pb.h"
#include "protocol/stage_setup.pb.h"

namespace skarn {
namespace {

using GGE = orn::GameGeneralEvents;
constexpr std::string_view HOME = "HomeState";

// Null while there is no app; Tick and Detach compare the result with the manager they attached
// to.
orn::GameMgr* RunningGm() {
    orn::App* app = orn::App::Instance();
    return app != nullptr ? app->GetGameMgr() : nullptr;
}

// Normal and None have no word. OnSubState takes the null as a sign to record nothing.
const char* SubStateWord(BattleState::SubState s) {
    switch (s) {
    case BattleState::SubState::WaitObjPoolMgrReady:
        return "pools";
    case BattleState::SubState::WaitAFXReady:
        return "sounds";
    case BattleState::SubState::WaitStageReady:
        return "stage";
    case BattleState::SubState::WaitBattleUIReady:
        return "ui";
    case BattleState::SubState::Normal:
    case BattleState::SubState::None:
        break;
    }
    return nullptr;
}

// Keeps four significant digits, so 33.3333 gives "33.33" and 100 gives "100". The percent sign is
// left to the caller.
std::string Percent(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4g", static_cast<double>(v));
    return buf;
}

// The cell of a server-frame position on the match grid, as "col,row".
std::string CellOf(const eng::Vector3& center) {
    const auto& g = NetOptimizeHelper::GridInfo();
    if (!g.IsUsable()) return "?";
    // The flat index is split by the grid width: with a width of 20, index 45 is column 5, row 2,
    // written "5,2".
    const std::int32_t index = NetOptimizeHelper::Translate2D(center.x, center.y);
    return std::to_string(index % g.DWidth) + "," + std::to_string(index / g.DWidth);
}

// Null when the actor is not in the scene or has no such component. Callers fetch it at the moment
// of use and don't keep it.
EntityComp* Entity(orn::GameMgr& gm, std::int32_t actorId) {
    orn::Actor* a = gm.SceneMgr().GetActor(static_cast<std::int64_t>(actorId));
    return a != nullptr ? a->CompMgr().GetComp<EntityComp>() : nullptr;
}

} // namespace

// Hears the tanks' death animation events and the start count-down's blinks for the reporter.
class DeathAnimWatch : public eng::Tracked {
    // The method names here must match the strings given to the listeners in Attach; rename them
    // together.
    ORN_ANIM_EVENT_METHODS(DeathAnimWatch, eng::Tracked, (OnDeadEvent)(OnCountdownBlink))

public:
    explicit DeathAnimWatch(RunReporter& r) : reporter_(r) {}
    void OnDeadEvent(eng::SceneObject*) { reporter_.OnDeathAnimEvent(); }
    void OnCountdownBlink(int shown) {
        // Builds one spaced list, so blinks 3, 2 and 1 read "3 2 1". OnPhase reports it when
        // regular play starts.
        std::string& b = reporter_.countdownBlinks_;
        b += (b.empty() ? "" : " ") + std::to_string(shown);
    }

    // These handles are kept because the destructor has to hand the same ones back to the
    // dispatcher. The two death events share one method but have a listener each.
    std::shared_ptr<orn::AnimationEventListener> gfx, end, blink;

private:
    // A bare reference: the reporter must outlive the registrations, which its destructor removes.
    RunReporter& reporter_;
};

// self_ is a shared pointer to this object's address. Callbacks hold it weakly, so once the
// reporter is gone their lock fails and they do nothing instead of touching a dead object.
RunReporter::RunReporter(Live live, UsageSource usage)
    : self_(std::make_shared<RunReporter*>(this)), live_(std::move(live)), usage_(std::move(usage)) {}

// Gives all zeros if getrusage fails, and a resident size of 0 if statm can't be read. CPU time is
// user plus system time for the whole process, with all its threads.
ProcessUsage RunReporter::SelfUsage() {
    rusage u{};
    if (getrusage(RUSAGE_SELF, &u) != 0) return {};
    const auto secs = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    // Linux counts the peak in KiB; the resident pages now are statm's second field.
    std::int64_t residentKb = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        // statm counts in pages. With pages of 4096 bytes, 1000 pages are 1000 * 4 = 4000 KiB.
        long long size = 0, pages = 0;
        if (std::fscanf(f, "%lld %lld", &size, &pages) == 2 && pages > 0)
            residentKb = static_cast<std::int64_t>(pages) * (sysconf(_SC_PAGESIZE) / 1024);
        std::fclose(f);
    }
    return {secs(u.ru_utime) + secs(u.ru_stime), static_cast<std::int64_t>(u.ru_maxrss), residentKb};
}

// The step is moved into the list first, so the live text must be built from the stored copy and
// not from the emptied argument.
void RunReporter::Push(Step step) {
    steps_.push_back(std::move(step));
    if (live_.step) live_.step(StepText(steps_.back(), true));
}

// Detach leaves the animation listeners registered, so they are removed here, while the watch they
// point to still exists.
RunReporter::~RunReporter() {
    Detach();
    if (deathWatch_) {
        auto& d = orn::AnimationEventDispatcher::Instance();
        d.UnRegister(orn::AnimationEvents::TANK_DEAD_TRIGGER_GFX, deathWatch_->gfx);
        d.UnRegister(orn::AnimationEvents::TANK_DEAD_END, deathWatch_->end);
        d.UnRegister(orn::AnimationEvents::BATTLE_START_COUNTDOWN_ANIM_BLINK, deathWatch_->blink);
    }
}

// Adds the event to the first tank marked dead. PollTanks sets those marks, so an event that comes
// while no tank is marked is not counted.
void RunReporter::OnDeathAnimEvent() {
    // One tank dies at a time in the scripted match: the events are the dead one's.
    for (const auto& [id, dead] : deadTanks_) {
        if (!dead) continue;
        auto it = std::find_if(deathAnimEvents_.begin(), deathAnimEvents_.end(),
                               [id = id](const auto& d) { return d.first == id; });
        if (it == deathAnimEvents_.end())
            deathAnimEvents_.emplace_back(id, 1);
        else
            ++it->second;
        return;
    }
}

// Before attaching, a tick only looks for the start; once attached, it polls. The time is stored
// first because callbacks such as OnPhase have no clock of their own and read now_.
void RunReporter::Tick(double now) {
    now_ = now;
    orn::GameMgr* gm = RunningGm();
    if (gm == nullptr) return;
    if (gm_ == nullptr) {
        // Once home has come back after the match, a detached reporter doesn't attach again: it
        // covers one match.
        if (homeAfterMatch_) return;
        // A match re-entered at log-in starts before home is ever reached.
        const auto* bpc = process_.Get(*gm);
        const bool reentered = bpc != nullptr && bpc->ReentriesHandled() > 0;
        if (gm->GetActiveState().ID() != HOME && !reentered) return;
        // Start time and start usage are taken before the listeners exist. This tick then ends
        // without polling.
        startTime_ = now;
        if (usage_) usageAtStart_ = usage_();
        Attach(*gm);
        return;
    }
    // Another game manager is running, so the polls must not use the attached one, which may be
    // gone.
    if (gm != gm_) return;
    // Home came back inside the frame that ends at `now`.
    if (homeAfterMatch_ && endTime_ < 0) {
        // A negative end time means still running, so the end and its usage are stamped once.
        endTime_ = now;
        if (usage_) usageAtEnd_ = usage_();
    }
    // A reading of 0 doesn't overwrite the last measured round trip.
    if (auto* stage = stage_.Get(*gm); stage != nullptr && stage->Rtt() > 0) rtt_ = stage->Rtt();
    NoteResult();
    PollResync();
    PollTanks();
    PollProgress();
    PollHud(*gm);
    PollHudChecks(*gm);
    // The ids were queued by OnMapEvent. One whose entity can't be found on this tick is dropped
    // with the clear below, not tried again.
    for (std::int32_t id : respawned_)
        if (EntityComp* entity = Entity(*gm, id))
            Check("actor " + std::to_string(id) + " respawned at cell " + CellOf(entity->Center()));
    respawned_.clear();
}

// gm_ is set before any listener is added, since the handlers dereference it without a test.
void RunReporter::Attach(orn::GameMgr& gm) {
    gm_ = &gm;
    // A new game manager may stand where an earlier one did, at the same modules' version: look again.
    model_ = {}, stage_ = {}, process_ = {}, view_ = {}, net_ = {};
    {
        // The sink is set on the class and not on a screen, so it can be in place before a result
        // screen exists. Detach replaces it with an empty one.
        std::weak_ptr<RunReporter*> weakSelf = self_;
        MatchResultFrameLogic::SetStepSink([weakSelf](const std::string& step) {
            if (auto self = weakSelf.lock()) (*self)->OnResultStep(step);
        });
        resultSinkSet_ = true;
    }
    // The run already showed this state as it came.
    steps_.push_back({Step::Text, gm.GetActiveState().ID()});
    // The same weak handle serves the state and the stage listeners.
    std::weak_ptr<RunReporter*> weak = self_;
    stateListener_ = gm.AddActiveStateChanged([weak](orn::State& s) {
        if (auto self = weak.lock()) (*self)->OnActiveState(s);
    });
    // The bus events the reporter hears while attached.
    busHooks_.Register({{GGE::MATCH_ACTIVATED, {this, &RunReporter::OnMatchActivated}},
                        {GGE::MATCH_LOGIN, {this, &RunReporter::OnMatchLogin}},
                        {BaseHPChangeEvent::NAME, {this, &RunReporter::OnBaseHp}},
                        {GGE::MATCH_LOADING_PERCENT, {this, &RunReporter::OnLoadingPercent}},
                        {GGE::MATCH_RESOLVED, {this, &RunReporter::OnMatchResolved}},
                        {GGE::MATCH_RT_AND_RD, {this, &RunReporter::OnMatchResultPosted}},
                        // raised once the end text's animation is over
                        {GGE::HIDE_DARK_CORNER, {this, &RunReporter::OnEndAnimDone}},
                        {MapEvent::NAME, {this, &RunReporter::OnMapEvent}},
                        {BattleEndTxtBeginEvent::NAME, {this, &RunReporter::OnEndBanner}},
                        {BattleTxtKillInfoEvent::NAME, {this, &RunReporter::OnFeedKill}},
                        {BattleTxtGoalInfoEvent::NAME, {this, &RunReporter::OnFeedGoal}}});
    // The watch outlives Detach, so this test keeps a second Attach from registering the listeners
    // twice, which would double the event counts.
    if (!deathWatch_) {
        deathWatch_ = std::make_shared<DeathAnimWatch>(*this);
        // The listener gets the watch's bare pointer; deathWatch_ is what keeps that object alive.
        deathWatch_->gfx = std::make_shared<orn::AnimationEventListener>(deathWatch_.get(), "OnDeadEvent");
        deathWatch_->end = std::make_shared<orn::AnimationEventListener>(deathWatch_.get(), "OnDeadEvent");
        auto& d = orn::AnimationEventDispatcher::Instance();
        d.Register(orn::AnimationEvents::TANK_DEAD_TRIGGER_GFX, deathWatch_->gfx);
        d.Register(orn::AnimationEvents::TANK_DEAD_END, deathWatch_->end);
        deathWatch_->blink =
            std::make_shared<orn::AnimationEventListener>(deathWatch_.get(), "OnCountdownBlink");
        d.Register(orn::AnimationEvents::BATTLE_START_COUNTDOWN_ANIM_BLINK, deathWatch_->blink);
    }
    if (auto* stage = stage_.Get(gm)) {
        // Just the first stage log-in becomes a step. The flag keeps log-ins after a lost
        // connection off the road.
        stageListener_ = stage->AddLoggedInListener([weak](StageService& s) {
            auto self = weak.lock();
            if (!self || (*self)->stageLoggedIn_) return;
            (*self)->stageLoggedIn_ = true;
            (*self)->Push({Step::Text, "stage " + s.ServerUrl() + " logged in"});
        });
    }
}

// A null gm_ means nothing is attached, so a second call, such as the destructor's after an
// explicit one, does nothing.
void RunReporter::Detach() {
    if (gm_ == nullptr) return;
    if (resultSinkSet_) MatchResultFrameLogic::SetStepSink({});
    resultSinkSet_ = false;
    // On the running bus: an earlier game manager's bus went with it.
    busHooks_.Unregister();
    orn::GameMgr* gm = RunningGm();
    // gm_ is compared but not dereferenced. If another manager runs now, the attached one may be
    // destroyed, and its listeners are not looked up.
    if (gm == gm_) {
        gm->RemoveActiveStateChanged(stateListener_);
        if (auto* stage = stage_.Get(*gm); stage != nullptr && stageListener_ != 0)
            stage->RemoveListener(stageListener_);
        // The observer belongs to the battle state, which need not be the active one now, so it is
        // fetched by name.
        if (auto* battle = dynamic_cast<BattleState*>(gm->GetState("BattleState"));
            battle && subStateObserver_)
            battle->RemoveSubStateObserver(subStateObserver_);
    }
    gm_ = nullptr;
}

// Compares the controller's counters with the numbers already reported and adds a step for each
// missing one: two re-entries between ticks give two steps.
void RunReporter::PollResync() {
    auto* bpc = process_.Get(*gm_);
    if (bpc == nullptr) return;
    for (; reentriesSeen_ < bpc->ReentriesHandled(); ++reentriesSeen_)
        AddStep("re-entry");
    for (; resumesSeen_ < bpc->ResumesHandled(); ++resumesSeen_)
        AddStep("resume");
    // The count goes back to 0 once a match log-in succeeds.
    const int n = bpc->ResumingNum();
    // A lower count means a new series has begun. After 2 attempts and a success, the next failure
    // makes the count 1 and is reported as "reconnect 1" again.
    if (n < reconnectsSeen_) reconnectsSeen_ = 0;
    for (; reconnectsSeen_ < n; ++reconnectsSeen_) AddStep("reconnect " + std::to_string(reconnectsSeen_ + 1));
    // Sticky, because reconnectsSeen_ itself can go back to 0. A plain resume doesn't set it.
    resynced_ = resynced_ || reconnectsSeen_ > 0 || reentriesSeen_ > 0;
}

void RunReporter::AddStep(std::string step) {
    Push({Step::Text, std::move(step)});
}

// Runs on every change of the active state. The battle state returns early; the other states share
// the push below, with extra work for the result state and for home.
void RunReporter::OnActiveState(orn::State& s) {
    const std::string id = s.ID();
    if (auto* battle = dynamic_cast<BattleState*>(&s)) {
        Push({Step::Battle, id});
        // An id of 0 means no observer yet, so entering the battle state again doesn't add a
        // second one.
        if (subStateObserver_ == 0) {
            std::weak_ptr<RunReporter*> weak = self_;
            subStateObserver_ = battle->AddSubStateObserver([weak](BattleState::SubState st) {
                if (auto self = weak.lock()) (*self)->OnSubState(static_cast<int>(st));
            });
        }
        return;
    }
    if (id == MatchResultState::STATE_ID) {
        // Polled here as well, since the result may have arrived after the last tick and the
        // verdict below depends on it.
        NoteResult();
        // From here on, end banners are no longer counted and PollTanks stops.
        resultStateSeen_ = true;
        // The ball scores are copied now and ScoreLine uses them for football; without a model
        // they stay 0.
        goals1_ = 0, goals2_ = 0;
        if (auto* m = model_.Get(*gm_)) goals1_ = m->Camp1BallScore, goals2_ = m->Camp2BallScore;
        NoteModeScore();
        NoteHudChecksAtResult();
        Verdict("end banners between Over and the result state " + std::to_string(endBanners_),
                endBanners_ == 1, "1");
        // All three must hold on entry: the match resolved, the end animation over, and a result
        // taken that counts as new.
        Verdict(std::string("result state entered after resolved ") + (resolved_ ? "yes" : "no") +
                    ", end animation " + (endAnimDone_ ? "yes" : "no") + ", result " +
                    (resultSeen_ ? "yes" : "no"),
                resolved_ && endAnimDone_ && resultSeen_, "yes, yes, yes");
    }
    Push({id == MatchResultState::STATE_ID ? Step::Result : Step::Text, id});
    // Home counts as the end only after the result state. Reaching it from an abandoned battle
    // leaves the reporter running. The next tick stamps the end time.
    if (id == HOME && resultStateSeen_ && !homeAfterMatch_) {
        homeAfterMatch_ = true;
    }
}

// The first match whose info is in the model is kept; a filled matchId_ shuts out later
// activations.
void RunReporter::OnMatchActivated(const orn::Event&) {
    if (!matchId_.empty()) return;
    auto* m = model_.Get(*gm_);
    if (m == nullptr || !m->MatchInfo) return;
    matchId_ = m->MatchInfo->matchid();
    matchType_ = m->MatchInfo->matchtype();
    campASize_ = m->MatchInfo->campa_size();
    campBSize_ = m->MatchInfo->campb_size();
    Push({Step::Match, {}});
}

void RunReporter::OnMatchLogin(const orn::Event& e) {
    const auto* ge = dynamic_cast<const orn::GeneralEvent*>(&e);
    // The pointer form of any_cast gives null on a mismatch instead of throwing. It needs the
    // exact stored type, here a shared pointer to a const message.
    const auto* body =
        ge != nullptr ? std::any_cast<std::shared_ptr<const proto::SCBattleMatchLogin>>(&ge->body) : nullptr;
    // A non-zero local actor means the log-in was already noted, so a repeated log-in after a
    // reconnect changes nothing.
    if (body == nullptr || !*body || localActor_ != 0) return;
    mapId_ = (*body)->matchinfo().mapid();
    localActor_ = (*body)->playerid();
    if (auto* m = model_.Get(*gm_)) {
        localCamp_ = m->LocalPlayerCamp();
    }
    Push({Step::Text, "match logged in (local actor " + std::to_string(localActor_) + ", camp " +
                          std::to_string(localCamp_) + ")"});
}

void RunReporter::OnLoadingPercent(const orn::Event& e) {
    const auto* ge = dynamic_cast<const orn::GeneralEvent*>(&e);
    const float* p = ge != nullptr ? std::any_cast<float>(&ge->body) : nullptr;
    if (p == nullptr) return;
    // Every value is kept, as StepText later shows the first and the last, even if the live output
    // skips it.
    percents_.push_back(*p);
    // A quarter a step: the stage sends many percents.
    const int quarter = std::isfinite(*p) ? static_cast<int>(std::clamp(*p, 0.0f, 100.0f) / 25.0f) : -1;
    // Goes live only when a higher quarter is reached: 30 is quarter 1 and 60 is quarter 2, while
    // a following 70 is still 2 and stays silent. A value that isn't finite counts as -1.
    if (quarter <= liveQuarter_) return;
    liveQuarter_ = quarter;
    if (live_.step) live_.step("BattleState loading " + Percent(*p) + " %");
}

// The address of the result held now is remembered for comparison in NoteResult and is never
// dereferenced.
void RunReporter::OnMatchResolved(const orn::Event&) {
    if (resolved_) return;
    resolved_ = true;
    // The result is the one fetched from now on, not what the over message left.
    if (auto* m = model_.Get(*gm_)) resultAtResolve_ = m->MatchResult.get();
    Push({Step::Text, "resolved"});
}

// The result posted for a match that ended while the client was away (no 10221).
void RunReporter::OnMatchResultPosted(const orn::Event&) {
    // Passing true waives both the wait for "resolved" and the test for a new result object, since
    // neither applies to a posted result.
    NoteResult(true);
}

void RunReporter::OnEndAnimDone(const orn::Event&) {
    // The end of an animation before the match resolved is ignored, so the flag also proves the
    // order of the two.
    if (resolved_) endAnimDone_ = true;
}

void RunReporter::OnMapEvent(const orn::Event& e) {
    const auto* me = dynamic_cast<const MapEvent*>(&e);
    if (me == nullptr) return;
    // Status updates are just counted, for the match line, and leave before the dynamic cast.
    if (me->id == MapStatusEvent::ID) {
        ++statusUpdates_;
        return;
    }
    // Read after the frame: the actor manager may place the tank after this handler ran.
    if (const auto* r = dynamic_cast<const ActorRespawnEvent*>(me))
        respawned_.push_back(r->RespawnData.ActorId);
}

// Takes an int and casts it back to the enum. Besides recording the word, it uses the wait for the
// stage as the moment to start watching the stage's phases.
void RunReporter::OnSubState(int subState) {
    const auto st = static_cast<BattleState::SubState>(subState);
    if (const char* word = SubStateWord(st)) {
        subStates_.emplace_back(word);
        if (live_.step) live_.step(std::string("BattleState ") + word);
    }
    if (st != BattleState::SubState::WaitStageReady) return;
    auto* stage = gm_ != nullptr ? gm_->SceneMgr().GetStage<BattleStage>() : nullptr;
    // The stage watched last is remembered, so passing through this sub-state again doesn't add a
    // second observer to it.
    if (stage == nullptr || stage == observedStage_) return;
    observedStage_ = stage;
    std::weak_ptr<RunReporter*> weak = self_;
    stage->AddPhaseObserver([weak](BattleStage::NormalState ph) {
        if (auto self = weak.lock()) (*self)->OnPhase(static_cast<int>(ph));
    });
}

void RunReporter::OnEndBanner(const orn::Event&) {
    // Counts banners in the window from Over until the result state is entered; the verdict there
    // expects exactly one.
    if (overNoted_ && !resultStateSeen_) ++endBanners_;
}

void RunReporter::OnPhase(int phase) {
    const auto ph = static_cast<BattleStage::NormalState>(phase);
    if (ph != BattleStage::NormalState::None) Push({Step::Text, ToString(ph)});
    // The negative start value lets this run for the first regular phase only, so the progress
    // clock and the memory baseline are not reset later.
    if (ph == BattleStage::NormalState::Regular && regularStart_ < 0) {
        Check("start count-down blinks " +
              (countdownBlinks_.empty() ? std::string("none") : countdownBlinks_));
        // This is the time of the latest tick, not the exact moment of the phase change.
        regularStart_ = now_;
        nextProgress_ = PROGRESS_SECONDS;
        if (usage_) regularStartKb_ = usage_().residentKb;
    }
    // Taken once, and only if there is a baseline to compare it with.
    if (ph == BattleStage::NormalState::Over && regularStartKb_ >= 0 && regularEndKb_ < 0 && usage_)
        regularEndKb_ = usage_().residentKb;
    if (ph == BattleStage::NormalState::Over) NoteOver();
}

// Takes the result once. Without posted, the match must be resolved and the model must hold
// another result object than at that moment: if A was there at resolve, A is passed over and B is
// taken.
void RunReporter::NoteResult(bool posted) {
    if (resultSeen_ || (!resolved_ && !posted) || gm_ == nullptr) return;
    auto* m = model_.Get(*gm_);
    if (m == nullptr || !m->MatchResult || (!posted && m->MatchResult.get() == resultAtResolve_)) return;
    resultSeen_ = true;
    const auto& r = *m->MatchResult;
    scoreA_ = r.campa().score();
    scoreB_ = r.campb().score();
    winA_ = r.campa().win();
    winB_ = r.campb().win();
    Push({Step::Text, "result"});
}

void RunReporter::PollProgress() {
    if (regularStart_ < 0 || !live_.progress) return;
    auto* stage = gm_->SceneMgr().GetStage<BattleStage>();
    if (stage == nullptr || stage->CurNormalState() != BattleStage::NormalState::Regular) return;
    // nextProgress_ counts from the start of regular play. With a period of 10 and 20 due next, a
    // tick at 34 s prints one line and moves the mark to 30, then 40.
    if (now_ - regularStart_ < nextProgress_) return;
    // One line however many periods a long frame skipped.
    while (nextProgress_ <= now_ - regularStart_)
        nextProgress_ += PROGRESS_SECONDS;
    live_.progress(ProgressLine());
}

// Reads the live objects, and each part has its own fallback: 0 seconds without a stage, no
// figures without a model, and an early return without a local tank.
std::string RunReporter::ProgressLine() const {
    auto* stage = gm_ != nullptr ? gm_->SceneMgr().GetStage<BattleStage>() : nullptr;
    auto* m = gm_ != nullptr ? model_.Get(*gm_) : nullptr;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.0f s left", stage != nullptr ? static_cast<double>(stage->ShowTime()) : 0.0);
    std::string out = buf;
    // What the mode counts, live; a mode the client keeps no figures of (the tutorial's) says none.
    const ModeScore now = m != nullptr ? CurrentModeScore(*m) : ModeScore{};
    if (now.HasFigures()) {
        out += ", " + CampFigures(now.unit, std::to_string(now.a), std::to_string(now.b));
    } else if (now.mode == "game_mode_base") {
        // Base hit points come by event: none yet is unknown, not zero.
        const auto hp = [](std::int32_t v) { return v >= 0 ? std::to_string(v) : std::string("?"); };
        out += ", " + CampFigures("base hit points", hp(baseHpA_), hp(baseHpB_));
    }
    orn::Actor* a = gm_ != nullptr && localActor_ != 0
                        ? gm_->SceneMgr().GetActor(static_cast<std::int64_t>(localActor_))
                        : nullptr;
    auto* player = a != nullptr ? a->CompMgr().GetComp<PlayerComp>() : nullptr;
    if (player == nullptr) return out + ", no local tank";
    std::snprintf(buf, sizeof buf, ", local tank %d %.0f/%.0f hp, ", localActor_,
                  static_cast<double>(player->Hp()), static_cast<double>(player->MaxHp()));
    out += buf;
    // A negative lastRespawnLeft means there is no count-down to show, so the text is a bare
    // "dead".
    if (!player->IsDead())
        out += "alive";
    else if (player->lastRespawnLeft >= 0)
        out += "dead, respawn in " + std::to_string(player->lastRespawnLeft) + " s";
    else
        out += "dead";
    const auto* entity = a->CompMgr().GetComp<EntityComp>();
    return out + ", cell " + (entity != nullptr ? CellOf(entity->Center()) : std::string("?"));
}

// What the client shows at the end of regular time: where each opponent stands, the ball scores and the
// goals' blinks.
void RunReporter::OnBaseHp(const orn::Event& e) {
    // Any camp other than 1 is stored as B. Hit points below zero are raised to 0, because a
    // negative field means that no event has come yet.
    const auto* hp = dynamic_cast<const BaseHPChangeEvent*>(&e);
    if (hp == nullptr) return;
    (hp->Camp == 1 ? baseHpA_ : baseHpB_) = std::max(0, hp->Hp);
}

// Called at Over and again on entering the result state, so later figures replace earlier ones. A
// score without a mode name doesn't overwrite what was kept.
void RunReporter::NoteModeScore() {
    auto* m = gm_ != nullptr ? gm_->GetModel<BattleModel>() : nullptr;
    if (m == nullptr) return;
    const ModeScore now = CurrentModeScore(*m);
    if (!now.mode.empty()) modeScore_ = now;
}

void RunReporter::NoteOver() {
    if (overNoted_ || gm_ == nullptr) return;
    // Set before the model is tested, because it also opens the window in which OnEndBanner
    // counts.
    overNoted_ = true;
    NoteModeScore();
    auto* m = model_.Get(*gm_);
    if (m == nullptr) return;
    // The opponent's camp: local camp 1 gives 2, and any other value gives 1.
    const std::int32_t other = localCamp_ == 1 ? 2 : 1;
    for (const auto& p : m->GetPlayerDatasByCamp(other))
        if (EntityComp* e = Entity(*gm_, p.actorId))
            Check("at Over actor " + std::to_string(p.actorId) + " cell " + CellOf(e->Center()));
    Check("at Over ball score camp A " + std::to_string(m->Camp1BallScore) + ", camp B " +
          std::to_string(m->Camp2BallScore));
    int goals = 0;
    // A goal is recognised by its component and not by its type name, so all known types are
    // searched. A goal without a field control reports 0 blinks.
    for (std::string_view type : ActorTypeDef::ALL)
        for (orn::Actor* a : gm_->SceneMgr().GetActorsByType(type))
            if (auto* goal = a->CompMgr().GetComp<GoalComp>()) {
                ++goals;
                const int blinks = goal->FieldControl() != nullptr ? goal->FieldControl()->BlinkCount() : 0;
                Check("at Over goal of camp " + std::to_string(goal->Param().camp) + " blinked " +
                      std::to_string(blinks));
            }
    if (goals == 0) Check("at Over no goal on the map");
}

// Deaths and respawns as the client shows them: the player component's dead flag, and where the tank
// stands once it is back.
void RunReporter::PollTanks() {
    auto* m = model_.Get(*gm_);
    // Needs the match log-in, and stops at the result state so that the clearing of the field
    // isn't taken for deaths or respawns.
    if (m == nullptr || localActor_ == 0 || resultStateSeen_) return;
    for (orn::Actor* a : gm_->SceneMgr().GetActorsByType("tank")) {
        auto* player = a->CompMgr().GetComp<PlayerComp>();
        auto* entity = a->CompMgr().GetComp<EntityComp>();
        if (player == nullptr || entity == nullptr) continue;
        // Actor ids are decimal strings here, while the lists below are keyed by number.
        const std::int32_t id = static_cast<std::int32_t>(std::strtol(a->ID().c_str(), nullptr, 10));
        auto it =
            std::find_if(deadTanks_.begin(), deadTanks_.end(), [id](const auto& d) { return d.first == id; });
        // The first sighting just stores the flag. A tank already dead then causes no "died"
        // check, but its return is still reported.
        if (it == deadTanks_.end()) {
            deadTanks_.emplace_back(id, player->IsDead());
            continue;
        }
        if (!it->second && player->IsDead()) {
            it->second = true;
            Check("actor " + std::to_string(id) + " died");
        } else if (it->second && !player->IsDead()) {
            it->second = false;
            // The total runs over all of this tank's deaths so far: with two events per death, the
            // second return reports 4.
            int events = 0;
            for (const auto& [actor, n] : deathAnimEvents_)
                if (actor == id) events = n;
            Check("actor " + std::to_string(id) + " death animation events " + std::to_string(events));
        }
    }
}

// The live form is built as the step is pushed and leaves out what is gathered later. The full
// form adds the map, the sub-states, the percents and the result screen's steps.
std::string RunReporter::StepText(const Step& s, bool live) const {
    switch (s.kind) {
    case Step::Match: {
        // The map comes with the match log-in, after the live step.
        std::string out = (matchType_.empty() ? std::string("unknown") : matchType_) + " match " + matchId_ +
                          " (" + std::to_string(campASize_) + " v " + std::to_string(campBSize_);
        if (!live || !mapId_.empty()) out += ", map " + (mapId_.empty() ? std::string("?") : mapId_);
        return out + ")";
    }
    case Step::Battle: {
        std::string out = s.text;
        if (live) return out;
        // Gives, for example, "BattleState [pools > sounds > stage > ui] 0..100 %". The lists
        // belong to the reporter and not to the step, so every battle step on the road shows the
        // same ones.
        if (!subStates_.empty()) {
            out += " [";
            for (std::size_t i = 0; i < subStates_.size(); ++i)
                out += (i > 0 ? " > " : "") + subStates_[i];
            out += "]";
        }
        if (!percents_.empty())
            out += " " + Percent(percents_.front()) + ".." + Percent(percents_.back()) + " %";
        return out;
    }
    case Step::Result:
        return live || resultSteps_.empty() ? s.text : s.text + " [" + ResultStepsText() + "]";
    case Step::Text:
        break;
    }
    return s.text;
}

// Texts are built anew from the stored steps, so an early step shows details that came after it.
std::string RunReporter::RoadLine() const {
    std::string out = "road: ";
    for (std::size_t i = 0; i < steps_.size(); ++i)
        out += (i > 0 ? " > " : "") + StepText(steps_[i]);
    return out;
}

std::string RunReporter::LastStep() const {
    return steps_.empty() ? std::string("none") : StepText(steps_.back());
}

std::string RunReporter::MatchLine() const {
    // Without an end, the time runs to the latest tick. Without a start, both sides are now_ and
    // the result is 0, which the percentage below guards against.
    const double secs = (endTime_ >= 0 ? endTime_ : now_) - (startTime_ >= 0 ? startTime_ : now_);
    // The usage stored at the end is used once the match is over; before that it is measured on
    // the spot.
    const ProcessUsage end = endTime_ >= 0 || !usage_ ? usageAtEnd_ : usage_();
    const double cpu = std::max(0.0, end.cpuSeconds - usageAtStart_.cpuSeconds);
    // The stage reads 0 until a round trip is timed: a figure only once one was.
    char rtt[48] = "no rtt measured";
    if (rtt_ >= 0) std::snprintf(rtt, sizeof rtt, "rtt %lld ms", static_cast<long long>(rtt_));
    char buf[224];
    // Adding 512 rounds KiB to the nearest MB: 1536 gives 2 and 1535 gives 1. The cpu share can
    // pass 100 % when several threads are busy.
    std::snprintf(
        buf, sizeof buf,
        "match: %d status updates released, %s; client cpu %.1f s over %.1f s of match wall "
        "time (%.1f %%); peak memory %lld MB",
        statusUpdates_, rtt, cpu, secs,
        secs > 0 ? 100.0 * cpu / secs : 0.0, static_cast<long long>((end.peakKb + 512) / 1024));
    return buf + RegularPlayText();
}

// ", regular play <start> -> <end> MB" (one decimal: the growth is the point), once regular play began.
std::string RunReporter::RegularPlayText() const {
    if (regularStartKb_ < 0) return {};
    // The end figure is the one taken at Over, or else the present one, so the line also works in
    // the middle of play.
    const std::int64_t endKb =
        regularEndKb_ >= 0 ? regularEndKb_ : (usage_ ? usage_().residentKb : regularStartKb_);
    char buf[64];
    std::snprintf(buf, sizeof buf, ", regular play %.1f -> %.1f MB",
                  static_cast<double>(regularStartKb_) / 1024.0, static_cast<double>(endKb) / 1024.0);
    return buf;
}

void RunReporter::PollHud(orn::GameMgr& gm) {
    // Runs once, on the first tick after regular play began. The flag is set before the view is
    // looked up, so without a view there is no later try.
    if (!hudViewNoted_ && regularStart_ >= 0) {
        // Regular play: the HUD the view built, the playing HUD it opened, and the arrow over the local tank.
        hudViewNoted_ = true;
        if (BattleView* v = view_.Get(gm)) {
            const auto ready = [](const orn::GUIFrame* f) {
                return f != nullptr && f->State() == orn::GUIFrame::FrameState::Ready;
            };
            const std::vector<std::string> ids = v->FrameList();
            char share[16];
            std::snprintf(share, sizeof share, "%.2f", static_cast<double>(v->LoadingPercent()));
            const bool playing = ready(v->InputFrame()) && ready(v->BattleInfosFrame());
            const orn::GUIFrame* arrow = v->ArrowFrame();
            Check("hud view " + std::to_string(ids.size()) + " frames (" + ids.back() + "), share " + share +
                  ", playing hud " + (playing ? "ready" : "not ready") + ", arrow " +
                  (arrow != nullptr && arrow->IsDisplayed() ? "shown" : "hidden"));
        }
    }
    auto* net = net_.Get(gm);
    if (net == nullptr) return;
    const BattleNetworkController::SentTally& t = net->Sent();
    hudMoves_ = t.moves;
    // The running total tells whether a cast was added since the last tick. Several casts within
    // one tick count as one here, and the last one's skill and direction are kept.
    if (t.casts == 0 || t.casts == hudCasts_) return;
    hudCasts_ = t.casts;
    hudSkill_ = t.lastCastSkill;
    hudDirX_ = t.lastCastX;
    hudDirY_ = t.lastCastY;
    // The cast button's cool-down, as its item shows it.
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    orn::GUIFrame* f = fm != nullptr ? fm->GetFrame(BattleInputFrameLogic::RES_ID) : nullptr;
    auto* input = f != nullptr ? dynamic_cast<BattleInputFrameLogic*>(f->Logic()) : nullptr;
    if (input == nullptr) return;
    // The cool-down is read on the tick that notices the cast, so HudLine shows it as it stood
    // then, not as it has run down since.
    for (const auto& item : input->SkillItems())
        if (item->SkillId() == hudSkill_) hudCoolDown_ = item->CoolDown();
}

void RunReporter::OnFeedKill(const orn::Event&) {
    ++hudKills_;
}

void RunReporter::OnFeedGoal(const orn::Event&) {
    ++hudGoals_;
}

std::string RunReporter::HudLine() const {
    char buf[200];
    std::snprintf(
        buf, sizeof buf,
        "hud: %d roller moves, skill %d cast (dir %.3f, %.3f), cool-down %.1f s, feed %d kills %d goals",
        hudMoves_, hudSkill_, static_cast<double>(hudDirX_), static_cast<double>(hudDirY_),
        static_cast<double>(hudCoolDown_), hudKills_, hudGoals_);
    return buf;
}

// A negative score means that NoteResult never took a result. Winner and local outcome come from
// the result's win flags, not from the figures shown.
std::string RunReporter::ScoreLine() const {
    if (scoreA_ < 0) return "score: no result";
    // If both camps are marked as winners, or neither is, there is no winner and the local
    // player's outcome is a draw.
    const char* winner = winA_ && !winB_ ? "A" : winB_ && !winA_ ? "B" : "none";
    const std::string_view w = winner;
    // Compares "A won" with "the local camp is 1". If B won and the local camp is 2, both are
    // false, so they agree and the player won; if A won, they differ and the player lost.
    const char* local = w == "none" ? "draw" : (w == "A") == (localCamp_ == 1) ? "won" : "lost";
    // The mode's own figures; the server's result score where the mode has none the client keeps.
    std::string what = "camp A " + std::to_string(scoreA_) + " - camp B " + std::to_string(scoreB_);
    auto figures = [](const std::string& label, std::int32_t a, std::int32_t b) {
        return CampFigures(label, std::to_string(a), std::to_string(b));
    };
    // Football shows the goals copied on entering the result state, not the figures in modeScore_,
    // of which it takes just the label.
    if (modeScore_.mode == "game_mode_football") {
        what = figures(modeScore_.label, goals1_, goals2_);
    } else if (modeScore_.HasFigures()) {
        what = figures(modeScore_.label, modeScore_.a, modeScore_.b);
    } else if (modeScore_.mode == "game_mode_base" && baseHpA_ >= 0 && baseHpB_ >= 0) {
        what = figures("base, base hit points", baseHpA_, baseHpB_);
    }
    return "score: " + what + ", winner " + winner + ", local player " + local;
}

} // namespace skarn
