#pragma once
// The test server's system mails for the economy world's default user:
// - GET "/sysmail/list" answers the held list (a SysMails without Base);
// - POST "/sysmail/read" marks the mail read (an unknown id changes nothing) and answers the list;
// - POST "/sysmail/claim" refuses an unknown mail or one already claimed (1168); otherwise it marks it read
//   and claimed, redeems its attachments into the economy world's holdings (a box opened at once) and
//   answers the list with a Base of the trade (Source "sysmail_claim", then any "open_box") whose balances
//   are those after the claim. Claims counts every claim request of a known mail, refused or not; Reads
//   every read request of one (a popup posts one at each showing).
// - Any of the three can be scripted to answer a code. Install puts the list into a log-in reply's Mails.
// Thread-safe: the server calls the routes on its own threads while the test scripts the world.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "protocol/item_store.pb.h"
#include "protocol/login.pb.h"
#include "server/TestServer.h"

namespace skarn::test {

class EconomyWorld;

class MailWorld {
public:
    static constexpr const char* LIST_PATH = "/sysmail/list";
    static constexpr const char* READ_PATH = "/sysmail/read";
    static constexpr const char* CLAIM_PATH = "/sysmail/claim";
    static constexpr std::int32_t ERR_CLAIMED = 1168;
    static constexpr std::int32_t ERR_UNKNOWN_MAIL = 13;

    // `economy` holds the balances claims add to; it must outlive this world's routes being called.
    MailWorld(TestServer& server, EconomyWorld& economy);
    ~MailWorld();
    MailWorld(const MailWorld&) = delete;
    MailWorld& operator=(const MailWorld&) = delete;

    void SetMails(std::vector<proto::SysMail> mails);
    std::vector<proto::SysMail> Mails() const;
    proto::AuthUserLoginResult Install(proto::AuthUserLoginResult reply) const;
    void FailPath(const std::string& path, std::int32_t code);
    std::map<std::string, int> Claims() const;
    std::map<std::string, int> Reads() const;

    // A mail with `attachments` attachments of (id, quantity).
    static proto::SysMail Mail(const std::string& setId, bool read, bool claimed,
                               const std::vector<std::pair<std::string, std::int32_t>>& attachments = {});

private:
    struct State;
    std::shared_ptr<State> state;
};

} // namespace skarn::test
