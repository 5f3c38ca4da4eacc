#pragma once
// The logic of the match room frame "ui_match_room". Here only the calls the room controller makes; the
// match room screen adds the widgets and the exit.
#include <functional>

#include "framework/ui/frames/GUIFrame.h"

namespace skarn {

class MatchRoomFrameLogic : public orn::GUIFrameLogic {
public:
    virtual void ResetRoomData(bool isNewRoom) {
        isNewRoom_ = isNewRoom;
        ++resets_;
    }
    virtual void SetIsRoomOwner(bool owner) { isRoomOwner_ = owner; }
    virtual void SetIsInvitingFriend(bool inviting) { isInvitingFriend_ = inviting; }
    // Leaves the lobby for the home frame (the exit comes with the screen).
    virtual void BackHome() { isMatchQuit_ = true; }
    // Plays the battle entry, then runs `cb` (the exit comes with the screen; `cb` is kept meanwhile).
    virtual void EnterBattle(std::function<void()> cb) {
        isMatchStart_ = true;
        enterBattleCb_ = std::move(cb);
    }

    bool IsMatchQuit() const { return isMatchQuit_; }
    bool IsMatchStart() const { return isMatchStart_; }
    const std::function<void()>& EnterBattleCb() const { return enterBattleCb_; }
    bool IsNewRoom() const { return isNewRoom_; }
    int ResetCount() const { return resets_; }
    bool IsRoomOwner() const { return isRoomOwner_; }
    bool IsInvitingFriend() const { return isInvitingFriend_; }

private:
    bool isMatchQuit_ = false;
    bool isMatchStart_ = false;
    std::function<void()> enterBattleCb_;
    bool isNewRoom_ = false;
    int resets_ = 0;
    bool isRoomOwner_ = false;
    bool isInvitingFriend_ = false;
};

} // namespace skarn
