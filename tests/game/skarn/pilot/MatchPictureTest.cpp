// The run's match picture: the option text, and the file written whole from a loaded match or not at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/flow/BattleMap.h"
#include "game/battle/flow/BattleMapData.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/BattleStage.h"
#include "game/battle/flow/NetOptimizeHelper.h"
#include "game/battle/flow/StageActorMgr.h"
#include "game/battle/render/BattleMapPicture.h"
#include "game/battle/render/ground/BattleMapPictureSource.h"
#include "game/skarn/pilot/MatchPicture.h"
#include "platform/engine/testing/TestHost.h"
#include "platform/engine/ui/Texture2D.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "tests/support/battle/BattleTables.h"
#include "tests/support/battle/LoadedMatch.h"
#include "tests/support/battle/MatchBuilder.h"

namespace skarn::test {
namespace {

namespace fs = std::filesystem;

TEST(MatchPictureWhenTest, ExitOrSecondsIntoRegularPlay) {
    struct Case {
        const char* text;
        std::optional<std::optional<double>> want; // outer empty: refused
    };
    const Case cases[] = {
        {"exit", std::optional<double>{}},
        {"regular+3", 3.0},
        {"regular+0.5", 0.5},
        {"regular+0", std::nullopt},
        {"regular+-2", std::nullopt},
        {"regular+", std::nullopt},
        {"regular+3s", std::nullopt},
        {"regular+nan", std::nullopt},
        {"regular+inf", std::nullopt},
        {"regular+1e9", std::nullopt},
        {"Exit", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto got = MatchPicture::When::Parse(c.text);
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (got) EXPECT_EQ(got->regularSeconds, *c.want);
    }
}

class MatchPictureTest : public orn::testing::CoreFixture {
protected:
    MatchPictureTest() {
        orn::App::AppConfig conf;
        orn::App::Start(conf);
        dir = fs::temp_directory_path() / ("match_picture_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~MatchPictureTest() override {
        match.reset();
        orn::App::Destroy();
        fs::remove_all(dir);
    }
    static std::vector<std::uint8_t> Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path dir;
    std::unique_ptr<LoadedMatch> match;
};

TEST_F(MatchPictureTest, WithoutAMatchNothingIsWritten) {
    MatchPicture p((dir / "a.png").string(), {});
    EXPECT_FALSE(p.Take());
    EXPECT_FALSE(p.Written());
    EXPECT_EQ(p.Line(), "");
    EXPECT_FALSE(fs::exists(dir / "a.png"));
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "snapshot png failed:" + (dir / "a.png").string()));
}

TEST_F(MatchPictureTest, TheKitMatchPictureDecodesToItsPixelsAndABadPathIsLoggedOnly) {
    match = std::make_unique<LoadedMatch>();
    const std::string path = (dir / "end.png").string();
    MatchPicture p(path, {});
    ASSERT_TRUE(p.Take());
    EXPECT_EQ(p.Line(), "picture: " + path + " (496x240)");
    EXPECT_FALSE(fs::exists(path + ".tmp"));

    const std::vector<std::uint8_t> bytes = Read(path);
    eng::Texture2D t;
    ASSERT_TRUE(t.LoadImage(bytes));
    ASSERT_EQ(t.width(), 496);
    ASSERT_EQ(t.height(), 240);
    const eng::Raster want = BattleMapPicture(BattleMapPictureSource::Capture()).Draw();
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x) {
            const eng::Rgb w = *want.At(x, y);
            // The texture's rows run bottom to top.
            const eng::Color32 got = t.GetPixel32(x, want.height() - 1 - y);
            ASSERT_EQ(got, (eng::Color32{w.r, w.g, w.b, 255})) << x << "," << y;
        }

    const std::string bad = (dir / "missing" / "end.png").string();
    MatchPicture q(bad, {});
    EXPECT_FALSE(q.Take());
    EXPECT_EQ(q.Line(), "");
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "snapshot png failed:" + bad));
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

// A map that never loads: the stage's phases are switched by hand.
class IdleMap : public BattleMap {
public:
    IdleMap() : BattleMap(BattleTables::SCENE, nullptr) {}
    void OnStart() override {}
};

TEST_F(MatchPictureTest, IntoRegularPlayThePictureIsWrittenOnceAfterItsSeconds) {
    BattleTables tables;
    auto* model = orn::App::GameMgr().AddModel(std::make_unique<BattleModel>());
    const auto login = MatchBuilder::Standard().LocalPlayer(1).Build();
    NetOptimizeHelper::SetMapId(login.matchinfo().mapid());
    NetOptimizeHelper::SetGridInfo(GridInfo(login.matchinfo().grid()));
    model->UpdateMapData(BattleMapData::Deserialize(login.matchinfo()));
    model->UpdateLocalPlayerId(1);
    BattleStage::MapFactory() = [] { return std::make_unique<IdleMap>(); };
    BattleStage::ActorMgrFactory() = [] { return std::make_unique<NullStageActorMgr>(); };
    auto& scene = orn::App::GameMgr().SceneMgr();
    scene.SetStage(std::make_unique<BattleStage>());
    auto* stage = scene.GetStage<BattleStage>();

    const fs::path path = dir / "regular.png";
    MatchPicture p(path.string(), *MatchPicture::When::Parse("regular+2"));
    p.Tick(1);
    stage->SwitchNormalState(BattleStage::NormalState::StartCountDown);
    p.Tick(5);
    EXPECT_FALSE(fs::exists(path)) << "not in regular play yet";
    stage->SwitchNormalState(BattleStage::NormalState::Regular);
    p.Tick(10);
    p.Tick(11.9);
    EXPECT_FALSE(fs::exists(path)) << "1.9 s into regular play";
    p.Tick(12);
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(p.Line(), "picture: " + path.string() + " (496x240)");
    fs::remove(path);
    p.Tick(30);
    EXPECT_FALSE(fs::exists(path)) << "once per run";

    scene.SetStage(nullptr);
    BattleStage::MapFactory() = nullptr;
    BattleStage::ActorMgrFactory() = nullptr;
}

} // namespace
} // namespace skarn::test
