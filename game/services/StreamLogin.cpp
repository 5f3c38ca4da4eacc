/*
 * Keeps one stream connection logged in. Connect leads to DoConnect, which opens a socket
 * connection on the shared router; the router's events come back through the Handle methods, which
 * send the log-in, record success, or go to Retry. Retry either runs DoConnect again or ends in
 * HandleLogout. Subscribers run inside these calls and may re-enter or destroy the machine, so
 * Entry counts the nesting and the shared alive_ flag tells frames still on the stack whether
 * members may be touched.
 */
#include "game/services/StreamLogin.h"

#include <algorithm>
#include <charconv>
#include <exception>

#include <nlohmann/json.hpp>

#include "framework/core/app/App.h"
#include "framework/core/log/Logger.h"
#include "framework/net/stream/SockConn.h"
#include "framework/net/stream/SockMgr.h"
#include "framework/net/stream/StreamMsg.h"
#include "framework/net/stream/StreamMsgRouter.h"

namespace skarn {

using orn::Logger;

// Brackets every call into the machine: the outermost one frees the retired connections on its way out,
// when no callback of theirs is on the stack any more.
class StreamLogin::Entry {
public:
    // Takes its own share of the flag, so the destructor can test it even when the machine, and
    // with it s_, is already gone.
    explicit Entry(StreamLogin& s) : s_(s), alive_(s.alive_) { ++s_.depth_; }
    ~Entry() {
        if (!*alive_) return;
        // Only the outermost entry frees. With Connect calling DoConnect the depth is 2, so the
        // inner exit lowers it to 1 and leaves the list alone.
        if (--s_.depth_ > 0 || s_.retired_.empty()) return;
        std::vector<std::shared_ptr<orn::SockConn>> dead;
        // Swapped into a local first: the connections are released when it goes out of scope, and
        // by then retired_ is already empty for anything that re-enters.
        dead.swap(s_.retired_);
    }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    bool Alive() const { return *alive_; }

private:
    StreamLogin& s_;
    std::shared_ptr<bool> alive_;
};

StreamLogin::StreamLogin(StreamLoginConfig config, std::string serverUrl, std::string token)
    : texts_(std::move(config.texts)), serverUrl_(std::move(serverUrl)), token_(std::move(token)),
      alive_(std::make_shared<bool>(true)) {
    auto plain = std::make_shared<const orn::StreamMsgTransformer>();
    auto recv = config.recvTransformer ? config.recvTransformer : plain;
    router_ = std::make_unique<orn::StreamMsgRouter>(std::move(recv), plain, true);
    // The router's callbacks may outlive this machine in a dispatch that is running: they test `alive`.
    router_->AddErrorListener([this, alive = alive_](orn::StreamMsgRouter&, int code) {
        if (*alive) HandleError(code);
    });
    router_->AddConnectListener([this, alive = alive_](orn::StreamMsgRouter&, bool connected) {
        if (*alive) HandleConnect(connected);
    });
    router_->AddDisconnectListener([this, alive = alive_](orn::StreamMsgRouter&) {
        if (*alive) HandleDisconnect();
    });
    router_->RegisterMsgHandler(MSG_LOGIN_SC, this,
                                [this, alive = alive_](orn::StreamMsgRouter&, const orn::StreamMsg& msg) {
                                    if (*alive) HandleLogin(msg);
                                });
}

// Goes through made_ and not just conn_, because a replaced connection can still be held
// elsewhere. The flag is cleared before the closes, so the events they raise find the machine
// gone.
StreamLogin::~StreamLogin() {
    *alive_ = false;
    // Silent: the router's listeners see `alive` false.
    for (const auto& w : made_)
        if (const auto c = w.lock()) c->Close();
}

std::string StreamLogin::LoginBody(std::string_view token) {
    return orn::StreamMsg::FromJsonValue(MSG_LOGIN_CS, nlohmann::json{{"token", std::string(token)}})
        ->StringValue();
}

std::optional<std::pair<std::string, std::uint16_t>> StreamLogin::SplitEndpoint(std::string_view url) {
    const auto colon = url.find(':');
    // Exactly one colon is accepted, so "host:80" splits while "a:b:80" and an IPv6 literal such
    // as "[::1]:80" are refused.
    if (colon == std::string_view::npos || colon == 0 || url.find(':', colon + 1) != std::string_view::npos)
        return std::nullopt;
    const std::string_view port = url.substr(colon + 1);
    // Five digits give at most 99999, which fits the integer, so the conversion below cannot
    // overflow and its result needs no check. Leading zeros pass: "00080" is port 80.
    if (port.empty() || port.size() > 5) return std::nullopt;
    unsigned value = 0;
    for (char c : port)
        if (c < '0' || c > '9') return std::nullopt;
    std::from_chars(port.data(), port.data() + port.size(), value);
    if (value < 1 || value > 65535) return std::nullopt;
    return std::make_pair(std::string(url.substr(0, colon)), static_cast<std::uint16_t>(value));
}

// The logging-in value raises nothing. A subscriber may destroy the machine during the call, so
// callers in this class make it their last step.
void StreamLogin::SetStatusCode(int code) {
    stCode_ = code;
    if (code == ST_LOGGED_IN) {
        Raise(loggedIn_);
    } else if (code == ST_LOGGED_OUT) {
        Raise(loggedOut_);
    }
}

void StreamLogin::Raise(const std::vector<Listener>& live) {
    Entry e(*this);
    // A copy, because a subscriber that adds or removes listeners changes the list being walked.
    // One added during the event is first called at the next event.
    const auto snapshot = live;
    for (const auto& l : snapshot) {
        // One removed by an earlier subscriber of this same event may be gone: skip it.
        if (std::none_of(live.begin(), live.end(), [&l](const Listener& n) { return n.id == l.id; }))
            continue;
        try {
            l.cb();
        } catch (const std::exception& ex) {
            Logger::LogException(ex, "stream login listener exception");
        } catch (...) {
            Logger::LogError("stream login listener exception");
        }
        // Must come before the next round, which reads `live`, a member of the machine that the
        // callback may just have destroyed.
        if (!e.Alive()) return;
    }
}

StreamLogin::ListenerId StreamLogin::AddLoggedInListener(StatusCb cb) {
    if (!cb) return 0;
    // Ids start at 1 and come from one counter for both lists, so 0 can mean "not subscribed" and
    // RemoveListener needs no hint of which list to search.
    loggedIn_.push_back({nextId_, std::move(cb)});
    return nextId_++;
}

StreamLogin::ListenerId StreamLogin::AddLoggedOutListener(StatusCb cb) {
    if (!cb) return 0;
    loggedOut_.push_back({nextId_, std::move(cb)});
    return nextId_++;
}

void StreamLogin::RemoveListener(ListenerId id) {
    std::erase_if(loggedIn_, [id](const Listener& l) { return l.id == id; });
    std::erase_if(loggedOut_, [id](const Listener& l) { return l.id == id; });
}

// The status alone does not prove that a connection exists, since SetStatusCode is public; hence
// the test of conn_ as well. Clearing the forced flag matters: while it is set, Retry logs out
// instead of trying again.
void StreamLogin::Connect() {
    if (isForbidden_) return;
    // One live connection: a resume and an armed reconnect may both ask.
    if (stCode_ == ST_LOGGED_IN && conn_) return;
    Entry e(*this);
    forceDisconnect_ = false;
    reconnected_ = 0;
    DoConnect();
}

void StreamLogin::Disconnect() {
    Entry e(*this);
    // Set before the close: the disconnect event ends in Retry, which reads this flag to choose
    // log-out over another attempt. The status is not changed here, only by that event.
    forceDisconnect_ = true;
    reconnected_ = 0;
    // Held: the close raises the disconnect event, whose subscribers may start the next connection.
    if (const auto conn = conn_) conn->Close();
}

void StreamLogin::Forbid() {
    // Set first, so a logged-out subscriber that calls Connect during the disconnect is already
    // refused.
    isForbidden_ = true;
    Disconnect();
}

void StreamLogin::Retire() {
    if (!conn_) return;
    // Off the router first: nothing this connection raises from now on (its close included) reaches the
    // machine.
    const auto old = std::move(conn_);
    conn_.reset();
    old->SetRouter(nullptr);
    old->Close();
    // Kept alive because this may be running inside the old connection's own callback. DoConnect,
    // the only caller, holds an Entry, so an outermost one always follows to free it.
    retired_.push_back(old);
}

void StreamLogin::DoConnect() {
    Entry e(*this);
    stCode_ = ST_LOGGING_IN;
    Retire();
    const auto endpoint = SplitEndpoint(serverUrl_);
    if (!endpoint) {
        Logger::LogError("{0}{1}", texts_.badAddress, serverUrl_);
        // Retry calls back into this method, so a bad address uses up its attempts within one
        // Connect: the first plus RECONNECT_NUM more, 4 in all, then the logged-out event. The
        // recursion is bounded by that count. The machine may be gone afterwards, so nothing
        // follows but the return.
        Retry();
        return;
    }
    orn::App* app = orn::App::Instance();
    auto* mgr = app ? dynamic_cast<orn::SockMgr*>(app->GetSockMgr()) : nullptr;
    if (mgr == nullptr) {
        Logger::LogError("no socket manager for {0}", endpoint->first);
        Retry();
        return;
    }
    conn_ = orn::SockConn::Create(endpoint->first, endpoint->second, router_.get(), mgr);
    // Drops entries whose connection has been freed, so the list does not grow with every
    // reconnect.
    std::erase_if(made_, [](const auto& w) { return w.expired(); });
    made_.push_back(conn_);
    // A local share keeps the connection alive through its own Connect call, even if an event
    // raised in it replaces conn_ or destroys the machine.
    const auto conn = conn_;
    conn->Connect();
}

// Being connected is not yet being logged in: the status stays at logging in until the -10 answer.
// The retry count stays too, so a server that accepts and then drops the connection before
// answering still exhausts the retries.
void StreamLogin::HandleConnect(bool connected) {
    Entry e(*this);
    if (!connected) {
        Retry();
        return;
    }
    Logger::LogMsg("{0}", texts_.connected);
    const orn::StreamMsg login(MSG_LOGIN_CS, [this] {
        const std::string body = LoginBody(token_);
        return orn::Bytes(body.begin(), body.end());
    }());
    router_->SendMsg(login);
}

void StreamLogin::HandleLogin(const orn::StreamMsg&) {
    Entry e(*this);
    Logger::LogMsg("{0}", texts_.login);
    reconnected_ = 0;
    SetStatusCode(ST_LOGGED_IN);
}

void StreamLogin::HandleDisconnect() {
    Entry e(*this);
    Logger::LogMsg("{0}", texts_.disconnect);
    Retry();
}

// Only logs. Retries are driven by the failed-connect and disconnect events, so an error followed
// by a disconnect counts once.
void StreamLogin::HandleError(int code) {
    Logger::LogError("{0}{1}", texts_.socketError, code);
}

// The count is logged before it is raised, so three failed retries log 0, 1 and 2, and the next
// failure logs out.
void StreamLogin::Retry() {
    if (forceDisconnect_) {
        HandleLogout();
    } else if (reconnected_ < RECONNECT_NUM) {
        Logger::LogMsg("{0}{1}", texts_.retry, reconnected_);
        ++reconnected_;
        DoConnect();
    } else {
        Logger::LogError("{0}", texts_.retryFailed);
        HandleLogout();
    }
}

void StreamLogin::HandleLogout() {
    Logger::LogMsg("{0}", texts_.logout);
    reconnected_ = 0;
    SetStatusCode(ST_LOGGED_OUT);
}

} // namespace skarn
