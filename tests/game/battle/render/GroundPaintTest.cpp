/*
 * Checks the painted floor of turf battles in two layers. The first tests build OrnGroundPaintMesh
 * geometry and colours from plain data, with no scene. The rest run a real BattleMap and
 * BattleGlobalSpeEftMgr: tile events or snapshots go in, frames are stepped, and the result is
 * read from the mesh's vertex alpha, the effect actors and the map picture. Alpha 0 stands for the
 * local camp and 255 for the other camp or a tile never painted, so some tests also look at a
 * cell's Dirty flag. Painted tiles wait 0.4 s for their effect; snapshot tiles do not.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/scene/ObjectPoolLoader.h"
#include "game/battle/flow/BattleMap.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/MapEvents.h"
#include "game/battle/ground/BattleGlobalSpeEftMgr.h"
#include "game/battle/ground/BattleGroundPaint.h"
#include "game/battle/stage/BattleMapPictureSource.h"
#include "game/battle/map/MapModel.h"
#include "game/battle/map/NetOptimizeHelper.h"
#include "game/battle/render/BattleGroundControl.h"
#include "game/battle/render/BattleMapPicture.h"
#include "game/battle/render/OrnGroundPaintMesh.h"
#include "game/battle/skills/CommonSfx.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/render/Mesh.h"
#include "platform/engine/scene/SceneObject.h"
#include "protocol/stage_snapshot.pb.h"
#include "server/content/MatchBuilder.h"
#include "tests/framework/res/bundles/BundleEnv.h"
#include "tests/game/battle/render/GroundSceneKit.h"
#include "tests/support/battle/BattleTables.h"

namespace skarn::test {
namespace {

using Wrap = OrnGroundPaintMesh::OrnGroundPaintMeshColorWrap;

TEST(OrnGroundPaintMeshTest, ThreeByTwoGridArrays) {
    OrnGroundPaintMeshData d;
    d.X = 3;
    d.Y = 2;
    d.ColorCenter = {0, 0, 0, 100};
    d.ColorCorner = {200, 100, 50, 200};
    d.ColorCurve = eng::AnimationCurve::Linear(0, 0, 1, 1);
    auto m = OrnGroundPaintMesh::CreateMesh(d);
    // Tiles share no vertices: 3 * 2 tiles give 4 vertices each (24) and two triangles each (36
    // indices). These are ASSERTs because the checks below index straight into the arrays.
    ASSERT_EQ(m->vertices().size(), 24u);
    ASSERT_EQ(m->uv().size(), 24u);
    ASSERT_EQ(m->uv2().size(), 24u);
    ASSERT_EQ(m->colors32().size(), 24u);
    ASSERT_EQ(m->triangles().size(), 36u);
    EXPECT_EQ(m->normals().size(), 24u);
    // Tile (column 2, row 1) is k = 5: the far right corner of the grid.
    const std::size_t v = 20;
    // Tiles are 2 units wide and the grid is centred on the origin, so the near left corner is (2
    // * 2 - 3, 2 * 1 - 2) = (1, 0). The four vertices then go far left, far right, near right.
    EXPECT_EQ(m->vertices()[v], eng::Vector3(1, 0, 0));
    EXPECT_EQ(m->vertices()[v + 1], eng::Vector3(1, 0, 2));
    EXPECT_EQ(m->vertices()[v + 2], eng::Vector3(3, 0, 2));
    EXPECT_EQ(m->vertices()[v + 3], eng::Vector3(3, 0, 0));
    // The first uv set spans the whole grid with its axes swapped: u follows the row (1 / 2) and v
    // the column (2 / 3). The second set, checked below, runs from 0 to 1 inside each tile.
    EXPECT_EQ(m->uv()[v], eng::Vector2(0.5f, 2.0f / 3));
    EXPECT_EQ(m->uv()[v + 1], eng::Vector2(1.0f, 2.0f / 3));
    EXPECT_EQ(m->uv()[v + 2], eng::Vector2(1.0f, 1.0f));
    EXPECT_EQ(m->uv()[v + 3], eng::Vector2(0.5f, 1.0f));
    const std::vector<eng::Vector2> uv2 = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(m->uv2()[v + i], uv2[i]);
    const std::vector<int> tris = {20, 21, 22, 20, 22, 23};
    // Six indices per tile put tile 5 at offset 30, and its indices count from its own first
    // vertex, 20.
    EXPECT_EQ(std::vector<int>(m->triangles().begin() + 30, m->triangles().end()), tris);
    EXPECT_EQ(m->vertices()[0], eng::Vector3(-3, 0, -2)) << "tile (0, 0) starts at the near left corner";
    // Corner (3, 2): t = 0.6 + 0.4 = 1 gives ColorCorner; vertex (1, 0): t = 0.6 / 3 = 0.2.
    EXPECT_EQ(m->colors32()[v + 2], d.ColorCorner);
    // The colour lies 0.2 of the way from centre to corner: red is 0.2 * 200 = 40 and alpha is 100
    // + 0.2 * 100 = 120.
    EXPECT_EQ(m->colors32()[v], (eng::Color32{40, 20, 10, 120}));
    EXPECT_EQ(m->normals()[v].normalized(), eng::Vector3(0, 1, 0));
}

TEST(OrnGroundPaintMeshTest, EmptyCurveGivesTheCentreColourAndBadSizesAnEmptyMesh) {
    OrnGroundPaintMeshData d;
    d.ColorCenter = {10, 20, 30, 40};
    d.ColorCorner = {200, 200, 200, 200};
    auto m = OrnGroundPaintMesh::CreateMesh(d);
    // The default size is 33 x 15 tiles. X and Y are left unset here, so a change of the defaults
    // shows up in this count and in the extents below.
    ASSERT_EQ(m->colors32().size(), 4u * 33 * 15);
    for (const eng::Color32& c : m->colors32())
        ASSERT_EQ(c, d.ColorCenter);
    // Starting from 0 is sound because the mesh lies on both sides of the origin.
    float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
    for (const eng::Vector3& p : m->vertices()) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
    }
    EXPECT_EQ(minX, -33);
    EXPECT_EQ(maxX, 33);
    EXPECT_EQ(minZ, -15);
    EXPECT_EQ(maxZ, 15);
    // Zero, negative and huge sizes must all end in an empty mesh. For the last pair the product
    // of the two sizes does not fit in an int, so the size has to be rejected before any array is
    // sized from it.
    for (auto [x, y] : {std::pair{0, 4}, {-3, 2}, {3, -1}, {0x7fffffff, 0x7fffffff}}) {
        SCOPED_TRACE(x);
        d.X = x;
        d.Y = y;
        auto e = OrnGroundPaintMesh::CreateMesh(d);
        EXPECT_TRUE(e->vertices().empty());
        EXPECT_TRUE(e->triangles().empty());
    }
}

TEST(OrnGroundPaintMeshTest, WrapSetsOnlyItsTilesAlphaAndSkipsTilesOutsideTheMesh) {
    OrnGroundPaintMesh p;
    p.Data.X = 3;
    p.Data.Y = 2;
    std::vector<eng::Color32> colours(24, eng::Color32{1, 2, 3, 77});
    struct Case {
        Wrap w;
        int first; // -1: nothing changes
        std::uint8_t a;
    };
    // A tile's first vertex is 4 * (y * 3 + x), so (1, 1) starts at 16. The wrap's alpha is
    // clamped to 0..1 and rounded: 0.5 * 255 = 127.5 becomes 128, and 7.0 becomes 255. Row 2 would
    // start at 24, just past the array, and the huge row would overflow the index sum, so both
    // must be turned away by a range check.
    for (const Case c : {Case{{1, 1, 1.0f}, 16, 255}, Case{{0, 0, 0.0f}, 0, 0}, Case{{2, 0, 0.5f}, 8, 128},
                         Case{{0, 0, 7.0f}, 0, 255}, Case{{0, 2, 0.0f}, -1, 0}, Case{{-1, 0, 0.0f}, -1, 0},
                         Case{{0, 0x7fffffff, 0.0f}, -1, 0}}) {
        SCOPED_TRACE(testing::Message() << c.w.X << "," << c.w.Y);
        auto out = colours;
        p.ChangeColors32ByWrap(out, c.w);
        for (int i = 0; i < 24; ++i) {
            // Exactly the tile's four vertices may change, and in them just the alpha; the colour
            // stays 1, 2, 3.
            const bool hit = c.first >= 0 && i >= c.first && i < c.first + 4;
            EXPECT_EQ(out[static_cast<std::size_t>(i)],
                      (eng::Color32{1, 2, 3, hit ? c.a : static_cast<std::uint8_t>(77)}))
                << i;
        }
    }
}

// A tile names the actor who painted it, not a camp; the camp is worked out on the receiving side.
proto::PaintTile Tile(int x, int y, int actor) {
    proto::PaintTile t;
    t.set_x(x);
    t.set_y(y);
    t.set_actor(actor);
    return t;
}

// The kit map in turf mode: 30 x 14 tiles, local player 1 in camp 1, actors 4..6 in camp 2.
class GroundPaintTest : public ::testing::Test {
protected:
    orn_test::BundleEnv e;
    std::unique_ptr<BattleTables> tables;
    // The model and the map below are borrowed: GameMgr and SceneMgr own them, so both pointers
    // are dead after App::Destroy.
    BattleModel* model = nullptr;
    BattleMap* map = nullptr;
    std::unique_ptr<BattleGlobalSpeEftMgr> mgr;
    eng::PhaseHookId hook{};
    // SetUp reads this flag and mapId, so a derived fixture has to set them in its constructor.
    bool withPaint = true;
    const char* mapId = BattleTables::TURF_MAP_ID;

    // The order matters: component types are registered and the scene is served before the app
    // starts, the model is filled before the map is built, and the manager is created once the map
    // is ready. A failed ASSERT here skips the test body but not TearDown.
    void SetUp() override {
        RegisterBattleRenderComponents();
        ASSERT_TRUE(ServeGroundScene(e, withPaint));
        orn::App::AppConfig conf;
        orn::App::Start(conf);
        tables = std::make_unique<BattleTables>();
        model = orn::App::GameMgr().AddModel(std::make_unique<BattleModel>());
        auto m = MatchBuilder::Standard().LocalPlayer(1).Build();
        NetOptimizeHelper::SetMapId(m.matchinfo().mapid());
        NetOptimizeHelper::SetGridInfo(GridInfo(m.matchinfo().grid()));
        model->Reset();
        auto data = BattleMapData::Deserialize(m.matchinfo());
        // Replaces the map id that came with the match; this is what switches between the turf and
        // football fixtures.
        data->mapId = mapId;
        model->UpdateMapData(data);
        model->UpdateLocalPlayerId(1);
        auto owned = std::make_unique<BattleMap>(e.res.get());
        map = owned.get();
        orn::App::GameMgr().SceneMgr().SetMap(std::move(owned)); // starts it
        ASSERT_TRUE(e.Until([&] { return map->IsReady(); }));
        mgr = std::make_unique<BattleGlobalSpeEftMgr>();
        // An eighth of a second is exact in binary, so frame times add up without rounding. Three
        // frames make 0.375 s, still inside the 0.4 s wait; the fourth makes 0.5 s and ends it.
        e.env.Host().SetFrameDelta(0.125);
        // The test owns the manager, so it has to drive Update itself, once per engine frame.
        hook = eng::Host::Current().AddPhaseHook(eng::Phase::Update, [this] {
            if (mgr) mgr->Update();
        });
    }
    // The hook goes first so that no frame reaches a dying manager, and the manager is destroyed
    // while the app's event manager, where it is registered, still exists. Destroy may be a second
    // call here, since one test already makes it. The null checks cover a SetUp that stopped
    // early.
    void TearDown() override {
        eng::Host::Current().RemovePhaseHook(hook);
        if (mgr) mgr->Destroy();
        mgr.reset();
        orn::App::Destroy();
        tables.reset();
    }
    OrnGroundPaintMesh* Mesh() const { return map->PaintMesh(); }
    // Reads the first of the tile's four vertices, with rows of 30 tiles: tile (2, 3) is at 4 * (3
    // * 30 + 2) = 368. It needs a paint mesh and the kit's 30 columns.
    std::uint8_t Alpha(int x, int y) const {
        return Mesh()->CurrentMesh()->colors32()[static_cast<std::size_t>(4 * (y * 30 + x))].a;
    }
    // Sends the tiles through the event manager, so the manager's subscription is tested along
    // with the painting.
    void Paint(std::vector<proto::PaintTile> tiles) {
        orn::App::GameMgr().EventMgr().EmitEvent(PaintTileEvent(tiles, 0.0f));
    }
    struct Fx {
        std::string res;
        eng::Vector3 pos;
    };
    // Reads the live effect actors. A loader or component of another type gives an empty name or a
    // zero position, which then fails the comparison instead of crashing.
    std::vector<Fx> Effects() const {
        std::vector<Fx> out;
        for (orn::Actor* a : orn::App::GameMgr().SceneMgr().GetActorsByType("effect")) {
            auto* l = dynamic_cast<ObjectPoolLoader*>(&a->Loader());
            auto* s = a->CompMgr().GetComp<CommonSfx>();
            out.push_back({l ? l->ResName() : "", s ? s->pos : eng::Vector3()});
        }
        return out;
    }
};

TEST_F(GroundPaintTest, LocalPaintShowsItsEffectAtOnceAndItsAlphaAfterTheWait) {
    BattleGroundPaint* p = mgr->Paint();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->x_dimension(), 30);
    EXPECT_EQ(p->y_dimension(), 14);
    ASSERT_EQ(Alpha(2, 3), 255) << "built white";
    Paint({Tile(2, 3, 2)});
    // No frame has run since the event, so the effect must be created inside the event call
    // itself.
    auto fx = Effects();
    ASSERT_EQ(fx.size(), 1u);
    EXPECT_EQ(fx[0].res, "fx_p_ColorPaint_blue.prefab");
    EXPECT_EQ(fx[0].pos, p->GetGridPos(2, 3));
    // A tile centre is 2 * x + 1 - columns, here 5 - 30 = -25, and in the same way 7 - 14 = -7 for
    // the row.
    EXPECT_EQ(fx[0].pos, eng::Vector3(2 * 2 - 29, 0, 3 * 2 - 13));
    e.Step(3);
    EXPECT_EQ(Alpha(2, 3), 255) << "0.3 s: still waiting";
    e.Step(1);
    EXPECT_EQ(Alpha(2, 3), 0);
    EXPECT_EQ(Alpha(3, 3), 255);

    // The same camp again: no effect and no new wait.
    Paint({Tile(2, 3, 3)});
    // Actor 3 is in camp 1 like actor 2, so the tile's owner does not change.
    EXPECT_EQ(Effects().size(), 1u);
    EXPECT_FALSE(p->Cell(2, 3)->Tweening);
}

TEST_F(GroundPaintTest, TakeOverDuringTheWaitRestartsItAndShowsTheLatestCamp) {
    Paint({Tile(5, 5, 1)});
    e.Step(2);
    Paint({Tile(5, 5, 4)});
    auto fx = Effects();
    ASSERT_EQ(fx.size(), 2u);
    EXPECT_EQ(fx[1].res, "fx_p_ColorPaint_red.prefab");
    // Three frames after the take-over but five after the first paint (0.625 s). Had the wait not
    // restarted, the tile would be written by now.
    e.Step(3);
    EXPECT_EQ(Alpha(5, 5), 255);
    // Alpha is 255 both before and after the write here, so the Dirty flag is what tells waiting
    // from done.
    EXPECT_TRUE(mgr->Paint()->Cell(5, 5)->Dirty);
    e.Step(1);
    EXPECT_FALSE(mgr->Paint()->Cell(5, 5)->Dirty);
    EXPECT_EQ(Alpha(5, 5), 255) << "never showed the local camp";
    // An actor in no camp: the other camp's colour.
    Paint({Tile(6, 5, 99)});
    EXPECT_EQ(Effects().back().res, "fx_p_ColorPaint_red.prefab");
}

TEST_F(GroundPaintTest, SnapshotTilesChangeInTheNextFrameWithoutEffectsAndOneWritePerFrame) {
    Paint({Tile(0, 0, 4)}); // waiting for its effect
    ASSERT_EQ(Effects().size(), 1u);
    proto::BattleColorInfo info;
    for (int i = 0; i < 10; ++i)
        *info.add_tiles() = Tile(i, 0, i < 5 ? 1 : 5);
    *info.add_tiles() = Tile(30, 0, 1);  // outside: skipped
    *info.add_tiles() = Tile(0, -1, 1);  // outside: skipped
    *info.add_tiles() = Tile(29, 13, 1); // still applied after them
    // The mesh counts its colour uploads. Comparing with a count taken here leaves out those made
    // while the scene was built.
    const int writes = Mesh()->CurrentMesh()->writes().colors32;
    mgr->OnFetchColorInfo(&info);
    EXPECT_EQ(Effects().size(), 1u);
    e.Step(1);
    // One upload carries all the tiles of the snapshot. Tile (0, 0) is among them although its own
    // wait had just begun.
    EXPECT_EQ(Mesh()->CurrentMesh()->writes().colors32, writes + 1);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Alpha(i, 0), i < 5 ? 0 : 255) << i;
    EXPECT_EQ(Alpha(29, 13), 0);
    e.Step(2);
    EXPECT_EQ(Mesh()->CurrentMesh()->writes().colors32, writes + 3) << "also with nothing to write";
    // Only 0 and 255 ever reach the mesh; unpainted tiles keep their built alpha.
    for (const eng::Color32& c : Mesh()->CurrentMesh()->colors32())
        EXPECT_TRUE(c.a == 0 || c.a == 255);

    proto::BattleColorInfo empty;
    mgr->OnFetchColorInfo(&empty);
    // Nothing is checked afterwards: an empty snapshot and a null one just have to be accepted.
    mgr->OnFetchColorInfo(nullptr);
}

TEST_F(GroundPaintTest, ASnapshotOverAWaitingTileShowsItNextFrameWhileTheOtherWaitsGoOn) {
    BattleGroundPaint* p = mgr->Paint();
    Paint({Tile(1, 1, 2), Tile(2, 1, 2)}); // local paint: both wait for their effects
    e.Step(1);
    proto::BattleColorInfo info;
    *info.add_tiles() = Tile(1, 1, 5); // taken over while waiting
    *info.add_tiles() = Tile(3, 1, 2);
    mgr->OnFetchColorInfo(&info);
    // Two frames since the paint, one since the snapshot. Tile (1, 1) is written for camp 2, which
    // leaves its alpha at 255.
    e.Step(1);
    EXPECT_FALSE(p->Cell(1, 1)->Dirty);
    EXPECT_EQ(Alpha(1, 1), 255);
    EXPECT_EQ(Alpha(3, 1), 0);
    EXPECT_TRUE(p->Cell(2, 1)->Dirty) << "0.25 s of its 0.4 s wait";
    EXPECT_EQ(Alpha(2, 1), 255);
    // Four frames in all, 0.5 s, so tile (2, 1) ends its own wait on time, undisturbed by the
    // snapshot.
    e.Step(2);
    EXPECT_FALSE(p->Cell(2, 1)->Dirty);
    EXPECT_EQ(Alpha(2, 1), 0);
    // Every tile written and clean: later paint still reaches the mesh, and quiet frames change nothing.
    proto::BattleColorInfo again;
    *again.add_tiles() = Tile(1, 1, 2);
    *again.add_tiles() = Tile(3, 1, 5);
    mgr->OnFetchColorInfo(&again);
    e.Step(1);
    EXPECT_EQ(Alpha(1, 1), 0);
    EXPECT_EQ(Alpha(3, 1), 255);
    e.Step(3);
    EXPECT_EQ(Alpha(1, 1), 0);
    EXPECT_EQ(Alpha(2, 1), 0);
    EXPECT_EQ(Alpha(3, 1), 255);
}

TEST_F(GroundPaintTest, ColoursWrittenToTheMeshFromElsewhereStayUnderLaterFrames) {
    Paint({Tile(1, 1, 1)});
    e.Step(4);
    ASSERT_EQ(Alpha(1, 1), 0);
    const auto m = Mesh()->CurrentMesh();
    // Alpha 77 is a value painting never writes, so it marks whatever a later frame leaves alone.
    m->AssignColors32(std::vector<eng::Color32>(m->colors32().size(), eng::Color32{9, 9, 9, 77}));
    proto::BattleColorInfo info;
    *info.add_tiles() = Tile(2, 2, 4);
    mgr->OnFetchColorInfo(&info);
    for (int frame = 0; frame < 3; ++frame) {
        e.Step(1);
        EXPECT_EQ(Alpha(2, 2), 255) << frame;
        // This tile was painted before. Getting 77 and not 0 shows that a frame starts from the
        // mesh's present colours and changes just the newly dirty tiles.
        EXPECT_EQ(Alpha(1, 1), 77) << frame;
        EXPECT_EQ(Alpha(3, 3), 77) << frame;
    }
    // A rebuilt mesh is read afresh too.
    Mesh()->RefreshMesh();
    *info.mutable_tiles(0) = Tile(4, 4, 1);
    mgr->OnFetchColorInfo(&info);
    e.Step(2);
    EXPECT_EQ(Alpha(4, 4), 0);
    // Compares with the neighbour (3, 2), untouched since the rebuild: the earlier paint of (2, 2)
    // is not replayed onto a rebuilt mesh.
    EXPECT_EQ(Alpha(2, 2), Mesh()->CurrentMesh()->colors32()[4 * (2 * 30 + 3)].a)
        << "built colours elsewhere";
}

TEST_F(GroundPaintTest, DestroyStopsListeningAndUpdating) {
    const auto handlers = orn::App::GameMgr().EventMgr().HandlerCount("MapEvent");
    mgr->Destroy();
    EXPECT_EQ(mgr->Paint(), nullptr);
    // One handler fewer, so Destroy removes the manager's own subscription and leaves the others
    // in place.
    EXPECT_EQ(orn::App::GameMgr().EventMgr().HandlerCount("MapEvent"), handlers - 1);
    Paint({Tile(1, 1, 1)});
    // Five frames, 0.625 s, are longer than the wait, so a tile still being processed would show.
    e.Step(5);
    EXPECT_TRUE(Effects().empty());
    EXPECT_EQ(Alpha(1, 1), 255);
}

class FootballPaintTest : public GroundPaintTest {
protected:
    FootballPaintTest() { mapId = BattleTables::MAP_ID; }
};

// The paint mesh is in the scene here, as the Alpha reads need it, but outside turf mode the
// manager makes no paint object. Both the event and the snapshot have to cope with that.
TEST_F(FootballPaintTest, NoTileModelOutsideTurfMode) {
    EXPECT_EQ(mgr->Paint(), nullptr);
    Paint({Tile(1, 1, 1)});
    proto::BattleColorInfo info;
    *info.add_tiles() = Tile(0, 0, 1);
    mgr->OnFetchColorInfo(&info);
    e.Step(5);
    EXPECT_TRUE(Effects().empty());
    EXPECT_EQ(Alpha(1, 1), 255);
    EXPECT_EQ(Alpha(0, 0), 255);
}

class NoPaintMeshTest : public GroundPaintTest {
protected:
    NoPaintMeshTest() { withPaint = false; }
};

// The opposite case: the paint object exists but has zero columns, so each tile counts as outside
// the grid. Alpha cannot be used in this fixture.
TEST_F(NoPaintMeshTest, TurfMapWithoutPaintMeshIgnoresEveryTile) {
    ASSERT_NE(mgr->Paint(), nullptr);
    EXPECT_EQ(mgr->Paint()->x_dimension(), 0);
    Paint({Tile(1, 1, 1)});
    proto::BattleColorInfo info;
    *info.add_tiles() = Tile(0, 0, 1);
    mgr->OnFetchColorInfo(&info);
    e.Step(5);
    EXPECT_TRUE(Effects().empty());
}

TEST_F(GroundPaintTest, TileCentresFollowTheMeshDataAtCallTime) {
    OrnGroundPaintMesh* m = Mesh();
    // Changes the data without rebuilding the mesh. With 33 x 15 tiles, tile (0, 0) is centred at
    // (1 - 33, 1 - 15) = (-32, -14).
    m->Data.X = 33;
    m->Data.Y = 15;
    EXPECT_EQ(mgr->Paint()->GetGridPos(0, 0), eng::Vector3(-32, 0, -14));
    EXPECT_EQ(mgr->Paint()->GetGridPos(32, 14), eng::Vector3(32, 0, 14));
}

TEST_F(GroundPaintTest, TheMapPictureShowsTheTilesTheMeshShowsInTheirCampsColours) {
    Paint({Tile(2, 3, 1), Tile(20, 10, 5)});
    // The picture follows what the mesh shows, not who owns the tile, so a tile still waiting is
    // left out.
    EXPECT_TRUE(BattleMapPictureSource::Capture(mgr->Paint()).tiles.empty())
        << "still waiting for the effect";
    e.Step(4);
    ASSERT_EQ(Alpha(2, 3), 0);
    const BattleMapPictureScene s = BattleMapPictureSource::Capture(mgr->Paint());
    ASSERT_EQ(s.tiles.size(), 2u);
    const BattleMapPicture pic(s);
    const eng::Raster r = pic.Draw();
    // Samples a point off the tile's centre. The offsets stay below 1, half a tile, so the point
    // is still inside the same tile.
    const auto at = [&](eng::Vector3 w) {
        int x = 0, y = 0;
        pic.PixelOf({w.x + 0.3f, w.z + 0.7f}, x, y);
        return r.At(x, y);
    };
    EXPECT_EQ(at(mgr->Paint()->GetGridPos(2, 3)), BattleMapPicture::LOCAL_CAMP);
    EXPECT_EQ(at(mgr->Paint()->GetGridPos(20, 10)), BattleMapPicture::OTHER_CAMP);
    EXPECT_EQ(at(mgr->Paint()->GetGridPos(3, 3)), BattleMapPicture::GROUND) << "never painted";
    EXPECT_TRUE(BattleMapPictureSource::Capture(nullptr).tiles.empty());
}

TEST_F(GroundPaintTest, ColumnsAndRowsAreHalfTheMapSizeRoundedToEven) {
    struct Case {
        float width, height;
        std::int32_t x, y;
    };
    // Halves go to the even neighbour: 65 / 2 = 32.5 gives 32, 67 / 2 = 33.5 gives 34 and 29 / 2 =
    // 14.5 gives 14. Plain rounding up or down would fail one of these.
    for (const Case c :
         {Case{66, 30, 33, 15}, Case{65, 30, 32, 15}, Case{67, 29, 34, 14}, Case{60, 28, 30, 14}}) {
        SCOPED_TRACE(c.width);
        // The size has to be in the model before the new map is built from it.
        model->MapData->width = c.width;
        model->MapData->height = c.height;
        auto owned = std::make_unique<BattleMap>(e.res.get());
        // The fixture's own map pointer still names the first map, so Mesh() and Alpha() are of no
        // use from here on.
        BattleMap* next = owned.get();
        orn::App::GameMgr().SceneMgr().SetMap(std::move(owned));
        ASSERT_TRUE(e.Until([&] { return next->IsReady(); }));
        ASSERT_NE(next->PaintMesh(), nullptr);
        EXPECT_EQ(next->PaintMesh()->Data.X, c.x);
        EXPECT_EQ(next->PaintMesh()->Data.Y, c.y);
        EXPECT_EQ(next->PaintMesh()->CurrentMesh()->vertices().size(),
                  static_cast<std::size_t>(4 * c.x * c.y));
    }
}

} // namespace
} // namespace skarn::test
