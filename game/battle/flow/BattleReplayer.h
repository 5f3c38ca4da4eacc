#pragma once
// Records the match's move statuses against the match clock and plays a stretch of them back over the game
// bus, slowing the clock around the kick and the goal and steering the replay camera. Nothing in the match
// creates one; a goal replay drives it: record, Play, UpdatePlay per frame while IsPlaying, Stop, Destroy.
// - Only the last kRecordWindowSeconds of match time are kept: older records drop as new ones come.
// - Nothing is recorded while playing, the replayed events included.
// - A handler of a replayed event may call Stop; the frame then ends with nothing more emitted.
// - Without a battle stage the recording time and the frame delta are 0; without the match model the goal
//   times are 0.
// - Main thread only.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/events/HandlerSet.h"

namespace orn {
class Event;
}

namespace skarn {

class MatchClock;

class BattleReplayer {
public:
    static constexpr float kRecordWindowSeconds = 30;

    struct ReplayEventRecord {
        std::shared_ptr<orn::Event> e;
        float time = 0;
    };
    struct FocusRecord {
        std::string actorId;
        float startTime = 0;
    };
    struct SlowTimePiece {
        float startTime = 0;
        float endTime = 0;
    };
    // The actor kicking the ball at a record; empty when none (the default names none).
    using KickerLookup = std::function<std::string(const ReplayEventRecord&)>;

    // Subscribes at once.
    BattleReplayer();
    ~BattleReplayer();
    BattleReplayer(const BattleReplayer&) = delete;
    BattleReplayer& operator=(const BattleReplayer&) = delete;

    void Destroy();
    void OnMapEvent(const orn::Event& e);
    // Records `e` at the current match-clock time, as RecordEvent does.
    void OnEvent(std::shared_ptr<orn::Event> e);
    void RecordEvent(ReplayEventRecord record);
    bool IsPlaying() const { return isPlaying; }

    void Play(float startTime, float endTime, float goalTime);
    void UpdatePlay();
    void Stop();

    void SetKickerLookup(KickerLookup lookup) { kickerLookup_ = std::move(lookup); }
    const std::deque<ReplayEventRecord>& Records() const { return eventRecordList; }
    const std::deque<FocusRecord>& FocusRecords() const { return focusRecordList; }
    const std::deque<SlowTimePiece>& SlowTimePieces() const { return slowTimePieces; }
    float CurrentTime() const { return currentTime; }

private:
    static MatchClock* Clock();
    static void Emit(const orn::Event& e);

    std::deque<ReplayEventRecord> eventRecordList;
    std::deque<FocusRecord> focusRecordList;
    bool isPlaying = false;
    float startTime = 0;
    float endTime = 0;
    float goalTime = 0;
    float currentTime = 0;
    std::deque<SlowTimePiece> slowTimePieces;
    bool hasNotifyToSetNearFocusTrue = false;
    bool hasNotifyToSetNearFocusFalse = false;
    KickerLookup kickerLookup_;
    orn::HandlerSet handlers_;
};

} // namespace skarn
