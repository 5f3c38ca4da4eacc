/*
 * Keeps a list of mails in one State and answers the three mail paths from it through a single
 * handler. Handle tells the paths apart: a scripted failure comes first, then the list, then a
 * parsed read or claim. A claim marks the mail here and has the economy grant its attachments, so
 * its reply joins both worlds. Routes and scripting methods share one mutex, and the methods hand
 * out copies.
 */
#include "server/economy/MailWorld.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "server/economy/EconomyWorld.h"

namespace skarn::test {

struct MailWorld::State {
    mutable std::mutex mu;
    EconomyWorld* economy = nullptr;
    std::vector<proto::SysMail> mails;
    std::map<std::string, std::int32_t> failures;
    std::map<std::string, int> claims; // claim requests per known mail
    std::map<std::string, int> reads;  // read requests per known mail

    // Takes no lock itself: callers already hold mu, and locking a std::mutex twice on one thread
    // is undefined.
    proto::SysMails List() const {
        proto::SysMails res;
        for (const proto::SysMail& m : mails)
            *res.add_mails() = m;
        return res;
    }
    // The pointer leads into the vector, so it holds only while mu is held and mails is not
    // replaced. With duplicate ids the first mail is found.
    proto::SysMail* Find(const std::string& id) {
        auto it = std::find_if(mails.begin(), mails.end(),
                               [&](const proto::SysMail& m) { return m.setid() == id; });
        return it == mails.end() ? nullptr : &*it;
    }

    Reply Handle(const RecordedRequest& req) {
        std::lock_guard<std::mutex> lk(mu);
        // Checked before the body is parsed, so a scripted failure marks and counts nothing.
        if (auto f = failures.find(req.path); f != failures.end()) return Reply::Code(f->second);
        if (req.path == LIST_PATH) return Reply::Code(0, List().SerializeAsString());
        proto::SysmailClaimReq body; // both requests carry SetID as field 1
        if (!body.ParseFromString(req.body)) return Reply::Code(1);
        proto::SysMail* mail = Find(body.setid());
        if (req.path == READ_PATH) {
            if (mail != nullptr) {
                mail->set_readed(true);
                ++reads[body.setid()];
            }
            return Reply::Code(0, List().SerializeAsString());
        }
        if (mail == nullptr) return Reply::Code(ERR_UNKNOWN_MAIL);
        // Counted before the claimed check: two claims of one mail leave 2 here, though the second
        // is refused.
        ++claims[body.setid()];
        if (mail->claimed()) return Reply::Code(ERR_CLAIMED);
        // Marked before the list is copied below, so the reply already shows the mail as claimed.
        mail->set_readed(true);
        mail->set_claimed(true);
        std::vector<std::pair<std::string, std::int64_t>> items;
        for (const proto::Redeemer& a : mail->attachment())
            items.emplace_back(a.id(), a.quantity());
        proto::SysMails res;
        *res.mutable_base() = economy->Grant("u1", "sysmail_claim", items);
        for (const proto::SysMail& m : mails)
            *res.add_mails() = m;
        return Reply::Code(0, res.SerializeAsString());
    }
};

MailWorld::MailWorld(TestServer& server, EconomyWorld& economy) : state(std::make_shared<State>()) {
    state->economy = &economy;
    // The handler holds only a weak pointer, so it does not keep State alive once this object is
    // gone; a later request then gets -1.
    std::weak_ptr<State> weak = state;
    auto route = [weak](const RecordedRequest& req) {
        std::shared_ptr<State> s = weak.lock();
        return s ? s->Handle(req) : Reply::Code(-1);
    };
    for (const char* path : {LIST_PATH, READ_PATH, CLAIM_PATH})
        server.RouteFn("*", path, route);
}

MailWorld::~MailWorld() = default;

// Replaces only the mails; the counts and scripted failures carry on.
void MailWorld::SetMails(std::vector<proto::SysMail> mails) {
    std::lock_guard<std::mutex> lk(state->mu);
    state->mails = std::move(mails);
}

std::vector<proto::SysMail> MailWorld::Mails() const {
    std::lock_guard<std::mutex> lk(state->mu);
    return state->mails;
}

proto::AuthUserLoginResult MailWorld::Install(proto::AuthUserLoginResult reply) const {
    std::lock_guard<std::mutex> lk(state->mu);
    *reply.mutable_mails() = state->List();
    return reply;
}

std::map<std::string, int> MailWorld::Claims() const {
    std::lock_guard<std::mutex> lk(state->mu);
    return state->claims;
}

std::map<std::string, int> MailWorld::Reads() const {
    std::lock_guard<std::mutex> lk(state->mu);
    return state->reads;
}

// The code stays in force until another call for the same path replaces it.
void MailWorld::FailPath(const std::string& path, std::int32_t code) {
    std::lock_guard<std::mutex> lk(state->mu);
    state->failures[path] = code;
}

// For setId "m1" the title is "title m1" and the content "body m1".
proto::SysMail MailWorld::Mail(const std::string& setId, bool read, bool claimed,
                               const std::vector<std::pair<std::string, std::int32_t>>& attachments) {
    proto::SysMail m;
    m.set_setid(setId);
    m.set_title("title " + setId);
    m.set_content("body " + setId);
    m.set_readed(read);
    m.set_claimed(claimed);
    for (const auto& [id, q] : attachments) {
        proto::Redeemer* r = m.add_attachment();
        r->set_id(id);
        r->set_quantity(q);
    }
    return m;
}

} // namespace skarn::test
