/*
 * Fills a friend row from a record and sends an invitation when its button is clicked. SetData
 * copies the record and sets the widgets that depend on the friend's status; OnInviteClicked later
 * works from that copy, posts the request and tells the match room screen that a friend is being
 * invited. Widgets are looked up once per instance, by OnCreated or by the first SetData with a
 * friend, whichever runs first.
 */
#include "game/rooms/ui/InviteFriendItem.h"

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/text/Localization.h"
#include "game/data/Tables.h"
#include "game/rooms/CounterpartTableModel.h"
#include "game/rooms/RoomController.h"
#include "game/rooms/ui/MatchRoomFrameLogic.h"
#include "game/rooms/ui/RoomView.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {

namespace {

orn::GameMgr* Gm() {
    orn::App* app = orn::App::Instance();
    return app ? app->GetGameMgr() : nullptr;
}

void Show(eng::Component* c, bool on) {
    if (c != nullptr) c->sceneObject()->SetActive(on);
}

} // namespace

InviteFriendItem::~InviteFriendItem() = default;

void InviteFriendItem::OnCreated() {
    orn::OrnDynamicScrollViewItem::OnCreated();
    Lookup();
}

void InviteFriendItem::Lookup() {
    // Guards the listener below as well as the lookups: a second pass would add a second listener,
    // and one click would run OnInviteClicked twice.
    if (looked) return;
    looked = true;
    eng::SceneObject* root = sceneObject();
    bgEnable = ui::FindComp<eng::Image>(root, "bg_enable");
    bgDisable = ui::FindComp<eng::Image>(root, "bg_disable");
    flag = ui::FindComp<orn::OrnImage>(root, "portrait_group/country");
    userName = ui::FindComp<eng::Text>(root, "portrait_group/name");
    statusText = ui::FindComp<eng::Text>(root, "portrait_group/status");
    inviteBtn = ui::FindComp<eng::Button>(root, "invite_group/btn_invite");
    invitedTransform = ui::FindObj(root, "invite_group/info_invited");
    inviteStatus = ui::FindComp<eng::Text>(root, "invite_group/txt_battle");
    if (eng::Button* b = inviteBtn.Get()) {
        // Held weakly, so a click that comes after the row is gone finds no item and does nothing.
        eng::Weak<InviteFriendItem> self(this);
        b->onClick.AddListener([self] {
            if (InviteFriendItem* item = self.Get()) item->OnInviteClicked();
        });
    }
}

void InviteFriendItem::OnDestroy() {
    if (eng::Button* b = inviteBtn.Get()) b->onClick.RemoveAllListeners();
}

void InviteFriendItem::SetData(const orn::ScrollElement* element) {
    // The cast gives null both for a null element and for another type. Dropping the friend then
    // makes OnInviteClicked return early, while the widgets keep their last look.
    const auto* data = dynamic_cast<const FriendData*>(element);
    if (data == nullptr) {
        friendData.reset();
        return;
    }
    Lookup();
    friendData = *data;
    const FriendData& f = *friendData;
    if (eng::Text* t = userName.Get()) t->SetText(f.Name);
    if (eng::SceneObject* p = ui::FindObj(sceneObject(), "portrait_group/player_portrait")) {
        for (IPlayerPortrait* pp : p->GetComponents<IPlayerPortrait>())
            pp->SetPortrait(f.Pic, "");
    }
    if (!f.Locale.empty()) {
        // An unknown id acts as empty: the flag is left as it was (the table logs the id).
        country_code::Ptr row = country_code::GetById(f.Locale);
        if (orn::OrnImage* img = flag.Get(); img && row && !row->icon.empty()) img->SetAssetName(row->icon);
    }
    // A status outside these three leaves both flags false, which hides both backgrounds, the
    // button and both status texts. For "inbattle", busy is true: the disabled background and the
    // battle text show, and no button.
    const bool online = f.Status == "online";
    const bool busy = f.Status == "offline" || f.Status == "inbattle";
    Show(bgEnable.Get(), online);
    Show(bgDisable.Get(), busy);
    ui::SetActive(invitedTransform.Get(), false);
    Show(inviteBtn.Get(), online);
    Show(inviteStatus.Get(), busy);
    if (eng::Text* t = inviteStatus.Get(); t && busy)
        t->SetText(orn::Localization::GetLocString(f.Status == "offline" ? "ID_MATCH_ROOM_FRIEND_OFFLINE"
                                                                         : "ID_MATCH_ROOM_FRIEND_INBATTLE"));
    Show(statusText.Get(), online);
    if (eng::Text* t = statusText.Get(); t && online)
        t->SetText(orn::Localization::GetLocString("ID_MATCH_ROOM_FRIEND_ONLINE"));
}

void InviteFriendItem::OnInviteClicked() {
    orn::GameMgr* gm = Gm();
    CounterpartTableModel* model = gm ? gm->GetModel<CounterpartTableModel>() : nullptr;
    // A non-null model also proves gm non-null, which is why gm is used below without another
    // check.
    if (!friendData || model == nullptr || model->MatchType() != "rank") return;
    // A copy, so the UID stays valid even if the request leads to a SetData that replaces
    // friendData.
    const std::string uid = friendData->Uid;
    if (RoomController* c = gm->GetController<RoomController>()) c->PostMatchInviteFriend(uid, "rank");
    // The row switches to the invited mark without waiting for an answer. The next SetData with an
    // online friend brings the button back.
    Show(inviteBtn.Get(), false);
    ui::SetActive(invitedTransform.Get(), true);
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    orn::GUIFrame* room = fm ? fm->GetFrame(RoomView::MATCH_ROOM_FRAME_ID) : nullptr;
    // The match room frame may be absent or run another logic; then there is no one to tell and
    // the step is skipped.
    if (auto* logic = room ? dynamic_cast<MatchRoomFrameLogic*>(room->Logic()) : nullptr)
        logic->SetIsInvitingFriend(true);
}

} // namespace skarn
