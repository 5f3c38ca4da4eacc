#include "framework/net/stream/SockConn.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>

#include "framework/core/log/Logger.h"
#include "framework/net/stream/DnsProxy.h"
#include "framework/net/stream/SockError.h"
#include "framework/net/stream/SockMgr.h"

namespace orn {

namespace {

enum Status : int { DISCONNECTED = 0, CONNECTING = 1, CONNECTED = 2 };

const char* StatusText(int s) {
    switch (s) {
    case CONNECTING:
        return "connecting";
    case CONNECTED:
        return "connected";
    default:
        return "disconnected";
    }
}

using SteadyClock = std::chrono::steady_clock;

struct SocketFailure : std::runtime_error {
    SockError err;
    explicit SocketFailure(SockError e) : std::runtime_error(e.name), err(std::move(e)) {}
};

struct FrameLenFailure : std::runtime_error {
    explicit FrameLenFailure(std::int32_t len)
        : std::runtime_error("invalid len in recv pack:" + std::to_string(len)) {}
};

struct Pending {
    bool eof = false;
    int code = SockError::OTHER;
};

// Process-wide count of connect threads, which run detached: each holds only its attempt's state. The count
// lets process exit (and tests) wait for them with a bound.
class ConnectThreads {
public:
    static ConnectThreads& Instance() {
        static ConnectThreads threads;
        return threads;
    }

    ~ConnectThreads() { WaitIdle(SockConn::EXIT_WAIT_MS); }

    template <typename F> void Start(F&& work) {
        {
            std::lock_guard g(core->lock);
            ++core->running;
        }
        try {
            std::thread([c = core, w = std::forward<F>(work)]() mutable {
                w();
                // The work's captures (the attempt's state, its wake descriptor) go before the count does.
                { [[maybe_unused]] auto drop = std::move(w); }
                std::lock_guard g(c->lock);
                --c->running;
                c->idle.notify_all();
            }).detach();
        } catch (...) {
            std::lock_guard g(core->lock);
            --core->running;
            throw;
        }
    }

    bool WaitIdle(int ms) {
        std::unique_lock lk(core->lock);
        return core->idle.wait_for(lk, std::chrono::milliseconds(ms), [this] { return core->running == 0; });
    }

private:
    // Shared with the threads: one still running at process exit outlives this object.
    struct Core {
        std::mutex lock;
        std::condition_variable idle;
        int running = 0;
    };
    std::shared_ptr<Core> core = std::make_shared<Core>();
};

} // namespace

struct SockConn::State {
    State(std::uint64_t gen, std::string h, std::uint16_t p, std::shared_ptr<SockConnHooks> hk)
        : generation(gen), host(std::move(h)), port(p), hooks(std::move(hk)),
          wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
        if (wakeFd < 0) Logger::LogError("sock wake fd error: {0}", errno);
    }
    // The last holder is the last thread of the attempt, so no thread waits on the descriptor any more.
    ~State() {
        if (wakeFd >= 0) ::close(wakeFd);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    const std::uint64_t generation;
    const std::string host;
    const std::uint16_t port;
    const std::shared_ptr<SockConnHooks> hooks;
    // Readable once the attempt ends; never read, so it wakes every waiter.
    const int wakeFd;

    // Written on the main thread under syncConn; the threads only read it.
    std::atomic<int> status{DISCONNECTED};
    std::mutex syncConn;
    int connResult = 0;
    int sock = -1;
    bool connecting = false;
    std::condition_variable connectEnded;

    std::mutex syncSockExcept;
    std::optional<Pending> pending;

    std::mutex recvLock;
    std::vector<Bytes> recvQueue;

    // The send thread sleeps on sendReady until a message is queued or the attempt ends.
    std::mutex sendLock;
    std::condition_variable sendReady;
    std::deque<Bytes> sendQueue;

    bool Running() const { return status.load() == CONNECTED; }

    // After the status change: every thread of the attempt stops waiting.
    void Wake() {
        if (wakeFd >= 0) {
            const std::uint64_t one = 1;
            while (::write(wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
            }
        }
        { std::lock_guard g(sendLock); }
        sendReady.notify_all();
    }

    // Polls the socket beside the wake descriptor; false once the attempt has ended. EINTR is retried.
    bool WaitSocket(int fd, short events, int timeoutMs, short& revents) const {
        pollfd p[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
        const nfds_t n = wakeFd >= 0 ? 2 : 1;
        const int timeout =
            wakeFd >= 0 ? timeoutMs : (timeoutMs < 0 ? STEP_MS : std::min(timeoutMs, STEP_MS));
        for (;;) {
            const int rc = ::poll(p, n, timeout);
            if (rc < 0 && errno == EINTR) continue;
            if (rc < 0) throw SocketFailure(SockError::FromErrno(errno));
            revents = p[0].revents;
            return p[1].revents == 0;
        }
    }
};

namespace {

void CloseQuietly(int fd) {
    if (fd < 0) return;
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

// One connect attempt to one address; -1 with err set on failure. Gives up early once the attempt is closed.
template <typename St> int TryConnect(St& st, const SockAddr& base, SockError& err) {
    const SockAddr addr = base.WithPort(st.port);
    const int fd = ::socket(addr.Family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        err = SockError::FromErrno(errno);
        return -1;
    }
    const int buf = SockConn::SOCK_BUFFER_LEN;
    const int one = 1;
    timeval tv{SockConn::SEND_TIMEOUT_MS / 1000, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buf, sizeof buf);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buf, sizeof buf);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const int flags = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);

    auto fail = [&](int e) {
        err = SockError::FromErrno(e);
        ::close(fd);
        return -1;
    };
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr.storage), addr.len) != 0) {
        if (errno != EINPROGRESS) return fail(errno);
        // Non-blocking beside the wake descriptor, so a close while connecting ends the thread at once.
        const auto deadline = SteadyClock::now() + std::chrono::milliseconds(SockConn::CONNECT_TIMEOUT_MS);
        for (;;) {
            if (st.status.load() == DISCONNECTED) return fail(ECONNABORTED);
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
            if (left.count() <= 0) return fail(ETIMEDOUT);
            short revents = 0;
            try {
                if (!st.WaitSocket(fd, POLLOUT, static_cast<int>(left.count()), revents)) continue;
            } catch (const SocketFailure& f) {
                err = f.err;
                ::close(fd);
                return -1;
            }
            if (revents != 0) {
                int soErr = 0;
                socklen_t len = sizeof soErr;
                if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &soErr, &len) != 0) return fail(errno);
                if (soErr != 0) return fail(soErr);
                break;
            }
        }
    }
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

template <typename St> int ConnectAny(St& st) {
    SockError err;
    bool tried = false;
    if (auto cached = DnsProxy::Cached(st.host)) {
        tried = true;
        const int fd = TryConnect(st, *cached, err);
        if (fd >= 0) return fd;
        // A stale choice: resolve again below.
        DnsProxy::Forget(st.host);
    }
    if (st.status.load() != DISCONNECTED) {
        auto all = DnsProxy::Candidates(st.host);
        if (all.empty() && !tried) {
            Logger::LogMsg("sock conn no dns route found");
            return -1;
        }
        for (const auto& a : all) {
            if (st.status.load() == DISCONNECTED) break;
            tried = true;
            const int fd = TryConnect(st, a, err);
            if (fd >= 0) {
                DnsProxy::Remember(st.host, a);
                return fd;
            }
        }
    }
    if (tried && st.status.load() != DISCONNECTED) Logger::LogError("sock conn err:{0}", err.name);
    return -1;
}

template <typename St> void ConnectThread(std::shared_ptr<St> st) {
    try {
        Logger::LogMsg("sock conn thread start...");
        int fd = -1;
        try {
            fd = ConnectAny(*st);
        } catch (const std::exception& ex) {
            Logger::LogExceptionAsError(ex, "sock conn exception");
            fd = -1;
        }
        bool closedMeanwhile = false;
        {
            std::lock_guard g(st->syncConn);
            if (fd >= 0 && st->status.load() == DISCONNECTED) {
                closedMeanwhile = true;
            } else if (fd >= 0) {
                st->sock = fd;
                st->connResult = 1;
            } else {
                st->connResult = -1;
            }
        }
        if (closedMeanwhile) CloseQuietly(fd);
        Logger::LogMsg("sock conn thread end normally");
    } catch (...) {
        // Nothing may escape a thread.
    }
    {
        std::lock_guard g(st->syncConn);
        st->connecting = false;
    }
    st->connectEnded.notify_all();
}

template <typename St> void StoreFailure(St& st, std::exception_ptr ep, bool recv) {
    try {
        std::rethrow_exception(ep);
    } catch (const SockConn::EOFException&) {
        if (st.Running()) {
            Logger::LogMsg("remote close connection");
            std::lock_guard g(st.syncSockExcept);
            st.pending = Pending{true, 0};
        } else {
            Logger::LogMsg("{0} after close: read EOF", recv ? "recv" : "send");
        }
    } catch (const SocketFailure& ex) {
        if (st.Running()) {
            Logger::LogError("sock exception: {0} {1}", ex.err.code, ex.err.name);
            std::lock_guard g(st.syncSockExcept);
            st.pending = Pending{false, ex.err.code};
        } else if (ex.err.code == SockError::Interrupted) {
            Logger::LogMsg("recv data interrupted");
        } else if (ex.err.code == SockError::NotSocket) {
            Logger::LogMsg("recv data in closed sock");
        } else {
            Logger::LogMsg(recv ? "recv error: {0}" : "send error: {0}", ex.err.code);
        }
    } catch (const std::exception& ex) {
        if (st.Running()) {
            Logger::LogExceptionAsError(ex, "sock exception");
            std::lock_guard g(st.syncSockExcept);
            st.pending = Pending{false, SockError::OTHER};
        } else {
            Logger::LogExceptionAsMsg(ex);
        }
    } catch (...) {
        if (st.Running()) {
            Logger::LogError("sock exception");
            std::lock_guard g(st.syncSockExcept);
            st.pending = Pending{false, SockError::OTHER};
        }
    }
}

template <typename St> void RecvThread(std::shared_ptr<St> st, int fd) {
    try {
        Logger::LogMsg("sock recv thread start...");
        try {
            StreamFrameCutter cutter;
            std::vector<Bytes> bodies;
            while (st->Running()) {
                short revents = 0;
                // Blocks until the socket has something (data, end of stream, an error) or the attempt ends.
                if (!st->WaitSocket(fd, POLLIN, -1, revents) || !st->Running()) break;
                if (revents == 0) continue;
                auto space = cutter.FreeSpace();
                const ssize_t n = ::recv(fd, space.data(), space.size(), 0);
                if (n < 0 && errno == EINTR) continue;
                if (n == 0) throw SockConn::EOFException();
                if (n < 0) throw SocketFailure(SockError::FromErrno(errno));
                cutter.Commit(static_cast<std::size_t>(n), [&bodies](std::span<const std::uint8_t> body) {
                    bodies.emplace_back(body.begin(), body.end());
                });
                // Queued before a failure is stored, so the main thread delivers them before it closes.
                if (!bodies.empty()) {
                    std::lock_guard g(st->recvLock);
                    for (auto& b : bodies)
                        st->recvQueue.push_back(std::move(b));
                }
                bodies.clear();
                if (cutter.Failed()) throw FrameLenFailure(cutter.BadLength());
            }
        } catch (...) {
            StoreFailure(*st, std::current_exception(), true);
        }
        Logger::LogMsg("sock recv thread end normally");
    } catch (...) {
    }
}

template <typename St> void SendAll(St& st, int fd, const std::uint8_t* data, std::size_t size) {
    std::size_t sent = 0;
    while (sent < size) {
        if (st.hooks && st.hooks->onSendCall) st.hooks->onSendCall(size - sent);
        const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw SocketFailure(SockError::FromErrno(errno, true));
        sent += static_cast<std::size_t>(n);
    }
}

template <typename St> void SendThread(std::shared_ptr<St> st, int fd) {
    try {
        Logger::LogMsg("sock send thread start...");
        try {
            Bytes sendBuffer(SockConn::SEND_LEN);
            while (st->Running()) {
                if (st->hooks && st->hooks->beforeSendStep) st->hooks->beforeSendStep();
                {
                    std::unique_lock lk(st->sendLock);
                    st->sendReady.wait(lk, [&] { return !st->sendQueue.empty() || !st->Running(); });
                }
                if (!st->Running()) break;
                // A socket that cannot take bytes is waited on, not written to: only a batch larger than the
                // free space blocks in the send time-out.
                short revents = 0;
                if (!st->WaitSocket(fd, POLLOUT, -1, revents) || !st->Running()) break;
                if (revents == 0) continue;
                // One batch of everything queued that fits; the rest waits for the next turn, in order.
                std::size_t offset = 0;
                for (;;) {
                    Bytes msg;
                    {
                        std::lock_guard g(st->sendLock);
                        if (st->sendQueue.empty()) break;
                        const std::size_t len = st->sendQueue.front().size();
                        if (offset + len + wire::FRAME_HEADER_LEN > sendBuffer.size()) break;
                        msg = std::move(st->sendQueue.front());
                        st->sendQueue.pop_front();
                    }
                    wire::PutI32(sendBuffer.data() + offset,
                                 static_cast<std::int32_t>(msg.size() + wire::FRAME_HEADER_LEN));
                    std::memcpy(sendBuffer.data() + offset + wire::FRAME_HEADER_LEN, msg.data(), msg.size());
                    offset += msg.size() + wire::FRAME_HEADER_LEN;
                }
                if (offset > 0) SendAll(*st, fd, sendBuffer.data(), offset);
            }
        } catch (...) {
            StoreFailure(*st, std::current_exception(), false);
        }
        Logger::LogMsg("sock send thread end normally");
    } catch (...) {
    }
}

} // namespace

std::shared_ptr<SockConn> SockConn::Create(std::string host, std::uint16_t port, StreamMsgRouter* router,
                                           SockMgr* mgr) {
    return std::make_shared<SockConn>(Key{}, std::move(host), port, router, mgr);
}

SockConn::SockConn(Key, std::string host, std::uint16_t port, StreamMsgRouter* router, SockMgr* mgr)
    : StreamConn(router), owner(mgr), hooks(std::make_shared<SockConnHooks>()) {
    Protocol = "tcp";
    RemoteHost = std::move(host);
    RemotePort = port;
    state = std::make_shared<State>(generation, RemoteHost, RemotePort, hooks);
}

SockConn::~SockConn() {
    // The connect thread is not waited for: it holds only its attempt's state and drops a late socket.
    Teardown(false);
}

void SockConn::SetTestHooks(SockConnHooks h) {
    hooks = std::make_shared<SockConnHooks>(std::move(h));
}

bool SockConn::Connected() const {
    return state->status.load() == CONNECTED;
}
bool SockConn::Connecting() const {
    return state->status.load() == CONNECTING;
}
bool SockConn::Disconnected() const {
    return state->status.load() == DISCONNECTED;
}
const char* SockConn::ConnStatus() const {
    return StatusText(state->status.load());
}

void SockConn::JoinConnectThread() {
    const auto st = state;
    std::unique_lock lk(st->syncConn);
    st->connectEnded.wait(lk, [&] { return !st->connecting; });
}

bool SockConn::WaitConnectThreads(int ms) {
    return ConnectThreads::Instance().WaitIdle(ms);
}

void SockConn::Connect() {
    if (!Disconnected()) {
        Logger::LogError("skip connect because not in disconnected state");
        return;
    }
    // An earlier attempt's connect thread may still run: it keeps its own state and is left to end alone.
    auto st = std::make_shared<State>(++generation, RemoteHost, RemotePort, hooks);
    st->status.store(CONNECTING);
    st->connecting = true;
    ConnectThreads::Instance().Start([st] { ConnectThread(st); });
    state = std::move(st);
    if (owner) owner->AddSock(shared_from_this());
}

void SockConn::Send(Bytes bytes) {
    if (!Connected()) {
        Logger::LogMsg("try to send msg in non-connect sock");
        return;
    }
    if (bytes.empty()) return;
    if (bytes.size() > static_cast<std::size_t>(MAX_MSG_LEN)) {
        Logger::LogError("msg too long to send: {0}", static_cast<long long>(bytes.size()));
        return;
    }
    {
        std::lock_guard g(state->sendLock);
        state->sendQueue.push_back(std::move(bytes));
    }
    state->sendReady.notify_one();
}

void SockConn::Close() {
    Teardown(true);
}

namespace {

// An event raised by the connection itself: a throw is logged and the caller's steps go on.
template <typename F> void RaiseContained(const char* what, F&& f) {
    try {
        f();
    } catch (...) {
        Logger::LogCurrentException(what);
    }
}

} // namespace

void SockConn::Teardown(bool raiseEvent) {
    const auto st = state;
    int fd = -1;
    {
        std::lock_guard g(st->syncConn);
        if (st->status.load() == DISCONNECTED) return;
        st->status.store(DISCONNECTED);
        fd = std::exchange(st->sock, -1);
    }
    st->Wake();
    if (raiseEvent && owner) owner->RemoveSock(this);
    // Before the joins: a send blocked on a peer that stops reading returns at once.
    if (fd >= 0 && ::shutdown(fd, SHUT_RDWR) != 0) {
        const SockError e = SockError::FromErrno(errno);
        if (e.code == SockError::NotConnected)
            Logger::LogMsg("sock shutdown error:{0}", e.code);
        else
            Logger::LogError("sock shutdown error: {0}", e.code);
    }
    // Joined before the event: a disconnect handler may start the next attempt on this connection, and no
    // joinable thread may sit in a local while a listener runs.
    if (recvThread.joinable()) recvThread.join();
    if (sendThread.joinable()) sendThread.join();
    if (raiseEvent) RaiseContained("sock disconnect event exception", [this] { OnDisconnect(); });
    if (fd >= 0 && ::close(fd) != 0)
        Logger::LogError("sock close error: {0}", SockError::FromErrno(errno).code);
    {
        std::lock_guard g(st->sendLock);
        st->sendQueue.clear();
    }
    {
        std::lock_guard g(st->recvLock);
        st->recvQueue.clear();
    }
    {
        std::lock_guard g(st->syncSockExcept);
        st->pending.reset();
    }
}

bool SockConn::Deliver(const std::shared_ptr<State>& st) {
    std::vector<Bytes> bodies;
    {
        std::lock_guard g(st->recvLock);
        bodies.swap(st->recvQueue);
    }
    // Every body taken here is delivered, even when a handler closes the connection meanwhile.
    for (const auto& body : bodies) {
        try {
            OnMsg(body);
        } catch (const std::exception& ex) {
            Logger::LogException(ex, "sock msg dispatch exception");
        }
    }
    return st == state && st->Running();
}

void SockConn::Update() {
    // Held: handlers may close this connection or start a new attempt.
    const auto self = shared_from_this();
    const auto st = state;
    int result = 0;
    {
        std::lock_guard g(st->syncConn);
        result = std::exchange(st->connResult, 0);
    }
    if (result != 0) {
        const int status = st->status.load();
        if (status == CONNECTED) {
            Logger::LogError("impossible state:{0}", StatusText(status));
        } else if (status == DISCONNECTED) {
            Logger::LogMsg("conn already closed");
        } else if (result == 1) {
            int fd;
            {
                std::lock_guard g(st->syncConn);
                st->status.store(CONNECTED);
                fd = st->sock;
            }
            recvThread = std::thread([st, fd] { RecvThread(st, fd); });
            sendThread = std::thread([st, fd] { SendThread(st, fd); });
            RaiseContained("sock connect event exception", [this] { OnConnect(true); });
        } else {
            {
                std::lock_guard g(st->syncConn);
                st->status.store(DISCONNECTED);
            }
            if (owner) owner->RemoveSock(this);
            RaiseContained("sock connect event exception", [this] { OnConnect(false); });
        }
    }
    if (st != state || !st->Running()) return;
    if (!Deliver(st)) return;

    std::optional<Pending> pending;
    {
        std::lock_guard g(st->syncSockExcept);
        pending = std::exchange(st->pending, std::nullopt);
    }
    if (!pending) return;
    // Whatever whole arrived before the failure was queued before it was stored: it goes first.
    if (!Deliver(st)) return;
    if (pending->eof || pending->code == SockError::SILENT_CLOSE) {
        Close();
        return;
    }
    RaiseContained("sock error event exception", [this, code = pending->code] { OnError(code); });
    // The error event is always followed by the close, whatever its listeners did.
    if (st == state && st->Running()) Close();
}

} // namespace orn
