/*
 * Runs a TCP server on loopback that serves one client at a time for tests. A single peer thread
 * accepts, reads, cuts the stream into frames and writes; other threads only queue write jobs or
 * change state under `lock`, then wake its poll through an eventfd. A received frame is recorded
 * first, then passed to onFrame, then to the automatic answer and last to the hook for its op.
 * Closing is a queued job too, so it follows the writes queued before it. Waiting methods sleep on
 * `changed`, which is notified when connections, frames or the queue change.
 */
#include "server/stream/StreamPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "framework/net/stream/StreamFrame.h"

namespace skarn::test {

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// One queue entry: bytes to write or, with `close`, the end of the connection. `done` counts the
// bytes already sent, and `next` is the earliest time for the next chunk; its default is the
// clock's epoch, so a new job is due at once.
struct WriteJob {
    Bytes bytes;
    // 0 sends everything in one go.
    std::size_t chunk = 0;
    int pauseMs = 0;
    bool close = false;
    // Read only together with `close`.
    bool reset = false;
    std::size_t done = 0;
    Clock::time_point next{};
};

constexpr std::int32_t OP_PING = -1;
constexpr std::int32_t OP_PONG = -2;
constexpr std::int32_t OP_LOGIN = -10;
constexpr std::int32_t OP_ROUND_TRIP = -11;

} // namespace

// `lock` guards the connection state, the queue, the frame lists and the hooks. Methods ending in
// Locked expect the caller to hold it. The descriptors above it are set before the thread starts
// and closed after it is joined.
struct StreamPeer::Impl {
    StreamPeerConfig config;
    int listenFd = -1;
    int wakeFd = -1;
    std::uint16_t port = 0;
    std::thread thread;
    std::atomic<bool> running{false};

    mutable std::mutex lock;
    std::condition_variable changed;
    // Changed only on the peer thread, or in Stop() once that thread is joined. That is why the
    // peer thread may use the descriptor without the lock.
    int client = -1;
    // A client whose stream this peer ended on purpose: what it still sends is read and dropped until it
    // closes (or lingerUntil), so no reset overtakes the end of stream it was sent.
    int lingering = -1;
    Clock::time_point lingerUntil;
    // Counts refused and immediately closed connections as well, and numbers the client in each
    // PeerFrame.
    int accepted = 0;
    int refuse = 0;
    bool reading = true;
    std::deque<WriteJob> jobs;
    // Expect() and NextFrame() remove frames from here, while `all` keeps the full history.
    std::deque<PeerFrame> inbox;
    std::vector<PeerFrame> all;
    std::unique_ptr<orn::StreamFrameCutter> cutter;
    std::map<std::int32_t, PeerAnswerHook> hooks;

    void Wake() {
        // An eventfd adds up what is written, so several wakes before the next poll merge into one
        // event.
        const std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(wakeFd, &one, sizeof one);
    }

    void Enqueue(WriteJob job) {
        {
            std::lock_guard g(lock);
            jobs.push_back(std::move(job));
        }
        // Without the wake a new job could wait until the current poll times out.
        Wake();
    }

    Bytes Encode(std::int32_t op, const std::string& payload, const std::optional<std::string>& id,
                 float ts) const {
        // The body is the 4-byte op, the header of the layout, then the payload: "pong" in the Ts
        // layout makes 4 + 4 + 4 = 12 bytes before framing. This reads only `config`, which is not
        // changed after construction, so both the peer thread and callers may run it without the
        // lock.
        Bytes body(4);
        orn::wire::PutI32(body.data(), op);
        if (config.layout == StreamLayout::Id) {
            // A missing id falls back to the configured one, while an empty id that was given is
            // sent as empty.
            const std::string& text = id ? *id : config.id;
            Bytes n(2);
            // The length field is a signed 16-bit number, so an id may have at most 32767 bytes.
            orn::wire::PutI16(n.data(), static_cast<std::int16_t>(text.size()));
            body.insert(body.end(), n.begin(), n.end());
            body.insert(body.end(), text.begin(), text.end());
        } else if (config.layout == StreamLayout::Ts) {
            Bytes t(4);
            orn::wire::PutF32(t.data(), ts);
            body.insert(body.end(), t.begin(), t.end());
        }
        body.insert(body.end(), payload.begin(), payload.end());
        Bytes frame;
        orn::wire::AppendFrame(frame, body);
        return frame;
    }

    // Ends the client's stream as a server that closes on purpose: the end of stream follows the writes
    // already sent; closing with the client's data unread would send a reset instead, which a client that
    // writes meanwhile meets as a failed send rather than the end of the stream.
    void EndClientLocked() {
        if (client >= 0) {
            // There is room for one lingering socket, so an earlier one is closed now.
            DropLingeringLocked();
            ::shutdown(client, SHUT_WR);
            lingering = client;
            // Bounds the drain for a client that never closes its side.
            lingerUntil = Clock::now() + std::chrono::seconds(2);
            client = -1;
        }
        // The client is already -1 here, so this only clears the queue and notifies: jobs queued
        // behind the close are dropped.
        CloseClientLocked();
    }

    void DropLingeringLocked() {
        if (lingering >= 0) {
            ::close(lingering);
            lingering = -1;
        }
    }

    void DrainLingering() {
        std::lock_guard g(lock);
        if (lingering < 0) return;
        std::uint8_t buf[4096];
        for (;;) {
            const ssize_t n = ::recv(lingering, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0) continue;
            // Nothing more to read for now; the socket stays until the client closes or the time
            // below runs out.
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
            DropLingeringLocked(); // the client closed (or failed): nothing is left to drain
            return;
        }
        if (Clock::now() >= lingerUntil) DropLingeringLocked();
    }

    void CloseClientLocked() {
        if (client >= 0) {
            ::shutdown(client, SHUT_RDWR);
            ::close(client);
            client = -1;
        }
        // What was queued for this client must not reach the next one. The notification also
        // releases WaitClientClosed() and WaitWritesDone().
        jobs.clear();
        changed.notify_all();
    }

    // Called on the peer thread with the lock held.
    void AutoAnswer(const PeerFrame& f) {
        if (!config.autoAnswer) return;
        if (f.op == OP_PING) {
            // The answers are pushed straight into `jobs`, since Enqueue() would lock again. No
            // wake is needed on the peer thread, as RunJobs() runs before the next poll.
            jobs.push_back({Encode(OP_PONG, "pong", std::nullopt, 0.0f)});
        } else if (f.op == OP_LOGIN) {
            // With exceptions off, malformed JSON gives a discarded value that is not an object,
            // so it is refused like a wrong token.
            const auto j = nlohmann::json::parse(f.payload, nullptr, false);
            bool ok = j.is_object() && j.contains("token") && j["token"].is_string();
            // Without a configured token, any string in "token" is accepted.
            if (ok && !config.token.empty()) ok = j["token"].get<std::string>() == config.token;
            // The room is compared only in the Ts layout, and only when one is configured.
            if (ok && config.layout == StreamLayout::Ts && !config.roomid.empty())
                ok = j.contains("roomid") && j["roomid"].is_string() &&
                     j["roomid"].get<std::string>() == config.roomid;
            if (ok) {
                jobs.push_back({Encode(OP_LOGIN, config.loginAnswer, std::nullopt, 0.0f)});
            } else {
                // A refused log-in gets no answer, only the end of the stream after the writes
                // already queued.
                WriteJob close;
                close.close = true;
                jobs.push_back(std::move(close));
            }
        } else if (f.op == OP_ROUND_TRIP) {
            const auto j = nlohmann::json::parse(f.payload, nullptr, false);
            const std::int64_t now = config.serverTimeMs
                                         ? config.serverTimeMs()
                                         : std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::system_clock::now().time_since_epoch())
                                               .count();
            // Returns the client's "ts" value unchanged, or 0 when it is missing: {"ts":5} is
            // answered with "tsc" 5 and the server's time in "tss".
            nlohmann::json answer{{"tsc", j.is_object() && j.contains("ts") ? j["ts"] : nlohmann::json(0)},
                                  {"tss", now}};
            jobs.push_back({Encode(OP_ROUND_TRIP, answer.dump(), std::nullopt, 0.0f)});
        }
    }

    // Called on the peer thread with the lock held.
    void RunHook(const PeerFrame& f) {
        const auto it = hooks.find(f.op);
        if (it == hooks.end() || !it->second) return;
        // The hook runs with `lock` held, so it must return its answers rather than call Send(),
        // which would lock again. They are queued behind the automatic answer to the same frame.
        for (auto& w : it->second(f)) {
            WriteJob job{Encode(w.op, w.payload, w.id, 0.0f)};
            // The delay counts from now, but jobs leave strictly in order: a delay of 200 ms also
            // holds back what is queued behind it.
            if (w.delayMs > 0) job.next = Clock::now() + std::chrono::milliseconds(w.delayMs);
            jobs.push_back(std::move(job));
        }
    }

    void ReadClient() {
        int fd;
        {
            std::lock_guard g(lock);
            fd = client;
        }
        if (fd < 0) return;
        std::uint8_t buf[65536];
        const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        // Nothing to read is not an error; the next poll reports the socket again.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
        std::lock_guard g(lock);
        if (fd != client) return;
        // 0 means that the client closed its side; other errors end the connection the same way.
        if (n <= 0) {
            CloseClientLocked();
            return;
        }
        const bool ok = cutter->Feed(std::span<const std::uint8_t>(buf, static_cast<std::size_t>(n)),
                                     [this](std::span<const std::uint8_t> body) {
                                         PeerFrame f;
                                         f.client = accepted;
                                         // A body too short for an op is still recorded, with the
                                         // default op and payload.
                                         if (body.size() >= 4) {
                                             f.op = orn::wire::GetI32(body.data());
                                             f.payload.assign(body.begin() + 4, body.end());
                                         }
                                         all.push_back(f);
                                         inbox.push_back(f);
                                         // Runs with `lock` held and before any answer is queued,
                                         // so the callback must not call methods of this peer that
                                         // take the lock.
                                         if (config.onFrame) config.onFrame(f);
                                         AutoAnswer(f);
                                         RunHook(f);
                                     });
        // Once the cutter rejects the stream, the connection is given up.
        if (!ok) CloseClientLocked();
        changed.notify_all();
    }

    // Writes what is due; returns the poll time-out until the next due chunk.
    int RunJobs() {
        for (;;) {
            std::unique_lock lk(lock);
            // 50 ms is the idle time-out; Wake() ends the poll earlier when there is work.
            if (jobs.empty() || client < 0) return 50;
            // Only the front job is looked at, which keeps the writes in order even when it is
            // waiting for its time.
            WriteJob& job = jobs.front();
            const auto now = Clock::now();
            if (job.next > now) {
                // The cast rounds down, so 1 is added: with 0.4 ms left the result is 1, where 0
                // would make the loop spin until the job is due.
                return static_cast<int>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(job.next - now).count() + 1);
            }
            if (job.close) {
                if (job.reset && client >= 0) {
                    // No shutdown first: that would send the end of stream before the reset.
                    const linger abort{1, 0};
                    // Lingering for zero seconds makes close() discard unsent data and send a
                    // reset.
                    setsockopt(client, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
                    ::close(client);
                    client = -1;
                }
                // `job` refers into the queue and must not be used after this.
                jobs.pop_front();
                // After a reset there is no client left to end, so this just clears the queue and
                // notifies.
                EndClientLocked();
                return 50;
            }
            const int fd = client;
            const std::size_t left = job.bytes.size() - job.done;
            // A chunk of 4 splits 10 bytes into 4, 4 and 2.
            const std::size_t n = job.chunk == 0 ? left : std::min(job.chunk, left);
            // Stays valid without the lock: other threads only append to the deque, which does not
            // move its elements, and jobs are removed on this thread.
            const std::uint8_t* data = job.bytes.data() + job.done;
            lk.unlock();
            // Blocking write outside the lock: the test may queue more meanwhile.
            std::size_t sent = 0;
            while (sent < n) {
                // send() may take only part of the chunk, hence the loop. MSG_NOSIGNAL turns a
                // write to a closed connection into an error instead of a SIGPIPE that would end
                // the process.
                const ssize_t w = ::send(fd, data + sent, n - sent, MSG_NOSIGNAL);
                if (w <= 0) break;
                sent += static_cast<std::size_t>(w);
            }
            lk.lock();
            if (jobs.empty() || fd != client) continue;
            WriteJob& cur = jobs.front();
            // Falling short means that the connection failed, so the remaining jobs are dropped
            // with it.
            if (sent < n) {
                CloseClientLocked();
                return 50;
            }
            cur.done += n;
            if (cur.done >= cur.bytes.size()) {
                jobs.pop_front();
                changed.notify_all();
            } else {
                // The pause applies between chunks only; after the last one the next job may start
                // at once.
                cur.next = Clock::now() + std::chrono::milliseconds(cur.pauseMs);
            }
        }
    }

    void Loop() {
        while (running.load()) {
            const int timeout = RunJobs();
            pollfd fds[4];
            int count = 0;
            // The wake and listen sockets keep slots 0 and 1. The other two are optional, so their
            // positions are remembered.
            fds[count++] = {wakeFd, POLLIN, 0};
            fds[count++] = {listenFd, POLLIN, 0};
            int clientAt = -1, lingeringAt = -1;
            {
                std::lock_guard g(lock);
                // While reading is off the client is left out of the poll: its data piles up in
                // the socket buffers, and its closing goes unnoticed until reading resumes.
                if (client >= 0 && reading) {
                    clientAt = count;
                    fds[count++] = {client, POLLIN, 0};
                }
                if (lingering >= 0) {
                    lingeringAt = count;
                    fds[count++] = {lingering, POLLIN, 0};
                }
            }
            const int rc = ::poll(fds, static_cast<nfds_t>(count), lingeringAt >= 0 ? std::min(timeout, 50) : timeout);
            // Done before the time-out check, so that the linger limit also ends a client that
            // sends nothing.
            if (lingeringAt >= 0) DrainLingering();
            if (rc <= 0) continue;
            if (fds[0].revents & POLLIN) {
                // Reading resets the counter; otherwise every later poll would return at once.
                std::uint64_t v;
                [[maybe_unused]] auto n = ::read(wakeFd, &v, sizeof v);
            }
            if (fds[1].revents & POLLIN) {
                const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    const int one = 1;
                    // Turns off Nagle's algorithm, so small chunks are not held back to be merged
                    // with later ones.
                    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    std::lock_guard g(lock);
                    // A refused connection leaves the current client connected, and each one uses
                    // up one refusal.
                    if (refuse > 0) {
                        --refuse;
                        ++accepted;
                        ::shutdown(fd, SHUT_RDWR);
                        ::close(fd);
                        changed.notify_all();
                        // Skips the client's data for this pass only; poll reports it again.
                        continue;
                    }
                    // A new connection replaces the current client and clears the queue. Anything
                    // queued before the connection was accepted is lost, so a test should wait for
                    // the client before it sends.
                    CloseClientLocked();
                    ++accepted;
                    if (config.acceptThenClose) {
                        ::shutdown(fd, SHUT_RDWR);
                        ::close(fd);
                    } else {
                        client = fd;
                        // Half a frame left from the previous client must not be joined to the new
                        // client's first bytes.
                        cutter->Reset();
                    }
                    changed.notify_all();
                }
            }
            // A hang-up or error is also handled by reading, as recv() then reports the end. If
            // the client was replaced in this pass, ReadClient() takes the new one and does not
            // block.
            if (clientAt >= 0 && (fds[clientAt].revents & (POLLIN | POLLHUP | POLLERR))) ReadClient();
        }
    }
};

StreamPeer::StreamPeer(StreamPeerConfig config) : impl_(std::make_unique<Impl>()) {
    impl_->config = std::move(config);
    impl_->cutter = std::make_unique<orn::StreamFrameCutter>();
}

StreamPeer::~StreamPeer() {
    Stop();
}

bool StreamPeer::Start() {
    Impl& m = *impl_;
    // Starting a running peer changes nothing and succeeds.
    if (m.running.load()) return true;
    m.listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m.listenFd < 0) return false;
    const int one = 1;
    setsockopt(m.listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(m.listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(m.listenFd, 8) != 0) {
        ::close(m.listenFd);
        m.listenFd = -1;
        return false;
    }
    socklen_t len = sizeof addr;
    // The kernel chose the port, because the bind asked for 0.
    getsockname(m.listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
    m.port = ntohs(addr.sin_port);
    m.wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m.running.store(true);
    // Started last, as the loop uses the descriptors set above.
    m.thread = std::thread([&m] { m.Loop(); });
    return true;
}

void StreamPeer::Stop() {
    Impl& m = *impl_;
    // The exchange lets only one call do the shutdown; later ones return at once.
    if (!m.running.exchange(false)) return;
    m.Wake();
    // The thread must be gone before its descriptors are closed below.
    if (m.thread.joinable()) m.thread.join();
    {
        std::lock_guard g(m.lock);
        m.CloseClientLocked();
        m.DropLingeringLocked();
    }
    ::close(m.listenFd);
    ::close(m.wakeFd);
    m.listenFd = m.wakeFd = -1;
}

std::uint16_t StreamPeer::Port() const {
    return impl_->port;
}
const StreamPeerConfig& StreamPeer::Config() const {
    return impl_->config;
}

void StreamPeer::RefuseNext(int n) {
    std::lock_guard g(impl_->lock);
    // Adds to refusals still pending: 2 and then 1 refuse the next three connections.
    impl_->refuse += n;
}

int StreamPeer::Accepted() const {
    std::lock_guard g(impl_->lock);
    return impl_->accepted;
}

bool StreamPeer::WaitClient(int timeoutMs, int count) {
    std::unique_lock lk(impl_->lock);
    // `count` runs over all connections since construction, so 2 waits for a reconnect and needs
    // that client to be still open.
    return impl_->changed.wait_for(lk, std::chrono::milliseconds(timeoutMs),
                                   [&] { return impl_->accepted >= count && impl_->client >= 0; });
}

bool StreamPeer::WaitAccepted(int timeoutMs, int count) {
    std::unique_lock lk(impl_->lock);
    // Also satisfied by refused or immediately closed connections, which never become the client
    // that WaitClient() needs.
    return impl_->changed.wait_for(lk, std::chrono::milliseconds(timeoutMs),
                                   [&] { return impl_->accepted >= count; });
}

bool StreamPeer::ClientOpen() const {
    std::lock_guard g(impl_->lock);
    return impl_->client >= 0;
}

bool StreamPeer::WaitClientClosed(int timeoutMs) {
    std::unique_lock lk(impl_->lock);
    // True at once when no client has connected yet.
    return impl_->changed.wait_for(lk, std::chrono::milliseconds(timeoutMs),
                                   [&] { return impl_->client < 0; });
}

std::optional<PeerFrame> StreamPeer::Expect(std::int32_t op, int timeoutMs) {
    std::unique_lock lk(impl_->lock);
    std::optional<PeerFrame> out;
    impl_->changed.wait_for(lk, std::chrono::milliseconds(timeoutMs), [&] {
        auto& in = impl_->inbox;
        // Takes the oldest frame of this op, including one that arrived before the call, and
        // leaves the others in their order.
        auto it = std::find_if(in.begin(), in.end(), [op](const PeerFrame& f) { return f.op == op; });
        if (it == in.end()) return false;
        out = *it;
        in.erase(it);
        return true;
    });
    return out;
}

std::optional<PeerFrame> StreamPeer::NextFrame(int timeoutMs) {
    std::unique_lock lk(impl_->lock);
    if (!impl_->changed.wait_for(lk, std::chrono::milliseconds(timeoutMs),
                                 [&] { return !impl_->inbox.empty(); }))
        return std::nullopt;
    PeerFrame f = impl_->inbox.front();
    // Shares the inbox with Expect(), so each frame is handed out by only one of them.
    impl_->inbox.pop_front();
    return f;
}

std::vector<PeerFrame> StreamPeer::Received() const {
    std::lock_guard g(impl_->lock);
    return impl_->all;
}

int StreamPeer::CountReceived(std::int32_t op) const {
    std::lock_guard g(impl_->lock);
    return static_cast<int>(
        std::count_if(impl_->all.begin(), impl_->all.end(), [op](const PeerFrame& f) { return f.op == op; }));
}

void StreamPeer::Send(std::int32_t op, const std::string& payload, std::optional<std::string> id,
                      float timestamp) {
    // Encoded on the caller's thread and then queued: a return does not mean that the bytes were
    // sent.
    impl_->Enqueue({impl_->Encode(op, payload, id, timestamp)});
}

void StreamPeer::SetAnswerHook(std::int32_t op, PeerAnswerHook hook) {
    {
        std::lock_guard g(impl_->lock);
        // An empty hook removes the entry, so the op is then handled by the automatic answers
        // alone.
        if (hook)
            impl_->hooks[op] = std::move(hook);
        else
            impl_->hooks.erase(op);
    }
    impl_->Wake();
}

void StreamPeer::SendRaw(std::vector<std::uint8_t> bytes, std::size_t chunk, int pauseMs) {
    WriteJob job;
    // The bytes go out as given, without framing, which allows split or malformed frames. With
    // chunk 3 and pause 10, 8 bytes leave as 3, 3 and 2, with 10 ms between them.
    job.bytes = std::move(bytes);
    job.chunk = chunk;
    job.pauseMs = pauseMs;
    impl_->Enqueue(std::move(job));
}

void StreamPeer::CloseClient() {
    WriteJob job;
    job.close = true;
    impl_->Enqueue(std::move(job));
}

void StreamPeer::ResetClient() {
    WriteJob job;
    job.close = true;
    // Still waits its turn in the queue, so earlier writes are handed to the socket first.
    job.reset = true;
    impl_->Enqueue(std::move(job));
}

void StreamPeer::SetReading(bool reading) {
    {
        std::lock_guard g(impl_->lock);
        impl_->reading = reading;
    }
    // The poll set is built once per pass, so the wake makes the change count at once.
    impl_->Wake();
}

bool StreamPeer::WaitWritesDone(int timeoutMs) {
    std::unique_lock lk(impl_->lock);
    return impl_->changed.wait_for(lk, std::chrono::milliseconds(timeoutMs),
                                   [&] { return impl_->jobs.empty(); });
}

std::vector<std::uint8_t> StreamPeer::Frame(std::int32_t op, const std::string& payload,
                                            std::optional<std::string> id, float timestamp) const {
    // The same bytes that Send() would queue, returned so that a test can cut or alter them for
    // SendRaw().
    return impl_->Encode(op, payload, id, timestamp);
}

std::vector<std::uint8_t> StreamPeer::PlainFrame(std::int32_t op, const std::string& payload) {
    // Only the op and the payload, without the id or timestamp that the configured layout may add.
    Bytes body(4);
    orn::wire::PutI32(body.data(), op);
    body.insert(body.end(), payload.begin(), payload.end());
    Bytes frame;
    orn::wire::AppendFrame(frame, body);
    return frame;
}

} // namespace skarn::test
