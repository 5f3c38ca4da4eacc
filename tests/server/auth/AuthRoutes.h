#pragma once
// The test server's "/auth/init" route with typed reply builders: play, a review-server move, an optional or
// forced update, a forbidden region, maintenance (code 2 with a language map), any code, a delay, a drop.
// - Thread-safe: the server answers on its own threads while the test scripts the next reply.
// - The decoded requests are kept in arrival order.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "protocol/login.pb.h"
#include "tests/server/TestServer.h"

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

class AuthRoutes {
public:
    static constexpr const char* INIT_PATH = "/auth/init";

    explicit AuthRoutes(TestServer& server);
    ~AuthRoutes();
    AuthRoutes(const AuthRoutes&) = delete;
    AuthRoutes& operator=(const AuthRoutes&) = delete;

    // The reply to every later "/auth/init" (play by default).
    void SetInitReply(Reply reply);
    std::vector<proto::AuthInit> InitRequests() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace skarn::test
