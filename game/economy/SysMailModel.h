#pragma once
// The player's system mails, in the server's order; ID "SysMailModel". Main thread only.
// - Mails() is none until the log-in data or a first list arrives.
// - SetMails replaces the list and recomputes the system conversation's red dot
//   ("GameNotificationIDs.CHAT_USER:system" under "GameNotificationIDs.CHAT"): one per unread mail, and one
//   per read mail whose attachment is not claimed yet. The log-in data sets the list without it.
#include <optional>
#include <string>
#include <vector>

#include "framework/core/app/Modules.h"
#include "protocol/item_store.pb.h"

namespace proto {
class AuthUserLoginResult;
}

namespace skarn {

class SysMailModel : public orn::Model {
public:
    using MailList = std::vector<proto::SysMail>;

    std::string ID() const override { return "SysMailModel"; }

    const std::optional<MailList>& SysMails() const { return mails_; }
    void SetSysMails(std::optional<MailList> mails);

    // The Mails of LoginModel's log-in data, when both exist.
    void InitLoginData();
    void InitLoginData(const proto::AuthUserLoginResult& data);
    void UpdateNotification();
    // Unread mails marked to pop up at home, in list order; none without a list.
    std::optional<MailList> GetPopupInHomeMails() const;

private:
    std::optional<MailList> mails_;
};

} // namespace skarn
