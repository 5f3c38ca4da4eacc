/*
 * Answers one GET route from a small mutex-guarded state that the test scripts through the
 * setters. The route keeps only a weak pointer to that state, so it answers -1 once this object is
 * destroyed.
 */
#include "server/rooms/RankBattleRoutes.h"

#include <mutex>

#include "protocol/match_room.pb.h"

namespace skarn::test {

struct RankBattleRoutes::State {
    mutable std::mutex mu;
    std::int32_t ranking = 0;
    std::int32_t failCode = 0;
    int answered = 0;
};

RankBattleRoutes::RankBattleRoutes(TestServer& server) : state(std::make_shared<State>()) {
    std::weak_ptr<State> weak = state;
    server.RouteFn("GET", USERDATA_PATH, [weak](const RecordedRequest&) {
        auto st = weak.lock();
        if (!st) return Reply::Code(-1);
        std::lock_guard<std::mutex> lock(st->mu);
        ++st->answered;
        // The request is already counted here, so Answered includes scripted failures. The code is
        // not used up: it applies until FailWith(0).
        if (st->failCode != 0) return Reply::Code(st->failCode);
        proto::UserRankBattle msg;
        msg.set_ranking(st->ranking);
        return Reply::Code(0, msg.SerializeAsString());
    });
}

RankBattleRoutes::~RankBattleRoutes() = default;

void RankBattleRoutes::SetRanking(std::int32_t ranking) {
    std::lock_guard<std::mutex> lock(state->mu);
    state->ranking = ranking;
}

void RankBattleRoutes::FailWith(std::int32_t code) {
    std::lock_guard<std::mutex> lock(state->mu);
    state->failCode = code;
}

int RankBattleRoutes::Answered() const {
    std::lock_guard<std::mutex> lock(state->mu);
    return state->answered;
}

} // namespace skarn::test
