// Battle map over the real resource manager: a bundled scene with "root", "environment", a light and the
// ground components; readiness, containers, ground tiling and paint mesh, light turns and teardown.
#include <gtest/gtest.h>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "game/battle/flow/BattleMap.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/map/MapModel.h"
#include "game/battle/map/NetOptimizeHelper.h"
#include "game/battle/render/BattleGroundControl.h"
#include "game/battle/render/OrnGroundPaintMesh.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/math/Quaternion.h"
#include "platform/engine/scene/Scene.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "server/content/MatchBuilder.h"
#include "tests/framework/res/bundles/BundleEnv.h"
#include "tests/support/battle/BattleTables.h"

namespace skarn::test {
namespace {

// Packs a small JSON scene into a bundle, loads it through the resource manager and checks what
// BattleMap binds, creates and releases. The fixture starts the app, adds the battle model and
// logs a player in, because the ground and light results depend on that player's camp and on the
// map's size. Tests then start a map, usually through Loaded, and step frames until it reports
// ready, since scene loading is asynchronous. The light's rotation is written as a quaternion made
// from Euler angles 50, 30, 0, which the light test reads back in degrees.
std::string SceneJson() {
    const eng::Quaternion q = eng::Quaternion::Euler(50, 30, 0);
    const std::string rot = "[" + std::to_string(q.x) + "," + std::to_string(q.y) + "," +
                            std::to_string(q.z) + "," + std::to_string(q.w) + "]";
    return R"({"roots":[{"name":"root"},{"name":"environment","children":[)"
           R"({"name":"ground","components":[{"type":"BattleGroundControl","Tilling":2}]},)"
           R"({"name":"deco","children":[{"name":"paint","components":[{"type":"OrnGroundPaintMesh"}]}]}]},)"
           R"({"name":"sun","transform":{"rotation":)" +
           rot + R"(},"components":[{"type":"Light"}]}]})";
}

class BattleMapTest : public ::testing::Test {
protected:
    orn_test::BundleEnv e;
    std::unique_ptr<BattleTables> tables;
    BattleModel* model = nullptr;

    void SetUp() override {
        // Done before any scene is loaded, because the scene JSON refers to the ground components
        // by type name.
        RegisterBattleRenderComponents();
        eng::BundleWriter w;
        w.Add(BattleTables::SCENE, "scene", SceneJson());
        w.Add("other_scene", "scene", R"({"roots":[{"name":"elsewhere"}]})");
        e.Cache("scenes", w.Bytes());
        // Each line pairs an asset with its bundle, so both scenes resolve to the "scenes" bundle
        // cached just above.
        e.Package("asset_map.txt", std::string(BattleTables::SCENE) + ":scenes\nother_scene:scenes\n");
        e.Package("bundle_map.txt", "X:Y\n");
        orn::ResMgrConfig c = e.Config();
        c.asset_map_stream_file = "asset_map.txt";
        c.bundle_map_stream_file = "bundle_map.txt";
        // A failure here returns from SetUp before the app starts, and gtest then skips the test
        // body.
        ASSERT_TRUE(e.Ready(c));
        orn::App::AppConfig conf;
        orn::App::Start(conf);
        tables = std::make_unique<BattleTables>();
        model = orn::App::GameMgr().AddModel(std::make_unique<BattleModel>());
        Login(1);
    }
    void TearDown() override {
        orn::App::Destroy();
        tables.reset();
    }
    // Can be called again within one test: Reset clears the previous log-in before the new map
    // data and local player id go in. SetUp logs in as player 1, and the ground test switches to
    // player 4 this way.
    void Login(std::int32_t local) {
        auto m = MatchBuilder::Standard().LocalPlayer(local).Build();
        NetOptimizeHelper::SetMapId(m.matchinfo().mapid());
        NetOptimizeHelper::SetGridInfo(GridInfo(m.matchinfo().grid()));
        model->Reset();
        model->UpdateMapData(BattleMapData::Deserialize(m.matchinfo()));
        model->UpdateLocalPlayerId(local);
    }
    std::unique_ptr<BattleMap> Loaded() {
        auto map = std::make_unique<BattleMap>(e.res.get());
        EXPECT_EQ(map->SceneName(), BattleTables::SCENE);
        map->OnStart();
        // EXPECT is used because gtest's ASSERT macros return void and cannot stand in a function
        // that returns a value. The caller therefore gets the map even if it never became ready.
        EXPECT_TRUE(e.Until([&] { return map->IsReady(); }));
        return map;
    }
    // Gives the position among the persistent scene's root objects, or -1 when no root has that
    // name.
    static int PersistentIndex(const std::string& name) {
        const auto roots = eng::Host::Current().PersistentScene().GetRootObjects();
        for (std::size_t i = 0; i < roots.size(); ++i)
            if (roots[i]->name() == name) return static_cast<int>(i);
        return -1;
    }
};

TEST_F(BattleMapTest, ReadyOnlyOnItsOwnSceneWithTheContainersKeptAcrossLoads) {
    auto map = std::make_unique<BattleMap>(e.res.get());
    // Reports a foreign scene by hand before the map has started. The name check must log an error
    // and leave the map unready, with no containers made.
    map->OnSceneLoaded("other_scene", 0);
    EXPECT_FALSE(map->IsReady());
    EXPECT_TRUE(e.env.Host().HasLine(eng::LogKind::Error, "levelName is not equal to sceneName"));
    EXPECT_EQ(map->PlayerContainer(), nullptr);

    map->OnStart();
    ASSERT_TRUE(e.Until([&] { return map->IsReady(); }));
    ASSERT_NE(map->Root(), nullptr);
    EXPECT_EQ(map->Root()->sceneObject()->name(), "root");
    ASSERT_NE(map->Environment(), nullptr);
    EXPECT_EQ(map->Environment()->sceneObject()->name(), "environment");
    EXPECT_EQ(map->Scene(), nullptr);
    const char* names[] = {"player_container", "gfx_container", "me_container", "obj_container"};
    eng::Transform* fields[] = {map->PlayerContainer(), map->GfxContainer(), map->MapElementContainer(),
                                map->ObjectContainer()};
    // Starts at the "not found" value of PersistentIndex, so the first comparison fails for a
    // missing container and the later ones also catch a wrong order.
    int last = -1;
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(fields[i], nullptr);
        EXPECT_EQ(fields[i]->sceneObject()->name(), names[i]);
        const int at = PersistentIndex(names[i]);
        EXPECT_GT(at, last) << "made in order and kept across loads";
        last = at;
    }

    bool other = false;
    // Loading a second scene removes the battle scene's objects. Root then reads as null instead
    // of pointing at a dead object, while the containers stay because they are roots of the
    // persistent scene.
    e.res->GetSceneAsync("other_scene",
                         orn::SceneLoadListener(&e.target, [&](const std::string&, int) { other = true; }));
    ASSERT_TRUE(e.Until([&] { return other; }));
    e.Step(2);
    EXPECT_EQ(map->Root(), nullptr) << "the scene's objects went with it";
    ASSERT_NE(map->PlayerContainer(), nullptr);
    EXPECT_EQ(map->PlayerContainer()->sceneObject()->name(), "player_container");
}

TEST_F(BattleMapTest, GroundTilingAndPaintMeshFollowTheLocalCamp) {
    struct Case {
        std::int32_t local;
        eng::Vector2 dir;
    };
    // Player 1 is in camp 1 and player 4 in camp 2, so only the sign of the second direction
    // component differs. DiffScale comes to (1 * 14 / 2, -1 * 30 / 2) = (7, -15) for player 1 and
    // (7, 15) for player 4.
    for (const Case c : {Case{1, {1, -1}}, Case{4, {1, 1}}}) {
        SCOPED_TRACE(c.local);
        Login(c.local);
        auto map = Loaded();
        BattleGroundControl* g = map->BattleGroundControl();
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->SetTillingCount, 1);
        EXPECT_EQ(g->LastTiling, eng::Vector2(14, 30)) << "vertical radius first";
        EXPECT_EQ(g->LastDir, c.dir);
        EXPECT_EQ(g->DiffScale, eng::Vector2(c.dir.x * 14 / 2, c.dir.y * 30 / 2));
        OrnGroundPaintMesh* p = map->PaintMesh();
        ASSERT_NE(p, nullptr);
        // The paint mesh takes the half sizes of the 60 by 28 map horizontal first, the reverse of
        // the ground tiling's order.
        EXPECT_EQ(p->Data.X, 30);
        EXPECT_EQ(p->Data.Y, 14);
        EXPECT_EQ(p->RefreshCount, 1);
        map->OnDestroy();
    }
}

TEST_F(BattleMapTest, LightTurnsForACampsPointOfView) {
    auto map = Loaded();
    eng::Transform* light = map->Light();
    ASSERT_NE(light, nullptr);
    const eng::Vector3 original = map->OriginalLightRot();
    EXPECT_NEAR(original.x, 50, 1e-3);
    EXPECT_NEAR(original.y, 30, 1e-3);
    // Compares rotations by the absolute dot product, because q and -q describe the same rotation.
    // For unit quaternions 1 means equal, and the tolerance of 1e-5 allows about half a degree.
    const auto near = [](eng::Quaternion a, eng::Quaternion b) {
        EXPECT_NEAR(std::abs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w), 1.0, 1e-5);
    };
    map->ChangeLightDirByCamp(2, false);
    near(light->rotation(),
         eng::Quaternion::AngleAxis(180, eng::Vector3::up()) * eng::Quaternion::Euler(original));
    // Each call starts from the stored original angles, not from the light's current rotation.
    // Otherwise the half turn made for camp 2 would still be there.
    map->ChangeLightDirByCamp(1, false);
    near(light->rotation(), eng::Quaternion::Euler(original));
    // With the flag set, camp 1 gets the original angles with y mirrored, so 30 becomes -30.
    map->ChangeLightDirByCamp(1, true);
    near(light->rotation(), eng::Quaternion::Euler(original.x, -original.y, original.z));
}

TEST_F(BattleMapTest, DestroyDropsEveryObjectAndField) {
    auto map = Loaded();
    // Weak handles are taken while the objects are alive, so the test can tell destroyed objects
    // from fields that were merely cleared. The fields must be null straight after OnDestroy; the
    // objects are checked one frame later.
    eng::Weak<eng::SceneObject> player(map->PlayerContainer()->sceneObject());
    eng::Weak<eng::SceneObject> root(map->Root()->sceneObject());
    map->OnDestroy();
    EXPECT_EQ(map->Root(), nullptr);
    EXPECT_EQ(map->Environment(), nullptr);
    EXPECT_EQ(map->PaintMesh(), nullptr);
    EXPECT_EQ(map->BattleGroundControl(), nullptr);
    EXPECT_EQ(map->ObjectContainer(), nullptr);
    e.Step();
    EXPECT_EQ(player.Get(), nullptr);
    EXPECT_EQ(root.Get(), nullptr);
    map->OnDestroy(); // twice is harmless
}

} // namespace
} // namespace skarn::test
