// The map half of the actor factory: element actors by type, their boxes, components and models; the ball
// and the gems.
#include <gtest/gtest.h>

#include <set>

#include "game/battle/actors/BallComp.h"
#include "game/battle/actors/BaseComp.h"
#include "game/battle/collision/ClientPhxColliderComp.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/actors/GemComp.h"
#include "game/battle/actors/GoalComp.h"
#include "game/battle/scene/SingleGoLoader.h"
#include "game/battle/flow/BattleSnapshotRecords.h"
#include "game/battle/physics/phxBody.h"
#include "game/battle/physics/phxCollider.h"
#include "tests/game/battle/actors/ElementTestSupport.h"

namespace skarn {
namespace {

using test::ElementTest;

// Element records, a ball and gems are handed to the actor factory, and the actors it returns are
// compared by component ids, model name, type and collision box. The helpers here turn an actor
// into those comparable values. The factory returns either no value, an empty list or a list of
// actors, and the tests keep these three results apart. Most actors never enter a scene, so the
// tests call OnDestroy on them themselves. One test does add its actor and steps frames, to follow
// the loading of a model that has no name.
std::vector<std::string> Ids(orn::Actor& a) {
    std::vector<std::string> ids;
    for (const auto& c : a.CompMgr().Components()) ids.push_back(c->ID());
    return ids;
}
// An actor with another kind of loader gives a placeholder text, so a wrong loader shows up as a
// readable mismatch instead of a null access.
std::string ModelName(orn::Actor& a) {
    auto* l = dynamic_cast<SingleGoLoader*>(&a.Loader());
    return l ? l->ResName() : "<no loader>";
}
// Null means that the actor has no box component, which is the expected result for elements
// without collision.
ClientAABBPhxCollider* Box(orn::Actor& a) {
    auto* c = a.CompMgr().GetComp<ClientAABBPhxColliderComp>();
    return c ? c->AABBCollider() : nullptr;
}

class MapFactoryTest : public ElementTest {};

TEST_F(MapFactoryTest, StaticBarrierSplitsIntoOneActorPerTileInLoopOrder) {
    // The corners are inclusive: columns 2 to 3 and rows 5 to 6 give 2 * 2 = 4 tiles, hence four
    // actors.
    auto list = ActorFactory::CreateMapElementActors(Element("wall7", "me_static", 2, 5, 3, 6));
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->size(), 4u);
    // The column is the outer loop and the row the inner one, so both rows of column 2 come before
    // column 3.
    const std::vector<orn::Int2> order = {{2, 5}, {2, 6}, {3, 5}, {3, 6}};
    std::set<std::string> ids;
    for (std::size_t i = 0; i < 4; ++i) {
        orn::Actor& a = *(*list)[i];
        // Each tile gets an id of 32 characters in place of the element's own, because four actors
        // cannot share wall7.
        EXPECT_EQ(a.ID().size(), 32u);
        EXPECT_EQ(a.Name(), a.ID());
        ids.insert(a.ID());
        EXPECT_EQ(a.Type(), std::optional<std::string>("map_element_immportal"));
        EXPECT_FALSE(a.Active());
        EXPECT_EQ(Ids(a), (std::vector<std::string>{"ClientAABBPhxColliderComp", "StaticBarrierComp"}));
        EXPECT_EQ(ModelName(a), "me_static.prefab");
        ClientAABBPhxCollider* box = Box(a);
        ASSERT_NE(box, nullptr);
        // The collider carries the id of its tile's actor, so a hit on the box can be matched to
        // one tile.
        EXPECT_EQ(box->ID(), a.ID());
        // For tile (2, 5) the centre checked below is x = -30 + 4 + 1 = -25 and z = -14 + 10 + 1 =
        // -3.
        EXPECT_EQ(box->Tile, order[i]) << i;
        EXPECT_TRUE(box->IsStaticTile);
        EXPECT_EQ(box->Mask, 4);
        EXPECT_EQ(box->CollisionMask, 2);
        // Tile (x, y) of 2 on a 60 x 28 map: x from -30 + 2x, z from -14 + 2y; height 3.
        EXPECT_EQ(box->Bounds.center, eng::Vector3(-30 + 2.0f * order[i].x + 1, 1.5f, -14 + 2.0f * order[i].y + 1));
        EXPECT_EQ(box->Bounds.size(), eng::Vector3(2, 3, 2));
        EXPECT_TRUE(a.CompMgr().GetComp<ClientAABBPhxColliderComp>()->Static);
    }
    // A set drops duplicates, so a size of four proves that the ids differ from each other.
    EXPECT_EQ(ids.size(), 4u);
    EXPECT_EQ(ids.count("wall7"), 0u);
    // These actors were never given to a scene, so the test has to end their life itself.
    for (auto& a : *list) a->OnDestroy();
}

TEST_F(MapFactoryTest, BoxesMasksAndComponentsByKind) {
    // A mask of 0 in a row means that no box is expected at all, and the remaining box numbers of
    // that row are then not read.
    struct Case {
        const char* conf;
        std::vector<std::string> comps;
        int mask, collisionMask;
        float centreY, height;
        const char* type;
        const char* model;
    };
    const Case cases[] = {
        {"me_wall", {"ClientAABBPhxColliderComp", "DestructibleBarrierComp"}, 8, 2, 0.75f, 1.5f,
         "map_element_destructible", "me_wall.prefab"},
        {"me_normal", {"ClientAABBPhxColliderComp", "DestructibleBarrierComp"}, 8, 2, 0.5f, 1.0f,
         "map_element_destructible", "me_wall_bare.prefab"},
        {"me_immortal", {"ClientAABBPhxColliderComp", "DestructibleBarrierComp"}, 8, 2, 0.5f, 1.0f,
         "map_element_immportal", "me_wall.prefab"},
        {"me_half", {"ClientAABBPhxColliderComp", "DestructibleBarrierComp"}, 8, 2, 0.5f, 1.0f,
         "map_element_destructible", "me_wall.prefab"},
        {"me_base", {"ClientAABBPhxColliderComp", "BaseComp"}, 32, 2, 2.0f, 4.0f, "map_element_destructible",
         "me_base_red.prefab"},
        // Grass ignores its row's height 3.
        {"me_grass", {"ClientAABBPhxColliderComp", "GrassComp"}, 16, 451, 1.0f, 2.0f, "map_element_immportal",
         "me_grass.prefab"},
        {"me_gem", {"GemRespawnerComp"}, 0, 0, 0, 0, "map_element_immportal", "me_respawner.prefab"},
        {"me_tank_spawn", {"MapElementComp"}, 0, 0, 0, 0, "map_element_immportal", "me_mark.prefab"},
        {"me_deco", {"MapElementComp"}, 0, 0, 0, 0, "map_element_immportal", "me_mark.prefab"},
        {"me_ball_spawn", {"MapElementComp"}, 0, 0, 0, 0, "map_element_immportal", "me_mark.prefab"},
        {"me_goal", {"GoalComp"}, 0, 0, 0, 0, "map_element_immportal", "me_goal_red.prefab"},
    };
    for (const auto& c : cases) {
        // Every kind gets the same 2 by 2 rectangle that splits a static barrier into four, yet
        // here it must give one actor that keeps the element's id.
        auto list = ActorFactory::CreateMapElementActors(Element("e1", c.conf, 2, 5, 3, 6));
        ASSERT_TRUE(list && list->size() == 1) << c.conf;
        orn::Actor& a = *list->front();
        EXPECT_EQ(a.ID(), "e1") << c.conf;
        EXPECT_EQ(a.Name(), "e1") << c.conf;
        EXPECT_EQ(a.Type(), std::optional<std::string>(c.type)) << c.conf;
        EXPECT_EQ(Ids(a), c.comps) << c.conf;
        EXPECT_EQ(ModelName(a), c.model) << c.conf;
        ClientAABBPhxCollider* box = Box(a);
        if (c.mask == 0) {
            EXPECT_EQ(box, nullptr) << c.conf;
        } else {
            ASSERT_NE(box, nullptr) << c.conf;
            EXPECT_EQ(box->Mask, c.mask) << c.conf;
            EXPECT_EQ(box->CollisionMask, c.collisionMask) << c.conf;
            // One box covers the whole rectangle, but its tile is the first corner.
            EXPECT_EQ(box->Tile, orn::Int2(2, 5)) << c.conf;
            // The box spans x from -26 to -22 and z from -4 to 0, which puts the centre at (-24,
            // -2). It stands on the ground, so the centre height is half the box height, such as
            // 0.75 for 1.5.
            EXPECT_EQ(box->Bounds.center, eng::Vector3(-24, c.centreY, -2)) << c.conf;
            EXPECT_EQ(box->Bounds.size(), eng::Vector3(4, c.height, 4)) << c.conf;
        }
        // The type can also be asked for without building an actor, and both ways must agree.
        EXPECT_EQ(ActorFactory::GetMapElementActorType(Element("e1", c.conf, 2, 5, 3, 6)), c.type);
        a.OnDestroy();
    }
}

TEST_F(MapFactoryTest, CampColourOfBasesAndGoals) {
    struct Case {
        const char* conf;
        const char* params;
        const char* model;
        int camp;
    };
    // Camp 1 selects the blue model and camp 2 the red one. With no camp in the parameters the
    // base reads camp 0 and still gets the red model.
    const Case cases[] = {
        {"me_base", R"({"camp":1})", "me_base_blue.prefab", 1},
        {"me_base", R"({"camp":2})", "me_base_red.prefab", 2},
        {"me_base", "{}", "me_base_red.prefab", 0},
        {"me_goal", R"({"camp":1})", "me_goal_blue.prefab", 1},
        {"me_goal", R"({"camp":2})", "me_goal_red.prefab", 2},
    };
    for (const auto& c : cases) {
        auto list = ActorFactory::CreateMapElementActors(Element("b", c.conf, 10, 2, 10, 2, c.params));
        ASSERT_TRUE(list && list->size() == 1);
        orn::Actor& a = *list->front();
        EXPECT_EQ(ModelName(a), c.model) << c.params;
        // A case has either a base or a goal component. The other lookup gives null and its check
        // is skipped.
        if (auto* base = a.CompMgr().GetComp<BaseComp>()) EXPECT_EQ(base->BaseParams().camp, c.camp);
        if (auto* goal = a.CompMgr().GetComp<GoalComp>()) EXPECT_EQ(goal->Param().camp, c.camp);
        a.OnDestroy();
    }
    // Parameters that are not JSON read as camp 0, with a warning.
    auto list = ActorFactory::CreateMapElementActors(Element("b", "me_base", 10, 2, 10, 2, "d10_2"));
    ASSERT_TRUE(list && list->size() == 1);
    // Unreadable parameters do not stop the build: the base appears with the same model as for an
    // absent camp.
    EXPECT_EQ(ModelName(*list->front()), "me_base_red.prefab");
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "bad map element params:d10_2"));
    list->front()->OnDestroy();
}

TEST_F(MapFactoryTest, WhatBuildsNothing) {
    EXPECT_FALSE(ActorFactory::CreateMapElementActors(Element("x", "me_box", 1, 1, 1, 1)).has_value());
    EXPECT_FALSE(ActorFactory::CreateMapElementActors(Element("x", "me_untyped", 1, 1, 1, 1)).has_value());
    BattleMapElementData none = Element("x", "me_wall", 1, 1, 1, 1);
    // The element type itself is valid, so the missing tile rectangle alone must be what prevents
    // the build.
    none.TileInfo.reset();
    EXPECT_FALSE(ActorFactory::CreateMapElementActors(none).has_value());
    // Lines from the cases above are dropped, so the count of one belongs to the unknown id alone.
    th().ClearLines();
    EXPECT_FALSE(ActorFactory::CreateMapElementActors(Element("x", "me_nowhere", 1, 1, 1, 1)).has_value());
    EXPECT_EQ(th().CountLines(eng::LogKind::Error), 1);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "unknown map_element id:me_nowhere"));
    // A rectangle the map cannot hold builds no tile loop at all.
    th().ClearLines();
    // With tiles of 2 a map 60 wide has columns 0 to 29, so a rectangle from 28 to 31 starts
    // inside and ends outside.
    EXPECT_FALSE(ActorFactory::CreateMapElementActors(Element("far", "me_static", 28, 0, 31, 2)).has_value());
    // The lower bound counts as well: column -1 is refused even though the other corner is a valid
    // tile.
    EXPECT_FALSE(ActorFactory::CreateMapElementActors(Element("neg", "me_static", -1, 0, 0, 0)).has_value());
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "bad map actor rect:far"));
    // A goal without appearance has no actor.
    auto goal = ActorFactory::CreateMapElementActors(Element("g", "me_goal_bare", 1, 1, 1, 1));
    // This is a value holding an empty list, unlike the cases above that return no value: the
    // element is known but there is nothing to build.
    ASSERT_TRUE(goal.has_value());
    EXPECT_TRUE(goal->empty());
}

TEST_F(MapFactoryTest, EmptyAppearanceLeavesTheElementWithoutModelButSettled) {
    orn::Actor* a = nullptr;
    {
        auto list = ActorFactory::CreateMapElementActors(Element("b", "me_base_bare", 10, 2, 10, 2, R"({"camp":1})"));
        ASSERT_TRUE(list && list->size() == 1);
        // Ownership of the actor moves out of the list, which is gone at the end of this block, so
        // only the raw pointer is kept for the checks.
        a = Add(std::move(list->front()), false);
    }
    // The load is attempted within these frames, so the warning and the loader's state can be read
    // afterwards.
    Frames(3);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "load param is invalid"));
    EXPECT_EQ(a->Go(), nullptr);
    auto* loader = dynamic_cast<SingleGoLoader*>(&a->Loader());
    ASSERT_NE(loader, nullptr);
    // The loader must count as settled even without a model, or code waiting for it to finish
    // would wait forever.
    EXPECT_TRUE(loader->Settled());
}

TEST_F(MapFactoryTest, BallAndGems) {
    BattleBallData ball;
    ball.ActorId = 200;
    ball.RespawnPos = {3, 4, 1};
    ball.RespawnForward = {0, 1, 0};
    auto actor = ActorFactory::CreateBallComp(ball);
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->ID(), "200");
    EXPECT_EQ(actor->Name(), "200");
    EXPECT_EQ(actor->Type(), std::optional<std::string>("ball"));
    EXPECT_TRUE(actor->Active());
    EXPECT_EQ(Ids(*actor), (std::vector<std::string>{"EntityComp", "BallComp"}));
    EXPECT_EQ(ModelName(*actor), "fx_p_Fireball.prefab");
    auto* entity = actor->CompMgr().GetComp<EntityComp>();
    // The entity does not use its forward, though the body below still receives the respawn
    // forward.
    EXPECT_FALSE(entity->UseForward);
    ASSERT_NE(entity->Body(), nullptr);
    // The body starts asleep at the respawn point.
    EXPECT_TRUE(entity->Body()->Sleeping());
    // The physics vector is turned into an engine vector so that the two can be compared with one
    // check.
    const phxVect3 p = entity->Body()->Position();
    EXPECT_EQ(eng::Vector3(p.x, p.y, p.z), eng::Vector3(3, 4, 1));
    const phxVect3 f = entity->Body()->Forward3D();
    EXPECT_EQ(eng::Vector3(f.x, f.y, f.z), eng::Vector3(0, 1, 0));
    ASSERT_NE(entity->Body()->Collider(), nullptr);
    EXPECT_FLOAT_EQ(entity->Body()->Collider()->Radius(), RADIUS);
    actor->OnDestroy();

    BattleGemData gem;
    gem.ActorId = "g5";
    // Both overloads run through the same checks and differ only in the respawner: the number 7 is
    // stored as the text "7", and without it the id stays empty instead of becoming "0".
    for (bool fromRespawner : {true, false}) {
        auto g = fromRespawner ? ActorFactory::CreateGemComp(gem, 7) : ActorFactory::CreateGemComp(gem);
        EXPECT_EQ(g->ID(), "g5");
        EXPECT_EQ(g->Name(), "g5");
        EXPECT_EQ(g->Type(), std::optional<std::string>("gem"));
        EXPECT_TRUE(g->Active());
        EXPECT_EQ(Ids(*g), (std::vector<std::string>{"GemComp"}));
        EXPECT_EQ(ModelName(*g), "fx_p_Gem.prefab");
        EXPECT_EQ(g->CompMgr().GetComp<GemComp>()->RespawnerId(),
                  fromRespawner ? std::optional<std::string>("7") : std::nullopt);
        g->OnDestroy();
    }
}

} // namespace
} // namespace skarn
