#pragma once
// Tours the home as a user would, once the home state is active: named steps run in order, each printing
// one line, with taps on the real widgets through the host's touch driver (a press, then its release in
// the next tick). Between steps it waits for "ui_home" to be Ready again.
// - "home": the home's loading, once the home screen is Ready with its four calls answered:
//   "home: HomeState active after <n> frames; frames 10/10, lobby 2/2, fly frame open; calls 4/4 ok".
// - "mail": only when the mail model holds an unread home popup mail with attachments (the test server's
//   --gift-mail): once its popup is Ready, two fingers tap its claim button in one frame; the answer's result
//   dialog's confirm; the chest show as in "chest"; the next home popup's close once home is back; then
//   "mail: <id> claimed with 2 taps in one frame; shown <frame> [<mail>] > ...; opened: <n> cards [<id> x<q>,
//   ...]; gold <a> -> <b>", the shown list naming every opening of the mail popup, the common dialog and the
//   chest show in order.
// - "store": home's "store_btn", then "pilot: store opened (<p> pages: <name>, ...)"; the regular page's
//   first cell, the dialog's purchase button and the result dialog's confirm; once the economy model holds
//   the resynced balances "store: bought <item> for <price> <currency>; gold <a> -> <b>; <bp> <c> -> <d>";
//   then the top bar's back.
// - "chest": slot 0's icon, the popup's "StartOpening", its claim once unlocked, in the show the press area,
//   "flip_all_cards" and "finish"; once the show has closed and the gold moved, "chest: slot 0 <box>
//   unlocked (<d> s), ready after <t> s; opened: <n> cards [<id> x<q>, ...]; gold <a> -> <b>".
// - "garage": home's "garage_btn", the garage's "upgrade_btn" and the upgrade screen's price button; on the
//   upgrade's success event, once the garage model and the economy model hold the answer, "garage: upgraded
//   <car> level <a> -> <b> for <gold> <gold id> and <n> <blueprint>; gold <g> -> <g2>"; then the top bar's
//   back.
// - A step not done within STEP_SECONDS of its start (its wait for the home screen included) fails the
//   tour: "tour: step <name> not done within 60 s (waiting for <what>)".
// - Main thread only; Tick once per frame, after the frame ran, with a steady time in seconds.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/events/EventMgr.h"
#include "framework/core/events/HandlerSet.h"
#include "game/ui/UiSeams.h"

namespace skarn {

class HomeTourPilot {
public:
    static constexpr double STEP_SECONDS = 60.0;
    static constexpr int FINGER = 0;
    static constexpr int SECOND_FINGER = 1;
    static constexpr const char* STORE_ITEM = "item_bp_pack";

    using Print = std::function<void(const std::string& line)>;

    explicit HomeTourPilot(Print print);
    ~HomeTourPilot();
    HomeTourPilot(const HomeTourPilot&) = delete;
    HomeTourPilot& operator=(const HomeTourPilot&) = delete;

    void Tick(double nowSeconds);
    bool Finished() const { return next_ >= steps_.size(); }
    bool Failed() const { return failed_; }

private:
    struct Step {
        const char* name;
        // One tick of the step; true once it is done.
        std::function<bool(double now)> run;
    };

    // The current step's next stage, from `now`.
    void NextStage(double now);
    bool HomeStep();
    bool MailStep(double now);
    // The chest show's taps from `first` (the press area, flip_all_cards, finish); true once finish is
    // tapped, with `cards` the show's rewards.
    bool ShowStage(int first, double now, std::string& cards);
    // Records the openings of the frames the mail step names, until StopRecording.
    void RecordOpens();
    void StopRecording();
    bool StoreStep(double now);
    bool ChestStep(double now);
    bool GarageStep(double now);
    void OnUpgraded(const orn::Event& e);
    void Unsubscribe();
    // Presses `path` under the Ready frame `frameId` when it is shown and interactable; false otherwise.
    bool Tap(const char* frameId, const char* path);
    // The confirm of a result dialog (the common dialog without its purchase button).
    bool TapResultConfirm();
    // Presses `path` with two fingers in one frame; both release in the next tick.
    bool TapTwice(const char* frameId, const char* path);

    Print print_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    double stepStart_ = -1;
    bool homeSeen_ = false;
    bool atHome_ = false; // the current step has seen the home screen Ready
    bool failed_ = false;
    bool releasePending_ = false;
    bool secondPending_ = false;
    long frames_ = 0;
    long homeFrames_ = 0;
    int slotTapped_ = 0; // the popup opens asked before the slot's tap
    int stage_ = 0;      // within the current step
    double stageAt_ = 0;
    std::int64_t goldBefore_ = 0;
    std::int64_t bpBefore_ = 0;
    std::string bpId_;
    std::string bpType_;
    std::string storeLine_;
    std::string waitingFor_;
    std::string carId_;
    double unlockAt_ = 0;
    std::string chestLine_;
    std::int32_t levelBefore_ = 0;
    std::string mailId_;
    int otherPopups_ = 0;         // home popup mails to close after the gift's
    std::string opened_;          // the frames the mail step saw open, in order
    void* recordingOn_ = nullptr; // the frame manager the recorder is on
    std::uint64_t recorder_ = 0;
    orn::HandlerSet subscribed_{&seams::FrameBus}; // on the frame manager's bus
    bool upgraded_ = false;
};

} // namespace skarn
