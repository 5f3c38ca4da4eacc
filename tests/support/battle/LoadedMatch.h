#pragma once
// A loaded match in process for the stage fuzzers and the hostile-message sweep: the battle fixture tables,
// the standard match of MatchBuilder set up on the battle model, six tanks and the ball whose models never
// arrive (each gets a stand-in scene object) marked loaded, so that the actor manager hears the map events,
// the network and message controllers on a router that sends nothing, the battle gate open and the
// client's interpolation started.
// - Construct inside a running application (orn::App::Start) and a host; main thread only.
// - Options: a hook that changes the tables after they are filled and before the set-up reads them, and
//   another log-in to set up from. When the set-up refuses the log-in, `setUp` is false and the match has
//   no tanks; Settle() and Clear() still run.
// - Settle() runs the frames a delivered message is given; Clear() drops what one delivery left behind
//   (context queues, records, buffs, interpolation targets, actors that were not there at the start).
#include <functional>
#include <memory>
#include <unordered_set>

#include "framework/net/stream/StreamMsgRouter.h"

namespace orn {
class Actor;
}

namespace proto {
class SCBattleMatchLogin;
}

namespace skarn {
class BattleActorMgr;
class BattleMessageController;
class BattleModel;
class BattleNetworkController;
class ClientLerpStrategy;
class MatchClock;
} // namespace skarn

namespace skarn::test {

class BattleTables;
class FakeBattleStage;

class SilentRouter : public orn::StreamMsgRouter {
public:
    SilentRouter();
    void SendMsg(const orn::StreamMsg*) override {}
    using StreamMsgRouter::SendMsg;
};

class LoadedMatch {
public:
    static constexpr int TANKS = 6;

    struct Options {
        // The set-up's ball stays (the ball messages need it).
        bool keepBall = false;
        std::function<void(BattleTables&)> tables;
        const proto::SCBattleMatchLogin* login = nullptr; // the standard match when null
    };

    explicit LoadedMatch(bool keepBall = false);
    explicit LoadedMatch(const Options& options);
    ~LoadedMatch();

    void Settle(int frames = 3);
    void Clear();
    // All six tanks are still there.
    bool Intact() const;
    // Every actor the set-up made is still there.
    bool Kept() const;

    bool setUp = false;
    std::unique_ptr<BattleTables> tables;
    BattleModel* model = nullptr;
    BattleNetworkController* net = nullptr;
    BattleMessageController* mc = nullptr;
    FakeBattleStage* stage = nullptr;
    std::unique_ptr<MatchClock> clock;
    std::unique_ptr<BattleActorMgr> mgr;
    std::unique_ptr<ClientLerpStrategy> strategy;
    SilentRouter router;

private:
    std::unordered_set<const orn::Actor*> baseline_;
};

} // namespace skarn::test
