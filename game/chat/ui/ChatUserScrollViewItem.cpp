/*
 * Fills one row of the conversation list from a ChatUserElement and turns a click on it into a
 * selection. Lookup finds the widgets by path and attaches the click listener once per instance,
 * from OnCreated or from the first SetData, whichever comes first. SetData then stores the
 * partner's uid, which OnClick reads at click time, so a recycled row selects the partner it shows
 * now.
 */
#include "game/chat/ui/ChatUserScrollViewItem.h"

#include "framework/ui/images/OrnImage.h"
#include "game/chat/ChatController.h"
#include "game/chat/ChatRecords.h"
#include "game/data/Tables.h"
#include "game/services/GameNotificationIDs.h"
#include "game/services/NotificationItem.h"
#include "game/ui/PlayerPortrait.h"
#include "game/ui/UiFind.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {

void ChatUserScrollViewItem::OnCreated() {
    orn::OrnDynamicScrollViewItem::OnCreated();
    Lookup();
}

void ChatUserScrollViewItem::Lookup() {
    if (looked) return;
    // Set before the search, so a widget that is missing is not searched for again; its pointer
    // stays empty and SetData skips it. The flag also keeps the click listener from being added
    // twice.
    looked = true;
    eng::SceneObject* root = sceneObject();
    photo = ui::FindComp<PlayerPortrait>(root, "bg/Photo");
    country = ui::FindComp<orn::OrnImage>(root, "bg/Country");
    nickName = ui::FindComp<eng::Text>(root, "bg/Name");
    latestMsg = ui::FindComp<eng::Text>(root, "bg/LatestMsg");
    time = ui::FindComp<eng::Text>(root, "bg/Time");
    imgIsSelected = ui::FindComp<eng::Image>(root, "bg/IsSelected");
    notificationItem = ui::FindComp<NotificationItem>(root, "bg/notification_dot");
    btn = root->GetComponent<eng::Button>();
    if (eng::Button* b = btn.Get()) {
        // The listener holds a weak pointer because the button may still call it after the row is
        // gone; the click then does nothing.
        eng::Weak<ChatUserScrollViewItem> self(this);
        b->onClick.AddListener([self] {
            if (ChatUserScrollViewItem* item = self.Get()) item->OnClick();
        });
    }
}

void ChatUserScrollViewItem::OnDestroy() {
    // Removes all click listeners of this button, including any added by other code.
    if (eng::Button* b = btn.Get()) b->onClick.RemoveAllListeners();
}

void ChatUserScrollViewItem::SetData(const orn::ScrollElement* element) {
    const auto* e = dynamic_cast<const ChatUserElement*>(element);
    if (e == nullptr || e->user == nullptr) return;
    // Covers a row that gets data before OnCreated has run, such as a fresh copy, whose widget
    // pointers start empty.
    Lookup();
    const ChatUser& u = *e->user;
    remoteUid = u.remoteUid;
    if (PlayerPortrait* p = photo.Get(); p && !u.pic.empty()) p->SetPortrait(u.pic, u.picFrame);
    if (orn::OrnImage* img = country.Get()) {
        country_code::Ptr row = u.flag.empty() ? nullptr : country_code::GetById(u.flag);
        // An empty name shows the image's default sprite.
        img->SetAssetName(row ? row->icon : std::string());
    }
    if (eng::Text* t = nickName.Get()) t->SetText(u.name);
    // Without a latest message the text and the time are set to empty, so a recycled row does not
    // keep those of its previous partner.
    if (eng::Text* t = latestMsg.Get()) t->SetText(u.latestMsg ? u.latestMsg->content : std::string());
    if (eng::Text* t = time.Get()) t->SetText(u.latestMsg ? u.latestMsg->GetFormattedTs() : std::string());
    if (eng::Image* img = imgIsSelected.Get())
        img->sceneObject()->SetActive(remoteUid == ChatController::GetInstance().GetSelectedUid());
    if (NotificationItem* n = notificationItem.Get())
        n->SetNotificationID(GameNotificationIDs::Fill(GameNotificationIDs::CHAT_USER, remoteUid));
}

void ChatUserScrollViewItem::OnClick() {
    // The uid is empty until the first SetData, so a click on an unfilled row is ignored.
    if (!remoteUid.empty()) ChatController::GetInstance().SelectUser(remoteUid, false);
}

} // namespace skarn
