/*
 * Shows one room invitation at a time and gives the invitation queue back when it is done.
 * OnRoomInvite either refuses an invitation and releases the queue at once, or stores it, sets
 * holding and opens the frame. The in-transition starts the countdown, and Update runs it down to
 * an automatic deny. Accept and deny both end in CloseSelf; the queue is released only after the
 * out-transition, or in OnDestroy if the dialog goes away first.
 */
#include "game/rooms/ui/InviteRoomDialogueFrameLogic.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/sound/GlobalSoundService.h"
#include "framework/core/sound/SingleSoundPlayer.h"
#include "framework/core/time/SysTimeUtil.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "framework/ui/text/Localization.h"
#include "framework/ui/text/StringHelper.h"
#include "game/rooms/CounterpartTableModel.h"
#include "game/rooms/RoomController.h"
#include "game/rooms/RoomSeams.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {

namespace {

using seams::Gm;

RoomController* Controller() {
    orn::GameMgr* gm = Gm();
    return gm ? gm->GetController<RoomController>() : nullptr;
}

void TriggerHandleInvite() {
    if (RoomController* c = Controller()) c->TriggerHandleInvite();
}

} // namespace

// Each call makes a new logic, so two descriptors share no state. Without a frame manager the
// layer is null.
orn::GUIFrameInfoPtr InviteRoomDialogueFrameLogic::MakeFrameInfo() {
    auto info = std::make_shared<orn::GUIFrameInfo>();
    info->ID = ID;
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    info->Layer = fm ? fm->GetGUIFrameLayer(LAYER) : nullptr;
    info->Persistent = false;
    info->Logic = std::make_shared<InviteRoomDialogueFrameLogic>();
    return info;
}

InviteRoomDialogueFrameLogic::InviteRoomDialogueFrameLogic() : registered(&seams::GameBus) {}

// Repeats the cleanup of OnDestroy, which covers a logic that is destroyed without it. It does not
// release the queue; only OnDestroy does that.
InviteRoomDialogueFrameLogic::~InviteRoomDialogueFrameLogic() {
    orn::CoroutineMgr::ClearTimeout(releaseJob);
    UnregisterEvents();
}

void InviteRoomDialogueFrameLogic::OnRootLoaded(const std::string&, std::int32_t err) {
    orn::GUIFrame* f = Owner();
    eng::SceneObject* root = f ? f->Root() : nullptr;
    // After a failed load nothing is bound and the event is not registered, so this dialog takes
    // no invitations.
    if (err != 0 || root == nullptr) return;
    txtInvite = ui::FindComp<eng::Text>(root, "txt_invite");
    btnAccept = ui::FindComp<eng::Button>(root, "con_btns/btn_accept");
    btnDeny = ui::FindComp<eng::Button>(root, "con_btns/btn_deny");
    btnDenyText = ui::FindComp<eng::Text>(root, "con_btns/btn_deny/IconText/Text");
    if (eng::Button* b = btnAccept.Get())
        b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this] { OnClickBtnAccept(); }));
    if (eng::Button* b = btnDeny.Get())
        b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this] { OnClickBtnDeny(); }));
    // The kept invitations are resumed only once the handler is registered; released earlier, they
    // would not reach this dialog.
    if (registered.Register(
            {{orn::GameGeneralEvents::ROOM_INVITE, {this, &InviteRoomDialogueFrameLogic::OnRoomInvite}}})) {
        // Invitations kept while no dialog listened: after this load, not inside it.
        orn::CoroutineMgr::ClearTimeout(releaseJob);
        releaseJob = orn::CoroutineMgr::EndOfFrame(orn::SafeAction::Wrap<>(this, [] {
            if (RoomController* c = Controller()) c->ResumeInvites();
        }));
    }
}

void InviteRoomDialogueFrameLogic::UnregisterEvents() {
    registered.Unregister();
}

void InviteRoomDialogueFrameLogic::OnRoomInvite(const orn::Event& e) {
    orn::GameMgr* gm = Gm();
    CounterpartTableModel* model = gm ? gm->GetModel<CounterpartTableModel>() : nullptr;
    // A non-empty table ID means the player already sits in a room or group. The invitation is
    // dropped, but the queue must still be moved on or it would wait for a dialog that never
    // opens.
    if (model != nullptr && !model->CurrentTID().empty()) {
        orn::Logger::LogMsg("In game mode {0}, room ID {1}, will not show invite frame.", model->MatchType(),
                            model->CurrentTID());
        TriggerHandleInvite();
        return;
    }
    const auto* g = dynamic_cast<const orn::GeneralEvent*>(&e);
    // The pointer form of any_cast gives null on a type mismatch instead of throwing. The type
    // must match exactly: a shared_ptr to a non-const InviteInfo would be refused. The matching
    // pointer can itself be null, hence the second test.
    const auto* body = g ? std::any_cast<std::shared_ptr<const InviteInfo>>(&g->body) : nullptr;
    if (body == nullptr || *body == nullptr) {
        // A dialog without an invitation would name no one: drop it and move the queue on.
        orn::Logger::LogWarning("invite event without invite info");
        TriggerHandleInvite();
        return;
    }
    // Stored before Open because OnTransitionInBegin reads the player's name from it; holding is
    // set first too, so that a close from then on releases the queue.
    curInvite = **body;
    holding = true;
    if (orn::GUIFrameMgr* fm = seams::FrameMgr()) fm->Open(ID);
    orn::GlobalSoundService::PlaySound(SOUND, orn::PlayMode::PlayAdditively);
}

void InviteRoomDialogueFrameLogic::OnTransitionInBegin() {
    const std::vector<std::string> args = {curInvite ? curInvite->PlayerName : std::string()};
    if (eng::Text* t = txtInvite.Get())
        t->SetText(orn::Localization::GetLocFormatString("ID_MATCH_ROOM_INVITE_FORMAT", args));
    // The countdown starts with the in-transition, not with the arrival of the event.
    startTime = orn::SysTimeUtil::GetCurrentTimestamp();
}

void InviteRoomDialogueFrameLogic::Update() {
    const std::int64_t now = orn::SysTimeUtil::GetCurrentTimestamp();
    // A clock set back restarts the count from there: the dialog never stays longer than its time-out.
    if (now < startTime) startTime = now;
    // With startTime 100 and a time-out of 5, now = 100 gives 5, 103 gives 2, and 105 gives 0,
    // which denies below.
    const std::int64_t remaining = std::min<std::int64_t>(startTime + timeout - now, timeout);
    if (eng::Text* t = btnDenyText.Get()) {
        const std::vector<std::string> args = {std::to_string(remaining)};
        t->SetText(orn::Localization::GetLocString("ID_MATCH_ROOM_INVITE_REJECT") +
                   orn::StringHelper::FormatStrings("({0})", args));
    }
    if (remaining <= 0) OnClickBtnDeny();
}

void InviteRoomDialogueFrameLogic::OnClickBtnAccept() {
    // Without an invitation this is an empty one, whose match type fits no branch: nothing is sent
    // and the dialog just closes.
    const InviteInfo invite = curInvite.value_or(InviteInfo{});
    RoomController* c = Controller();
    if (c != nullptr) {
        if (invite.MatchType == "room") {
            c->PostRoomAccept(invite.RoomID);
        } else if (invite.MatchType == "quick" || invite.MatchType == "rank") {
            // A group invitation is accepted together with the current car's ID, empty when there
            // is no garage or car; a room needs only its ID.
            const IGarageCars* garage = seams::GarageCars();
            const CarRef* car = garage ? garage->CurCar() : nullptr;
            c->PostAcceptMatchInvite(invite.RoomID, car ? car->id : std::string());
        }
    }
    CloseSelf();
}

// Sends no request of its own. The time-out in Update takes this path too.
void InviteRoomDialogueFrameLogic::OnClickBtnDeny() {
    CloseSelf();
}

void InviteRoomDialogueFrameLogic::CloseSelf() {
    if (orn::GUIFrameMgr* fm = seams::FrameMgr()) fm->Close(ID, nullptr, true);
}

void InviteRoomDialogueFrameLogic::OnTransitionOutEnd() {
    // At the end of the frame: an open asked while the frame manager is still hiding this frame is lost.
    orn::CoroutineMgr::ClearTimeout(releaseJob);
    // The handle is shared with the job that resumes kept invitations, so clearing it first leaves
    // at most one job waiting.
    releaseJob = orn::CoroutineMgr::EndOfFrame(orn::SafeAction::Wrap<>(this, [this] {
        // Cleared before the release, which may deliver the next invitation during the call:
        // OnRoomInvite would set holding again, and clearing it afterwards would lose that.
        holding = false;
        TriggerHandleInvite();
    }));
}

void InviteRoomDialogueFrameLogic::OnDestroy() {
    if (eng::Button* b = btnAccept.Get()) b->onClick.RemoveAllListeners();
    if (eng::Button* b = btnDeny.Get()) b->onClick.RemoveAllListeners();
    // If the out-transition has ended but its job has not run, cancelling it leaves holding true,
    // so the release at the end of this method takes its place.
    orn::CoroutineMgr::ClearTimeout(releaseJob);
    // Must come before the release below, or the next invitation could be delivered to this dialog
    // while it is being destroyed.
    UnregisterEvents();
    // Going away with an invitation out: the queue is given back (to the next receiver, or kept).
    if (std::exchange(holding, false)) TriggerHandleInvite();
}

} // namespace skarn
