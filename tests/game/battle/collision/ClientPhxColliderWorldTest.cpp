// The collider world's tables through removals that move the colliders after them, returns under old ids, and
// a collider held under two ids; removed partners forgotten by colliders that met nothing since, and the end
// of frame for colliders that met nothing, listen for exits from mid-pass on, or were marked between frames.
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

// A small world of spheres and boxes whose notifications are written down as "<collider> <kind> <partner>".
class ColliderWorldContactsTest : public ColliderWorldTablesTest {
protected:
    ColliderWorldContactsTest() { world.OnStart(); }
    ~ColliderWorldContactsTest() override { world.OnDestroy(); }
    template <class T>
    std::shared_ptr<T> Listened(std::shared_ptr<T> c, int mask, int collide, bool exits) {
        c->SetMask(mask);
        c->SetCollisionMask(collide);
        ClientPhxCollider* p = c.get();
        c->OnCollideEnterEvent.Subscribe([this, p](ClientPhxCollider& o) { Note(*p, "enter", o); });
        c->OnCollideStayEvent.Subscribe([this, p](ClientPhxCollider& o) { Note(*p, "stay", o); });
        if (exits) {
            c->OnCollideExitEvent.Subscribe([this, p](ClientPhxCollider& o) { Note(*p, "exit", o); });
        }
        return c;
    }
    std::shared_ptr<ClientSpherePhxCollider> Ball(const std::string& id, eng::Vector3 at, bool exits = false) {
        auto c = Listened(std::make_shared<ClientSpherePhxCollider>(id), 1, 2, exits);
        c->SetSphere({at, 0.5f});
        return c;
    }
    std::shared_ptr<ClientAABBPhxCollider> Block(const std::string& id, eng::Vector3 at, bool exits = false) {
        auto c = Listened(std::make_shared<ClientAABBPhxCollider>(id), 2, 1, exits);
        c->SetBounds(eng::Bounds(at, {1, 1, 1}));
        return c;
    }
    void Note(const ClientPhxCollider& c, const char* kind, const ClientPhxCollider& o) {
        lines.push_back(c.ID() + " " + kind + " " + o.ID());
    }
    std::vector<std::string> Frame() {
        lines.clear();
        world.Update();
        return lines;
    }
    using Lines = std::vector<std::string>;
    ClientPhxColliderWorld world;
    Lines lines;
};

TEST_F(ColliderWorldContactsTest, ARemovedPartnerIsForgottenByCollidersThatMetNothingSince) {
    const eng::Vector3 at{2, 0, 2}, away{40, 0, 40};
    auto b = Block("b", at);
    auto x = Ball("x", at);
    auto y = Ball("y", at);
    world.AddStaticCollider("b", b);
    world.AddDynamicCollider("x", x);
    world.AddDynamicCollider("y", y);
    EXPECT_EQ(Frame(), (Lines{"x enter b", "b enter x", "y enter b", "b enter y"}));
    EXPECT_EQ(Frame(), (Lines{"x stay b", "b stay x", "y stay b", "b stay y"}));
    x->SetCenter(away);
    y->SetCenter(away);
    EXPECT_EQ(Frame(), Lines{});
    world.RemoveDynamicCollider("x");
    EXPECT_EQ(Frame(), Lines{}); // b meets nothing: no walk reads its contacts
    EXPECT_EQ(Frame(), Lines{});
    EXPECT_FALSE(b->Remembers(x->Key()));
    EXPECT_TRUE(b->Remembers(y->Key()));
    EXPECT_EQ(b->RememberedCount(), 1u);
    // x back under its id keeps its own contacts; b enters it again, y it never forgot.
    x->SetCenter(at);
    y->SetCenter(at);
    world.AddDynamicCollider("x", x);
    EXPECT_EQ(Frame(), (Lines{"y stay b", "b stay y", "x stay b", "b enter x"}));
    // A collider removed later keeps its contacts as they stood, less the partners removed before it.
    x->SetCenter(away);
    y->SetCenter(away);
    EXPECT_EQ(Frame(), Lines{});
    world.RemoveDynamicCollider("y");
    EXPECT_EQ(Frame(), Lines{});
    world.RemoveStaticCollider("b");
    EXPECT_EQ(Frame(), Lines{});
    EXPECT_TRUE(b->Remembers(x->Key()));
    EXPECT_FALSE(b->Remembers(y->Key()));
    // A new collider under a removed id is entered on both sides.
    auto y2 = Ball("y", at);
    auto c = Block("c", at);
    world.AddStaticCollider("c", c);
    EXPECT_EQ(Frame(), Lines{});
    y->SetCenter(at);
    world.AddDynamicCollider("y", y2);
    EXPECT_EQ(Frame(), (Lines{"y enter c", "c enter y"}));
}

TEST_F(ColliderWorldContactsTest, TheEndOfFrameReachesExitListenersThatMetNothingOrSubscribedMidPass) {
    const eng::Vector3 at{2, 0, 2}, other{8, 0, 8}, away{40, 0, 40};
    auto s = Block("s", at);
    auto t = Block("t", other);
    auto a = Ball("a", at, true);
    auto c = Ball("c", away);
    world.AddStaticCollider("s", s);
    world.AddStaticCollider("t", t);
    world.AddDynamicCollider("a", a);
    world.AddDynamicCollider("c", c);
    EXPECT_EQ(Frame(), (Lines{"a enter s", "s enter a"}));
    // a meets nothing this frame but listens for exits; s gets its exit listener from c's enter handler, during
    // the pass, so its end of frame raises it as well.
    int added = 0;
    c->OnCollideEnterEvent.Subscribe([&](ClientPhxCollider&) {
        if (added++ == 0) {
            s->OnCollideExitEvent.Subscribe([&](ClientPhxCollider& o) { Note(*s, "exit", o); });
        }
    });
    a->SetCenter(away);
    c->SetCenter(other);
    EXPECT_EQ(Frame(), (Lines{"c enter t", "t enter c", "a exit s", "s exit a"}));
    EXPECT_FALSE(a->Remembers(s->Key()));
    EXPECT_FALSE(s->Remembers(a->Key()));
    EXPECT_TRUE(c->Remembers(t->Key())); // no exit listener: kept
    // Back on s: entered on both sides, once, then stays.
    a->SetCenter(at);
    EXPECT_EQ(Frame(), (Lines{"a enter s", "s enter a", "c stay t", "t stay c"}));
    EXPECT_EQ(Frame(), (Lines{"a stay s", "s stay a", "c stay t", "t stay c"}));
}

TEST_F(ColliderWorldContactsTest, PairsMarkedAsTestedBetweenFramesAreLeftOutOfTheNextPassOnly) {
    // The loop over every pair skips a pair either side has marked; the marks last until that side's end of
    // frame, so the pair meets again after.
    const eng::Vector3 at{2, 0, 2};
    auto s = Block("s", at);
    auto d = Ball("d", at);
    world.AddStaticCollider("s", s);
    world.AddDynamicCollider("d", d);
    EXPECT_EQ(Frame(), (Lines{"d enter s", "s enter d"}));
    struct Case {
        const char* what;
        bool onStatic;
    };
    for (const Case& k : {Case{"marked by the static side", true}, Case{"marked by the dynamic side", false}}) {
        k.onStatic ? s->AddChecked(d->Key()) : d->AddChecked(s->Key());
        EXPECT_EQ(Frame(), Lines{}) << k.what;
        EXPECT_FALSE(s->ContainsChecked(d->Key()) || d->ContainsChecked(s->Key())) << k.what;
        EXPECT_EQ(Frame(), (Lines{"d stay s", "s stay d"})) << k.what;
    }
}

TEST_F(ColliderWorldContactsTest, BoxesTouchingAStaticBoxOnACellLineAreMet) {
    // A static box of one cell whose edges lie on cell lines, and boxes that touch it there from above, beside
    // and at a corner, one of no width; the closed boxes touch, so each pair meets.
    const float t = TileHelper::tileSize();
    auto s = Block("s", {1.5f * t, 0, 1.5f * t});
    s->SetBounds(eng::Bounds({1.5f * t, 0, 1.5f * t}, {t, 1, t})); // x and z over [t, 2t]
    world.AddStaticCollider("s", s);
    struct Case {
        const char* what;
        eng::Vector3 centre, size;
    };
    const Case cases[] = {
        {"past the upper x line", {2.5f * t, 0, 1.5f * t}, {t, 1, t}},
        {"past the upper z line", {1.5f * t, 0, 2.5f * t}, {t, 1, t}},
        {"past the upper corner", {2.5f * t, 0, 2.5f * t}, {t, 1, t}},
        {"below the lower x line", {0.5f * t, 0, 1.5f * t}, {t, 1, t}},
        {"of no width on the upper x line", {2 * t, 0, 1.5f * t}, {0, 1, t}},
    };
    for (const Case& c : cases) {
        auto d = std::make_shared<ClientAABBPhxCollider>("d");
        d->SetMask(1);
        d->SetCollisionMask(2);
        d->SetBounds(eng::Bounds(c.centre, c.size));
        d->OnCollideEnterEvent.Subscribe([&](ClientPhxCollider& o) { lines.push_back("d enter " + o.ID()); });
        world.AddDynamicCollider("d", d);
        EXPECT_EQ(Frame(), (Lines{"d enter s", "s enter d"})) << c.what;
        world.RemoveDynamicCollider("d");
        EXPECT_EQ(Frame(), Lines{}) << c.what;
    }
}

} // namespace
} // namespace skarn
