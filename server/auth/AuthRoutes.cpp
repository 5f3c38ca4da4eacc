/*
 * Scripts the three sign-in steps of the test server: init, account login and user login. The
 * builders make protobuf results and wrap them as replies. AuthRoutes registers one POST handler
 * per step, which records the decoded request and returns the reply currently set for that step.
 * Handlers run on the server's threads while a test changes replies and reads records, so all of
 * that lives in one State behind a mutex. User logins also note which uid each handed-out token
 * belongs to.
 */
#include "server/auth/AuthRoutes.h"

#include <mutex>

#include <nlohmann/json.hpp>

namespace skarn::test {

// The plain successful answer. Audit, Update and RegionForbidden start from it, so a change here
// reaches them too.
proto::AuthInitResult AuthInitReplies::Play() {
    proto::AuthInitResult r;
    r.set_otaurl("http://127.0.0.1:1/ota");
    r.add_imageurls("img/a.png");
    r.add_imageurls("img/b.png");
    // The call alone marks the sub-message as present, so the client receives a profile with
    // default values rather than none.
    r.mutable_performanceprofile();
    r.mutable_time()->set_servertime(1700000000);
    return r;
}

proto::AuthInitResult AuthInitReplies::Audit(const std::string& url, bool forceUpdate) {
    proto::AuthInitResult r = Play();
    r.set_audit(true);
    r.set_url(url);
    r.set_forceupdate(forceUpdate);
    return r;
}

proto::AuthInitResult AuthInitReplies::Update(const std::string& url, const std::string& version, bool force) {
    proto::AuthInitResult r = Play();
    // Exactly one of the two flags is set: force false gives update only, force true gives
    // forceupdate only.
    r.set_update(!force);
    r.set_forceupdate(force);
    r.set_url(url);
    r.set_version(version);
    return r;
}

proto::AuthInitResult AuthInitReplies::RegionForbidden(bool withUpdate) {
    proto::AuthInitResult r = withUpdate ? Update("https://example.invalid/u", "9.9", false) : Play();
    r.set_regionforbidden(true);
    return r;
}

Reply AuthInitReplies::Ok(const proto::AuthInitResult& r) { return Reply::Code(0, r.SerializeAsString()); }

Reply AuthInitReplies::Maintenance(const std::map<std::string, std::string>& messages) {
    // Starts as an object so that an empty map is sent as "{}"; a default json value would be sent
    // as "null". The payload of code 2 is this JSON text, not a protobuf message.
    nlohmann::json j = nlohmann::json::object();
    for (const auto& [lang, text] : messages) j[lang] = text;
    return Reply::Code(2, j.dump());
}

proto::AuthRealm AuthLoginReplies::Realm(const std::string& id, const std::string& name) {
    proto::AuthRealm r;
    r.set_realmid(id);
    r.set_seq("1");
    // An empty name is derived from the id: "r1" becomes "Realm r1".
    r.set_name(name.empty() ? "Realm " + id : name);
    r.set_status("ok");
    return r;
}

proto::AuthUser AuthLoginReplies::User(const std::string& realmId, const std::string& nick) {
    proto::AuthUser u;
    u.set_realmid(realmId);
    u.set_platform("android");
    u.set_nickname(nick);
    return u;
}

proto::AuthAccountLoginResult AuthLoginReplies::Account(std::vector<proto::AuthRealm> realms,
                                                        std::vector<proto::AuthUser> users,
                                                        std::vector<proto::LoginMessage> messages) {
    proto::AuthAccountLoginResult r;
    r.set_token("acct-token");
    r.set_authid("auth-1");
    r.set_aid("A-100");
    // The defaults apply only when both lists are empty. Passing realms alone gives an account
    // with no users in it, which is how a test gets that case.
    if (realms.empty() && users.empty()) {
        realms.push_back(Realm("r1"));
        users.push_back(User("r1", "nick"));
    }
    for (auto& x : realms) *r.add_realms() = std::move(x);
    for (auto& x : users) *r.add_users() = std::move(x);
    for (auto& x : messages) *r.add_messages() = std::move(x);
    return r;
}

proto::AuthUserLoginResult AuthLoginReplies::User() {
    proto::AuthUserLoginResult r;
    r.set_stoken("stk-1");
    r.set_pushserver("127.0.0.1:1");
    r.set_pushtoken("push-token");
    r.set_chatserver("127.0.0.1:2");
    r.set_chattoken("chat-token");
    r.set_stagetoken("stage-token");
    proto::UserProfile* p = r.mutable_userprofile();
    p->set_uid("u-1");
    p->set_aid("A-100");
    p->set_name("Pilot");
    p->set_pic("pic_1");
    p->set_picframe("frame_1");
    p->set_clubname("Club");
    p->set_flag("SE");
    p->set_like(7);
    p->set_avatar("avatar_3");
    return r;
}

// Here maintenance is a flag inside the result. Wrapped with Ok it travels under code 0, unlike
// the init step's code 2, and it carries no token.
proto::AuthUserLoginResult AuthLoginReplies::Maintenance(const std::string& msg, std::int64_t endAt) {
    proto::AuthUserLoginResult r;
    r.set_maintenance(true);
    r.set_maintenancemsg(msg);
    r.set_maintenanceendat(endAt);
    return r;
}

// Takes the protobuf base class, so account and user results both fit.
Reply AuthLoginReplies::Ok(const google::protobuf::Message& m) { return Reply::Code(0, m.SerializeAsString()); }

// Owned by AuthRoutes; the handlers hold only weak references. mu guards every other member, and
// the replies start out as successful ones.
struct AuthRoutes::State {
    mutable std::mutex mu;
    Reply next = AuthInitReplies::Ok(AuthInitReplies::Play());
    std::vector<proto::AuthInit> requests;
    Reply account = AuthLoginReplies::Ok(AuthLoginReplies::Account());
    std::vector<proto::AuthAccountLogin> accountRequests;
    Reply user = AuthLoginReplies::Ok(AuthLoginReplies::User());
    std::vector<proto::AuthUserLogin> userRequests;
    std::vector<RecordedRequest> userRecorded;
    std::map<std::string, std::string> tokens; // SToken -> uid
};

// The server keeps the handlers after this object is gone, so they hold a weak pointer and answer
// code -1 from then on. Inside a call the locked pointer keeps State alive until the handler
// returns. The newest route wins, so a later one for the same path hides these.
AuthRoutes::AuthRoutes(TestServer& server) : state_(std::make_shared<State>()) {
    std::weak_ptr<State> weak = state_;
    server.RouteFn("POST", INIT_PATH, [weak](const RecordedRequest& req) {
        auto st = weak.lock();
        if (!st) return Reply::Code(-1);
        proto::AuthInit decoded;
        // The result of parsing is not used: a malformed body still adds an entry, so the list's
        // size matches the number of calls.
        decoded.ParseFromString(req.body);
        std::lock_guard<std::mutex> lock(st->mu);
        st->requests.push_back(decoded);
        // The reply is copied before the lock is released, so a concurrent SetInitReply cannot
        // change it halfway.
        return st->next;
    });
    server.RouteFn("POST", ACCOUNT_PATH, [weak](const RecordedRequest& req) {
        auto st = weak.lock();
        if (!st) return Reply::Code(-1);
        proto::AuthAccountLogin decoded;
        decoded.ParseFromString(req.body);
        std::lock_guard<std::mutex> lock(st->mu);
        st->accountRequests.push_back(decoded);
        return st->account;
    });
    server.RouteFn("POST", USER_PATH, [weak](const RecordedRequest& req) {
        auto st = weak.lock();
        if (!st) return Reply::Code(-1);
        proto::AuthUserLogin decoded;
        decoded.ParseFromString(req.body);
        std::lock_guard<std::mutex> lock(st->mu);
        st->userRequests.push_back(decoded);
        st->userRecorded.push_back(req);
        proto::AuthUserLoginResult handed;
        // Reads the token back out of the reply being handed out, so replies set by a test are
        // covered as well. The default reply maps "stk-1" to "u-1"; error, raw and token-less
        // replies add nothing, and a token handed out again takes the newer uid.
        if (st->user.code == 0 && !st->user.raw && handed.ParseFromString(st->user.payload) &&
            !handed.stoken().empty())
            st->tokens[handed.stoken()] = handed.userprofile().uid();
        return st->user;
    });
}

AuthRoutes::~AuthRoutes() = default;

// The reply stays in force for every later init request until it is replaced.
void AuthRoutes::SetInitReply(Reply reply) {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->next = std::move(reply);
}

std::vector<proto::AuthInit> AuthRoutes::InitRequests() const {
    std::lock_guard<std::mutex> lock(state_->mu);
    return state_->requests;
}

} // namespace skarn::test

namespace skarn::test {

void AuthRoutes::SetAccountReply(Reply reply) {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->account = std::move(reply);
}

std::vector<proto::AuthAccountLogin> AuthRoutes::AccountRequests() const {
    std::lock_guard<std::mutex> lock(state_->mu);
    return state_->accountRequests;
}

// Tokens handed out by earlier replies stay known to UidForToken.
void AuthRoutes::SetUserReply(Reply reply) {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->user = std::move(reply);
}

std::vector<proto::AuthUserLogin> AuthRoutes::UserRequests() const {
    std::lock_guard<std::mutex> lock(state_->mu);
    return state_->userRequests;
}

// Filled under the same lock as UserRequests, so equal indexes in the two lists mean the same
// request.
std::vector<RecordedRequest> AuthRoutes::UserRecorded() const {
    std::lock_guard<std::mutex> lock(state_->mu);
    return state_->userRecorded;
}

// An unknown token gives an empty string, as does one handed out with a profile that had no uid.
std::string AuthRoutes::UidForToken(const std::string& stk) const {
    std::lock_guard<std::mutex> lock(state_->mu);
    auto it = state_->tokens.find(stk);
    return it == state_->tokens.end() ? std::string() : it->second;
}

} // namespace skarn::test
