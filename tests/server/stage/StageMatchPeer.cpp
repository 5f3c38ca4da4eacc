/*
 * Plays the server end of a match's stage stream for a test. A worker thread answers match log-ins
 * by itself, while the test thread sends frames and waits for the ones the client sent; both go
 * through the one StreamPeer. The stop flag, the log-in record and the taken indexes are shared
 * under `mu`. Stop joins the threads before it stops the stream, because they use it until they
 * end.
 */
#include "tests/server/stage/StageMatchPeer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "protocol/stage_update.pb.h"

namespace skarn::test {

namespace {
constexpr std::int32_t CS_MATCH_LOGIN = 10200;
constexpr std::int32_t SC_MATCH_LOGIN = 10201;
constexpr std::int32_t SC_SERVER_UPDATE = 11133;
} // namespace

struct StageMatchPeer::Impl {
    StageMatchPeerConfig config;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    mutable std::mutex mu;
    std::condition_variable cv;
    bool stop = false;
    std::vector<bool> logins;
    // How many frames of each kind a wait has consumed, by index into Received().
    std::vector<std::size_t> taken;
    std::thread worker;
    std::vector<std::thread> stalls;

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
    stream_ = std::make_unique<StreamPeer>(cfg);
}

StageMatchPeer::~StageMatchPeer() {
    Stop();
}

bool StageMatchPeer::Start() {
    if (!stream_->Start()) return false;
    impl_->worker = std::thread([this] {
        // Counted from the construction of Impl, not from Start, so time spent between the two
        // uses up max_seconds as well.
        const auto end = impl_->started + std::chrono::seconds(impl_->config.max_seconds);
        for (;;) {
            {
                // Held for the check alone: Stop needs the same mutex to set the flag, and the
                // Expect below may block. Stop therefore waits at most for the pass in progress.
                std::unique_lock lock(impl_->mu);
                if (impl_->stop) return;
            }
            if (std::chrono::steady_clock::now() > end) {
                stream_->CloseClient();
                return;
            }
            // The match log-in: decoded here, answered in the peer's layout.
            if (const auto f = stream_->Expect(CS_MATCH_LOGIN, 20)) {
                proto::CSBattleMatchLogin login;
                const bool ok = login.ParseFromString(f->payload);
                {
                    std::lock_guard lock(impl_->mu);
                    // One entry per log-in frame. A payload that does not parse is recorded as
                    // false, just like a log-in without skipinit, and is still answered.
                    impl_->logins.push_back(ok && login.skipinit());
                }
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
    impl_->cv.notify_all();
    if (impl_->worker.joinable()) impl_->worker.join();
    // Joined without holding `mu`, since a stall thread must take it again to leave its wait. The
    // flag was set under `mu`, so a stall about to sleep cannot miss it.
    for (auto& t : impl_->stalls) t.join();
    impl_->stalls.clear();
    stream_->Stop();
}

std::uint16_t StageMatchPeer::Port() const {
    return stream_->Port();
}

std::string StageMatchPeer::Address() const {
    return "127.0.0.1:" + std::to_string(Port());
}

std::vector<bool> StageMatchPeer::MatchLogins() const {
    std::lock_guard lock(impl_->mu);
    return impl_->logins;
}

void StageMatchPeer::Send(std::int32_t op, const google::protobuf::Message& message, float time) {
    stream_->Send(op, message.SerializeAsString(), std::nullopt, time);
}

void StageMatchPeer::SendEmpty(std::int32_t op, float time) {
    stream_->Send(op, std::string(), std::nullopt, time);
}

void StageMatchPeer::SendUpdate(float time, const proto::SCBattleUpdate& update) {
    Send(SC_SERVER_UPDATE, update, time);
}

// Takes the oldest frame of this op that no earlier wait took; an empty `pred` accepts any
// payload. With ops A, B, A received, a wait for B takes index 1, the next for A index 0 and
// another for A index 2. This relies on Received() keeping earlier frames at their index.
std::optional<StageFrame> StageMatchPeer::WaitFor(std::int32_t op,
                                                  const std::function<bool(const std::string&)>& pred,
                                                  int deadlineMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
    for (;;) {
        const auto frames = stream_->Received();
        {
            std::lock_guard lock(impl_->mu);
            for (std::size_t i = 0; i < frames.size(); ++i) {
                if (frames[i].op != op) continue;
                if (std::find(impl_->taken.begin(), impl_->taken.end(), i) != impl_->taken.end()) continue;
                // Runs under `mu`, so `pred` must not call back into MatchLogins, WaitFor or
                // StallFor, which lock it too. A frame it refuses stays available to later waits.
                if (pred && !pred(frames[i].payload)) continue;
                impl_->taken.push_back(i);
                // The time is that of the taking, not of the frame's arrival.
                return StageFrame{frames[i].op, frames[i].payload, impl_->Now()};
            }
        }
        // Checked after the scan, so a deadline of 0 still looks at the frames at least once.
        if (std::chrono::steady_clock::now() > end) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void StageMatchPeer::Close() {
    stream_->CloseClient();
}

// Returns at once: reading is off when it returns, and a thread turns it on again after `seconds`,
// or earlier when Stop sets the flag.
void StageMatchPeer::StallFor(double seconds) {
    stream_->SetReading(false);
    std::lock_guard lock(impl_->mu);
    impl_->stalls.emplace_back([this, seconds] {
        std::unique_lock l(impl_->mu);
        impl_->cv.wait_for(l, std::chrono::duration<double>(seconds), [this] { return impl_->stop; });
        l.unlock();
        stream_->SetReading(true);
    });
}

} // namespace skarn::test
