#pragma once
// The logic of the match room frame "ui_match_room": the lobby of a ranked match group. The local player's
// car stands in the showroom behind it; the two other members sit in a left and a right slot; the operation
// bar holds the buttons and the status line. Buttons only post requests; the screen changes when the
// group update arrives (MATCH_GROUP_INFO_UPDATED): the table gives a room state, the change of state one
// operation, handed to the bar and the slots.
// - Main thread only. Acts only for the match type "rank": other types get no slots and no updates.
// - The bar and the slots live from the transition in to the end of the transition out. Dialog buttons,
//   the friend-list answer and the camera callback reach the logic weakly.
// - The battle continuation handed to EnterBattle runs at most once, after the bottom bar has faded out.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "framework/core/containers/OrderedMap.h"
#include "framework/core/events/HandlerSet.h"
#include "framework/ui/frames/GUIFrame.h"
#include "game/rooms/CounterpartTableInfo.h"
#include "game/rooms/LobbySeams.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class SceneObject;
} // namespace eng
namespace orn {
class Event;
class HttpRequest;
class HttpResponse;
} // namespace orn

namespace skarn {

class MatchRoomOpItem;
class MatchRoomPlayerItem;

class MatchRoomFrameLogic : public orn::GUIFrameLogic, public IMatchRoomScreen, public eng::Tracked {
public:
    enum class RoomState : std::int32_t { None = 0, Idle = 1, Matching = 2, Ready = 3, StartingBattle = 4 };

    static constexpr std::string_view OP_START_MATCH = "start_match";
    static constexpr std::string_view OP_CANCEL_MATCH = "cancel_match";
    static constexpr std::string_view OP_START_READY = "start_ready";
    static constexpr std::string_view OP_CANCEL_READY = "cancel_ready";
    static constexpr std::string_view OP_MEMBER_MATCHING_START = "member_matching_start";
    static constexpr std::string_view OP_MEMBER_MATCHING_CANCEL = "member_matching_cancel";
    static constexpr std::string_view OP_START_BATTLE = "start_battle";
    static constexpr std::string_view OP_NONE = "none";

    MatchRoomFrameLogic();
    ~MatchRoomFrameLogic() override;

    void OnInitialize() override;
    void OnPreShow(Callback frameEnterShow) override;
    void OnTransitionInBegin() override;
    void OnTransitionOutEnd() override;
    void OnDestroy() override;

    // Called by the room controller before it opens the frame; the transition in recomputes the flag.
    void ResetRoomData(bool isRoomOwner) override;
    void SetIsRoomOwner(bool owner) { isRoomOwner = owner; }
    void SetIsInvitingFriend(bool inviting);
    // Leaves for the home frame once the exit animation has played.
    void BackHome() override;
    // Plays the exit, then runs `cb` once (match type "rank" only).
    void EnterBattle(std::function<void()> cb) override;
    void FadeoutAll();
    // The bottom bar has faded out: go home or hand over to the battle.
    void QuitMatching();
    void SwitchFriendList();
    void FadeInFriendList();
    void FadeOutFriendList();
    void TransferredToBeOwner();
    void UpdateRenderingCar();

    bool IsRankBattle() const;
    std::string_view GetMyOperation() const;
    void UpdateState();
    void SetState(RoomState st);
    static const char* StateName(RoomState st);

    void OnMatchGroupInfoUpdated(const orn::Event& e);
    void OnMatchGroupKicked(const orn::Event& e);
    void OnMatchRoomFailed(const orn::Event& e);
    void OnFriendListGot(orn::HttpRequest& req, orn::HttpResponse& rsp);

    // The current table, null without one.
    std::shared_ptr<CounterpartTableInfo> CounterpartInfo() const;

    RoomState PreState() const { return preState; }
    RoomState CurState() const { return curState; }
    bool IsRoomOwner() const { return isRoomOwner; }
    bool ShowFriendList() const { return showFriendList; }
    bool IsMatchStart() const { return isMatchStart; }
    bool IsMatchQuit() const { return isMatchQuit; }
    bool IsHandlerRegistered() const { return isHandlerRegistered.Registered(); }
    bool IsInvitingFriend() const { return isInvitingFriend; }
    const std::function<void()>& EnterBattleCb() const { return enterBattleCb; }
    bool IsNewRoom() const { return isNewRoom; }
    int ResetCount() const { return resets; }
    MatchRoomOpItem* OpItem() const { return opItem.get(); }
    MatchRoomPlayerItem* LeftItem() const { return playerLeftItem.get(); }
    MatchRoomPlayerItem* RightItem() const { return playerRightItem.get(); }
    eng::SceneObject* FriendListGo() const { return friendListGo.Get(); }
    const orn::OrderedMap<std::int32_t, std::string>& MatchingFailedErr() const { return matchingFailedErr; }

private:
    eng::SceneObject* Root() const;
    void RegisterHandlers();
    void UnregisterHandlers();
    void InitMatchPlayerItems();
    void UpdateOwner();
    void UpdateOpItem(std::string_view op);
    void UpdatePlayerItem(std::unique_ptr<MatchRoomPlayerItem>& slot, const MatchRoomPlayerItem* other,
                          std::string_view op);
    void DestroyItems();
    void RequestFriendList();
    void OpenSingleButtonDialog(const std::string& title, const std::string& content, const std::string& button,
                                std::function<void()> action);

    orn::OrderedMap<std::int32_t, std::string> matchingFailedErr;
    RoomState preState = RoomState::None;
    RoomState curState = RoomState::None;
    bool isRoomOwner = false;
    bool showFriendList = false;
    bool isMatchStart = false;
    bool isMatchQuit = false;
    orn::HandlerSet isHandlerRegistered;
    bool isInvitingFriend = false;
    bool isNewRoom = false;
    int resets = 0;
    std::unique_ptr<MatchRoomOpItem> opItem;
    std::unique_ptr<MatchRoomPlayerItem> playerLeftItem;
    std::unique_ptr<MatchRoomPlayerItem> playerRightItem;
    eng::Weak<eng::SceneObject> friendListGo;
    std::function<void()> enterBattleCb;
};

} // namespace skarn
