#pragma once
// The invitation dialog "ui_invite_room_dialogue" on "ui_global": one invitation from another player, with
// accept and a deny that counts down 5 s of wall-clock time and then denies by itself. Loaded hidden with
// the home state; listens for ROOM_INVITE from then on, also while hidden.
// - Only in no room or group does an invitation open the dialog; otherwise it is dropped and the next one
//   released at once. The next one is also released at the end of the frame the out-transition ended in.
// - Main thread only. Handlers reach the logic weakly; OnDestroy removes them.
#include <cstdint>
#include <optional>
#include <string>

#include "framework/core/events/HandlerSet.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/ui/frames/GUIFrame.h"
#include "game/rooms/InviteInfo.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Button;
class Text;
} // namespace eng
namespace orn {
class Event;
} // namespace orn

namespace skarn {

class InviteRoomDialogueFrameLogic : public orn::GUIFrameLogic, public eng::Tracked {
public:
    static constexpr const char* ID = "ui_invite_room_dialogue";
    static constexpr const char* LAYER = "ui_global";
    static constexpr const char* SOUND = "afx_ui_battle_invitation";
    static constexpr std::int32_t timeout = 5;

    // The dialog's descriptor: on "ui_global", not persistent, with a new logic.
    static orn::GUIFrameInfoPtr MakeFrameInfo();

    InviteRoomDialogueFrameLogic();
    ~InviteRoomDialogueFrameLogic() override;

    void OnInitialize() override {}
    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnTransitionInBegin() override;
    void OnTransitionInEnd() override {}
    void OnTransitionOutBegin() override {}
    void OnTransitionOutEnd() override;
    void OnDestroy() override;
    void Update() override;
    void OnGUI() override {}

    void OnRoomInvite(const orn::Event& e);
    void OnClickBtnAccept();
    void OnClickBtnDeny();

    const std::optional<InviteInfo>& CurInvite() const { return curInvite; }

private:
    void CloseSelf();
    void UnregisterEvents();

    eng::Weak<eng::Text> txtInvite;
    eng::Weak<eng::Button> btnAccept;
    eng::Weak<eng::Button> btnDeny;
    eng::Weak<eng::Text> btnDenyText;
    std::optional<InviteInfo> curInvite;
    std::int64_t startTime = 0;
    orn::HandlerSet registered;
    bool holding = false; // shown an invitation the queue waits on
    orn::CoroutineMgr::TimeoutHandle releaseJob;
};

} // namespace skarn
