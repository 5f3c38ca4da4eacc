#pragma once
// One of the two player slots of the match room ("left_container" or "right_container"): another member of
// the group with name, flag, portrait, car icon and ready mark, and the kick button for the leader; or,
// empty, the waiting panel with the invite button. A member who leaves gets a speech bubble beside it.
// Which member it shows is the screen's choice; the slot draws it and answers its buttons and animation
// events.
// - Main thread only. Owned by the screen; scene objects are held weakly, so a slot whose objects are gone
//   draws nothing.
// - The bubble time-out and the kick dialog reach the slot weakly: after the slot is gone they do nothing.
#include <functional>
#include <memory>
#include <string>

#include "framework/core/scene/AnimationEventListener.h"
#include "game/rooms/CounterpartTableInfo.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Button;
class SceneObject;
class Text;
} // namespace eng
namespace orn {
class OrnImage;
} // namespace orn

namespace skarn {

class MatchRoomFrameLogic;

class MatchRoomPlayerItem : public eng::Tracked {
public:
    using InviteButtonClickDelegate = std::function<void()>;
    using MemberPtr = CounterpartTableInfo::MemberPtr;
    static constexpr int BUBBLE_SHOW_MS = 2000;

    MatchRoomPlayerItem(MatchRoomFrameLogic& owner, eng::SceneObject* root, MemberPtr member);
    ~MatchRoomPlayerItem() override;
    MatchRoomPlayerItem(const MatchRoomPlayerItem&) = delete;
    MatchRoomPlayerItem& operator=(const MatchRoomPlayerItem&) = delete;

    void SetMemberData(MemberPtr data);
    void InitUI();
    void StartMatch();
    void CancelMatch();
    void StartReady();
    void CancelReady();
    void TransferredToBeOwner() { InitUI(); }
    void SetIsInvitingFriend(bool inviting);
    void BubbleHintLeft(const std::string& name);
    void FadeInAll();
    void FadeoutAll();
    void QuitMatching() {}
    void Destroy();
    void OnAnimEvent(std::string eventName, eng::SceneObject* obj);
    void OnClickKick();
    void OnClickInvite();

    bool IsEmpty() const { return memberData == nullptr; }
    const std::string& UID() const;
    // This slot shows the group leader.
    bool IsRoomOwner() const;
    const MemberPtr& MemberData() const { return memberData; }
    bool IsReady() const { return isReady; }
    void SetIsReady(bool ready) { isReady = ready; }
    bool IsInvitingFriend() const { return isInvitingFriend; }
    eng::SceneObject* Root() const { return root.Get(); }
    eng::SceneObject* Bubble() const { return bubble.Get(); }

    ORN_ANIM_EVENT_METHODS(MatchRoomPlayerItem, eng::Tracked, (OnAnimEvent))

private:
    void UpdateCarIcon();
    void HideBubble();
    // The local player leads and may kick: not while matching or starting the battle.
    bool ShowKick() const;

    MatchRoomFrameLogic& owner;
    eng::Weak<eng::SceneObject> root;
    eng::Weak<eng::Text> txtPlayerName;
    eng::Weak<orn::OrnImage> playerCountryImg;
    eng::Weak<eng::SceneObject> playerPortrait;
    eng::Weak<eng::Button> btnKickPlayer;
    eng::Weak<eng::Button> btnAddFriend;
    eng::Weak<orn::OrnImage> carFriend;
    eng::Weak<eng::SceneObject> statusReady, statusPreparing, statusEmpty;
    eng::Weak<eng::SceneObject> bubble;
    eng::Weak<eng::SceneObject> infoPlayer, infoEmpty, contentPlayer, contentEmpty;
    bool isInvitingFriend = false;
    MemberPtr memberData;
    bool isReady = false;
    std::shared_ptr<orn::AnimationEventListener> animEvtListener;
};

} // namespace skarn
