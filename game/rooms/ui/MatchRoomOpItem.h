#pragma once
// The match room's operation bar: title, status line, the leader's match and cancel-match buttons, the
// members' ready and cancel-ready buttons, the car arrows, the friend button with its online count, the
// back button and the searching icon. Buttons only post requests; the look follows the operations the
// screen hands over. While matching it counts the matching time down on the status line, to "0" at most:
// it never cancels matching itself.
// - Main thread only. Owned by the screen from its transition in to the end of its transition out.
// - The countdown runs on a per-frame timer and formats the status only when the whole second changes.
// - Button handlers, the car answer and the quit dialog reach the bar or the screen weakly.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/scene/AnimationEventListener.h"
#include "framework/core/time/CoroutineMgr.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Button;
class SceneObject;
class Text;
} // namespace eng

namespace skarn {

class FriendData;
class MatchRoomFrameLogic;

class MatchRoomOpItem : public eng::Tracked {
public:
    using FriendList = std::vector<std::shared_ptr<const FriendData>>;

    MatchRoomOpItem(MatchRoomFrameLogic& owner, eng::SceneObject* root);
    ~MatchRoomOpItem() override;
    MatchRoomOpItem(const MatchRoomOpItem&) = delete;
    MatchRoomOpItem& operator=(const MatchRoomOpItem&) = delete;

    void StartMatch();
    void CancelMatch();
    void StartReady();
    void CancelReady();
    void MemberStartMatch();
    void MemberCancelMatch();
    void UpdateMatchStatus();
    void UpdateMemberMatchButton() {}
    void UpdateMemberMatchText() {}
    void TransferredToBeOwner();
    void UpdateFriendInfo(FriendList friends);
    void FadeoutAll();
    void QuitMatching();
    void ClearMatchingJob();
    void Destroy();
    void OnAnimEvent(std::string eventName, eng::SceneObject* obj);

    void OnBtnPrevCar();
    void OnBtnNextCar();
    void OnBtnAddFriend();
    void OnBtnMatch();
    void OnBtnCancelMatch();
    void OnBtnReady();
    void OnBtnCancelReady();
    void OnBtnBackHome();

    // Whole seconds of the current match type, read anew at every use.
    std::int32_t MaxMatchingTime() const;
    bool Matching() const { return matching; }
    bool ShowFriendBtn() const { return showFriendBtn; }
    bool ShowBackBtn() const { return showBackBtn; }
    bool HasMatchingJob() const { return matchingJob.IsRunning(); }
    const FriendList& Friends() const { return friendList; }
    // How many times the countdown has written the status line.
    std::uint64_t CountdownWrites() const { return countdownWrites; }

    // The seconds left shown for `left` (frame-time arithmetic): clamped to 32 bits, truncated, never below 0.
    static std::int32_t SecondsLeft(double left);

    ORN_ANIM_EVENT_METHODS(MatchRoomOpItem, eng::Tracked, (OnAnimEvent))

private:
    void InitUI();
    void FadeInAll();
    void FadeInFriendBtn();
    void FadeOutFriendBtn();
    void FadeInBackBtn();
    void FadeOutBackBtn();
    void InitAddFriendBtnText();
    void UpdateOwnerMatchButton();
    void UpdateOwnerMatchText();
    void StartMatchingJob();
    void OnMatchingTick();
    void ShowCountdown(std::int32_t seconds);
    void SetStatus(const std::string& text);
    void SetStatusId(const char* id);
    void ShowCarButtons(bool on);
    void ChangeCar(bool next);
    // A slot holds a member whose ready mark is off.
    bool AnyMemberNotReady() const;
    bool BothSlotsEmpty() const;

    MatchRoomFrameLogic& owner;
    eng::Weak<eng::SceneObject> upRoot, bottomRoot, centerRoot;
    eng::Weak<eng::Button> backButton;
    eng::Weak<eng::Text> txtTitle;
    eng::Weak<eng::Button> btnPrevCar, btnNextCar, btnAddFriend;
    eng::Weak<eng::Button> btnMatch, btnCancelMatch, btnReady, btnCancelReady;
    eng::Weak<eng::Text> txtStatus;
    eng::Weak<eng::SceneObject> iconSearching;
    bool showBackBtn = false;
    bool showFriendBtn = false;
    bool matching = false;
    double matchStart = 0.0;
    std::optional<std::int32_t> shownSecond;
    std::uint64_t countdownWrites = 0;
    orn::CoroutineMgr::TimeoutHandle matchingJob;
    FriendList friendList;
    std::shared_ptr<orn::AnimationEventListener> animEvtListener;
};

} // namespace skarn
