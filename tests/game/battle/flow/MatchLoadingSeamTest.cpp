// The battle model behind the landed match-loading screen: the seam finds it, the screen shows its cards
// and each actor's loading percent.
#include <gtest/gtest.h>

#include "framework/ui/images/OrnImage.h"
#include "framework/ui/widget/OrnProgressBars.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/map/NetOptimizeHelper.h"
#include "game/ui/MatchLoading.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"
#include "protocol/match_room.pb.h"
#include "server/content/MatchBuilder.h"
#include "tests/framework/core/support/FakeAssetSource.h"
#include "tests/framework/ui/images/ImgFakes.h"
#include "tests/game/ui/UiTestSupport.h"
#include "tests/support/battle/BattleTables.h"
#include "tests/support/uikit/skarn/SharedScreens.h"

namespace skarn::test {
namespace {

using View = BattleMatchLoadingView;

// Puts a real battle model behind the loading screen in place of a fake one. The constructor fills
// it from two sources: a match info with names for the cards, and a standard log-in with the
// players and the map. The test then adds one loading report and reads the cards.
class MatchLoadingSeamTest : public UiTest {
protected:
    MatchLoadingSeamTest() {
        AddScreen(skarnkit::MatchLoadingScreen());
        tables = std::make_unique<BattleTables>();
        model = gm().AddModel(std::make_unique<BattleModel>());
        model->SetLocalUidSource([] { return std::string("u1"); });
        proto::MatchInfo info;
        // Each turn adds one member per camp, so ids u1 to u3 are allies and u4 to u6 enemies: i =
        // 1 gives u2 and u5.
        for (int i = 0; i < 3; ++i) {
            auto* a = info.add_campa();
            a->set_memid("u" + std::to_string(i + 1));
            a->set_nickname("ally" + std::to_string(i));
            auto* b = info.add_campb();
            b->set_memid("u" + std::to_string(i + 4));
            b->set_nickname("enemy" + std::to_string(i));
        }
        model->UpdateMatchInfo(info);
        const auto login = MatchBuilder::Standard().Build();
        NetOptimizeHelper::SetMapId(login.matchinfo().mapid());
        NetOptimizeHelper::SetGridInfo(GridInfo(login.matchinfo().grid()));
        // Reset comes before the map data and the local player id, so it cannot wipe them. The
        // match info was set earlier and has to survive it, as the cards still show its names.
        model->Reset();
        model->UpdateMapData(BattleMapData::Deserialize(login.matchinfo()));
        model->UpdateLocalPlayerId(login.playerid());
    }
    // Releases the tables before the other members and the base fixture are destroyed. Left to the
    // declaration order, they would go last of the members.
    ~MatchLoadingSeamTest() override { tables.reset(); }

    std::unique_ptr<BattleTables> tables;
    // Owned by the game manager and only borrowed here.
    BattleModel* model = nullptr;
    orn::testing::FakeImgRes imgs;
    orn::testing::FakeAssetSource sounds;
};

TEST_F(MatchLoadingSeamTest, TheScreenShowsTheModelsCardsAndPercents) {
    ASSERT_EQ(seams::MatchLoadingModel(), static_cast<IMatchLoadingModel*>(model));
    proto::SCBattleMatchLoading report;
    report.set_playerid(5);
    report.set_loadingpercent(37.2f);
    model->UpdatePlayerLoadingInfo(report);

    View* v = gm().AddView(std::make_unique<View>());
    ASSERT_TRUE(th().StepUntil([v] { return v->IsReady(); }, 20));
    v->StartLoading();
    ASSERT_TRUE(StepTo(View::MATCH_LOADING, FS::Ready));
    th().Step(30);
    auto* logic = v->MatchLoadingLogic();
    ASSERT_NE(logic, nullptr);
    const auto& items = logic->readyInfoItems();
    ASSERT_EQ(items.size(), 6u);
    // The allies' cards come first, then the enemies', each camp in the order of the match info.
    const char* names[] = {"ally0", "ally1", "ally2", "enemy0", "enemy1", "enemy2"};
    // Index 4 is player 5, whose 37.2 is rounded up to 38. Players without a report stay at 0,
    // while AI players count as loaded.
    const int bars[] = {0, 0, 100, 0, 38, 100}; // players 3 and 6 are AI; 5 reported 37.2
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i]->playerNameTxt->text(), names[i]);
        ASSERT_NE(items[i]->progressBar, nullptr);
        // One update of a card of the same place: its bar then settles on the model's percent.
        eng::SceneObject* card = eng::SceneObject::Create("card");
        // The bar is attached under the card before the item is built on it, so it is there when
        // the item needs it.
        auto* bar =
            eng::SceneObject::Create("progress_bar", card->transform())->AddComponent<orn::BlueProgressBar>();
        BattleReadyInfoItem item(card, items[i]->camp, items[i]->campIndex);
        item.UpdateView();
        // The bar moves towards its value over several frames, so it is read only after it has had
        // time to settle.
        th().Step(30);
        EXPECT_EQ(bar->curValue, bars[i]);
        item.Release();
    }
}

} // namespace
} // namespace skarn::test
