/*
 * Turns the current table into a room state, and the change of state into one operation that the
 * button bar and the two member slots act on. A transition in sets flags and state, builds the
 * widgets and subscribes to events; a transition out undoes this. Leaving takes two steps:
 * BackHome or EnterBattle sets its flag and starts the fade-out, then the bar calls QuitMatching
 * when its bottom part is out, which opens the home frame or runs the stored battle callback. The
 * two exit flags, isMatchStart and isMatchQuit, tell the later step and the bar which way the
 * screen is going.
 */
#include "game/rooms/ui/MatchRoomFrameLogic.h"

#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/NetErrorCodeUtil.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "framework/ui/text/Localization.h"
#include "game/data/FriendData.h"
#include "game/rooms/CounterpartTableModel.h"
#include "game/rooms/LobbyFriendList.h"
#include "game/rooms/LobbyLookups.h"
#include "game/rooms/RoomController.h"
#include "game/rooms/RoomSeams.h"
#include "game/rooms/ui/MatchRoomOpItem.h"
#include "game/rooms/ui/MatchRoomPlayerItem.h"
#include "game/ui/CommonDialog.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "protocol/social.pb.h"

namespace skarn {

namespace {

using GGE = orn::GameGeneralEvents;
using lobby::Controller;
using lobby::RoomModel;

constexpr const char* TOP_BAR_FRAME_ID = "ui_top_bar";

// Does nothing for a null object or one without an Animator, so callers can pass a lookup result
// unchecked.
void Fire(eng::SceneObject* o, std::string_view trigger) {
    if (eng::Animator* a = o ? o->GetComponent<eng::Animator>() : nullptr) a->SetTrigger(trigger);
}

} // namespace

// Fills the table from failure code to text id that OnMatchRoomFailed looks up. A code missing
// here still opens the dialog, but without a content text.
MatchRoomFrameLogic::MatchRoomFrameLogic() : isHandlerRegistered(&seams::GameBus) {
    matchingFailedErr.insert_or_assign(0, "");
    matchingFailedErr.insert_or_assign(1, "ID_MATCH_ROOM_FAILED_DIALOG_CONTENT_SERVER_ISSUE");
    matchingFailedErr.insert_or_assign(2, "ID_MATCH_ROOM_FAILED_DIALOG_CONTENT_DATA_NOT_MATCH");
    matchingFailedErr.insert_or_assign(3, "ID_MATCH_ROOM_FAILED_DIALOG_CONTENT_MAP_EXPIRED");
}

// Covers a logic destroyed while its widgets still exist. After a normal transition out the widget
// pointers are already null, so DestroyItems finds nothing left to do.
MatchRoomFrameLogic::~MatchRoomFrameLogic() {
    UnregisterHandlers();
    DestroyItems();
}

eng::SceneObject* MatchRoomFrameLogic::Root() const {
    orn::GUIFrame* f = Owner();
    return f ? f->Root() : nullptr;
}

std::shared_ptr<CounterpartTableInfo> MatchRoomFrameLogic::CounterpartInfo() const {
    CounterpartTableModel* m = RoomModel();
    return m ? m->GetCurrentTableInfo() : nullptr;
}

bool MatchRoomFrameLogic::IsRankBattle() const {
    return lobby::MatchType() == "rank";
}

// ---- frame hooks ----

void MatchRoomFrameLogic::OnInitialize() {
    orn::GUIFrame* f = Owner();
    if (ITopBar* bar = seams::TopBar())
        bar->RegisterTopBarStyle(f && f->FrameInfo() ? f->FrameInfo()->ID : std::string(),
                                 ITopBar::TopBarStyle::HideTopBar, "");
}

void MatchRoomFrameLogic::OnPreShow(Callback frameEnterShow) {
    IShowroom* showroom = seams::Showroom();
    if (showroom == nullptr) {
        // Without the showroom the frame would never be shown: go on at once.
        orn::Logger::LogWarning("no showroom map");
        GUIFrameLogic::OnPreShow(std::move(frameEnterShow));
        return;
    }
    showroom->EnableCarModel(true, false, false);
    UpdateRenderingCar();
    // The enter callback travels inside the camera callback, so the base OnPreShow runs only when
    // the showroom calls back. Losing that callback would keep the frame from being shown.
    showroom->ChangeCameraFocusPos(IShowroom::CamFocusPos::CarMiddle, false,
                                   orn::SafeAction::Wrap<>(this, [this, cb = std::move(frameEnterShow)] {
                                       GUIFrameLogic::OnPreShow(cb);
                                   }));
}

// Runs before the frame is shown and again after an accepted car change. Without a garage or a
// current car the model is still updated, with a default CarModelData.
void MatchRoomFrameLogic::UpdateRenderingCar() {
    IShowroomCar* car = seams::ShowroomCar();
    if (car == nullptr) return;
    CarModelData data;
    if (IGarageCars* garage = seams::GarageCars()) {
        if (const CarRef* cur = garage->CurCar()) {
            data.Paint = cur->paint;
            data.Skin = cur->skin;
        }
    }
    ILocalUser* user = seams::LocalUser();
    car->UpdateCarModel(data, user ? user->LocalAvatarID() : std::string(), "", false);
}

void MatchRoomFrameLogic::OnTransitionInBegin() {
    // Both exit flags must be down before the handlers are registered, because
    // OnMatchGroupInfoUpdated drops updates while either is set.
    isMatchQuit = false;
    showFriendList = false;
    isMatchStart = false;
    // The role and the state come before the bar is built: its constructor lays out the buttons by
    // role and fades in the friend button only for a leader in Idle.
    isRoomOwner = CounterpartTableHelper::IsCurCounterpartTableLeader(CounterpartInfo().get());
    // Idle becomes the state the first group update is compared with. If the table is already
    // matching by then, the pair is Idle to Matching and gives OP_START_MATCH.
    SetState(RoomState::Idle);
    eng::SceneObject* root = Root();
    // A transition in without the out-end of the previous one: the old widgets go first.
    DestroyItems();
    if (root != nullptr) opItem = std::make_unique<MatchRoomOpItem>(*this, root);
    // Fills only null slot pointers, so it has to follow DestroyItems.
    InitMatchPlayerItems();
    // Looked up before the request goes out, because OnFriendListGot searches for the scroll view
    // under this object.
    friendListGo = ui::FindObj(root, "friends_list");
    RequestFriendList();
    RegisterHandlers();
    CounterpartTableModel* model = RoomModel();
    // A one-time order left in the model. The flag is cleared even if there is no controller to
    // post to, so a later transition in does not start matching by surprise.
    if (model != nullptr && model->StartImmediately) {
        if (RoomController* c = Controller()) c->PostStartMatching("game_mode_football", "rank");
        model->StartImmediately = false;
    }
}

void MatchRoomFrameLogic::OnTransitionOutEnd() {
    UnregisterHandlers();
    DestroyItems();
    // A battle callback that has not run by now is dropped, so that it cannot fire at the end of
    // some later exit.
    enterBattleCb = nullptr;
}

void MatchRoomFrameLogic::OnDestroy() {
    UnregisterHandlers();
}

void MatchRoomFrameLogic::DestroyItems() {
    // Moved out first: a widget's teardown never sees itself half-owned.
    auto bar = std::move(opItem);
    auto left = std::move(playerLeftItem);
    auto right = std::move(playerRightItem);
    if (bar) bar->Destroy();
    if (left) left->Destroy();
    if (right) right->Destroy();
}

void MatchRoomFrameLogic::RegisterHandlers() {
    isHandlerRegistered.Register(
        {{GGE::MATCH_GROUP_INFO_UPDATED, {this, &MatchRoomFrameLogic::OnMatchGroupInfoUpdated}},
         {GGE::MATCH_ROOM_KICKED, {this, &MatchRoomFrameLogic::OnMatchGroupKicked}},
         {GGE::MATCH_ROOM_FAILED, {this, &MatchRoomFrameLogic::OnMatchRoomFailed}}});
}

void MatchRoomFrameLogic::UnregisterHandlers() {
    isHandlerRegistered.Unregister();
}

// ---- room data ----

void MatchRoomFrameLogic::ResetRoomData(bool owner) {
    isRoomOwner = owner;
    isNewRoom = owner;
    ++resets;
}

void MatchRoomFrameLogic::SetIsInvitingFriend(bool inviting) {
    isInvitingFriend = inviting;
    if (playerLeftItem) playerLeftItem->SetIsInvitingFriend(inviting);
    if (playerRightItem) playerRightItem->SetIsInvitingFriend(inviting);
}

const char* MatchRoomFrameLogic::StateName(RoomState st) {
    switch (st) {
    case RoomState::None: return "None";
    case RoomState::Idle: return "Idle";
    case RoomState::Matching: return "Matching";
    case RoomState::Ready: return "Ready";
    case RoomState::StartingBattle: return "StartingBattle";
    }
    return "?";
}

// The previous state is overwritten even when st equals the current one. Setting Matching twice
// leaves the pair Matching and Matching, which GetMyOperation reads as no change; this keeps
// repeated updates from repeating an operation.
void MatchRoomFrameLogic::SetState(RoomState st) {
    preState = curState;
    curState = st;
    orn::Logger::LogMsg("set st:{0},{1}", StateName(preState), StateName(curState));
}

// The table's flags rank above the role: ReadyToStart first, then IsMatching. Only without both
// does the role count, and a leader is then Idle, not Ready. Without a table both states stay as
// they were, so the pair would still describe the previous change.
void MatchRoomFrameLogic::UpdateState() {
    const auto info = CounterpartInfo();
    if (info == nullptr) return;
    if (info->ReadyToStart) {
        SetState(RoomState::StartingBattle);
    } else if (info->IsMatching) {
        SetState(RoomState::Matching);
    } else if (isRoomOwner) {
        SetState(RoomState::Idle);
    } else {
        // A member not found in the table counts as not ready and falls back to Idle.
        const auto me = CounterpartTableHelper::GetCurMember(info.get());
        SetState(me != nullptr && me->Ready ? RoomState::Ready : RoomState::Idle);
    }
}

// Reads the pair left by the last SetState, so it has to be called after UpdateState and before
// the next one. The start state tells the roles apart: Idle to Matching is the leader's
// OP_START_MATCH, Ready to Matching is OP_MEMBER_MATCHING_START. Pairs without a rule, such as
// None to Idle, give OP_NONE.
std::string_view MatchRoomFrameLogic::GetMyOperation() const {
    using S = RoomState;
    const S from = preState;
    const S to = curState;
    if (from == to) return OP_NONE;
    // Tested before the other pairs, so it holds from whichever state the battle starts. Neither
    // the bar nor the slots have a branch for it; the visible exit comes from EnterBattle.
    if (to == S::StartingBattle) return OP_START_BATTLE;
    if (from == S::Idle && to == S::Matching) return OP_START_MATCH;
    if (from == S::Ready && to == S::Matching) return OP_MEMBER_MATCHING_START;
    if (from == S::Matching && to == S::Idle) return OP_CANCEL_MATCH;
    if (from == S::Idle && to == S::Ready) return OP_START_READY;
    if (from == S::Ready && to == S::Idle) return OP_CANCEL_READY;
    if (from == S::Matching && to == S::Ready) return OP_MEMBER_MATCHING_CANCEL;
    return OP_NONE;
}

// ---- slots ----

void MatchRoomFrameLogic::InitMatchPlayerItems() {
    const auto info = CounterpartInfo();
    eng::SceneObject* root = Root();
    if (!IsRankBattle() || info == nullptr || root == nullptr) return;
    const auto me = CounterpartTableHelper::GetCurMember(info.get());
    const std::string myUid = me ? me->UID : std::string();
    eng::SceneObject* left = ui::FindObj(root, "left_container");
    eng::SceneObject* right = ui::FindObj(root, "right_container");
    // The first other member goes left, the second right, and further ones are ignored. With a
    // team of me, A and B, A sits left and B right. If the left container is missing, A takes the
    // right slot.
    for (const auto& m : info->TeamA) {
        if (m == nullptr || m->UID == myUid) continue;
        if (!playerLeftItem && left != nullptr) {
            playerLeftItem = std::make_unique<MatchRoomPlayerItem>(*this, left, m);
        } else if (!playerRightItem && right != nullptr) {
            playerRightItem = std::make_unique<MatchRoomPlayerItem>(*this, right, m);
        } else {
            break;
        }
    }
    // Places without a member still get a widget with null data. UpdatePlayerItem returns at once
    // for a missing widget, so without these a member who joins later could not be shown.
    if (!playerLeftItem && left != nullptr) playerLeftItem = std::make_unique<MatchRoomPlayerItem>(*this, left, nullptr);
    if (!playerRightItem && right != nullptr)
        playerRightItem = std::make_unique<MatchRoomPlayerItem>(*this, right, nullptr);
}

// Brings one slot in line with the table. A seated member still in the team is refreshed, an empty
// slot takes the first member who is neither the local player nor in the other slot, and a member
// no longer in the team is cleared out.
void MatchRoomFrameLogic::UpdatePlayerItem(std::unique_ptr<MatchRoomPlayerItem>& slot,
                                           const MatchRoomPlayerItem* other, std::string_view op) {
    if (!slot) return;
    // Matching operations reach the slot whether or not it is occupied, and before its member data
    // is refreshed.
    if (op == OP_START_MATCH) slot->StartMatch();
    if (op == OP_CANCEL_MATCH) slot->CancelMatch();
    const auto info = CounterpartInfo();
    if (info == nullptr) return;
    for (const auto& m : info->TeamA) {
        if (m == nullptr || slot->IsEmpty() || m->UID != slot->UID()) continue;
        slot->SetMemberData(m);
        if (m->Ready) {
            slot->StartReady();
        } else {
            slot->CancelReady();
        }
        return;
    }
    if (slot->IsEmpty()) {
        // Excluding the other slot's member keeps one player from appearing twice. If A joins
        // while both slots are empty, the left one takes A, and the right one then sees A as the
        // other UID and stays empty.
        const std::string otherUid = other ? other->UID() : std::string();
        const std::string myUid = seams::LocalUid();
        for (const auto& m : info->TeamA) {
            if (m == nullptr || m->UID == otherUid || m->UID == myUid) continue;
            slot->SetMemberData(m);
            return;
        }
        return;
    }
    // The member has left: the slot stays empty until the next update.
    const std::string name = slot->MemberData()->PlayerName;
    // The hint goes out while the slot still holds the member; the name was copied beforehand
    // because the next line clears the data.
    slot->BubbleHintLeft(name);
    slot->SetMemberData(nullptr);
}

// ---- group updates ----

void MatchRoomFrameLogic::UpdateOwner() {
    const auto info = CounterpartInfo();
    // Acts on the gain of leadership only. The isRoomOwner test makes the switch happen once
    // rather than at each update.
    if (CounterpartTableHelper::IsCurCounterpartTableLeader(info.get()) && !isRoomOwner) TransferredToBeOwner();
}

void MatchRoomFrameLogic::TransferredToBeOwner() {
    if (isRoomOwner) {
        orn::Logger::LogError("I am room owner already");
        return;
    }
    // Set before the widgets are told, since the bar rebuilds its layout by asking IsRoomOwner.
    isRoomOwner = true;
    if (opItem) opItem->TransferredToBeOwner();
    if (playerLeftItem) playerLeftItem->TransferredToBeOwner();
    if (playerRightItem) playerRightItem->TransferredToBeOwner();
}

// OP_START_BATTLE and OP_NONE match no branch and leave the bar as it is.
void MatchRoomFrameLogic::UpdateOpItem(std::string_view op) {
    orn::Logger::LogMsg("my operation is:{0}", op);
    if (!opItem) return;
    if (op == OP_START_MATCH) {
        opItem->StartMatch();
        // The list can be opened only in Idle, so one left open is closed when the search starts.
        FadeOutFriendList();
    } else if (op == OP_CANCEL_MATCH) {
        opItem->CancelMatch();
    } else if (op == OP_START_READY) {
        opItem->StartReady();
    } else if (op == OP_CANCEL_READY) {
        opItem->CancelReady();
    } else if (op == OP_MEMBER_MATCHING_START) {
        opItem->MemberStartMatch();
    } else if (op == OP_MEMBER_MATCHING_CANCEL) {
        opItem->MemberCancelMatch();
    }
}

void MatchRoomFrameLogic::OnMatchGroupInfoUpdated(const orn::Event&) {
    // Once an exit has begun, updates are ignored; otherwise they would redraw widgets that are
    // fading out.
    if (!IsRankBattle() || CounterpartInfo() == nullptr || isMatchStart || isMatchQuit) return;
    // The order matters: UpdateState reads the role, the operation needs the new state pair, and
    // the slots need the operation.
    UpdateOwner();
    UpdateState();
    const std::string_view op = GetMyOperation();
    UpdateOpItem(op);
    // Left before right, so the right slot already sees whom the left one has just taken.
    UpdatePlayerItem(playerLeftItem, playerRightItem.get(), op);
    UpdatePlayerItem(playerRightItem, playerLeftItem.get(), op);
    // Comes after the slots, because the match button and status text are worked out from who is
    // seated and ready.
    if (opItem) opItem->UpdateMatchStatus();
    const bool anyMember = (playerLeftItem && !playerLeftItem->IsEmpty()) ||
                           (playerRightItem && !playerRightItem->IsEmpty());
    if (anyMember) SetIsInvitingFriend(false);
}

// ---- dialogs ----

void MatchRoomFrameLogic::OpenSingleButtonDialog(const std::string& title, const std::string& content,
                                                 const std::string& button, std::function<void()> action) {
    auto data = std::make_shared<CommonDialogData>();
    data->Title = title;
    data->Content = content;
    // The single button takes the cancel place of the dialog data; no confirm button is set.
    data->CancelButtonData = std::make_shared<CommonDialogData::ButtonData>(button, std::move(action), true, nullptr);
    CommonDialogLogic::Open(std::move(data));
}

void MatchRoomFrameLogic::OnMatchGroupKicked(const orn::Event&) {
    OpenSingleButtonDialog(orn::Localization::GetLocString("ID_MATCH_ROOM_KICKED_DIALOG_TITLE"),
                           orn::Localization::GetLocString("ID_MATCH_ROOM_KICKED_DIALOG_CONTENT"),
                           orn::Localization::GetLocString("ID_MATCH_ROOM_KICKED_DIALOG_BUTTON"),
                           orn::SafeAction::Wrap<>(this, [] {
                               if (RoomController* c = Controller()) c->RequestBackHome();
                           }));
}

void MatchRoomFrameLogic::OnMatchRoomFailed(const orn::Event& e) {
    std::int32_t code = 0;
    // The code stays 0 unless the event is a GeneralEvent whose body holds exactly an int32_t. The
    // pointer form of any_cast gives null for another type instead of throwing.
    if (const auto* g = dynamic_cast<const orn::GeneralEvent*>(&e)) {
        if (const auto* c = std::any_cast<std::int32_t>(&g->body)) code = *c;
    }
    std::string content;
    // Code 3, for example, finds the map-expired text. A code such as 7 is not in the table: it is
    // logged as unknown and the dialog opens with no content, so the player still gets the button
    // home.
    if (const std::string* id = matchingFailedErr.try_get(code)) {
        orn::Logger::LogError("match failed:{0},{1}", code, *id);
        content = orn::Localization::GetLocString(*id);
    } else {
        orn::Logger::LogError("unknown match failed errcode:{0}", code);
    }
    OpenSingleButtonDialog(orn::Localization::GetLocString("ID_MATCH_ROOM_FAILED_DIALOG_TITLE"), content,
                           orn::Localization::GetLocString("ID_MATCH_ROOM_FAILED_DIALOG_BUTTON"),
                           orn::SafeAction::Wrap<>(this, [] {
                               if (RoomController* c = Controller()) c->ForceBackHome();
                           }));
}

// ---- friend list ----

void MatchRoomFrameLogic::RequestFriendList() {
    lobby::RequestFriendList(orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
        this, [this](orn::HttpRequest& req, orn::HttpResponse& rsp) { OnFriendListGot(req, rsp); }));
}

void MatchRoomFrameLogic::OnFriendListGot(orn::HttpRequest&, orn::HttpResponse& rsp) {
    proto::FriendListRes res;
    // On an unreadable answer the list and the friend count keep what they showed before.
    if (!lobby::ReadFriendList(rsp, res)) return;
    auto list = std::make_shared<orn::ScrollElementList>();
    std::vector<std::shared_ptr<const FriendData>> friends;
    for (const proto::FriendRes& f : res.list()) {
        // One FriendData object is shared by the scroll view and the bar; the bar gets it as
        // const.
        auto d = std::make_shared<FriendData>(f);
        list->push_back(d);
        friends.push_back(std::move(d));
    }
    if (auto* view = ui::FindComp<orn::OrnDynamicScrollView>(friendListGo.Get(), "friends_scroll_view"))
        view->SetItemData(std::move(list));
    // The answer can arrive after the transition out has removed the bar.
    if (opItem) opItem->UpdateFriendInfo(std::move(friends));
}

void MatchRoomFrameLogic::SwitchFriendList() {
    if (showFriendList) {
        FadeOutFriendList();
    } else {
        FadeInFriendList();
    }
}

void MatchRoomFrameLogic::FadeInFriendList() {
    if (showFriendList) return;
    // A ready member is refused as well, not just a searching group.
    if (curState != RoomState::Idle) {
        orn::Logger::LogWarning("can not open friend list when matching");
        return;
    }
    showFriendList = true;
    Fire(friendListGo.Get(), "fade_in");
}

void MatchRoomFrameLogic::FadeOutFriendList() {
    if (!showFriendList) return;
    Fire(friendListGo.Get(), "fade_out");
    showFriendList = false;
}

// ---- leaving ----

void MatchRoomFrameLogic::BackHome() {
    // The flags are set before the fade-out because the bar's FadeoutAll and its animation events
    // read them to choose between home and battle.
    isMatchStart = false;
    isMatchQuit = true;
    FadeoutAll();
}

void MatchRoomFrameLogic::EnterBattle(std::function<void()> cb) {
    // For other match types the callback is dropped without being run.
    if (!IsRankBattle()) return;
    isMatchQuit = false;
    isMatchStart = true;
    // Kept until QuitMatching takes it, after the bottom bar's animation event.
    enterBattleCb = std::move(cb);
    FadeoutAll();
}

void MatchRoomFrameLogic::FadeoutAll() {
    if (playerLeftItem) playerLeftItem->FadeoutAll();
    if (playerRightItem) playerRightItem->FadeoutAll();
    if (opItem) opItem->FadeoutAll();
    FadeOutFriendList();
}

void MatchRoomFrameLogic::QuitMatching() {
    if (opItem) opItem->QuitMatching();
    if (playerLeftItem) playerLeftItem->QuitMatching();
    if (playerRightItem) playerRightItem->QuitMatching();
    // The battle path ends here: neither the top bar nor the home frame is opened.
    if (isMatchStart) {
        // Moved out first: a second bottom-out raised from inside runs nothing.
        auto cb = std::move(enterBattleCb);
        // A moved-from std::function is in an unspecified state, so it is emptied explicitly.
        enterBattleCb = nullptr;
        // Called through the local copy, with no member touched afterwards, since the battle start
        // may tear this logic down.
        if (cb) cb();
        return;
    }
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (fm == nullptr) return;
    const orn::GUIFrame* bar = fm->GetFrame(TOP_BAR_FRAME_ID);
    using FS = orn::GUIFrame::FrameState;
    // Opened only if it is not already up or on its way in, to avoid a second opening.
    if (bar == nullptr || (bar->State() != FS::Ready && bar->State() != FS::TransitionIn)) {
        if (ITopBar* top = seams::TopBar()) top->OpenFrame();
    }
    orn::GUIFrame* home = fm->GetFrame(RoomController::HOME_FRAME_ID);
    if (home == nullptr || home->FrameInfo() == nullptr) {
        orn::Logger::LogWarning("no frame: {0}", RoomController::HOME_FRAME_ID);
        return;
    }
    const orn::GUIFrameInfoPtr info = home->FrameInfo();
    // Must be set before Open, which is given this same info.
    info->BackwardForbidden = true;
    fm->Open(info);
}

} // namespace skarn
