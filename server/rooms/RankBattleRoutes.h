#pragma once
// The test server's GET "/rank_battle/userdata": a UserRankBattle with the scripted ranking, or a scripted
// error code. Thread-safe: the server answers on its own threads while the test scripts the next answer.
#include <cstdint>
#include <memory>

#include "server/TestServer.h"

namespace skarn::test {

class RankBattleRoutes {
public:
    static constexpr const char* USERDATA_PATH = "/rank_battle/userdata";

    explicit RankBattleRoutes(TestServer& server);
    ~RankBattleRoutes();
    RankBattleRoutes(const RankBattleRoutes&) = delete;
    RankBattleRoutes& operator=(const RankBattleRoutes&) = delete;

    void SetRanking(std::int32_t ranking);
    // Answers with the code and no payload; 0 restores the ranking answer.
    void FailWith(std::int32_t code);
    int Answered() const;

private:
    struct State;
    std::shared_ptr<State> state;
};

} // namespace skarn::test
