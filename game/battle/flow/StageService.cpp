/*
 * Keeps one connection to the stage server: it opens a socket bound to its router, logs in with a
 * token and room id, measures round-trip time at an interval and tells listeners about log-in and
 * log-out. Connect leads to the router's connect callback, which sends the log-in and arms a
 * timeout; the answer cancels the timeout, notifies listeners and starts the probe. Failed
 * attempts and closed connections end in the log-out notification. Listeners may reconnect or
 * destroy the service, so methods work on copies and recheck the shared alive flag after calling
 * them.
 */
#include "game/battle/flow/StageService.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <exception>

#include <nlohmann/json.hpp>

#include "framework/core/app/App.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/core/log/TextUtil.h"
#include "framework/net/stream/SockConn.h"
#include "framework/net/stream/SockMgr.h"
#include "framework/net/stream/StreamMsg.h"
#include "framework/net/stream/StreamMsgRouter.h"
#include "game/battle/flow/StageMsgInspectFilter.h"
#include "platform/engine/time/Clock.h"

namespace skarn {

using orn::Logger;

namespace {

// Read by every service and match controller made; threaded tests make them off the main thread.
std::atomic<int> processLoginTimeoutMs{StageService::LOGIN_TIMEOUT_MS};

std::string_view TrimSlashes(std::string_view s) {
    return orn::Trim(s, "/");
}

} // namespace

// Counts the router callbacks now running. It owns a reference to the shared state, so the count
// can still be lowered after a callback has destroyed the service, and the destructor can tell
// from the count that it was reached from inside one.
class StageService::Guard {
public:
    explicit Guard(std::shared_ptr<State> s) : s_(std::move(s)) { ++s_->depth; }
    ~Guard() { --s_->depth; }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    bool Alive() const { return s_->alive; }

private:
    std::shared_ptr<State> s_;
};

std::string StageService::StageLogin::Json() const {
    return nlohmann::json{{"token", token}, {"roomid", roomid}}.dump();
}

std::string StageService::RttCS::Json() const {
    return nlohmann::json{{"ts", ts}}.dump();
}

std::optional<StageService::RttSC> StageService::RttSC::Parse(std::string_view text) {
    // With exceptions turned off, malformed text gives a discarded value, which the next line
    // turns into nullopt.
    const auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    const auto tsc = j.find("tsc");
    // Required, and an integer: 12 is accepted, while 12.0 parses as a float and is refused.
    if (tsc == j.end() || !tsc->is_number_integer()) return std::nullopt;
    RttSC out;
    out.tsc = tsc->get<std::int64_t>();
    const auto tss = j.find("tss");
    // Optional: when absent it keeps its default, but a value of another type rejects the whole
    // answer.
    if (tss != j.end()) {
        if (!tss->is_number_integer()) return std::nullopt;
        out.tss = tss->get<std::int64_t>();
    }
    return out;
}

void StageService::SetProcessLoginTimeoutMs(int ms) {
    // Zero and negative values are ignored and leave the earlier timeout in force.
    if (ms > 0) processLoginTimeoutMs = ms;
}

int StageService::ProcessLoginTimeoutMs() {
    return processLoginTimeoutMs;
}

StageService::StageService() : state_(std::make_shared<State>()) {
    router_ = std::make_shared<orn::StreamMsgRouter>(std::make_shared<const orn::TsStreamMsgTransformer>(),
                                                     std::make_shared<const orn::StreamMsgTransformer>(), true);
    // The router's callbacks may outlive the service in a dispatch that is running: they test `alive`.
    router_->AddErrorListener([this, st = state_](orn::StreamMsgRouter&, int code) {
        if (Guard g(st); g.Alive()) HandleError(code);
    });
    router_->AddConnectListener([this, st = state_](orn::StreamMsgRouter&, bool connected) {
        if (Guard g(st); g.Alive()) HandleConnect(connected);
    });
    router_->AddDisconnectListener([this, st = state_](orn::StreamMsgRouter&) {
        if (Guard g(st); g.Alive()) HandleDisconnect();
    });
    // The service pointer is the key under which OnDestroy removes these handlers again.
    router_->RegisterMsgHandler(MSG_STAGE_LOGIN_SC, this,
                                [this, st = state_](orn::StreamMsgRouter&, const orn::StreamMsg& msg) {
                                    if (Guard g(st); g.Alive()) HandleStageLogin(msg);
                                });
    router_->RegisterMsgHandler(MSG_STAGE_RTT_SC, this,
                                [this, st = state_](orn::StreamMsgRouter&, const orn::StreamMsg& msg) {
                                    if (Guard g(st); g.Alive()) RecvRtt(msg);
                                });
    const bool app = orn::App::Instance() != nullptr;
    // Debug builds count the connection's traffic, after the router's other filters.
    if (app && orn::App::Conf().IsDebug) router_->AddFilter(std::make_shared<StageMsgInspectFilter>());
    // Without an App the short circuit keeps Conf from being read, and the longer period applies.
    rttPeriod_ = app && orn::App::Conf().IsDev() ? 1000 : 30000;
}

StageService::~StageService() {
    // Has to come first: callbacks triggered by the close below then stop at their guard and do
    // not enter an object that is being destroyed.
    state_->alive = false;
    if (rttJob_) orn::CoroutineMgr::ClearInterval(rttJob_);
    if (loginTimer_) orn::CoroutineMgr::ClearTimeout(loginTimer_);
    // Silent: the router's listeners see `alive` false.
    if (const auto c = conn_) c->Close();
    conn_.reset();
    // Destroyed from inside one of the router's own callbacks: it is still on the stack.
    if (state_->depth > 0 && orn::CoroutineMgr::Instance() != nullptr) {
        // Moving the router into the deferred action keeps it alive until the callback that led
        // here has returned.
        orn::CoroutineMgr::NextFrame([r = std::move(router_)] {});
    }
}

// Unlike the destructor, this leaves the alive flag true while the socket closes, so log-out
// listeners still hear of it.
void StageService::OnDestroy() {
    Disconnect();
    StopProbe();
    router_->UnRegisterMsgHandler(MSG_STAGE_LOGIN_SC, this);
    router_->UnRegisterMsgHandler(MSG_STAGE_RTT_SC, this);
}

std::optional<std::pair<std::string, std::uint16_t>> StageService::SplitAddress(std::string_view url) {
    const auto last = url.rfind(':');
    if (last == std::string_view::npos) return std::nullopt;
    // When the last colon is at index 0, subtracting 1 would wrap around, so that case is handled
    // apart. An input of ":80" then has an empty host and is refused.
    const auto before = url.rfind(':', last == 0 ? std::string_view::npos : last - 1);
    const std::size_t hostStart = (before == std::string_view::npos || last == 0) ? 0 : before + 1;
    const std::string_view host = TrimSlashes(url.substr(hostStart, last - hostStart));
    const std::string_view port = TrimSlashes(url.substr(last + 1));
    // Five digits at most keep the number within 99999, so the conversion below cannot overflow;
    // the range check then refuses 0 and anything above 65535.
    if (host.empty() || port.empty() || port.size() > 5) return std::nullopt;
    for (char c : port)
        if (c < '0' || c > '9') return std::nullopt;
    unsigned value = 0;
    std::from_chars(port.data(), port.data() + port.size(), value);
    if (value < 1 || value > 65535) return std::nullopt;
    return std::make_pair(std::string(host), static_cast<std::uint16_t>(value));
}

std::int64_t StageService::CurrentMS() {
    // 10000 ticks make one millisecond, and the division drops the remainder: 25000 ticks after
    // the epoch give 2.
    return (eng::DateTime::UtcNow().ticks - eng::UNIX_EPOCH_TICKS) / 10000;
}

void StageService::SetStatusCode(int code) {
    // Stored before the listeners run, so they see the new status; one of them may also change it
    // before this returns.
    stCode_ = code;
    if (code == ST_LOGGED_IN) {
        Raise(loggedIn_);
    } else if (code == ST_LOGGED_OUT) {
        Raise(loggedOut_);
    }
}

void StageService::Raise(const std::vector<Listener>& live) {
    const auto st = state_;
    // Listeners may add or remove entries while being called, which would invalidate iteration
    // over the live list. One added during the event is first called at the next.
    const auto snapshot = live;
    for (const auto& l : snapshot) {
        // One removed by an earlier listener of this same event may be gone: skip it.
        if (std::none_of(live.begin(), live.end(), [&l](const Listener& n) { return n.id == l.id; })) continue;
        try {
            l.cb(*this);
        } catch (const std::exception& ex) {
            Logger::LogException(ex, "stage service listener exception");
        } catch (...) {
            Logger::LogError("stage service listener exception");
        }
        // The local reference to the state outlives the service. If a listener destroyed the
        // service, the live list is gone too, so the loop must not go round again.
        if (!st->alive) return;
    }
}

StageService::ListenerId StageService::AddLoggedInListener(StageServiceStatusCb cb) {
    if (!cb) return 0;
    // Both lists draw ids from one counter, so RemoveListener can search both without hitting an
    // unrelated entry. An empty callback is refused with id 0.
    loggedIn_.push_back({nextId_, std::move(cb)});
    return nextId_++;
}

StageService::ListenerId StageService::AddLoggedOutListener(StageServiceStatusCb cb) {
    if (!cb) return 0;
    loggedOut_.push_back({nextId_, std::move(cb)});
    return nextId_++;
}

void StageService::RemoveListener(ListenerId id) {
    std::erase_if(loggedIn_, [id](const Listener& l) { return l.id == id; });
    std::erase_if(loggedOut_, [id](const Listener& l) { return l.id == id; });
}

void StageService::Connect(const std::string& serverUrl, const std::string& token, const std::string& roomId) {
    Logger::LogMsg("conn stage:{0},{1}", serverUrl, roomId);
    // A forbidden service returns here without telling the log-out listeners.
    if (isForbidden_) return;
    const auto endpoint = SplitAddress(serverUrl);
    if (!endpoint) {
        Logger::LogError("bad stage address:{0}", serverUrl);
        // A working connection stays as it is; otherwise the attempt has failed.
        if (conn_ && (conn_->Connected() || conn_->Connecting())) return;
        HandleStageLogout();
        return;
    }
    // Copies first: a listener of the close below may call Connect again and replace the stored values.
    const std::string url = serverUrl;
    const std::string tok = token;
    const std::string room = roomId;
    const auto st = state_;
    if (conn_) {
        // One reader per router: the bound connection ends (its log-out is forced) before the new one.
        Disconnect();
        // A log-out listener that connected (or forbade) already decided.
        if (!st->alive || isForbidden_ || conn_) return;
    }
    serverUrl_ = url;
    token_ = tok;
    roomId_ = room;
    // Undoes the flag that the Disconnect above, or an earlier one, has set.
    forceDisconnect_ = false;
    stCode_ = ST_LOGGING_IN;
    orn::App* app = orn::App::Instance();
    // No app, no manager and a manager of another type all give null here and count as a failed
    // attempt.
    auto* mgr = app ? dynamic_cast<orn::SockMgr*>(app->GetSockMgr()) : nullptr;
    if (mgr == nullptr) {
        Logger::LogError("no socket manager for the stage server");
        HandleStageLogout();
        return;
    }
    conn_ = orn::SockConn::Create(endpoint->first, endpoint->second, router_.get(), mgr);
    // The local copy holds the connection while its Connect runs, even if a callback replaces or
    // drops conn_.
    const auto conn = conn_;
    conn->Connect();
}

void StageService::Connect() {
    // Before a first attempt has stored an address there is nothing to repeat, so the call does
    // nothing.
    if (serverUrl_.empty()) return;
    Connect(serverUrl_, token_, roomId_);
}

void StageService::Disconnect() {
    StopLoginTimer();
    forceDisconnect_ = true;
    // Held: the close reports the disconnect, whose listeners may start the next connection.
    const auto conn = std::move(conn_);
    conn_.reset();
    if (conn) conn->Close();
}

// Closes in the same order as Disconnect, but leaves forceDisconnect_ as it was.
void StageService::Lose(const char* why) {
    StopLoginTimer();
    Logger::LogError("{0}", why);
    const auto conn = std::move(conn_);
    conn_.reset();
    if (conn) conn->Close(); // reports the disconnect
}

void StageService::StopLoginTimer() {
    if (loginTimer_) {
        orn::CoroutineMgr::ClearTimeout(loginTimer_);
        loginTimer_ = {};
    }
}

void StageService::Resume() {
    Disconnect();
    // Passes temporaries because Connect takes references and assigns to these same members.
    Connect(std::string(serverUrl_), std::string(token_), std::string(roomId_));
}

void StageService::Forbid() {
    // Set before the disconnect, so a log-out listener that tries to reconnect is turned away.
    isForbidden_ = true;
    Disconnect();
}

void StageService::HandleConnect(bool connected) {
    if (!connected) {
        Logger::LogError("connect to stage server failed");
        HandleStageLogout();
        return;
    }
    Logger::LogMsg("connected to stage server");
    const std::string body = StageLogin{token_, roomId_}.Json();
    router_->SendMsg(orn::StreamMsg(MSG_STAGE_LOGIN_CS, orn::Bytes(body.begin(), body.end())));
    // Drops a timer left from an earlier attempt, so that its expiry cannot close this connection.
    StopLoginTimer();
    loginTimer_ = orn::CoroutineMgr::SetTimeout(orn::SafeAction::Wrap<>(this, [this] {
                                                    // This timer has already fired, so its handle is
                                                    // emptied before Lose, which would otherwise try to
                                                    // clear it.
                                                    loginTimer_ = {};
                                                    Lose("stage log-in timed out");
                                                }),
                                                loginTimeoutMs_);
}

void StageService::HandleStageLogin(const orn::StreamMsg&) {
    StopLoginTimer();
    const auto st = state_;
    SetStatusCode(ST_LOGGED_IN);
    // A log-in listener may have destroyed the service or ended the session. Starting the probe
    // would then touch a dead object or run without a log-in.
    if (!st->alive || stCode_ != ST_LOGGED_IN) return;
    // A second answer restarts the probe rather than running two.
    StopProbe();
    rttJob_ = orn::CoroutineMgr::SetInterval(orn::SafeAction::Wrap<>(this, [this] { SendRtt(); }), rttPeriod_);
    rtt_ = 0;
    Logger::LogMsg("login stage server");
}

void StageService::HandleStageLogout() {
    Logger::LogMsg("logout stage server");
    SetStatusCode(ST_LOGGED_OUT);
}

void StageService::HandleDisconnect() {
    // The timer and the probe are stopped before listeners are told, because a listener may start
    // the next connection, and stopping them afterwards could hit the new one's.
    StopLoginTimer();
    Logger::LogMsg("disconnect from stage server");
    StopProbe();
    HandleStageLogout();
}

void StageService::StopProbe() {
    // An empty handle means no probe is running, so repeated calls do nothing.
    if (rttJob_) {
        orn::CoroutineMgr::ClearInterval(rttJob_);
        rttJob_ = {};
        rtt_ = 0;
    }
}

void StageService::HandleError(int code) {
    Logger::LogError("stage service socket error: {0}", code);
}

void StageService::SendRtt() {
    // The send time travels inside the message and comes back in the answer, so no table of
    // pending probes is kept.
    const std::string body = RttCS{CurrentMS()}.Json();
    router_->SendMsg(orn::StreamMsg(MSG_STAGE_RTT_CS, orn::Bytes(body.begin(), body.end())));
}

void StageService::RecvRtt(const orn::StreamMsg& msg) {
    const auto answer = RttSC::Parse(msg.StringValue());
    if (!answer) {
        // Logs the size of the answer and not its content.
        Logger::LogWarning("decode stage msg failed: {0}, {1} bytes", MSG_STAGE_RTT_SC, msg.Value.size());
        return;
    }
    // Our own send time echoed: anything outside 0..now is not ours (and would overflow the difference).
    const std::int64_t now = CurrentMS();
    if (answer->tsc < 0 || answer->tsc > now) {
        Logger::LogWarning("rtt echo out of range: {0}", answer->tsc);
        return;
    }
    // A probe sent at 1000 and answered at 1045 gives 45 ms.
    rtt_ = now - answer->tsc;
}

} // namespace skarn
