// The collider world's tables through removals that move the colliders after them, returns under old ids, and
// a collider held under two ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/battle/collision/ClientPhxColliderWorld.h"
#include "game/battle/map/TileHelper.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "tests/support/battle/BattleTables.h"

namespace skarn {
namespace {

class ColliderWorldTablesTest : public orn::testing::CoreFixture {
protected:
    ColliderWorldTablesTest() { TileHelper::SetStaticParamsBy(test::BattleTables::MAP_ID); }
    ~ColliderWorldTablesTest() override { TileHelper::ResetForTest(); }
    test::BattleTables tables;
};

TEST_F(ColliderWorldTablesTest, IdsFindTheirCollidersAfterRemovalsMoveTheTable) {
    struct Case {
        const char* what;
        std::vector<std::string> removed; // in the order asked, absent and repeated ids included
    };
    const Case cases[] = {
        {"the first", {"c0"}},
        {"the last", {"c9"}},
        {"several, out of order", {"c7", "c2", "c3"}},
        {"all but one", {"c0", "c1", "c2", "c3", "c4", "c6", "c7", "c8", "c9"}},
        {"absent and repeated ids", {"nobody", "c4", "c4"}},
    };
    for (const Case& c : cases) {
        for (bool isStatic : {false, true}) {
            ClientPhxColliderWorld world;
            world.OnStart();
            std::vector<std::pair<std::string, std::shared_ptr<ClientPhxCollider>>> all;
            for (int i = 0; i < 10; ++i) {
                const std::string id = "c" + std::to_string(i);
                auto s = std::make_shared<ClientSpherePhxCollider>(id);
                all.emplace_back(id, s);
                isStatic ? world.AddStaticCollider(id, s) : world.AddDynamicCollider(id, s);
            }
            world.Update();
            for (const auto& id : c.removed) {
                isStatic ? world.RemoveStaticCollider(id) : world.RemoveDynamicCollider(id);
            }
            world.Update();
            std::vector<std::string> live;
            for (const auto& [id, p] : all) {
                const bool gone = std::find(c.removed.begin(), c.removed.end(), id) != c.removed.end();
                EXPECT_EQ(world.GetCollider(id), gone ? nullptr : p.get()) << c.what << ": " << id;
                if (!gone) {
                    live.push_back(id);
                }
            }
            const auto& table = isStatic ? world.StaticColliders() : world.DynamicColliders();
            std::vector<std::string> order;
            for (const auto& [id, p] : table) {
                order.push_back(id);
            }
            EXPECT_EQ(order, live) << c.what;
            // A removed id returns at the end, and a second removal round still finds every collider.
            const std::string returning = c.removed.front() == "nobody" ? c.removed[1] : c.removed.front();
            const auto& back = all[static_cast<std::size_t>(std::stoi(returning.substr(1)))];
            isStatic ? world.AddStaticCollider(back.first, back.second)
                     : world.AddDynamicCollider(back.first, back.second);
            isStatic ? world.RemoveStaticCollider(live.front()) : world.RemoveDynamicCollider(live.front());
            world.Update();
            EXPECT_EQ(world.GetCollider(live.front()), nullptr) << c.what;
            EXPECT_EQ(world.GetCollider(back.first), back.second.get()) << c.what;
            EXPECT_EQ(table.back().first, back.first) << c.what;
            for (std::size_t i = 1; i < live.size(); ++i) {
                if (live[i] != back.first) {
                    EXPECT_NE(world.GetCollider(live[i]), nullptr) << c.what << ": " << live[i];
                    EXPECT_EQ(world.GetCollider(live[i])->ID(), live[i]) << c.what;
                }
            }
            world.OnDestroy();
        }
    }
}

TEST_F(ColliderWorldTablesTest, OneColliderHeldUnderTwoIdsOrByBothTablesLeavesOnlyWhereItIsRemoved) {
    struct Case {
        const char* what;
        bool secondStatic; // the second id's table (the first is dynamic)
    };
    for (const Case& c : {Case{"one table, two ids", false}, Case{"both tables", true}}) {
        ClientPhxColliderWorld world;
        world.OnStart();
        auto a = std::make_shared<ClientSpherePhxCollider>("a");
        auto b = std::make_shared<ClientSpherePhxCollider>("b");
        auto shared = std::make_shared<ClientSpherePhxCollider>("x");
        auto s0 = std::make_shared<ClientSpherePhxCollider>("s0");
        world.AddStaticCollider("s0", s0); // so the shared collider's places in the two tables differ
        world.AddDynamicCollider("a", a);
        world.AddDynamicCollider("x1", shared);
        world.AddDynamicCollider("b", b);
        c.secondStatic ? world.AddStaticCollider("x2", shared) : world.AddDynamicCollider("x2", shared);
        world.Update();
        // Removing "a" moves both of the shared collider's entries; each id still finds its own.
        world.RemoveDynamicCollider("a");
        world.Update();
        world.RemoveDynamicCollider("x1");
        world.Update();
        EXPECT_EQ(world.GetCollider("x1"), nullptr) << c.what;
        EXPECT_EQ(world.GetCollider("x2"), shared.get()) << c.what;
        EXPECT_EQ(world.GetCollider("b"), b.get()) << c.what;
        std::vector<std::string> dynamicIds;
        for (const auto& [id, p] : world.DynamicColliders()) {
            dynamicIds.push_back(id);
        }
        const std::vector<std::string> expected =
            c.secondStatic ? std::vector<std::string>{"b"} : std::vector<std::string>{"b", "x2"};
        EXPECT_EQ(dynamicIds, expected) << c.what;
        c.secondStatic ? world.RemoveStaticCollider("x2") : world.RemoveDynamicCollider("x2");
        world.Update();
        EXPECT_EQ(world.GetCollider("x2"), nullptr) << c.what;
        EXPECT_EQ(world.GetCollider("b"), b.get()) << c.what;
        world.OnDestroy();
    }
}

TEST_F(ColliderWorldTablesTest, AColliderRemovedAndAddedBackInOneFrameKeepsItsContactsAndIsEnteredAgain) {
    // The removal goes first: its partners forget it, it keeps its own, and it comes back at the end.
    for (bool isStatic : {false, true}) {
        ClientPhxColliderWorld world;
        world.OnStart();
        auto sphere = [](const std::string& id, int mask, int collide) {
            auto s = std::make_shared<ClientSpherePhxCollider>(id);
            s->SetMask(mask);
            s->SetCollisionMask(collide);
            s->SetRadius(1);
            return s;
        };
        auto d = sphere("d", 1, 2);
        auto x = sphere("x", 2, 1);
        auto e = sphere("e", 1, 2);
        std::vector<std::string> lines;
        for (auto* c : {d.get(), x.get(), e.get()}) {
            c->OnCollideEnterEvent.Subscribe(
                [&, c](ClientPhxCollider& o) { lines.push_back(c->ID() + " enter " + o.ID()); });
            c->OnCollideStayEvent.Subscribe(
                [&, c](ClientPhxCollider& o) { lines.push_back(c->ID() + " stay " + o.ID()); });
        }
        world.AddDynamicCollider("d", d);
        isStatic ? world.AddStaticCollider("x", x) : world.AddDynamicCollider("x", x);
        world.AddDynamicCollider("e", e);
        world.Update();
        lines.clear();
        isStatic ? world.RemoveStaticCollider("x") : world.RemoveDynamicCollider("x");
        isStatic ? world.AddStaticCollider("x", x) : world.AddDynamicCollider("x", x);
        world.Update();
        EXPECT_EQ(lines, (std::vector<std::string>{"d enter x", "x stay d", "e enter x", "x stay e"}))
            << (isStatic ? "static" : "dynamic");
        EXPECT_TRUE(d->Remembers(x->Key()));
        EXPECT_TRUE(x->Remembers(d->Key()));
        world.OnDestroy();
    }
}

} // namespace
} // namespace skarn
