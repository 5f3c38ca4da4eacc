/*
 * Draws the slot from one member pointer: SetMemberData stores it and InitUI rebuilds the filled
 * or the empty look from it. A member arriving in an empty slot takes a longer path, where
 * SetMemberData starts the content panel's fade_in and the CONTENT_PLAYER_IN event later leads
 * OnAnimEvent to InitUI for the name, portrait and ready mark. The ready, match and invite calls
 * change single parts of the look and leave the member data alone, so the next InitUI sets the
 * ready mark and kick button afresh from the data and the room state. Destroy ends the event and
 * button callbacks.
 */
#include "game/rooms/ui/MatchRoomPlayerItem.h"

#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/text/Localization.h"
#include "game/data/Tables.h"
#include "game/rooms/LobbyLookups.h"
#include "game/rooms/RoomController.h"
#include "game/rooms/ui/MatchRoomAnimEvtHook.h"
#include "game/rooms/ui/MatchRoomFrameLogic.h"
#include "game/ui/CommonDialog.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {

namespace {

using lobby::Controller;
using lobby::Show;

eng::Animator* AnimOf(eng::SceneObject* o) {
    return o ? o->GetComponent<eng::Animator>() : nullptr;
}

// A null object, or one without an animator, is passed over, so callers can hand in the result of
// a weak lookup unchecked.
void Fire(eng::SceneObject* o, std::string_view trigger, bool now = false) {
    if (eng::Animator* a = AnimOf(o)) {
        a->SetTrigger(trigger);
        // Zero time: the clip starts in this frame.
        if (now) a->Evaluate(0.0f);
    }
}

// UID returns a reference, so an empty slot needs a string that outlives the call.
const std::string kEmpty;

} // namespace

MatchRoomPlayerItem::MatchRoomPlayerItem(MatchRoomFrameLogic& o, eng::SceneObject* r, MemberPtr member)
    : owner(o), root(r) {
    txtPlayerName = ui::FindComp<eng::Text>(r, "info_player/name");
    playerCountryImg = ui::FindComp<orn::OrnImage>(r, "info_player/country");
    playerPortrait = ui::FindObj(r, "info_player/player_portrait");
    btnKickPlayer = ui::FindComp<eng::Button>(r, "info_player/btn_kick");
    btnAddFriend = ui::FindComp<eng::Button>(r, "content_empty/btn_invite/icon");
    carFriend = ui::FindComp<orn::OrnImage>(r, "content_player/bg/icon_car");
    statusReady = ui::FindObj(r, "content_player/status_ready");
    statusPreparing = ui::FindObj(r, "content_player/status_prepare");
    statusEmpty = ui::FindObj(r, "content_empty/status_waiting");
    infoPlayer = ui::FindObj(r, "info_player");
    infoEmpty = ui::FindObj(r, "info_empty");
    contentPlayer = ui::FindObj(r, "content_player");
    contentEmpty = ui::FindObj(r, "content_empty");
    const std::string name = r ? r->name() : std::string();
    eng::Transform* parent = r ? r->transform()->parent() : nullptr;
    eng::SceneObject* up = parent ? parent->sceneObject() : nullptr;
    // The bubble is looked up from the slot's parent, not from the slot itself, and the root's
    // name picks the side. With another name the bubble stays unset and BubbleHintLeft does
    // nothing.
    if (name == "left_container") {
        bubble = ui::FindObj(up, "bubble_left");
    } else if (name == "right_container") {
        bubble = ui::FindObj(up, "bubble_right");
    } else {
        orn::Logger::LogError("invalid item root:{0}", name);
    }

    if (eng::Button* b = btnKickPlayer.Get())
        b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this] {
            // The match type is read at the click, not when the slot is built; outside "rank" the
            // click has no effect.
            if (lobby::MatchType() == "rank") OnClickKick();
        }));
    if (eng::Button* b = btnAddFriend.Get())
        b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this] { OnClickInvite(); }));

    // Registration comes before SetMemberData because that call can start the content fade_in at
    // once. A CONTENT_PLAYER_IN missed here would leave the name and ready mark undrawn.
    animEvtListener = std::make_shared<orn::AnimationEventListener>(this, "OnAnimEvent");
    auto& d = orn::AnimationEventDispatcher::Instance();
    d.Register(MatchRoomAnimEvtHook::BUBBLE_IN, animEvtListener);
    d.Register(MatchRoomAnimEvtHook::CONTENT_PLAYER_IN, animEvtListener);
    SetMemberData(std::move(member));
    FadeInAll();
}

// Covers a slot dropped without Destroy. After Destroy the listener is null, so nothing is
// unregistered twice.
MatchRoomPlayerItem::~MatchRoomPlayerItem() {
    if (animEvtListener) {
        auto& d = orn::AnimationEventDispatcher::Instance();
        d.UnRegister(MatchRoomAnimEvtHook::BUBBLE_IN, animEvtListener);
        d.UnRegister(MatchRoomAnimEvtHook::CONTENT_PLAYER_IN, animEvtListener);
    }
}

// The reference points into the current member data or to kEmpty; copy the text to keep it past
// the next SetMemberData.
const std::string& MatchRoomPlayerItem::UID() const {
    return memberData ? memberData->UID : kEmpty;
}

// Asks whether the member shown is the leader, while owner.IsRoomOwner() asks about the local
// player. Without group info or a member the answer is false.
bool MatchRoomPlayerItem::IsRoomOwner() const {
    const auto info = owner.CounterpartInfo();
    return info != nullptr && memberData != nullptr && info->Leader == memberData->UID;
}

bool MatchRoomPlayerItem::ShowKick() const {
    using S = MatchRoomFrameLogic::RoomState;
    return owner.IsRoomOwner() && owner.CurState() != S::Matching && owner.CurState() != S::StartingBattle;
}

void MatchRoomPlayerItem::SetMemberData(MemberPtr data) {
    // Noted before the move overwrites the pointer. A slot that empties, or a filled one that gets
    // new data, redraws at once through InitUI; going from empty to filled takes the animated
    // entry below.
    const bool had = memberData != nullptr;
    memberData = std::move(data);
    if (memberData == nullptr || had) {
        InitUI();
        return;
    }
    // Must run before contentEmpty is hidden: SetIsInvitingFriend draws only on an active panel,
    // so in the other order the waiting animation would not get its stop_loop.
    SetIsInvitingFriend(false);
    ui::SetActive(contentEmpty.Get(), false);
    UpdateCarIcon();
    // Neither mark shows during the entry; InitUI puts the real state in when the animation event
    // arrives.
    isReady = false;
    ui::SetActive(statusPreparing.Get(), false);
    ui::SetActive(statusReady.Get(), false);
    ui::SetActive(contentPlayer.Get(), true);
    Fire(contentPlayer.Get(), "fade_in", true);
}

// The icon is hidden when the slot is empty, the member has no paint id or the table has no row
// for it, so the car of an earlier member does not stay on screen.
void MatchRoomPlayerItem::UpdateCarIcon() {
    orn::OrnImage* car = carFriend.Get();
    if (car == nullptr) return;
    tank_paint::Ptr row =
        memberData && !memberData->PaintID.empty() ? tank_paint::GetById(memberData->PaintID) : nullptr;
    if (row == nullptr) {
        car->sceneObject()->SetActive(false);
        return;
    }
    car->sceneObject()->SetActive(true);
    car->SetAssetName(row->icon_large);
}

void MatchRoomPlayerItem::InitUI() {
    eng::SceneObject* r = root.Get();
    if (r == nullptr) return;
    r->SetActive(true);
    ui::SetActive(statusEmpty.Get(), false);
    const CounterpartTableMember* m = memberData.get();
    if (m == nullptr) {
        ui::SetActive(infoPlayer.Get(), false);
        ui::SetActive(contentPlayer.Get(), false);
        ui::SetActive(infoEmpty.Get(), true);
        ui::SetActive(contentEmpty.Get(), true);
        Show(btnAddFriend.Get(), owner.IsRoomOwner());
        if (auto* t = ui::FindComp<eng::Text>(infoEmpty.Get(), "info"))
            t->SetText(orn::Localization::GetLocString("ID_MATCH_ROOM_NO_FRIEND"));
        return;
    }
    ui::SetActive(infoEmpty.Get(), false);
    ui::SetActive(infoPlayer.Get(), true);
    if (eng::Text* t = txtPlayerName.Get()) t->SetText(m->PlayerName);
    if (!m->Flag.empty()) {
        country_code::Ptr row = country_code::GetById(m->Flag);
        if (orn::OrnImage* flag = playerCountryImg.Get(); flag != nullptr && row && !row->icon.empty())
            flag->SetAssetName(row->icon);
    }
    if (eng::SceneObject* p = playerPortrait.Get())
        for (IPlayerPortrait* pp : p->GetComponents<IPlayerPortrait>())
            pp->SetPortrait(m->Portrait, m->PortraitFrame);
    Show(btnKickPlayer.Get(), ShowKick());
    ui::SetActive(contentEmpty.Get(), false);
    ui::SetActive(contentPlayer.Get(), true);
    const bool leader = IsRoomOwner();
    // The leader counts as ready whatever the data says: with Ready false, isReady becomes true
    // for the leader and false for another member. This also replaces what StartReady or
    // CancelReady set before.
    isReady = leader || m->Ready;
    ui::SetActive(statusReady.Get(), isReady);
    ui::SetActive(statusPreparing.Get(), !isReady);
    ui::SetActive(ui::FindObj(infoPlayer.Get(), "bg"), !leader);
    ui::SetActive(ui::FindObj(infoPlayer.Get(), "bg_owner"), leader);
    UpdateCarIcon();
}

void MatchRoomPlayerItem::StartMatch() {
    if (memberData != nullptr && owner.IsRoomOwner()) Show(btnKickPlayer.Get(), false);
}

// Shows the button directly instead of asking ShowKick, so the result does not depend on whether
// the room state has already left Matching.
void MatchRoomPlayerItem::CancelMatch() {
    if (memberData != nullptr && owner.IsRoomOwner()) Show(btnKickPlayer.Get(), true);
}

// Changes the flag and the marks but not memberData, so the change lasts until an InitUI reads
// Ready from the data again.
void MatchRoomPlayerItem::StartReady() {
    if (memberData == nullptr) return;
    isReady = true;
    ui::SetActive(statusPreparing.Get(), false);
    ui::SetActive(statusReady.Get(), true);
}

void MatchRoomPlayerItem::CancelReady() {
    if (memberData == nullptr) return;
    isReady = false;
    ui::SetActive(statusPreparing.Get(), true);
    ui::SetActive(statusReady.Get(), false);
}

void MatchRoomPlayerItem::SetIsInvitingFriend(bool inviting) {
    const bool changed = inviting != isInvitingFriend;
    isInvitingFriend = inviting;
    eng::SceneObject* empty = contentEmpty.Get();
    // The flag is stored even when the panel is hidden, but nothing is drawn then. Repeating the
    // same value stops here too, so the loop is not triggered a second time.
    if (empty == nullptr || !empty->activeInHierarchy() || !changed) return;
    Show(btnAddFriend.Get(), !inviting);
    ui::SetActive(statusEmpty.Get(), inviting);
    Fire(empty, inviting ? "start_loop" : "stop_loop", true);
}

// The name comes from the caller, so the hint does not depend on memberData, which may already be
// empty or hold someone else.
void MatchRoomPlayerItem::BubbleHintLeft(const std::string& name) {
    eng::SceneObject* b = bubble.Get();
    if (b == nullptr) return;
    b->SetActive(true);
    if (auto* t = ui::FindComp<eng::Text>(b, "Text"))
        t->SetText("<color=#F08C16FF>" + name + "</color>\n<color=#F08C16FF>" +
                   orn::Localization::GetLocString("ID_MATCH_ROOM_FRIEND_LEFT") + "</color>");
    Fire(b, "fade_in", true);
}

void MatchRoomPlayerItem::FadeInAll() {
    Fire(root.Get(), "fade_in");
}

void MatchRoomPlayerItem::FadeoutAll() {
    Fire(root.Get(), "fade_out");
}

void MatchRoomPlayerItem::HideBubble() {
    Fire(bubble.Get(), "fade_out", true);
}

void MatchRoomPlayerItem::OnAnimEvent(std::string eventName, eng::SceneObject* obj) {
    if (eventName.empty()) return;
    if (eventName == MatchRoomAnimEvtHook::BUBBLE_IN) {
        // Both slots register for the same event names, so the object tells whose bubble has come
        // in. The 2000 ms count from this event, not from the BubbleHintLeft call.
        if (obj == nullptr || obj != bubble.Get()) return;
        orn::CoroutineMgr::SetTimeout(orn::SafeAction::Wrap<>(this, [this] { HideBubble(); }), BUBBLE_SHOW_MS);
    } else if (eventName == MatchRoomAnimEvtHook::CONTENT_PLAYER_IN) {
        // Second half of the entry begun in SetMemberData.
        InitUI();
    }
}

void MatchRoomPlayerItem::OnClickInvite() {
    owner.SwitchFriendList();
}

void MatchRoomPlayerItem::OnClickKick() {
    if (memberData == nullptr) return;
    auto data = std::make_shared<CommonDialogData>();
    data->Title = orn::Localization::GetLocString("ID_MATCH_ROOM_KICK_DIALOG_TITLE");
    const std::string values[] = {memberData->PlayerName};
    data->Content = orn::Localization::GetLocFormatString("ID_MATCH_ROOM_KICK_DIALOG_CONTENT", values);
    data->CancelButtonData = std::make_shared<CommonDialogData::ButtonData>(
        orn::Localization::GetLocString("ID_COMMON_CANCEL"), nullptr, true, nullptr);
    data->ConfirmButtonData = std::make_shared<CommonDialogData::ButtonData>(
        orn::Localization::GetLocString("ID_COMMON_OK"), orn::SafeAction::Wrap<>(this, [this] {
            // The member shown now: none when the slot emptied meanwhile.
            if (memberData == nullptr) return;
            // A copy, so the id stays valid even if the slot's data is replaced during the call.
            const std::string uid = memberData->UID;
            if (RoomController* c = Controller()) c->PostMatchKick(uid);
        }),
        true, nullptr);
    CommonDialogLogic::Open(std::move(data));
}

// The waiting loop is stopped first, and only on an active panel. Resetting the listener tells the
// destructor that the events are already unregistered.
void MatchRoomPlayerItem::Destroy() {
    if (eng::SceneObject* empty = contentEmpty.Get(); empty != nullptr && empty->activeInHierarchy())
        Fire(empty, "stop_loop", true);
    if (animEvtListener) {
        auto& d = orn::AnimationEventDispatcher::Instance();
        d.UnRegister(MatchRoomAnimEvtHook::BUBBLE_IN, animEvtListener);
        d.UnRegister(MatchRoomAnimEvtHook::CONTENT_PLAYER_IN, animEvtListener);
        animEvtListener.reset();
    }
    if (eng::Button* b = btnKickPlayer.Get()) b->onClick.RemoveAllListeners();
    if (eng::Button* b = btnAddFriend.Get()) b->onClick.RemoveAllListeners();
}

} // namespace skarn
