// The picture record taken from a loaded match: map elements from the model, tanks and the other actors
// from the scene, turf tiles from the tile model, and the main camera's view on the ground.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/GameCamera.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/flow/ActorTypeDef.h"
#include "game/battle/actors/BattleActorMgr.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/flow/BattleMapData.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/stage/BattleMapPictureSource.h"
#include "game/battle/render/BattleMapPicture.h"
#include "game/data/Tables.h"
#include "platform/engine/math/Quaternion.h"
#include "platform/engine/scene/SceneObject.h"
#include "server/content/TableBlobWriter.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "tests/support/battle/BattleTables.h"
#include "tests/support/battle/LoadedMatch.h"

namespace skarn::test {
namespace {

using P = BattleMapPicture;

// Channel-wise average, the colour expected where an overlay is blended half and half over the
// ground. The sum is taken as int, so two bytes can't overflow, and the division drops the
// remainder: 255 and 100 give 177.
eng::Rgb Half(eng::Rgb a, eng::Rgb b) {
    return {static_cast<std::uint8_t>((a.r + b.r) / 2), static_cast<std::uint8_t>((a.g + b.g) / 2),
            static_cast<std::uint8_t>((a.b + b.b) / 2)};
}

// Tile (x, y) of the kit map (2-unit tiles from the corner (-30, -14)) to its world centre.
eng::Vector2 TileCentre(int x, int y) {
    // The +1 is half a tile. Tile (3, 5) gives (-30 + 6 + 1, -14 + 10 + 1) = (-23, -3).
    return {-30.0f + 2 * x + 1, -14.0f + 2 * y + 1};
}

// Starts the app, loads a kit match and adds one map element of each kind under test. The tests
// then place actors in the scene or aim the camera, and call Capture, which reads the model and
// scene as they stand at that moment. Anything changed afterwards needs a new Capture.
class PictureSourceTest : public orn::testing::CoreFixture {
protected:
    PictureSourceTest() {
        // The app has to run before the match is loaded, and the destructor undoes the two in
        // reverse order.
        orn::App::AppConfig conf;
        orn::App::Start(conf);
        LoadedMatch::Options o;
        // The palette test takes the match's own ball from the scene instead of adding one, so it
        // must survive loading.
        o.keepBall = true;
        o.tables = [](BattleTables&) {
            using W = TableBlobWriter;
            // One row for each element type the probes tell apart. The conf name given to add() is
            // the id looked up here, so the two lists must agree, apart from me_box, which is left
            // out on purpose.
            auto rows = W::fromSchema("map_element");
            rows.row({{"id", std::string("me_wall")}, {"type", std::string("barrier_hard")}})
                .row({{"id", std::string("me_rock")}, {"type", std::string("barrier_static")}})
                .row({{"id", std::string("me_brick")},
                      {"type", std::string("barrier_normal")},
                      {"max_hp", 100.0f}})
                .row({{"id", std::string("me_grass")}, {"type", std::string("grass")}})
                .row({{"id", std::string("me_base")}, {"type", std::string("base")}})
                .row({{"id", std::string("me_goal")}, {"type", std::string("goal")}})
                .row({{"id", std::string("me_deco")}, {"type", std::string("decoration")}});
            map_element::Reset(rows.bytes());
        };
        match = std::make_unique<LoadedMatch>(o);
        auto& elements = match->model->MapData->mapElementDatas;
        // Appends a one-tile element: both corners of its TileRect are the same tile. Ids count up
        // from 100 with the list size, so they stay distinct as long as elements are only
        // appended. HP and MAX_HP start equal, which makes a destructible element whole.
        const auto add = [&](const char* conf, int x, int y, const char* data = "", float hp = 0) {
            BattleMapElementData d;
            d.ActorId = std::to_string(100 + elements.size());
            d.TileRect = TileRect({x, y}, {x, y});
            d.TileInfo = MapTile{{x, y}, conf, data, 0};
            d.HP = d.MAX_HP = hp;
            elements.push_back(d);
        };
        add("me_wall", 3, 5);
        add("me_rock", 5, 5);
        // The hit points matter here: the brick counts as standing while HP is above 0. It is the
        // third element added, and the palette test later reaches it by index 2, so keep this
        // order.
        add("me_brick", 7, 5, "", 50);
        add("me_grass", 9, 5);
        // The camp comes from the element's JSON data and decides the colour: camp 1 is the local
        // player's, camp 2 the other side's.
        add("me_base", 11, 5, R"({"camp":1})");
        add("me_goal", 13, 5, R"({"camp":2})");
        add("me_deco", 15, 5);
        add("me_box", 17, 5); // no table row
    }
    // The match goes first because it was loaded into the running app and must not outlive it.
    ~PictureSourceTest() override {
        match.reset();
        orn::App::Destroy();
    }

    orn::SceneMgr& scene() { return orn::App::GameMgr().SceneMgr(); }
    // Gives null for an unknown id. Place(int, ...) uses the result unchecked, so pass it only ids
    // that the kit has.
    PlayerComp* Tank(int id) {
        for (PlayerComp* p : match->mgr->Players())
            if (p->PlayerData().actorId == id) return p;
        return nullptr;
    }
    // The kit's tanks have no body: they stand where their stand-in object is, facing +x.
    void Place(orn::Actor& a, eng::Vector2 at) {
        // An object is made only when the actor has none, so an actor can be placed again without
        // losing the one it has. The map's second coordinate goes to world z, and a yaw of 90
        // turns the default +z forward to +x.
        if (a.Go() == nullptr) a.SetGo(eng::SceneObject::Create(a.ID()));
        a.Go()->transform()->SetPosition({at.x, 0, at.y});
        a.Go()->transform()->SetRotation(eng::Quaternion::Euler(0, 90, 0));
    }
    void Place(int id, eng::Vector2 at) { Place(*Tank(id)->Owner(), at); }
    // Adds a bare actor with just an id, a type and an object at the given point. The scene takes
    // ownership of the actor, so nothing here keeps a pointer to it.
    void Prop(std::string_view type, const char* id, eng::Vector2 at) {
        auto a = std::make_unique<orn::Actor>();
        a->SetID(id);
        a->SetType(std::string(type));
        auto* go = eng::SceneObject::Create(id);
        go->transform()->SetPosition({at.x, 0, at.y});
        a->SetGo(go);
        scene().AddActor(std::move(a));
    }

    std::unique_ptr<LoadedMatch> match;
};

TEST_F(PictureSourceTest, TheKitMatchShowsEveryElementInItsPaletteColour) {
    // Local player 1 and 2 in camp 1, 4 in camp 2; 5 is dead; the rest stand far off in one corner.
    Place(1, {0, 8});
    Place(2, {8, 8});
    Place(4, {16, 8});
    Place(5, {24, 8});
    Tank(5)->SetIsDead(true);
    Place(3, {-26, 10});
    // Neither this tank nor tank 3 is probed; they are parked well away from the points sampled
    // below.
    Place(6, {-20, 10});
    Prop(ActorTypeDef::GEM, "gem1", {-8, -8});
    Prop(ActorTypeDef::SKILL_ACTOR, "sa1", {-4, -8});
    Prop(ActorTypeDef::SKILL_SUMMON, "su1", {0, -8});
    // at(0) throws if the match has no ball, which ends the test here instead of using a bad
    // pointer.
    orn::Actor* ball = scene().GetActorsByType(ActorTypeDef::BALL).at(0);
    Place(*ball, {4, -8});

    const BattleMapPictureScene s = BattleMapPictureSource::Capture();
    ASSERT_EQ(s.mapSize, eng::Vector2(60, 28));
    const P pic(s);
    const eng::Raster r = pic.Draw();
    // The picture has a margin of one unit on each side and 8 pixels per unit: (60 + 2) * 8 = 496
    // wide and (28 + 2) * 8 = 240 high.
    ASSERT_EQ(r.width(), (60 + 2) * 8);
    ASSERT_EQ(r.height(), (28 + 2) * 8);
    // Goes through the picture's own mapping from world to pixel, so the probes don't depend on
    // which way the rows run. A point outside the raster reads as {1, 2, 3} and fails the
    // comparison.
    const auto at = [&](eng::Vector2 w) {
        int x = 0, y = 0;
        pic.PixelOf(w, x, y);
        return r.At(x, y).value_or(eng::Rgb{1, 2, 3});
    };
    struct Probe {
        const char* what;
        eng::Vector2 world;
        eng::Rgb colour;
    };
    // Tank bodies are sampled 0.25 to the side of the centre because the white forward line starts
    // there and runs along +x. The rings are sampled below the centre, across from that line: 0.65
    // off for the local player's and 0.45 off for the dead tank's, which is hollow. A decoration
    // and an element without a table row leave the ground as it was.
    const Probe probes[] = {
        {"immortal barrier", TileCentre(3, 5), P::STATIC_BARRIER},
        {"static barrier", TileCentre(5, 5), P::STATIC_BARRIER},
        {"standing destructible barrier", TileCentre(7, 5), P::DESTRUCTIBLE_BARRIER},
        {"grass", TileCentre(9, 5), Half(P::GROUND, P::GRASS)},
        {"local camp base", TileCentre(11, 5), Half(P::GROUND, P::LOCAL_CAMP)},
        {"other camp goal", TileCentre(13, 5), Half(P::GROUND, P::OTHER_CAMP)},
        {"decoration", TileCentre(15, 5), P::GROUND},
        {"element without a row", TileCentre(17, 5), P::GROUND},
        {"local player", {0, 8.25f}, P::LOCAL_TANK},
        {"local player's ring", {0, 8 - 0.65f}, P::WHITE},
        {"local player's forward", {0.5f, 8}, P::WHITE},
        {"ally", {8, 8.25f}, P::LOCAL_TANK},
        {"ally has no ring", {8, 8 - 0.65f}, P::GROUND},
        {"enemy", {16, 8.25f}, P::OTHER_TANK},
        {"dead tank's ring", {24, 8 - 0.45f}, P::DEAD},
        {"dead tank's inside", {24, 8.25f}, P::GROUND},
        {"ball", {4, -8}, P::BALL},
        {"gem", {-8, -8}, P::GEM},
        {"skill actor", {-4, -8}, P::SKILL_ACTOR},
        {"summon", {0, -8}, P::SUMMON},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(at(p.world), p.colour) << p.what;

    // Its hit points reach 0: ground again.
    match->model->MapData->mapElementDatas[2].HP = 0;
    // A second Capture is needed because the first scene was filled before the hit points changed.
    const BattleMapPictureScene fallen = BattleMapPictureSource::Capture();
    const P after(fallen);
    const eng::Raster r2 = after.Draw();
    int x = 0, y = 0;
    after.PixelOf(TileCentre(7, 5), x, y);
    EXPECT_EQ(r2.At(x, y), P::GROUND);
}

TEST_F(PictureSourceTest, TheCameraTrapezoidMeetsTheGroundUnderTheViewportCorners) {
    orn::GameCamera& cam = scene().Camera();
    // The test needs a live engine camera to set up; after this call with null the wrapper is
    // expected to have one.
    if (!cam.IsCameraAlive()) cam.SetEngineCamera(nullptr);
    ASSERT_TRUE(cam.IsCameraAlive());
    // Straight down from 10 units over (2, -3), 90 degrees square: the corners lie 10 units off on both axes.
    cam.SetOrthographic(false);
    // Half of the 90 degree view is 45, and tan 45 = 1, so from height 10 the view reaches 10
    // units each way: x from 2 - 10 = -8 to 12, z from -3 - 10 = -13 to 7. These corners lie
    // inside the 60 by 28 map, so each has a pixel to check.
    cam.SetFov(90);
    cam.SetAspect(1);
    cam.SetPosition({2, 10, -3});
    cam.SetRotation(eng::Quaternion::Euler(90, 0, 0));
    const BattleMapPictureScene s = BattleMapPictureSource::Capture(nullptr);
    ASSERT_EQ(s.camera.size(), 4u);
    const P pic(s);
    const eng::Raster r = pic.Draw();
    for (const eng::Vector2 c :
         {eng::Vector2{-8, -13}, eng::Vector2{12, -13}, eng::Vector2{12, 7}, eng::Vector2{-8, 7}}) {
        // The corners are looked for in any order, so the test does not fix where the trapezoid
        // starts or which way it runs.
        bool found = false;
        for (const eng::Vector2& got : s.camera)
            found = found || (std::abs(got.x - c.x) < 0.05f && std::abs(got.y - c.y) < 0.05f);
        EXPECT_TRUE(found) << c.x << "," << c.y;
        int x = 0, y = 0;
        pic.PixelOf(c, x, y);
        EXPECT_EQ(r.At(x, y), P::CAMERA) << c.x << "," << c.y;
    }

    // Looking at the horizon: no trapezoid.
    cam.SetRotation(eng::Quaternion::Euler(0, 0, 0));
    // With a level view the rays through the upper corners rise and don't meet the ground, so
    // there are no four points to join and the list stays empty.
    EXPECT_TRUE(BattleMapPictureSource::Capture(nullptr).camera.empty());
}

} // namespace
} // namespace skarn::test
