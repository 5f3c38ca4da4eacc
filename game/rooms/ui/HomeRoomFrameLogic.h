#pragma once
// The home room screen "ui_home_room": the lobby of a custom room ("room") and of a quick group ("quick").
// Two teams of seats, a title, a status line and the bottom bar; every button posts a request through the
// room controller and the screen redraws on the room model's events.
// - Main thread only. Handlers and the camera callback reach the logic weakly; OnDestroy removes every
//   handler before the seats go.
// - Quick groups are redrawn only on CURRENT_RID_CHANGED and MATCH_ACTIVATED: MATCH_GROUP_INFO_UPDATED is
//   not followed here.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/events/HandlerSet.h"
#include "framework/ui/frames/GUIFrame.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Button;
class SceneObject;
class Text;
} // namespace eng
namespace orn {
class Event;
class HttpRequest;
class HttpResponse;
class OrnDynamicScrollView;
class OrnTabPanel;
class ScrollElement;
} // namespace orn

namespace skarn {

class HomeRoomItem;

class HomeRoomFrameLogic : public orn::GUIFrameLogic, public eng::Tracked {
public:
    enum class RoomState : std::int32_t { Init = 0, Idle = 1, Matching = 2, StartingBattle = 3 };
    // Distance between the seats of a team, left to right.
    static constexpr float SEAT_PITCH = 280.0f;

    HomeRoomFrameLogic();
    ~HomeRoomFrameLogic() override;

    void OnInitialize() override;
    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnPreShow(Callback frameEnterShow) override;
    void OnTransitionInBegin() override;
    void OnTransitionInEnd() override {}
    void OnTransitionOutBegin() override {}
    void OnTransitionOutEnd() override {}
    void OnDestroy() override;
    void Update() override {}
    void OnGUI() override {}

    RoomState State() const { return curState; }
    void SetState(RoomState s);
    void UpdateDisplay();

    void OnRoomInfoUpdated(const orn::Event& e);
    void OnCurrentRIDChanged(const orn::Event& e);
    void OnMatchActivated(const orn::Event& e);

    void OnClickBtnReady();
    void OnClickBtnCancelReady();
    void OnClickBtnStart();
    void OnClickBtnCancelMatch();
    void OnClickBtnLeave();
    void OnClickCloseInviteView();
    void ShowInviteView();
    void HideInviteView();

    const std::vector<std::unique_ptr<HomeRoomItem>>& ItemsA() const { return itemAList; }
    const std::vector<std::unique_ptr<HomeRoomItem>>& ItemsB() const { return itemBList; }
    const auto& Friends() const { return lastFriends; }

private:
    void RegisterEventHandler();
    void UnregisterEventHandler();
    void AddOrRemoveItem();
    void Fill(std::vector<std::unique_ptr<HomeRoomItem>>& list, eng::SceneObject* tpl, eng::SceneObject* parent,
              std::int32_t base, bool matchLoc);
    void UpdateRoomInfo();
    void UpdateRoomItems();
    void UpdateIdleUI();
    void UpdateMatchingUI();
    void UpdateStartingBattleUI();
    void ShowStatus(const char* textId);
    static void OnRoomLeaveSuccess(orn::HttpRequest& req, orn::HttpResponse& rsp);
    void RequestFriendList();
    void OnFriendListGot(orn::HttpRequest& req, orn::HttpResponse& rsp);

    eng::Weak<eng::Text> frameTitle;
    eng::Weak<eng::Text> statusText;
    eng::Weak<eng::Button> btnReady;
    eng::Weak<eng::Button> btnCancelReady;
    eng::Weak<eng::Button> btnStart;
    eng::Weak<eng::Button> btnCancelMatch;
    eng::Weak<eng::Text> startText;
    eng::Weak<eng::Button> btnLeave;
    eng::Weak<eng::Button> btnCloseInviteView;
    eng::Weak<orn::OrnTabPanel> inviteTabPanel;
    eng::Weak<orn::OrnDynamicScrollView> friendScrollView;
    eng::Weak<eng::SceneObject> conItemsA;
    eng::Weak<eng::SceneObject> conItemsB;
    eng::Weak<eng::SceneObject> seatTemplateA;
    eng::Weak<eng::SceneObject> seatTemplateB;
    std::vector<std::unique_ptr<HomeRoomItem>> itemAList;
    std::vector<std::unique_ptr<HomeRoomItem>> itemBList;
    // The list last handed to the friend list.
    std::shared_ptr<const std::vector<std::shared_ptr<const orn::ScrollElement>>> lastFriends;
    RoomState curState = RoomState::Init;
    bool cached = false;
    orn::HandlerSet eventsRegistered;
};

} // namespace skarn
