/*
 * Runs the buttons, status line and countdown of the match room. Clicks only post requests through
 * the room controller or ask the frame logic; the look changes later, when the frame logic turns a
 * group update into a call such as StartMatch or CancelReady. The matching flag and the per-frame
 * job drive the countdown, and shownSecond keeps it from rewriting the same text. Animation events
 * close the loop: the end of the bottom fade-out calls the frame logic's QuitMatching. Destroy
 * must run before the widgets are bound to a new bar.
 */
#include "game/rooms/ui/MatchRoomOpItem.h"

#include <cmath>
#include <limits>

#include "framework/core/app/App.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/core/math/CheckedNumbers.h"
#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/time/Clock.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/NetErrorCodeUtil.h"
#include "framework/ui/text/Localization.h"
#include "game/data/FriendData.h"
#include "game/rooms/CounterpartTableModel.h"
#include "game/rooms/LobbyLookups.h"
#include "game/rooms/RoomController.h"
#include "game/rooms/RoomSeams.h"
#include "game/rooms/ui/MatchRoomAnimEvtHook.h"
#include "game/rooms/ui/MatchRoomFrameLogic.h"
#include "game/rooms/ui/MatchRoomPlayerItem.h"
#include "game/ui/CommonDialog.h"
#include "game/ui/UiFind.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {

namespace {

using lobby::Controller;
using lobby::RoomModel;
using lobby::Show;

void Fire(eng::SceneObject* o, std::string_view trigger) {
    if (eng::Animator* a = o ? o->GetComponent<eng::Animator>() : nullptr) a->SetTrigger(trigger);
}

// The handles are weak, so a button that is gone gives null, which the helpers using the result
// accept.
eng::SceneObject* ObjOf(const eng::Weak<eng::Button>& b) {
    eng::Button* button = b.Get();
    return button ? button->sceneObject() : nullptr;
}

// The friend button's animator is looked for on its container, one level above the button itself.
eng::SceneObject* ParentOf(eng::SceneObject* o) {
    eng::Transform* p = o ? o->transform()->parent() : nullptr;
    return p ? p->sceneObject() : nullptr;
}

void SetClickable(const eng::Weak<eng::Button>& b, bool on) {
    if (eng::Button* button = b.Get()) button->SetInteractable(on);
}

} // namespace

// Finds the widgets by name, wires clicks and animation events, then plays the entrance. The
// owner's role and room state must be set already, because InitUI and FadeInAll read them. The
// owner does not hold this bar yet while the constructor runs.
MatchRoomOpItem::MatchRoomOpItem(MatchRoomFrameLogic& o, eng::SceneObject* root) : owner(o) {
    upRoot = ui::FindObj(root, "up_container");
    bottomRoot = ui::FindObj(root, "bottom_container");
    centerRoot = ui::FindObj(root, "center_container");
    backButton = ui::FindComp<eng::Button>(root, "back_button");
    txtTitle = ui::FindComp<eng::Text>(upRoot.Get(), "title");
    btnPrevCar = ui::FindComp<eng::Button>(centerRoot.Get(), "btn_pre_car");
    btnNextCar = ui::FindComp<eng::Button>(centerRoot.Get(), "btn_next_car");
    btnAddFriend = ui::FindComp<eng::Button>(root, "btn_friend_container/btn_friend");
    btnMatch = ui::FindComp<eng::Button>(bottomRoot.Get(), "btn_match");
    btnCancelMatch = ui::FindComp<eng::Button>(bottomRoot.Get(), "btn_cancel_match");
    btnReady = ui::FindComp<eng::Button>(bottomRoot.Get(), "btn_ready");
    btnCancelReady = ui::FindComp<eng::Button>(bottomRoot.Get(), "btn_cancel_ready");
    txtStatus = ui::FindComp<eng::Text>(root, "txt_status");
    iconSearching = ui::FindObj(root, "icon_searching");
    ui::SetActive(ui::FindObj(bottomRoot.Get(), "btn_record"), false);
    ui::SetActive(iconSearching.Get(), false);

    // A button that was not found is skipped. Clicks go through SafeAction, bound to this bar,
    // instead of calling the member function directly.
    auto bind = [this](const eng::Weak<eng::Button>& b, void (MatchRoomOpItem::*fn)()) {
        if (eng::Button* button = b.Get())
            button->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this, fn] { (this->*fn)(); }));
    };
    bind(btnPrevCar, &MatchRoomOpItem::OnBtnPrevCar);
    bind(btnNextCar, &MatchRoomOpItem::OnBtnNextCar);
    bind(btnAddFriend, &MatchRoomOpItem::OnBtnAddFriend);
    bind(btnMatch, &MatchRoomOpItem::OnBtnMatch);
    bind(btnCancelMatch, &MatchRoomOpItem::OnBtnCancelMatch);
    bind(btnReady, &MatchRoomOpItem::OnBtnReady);
    bind(btnCancelReady, &MatchRoomOpItem::OnBtnCancelReady);
    bind(backButton, &MatchRoomOpItem::OnBtnBackHome);

    // One listener serves both events; OnAnimEvent tells them apart by name. The pointer is kept
    // because unregistering needs the same listener.
    animEvtListener = std::make_shared<orn::AnimationEventListener>(this, "OnAnimEvent");
    auto& d = orn::AnimationEventDispatcher::Instance();
    d.Register(MatchRoomAnimEvtHook::BOTTOM_OUT, animEvtListener);
    d.Register(MatchRoomAnimEvtHook::FRIEND_OUT, animEvtListener);
    // The layout for the role is set first, so that the right buttons are in place when the
    // fade-in starts.
    InitUI();
    FadeInAll();
}

// After Destroy the listener is null and the job handle is empty, so the events are not
// unregistered twice. Without Destroy the cleanup happens here.
MatchRoomOpItem::~MatchRoomOpItem() {
    orn::CoroutineMgr::ClearFrameInterval(matchingJob);
    if (animEvtListener) {
        auto& d = orn::AnimationEventDispatcher::Instance();
        d.UnRegister(MatchRoomAnimEvtHook::BOTTOM_OUT, animEvtListener);
        d.UnRegister(MatchRoomAnimEvtHook::FRIEND_OUT, animEvtListener);
    }
}

// Without a model the limit is 0, so a countdown would start and stay at 0.
std::int32_t MatchRoomOpItem::MaxMatchingTime() const {
    CounterpartTableModel* m = RoomModel();
    return m ? m->GetMaxMatchingTime(m->MatchType()) : 0;
}

// ---- layout ----

void MatchRoomOpItem::ShowCarButtons(bool on) {
    Show(btnPrevCar.Get(), on);
    Show(btnNextCar.Get(), on);
}

void MatchRoomOpItem::SetStatus(const std::string& text) {
    if (eng::Text* t = txtStatus.Get()) t->SetText(text);
}

void MatchRoomOpItem::SetStatusId(const char* id) {
    SetStatus(orn::Localization::GetLocString(id));
}

// Sets the resting look for the current role. It also runs when a member becomes leader, so it has
// to undo whatever the member layout showed, not just fill in a fresh screen.
void MatchRoomOpItem::InitUI() {
    ShowCarButtons(true);
    Show(txtTitle.Get(), true);
    Show(txtStatus.Get(), true);
    ui::SetActive(iconSearching.Get(), false);
    Show(btnCancelMatch.Get(), false);
    Show(btnCancelReady.Get(), false);
    if (owner.IsRoomOwner()) {
        Show(btnAddFriend.Get(), true);
        InitAddFriendBtnText();
        Show(btnMatch.Get(), true);
        // UpdateOwnerMatchButton may have disabled this button earlier, so it is enabled again
        // here.
        SetClickable(btnMatch, true);
        Show(btnReady.Get(), false);
        SetStatusId("ID_MATCH_ROOM_CLICK_BUTTON_TO_START");
    } else {
        Show(btnAddFriend.Get(), false);
        Show(btnMatch.Get(), false);
        Show(btnReady.Get(), true);
        // MemberStartMatch turns this button off during a search; it has to work again the next
        // time it is shown.
        SetClickable(btnCancelReady, true);
        SetStatusId("ID_MATCH_ROOM_CLICK_BUTTON_TO_BE_READY");
    }
}

void MatchRoomOpItem::FadeInAll() {
    FadeInFriendBtn();
    for (const auto* c : {&upRoot, &bottomRoot, &centerRoot}) {
        ui::SetActive(c->Get(), true);
        Fire(c->Get(), "fade_in");
    }
    ui::SetActive(ObjOf(backButton), true);
    FadeInBackBtn();
}

// Needs a leader, the Idle state and a button that is not in yet. The flag makes repeated calls
// harmless: the trigger fires once for each time the button comes in.
void MatchRoomOpItem::FadeInFriendBtn() {
    if (!owner.IsRoomOwner() || showFriendBtn || owner.CurState() != MatchRoomFrameLogic::RoomState::Idle) return;
    Fire(ParentOf(ObjOf(btnAddFriend)), "fade_in");
    showFriendBtn = true;
}

// For a member the button was not faded in, so nothing plays and no fade-out event follows from
// here.
void MatchRoomOpItem::FadeOutFriendBtn() {
    if (!showFriendBtn) return;
    Fire(ParentOf(ObjOf(btnAddFriend)), "fade_out");
    showFriendBtn = false;
}

void MatchRoomOpItem::FadeInBackBtn() {
    if (showBackBtn) return;
    Fire(ObjOf(backButton), "fade_in");
    showBackBtn = true;
}

void MatchRoomOpItem::FadeOutBackBtn() {
    if (!showBackBtn) return;
    Fire(ObjOf(backButton), "fade_out");
    showBackBtn = false;
}

// Relies on the frame logic having set its owner flag first; otherwise InitUI would lay out the
// member buttons again.
void MatchRoomOpItem::TransferredToBeOwner() {
    InitUI();
    FadeInFriendBtn();
}

void MatchRoomOpItem::UpdateFriendInfo(FriendList friends) {
    friendList = std::move(friends);
    InitAddFriendBtnText();
}

// Shows online friends over all friends: three entries with two online give 2/3. Before the list
// arrives the text is 0/0, the same as for an empty list.
void MatchRoomOpItem::InitAddFriendBtnText() {
    eng::SceneObject* btn = ObjOf(btnAddFriend);
    ui::SetActive(ui::FindObj(btn, "IconText/txt_count"), true);
    ui::SetActive(ui::FindObj(btn, "IconText/txt_status"), true);
    eng::Text* count = ui::FindComp<eng::Text>(btn, "IconText/txt_count");
    if (count == nullptr) return;
    if (friendList.empty()) {
        count->SetText("0/0");
        return;
    }
    std::size_t online = 0;
    // A null entry does not count as online but is still part of the total.
    for (const auto& f : friendList)
        if (f && f->Status == "online") ++online;
    count->SetText(std::to_string(online) + "/" + std::to_string(friendList.size()));
}

// ---- operations ----

void MatchRoomOpItem::StartMatch() {
    if (!owner.IsRoomOwner()) {
        orn::Logger::LogError("non-room-leader can not start match");
        return;
    }
    // Set before the job starts, because OnMatchingTick returns at once without it. It also keeps
    // UpdateOwnerMatchText off the status line during the search.
    matching = true;
    owner.SetIsInvitingFriend(false);
    Show(btnMatch.Get(), false);
    Show(btnCancelMatch.Get(), true);
    ShowCarButtons(false);
    Show(txtStatus.Get(), true);
    // Writes the full time at once instead of waiting for the first tick. A tick that works out
    // the same second then leaves the text alone.
    ShowCountdown(MaxMatchingTime());
    StartMatchingJob();
    // The end of this fade-out raises FRIEND_OUT, and that event is what shows the searching icon.
    FadeOutFriendBtn();
    FadeOutBackBtn();
}

void MatchRoomOpItem::CancelMatch() {
    if (!owner.IsRoomOwner()) {
        orn::Logger::LogError("non-room-leader can not cancel match");
        return;
    }
    matching = false;
    Show(btnMatch.Get(), true);
    SetClickable(btnMatch, true);
    Show(btnCancelMatch.Get(), false);
    ShowCarButtons(true);
    SetStatusId("ID_MATCH_ROOM_CLICK_BUTTON_TO_START");
    ui::SetActive(iconSearching.Get(), false);
    // Ends the per-frame job and forgets the last second, so the next search starts fresh.
    ClearMatchingJob();
    // Works because the frame logic has already moved to Idle when it hands over the cancel
    // operation; in another state the button would stay out.
    FadeInFriendBtn();
    FadeInBackBtn();
}

void MatchRoomOpItem::StartReady() {
    if (owner.IsRoomOwner()) {
        orn::Logger::LogError("room-leader can not start ready");
        return;
    }
    Show(btnReady.Get(), false);
    Show(btnCancelReady.Get(), true);
    SetStatusId("ID_MATCH_ROOM_WAIT_CAPTAIN_START");
    ShowCarButtons(false);
    // A ready member has to cancel first before the back button returns.
    FadeOutBackBtn();
}

void MatchRoomOpItem::CancelReady() {
    eng::SceneObject* cancel = ObjOf(btnCancelReady);
    // An unexpected state is only logged; the layout below is put back anyway.
    if (cancel == nullptr || !cancel->activeSelf()) orn::Logger::LogMsg("cancel ready but not in ready state");
    Show(btnReady.Get(), true);
    Show(btnCancelReady.Get(), false);
    SetStatusId("ID_MATCH_ROOM_CLICK_BUTTON_TO_BE_READY");
    ShowCarButtons(true);
    FadeInBackBtn();
}

void MatchRoomOpItem::MemberStartMatch() {
    if (owner.IsRoomOwner()) {
        orn::Logger::LogError("room leader can not member start match");
        return;
    }
    matching = true;
    // The cancel button stays visible but cannot be pressed, so a member cannot withdraw while the
    // group is searching.
    SetClickable(btnCancelReady, false);
    ShowCountdown(MaxMatchingTime());
    StartMatchingJob();
}

void MatchRoomOpItem::MemberCancelMatch() {
    if (owner.IsRoomOwner()) {
        orn::Logger::LogError("room leader can not member cancel match");
        return;
    }
    matching = false;
    SetClickable(btnCancelReady, true);
    // The member is still ready after the search is called off, so the text returns to waiting for
    // the leader, not to the ready prompt.
    SetStatusId("ID_MATCH_ROOM_WAIT_CAPTAIN_START");
    ClearMatchingJob();
}

// ---- countdown and the leader's status ----

std::int32_t MatchRoomOpItem::SecondsLeft(double left) {
    // A tick past the limit stays at zero: 5.0 seconds left gives 5, and -3.0 gives 0.
    return std::max(orn::SaturateCast<std::int32_t>(left), 0);
}

// Remembers the second it has written, which OnMatchingTick compares with. The remembered value is
// the one passed in, while the text does not go below 0.
void MatchRoomOpItem::ShowCountdown(std::int32_t seconds) {
    shownSecond = seconds;
    ++countdownWrites;
    const std::string values[] = {std::to_string(seconds < 0 ? 0 : seconds)};
    SetStatus(orn::Localization::GetLocFormatString("ID_MATCH_ROOM_IN_MATCHING", values));
}

void MatchRoomOpItem::StartMatchingJob() {
    // One countdown at a time: a second start replaces the first.
    orn::CoroutineMgr::ClearFrameInterval(matchingJob);
    // Ticks measure against this start time instead of counting down, so slow or skipped frames
    // add no drift.
    matchStart = orn::App::Clock().FrameTimeSec();
    matchingJob = orn::CoroutineMgr::SetFrameInterval(orn::SafeAction::Wrap<>(this, [this] { OnMatchingTick(); }));
}

void MatchRoomOpItem::OnMatchingTick() {
    // QuitMatching and FadeoutAll lower the flag without stopping the job; this keeps later ticks
    // from overwriting their status text.
    if (!matching) return;
    // With a start at 100, a limit of 30 and the clock at 112, 18 seconds are left. The limit is
    // read again at each tick.
    const double left =
        matchStart + static_cast<double>(MaxMatchingTime()) - orn::App::Clock().FrameTimeSec();
    const std::int32_t s = SecondsLeft(left);
    // The job runs each frame but the text changes only when the whole second does, which saves
    // needless localization and layout work.
    if (shownSecond && *shownSecond == s) return;
    ShowCountdown(s);
}

void MatchRoomOpItem::ClearMatchingJob() {
    orn::CoroutineMgr::ClearFrameInterval(matchingJob);
    matchingJob = {};
    shownSecond.reset();
}

// Missing and empty slots do not count as not ready, so a leader alone is free to start.
bool MatchRoomOpItem::AnyMemberNotReady() const {
    for (const MatchRoomPlayerItem* slot : {owner.LeftItem(), owner.RightItem()})
        if (slot != nullptr && !slot->IsEmpty() && !slot->IsReady()) return true;
    return false;
}

bool MatchRoomOpItem::BothSlotsEmpty() const {
    for (const MatchRoomPlayerItem* slot : {owner.LeftItem(), owner.RightItem()})
        if (slot != nullptr && !slot->IsEmpty()) return false;
    return true;
}

// The frame logic calls this after it has updated the slots; called earlier, it would judge the
// old seating.
void MatchRoomOpItem::UpdateMatchStatus() {
    if (!owner.IsRoomOwner()) return;
    UpdateOwnerMatchButton();
    UpdateOwnerMatchText();
}

void MatchRoomOpItem::UpdateOwnerMatchButton() {
    const bool enable = !AnyMemberNotReady();
    SetClickable(btnMatch, enable);
    orn::Logger::LogMsg(enable ? "button match enable" : "button match disable");
}

void MatchRoomOpItem::UpdateOwnerMatchText() {
    // During a search the line belongs to the countdown, and once the battle starts, to the
    // success text.
    if (owner.IsMatchStart() || matching) return;
    if (AnyMemberNotReady()) {
        SetStatusId("ID_MATCH_ROOM_TEAM_NOT_READY");
    } else if (BothSlotsEmpty()) {
        SetStatusId("ID_MATCH_ROOM_CLICK_BUTTON_TO_START");
    } else {
        SetStatusId("ID_MATCH_ROOM_TEAM_READY");
    }
}

// ---- buttons ----

void MatchRoomOpItem::OnBtnPrevCar() {
    ChangeCar(false);
}

void MatchRoomOpItem::OnBtnNextCar() {
    ChangeCar(true);
}

void MatchRoomOpItem::ChangeCar(bool next) {
    IGarageCars* garage = seams::GarageCars();
    // A positive count is needed for the index arithmetic below; with no cars, stepping back would
    // give -1.
    if (garage == nullptr || garage->CurCar() == nullptr || garage->CarCount() <= 0) {
        orn::Logger::LogWarning("no current car");
        return;
    }
    const std::int32_t count = garage->CarCount();
    const std::int32_t cur = garage->CurCarIndex();
    // Wraps at both ends. With three cars, next goes from 2 to 0 and previous from 0 to 2.
    const std::int32_t index = next ? (cur >= count - 1 ? 0 : cur + 1) : (cur < 1 ? count - 1 : cur - 1);
    garage->SetCurCar(index);
    // Read again after the switch, since the request needs the id of the new car and not of the
    // one checked above.
    const CarRef* car = garage->CurCar();
    if (car == nullptr) {
        orn::Logger::LogWarning("no current car");
        return;
    }
    // A copy: the request may re-enter the garage.
    const std::string carId = car->id;
    RoomController* c = Controller();
    if (c == nullptr) return;
    // The answer may come after this bar has been destroyed, so the callback is bound to the frame
    // logic and captures that, not this bar.
    MatchRoomFrameLogic* screen = &owner;
    c->PostMatchChangeCar(carId, orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
                                     screen, [screen](orn::HttpRequest&, orn::HttpResponse& rsp) {
                                         if (rsp.OK()) {
                                             // The car in the showroom changes only when the
                                             // server has accepted the choice; an error goes to
                                             // the common error handling.
                                             screen->UpdateRenderingCar();
                                         } else {
                                             orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
                                         }
                                     }));
}

void MatchRoomOpItem::OnBtnAddFriend() {
    owner.SwitchFriendList();
}

void MatchRoomOpItem::OnBtnMatch() {
    CounterpartTableModel* m = RoomModel();
    RoomController* c = Controller();
    if (m == nullptr || c == nullptr) return;
    // The mode is copied so that the call does not depend on the model's own string while it runs.
    const std::string mode = m->MatchMode;
    c->PostStartMatching(mode, "rank");
}

void MatchRoomOpItem::OnBtnCancelMatch() {
    if (RoomController* c = Controller()) c->PostCancelMatching("rank");
}

void MatchRoomOpItem::OnBtnReady() {
    if (RoomController* c = Controller()) c->PostMatchReady(true);
}

void MatchRoomOpItem::OnBtnCancelReady() {
    if (RoomController* c = Controller()) c->PostMatchReady(false);
}

void MatchRoomOpItem::OnBtnBackHome() {
    // A leader with both slots empty leaves at once. Anyone else is asked first.
    if (BothSlotsEmpty() && owner.IsRoomOwner()) {
        if (RoomController* c = Controller()) c->RequestBackHome();
        return;
    }
    auto data = std::make_shared<CommonDialogData>();
    data->Title = orn::Localization::GetLocString("ID_MATCH_ROOM_QUIT_DIALOG_TITLE");
    data->Content = orn::Localization::GetLocString("ID_MATCH_ROOM_QUIT_DIALOG_CONTENT");
    data->CancelButtonData = std::make_shared<CommonDialogData::ButtonData>(
        orn::Localization::GetLocString("ID_COMMON_CANCEL"), nullptr, true, nullptr);
    // Bound to the frame logic instead of this bar, as the dialog can stay open after the bar has
    // gone. The controller is looked up when the button is pressed.
    data->ConfirmButtonData = std::make_shared<CommonDialogData::ButtonData>(
        orn::Localization::GetLocString("ID_COMMON_OK"), orn::SafeAction::Wrap<>(&owner, [] {
            if (RoomController* c = Controller()) c->RequestBackHome();
        }),
        true, nullptr);
    CommonDialogLogic::Open(std::move(data));
}

// ---- exit and animation events ----

void MatchRoomOpItem::FadeoutAll() {
    // This may raise FRIEND_OUT too, but the owner's exit flags are already set by then, so
    // OnAnimEvent does not bring the searching icon back.
    FadeOutFriendBtn();
    ui::SetActive(iconSearching.Get(), false);
    for (const auto* c : {&upRoot, &bottomRoot, &centerRoot}) Fire(c->Get(), "fade_out");
    // Going home fades the back button as well and leaves the status text alone; a battle start
    // goes on to the success message.
    if (!owner.IsMatchStart()) {
        FadeOutBackBtn();
        return;
    }
    // Lowered before the success text is written, or the next tick could replace it with the
    // countdown.
    matching = false;
    Show(txtStatus.Get(), true);
    SetStatusId("ID_MATCH_ROOM_MATCH_SUCCESS");
}

void MatchRoomOpItem::QuitMatching() {
    matching = false;
    ui::SetActive(iconSearching.Get(), false);
    Show(txtStatus.Get(), false);
}

// Detaches the bar from everything that could still call it: the job, the animation events and the
// buttons. It can be called again, as the listener is dropped after the first time.
void MatchRoomOpItem::Destroy() {
    matching = false;
    ClearMatchingJob();
    if (animEvtListener) {
        auto& d = orn::AnimationEventDispatcher::Instance();
        d.UnRegister(MatchRoomAnimEvtHook::BOTTOM_OUT, animEvtListener);
        d.UnRegister(MatchRoomAnimEvtHook::FRIEND_OUT, animEvtListener);
        animEvtListener.reset();
    }
    // The buttons belong to the frame's scene and can outlast this bar. Clearing them keeps old
    // handlers from piling up when the next bar binds its own. This removes listeners added
    // elsewhere too.
    for (const auto* b : {&btnPrevCar, &btnNextCar, &btnAddFriend, &btnMatch, &btnCancelMatch, &btnReady,
                          &btnCancelReady, &backButton})
        if (eng::Button* button = b->Get()) button->onClick.RemoveAllListeners();
}

void MatchRoomOpItem::OnAnimEvent(std::string eventName, eng::SceneObject*) {
    if (eventName.empty()) return;
    if (eventName == MatchRoomAnimEvtHook::BOTTOM_OUT) {
        // Last: going home or into the battle may end this bar.
        owner.QuitMatching();
    } else if (eventName == MatchRoomAnimEvtHook::FRIEND_OUT) {
        // The icon takes over when the friend button has faded out for a search. During an exit
        // the same event must not show it.
        if (!owner.IsMatchStart() && !owner.IsMatchQuit()) ui::SetActive(iconSearching.Get(), true);
    }
}

} // namespace skarn
