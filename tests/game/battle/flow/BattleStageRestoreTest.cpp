// A snapshot on the real battle stage with the real actor part: the stage's restore reaches the actor
// manager, which rebuilds from the lists and touches ball and gems only when the snapshot carries them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/core/scene/Actor.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/actors/BattleActorMgr.h"
#include "game/battle/actors/BattleStageActors.h"
#include "protocol/stage_snapshot.pb.h"
#include "tests/game/battle/flow/StageKit.h"

namespace skarn::test {
namespace {

class BattleStageRestoreTest : public StageKit {
protected:
    BattleStageRestoreTest() {
        model->MapData->playerDatas.clear(); // no tanks and no ball to wait for
        model->MapData->ballData.reset();
        BattleStage::ActorMgrFactory() = BattleStageActors::Make;
    }
    void Plain(const std::string& id, std::string_view type) {
        auto a = std::make_unique<orn::Actor>();
        a->SetID(id);
        a->SetType(std::string(type));
        gm().SceneMgr().AddActor(std::move(a));
    }
    std::size_t Of(std::string_view type) { return gm().SceneMgr().GetActorsByType(type).size(); }
};

TEST_F(BattleStageRestoreTest, TheStagesSnapshotReachesTheActorManager) {
    BattleStage* s = Install();
    LoadAll(*s);
    ASSERT_NE(s->ActorMgr(), nullptr);
    Plain("300", "skill_actor");
    Plain("400", "skill_summon");
    Plain("700", "gem");

    auto msg = std::make_shared<proto::SCBattleFetchMatchInfo>();
    MatchInfoFetchedEvent without(msg);
    without.MatchStartTime = 100;
    without.MatchElapsedTime = 130;
    s->OnMatchInfoFetchedEvent(without);
    EXPECT_EQ(Of("skill_actor"), 0u);
    EXPECT_EQ(Of("skill_summon"), 0u);
    EXPECT_EQ(Of("gem"), 1u) << "no gem information: gems stay";

    msg->mutable_geminfo();
    MatchInfoFetchedEvent with(msg);
    with.MatchStartTime = 100;
    with.MatchElapsedTime = 131;
    ASSERT_NE(with.GemInfo, nullptr);
    s->OnMatchInfoFetchedEvent(with);
    EXPECT_EQ(Of("gem"), 0u);
}

} // namespace
} // namespace skarn::test
