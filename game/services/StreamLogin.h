#pragma once
// The connect, log-in and retry machine of a logged-in stream connection (push, chat): one router for the
// service's whole life, a new SockConn per attempt on the application's socket manager, the -10 log-in
// with a {"token"} body, RECONNECT_NUM immediate retries, and the logged-in and logged-out events.
// - Main thread only.
// - The status is set before an event is raised; subscribers run in subscription order over a snapshot,
//   each contained (a throw is logged, the rest still run). A subscriber may Connect, Disconnect, Forbid,
//   unsubscribe, or destroy the owner of this machine.
// - One live connection: a replaced one is taken off the router and closed, so its later events are never
//   seen; it is freed once the outermost call into this machine has returned, never inside its own callback.
// - An endpoint other than "host:port" with a decimal port of 1 to 65535 is a failed attempt (error line).
// - The token travels in the log-in body only; logs carry opcodes and lengths, never payloads.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orn {
class SockConn;
class StreamMsg;
class StreamMsgRouter;
class StreamMsgTransformer;
} // namespace orn

namespace skarn {

// The log texts of one connection kind.
struct StreamLoginTexts {
    std::string connected;   // connect event with success
    std::string login;       // the server's -10 answer
    std::string disconnect;  // disconnect event
    std::string socketError; // error event, followed by the code
    std::string retry;       // followed by the retry count before it is raised
    std::string retryFailed; // retries exhausted (error level)
    std::string logout;      // logged out
    std::string badAddress;  // an endpoint that cannot be split (error level), followed by it
};

struct StreamLoginConfig {
    StreamLoginTexts texts;
    // The layout of received bodies; null takes the plain layout. The client always sends plain.
    std::shared_ptr<const orn::StreamMsgTransformer> recvTransformer;
};

class StreamLogin {
public:
    static constexpr int ST_LOGGED_OUT = 0;
    static constexpr int ST_LOGGED_IN = 1;
    static constexpr int ST_LOGGING_IN = 2;
    static constexpr int RECONNECT_NUM = 3;
    static constexpr std::int32_t MSG_LOGIN_CS = -10;
    static constexpr std::int32_t MSG_LOGIN_SC = -10;

    using StatusCb = std::function<void()>;
    using ListenerId = std::uint64_t;

    StreamLogin(StreamLoginConfig config, std::string serverUrl, std::string token);
    // Closes the connection without raising events.
    ~StreamLogin();
    StreamLogin(const StreamLogin&) = delete;
    StreamLogin& operator=(const StreamLogin&) = delete;

    orn::StreamMsgRouter& Router() const { return *router_; }
    const std::string& ServerUrl() const { return serverUrl_; }
    void SetServerUrl(std::string url) { serverUrl_ = std::move(url); }
    const std::string& Token() const { return token_; }
    void SetToken(std::string token) { token_ = std::move(token); }

    int StatusCode() const { return stCode_; }
    // Stores the value, then raises the logged-in event for 1 and the logged-out event for 0.
    void SetStatusCode(int code);
    bool Ready() const { return stCode_ == ST_LOGGED_IN; }
    bool ForceDisconnect() const { return forceDisconnect_; }
    bool Forbidden() const { return isForbidden_; }
    // Retries made since the last connect request, log-in or log-out.
    int Reconnected() const { return reconnected_; }

    // Nothing when forbidden or logged in; otherwise clears the forced flag and the retry count, closes the
    // attempt under way and starts a new one.
    void Connect();
    // A client-side close: forced flag set, retry count 0, the current connection closed (its disconnect
    // event logs out). Nothing further when it is closed already.
    void Disconnect();
    // Final: every later Connect does nothing.
    void Forbid();

    ListenerId AddLoggedInListener(StatusCb cb);
    ListenerId AddLoggedOutListener(StatusCb cb);
    void RemoveListener(ListenerId id);

    // The log-in body: {"token":<the token as a JSON string>} without white space.
    static std::string LoginBody(std::string_view token);
    // Host and port of "host:port"; none unless there is exactly one ':', a non-empty host and a port of
    // 1 to 65535 in decimal digits only.
    static std::optional<std::pair<std::string, std::uint16_t>> SplitEndpoint(std::string_view url);

private:
    class Entry;
    struct Listener {
        ListenerId id;
        StatusCb cb;
    };

    void DoConnect();
    void HandleConnect(bool connected);
    void HandleLogin(const orn::StreamMsg& msg);
    void HandleDisconnect();
    void HandleError(int code);
    void Retry();
    void HandleLogout();
    void Raise(const std::vector<Listener>& live);
    void Retire();

    StreamLoginTexts texts_;
    std::string serverUrl_;
    std::string token_;
    // Declared before the connections: they stop owning it as they go.
    std::unique_ptr<orn::StreamMsgRouter> router_;
    std::shared_ptr<orn::SockConn> conn_;
    std::vector<std::shared_ptr<orn::SockConn>> retired_;
    // Every connection still alive that uses the router (one replaced while open lingers in the manager).
    std::vector<std::weak_ptr<orn::SockConn>> made_;
    int depth_ = 0;
    int stCode_ = ST_LOGGED_OUT;
    int reconnected_ = 0;
    bool forceDisconnect_ = false;
    bool isForbidden_ = false;
    std::vector<Listener> loggedIn_;
    std::vector<Listener> loggedOut_;
    ListenerId nextId_ = 1;
    // False once this machine is gone: calls still on the stack stop touching it.
    std::shared_ptr<bool> alive_;
};

} // namespace skarn
