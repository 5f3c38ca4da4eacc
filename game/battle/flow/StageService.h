#pragma once
// The TCP connection to the stage server of the current match: connect, the -10 log-in with the stage token
// and room id, a periodic -11 latency probe, and the logged-in and logged-out listeners. One router for the
// service's whole life; the battle network controller binds its handlers on it.
// - Main thread only. Registered as "StageService"; every match reuses it.
// - Statuses: 0 logged out, 1 logged in, 2 logging in. No retries: reconnection is the match's decision.
// - A client-side close (Disconnect, Forbid, Resume, Connect over a bound connection) logs out with
//   ForceDisconnect true, synchronously. Forbid is final.
// - Listeners run after the status is set, in subscription order over a snapshot, each contained; one may
//   Connect, Disconnect, unsubscribe or destroy the service.
// - The token travels in the log-in body only; it is never logged.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/core/app/Modules.h"
#include "framework/core/time/CoroutineMgr.h"
#include "game/config/IConnectionService.h"
#include "game/services/DebugSeams.h"

namespace orn {
class SockConn;
class StreamMsg;
class StreamMsgRouter;
} // namespace orn

namespace skarn {

class StageService : public orn::Service, public IConnectionService, public IRoundTripSource {
public:
    static constexpr int ST_LOGGED_OUT = 0;
    static constexpr int ST_LOGGED_IN = 1;
    static constexpr int ST_LOGGING_IN = 2;
    static constexpr std::int32_t MSG_STAGE_LOGIN_CS = -10;
    static constexpr std::int32_t MSG_STAGE_LOGIN_SC = -10;
    static constexpr std::int32_t MSG_STAGE_RTT_CS = -11;
    static constexpr std::int32_t MSG_STAGE_RTT_SC = -11;

    using StageServiceStatusCb = std::function<void(StageService& service)>;
    using ListenerId = std::uint64_t;

    // The log-in body.
    struct StageLogin {
        std::string token;
        std::string roomid;
        // {"token":...,"roomid":...} without white space, escaped.
        std::string Json() const;
    };
    struct RttCS {
        std::int64_t ts = 0;
        std::string Json() const;
    };
    struct RttSC {
        std::int64_t tsc = 0;
        std::int64_t tss = 0;
        // None unless the text is a JSON object with integer "tsc" (and "tss" when present).
        static std::optional<RttSC> Parse(std::string_view text);
    };

    StageService();
    // Closes the connection without calling listeners.
    ~StageService() override;
    StageService(const StageService&) = delete;
    StageService& operator=(const StageService&) = delete;

    std::string ID() const override { return "StageService"; }
    void OnStart() override {}
    // Disconnect, stop the probe, unbind -10 and -11.
    void OnDestroy() override;

    orn::StreamMsgRouter& Router() const { return *router_; }
    const std::string& Token() const { return token_; }
    void SetToken(std::string token) { token_ = std::move(token); }
    const std::string& RoomId() const { return roomId_; }
    void SetRoomId(std::string id) { roomId_ = std::move(id); }
    const std::string& ServerUrl() const { return serverUrl_; }
    void SetServerUrl(std::string url) { serverUrl_ = std::move(url); }

    int StatusCode() const override { return stCode_; }
    // Stores the value, then LoggedInEvent for 1, LoggedOutEvent for 0.
    void SetStatusCode(int code);
    bool Ready() const { return stCode_ == ST_LOGGED_IN; }
    bool ForceDisconnect() const override { return forceDisconnect_; }
    bool Forbidden() const { return isForbidden_; }
    std::int64_t Rtt() const override { return rtt_; }
    int RttPeriod() const { return rttPeriod_; }

    // "host:port", optionally with a scheme and a trailing '/'. A bound connection is closed first.
    void Connect(const std::string& serverUrl, const std::string& token, const std::string& roomId);
    // The stored address, token and room id again; nothing while none was ever given.
    void Connect() override;
    void Disconnect() override;
    void Resume();
    // Ends the connection as lost (not forced, so listeners reconnect as after a drop), with the error `why`.
    void Lose(const char* why);
    // How long the -10 answer may take after the connection opens, then the connection is lost with
    // "stage log-in timed out".
    static constexpr int LOGIN_TIMEOUT_MS = 10000;
    // For the next connection; tests whose peer answers in wall-clock time while the host clock is stepped.
    void SetLoginTimeoutMs(int ms) { loginTimeoutMs_ = ms; }
    // The wait the stage and match log-ins of this process start with (LOGIN_TIMEOUT_MS until set): the
    // client's --login-timeout sets it before any service is made, so a run against a silent stage is short.
    static void SetProcessLoginTimeoutMs(int ms);
    static int ProcessLoginTimeoutMs();
    void Forbid() override;

    ListenerId AddLoggedInListener(StageServiceStatusCb cb);
    ListenerId AddLoggedOutListener(StageServiceStatusCb cb);
    void RemoveListener(ListenerId id);

    // Host and port: the last two ':' pieces trimmed of '/'; none unless the host is non-empty and the port
    // is 1 to 65535 in decimal digits only.
    static std::optional<std::pair<std::string, std::uint16_t>> SplitAddress(std::string_view url);
    // Whole milliseconds since 1970-01-01 UTC on the host's clock.
    static std::int64_t CurrentMS();

private:
    struct Listener {
        ListenerId id;
        StageServiceStatusCb cb;
    };

    void HandleConnect(bool connected);
    void HandleStageLogin(const orn::StreamMsg& msg);
    void HandleStageLogout();
    void HandleDisconnect();
    void HandleError(int code);
    void StopLoginTimer();
    void SendRtt();
    void RecvRtt(const orn::StreamMsg& msg);
    void StopProbe();
    void Raise(const std::vector<Listener>& live);

    struct State {
        bool alive = true;
        // Router callbacks on the stack: the service destroyed inside one leaves its router to the next frame.
        int depth = 0;
    };
    class Guard;

    std::shared_ptr<orn::StreamMsgRouter> router_;
    std::string token_;
    std::string roomId_;
    std::string serverUrl_;
    bool forceDisconnect_ = false;
    bool isForbidden_ = false;
    int stCode_ = ST_LOGGED_OUT;
    std::int64_t rtt_ = 0;
    int rttPeriod_ = 30000;
    orn::CoroutineMgr::TimeoutHandle rttJob_;
    orn::CoroutineMgr::TimeoutHandle loginTimer_;
    int loginTimeoutMs_ = ProcessLoginTimeoutMs();
    // Declared after the router: connections stop owning it as they go.
    std::shared_ptr<orn::SockConn> conn_;
    std::vector<Listener> loggedIn_;
    std::vector<Listener> loggedOut_;
    ListenerId nextId_ = 1;
    // alive false once the service is gone: calls still on the stack stop touching it.
    std::shared_ptr<State> state_;
};

} // namespace skarn
