#pragma once
// The test server's log-in world: every route a client needs from "/auth/init" to the home state, and the
// push and chat peers it names in the user log-in reply, each with a fresh token.
// - "/auth/init": the server clock, an empty profile, no update, no images. "/auth/login/account": one user
//   in realm "r1", no messages. "/auth/login/user": the session, push, chat and stage tokens, the peers'
//   addresses, user "u1", sound and music on, both tutorial steps done, one car, the week start and the 17
//   metadata blobs (also in the metadata store). "/heartbeat", "/user/servertime/refresh",
//   "/user/logindata", "/report/exception" and "/fte/start_tutorial" answer 0. A path no route serves
//   answers HTTP 404 and is logged to stderr as "unrouted <method> <path>" (kept in Unrouted() too).
// - Every reply is scriptable; build on it for later worlds. Thread-safe like the routes it uses.
// - The tokens are secrets of the run: never print them.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "protocol/login.pb.h"
#include "server/TestServer.h"

namespace skarn::test {

class AuthRoutes;
class MetadataRoutes;
class StreamPeerSet;

struct LoginWorldTokens {
    std::string stoken, push, chat, stage;
    // 32 random hex digits each.
    static LoginWorldTokens Random();
};

struct LoginWorldPeers {
    std::string push; // "127.0.0.1:<port>"
    std::string chat;
};

class LoginWorld {
public:
    // The metadata names of the user log-in reply, in the client's order.
    static const std::vector<std::string>& MetadataNames();
    static constexpr const char* START_TUTORIAL_PATH = "/fte/start_tutorial";

    LoginWorld(TestServer& server, LoginWorldPeers peers,
               LoginWorldTokens tokens = LoginWorldTokens::Random());
    ~LoginWorld();
    LoginWorld(const LoginWorld&) = delete;
    LoginWorld& operator=(const LoginWorld&) = delete;

    const LoginWorldTokens& Tokens() const { return tokens_; }
    AuthRoutes& Auth() { return *auth_; }
    MetadataRoutes& Metadata() { return *metadata_; }

    // The defaults; scripting starts from them.
    proto::AuthInitResult DefaultInitReply() const;
    proto::AuthUserLoginResult DefaultUserReply() const;
    void SetUserReply(const proto::AuthUserLoginResult& reply);
    void SetStartTutorialReply(Reply reply);
    // "unrouted <method> <path>" for each request no route served, in arrival order.
    std::vector<std::string> Unrouted() const;

private:
    // Shared with the catch-all route, which the server keeps after the world is gone.
    struct UnroutedLog {
        std::mutex mu;
        std::vector<std::string> lines;
    };
    std::shared_ptr<UnroutedLog> unrouted_ = std::make_shared<UnroutedLog>();
    TestServer& server_;
    LoginWorldPeers peers_;
    LoginWorldTokens tokens_;
    std::unique_ptr<AuthRoutes> auth_;
    std::unique_ptr<MetadataRoutes> metadata_;
};

// The world with its own push, chat and stage peers (checking the world's tokens): what
// `skarn-test-server --world default` and the end-to-end tests run.
class LoginWorldHost {
public:
    explicit LoginWorldHost(TestServer& server);
    ~LoginWorldHost();
    LoginWorldHost(const LoginWorldHost&) = delete;
    LoginWorldHost& operator=(const LoginWorldHost&) = delete;

    // Starts the peers, then installs the world's routes; false when a peer could not listen.
    bool Start();
    void Stop();
    LoginWorld& World() { return *world_; }
    StreamPeerSet& Peers() { return *peers_; }
    const LoginWorldTokens& Tokens() const { return tokens_; }

private:
    TestServer& server_;
    LoginWorldTokens tokens_;
    std::unique_ptr<StreamPeerSet> peers_;
    std::unique_ptr<LoginWorld> world_;
};

} // namespace skarn::test
