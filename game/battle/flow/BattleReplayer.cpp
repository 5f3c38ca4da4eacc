/*
 * Keeps a sliding window of timed events and emits a chosen stretch of it again. Recording fills
 * eventRecordList; Play trims that list to the start and derives the camera focuses and slow
 * stretches from it; UpdatePlay then consumes all three queues from the front as its own time
 * advances. The isPlaying flag separates the two phases, so replayed events are not recorded anew.
 * The queues rely on ascending times, because only their fronts are examined.
 */
#include "game/battle/flow/BattleReplayer.h"

#include <algorithm>
#include <utility>

#include "framework/core/app/GameMgr.h"
#include "framework/core/events/EventMgr.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleMatchModel.h"
#include "game/battle/flow/IBattleStage.h"
#include "game/battle/flow/MapEvents.h"
#include "game/battle/flow/MatchClock.h"
#include "game/battle/render/BattleCameraEvents.h"
#include "game/ui/SeamLookup.h"

namespace skarn {

namespace {

constexpr float kSlowScale = 0.35f;
// The slow stretch runs from 0.28 before a moment to 0.12 after it. Together these equal
// kSeparateGoalGap, so two separate stretches do not overlap.
constexpr float kSlowBefore = 0.28f;
constexpr float kSlowAfter = 0.12f;
// Goals further than this after their kick get a slow stretch of their own.
constexpr float kSeparateGoalGap = 0.4f;

} // namespace

BattleReplayer::BattleReplayer() : handlers_(&seams::GameBus) {
    handlers_.Register({{MapEvent::NAME, {this, &BattleReplayer::OnMapEvent}}});
}

// The subscription holds a pointer to this object, so it must end before the object does.
BattleReplayer::~BattleReplayer() {
    Destroy();
}

void BattleReplayer::Destroy() {
    handlers_.Unregister();
}

MatchClock* BattleReplayer::Clock() {
    IBattleStage* s = BattleHelper::Stage();
    return s != nullptr ? s->Clock() : nullptr;
}

void BattleReplayer::Emit(const orn::Event& e) {
    if (orn::GameMgr* gm = seams::Gm()) gm->EventMgr().EmitEvent(e);
}

void BattleReplayer::OnMapEvent(const orn::Event& e) {
    if (isPlaying) return;
    const auto* status = dynamic_cast<const MapStatusEvent*>(&e);
    if (status == nullptr || status->id != MapStatusEvent::ID) return;
    MatchClock* clock = Clock();
    // The bus lends the event for the call only: keep a copy.
    RecordEvent({std::make_shared<MapStatusEvent>(*status), clock != nullptr ? clock->CurrentTime : 0.0f});
}

// Keeps the caller's object rather than a copy, so a later change to it would show in the replay.
void BattleReplayer::OnEvent(std::shared_ptr<orn::Event> e) {
    if (e == nullptr) return;
    MatchClock* clock = Clock();
    RecordEvent({std::move(e), clock != nullptr ? clock->CurrentTime : 0.0f});
}

void BattleReplayer::RecordEvent(ReplayEventRecord record) {
    if (isPlaying) return;
    // A record at 42 drops those before 12 and keeps one at exactly 12.
    const float oldest = record.time - kRecordWindowSeconds;
    eventRecordList.push_back(std::move(record));
    while (!eventRecordList.empty() && eventRecordList.front().time < oldest)
        eventRecordList.pop_front();
}

void BattleReplayer::Play(float start, float end, float goal) {
    // Set before the first emission, or OnMapEvent would record the status emitted below.
    isPlaying = true;
    startTime = start;
    endTime = end;
    goalTime = goal;
    currentTime = start;

    while (!eventRecordList.empty() && eventRecordList.front().time < start)
        eventRecordList.pop_front();

    // Every actor jumps to where it stood at the start; the record is played again in its turn.
    for (const ReplayEventRecord& r : eventRecordList) {
        if (auto* status = dynamic_cast<MapStatusEvent*>(r.e.get())) {
            // This changes the stored event itself, so lerp is still off when the record is played
            // in its turn.
            status->lerp = false;
            std::shared_ptr<orn::Event> keep = r.e; // the list may change under the emission
            Emit(*keep);
            break;
        }
    }
    if (!isPlaying) return; // stopped by a handler of that status

    focusRecordList.clear();
    float runningStart = start;
    for (const ReplayEventRecord& r : eventRecordList) {
        if (!(r.time < goal)) continue;
        std::string kicker = kickerLookup_ ? kickerLookup_(r) : std::string();
        if (kicker.empty()) continue;
        // A kicker gets the camera from the previous kick on, not from its own: with start 10 and
        // kicks at 12 and 15, the first is focused from 10 and the second from 12.
        focusRecordList.push_back({std::move(kicker), runningStart});
        runningStart = r.time;
    }

    slowTimePieces.clear();
    auto* model = seams::FirstModel<BattleMatchModel>();
    const float kick = model != nullptr ? model->GoalKickClockTime : 0.0f;
    const float goalAt = model != nullptr ? model->GoalClockTime : 0.0f;
    // With the kick at 50 and the goal at 51, the pieces are 49.72 to 50.12 and 50.72 to 51.12.
    // With the goal at 50.3 there is one piece, 49.72 to 50.42. The maximum keeps the first piece
    // from beginning before the replay does.
    if (goalAt - kick > kSeparateGoalGap) {
        slowTimePieces.push_back({std::max(start, kick - kSlowBefore), kick + kSlowAfter});
        slowTimePieces.push_back({goalAt - kSlowBefore, goalAt + kSlowAfter});
    } else {
        slowTimePieces.push_back({std::max(kick - kSlowBefore, start), goalAt + kSlowAfter});
    }
}

void BattleReplayer::UpdatePlay() {
    while (!slowTimePieces.empty() && currentTime > slowTimePieces.front().endTime)
        slowTimePieces.pop_front();
    const bool nearFocus = !slowTimePieces.empty() && slowTimePieces.front().startTime <= currentTime &&
                           currentTime <= slowTimePieces.front().endTime;
    MatchClock* clock = Clock();
    if (clock != nullptr) clock->TimeScale = nearFocus ? kSlowScale : 1.0f;
    // The two flags form a latch: announcing one state clears the other's flag, so the event goes
    // out on a change and not on every frame. Both begin false, so a new replayer's first update
    // announces its state.
    bool& announced = nearFocus ? hasNotifyToSetNearFocusTrue : hasNotifyToSetNearFocusFalse;
    if (!announced) {
        announced = true;
        (nearFocus ? hasNotifyToSetNearFocusFalse : hasNotifyToSetNearFocusTrue) = false;
        Emit(ReplayCamChangeNearFocusEvent(nearFocus));
    }

    currentTime += clock != nullptr ? clock->DeltaTime() : 0.0f;

    while (!eventRecordList.empty() && eventRecordList.front().time <= currentTime) {
        // The event is taken out of the list before it is emitted, because a handler may call
        // Stop, which clears the list; both loops then find nothing left and end.
        std::shared_ptr<orn::Event> e = std::move(eventRecordList.front().e);
        eventRecordList.pop_front();
        if (e != nullptr) Emit(*e);
    }
    while (!focusRecordList.empty() && focusRecordList.front().startTime <= currentTime) {
        std::string id = std::move(focusRecordList.front().actorId);
        focusRecordList.pop_front();
        Emit(ReplayFocusActorEvent(std::move(id)));
    }
    if (currentTime >= endTime) isPlaying = false;
}

// Does nothing outside a replay, so a stray call does not erase the recorded window.
void BattleReplayer::Stop() {
    if (!isPlaying) return;
    isPlaying = false;
    eventRecordList.clear();
    focusRecordList.clear();
}

} // namespace skarn
