#pragma once
// The test server's "/auth/init" route with typed reply builders: play, a review-server move, an optional or
// forced update, a forbidden region, maintenance (code 2 with a language map), any code, a delay, a drop;
// and the "/auth/login/account" and "/auth/login/user" routes with scripted replies (by default any device
// log-in is accepted). The user route fills a log-in token table, SToken -> UserProfile.Uid, that later
// routes look callers up in.
// - Thread-safe: the server answers on its own threads while the test scripts the next reply.
// - The decoded requests are kept in arrival order.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "protocol/login.pb.h"
#include "server/TestServer.h"

namespace skarn::test {

struct AuthInitReplies {
    static proto::AuthInitResult Play();
    static proto::AuthInitResult Audit(const std::string& url, bool forceUpdate = false);
    static proto::AuthInitResult Update(const std::string& url, const std::string& version, bool force);
    static proto::AuthInitResult RegionForbidden(bool withUpdate = false);
    static Reply Ok(const proto::AuthInitResult& r);
    // Code 2 with the maintenance message per language: {"<lang>": "<text>", ...}.
    static Reply Maintenance(const std::map<std::string, std::string>& messages);
};

struct AuthLoginReplies {
    // Token "acct-token", AuthId "auth-1", Aid "A-100", the realms and users given (one realm "r1" with a user
    // by default), and the messages.
    static proto::AuthAccountLoginResult Account(std::vector<proto::AuthRealm> realms = {},
                                                 std::vector<proto::AuthUser> users = {},
                                                 std::vector<proto::LoginMessage> messages = {});
    static proto::AuthRealm Realm(const std::string& id, const std::string& name = {});
    static proto::AuthUser User(const std::string& realmId, const std::string& nick);
    // SToken "stk-1", push, chat and stage tokens, and a profile with Uid "u-1", Aid "A-100" and the seven
    // profile fields.
    static proto::AuthUserLoginResult User();
    static proto::AuthUserLoginResult Maintenance(const std::string& msg, std::int64_t endAt);
    static Reply Ok(const google::protobuf::Message& m);
};

class AuthRoutes {
public:
    static constexpr const char* INIT_PATH = "/auth/init";
    static constexpr const char* ACCOUNT_PATH = "/auth/login/account";
    static constexpr const char* USER_PATH = "/auth/login/user";

    explicit AuthRoutes(TestServer& server);
    ~AuthRoutes();
    AuthRoutes(const AuthRoutes&) = delete;
    AuthRoutes& operator=(const AuthRoutes&) = delete;

    // The reply to every later "/auth/init" (play by default).
    void SetInitReply(Reply reply);
    std::vector<proto::AuthInit> InitRequests() const;

    void SetAccountReply(Reply reply);
    std::vector<proto::AuthAccountLogin> AccountRequests() const;
    void SetUserReply(Reply reply);
    std::vector<proto::AuthUserLogin> UserRequests() const;
    // The raw user log-in requests (headers such as Accept-Encoding).
    std::vector<RecordedRequest> UserRecorded() const;
    // The uid the user log-in handed that session token out for; empty when unknown.
    std::string UidForToken(const std::string& stk) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace skarn::test
