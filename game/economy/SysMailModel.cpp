/*
 * Holds the list of system mails and derives the red dot and the home pop-ups from it. SetSysMails
 * stores a list and refreshes the dot at once; after InitLoginData the dot changes only when
 * UpdateNotification is called.
 */
#include "game/economy/SysMailModel.h"

#include <utility>

#include "game/config/LoginModel.h"
#include "game/data/ChatIds.h"
#include "game/services/GameNotificationIDs.h"
#include "game/services/NotificationCountService.h"
#include "game/services/ServiceHelper.h"
#include "game/ui/SeamLookup.h"
#include "protocol/login.pb.h"

namespace skarn {

void SysMailModel::SetSysMails(std::optional<MailList> mails) {
    mails_ = std::move(mails);
    UpdateNotification();
}

void SysMailModel::InitLoginData() {
    if (const auto* lm = seams::FirstModel<LoginModel>()) InitLoginData(lm->LoginData);
}

void SysMailModel::InitLoginData(const proto::AuthUserLoginResult& data) {
    if (!data.has_mails()) return;
    mails_ = MailList(data.mails().mails().begin(), data.mails().mails().end());
}

void SysMailModel::UpdateNotification() {
    std::int32_t count = 0;
    if (mails_) {
        // An unread mail with an unclaimed attachment counts once, not twice. A count of 0 is sent
        // too, which clears an earlier dot.
        for (const proto::SysMail& m : *mails_)
            if (!m.readed() || (m.attachment_size() > 0 && !m.claimed())) ++count;
    }
    NotificationCountService* svc = ServiceHelper::notificationCountService();
    if (svc == nullptr) return;
    const std::string id = GameNotificationIDs::Fill(GameNotificationIDs::CHAT_USER, kChatSystemUid);
    svc->SetParent(id, GameNotificationIDs::CHAT);
    svc->SetNotificationCount(id, count);
}

std::optional<SysMailModel::MailList> SysMailModel::GetPopupInHomeMails() const {
    // None means no list has arrived; an empty result means no mail qualifies.
    if (!mails_) return std::nullopt;
    MailList out;
    for (const proto::SysMail& m : *mails_)
        if (!m.readed() && m.popupinhome()) out.push_back(m);
    return out;
}

} // namespace skarn
