/*
 * Draws a lobby of two seat rows from the room model and sends the player's choices to the room
 * controller. OnRootLoaded finds the widgets, binds the buttons and opens the gate that
 * UpdateDisplay checks; the transition in then clones the seats, asks for the friend list and
 * enters Idle. Model events lead back to UpdateDisplay, which redraws the title, the seats and the
 * bottom bar that fits curState. The click handlers leave curState alone: they post a request, and
 * the screen follows when the model reports the change.
 */
#include "game/rooms/ui/HomeRoomFrameLogic.h"

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/net/http/BlockScreenFilter.h"
#include "framework/net/http/HttpMgr.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/net/http/NetErrorCodeUtil.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "framework/ui/text/Localization.h"
#include "framework/ui/widget/OrnTabs.h"
#include "game/data/FriendData.h"
#include "game/rooms/CounterpartTableModel.h"
#include "game/rooms/LobbyFriendList.h"
#include "game/rooms/LobbyLookups.h"
#include "game/rooms/RoomController.h"
#include "game/rooms/RoomSeams.h"
#include "game/rooms/ui/HomeRoomItem.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"
#include "protocol/social.pb.h"


namespace skarn {

namespace {

using GGE = orn::GameGeneralEvents;

using lobby::Controller;
using lobby::IsGroup;
using lobby::MatchType;
using lobby::RoomModel;
using lobby::Show;

// Null entries are skipped and an empty team counts as ready, so a caller that needs players must
// test for emptiness itself.
bool AllReady(const CounterpartTableInfo::MemberList& team) {
    for (const auto& m : team)
        if (m && !m->Ready) return false;
    return true;
}

} // namespace

// The handler set is given the function that finds the game bus, not the bus itself.
HomeRoomFrameLogic::HomeRoomFrameLogic() : eventsRegistered(&seams::GameBus) {}

// Covers a logic that is destroyed without OnDestroy having run.
HomeRoomFrameLogic::~HomeRoomFrameLogic() {
    UnregisterEventHandler();
}

// Setting the current state again draws nothing, so a caller that needs a redraw in any case must
// also call UpdateDisplay.
void HomeRoomFrameLogic::SetState(RoomState s) {
    if (s == curState) return;
    curState = s;
    UpdateDisplay();
}

// Goes back to Init, the state in which UpdateDisplay leaves the bottom bar untouched.
void HomeRoomFrameLogic::OnInitialize() {
    if (curState != RoomState::Init) SetState(RoomState::Init);
}

// Collects the widgets under the new root. On an error or without a root it returns before cached
// is set, so a first load that fails leaves UpdateDisplay switched off.
void HomeRoomFrameLogic::OnRootLoaded(const std::string&, std::int32_t err) {
    orn::GUIFrame* f = Owner();
    eng::SceneObject* root = f ? f->Root() : nullptr;
    if (err != 0 || root == nullptr) return;
    if (ITopBar* bar = seams::TopBar()) bar->RegisterTopBarStyle(f->FrameInfo() ? f->FrameInfo()->ID : std::string(), ITopBar::TopBarStyle::HideTopBar, "");
    frameTitle = ui::FindComp<eng::Text>(root, "top_container/frame_title");
    statusText = ui::FindComp<eng::Text>(root, "bottom_container/StatusText");
    btnReady = ui::FindComp<eng::Button>(root, "bottom_container/btn_ready");
    btnCancelReady = ui::FindComp<eng::Button>(root, "bottom_container/btn_cancel_ready");
    btnStart = ui::FindComp<eng::Button>(root, "bottom_container/btn_start");
    btnCancelMatch = ui::FindComp<eng::Button>(root, "bottom_container/btn_cancel_match");
    startText = ui::FindComp<eng::Text>(root, "bottom_container/btn_start/Text");
    btnLeave = ui::FindComp<eng::Button>(root, "top_container/btn_leave");
    btnCloseInviteView = ui::FindComp<eng::Button>(root, "close_invite_view_button");
    inviteTabPanel = ui::FindComp<orn::OrnTabPanel>(root, "InviteTabView");
    friendScrollView =
        ui::FindComp<orn::OrnDynamicScrollView>(root, "InviteTabView/con/con_tab_content/friend_scroll_view");
    conItemsA = ui::FindObj(root, "con_items_a");
    conItemsB = ui::FindObj(root, "con_items_b");
    seatTemplateA = ui::FindObj(root, "seat_template_a");
    seatTemplateB = ui::FindObj(root, "seat_template_b");
    // Seats made under an earlier root are not carried over; AddOrRemoveItem fills the emptied
    // lists again.
    itemAList.clear();
    itemBList.clear();
    // The click closure copies this and fn but not the reference b, so it holds nothing that ends
    // with the bind call.
    auto bind = [this](const eng::Weak<eng::Button>& b, void (HomeRoomFrameLogic::*fn)()) {
        if (eng::Button* button = b.Get()) button->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this, fn] {
            (this->*fn)();
        }));
    };
    bind(btnReady, &HomeRoomFrameLogic::OnClickBtnReady);
    bind(btnCancelReady, &HomeRoomFrameLogic::OnClickBtnCancelReady);
    bind(btnStart, &HomeRoomFrameLogic::OnClickBtnStart);
    bind(btnCancelMatch, &HomeRoomFrameLogic::OnClickBtnCancelMatch);
    bind(btnLeave, &HomeRoomFrameLogic::OnClickBtnLeave);
    bind(btnCloseInviteView, &HomeRoomFrameLogic::OnClickCloseInviteView);
    RegisterEventHandler();
    // Set last, once the widgets are found and the handlers registered, because it lets
    // UpdateDisplay through.
    cached = true;
}

void HomeRoomFrameLogic::RegisterEventHandler() {
    eventsRegistered.Register({{GGE::ROOM_INFO_UPDATED, {this, &HomeRoomFrameLogic::OnRoomInfoUpdated}},
                               {GGE::CURRENT_RID_CHANGED, {this, &HomeRoomFrameLogic::OnCurrentRIDChanged}},
                               {GGE::MATCH_ACTIVATED, {this, &HomeRoomFrameLogic::OnMatchActivated}}});
}

void HomeRoomFrameLogic::UnregisterEventHandler() {
    eventsRegistered.Unregister();
}

// Holds back the base class's step until the showroom camera has reached its place. Without a
// showroom the base runs at once, so the frame still gets its callback.
void HomeRoomFrameLogic::OnPreShow(Callback frameEnterShow) {
    IShowroom* showroom = seams::Showroom();
    if (showroom == nullptr) {
        orn::Logger::LogWarning("no showroom map");
        GUIFrameLogic::OnPreShow(std::move(frameEnterShow));
        return;
    }
    showroom->EnableCarModel(false, false, false);
    showroom->ChangeCameraFocusPos(IShowroom::CamFocusPos::CarMiddle, false,
                                   orn::SafeAction::Wrap<>(this, [this, cb = std::move(frameEnterShow)] {
                                       // The lambda is not mutable, so cb is const here and is
                                       // passed as a copy. If the logic is gone by the time the
                                       // camera arrives, this call is not made.
                                       GUIFrameLogic::OnPreShow(cb);
                                   }));
}

void HomeRoomFrameLogic::OnTransitionInBegin() {
    // The seats must exist before the redraws below, which walk the two lists.
    AddOrRemoveItem();
    RequestFriendList();
    CounterpartTableModel* model = RoomModel();
    // A one-time request left in the model: the start is posted as if the button had been clicked,
    // then the flag is cleared so that the next show does not start again.
    if (model != nullptr && model->MatchType() == "rank" && model->StartImmediately) {
        OnClickBtnStart();
        model->StartImmediately = false;
    }
    SetState(RoomState::Idle);
    // SetState redraws only on a change, so this call covers a show that finds the state already
    // Idle.
    UpdateDisplay();
}

// Brings a seat list to the team capacity: surplus seats are destroyed from the back, missing ones
// are cloned from the template. Seats already there are kept as they are, so a repeated call on a
// full list does nothing. Trimming comes before the template check and works without a template.
void HomeRoomFrameLogic::Fill(std::vector<std::unique_ptr<HomeRoomItem>>& list, eng::SceneObject* tpl,
                              eng::SceneObject* parent, std::int32_t base, bool matchLoc) {
    const auto cap = static_cast<std::size_t>(CounterpartTableModel::GameTeamCapacity);
    while (list.size() > cap) {
        list.back()->Destroy();
        list.pop_back();
    }
    if (tpl == nullptr || parent == nullptr) return;
    for (std::size_t k = list.size(); k < cap; ++k) {
        eng::SceneObject* clone = eng::Instantiate(tpl, parent->transform(), false);
        if (clone == nullptr) continue;
        // Side by side from the template's place: the containers have no layout of their own.
        if (auto* rt = dynamic_cast<eng::RectTransform*>(clone->transform())) {
            // The clone starts at the template's place, so the first seat (k = 0) stays there and
            // the third (k = 2) stands 560 to its right.
            const float x = SEAT_PITCH * static_cast<float>(k);
            rt->SetAnchoredPosition(rt->anchoredPosition() + eng::Vector2(x, 0.0f));
        }
        // Makes the seat active even when the template itself is kept inactive.
        clone->SetActive(true);
        auto item = std::make_unique<HomeRoomItem>(clone);
        // The location ties the seat to a member: UpdateRoomItems matches it against the member's
        // Location.
        item->Location = base + static_cast<std::int32_t>(k);
        item->OnInviteButtonClicked = orn::SafeAction::Wrap<>(this, [this] { ShowInviteView(); });
        item->SetIsMatchMemberLoc(matchLoc);
        list.push_back(std::move(item));
    }
}

// Team B's locations start at the team capacity, right after team A's last one, so the two ranges
// do not overlap. Only team B's seats can be marked as match member places, and only for a group
// match type.
void HomeRoomFrameLogic::AddOrRemoveItem() {
    Fill(itemAList, seatTemplateA.Get(), conItemsA.Get(), 0, false);
    Fill(itemBList, seatTemplateB.Get(), conItemsB.Get(), CounterpartTableModel::GameTeamCapacity,
         IsGroup(MatchType()));
}

// For a group, the state is taken from the table info, where ReadyToStart wins over IsMatching.
// Other match types, or a model without table info, keep the state they had.
void HomeRoomFrameLogic::OnRoomInfoUpdated(const orn::Event&) {
    CounterpartTableModel* model = RoomModel();
    if (model != nullptr && IsGroup(model->MatchType())) {
        if (auto info = model->GetCurrentTableInfo()) {
            // Written directly instead of through SetState, so the single UpdateDisplay below runs
            // once, whether or not the state changed.
            curState = info->ReadyToStart ? RoomState::StartingBattle
                       : info->IsMatching ? RoomState::Matching
                                          : RoomState::Idle;
        }
    }
    UpdateDisplay();
}

// Redraws with the state as it stands; a new current table does not reset curState.
void HomeRoomFrameLogic::OnCurrentRIDChanged(const orn::Event&) {
    UpdateDisplay();
}

void HomeRoomFrameLogic::OnMatchActivated(const orn::Event&) {
    UpdateDisplay();
}

// The one way to a full redraw. Events may arrive before the root is loaded, and the cached flag
// turns those calls away.
void HomeRoomFrameLogic::UpdateDisplay() {
    if (!cached) return;
    UpdateRoomInfo();
    UpdateRoomItems();
    switch (curState) {
    case RoomState::Idle: UpdateIdleUI(); break;
    case RoomState::Matching: UpdateMatchingUI(); break;
    case RoomState::StartingBattle: UpdateStartingBattleUI(); break;
    // Title and seats are drawn in this state too; only the bottom bar is left alone.
    case RoomState::Init: break;
    }
}

void HomeRoomFrameLogic::UpdateRoomInfo() {
    const std::string type = MatchType();
    const char* id = type == "quick"  ? "ID_COMMON_MATCH"
                     : type == "rank" ? "ID_COMMON_RANK_BATTLE"
                     : type == "room" ? "ID_COMMON_ROOM_MODE"
                                      : nullptr;
    // An unknown or empty match type keeps the title already shown.
    if (id == nullptr) return;
    if (eng::Text* t = frameTitle.Get()) t->SetText(orn::Localization::GetLocString(id));
}

// Pairs each seat with the member at its location and hands it what it needs to draw: the member,
// whether the local player is ready, whether they lead, and whether this member is the leader.
// Without table info each seat gets a null member.
void HomeRoomFrameLogic::UpdateRoomItems() {
    CounterpartTableModel* model = RoomModel();
    const auto info = model ? model->GetCurrentTableInfo() : nullptr;
    // Seat buttons are hidden from the start of matching on and come back when the state returns
    // to Idle.
    const bool hide = curState == RoomState::Matching || curState == RoomState::StartingBattle;
    const auto me = CounterpartTableHelper::GetCurMember(info.get());
    const bool meReady = me != nullptr && me->Ready;
    const bool leads = CounterpartTableHelper::IsCurCounterpartTableLeader(info.get());
    const bool group = IsGroup(MatchType());
    auto draw = [&](const std::vector<std::unique_ptr<HomeRoomItem>>& list,
                    const CounterpartTableInfo::MemberList* team) {
        // Index loop: a seat's redraw may reach the frame manager, never this list.
        for (std::size_t i = 0; i < list.size(); ++i) {
            HomeRoomItem& seat = *list[i];
            if (seat.Hidden() != hide) seat.HideButtons(hide);
            CounterpartTableInfo::MemberPtr member;
            // Members are found by location, not by their order in the team. If two share a
            // location the later one wins; if none fits, member stays null.
            if (team != nullptr)
                for (const auto& m : *team)
                    if (m && m->Location == seat.Location) member = m;
            const bool memberLeads = member != nullptr && info != nullptr && member->UID == info->Leader;
            seat.UpdateDisplay(member, meReady, leads, memberLeads);
        }
    };
    draw(itemAList, info ? &info->TeamA : nullptr);
    // The match type may have changed since the seats were made, so the mark from Fill is renewed
    // before team B is drawn.
    for (const auto& seat : itemBList) seat->SetIsMatchMemberLoc(group);
    draw(itemBList, info ? &info->TeamB : nullptr);
}

// Sets the bar for a waiting lobby. A leader sees Start and Leave; a member sees Ready and Leave,
// or only Cancel Ready once ready. If the local player is not in the table, the bar stays as it
// was.
void HomeRoomFrameLogic::UpdateIdleUI() {
    CounterpartTableModel* model = RoomModel();
    const auto info = model ? model->GetCurrentTableInfo() : nullptr;
    const auto me = CounterpartTableHelper::GetCurMember(info.get());
    if (me == nullptr) return;
    const bool leads = CounterpartTableHelper::IsCurCounterpartTableLeader(info.get());
    const bool group = IsGroup(MatchType());
    Show(btnStart.Get(), leads);
    Show(btnCancelMatch.Get(), false);
    Show(btnReady.Get(), !leads && !me->Ready);
    Show(btnCancelReady.Get(), !leads && me->Ready);
    // A ready member must cancel first: with leads false and Ready true, Leave is hidden and
    // Cancel Ready is the only button.
    Show(btnLeave.Get(), leads || !me->Ready);
    if (eng::Text* t = startText.Get())
        t->SetText(orn::Localization::GetLocString(group ? "ID_COMMON_START_MATCHING" : "ID_COMMON_START"));
    eng::Text* status = statusText.Get();
    // The team's readiness is shown to the leader alone; a member's line is emptied and hidden,
    // and the check below is skipped.
    if (!leads) {
        if (status != nullptr) {
            status->SetText("");
            Show(status, false);
        }
        return;
    }
    // info is used without a test of its own: this relies on GetCurMember having found the player
    // in it.
    bool ready = AllReady(info->TeamA);
    // A group is judged by team A alone. A room needs players on both sides: with two ready
    // members in A and nobody in B, AllReady would pass for B, but the emptiness test makes the
    // result false.
    if (!group) ready = ready && !info->TeamA.empty() && !info->TeamB.empty() && AllReady(info->TeamB);
    if (status != nullptr) {
        Show(status, true);
        status->SetText(orn::Localization::GetLocString(ready ? "ID_MATCH_ROOM_TEAM_READY"
                                                              : "ID_MATCH_ROOM_TEAM_NOT_READY"));
    }
    // The leader's Start button stays visible while the teams are not ready; it just cannot be
    // pressed.
    if (eng::Button* b = btnStart.Get()) b->SetInteractable(ready);
}

// While matching, the leader can only cancel and a member can only wait. As in Idle, nothing
// changes if the local player is not in the table.
void HomeRoomFrameLogic::UpdateMatchingUI() {
    CounterpartTableModel* model = RoomModel();
    const auto info = model ? model->GetCurrentTableInfo() : nullptr;
    if (CounterpartTableHelper::GetCurMember(info.get()) == nullptr) return;
    const bool leads = CounterpartTableHelper::IsCurCounterpartTableLeader(info.get());
    for (eng::Button* b : {btnStart.Get(), btnReady.Get(), btnCancelReady.Get(), btnLeave.Get()}) Show(b, false);
    Show(btnCancelMatch.Get(), leads);
    ShowStatus("ID_MATCH_ROOM_JOINING_BATTLE");
}

void HomeRoomFrameLogic::ShowStatus(const char* textId) {
    // Shown also to a member, whose idle bar hid the line.
    eng::Text* t = statusText.Get();
    if (t == nullptr) return;
    Show(t, true);
    t->SetText(orn::Localization::GetLocString(textId));
}

// Unlike matching, this state has no cancel button, not even for the leader.
void HomeRoomFrameLogic::UpdateStartingBattleUI() {
    CounterpartTableModel* model = RoomModel();
    const auto info = model ? model->GetCurrentTableInfo() : nullptr;
    if (CounterpartTableHelper::GetCurMember(info.get()) == nullptr) return;
    for (eng::Button* b :
         {btnStart.Get(), btnReady.Get(), btnCancelReady.Get(), btnLeave.Get(), btnCancelMatch.Get()})
        Show(b, false);
    ShowStatus("ID_MATCH_ROOM_BATTLE_START_SOON");
}

// Groups and custom rooms use different requests for the same button. Nothing is redrawn here; the
// buttons swap when the table info with the new Ready flag is drawn.
void HomeRoomFrameLogic::OnClickBtnReady() {
    RoomController* c = Controller();
    if (c == nullptr) return;
    if (IsGroup(MatchType())) {
        c->PostMatchReady(true);
    } else {
        c->PostRoomChangeReady(true);
    }
}

void HomeRoomFrameLogic::OnClickBtnCancelReady() {
    RoomController* c = Controller();
    if (c == nullptr) return;
    if (IsGroup(MatchType())) {
        c->PostMatchReady(false);
    } else {
        c->PostRoomChangeReady(false);
    }
}

// Also called by OnTransitionInBegin for an immediate ranked start, so it must work without a
// click. With no controller or no model it posts nothing.
void HomeRoomFrameLogic::OnClickBtnStart() {
    RoomController* c = Controller();
    CounterpartTableModel* model = RoomModel();
    if (c == nullptr || model == nullptr) return;
    if (IsGroup(model->MatchType())) {
        // Copies: the request may re-enter the model.
        const std::string mode = model->MatchMode;
        const std::string type = model->MatchType();
        c->PostStartMatching(mode, type);
    } else {
        c->PostRoomStart();
    }
}

void HomeRoomFrameLogic::OnClickBtnCancelMatch() {
    RoomController* c = Controller();
    // Read once, so the type that is tested is the same one that is posted.
    const std::string type = MatchType();
    if (c != nullptr && IsGroup(type)) c->PostCancelMatching(type);
}

// An empty or unknown match type posts nothing, and the player stays on the screen.
void HomeRoomFrameLogic::OnClickBtnLeave() {
    RoomController* c = Controller();
    const std::string type = MatchType();
    if (c == nullptr || type.empty()) return;
    if (type == "room") {
        c->PostRoomLeave(&HomeRoomFrameLogic::OnRoomLeaveSuccess);
    } else if (IsGroup(type)) {
        c->PostMatchLeaveGroup(&HomeRoomFrameLogic::OnRoomLeaveSuccess);
    }
}

// Static, so it needs no live logic: the answer may come after this screen is gone, and the
// controller is looked up again at that point.
void HomeRoomFrameLogic::OnRoomLeaveSuccess(orn::HttpRequest&, orn::HttpResponse&) {
    // Also after a failed leave: the player is taken home whatever the server said.
    if (RoomController* c = Controller()) c->BackToHomeFrame();
}

// The answer comes through SafeAction, so one that arrives after the logic is gone is dropped.
void HomeRoomFrameLogic::RequestFriendList() {
    lobby::RequestFriendList(orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
        this, [this](orn::HttpRequest& req, orn::HttpResponse& rsp) { OnFriendListGot(req, rsp); }));
}

void HomeRoomFrameLogic::OnFriendListGot(orn::HttpRequest&, orn::HttpResponse& rsp) {
    proto::FriendListRes res;
    // An answer that cannot be read leaves the list on screen and lastFriends unchanged.
    if (!lobby::ReadFriendList(rsp, res)) return;
    auto list = std::make_shared<orn::ScrollElementList>();
    for (const proto::FriendRes& f : res.list()) list->push_back(std::make_shared<FriendData>(f));
    // Must come before SetItemData, because the move there may leave list empty.
    lastFriends = list;
    if (orn::OrnDynamicScrollView* view = friendScrollView.Get()) view->SetItemData(std::move(list));
}

void HomeRoomFrameLogic::OnClickCloseInviteView() {
    HideInviteView();
}

// The panel and its close button are switched together, here and in HideInviteView, so an open
// panel has its way back.
void HomeRoomFrameLogic::ShowInviteView() {
    Show(btnCloseInviteView.Get(), true);
    Show(inviteTabPanel.Get(), true);
}

void HomeRoomFrameLogic::HideInviteView() {
    Show(btnCloseInviteView.Get(), false);
    Show(inviteTabPanel.Get(), false);
}

// Takes down the clicks first, then the event handlers, then the seats, so that no event can start
// a redraw over seats already destroyed.
void HomeRoomFrameLogic::OnDestroy() {
    for (const auto* b : {&btnReady, &btnCancelReady, &btnStart, &btnCancelMatch, &btnLeave, &btnCloseInviteView}) {
        if (eng::Button* button = b->Get()) button->onClick.RemoveAllListeners();
    }
    UnregisterEventHandler();
    // Each seat is told to destroy itself before its wrapper is freed by clear, as Fill does for
    // surplus seats.
    for (auto& seat : itemAList) seat->Destroy();
    itemAList.clear();
    for (auto& seat : itemBList) seat->Destroy();
    itemBList.clear();
}

} // namespace skarn
