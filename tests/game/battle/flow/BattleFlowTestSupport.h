#pragma once
// Fixture of the battle data tests: a test host, a running application with the battle and layout models
// registered (both subscribed to their blobs), and the battle tables filled through their real readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/map/MapModel.h"
#include "game/battle/map/NetOptimizeHelper.h"
#include "game/battle/map/TileHelper.h"
#include "protocol/stage_setup.pb.h"
#include "server/content/MatchBuilder.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "tests/support/battle/BattleTables.h"

namespace skarn::test {

class BattleFlowTest : public orn::testing::CoreFixture {
protected:
    // `factory` makes the managers (null: the core's defaults).
    explicit BattleFlowTest(std::shared_ptr<orn::AppFactory> factory = nullptr) {
        orn::App::AppConfig conf;
        conf.LogLevel = orn::Logger::LogLevel::Msg;
        conf.Factory = std::move(factory);
        orn::App::Start(conf);
        tables = std::make_unique<BattleTables>(false);
        model = orn::App::GameMgr().AddModel(std::make_unique<BattleModel>());
        layouts = orn::App::GameMgr().AddModel(std::make_unique<MapModel>());
        model->SubscribeRebuild();
        layouts->SubscribeRebuild();
        tables->FillAll();
        th().ClearLines();
    }
    ~BattleFlowTest() override {
        orn::App::Destroy();
        tables.reset();
    }

    // The codec of a map: its id and grid.
    static void UseGrid(const std::string& mapId, GridSpec g) {
        NetOptimizeHelper::SetMapId(mapId);
        GridInfo gi;
        gi.DWidth = g.DWidth;
        gi.DHeight = g.DHeight;
        gi.Dxy = g.Dxy;
        gi.Dz = g.Dz;
        gi.Scope = g.Scope;
        NetOptimizeHelper::SetGridInfo(gi);
    }
    // W = H = 10 tiles, T = 2, 40 x 40 cells of 0.5, Dz 1, Scope 2.
    static void UseCodecGrid() { UseGrid(BattleTables::CODEC_MAP_ID, {40, 40, 0.5f, 1.0f, 2}); }

    // The match log-in as the match process applies it.
    std::shared_ptr<BattleMapData> Login(const proto::SCBattleMatchLogin& m) {
        UseGrid(m.matchinfo().mapid(), GridSpec{m.matchinfo().grid().dwidth(), m.matchinfo().grid().dheight(),
                                                m.matchinfo().grid().dxy(), m.matchinfo().grid().dz(),
                                                m.matchinfo().grid().scope()});
        TileHelper::SetStaticParamsBy(m.matchinfo().mapid());
        model->Reset();
        auto data = BattleMapData::Deserialize(m.matchinfo());
        if (data) {
            model->MatchTime = data->gameModeParams.duration;
            model->UpdateLocalPlayerId(m.playerid());
            model->UpdateMapData(data);
        }
        return data;
    }

    int Count(eng::LogKind kind, const std::string& text) const {
        int n = 0;
        for (const auto& l : th_const().Lines(kind))
            if (l.find(text) != std::string::npos) ++n;
        return n;
    }
    int Warnings(const std::string& text) const { return Count(eng::LogKind::Warning, text); }
    int Errors(const std::string& text) const { return Count(eng::LogKind::Error, text); }
    const eng::TestHost& th_const() const { return const_cast<BattleFlowTest*>(this)->th(); }

    std::unique_ptr<BattleTables> tables;
    BattleModel* model = nullptr;
    MapModel* layouts = nullptr;
};

} // namespace skarn::test
