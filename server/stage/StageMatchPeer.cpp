/*
 * Plays the server side of one match on top of a StreamPeer. The stream's thread stamps and
 * records each client frame through a callback, while a worker thread takes match log-ins from the
 * stream's own inbox and answers them. Tests send messages through SendBytes() and read the
 * recorded frames through WaitFor(), so a log-in the worker has handled can still be waited for.
 * The record, the log-in state and the stop flag are shared under one mutex.
 */
#include "server/stage/StageMatchPeer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "protocol/stage_update.pb.h"
#include "server/stage/MoveBlockEncoder.h"
#include "server/stream/ServerMsgIds.h"

namespace skarn::test {

namespace {
using namespace msgids;

// These need no log-in first; the other accepted codes also depend on answeredLogin.
bool AlwaysAllowed(std::int32_t op) {
    return op == -1 || op == -10 || op == -11 || op == CS_MATCH_LOGIN;
}

bool AllowedAfterLogin(std::int32_t op) {
    switch (op) {
    case CS_MOVE:
    case CS_STOP_MOVE:
    case CS_END_CAST_SKILL:
    case CS_STOP_SKILL:
    case CS_CHANGE_BARREL:
    case CS_FETCH_INFO:
    case CS_MATCH_LOADING:
    case CS_ENTER_TUTORIAL:
    case CS_TANK_RESPAWN:
    case CS_TANK_MOVE:
        return true;
    default:
        return false;
    }
}
} // namespace

// `mu` guards the flags, the log-ins and the frame lists. The stream's callback takes it while the
// stream's lock is held, so code that holds `mu` must not call into stream_, or the two threads
// can deadlock.
struct StageMatchPeer::Impl {
    StageMatchPeerConfig config;
    // Set at construction, not in Start(): both the default clock and max_seconds count from here.
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    mutable std::mutex mu;
    std::condition_variable cv;
    bool stop = false;
    std::vector<bool> logins;
    bool answeredLogin = false;
    // Only ever appended to, which keeps the indexes in `taken` valid.
    std::vector<StageFrame> frames;
    std::vector<StageFrame> violations;
    // The frames a wait has consumed, by index into frames.
    std::vector<std::size_t> taken;
    std::thread worker;
    std::vector<std::thread> stalls;

    // May run inside the frame callback, so a configured clock must not call back into the stream.
    float Now() const {
        if (config.clock) return config.clock();
        return std::chrono::duration<float>(std::chrono::steady_clock::now() - started).count();
    }
};

StageMatchPeer::StageMatchPeer(StageMatchPeerConfig config) : impl_(std::make_unique<Impl>()) {
    impl_->config = std::move(config);
    StreamPeerConfig cfg;
    cfg.layout = StreamLayout::Ts;
    cfg.token = impl_->config.token;
    cfg.roomid = impl_->config.roomid;
    cfg.autoAnswer = impl_->config.answer_stage_login;
    // On the stream's thread: stamp and check each frame.
    cfg.onFrame = [impl = impl_.get()](const PeerFrame& f) {
        StageFrame sf{f.op, f.payload, impl->Now()};
        std::lock_guard lock(impl->mu);
        // Judged once, on arrival: a CS_MOVE that comes before the log-in stays a violation even
        // if the log-in follows.
        if (!AlwaysAllowed(f.op) && !(impl->answeredLogin && AllowedAfterLogin(f.op))) impl->violations.push_back(sf);
        impl->frames.push_back(std::move(sf));
        impl->cv.notify_all();
    };
    stream_ = std::make_unique<StreamPeer>(cfg);
}

StageMatchPeer::~StageMatchPeer() {
    // Needed before the members go: impl_ is declared last and so destroyed first, while the
    // stream's callback holds a raw pointer to it.
    Stop();
}

bool StageMatchPeer::Start() {
    if (!stream_->Start()) return false;
    impl_->worker = std::thread([this] {
        const auto end = impl_->started + std::chrono::seconds(impl_->config.max_seconds);
        // Each pass waits at most 20 ms for a log-in, so a stop or the end of the allowed time is
        // noticed soon.
        for (;;) {
            {
                std::unique_lock lock(impl_->mu);
                if (impl_->stop) return;
            }
            if (std::chrono::steady_clock::now() > end) {
                // Closes the current client only. The stream keeps listening until Stop(), but
                // with this worker gone later match log-ins get no answer.
                stream_->CloseClient();
                return;
            }
            // The match log-in: decoded here, answered in the peer's layout.
            if (const auto f = stream_->Expect(CS_MATCH_LOGIN, 20)) {
                proto::CSBattleMatchLogin login;
                // A payload that does not parse still counts as a log-in and is recorded as false.
                const bool ok = login.ParseFromString(f->payload);
                {
                    std::lock_guard lock(impl_->mu);
                    impl_->logins.push_back(ok && login.skipinit());
                    impl_->answeredLogin = true;
                }
                if (impl_->config.answer_match_login)
                    stream_->Send(SC_MATCH_LOGIN, impl_->config.matchLogin.SerializeAsString(), std::nullopt,
                                  impl_->Now());
            }
        }
    });
    return true;
}

void StageMatchPeer::Stop() {
    {
        std::lock_guard lock(impl_->mu);
        impl_->stop = true;
    }
    // Wakes stalls and pending WaitFor() calls early. The joins below run without `mu`, since a
    // stall must take it to finish.
    impl_->cv.notify_all();
    if (impl_->worker.joinable()) impl_->worker.join();
    for (auto& t : impl_->stalls) t.join();
    impl_->stalls.clear();
    // Comes last because the worker and the stalls still use the stream. A second Stop(), as from
    // the destructor, finds nothing left to join.
    stream_->Stop();
}

std::uint16_t StageMatchPeer::Port() const {
    return stream_->Port();
}

std::string StageMatchPeer::Address() const {
    // Meaningful after Start() only; the port is 0 until then.
    return "127.0.0.1:" + std::to_string(Port());
}

std::vector<bool> StageMatchPeer::MatchLogins() const {
    std::lock_guard lock(impl_->mu);
    return impl_->logins;
}

std::vector<StageFrame> StageMatchPeer::Frames() const {
    std::lock_guard lock(impl_->mu);
    return impl_->frames;
}

std::vector<StageFrame> StageMatchPeer::Violations() const {
    std::lock_guard lock(impl_->mu);
    return impl_->violations;
}

void StageMatchPeer::RefuseNext(int n) {
    stream_->RefuseNext(n);
}

void StageMatchPeer::Send(std::int32_t op, const google::protobuf::Message& message, float time) {
    SendBytes(op, message.SerializeAsString(), time);
}

void StageMatchPeer::SendEmpty(std::int32_t op, float time) {
    SendBytes(op, std::string(), time);
}

void StageMatchPeer::SendBytes(std::int32_t op, const std::string& payload, float time) {
    // The flag is set before the message is queued, so a client that reacts to the 10201 at once
    // is not recorded as a violation. The inner scope releases `mu` before the stream's lock is
    // needed.
    if (op == SC_MATCH_LOGIN) {
        std::lock_guard lock(impl_->mu);
        impl_->answeredLogin = true;
    }
    stream_->Send(op, payload, std::nullopt, time);
}

void StageMatchPeer::SendUpdate(float time, const proto::SCBattleUpdate& update) {
    Send(SC_SERVER_UPDATE, update, time);
}

void StageMatchPeer::SendUpdate(float time, const proto::SCBattleUpdate& update, const MoveBlockEncoder& moves) {
    // Works on a copy: the caller's update stays as it is, and any MoveStatus in it is replaced in
    // what is sent.
    proto::SCBattleUpdate withMoves = update;
    withMoves.set_movestatus(moves.Text());
    Send(SC_SERVER_UPDATE, withMoves, time);
}

std::optional<StageFrame> StageMatchPeer::WaitFor(std::int32_t op,
                                                  const std::function<bool(const std::string&)>& pred,
                                                  int deadlineMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    std::unique_lock lock(impl_->mu);
    for (;;) {
        // Every wake-up scans again from the oldest frame, so frames that arrived before the call
        // match too.
        for (std::size_t i = 0; i < impl_->frames.size(); ++i) {
            const StageFrame& f = impl_->frames[i];
            if (f.op != op) continue;
            if (std::find(impl_->taken.begin(), impl_->taken.end(), i) != impl_->taken.end()) continue;
            // Runs with `mu` held: a predicate must not call methods of this peer that lock it,
            // and a slow one holds up the recording of frames.
            if (pred && !pred(f.payload)) continue;
            impl_->taken.push_back(i);
            return f;
        }
        // Checked after the scan, so a deadline of 0 still looks once at what has arrived.
        if (impl_->stop || std::chrono::steady_clock::now() >= end) return std::nullopt;
        impl_->cv.wait_until(lock, end);
    }
}

void StageMatchPeer::Close() {
    stream_->CloseClient();
}

void StageMatchPeer::StallFor(double seconds) {
    // Called before `mu` is taken, to keep the lock order. The method returns at once; the thread
    // below resumes reading later.
    stream_->SetReading(false);
    std::lock_guard lock(impl_->mu);
    impl_->stalls.emplace_back([this, seconds] {
        std::unique_lock l(impl_->mu);
        // Stop() cuts the stall short through this predicate.
        impl_->cv.wait_for(l, std::chrono::duration<double>(seconds), [this] { return impl_->stop; });
        // SetReading() takes the stream's lock, so `mu` must be free first.
        l.unlock();
        stream_->SetReading(true);
    });
}

} // namespace skarn::test
