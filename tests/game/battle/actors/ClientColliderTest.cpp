// Client colliders: pair rules, contact bookkeeping through the world, and the collider components.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <limits>
#include <tuple>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/scene/Actor.h"
#include "game/battle/collision/ClientPhxColliderComp.h"
#include "game/battle/collision/ClientPhxColliderUtil.h"
#include "game/battle/collision/ClientPhxColliderWorld.h"
#include "game/battle/collision/ClientPhxCollisionMask.h"
#include "game/battle/collision/ColliderEvent.h"
#include "game/battle/map/TileHelper.h"
#include "platform/engine/scene/SceneObject.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "tests/support/battle/BattleTables.h"

namespace skarn {
namespace {

using M = ClientPhxCollisionMask;

// Tile (i, j) of the 30 x 14 test map with 2-unit tiles, at its centre, on the ground.
eng::Vector3 TileCentre(float i, float j) { return {-30.0f + 2 * i + 1, 0, -14.0f + 2 * j + 1}; }

// The first number says what the collider is, the second what it may meet. Values are passed on
// unchecked, which lets the crowd test ask for NaN, infinite and negative shapes. The result is
// shared because the world keeps its own reference.
std::shared_ptr<ClientSpherePhxCollider> Sphere(const std::string& id, int mask, int cmask, eng::Vector3 c,
                                                float r) {
    auto s = std::make_shared<ClientSpherePhxCollider>(id);
    s->SetMask(mask);
    s->SetCollisionMask(cmask);
    s->SetCenter(c);
    s->SetRadius(r);
    return s;
}

// The size is the full edge length, not the half: {2, 2, 2} about the origin reaches 1 on each
// side.
std::shared_ptr<ClientAABBPhxCollider> Box(const std::string& id, int mask, int cmask, eng::Vector3 c,
                                           eng::Vector3 size) {
    auto b = std::make_shared<ClientAABBPhxCollider>(id);
    b->SetMask(mask);
    b->SetCollisionMask(cmask);
    b->SetBounds(eng::Bounds(c, size));
    return b;
}

// A map element: a static-tile box over tiles [lb, rt].
std::shared_ptr<ClientAABBPhxCollider> Element(const std::string& id, int mask, int cmask, orn::Int2 lb,
                                               orn::Int2 rt) {
    const eng::Vector3 a = TileCentre(static_cast<float>(lb.x), static_cast<float>(lb.y));
    const eng::Vector3 b = TileCentre(static_cast<float>(rt.x), static_cast<float>(rt.y));
    // The centres of the corner tiles lie half a tile inside the element, so one tile, 2 units, is
    // added to their distance. Tiles 5 to 10 have centres 10 units apart and give a box 12 long.
    auto box = Box(id, mask, cmask, (a + b) * 0.5f,
                   eng::Vector3(b.x - a.x + 2, 1, b.z - a.z + 2));
    // The box decides contact by shape. The flag and the tile rectangle are what the cheaper tile
    // test uses, so both must describe the same place.
    box->SetStaticTile(true);
    box->SetTileRect(TileRect(lb, rt));
    return box;
}

// Records every notification as "<receiver> <kind> <other>".
struct Journal {
    std::vector<std::string> lines;
    // Subscribes to enter and stay but not to exit. That matters: without an exit subscriber a
    // collider goes on remembering a partner it has left. The handlers capture this journal by
    // address, so it must stay where it is for as long as the collider can notify.
    void Watch(ClientPhxCollider& c) {
        const std::string me = c.ID();
        c.OnCollideEnterEvent.Subscribe([this, me](ClientPhxCollider& o) { lines.push_back(me + " enter " + o.ID()); });
        c.OnCollideStayEvent.Subscribe([this, me](ClientPhxCollider& o) { lines.push_back(me + " stay " + o.ID()); });
    }
    // Hands over the lines and empties the journal, so each comparison covers only what happened
    // since the last one.
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
};

// Holds a started world on the test map, and a journal. A usual test builds colliders, watches
// them, hands them to the world, calls Update and compares the notifications with an exact list.
// Adding and removing only queue a change that the next Update applies, so nothing is notified
// before that call. Tests that need a clean contact history for each case make their own local
// world.
class ClientColliderTest : public orn::testing::CoreFixture {
protected:
    ClientColliderTest() {
        // The map's parameters are static, so the destructor resets them for other tests. The
        // tables are a member and thus exist before this line runs.
        TileHelper::SetStaticParamsBy(test::BattleTables::MAP_ID);
        world.OnStart();
    }
    ~ClientColliderTest() override {
        world.OnDestroy();
        TileHelper::ResetForTest();
    }
    test::BattleTables tables;
    ClientPhxColliderWorld world;
    Journal journal;
};

TEST_F(ClientColliderTest, MaskRuleDecidesWhichPairsCanTouch) {
    struct Case {
        const char* what;
        int m1, c1, m2, c2;
        bool touches;
    };
    const Case cases[] = {
        {"tank and static barrier", M::TANK, 18, M::STATIC_BARRIER, 2, false},
        {"bullet and grass", M::SKILL_ACTOR_CLIENT_SYN, 125, M::GRASS, 451, true},
        {"tank and grass", M::TANK, 18, M::GRASS, 451, true},
        {"tank and bullet", M::TANK, 18, M::SKILL_ACTOR_CLIENT_SYN, 125, true},
        {"tank and tank", M::TANK, 18, M::TANK, 18, false},
        {"turret and bullet", M::SKILL_SUMMON, 18, M::SKILL_ACTOR_CLIENT_SYN, 125, true},
        {"explosion and grass", M::SKILL_EXPLODE, 16, M::GRASS, 451, true},
        {"explosion and tank", M::SKILL_EXPLODE, 16, M::TANK, 18, false},
        {"wall and bullet", M::STATIC_WALL, 0, M::SKILL_ACTOR_CLIENT_SYN, 125, false},
        {"server actor and grass", M::SKILL_ACTOR_SERVER_SYN, 16, M::GRASS, 451, true},
        {"bullet and destructible barrier", M::SKILL_ACTOR_CLIENT_SYN, 125, M::DESTRUCTIBLE_BARRIER, 2, true},
    };
    for (const auto& c : cases) {
        // A new world for each case, so no contact or queued change of the previous pair is left.
        ClientPhxColliderWorld w;
        w.OnStart();
        // The centres are 0.5 apart and the radii add up to 2, so the shapes always overlap and
        // only the masks can decide.
        auto a = Sphere("a", c.m1, c.c1, {0, 0, 0}, 1);
        auto b = Sphere("b", c.m2, c.c2, {0.5f, 0, 0}, 1);
        int notes = 0;
        a->OnCollideEnterEvent.Subscribe([&](ClientPhxCollider&) { ++notes; });
        b->OnCollideEnterEvent.Subscribe([&](ClientPhxCollider&) { ++notes; });
        w.AddDynamicCollider("a", a);
        w.AddDynamicCollider("b", b);
        w.Update();
        // A touching pair gives two notifications, one to each side. The direct mask check must
        // agree with what the world did.
        EXPECT_EQ(notes, c.touches ? 2 : 0) << c.what;
        EXPECT_EQ(ClientPhxColliderUtil::CheckCollisionMask(*a, *b), c.touches) << c.what;
        w.OnDestroy();
    }
}

TEST_F(ClientColliderTest, ShapesTouchAtTheBoundary) {
    struct Case {
        const char* what;
        std::shared_ptr<ClientPhxCollider> a, b;
        bool touches;
    };
    const int m = M::TANK, cm = M::TANK;
    // Contact includes the boundary. The box reaches 1, so a sphere of radius 1 at 2 just touches
    // and at 2.01 does not. At the corner, 1.5 on two axes leaves a distance of about 0.71, within
    // the radius, while 1.8 on three axes leaves about 1.39, outside it.
    const Case cases[] = {
        {"sphere on a box face", Box("a", m, cm, {0, 0, 0}, {2, 2, 2}), Sphere("b", m, cm, {2, 0, 0}, 1), true},
        {"sphere just off a box face", Box("a", m, cm, {0, 0, 0}, {2, 2, 2}), Sphere("b", m, cm, {2.01f, 0, 0}, 1),
         false},
        {"sphere near a box corner", Box("a", m, cm, {0, 0, 0}, {2, 2, 2}), Sphere("b", m, cm, {1.5f, 1.5f, 0}, 1),
         true},
        {"sphere off a box corner", Box("a", m, cm, {0, 0, 0}, {2, 2, 2}), Sphere("b", m, cm, {1.8f, 1.8f, 1.8f}, 1),
         false},
        {"box after sphere", Sphere("a", m, cm, {0, 0, 0}, 1), Box("b", m, cm, {0, 0, 1.5f}, {1, 1, 1}), true},
        {"spheres touching", Sphere("a", m, cm, {0, 0, 0}, 1), Sphere("b", m, cm, {0, 3, 0}, 2), true},
        {"spheres apart", Sphere("a", m, cm, {0, 0, 0}, 1), Sphere("b", m, cm, {0, 3.01f, 0}, 2), false},
        {"boxes sharing a face", Box("a", m, cm, {0, 0, 0}, {2, 2, 2}), Box("b", m, cm, {2, 0, 0}, {2, 2, 2}), true},
        {"boxes apart on one axis", Box("a", m, cm, {0, 0, 0}, {2, 2, 2}), Box("b", m, cm, {0, 0, 2.1f}, {2, 2, 2}),
         false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClientPhxColliderUtil::CheckShapes(*c.a, *c.b), c.touches) << c.what;
        // Asked in both orders, since the answer must not depend on which shape comes first.
        EXPECT_EQ(ClientPhxColliderUtil::CheckShapes(*c.b, *c.a), c.touches) << c.what;
    }
}

TEST_F(ClientColliderTest, BulletInGrassEntersThenStaysAlsoAfterLeaving) {
    auto grass = Element("grass", M::GRASS, 451, {5, 5}, {5, 5});
    auto bullet = Sphere("bullet", M::SKILL_ACTOR_CLIENT_SYN, 125, TileCentre(5, 5), 0.2f);
    journal.Watch(*grass);
    journal.Watch(*bullet);
    world.AddStaticCollider("grass", grass);
    world.AddDynamicCollider("bullet", bullet);
    world.Update();
    // The dynamic collider of the pair is notified before the static one.
    EXPECT_EQ(journal.Take(), (std::vector<std::string>{"bullet enter grass", "grass enter bullet"}));
    world.Update();
    EXPECT_EQ(journal.Take(), (std::vector<std::string>{"bullet stay grass", "grass stay bullet"}));
    // Moves the bullet four tiles away on both axes. Nobody subscribed to exit, so the frame is
    // silent and both sides keep the contact in memory.
    bullet->SetCenter(TileCentre(9, 9));
    world.Update();
    EXPECT_TRUE(journal.Take().empty());
    bullet->SetCenter(TileCentre(5, 5));
    world.Update();
    // The contact was never forgotten, so coming back counts as stay and not as a second enter.
    EXPECT_EQ(journal.Take(), (std::vector<std::string>{"bullet stay grass", "grass stay bullet"}));
}

TEST_F(ClientColliderTest, DynamicPairsAreNotifiedOncePerFrameFirstVisitedFirst) {
    auto d = Sphere("d", M::TANK, 18, {0, 0, 0}, 1);
    auto e = Sphere("e", M::SKILL_ACTOR_CLIENT_SYN, 125, {0.5f, 0, 0}, 1);
    // Encloses both spheres but has collision mask 0, so it must not appear in the journal.
    auto wall = Box("left_wall", M::STATIC_WALL, 0, {0, 0, 0}, {100, 100, 100});
    journal.Watch(*d);
    journal.Watch(*e);
    journal.Watch(*wall);
    world.AddStaticCollider("left_wall", wall);
    world.AddDynamicCollider("d", d);
    world.AddDynamicCollider("e", e);
    world.Update();
    // The pair is met while d, the first in the table, is visited, so d hears first. When e is
    // visited later in the frame, the pair is not notified again.
    EXPECT_EQ(journal.Take(), (std::vector<std::string>{"d enter e", "e enter d"}));
    world.Update();
    EXPECT_EQ(journal.Take(), (std::vector<std::string>{"d stay e", "e stay d"}));
}

// A crowd large enough for the world to sort its dynamic colliders into cells, over static elements, boxes
// and spheres: the notifications, their order and the remembered partners are those of the loop over every
// pair (modelled here), also with NaN, negative, huge and inverted shapes, static-tile dynamics, and
// removals between frames.
TEST_F(ClientColliderTest, ACrowdIsNotifiedAsTheFullPairLoopWouldNotifyIt) {
    // The position in this list is the collider's number in the model and matches the world's
    // table order. Removed entries are set to null instead of erased, so that the numbers stay
    // valid.
    std::vector<std::shared_ptr<ClientPhxCollider>> live;
    std::vector<std::shared_ptr<ClientPhxCollider>> statics;
    unsigned seed = 12345;
    auto next = [&seed] {
        // A fixed generator makes each run identical, so a failure can be repeated. The unsigned
        // arithmetic wraps by definition, and the result lies between 0 and 0.9999.
        seed = seed * 1103515245u + 12345u;
        return static_cast<float>((seed >> 8) % 10000) / 10000.0f;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (int n = 0; n < 400; ++n) {
        const std::string id = "c" + std::to_string(n);
        const eng::Vector3 c{-30 + 60 * next(), 0, -14 + 28 * next()};
        const int mask = n % 3 == 0 ? M::TANK : M::SKILL_ACTOR_CLIENT_SYN;
        const int cmask = n % 3 == 0 ? 18 : 125;
        std::shared_ptr<ClientPhxCollider> col;
        // Out of every forty colliders seven get an unusual shape: a NaN centre, a negative
        // radius, a huge radius, an infinite centre, an inverted box, a long thin box and a static
        // tile. These are hard to sort into cells, and the world must still treat them as the pair
        // loop does.
        switch (n % 40) {
        case 7: col = Sphere(id, mask, cmask, {nan, 0, c.z}, 0.5f); break;
        case 8: col = Sphere(id, mask, cmask, c, -1.5f); break;
        case 9: col = Sphere(id, mask, cmask, c, 1e30f); break;
        case 10: col = Sphere(id, mask, cmask, {inf, 0, c.z}, 1); break;
        case 11: col = Box(id, mask, cmask, c, {-2, 1, -3}); break;
        case 12: col = Box(id, mask, cmask, c, {40, 1, 0.5f}); break;
        case 13: {
            auto b = Box(id, mask, cmask, c, {1, 1, 1});
            b->SetStaticTile(true);
            // The tile comes from n and not from the box's position, so the two can disagree. The
            // model has to use the tile where the world does.
            b->SetTile({n % 30, n % 14});
            col = b;
            break;
        }
        default:
            if (n % 5 == 0) {
                col = Box(id, mask, cmask, c, {0.2f + 2 * next(), 1, 0.2f + 2 * next()});
            } else {
                col = Sphere(id, mask, cmask, c, 0.1f + next());
            }
        }
        journal.Watch(*col);
        world.AddDynamicCollider(id, col);
        live.push_back(col);
    }
    for (int n = 0; n < 120; ++n) {
        const std::string id = "s" + std::to_string(n);
        // Steps of 7 and 5 scatter the elements over the 30 by 14 tiles: n = 1 lands on (7, 5) and
        // n = 5 on (5, 11).
        const int i = (n * 7) % 30, j = (n * 5) % 14;
        std::shared_ptr<ClientPhxCollider> col;
        switch (n % 12) {
        // A strip over columns i to i + 5, held to the last column, 29, so that one element covers
        // many tiles.
        case 0: col = Element(id, M::GRASS, 451, {i, j}, {std::min(i + 5, 29), j}); break;
        case 1: col = Box(id, M::STATIC_WALL, 3, TileCentre(static_cast<float>(i), static_cast<float>(j)), {3, 1, 2}); break;
        case 2: col = Sphere(id, M::BASE, 3, TileCentre(static_cast<float>(i), static_cast<float>(j)), 1.5f); break;
        case 3: col = Box(id, M::STATIC_BARRIER, 3, {nan, 0, 0}, {1, 1, 1}); break;
        case 4: col = Box(id, M::STATIC_BARRIER, 3, TileCentre(static_cast<float>(i), static_cast<float>(j)), {-2, 1, -2}); break;
        default: col = Element(id, (n % 2) ? M::STATIC_BARRIER : M::DESTRUCTIBLE_BARRIER, 3, {i, j}, {i, j});
        }
        journal.Watch(*col);
        world.AddStaticCollider(id, col);
        statics.push_back(col);
    }
    // The loop over every pair: each dynamic collider meets the static ones, then every other dynamic one, in
    // table order; a dynamic pair is tested once a frame. Partners are numbered dynamic first, then static.
    const std::size_t all = live.size() + statics.size();
    // Row and column are receiver and partner. Each side has its own entry, because one may still
    // remember a contact that the other has lost.
    std::vector<std::vector<bool>> remembers(all, std::vector<bool>(all, false));
    // Returns the lines expected for one frame and updates the memory on the way, so it must run
    // exactly once for each Update of the world.
    auto model = [&] {
        std::vector<std::string> out;
        // Notifies a first and b second. The kind is read before the entry is set, so the first
        // contact is an enter and every later one a stay, even after the two were apart.
        auto note = [&](std::size_t a, std::size_t b, ClientPhxCollider& ca, ClientPhxCollider& cb) {
            for (auto [me, other, cm, co] : {std::tuple{a, b, &ca, &cb}, std::tuple{b, a, &cb, &ca}}) {
                const std::string kind = remembers[me][other] ? " stay " : " enter ";
                remembers[me][other] = true;
                out.push_back(cm->ID() + kind + co->ID());
            }
        };
        // Made anew in each call, because a pair counts as tested for one frame only.
        std::vector<std::vector<bool>> tested(live.size(), std::vector<bool>(live.size(), false));
        for (std::size_t d = 0; d < live.size(); ++d) {
            if (!live[d]) continue;
            for (std::size_t k = 0; k < statics.size(); ++k) {
                ClientPhxCollider& st = *statics[k];
                ClientPhxCollider& dy = *live[d];
                if (!ClientPhxColliderUtil::CheckCollisionMask(st, dy)) continue;
                bool touch;
                // For two static tiles the grid alone decides, without shapes: they touch when
                // they are at most one tile apart on both axes. Tiles (5, 5) and (6, 4) touch, (5,
                // 5) and (7, 5) do not.
                if (st.IsStaticTile && dy.IsStaticTile) {
                    touch = std::abs(st.Tile.x - dy.Tile.x) <= 1 && std::abs(st.Tile.y - dy.Tile.y) < 2;
                } else {
                    touch = ClientPhxColliderUtil::CheckTiles(st, dy) && ClientPhxColliderUtil::CheckShapes(st, dy);
                }
                // The dynamic collider goes first, and a static partner's number starts after all
                // the dynamic ones.
                if (touch) note(d, live.size() + k, dy, st);
            }
            for (std::size_t e = 0; e < live.size(); ++e) {
                // A pair marked while d was the partner is skipped when d's own turn comes. This
                // is what keeps a dynamic pair to one shape test a frame.
                if (!live[d] || !live[e] || d == e || tested[d][e]) continue;
                ClientPhxCollider& a = *live[e];
                ClientPhxCollider& b = *live[d];
                if (!ClientPhxColliderUtil::CheckCollisionMask(a, b)) continue;
                bool touch;
                if (a.IsStaticTile && b.IsStaticTile) {
                    // Static-tile pairs are not marked as tested. If two such dynamic colliders
                    // touch, the pair is noted again on the other one's turn, so their first frame
                    // gives an enter and then a stay to each.
                    touch = std::abs(a.Tile.x - b.Tile.x) <= 1 && std::abs(a.Tile.y - b.Tile.y) < 2;
                } else {
                    // A pair turned away by its tiles is not marked either and is looked at again
                    // from the other side.
                    if (!ClientPhxColliderUtil::CheckTiles(a, b)) continue;
                    // Marked before the shapes are compared, so a pair that misses is not tested a
                    // second time in this frame.
                    tested[d][e] = tested[e][d] = true;
                    touch = ClientPhxColliderUtil::CheckShapes(a, b);
                }
                if (touch) note(d, e, b, a);
            }
        }
        return out;
    };
    std::size_t notes = 0;
    for (int frame = 0; frame < 6; ++frame) {
        world.Update();
        const auto seen = journal.Take();
        // Stops at the first difference, since later frames build on the contacts remembered here
        // and would only repeat the failure.
        ASSERT_EQ(seen, model()) << "frame " << frame;
        notes += seen.size();
        for (std::size_t i = 0; i < live.size(); ++i) {
            if (!live[i]) continue;
            if (auto* s = dynamic_cast<ClientSpherePhxCollider*>(live[i].get())) {
                // Each step is at most 0.35 along an axis, so contacts begin and end gradually.
                // The two numbers are drawn in separate statements, because the order in which
                // function arguments are evaluated is not fixed.
                const float dx = 0.7f * (next() - 0.5f);
                const float dz = 0.7f * (next() - 0.5f);
                s->SetCenter(s->Sphere.center + eng::Vector3(dx, 0, dz));
            }
            // Frame 0 removes colliders 0, 17, 34 and so on, and frame 1 removes 1, 18, 35. The
            // gaps are thus spread over the whole table.
            if (i % 17 == static_cast<std::size_t>(frame)) {
                // Only queued here. The next Update applies it before the next model call, so the
                // model can drop the collider at once and still agree.
                world.RemoveDynamicCollider(live[i]->ID());
                live[i] = nullptr;
                // Clears the column, not the row: the partners forget a removed collider.
                for (auto& row : remembers) row[i] = false;
            }
        }
    }
    EXPECT_GT(notes, 400u); // the crowd touches: the comparison is not of two empty journals
}

// Colliders that only take up room: with them the world sorts its dynamic colliders into cells.
void AddFillers(ClientPhxColliderWorld& w, int count) {
    // Mask 0 keeps the fillers from meeting anything, each other included. They stand 0.1 apart in
    // a row at z 13, starting at x -28.
    for (int n = 0; n < count; ++n) {
        w.AddDynamicCollider("filler" + std::to_string(n),
                             Sphere("filler" + std::to_string(n), 0, 0, {-28.0f + 0.1f * static_cast<float>(n), 0, 13}, 0.2f));
    }
}

// A box edge just below a cell boundary and a sphere reaching the boundary exactly touch by the pair test's
// float rounding (8.00000012 rounds to the radius): the cells must not keep them apart.
TEST_F(ClientColliderTest, APairTouchingByRoundingAcrossACellBoundaryIsNotified) {
    struct Case {
        const char* what;
        bool boxIsStatic;
        int fillers;
    };
    const Case cases[] = {
        {"static box, dynamic sphere", true, 0},
        {"dynamic box and sphere, few", false, 0},
        {"dynamic box and sphere, sorted into cells", false, 130},
    };
    // The same touching pair goes through three paths: static against dynamic, a few dynamic
    // colliders, and a crowd sorted into cells.
    for (const auto& c : cases) {
        ClientPhxColliderWorld w;
        w.OnStart();
        auto box = std::make_shared<ClientAABBPhxCollider>("box");
        box->SetMask(1);
        box->SetCollisionMask(1);
        eng::Bounds edge;
        // The upper x edge is the float just below 2. The ball at 10 with radius 8 reaches exactly
        // 2, so the two lie on opposite sides of the boundary.
        edge.SetMinMax({0, 0, 0}, {1.99999988f, 1, 1});
        box->SetBounds(edge);
        // Bounds are kept as centre and extents, so the edge is computed again when read. This
        // makes sure that it did not round up to 2, which would make the case pointless.
        ASSERT_LT(box->Bounds.max().x, 2.0f);
        auto ball = Sphere("ball", 1, 1, {10, 0, 0.5f}, 8);
        // Confirms first that the pair test calls this a contact. If the world stays silent
        // afterwards, the cells are to blame and not the shapes.
        ASSERT_TRUE(ClientPhxColliderUtil::CheckShapes(*box, *ball)) << c.what;
        Journal j;
        j.Watch(*box);
        j.Watch(*ball);
        if (c.boxIsStatic) {
            w.AddStaticCollider("box", box);
        } else {
            w.AddDynamicCollider("box", box);
        }
        AddFillers(w, c.fillers);
        w.AddDynamicCollider("ball", ball);
        w.Update();
        // A static box hears second, as the dynamic ball goes first. A dynamic box hears first, as
        // it was added before the ball.
        const auto expected = c.boxIsStatic ? std::vector<std::string>{"ball enter box", "box enter ball"}
                                            : std::vector<std::string>{"box enter ball", "ball enter box"};
        EXPECT_EQ(j.Take(), expected) << c.what;
        w.OnDestroy();
    }
}

// The static cells are taken again when a static collider's shape changes between frames, whatever changed.
TEST_F(ClientColliderTest, AStaticColliderChangedAfterItsCellsWereTakenIsMetWhereItIsNow) {
    struct Case {
        const char* what;
        std::shared_ptr<ClientPhxCollider> stat;
        // Receives the base type and casts to the shape its own case was built with, so each
        // change must be paired with the right collider.
        std::function<void(ClientPhxCollider&)> change;
    };
    const eng::Vector3 probeAt{12, 0, 0};
    // Every change ends at the probe, whose near edge is at 11.5, but through a different value.
    // The box grown about its centre keeps the centre at 0 and now reaches 12. The grown sphere
    // stays at -12 and reaches 12.5. A check that compared only centres would miss these two.
    const Case cases[] = {
        {"a box moved", Box("s", 1, 1, {-12, 0, 0}, {2, 1, 2}),
         [&](ClientPhxCollider& s) { static_cast<ClientAABBPhxCollider&>(s).SetCenter(probeAt); }},
        {"a box grown at its max side", Box("s", 1, 1, {-12, 0, 0}, {2, 1, 2}),
         [&](ClientPhxCollider& s) {
             auto& box = static_cast<ClientAABBPhxCollider&>(s);
             eng::Bounds b = box.Bounds;
             b.SetMinMax(b.min(), {probeAt.x, 1, 1});
             box.SetBounds(b);
         }},
        {"a box grown about its centre", Box("s", 1, 1, {0, 0, 0}, {2, 1, 2}),
         [&](ClientPhxCollider& s) {
             auto& box = static_cast<ClientAABBPhxCollider&>(s);
             eng::Bounds b = box.Bounds;
             b.extents.x = 12;
             box.SetBounds(b);
         }},
        {"a sphere moved", Sphere("s", 1, 1, {-12, 0, 0}, 1),
         [&](ClientPhxCollider& s) { static_cast<ClientSpherePhxCollider&>(s).SetCenter(probeAt); }},
        {"a sphere grown", Sphere("s", 1, 1, {-12, 0, 0}, 1),
         [&](ClientPhxCollider& s) { static_cast<ClientSpherePhxCollider&>(s).SetRadius(24.5f); }},
    };
    for (const auto& c : cases) {
        ClientPhxColliderWorld w;
        w.OnStart();
        auto probe = Sphere("probe", 1, 1, probeAt, 0.5f);
        Journal j;
        j.Watch(*probe);
        w.AddStaticCollider("s", c.stat);
        w.AddDynamicCollider("probe", probe);
        // The first pass takes the static cells while the collider is still out of reach, so the
        // silence here also proves a true starting state.
        w.Update();
        EXPECT_TRUE(j.Take().empty()) << c.what;
        c.change(*c.stat);
        w.Update();
        EXPECT_EQ(j.Take(), (std::vector<std::string>{"probe enter s"})) << c.what;
        w.OnDestroy();
    }
}

// A handler that changes a collider during the pass: the pairs still to come meet it as it is now, and a pair
// the loop over every pair already passed (tested far apart) is not met again in that frame. The same with
// and without the dynamic colliders sorted into cells.
TEST_F(ClientColliderTest, AColliderChangedByAHandlerIsMetAsItIsNow) {
    // Gives the handlers access to all the colliders, since each case changes a different one in
    // the middle of a pass.
    struct Scene {
        std::shared_ptr<ClientSpherePhxCollider> a, b, c, d;
        std::shared_ptr<ClientAABBPhxCollider> w;
    };
    struct Case {
        const char* what;
        std::function<void(Scene&)> onAEntersB; // a's handler; a and b touch
        std::function<void(Scene&)> onBEntersW; // b's handler; b and the wall touch when it is near b
        eng::Vector3 wallAt;
        std::vector<std::string> expected;
    };
    // Dynamic colliders in table order: a and b touching, c and d far from them and from each other.
    const eng::Vector3 cAt{20, 0, 0}, dAt{20, 0, 10}, away{-20, 0, 0};
    // Moving c to z 10.5 puts it 0.5 from d, with radii adding up to 1; growing it to radius 10
    // reaches d's centre. In the last case a was already tested against c when b enters the wall.
    // Then c is moved next to a, but that pair is not tested again. The pair b and c is still
    // open, but they end about 1.58 apart with radii adding up to 1.5.
    const Case cases[] = {
        {"a dynamic collider moved next to a later one", [](Scene& s) { s.c->SetCenter({20, 0, 10.5f}); },
         nullptr, away, {"a enter b", "b enter a", "c enter d", "d enter c"}},
        {"a dynamic collider grown to a later one", [](Scene& s) { s.c->SetRadius(10); }, nullptr, away,
         {"a enter b", "b enter a", "c enter d", "d enter c"}},
        {"a static collider moved next to a later dynamic one", [&](Scene& s) { s.w->SetCenter(dAt); }, nullptr,
         away, {"a enter b", "b enter a", "d enter w"}},
        {"a static collider re-masked before a later dynamic one meets it",
         [](Scene& s) { s.w->SetCollisionMask(0); }, nullptr, dAt, {"a enter b", "b enter a"}},
        {"a later dynamic collider re-masked before it meets a static one", [](Scene& s) { s.d->SetMask(0); },
         nullptr, dAt, {"a enter b", "b enter a"}},
        {"a pair passed far apart, then moved together", nullptr,
         [](Scene& s) { s.c->SetCenter({0, 0, 0.5f}); }, {2, 0, 0}, {"a enter b", "b enter a", "b enter w"}},
    };
    // Runs each case with the plain loop and with cells, and expects the same lines from both.
    for (int fillers : {0, 130}) {
        for (const auto& c : cases) {
            ClientPhxColliderWorld w;
            w.OnStart();
            Scene s{Sphere("a", 1, 1, {0, 0, 0}, 1), Sphere("b", 1, 1, {1.5f, 0, 0}, 1),
                    Sphere("c", 1, 1, cAt, 0.5f), Sphere("d", 1, 1, dAt, 0.5f),
                    Box("w", 1, 1, c.wallAt, {1, 1, 1})};
            Journal j;
            // The wall is not watched, so contacts with it show one line, the one of the dynamic
            // side.
            for (auto* x : {s.a.get(), s.b.get(), s.c.get(), s.d.get()}) {
                j.Watch(*x);
            }
            s.a->OnCollideEnterEvent.Subscribe([&](ClientPhxCollider& o) {
                // Reacts to this one partner only, so the change happens at a known point of the
                // pass. A null function means the case changes nothing there.
                if (&o == s.b.get() && c.onAEntersB) {
                    c.onAEntersB(s);
                }
            });
            s.b->OnCollideEnterEvent.Subscribe([&](ClientPhxCollider& o) {
                if (&o == s.w.get() && c.onBEntersW) {
                    c.onBEntersW(s);
                }
            });
            w.AddStaticCollider("w", s.w);
            AddFillers(w, fillers);
            // Added in the order a, b, c, d. The expected lists depend on this order.
            for (auto* x : {&s.a, &s.b, &s.c, &s.d}) {
                w.AddDynamicCollider((*x)->ID(), *x);
            }
            w.Update();
            EXPECT_EQ(j.Take(), c.expected) << c.what << ", " << fillers << " fillers";
            w.OnDestroy();
        }
    }
}

TEST_F(ClientColliderTest, TilePreTestMeasuresFromTheElementsTiles) {
    struct Case {
        const char* what;
        orn::Int2 lb, rt;
        eng::Vector3 at;
        float r;
        bool tested; // passed masks and tiles: the pair is recorded as checked
    };
    // A pair is turned away only when it is far on both axes. From tile (5, 5), tile (8, 8) is
    // three away on both and is skipped, while (8, 5) shares the row and is tested. For the long
    // grass the distance counts from its nearest tile: (13, 8) is three past column 10. A radius
    // of -1e30 gives no usable tile count, and such a pair goes on to the shape test.
    const Case cases[] = {
        {"two tiles along x, same row", {5, 5}, {5, 5}, TileCentre(7, 5), 0.5f, true},
        {"three tiles along both", {5, 5}, {5, 5}, TileCentre(8, 8), 0.5f, false},
        {"three along x only", {5, 5}, {5, 5}, TileCentre(8, 5), 0.5f, true},
        {"far tile of a six-tile grass", {5, 5}, {10, 5}, TileCentre(10, 6), 0.5f, true},
        {"three past the far tile", {5, 5}, {10, 5}, TileCentre(13, 8), 0.5f, false},
        {"a reach too large to count, inverted", {5, 5}, {5, 5}, TileCentre(20, 10), -1e30f, true},
    };
    for (const auto& c : cases) {
        ClientPhxColliderWorld w; // assigns the keys
        auto s = Element("s", M::GRASS, 451, c.lb, c.rt);
        auto o = Sphere("o", M::SKILL_ACTOR_CLIENT_SYN, 125, c.at, c.r);
        // The world is neither started nor updated here. Adding is enough to give the colliders
        // the keys that the checks below compare.
        w.AddStaticCollider("s", s);
        w.AddDynamicCollider("o", o);
        ClientPhxCollider& sb = *s; // the full pair test, not the shape overload of the derived types
        ClientPhxCollider& ob = *o;
        (void)ClientPhxColliderUtil::CheckCollide(sb, ob);
        // Being checked is recorded on both sides under the partner's key, whether or not the
        // shapes touch. This lets the test see the tile decision by itself.
        EXPECT_EQ(s->ContainsChecked(o->Key()), c.tested) << c.what;
        EXPECT_EQ(o->ContainsChecked(s->Key()), c.tested) << c.what;
        // Tested once a frame: a second test of the pair is false.
        EXPECT_FALSE(ClientPhxColliderUtil::CheckCollide(ob, sb)) << c.what;
    }
}

TEST_F(ClientColliderTest, BulletOverTheFarTileOfSixTileGrassTouches) {
    auto grass = Element("grass", M::GRASS, 451, {5, 5}, {10, 5});
    // Ten units from the grass's first tile. Contact is found only if the whole rectangle is
    // considered and not just its lower corner. Only the grass is watched, hence the single line
    // below.
    auto bullet = Sphere("bullet", M::SKILL_ACTOR_CLIENT_SYN, 125, TileCentre(10, 5), 0.2f);
    journal.Watch(*grass);
    world.AddStaticCollider("grass", grass);
    world.AddDynamicCollider("bullet", bullet);
    world.Update();
    EXPECT_EQ(journal.Take(), (std::vector<std::string>{"grass enter bullet"}));
}

TEST_F(ClientColliderTest, StaticPartnersAreMetInTableOrderWhateverTheirTiles) {
    // Inserted far tile first: the notifications follow the table, not the tile buckets.
    auto east = Element("east", M::GRASS, 451, {6, 5}, {6, 5});
    auto west = Element("west", M::DESTRUCTIBLE_BARRIER, 2, {5, 5}, {5, 5});
    auto base = Element("base", M::BASE, 2, {5, 6}, {5, 6});
    // Stands on the corner point shared by four tiles, with a radius that reaches the elements on
    // three of them.
    auto bullet = Sphere("bullet", M::SKILL_ACTOR_CLIENT_SYN, 125, TileCentre(5.5f, 5.5f), 1.0f);
    journal.Watch(*bullet);
    world.AddStaticCollider("east", east);
    world.AddStaticCollider("base", base);
    world.AddStaticCollider("west", west);
    world.AddDynamicCollider("bullet", bullet);
    world.Update();
    EXPECT_EQ(journal.Take(),
              (std::vector<std::string>{"bullet enter east", "bullet enter base", "bullet enter west"}));

    // A static collider whose tiles change after it was added is found at its new place.
    auto grass = Element("grass", M::GRASS, 451, {20, 10}, {20, 10});
    world.AddStaticCollider("grass", grass);
    world.Update();
    // Drops the continuing contacts with the three elements, so that the next comparison shows
    // only the move.
    journal.Take();
    const eng::Vector3 far = TileCentre(12, 12);
    bullet->SetCenter(far);
    // Centre and tile are set separately and both are needed: the tile test would turn the pair
    // away if the grass still claimed its old tile.
    grass->SetCenter(far);
    grass->SetTile({12, 12});
    world.Update();
    EXPECT_EQ(journal.Take(), (std::vector<std::string>{"bullet enter grass"}));
}

TEST_F(ClientColliderTest, PendingChangesApplyRemovalsBeforeAdditions) {
    struct Case {
        const char* what;
        bool removeFirst;
    };
    // Both call orders must end alike. Applied in call order, the second case would remove the new
    // collider again and leave the id empty.
    for (const auto& c : {Case{"remove then add", true}, Case{"add then remove", false}}) {
        ClientPhxColliderWorld w;
        w.OnStart();
        auto first = Sphere("x", M::TANK, 18, {}, 1);
        w.AddDynamicCollider("x", first);
        // Makes the first collider live, so that the removal has something to take out and the two
        // calls below are both waiting at once.
        w.Update();
        auto second = Sphere("x", M::TANK, 18, {}, 1);
        if (c.removeFirst) {
            w.RemoveDynamicCollider("x");
            w.AddDynamicCollider("x", second);
        } else {
            w.AddDynamicCollider("x", second);
            w.RemoveDynamicCollider("x");
        }
        w.Update();
        EXPECT_EQ(w.GetCollider("x"), second.get()) << c.what;
        w.RemoveStaticCollider("nothing"); // not live: ignored
        w.Update();
        EXPECT_EQ(w.DynamicColliders().size(), 1u) << c.what;
    }
    // A live id keeps its collider.
    auto live = Sphere("y", M::TANK, 18, {}, 1);
    world.AddDynamicCollider("y", live);
    world.Update();
    // With no removal queued, an addition under a live id is dropped and the first collider stays.
    // Two additions that are both still waiting behave differently: there the later one wins.
    world.AddDynamicCollider("y", Sphere("y", M::TANK, 18, {}, 1));
    world.Update();
    EXPECT_EQ(world.GetCollider("y"), live.get());
}

// An owner that ends before the world's next pass takes back its own waiting collider; another collider
// waiting under the id, and a live one when its own is not waiting, are treated as before.
TEST_F(ClientColliderTest, AnOwnersRemovalTakesBackItsOwnWaitingCollider) {
    auto own = Sphere("b", M::SKILL_ACTOR_CLIENT_SYN, 125, {}, 1);
    world.AddDynamicCollider("b", own);
    // The collider passed along is the one still waiting, so its addition is cancelled. A removal
    // by id alone would run before the addition and leave the collider in the world after its
    // owner had gone.
    world.RemoveDynamicCollider("b", own.get());
    world.Update();
    EXPECT_EQ(world.GetCollider("b"), nullptr);
    auto other = Sphere("b", M::SKILL_ACTOR_CLIENT_SYN, 125, {}, 1);
    world.AddDynamicCollider("b", other);
    // The waiting collider is not the caller's, so it is left in the queue. The call then acts as
    // a plain removal of the id, which has no live collider yet.
    world.RemoveDynamicCollider("b", own.get());
    world.Update();
    EXPECT_EQ(world.GetCollider("b"), other.get());
    // By now the collider is live and no longer waiting, so this is an ordinary removal.
    world.RemoveDynamicCollider("b", other.get());
    world.Update();
    EXPECT_EQ(world.GetCollider("b"), nullptr);
}

TEST_F(ClientColliderTest, DuplicateDynamicAddLogsOnceAndTheLaterWins) {
    auto a = Sphere("t", M::TANK, 18, {}, 1);
    auto b = Sphere("t", M::TANK, 18, {}, 1);
    th().ClearLines();
    // Neither addition has been applied when the second comes, so they clash in the queue. That is
    // logged once, and the later collider replaces the earlier one.
    world.AddDynamicCollider("t", a);
    world.AddDynamicCollider("t", b);
    world.Update();
    EXPECT_EQ(th().CountLines(eng::LogKind::Error), 1);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "add duplicate dynamic collider:t"));
    EXPECT_EQ(world.GetCollider("t"), b.get());
}

TEST_F(ClientColliderTest, ReturningCollidersAndReusedIdsAreEnteredAgain) {
    auto grass = Element("grass", M::GRASS, 451, {5, 5}, {5, 5});
    auto tank = Sphere("tank", M::TANK, 18, TileCentre(5, 5), 0.5f);
    journal.Watch(*grass);
    journal.Watch(*tank);
    world.AddStaticCollider("grass", grass);
    world.AddDynamicCollider("tank", tank);
    world.Update();
    journal.Take();
    // Death and respawn: the tank leaves and the same collider comes back.
    world.RemoveDynamicCollider("tank");
    world.Update();
    // Removal clears the leaving collider's key from the others' memory, but leaves its own memory
    // as it was.
    EXPECT_FALSE(grass->Remembers(tank->Key()));
    EXPECT_TRUE(tank->Remembers(grass->Key())); // the tank keeps its own contacts
    world.AddDynamicCollider("tank", tank);
    world.Update();
    // The two sides therefore differ after the return: the tank goes on with stay, while the grass
    // sees a new arrival.
    EXPECT_EQ(journal.Take(), (std::vector<std::string>{"tank stay grass", "grass enter tank"}));

    // A projectile id reused after removal: a new collider under the same id gets enter.
    auto bullet = Sphere("b1", M::SKILL_ACTOR_CLIENT_SYN, 125, TileCentre(5, 5), 0.2f);
    world.AddDynamicCollider("b1", bullet);
    world.Update();
    world.RemoveDynamicCollider("b1");
    world.Update();
    // The returned tank's contacts are its own again: an unrelated removal leaves them ongoing.
    const auto during = journal.Take();
    EXPECT_EQ(std::count(during.begin(), during.end(), "grass enter tank"), 0);
    // Two frames have passed since the last Take, with one stay in each. If removing the bullet
    // had also cleared the tank's key, the second frame would show an enter.
    EXPECT_EQ(std::count(during.begin(), during.end(), "grass stay tank"), 2);
    auto again = Sphere("b1", M::SKILL_ACTOR_CLIENT_SYN, 125, TileCentre(5, 5), 0.2f);
    journal.Watch(*again);
    journal.Take();
    world.AddDynamicCollider("b1", again);
    world.Update();
    const auto lines = journal.Take();
    // Looks for single lines instead of comparing the whole list, because the tank's continuing
    // contact is in the journal too. The new collider counts as unknown although its id was used
    // before, since contacts are kept by key and not by id.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "grass enter b1"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "b1 enter grass"), lines.end());
    // Drops the test's own reference and runs another frame, which must work without the old
    // object.
    bullet.reset(); // the first one is gone: nothing remembers it any more
    world.Update();
}

TEST_F(ClientColliderTest, ExitNeedsASubscriberAndHandlersAreContained) {
    auto grass = Element("grass", M::GRASS, 451, {5, 5}, {5, 5});
    auto bullet = Sphere("bullet", M::SKILL_ACTOR_CLIENT_SYN, 125, TileCentre(5, 5), 0.2f);
    std::vector<std::string> exits;
    // The exception ends up as a line in the log. The frame goes on, as the later steps of this
    // test show.
    grass->OnCollideEnterEvent.Subscribe([](ClientPhxCollider&) { throw std::runtime_error("handler fault"); });
    const int sub = bullet->OnCollideExitEvent.Subscribe([&](ClientPhxCollider& o) { exits.push_back(o.ID()); });
    world.AddStaticCollider("grass", grass);
    world.AddDynamicCollider("bullet", bullet);
    world.Update();
    EXPECT_TRUE(th().HasLine(eng::LogKind::Exception, "handler fault"));
    bullet->SetCenter(TileCentre(20, 10));
    world.Update();
    // Exit arrives in the frame in which the two part. Only the side with a subscriber is told,
    // and only that side forgets the contact.
    EXPECT_EQ(exits, (std::vector<std::string>{"grass"}));
    EXPECT_FALSE(bullet->Remembers(grass->Key()));
    EXPECT_TRUE(grass->Remembers(bullet->Key())); // no exit subscriber: remembered
    // The subscription refers to a local list, so it is taken off once it is no longer needed.
    bullet->OnCollideExitEvent.Unsubscribe(sub);

    // A handler that shuts the world down ends the update safely.
    auto other = Sphere("other", M::SKILL_ACTOR_CLIENT_SYN, 125, TileCentre(5, 5), 0.2f);
    // Ends the world from inside its own Update, while the tables are being walked. The fixture's
    // destructor calls OnDestroy once more, so it must bear being called twice.
    other->OnCollideEnterEvent.Subscribe([&](ClientPhxCollider&) { world.OnDestroy(); });
    world.AddDynamicCollider("other", other);
    world.Update();
    EXPECT_TRUE(world.DynamicColliders().empty());
    world.Update(); // stopped: nothing runs
}

// The world may hold a collider's only reference: a handler that ends the world leaves both sides of the
// pair alive until the pair's notifications are done.
TEST_F(ClientColliderTest, AHandlerThatEndsTheWorldLetsThePairFinishItsNotification) {
    for (const bool partnerIsStatic : {true, false}) {
        ClientPhxColliderWorld w;
        w.OnStart();
        std::vector<std::string> seen;
        auto d = Sphere("d", 1, 1, {}, 1);
        auto p = Sphere("p", 1, 1, {0.5f, 0, 0}, 1);
        // Writes its line before it ends the world, so the order in the list shows who was told
        // before and who after the end.
        d->OnCollideEnterEvent.Subscribe([&](ClientPhxCollider& o) {
            seen.push_back("d enter " + o.ID());
            w.OnDestroy();
        });
        p->OnCollideEnterEvent.Subscribe([&](ClientPhxCollider& o) { seen.push_back("p enter " + o.ID()); });
        if (partnerIsStatic) {
            // Moved, not copied: from here on the world alone holds the collider, which is the
            // situation the test needs.
            w.AddStaticCollider("p", std::move(p));
        } else {
            w.AddDynamicCollider("p", std::move(p));
        }
        w.AddDynamicCollider("d", std::move(d));
        w.Update();
        // With a static partner d is told first and ends the world, and p must still get its call.
        // With a dynamic partner p was added first and is told first, so d ends the world in the
        // last call of the pair.
        const auto expected = partnerIsStatic ? std::vector<std::string>{"d enter p", "p enter d"}
                                              : std::vector<std::string>{"p enter d", "d enter p"};
        EXPECT_EQ(seen, expected) << partnerIsStatic;
        EXPECT_TRUE(w.DynamicColliders().empty());
        EXPECT_TRUE(w.StaticColliders().empty());
    }
}

TEST_F(ClientColliderTest, ComponentsFollowTheirObject) {
    // Declared before the components, which are given its address. Locals are destroyed in reverse
    // order, so the actor outlives them.
    orn::Actor actor;
    auto* go = eng::SceneObject::Create("tank");
    actor.SetGo(go);
    actor.SetActive(true);
    go->transform()->SetPosition({4, 0, 6});

    ClientSpherePhxColliderComp tank(Sphere("t", M::TANK, 18, {}, 0.75f));
    tank.SetOwner(&actor);
    // The offset does not end up in the height: position plus offset would give -0.5, but the
    // sphere is expected at its radius, 0.75. The x and z values are those of the object, 4 and 6.
    tank.EntityCenter = {0, -0.5f, 0};
    tank.Update();
    EXPECT_FLOAT_EQ(tank.SphereCollider()->Sphere.center.x, 4);
    EXPECT_FLOAT_EQ(tank.SphereCollider()->Sphere.center.y, 0.75f); // r above the ground point
    EXPECT_FLOAT_EQ(tank.SphereCollider()->Sphere.center.z, 6);
    EXPECT_EQ(tank.SphereCollider()->Sphere.radius, 0.75f);

    ClientAABBPhxColliderComp barrier(Box("b", M::STATIC_BARRIER, 2, {1, 1, 1}, {2, 2, 2}));
    barrier.SetOwner(&actor);
    // A static component leaves its collider alone, so the centre keeps x 1 although the owner
    // stands at 4.
    barrier.Static = true;
    barrier.Update();
    EXPECT_EQ(barrier.AABBCollider()->Bounds.center.x, 1);

    ClientAABBPhxColliderComp turret(Box("u", M::SKILL_SUMMON, 18, {0, 3, 0}, {1, 2, 1}));
    turret.SetOwner(&actor);
    // With the height held fixed, x still follows the object to 4, while y stays at 3 instead of
    // dropping to the object's 0.
    turret.constraintY = true;
    turret.Update();
    EXPECT_EQ(turret.AABBCollider()->Bounds.center.x, 4);
    EXPECT_EQ(turret.AABBCollider()->Bounds.center.y, 3); // height kept
    EXPECT_EQ(turret.AABBCollider()->Bounds.size().y, 2);
    EXPECT_EQ(turret.ID(), "ClientAABBPhxColliderComp");

    // An inactive component no longer follows: the object moves to 9 and the collider keeps x 4.
    turret.SetActive(false);
    go->transform()->SetPosition({9, 0, 9});
    turret.Update();
    EXPECT_EQ(turret.AABBCollider()->Bounds.center.x, 4);

    // The cast gives the null pointer its component type. Only the event's name is checked, which
    // is built from the kind passed in.
    ColliderEvent ev(ColliderEvent::ON_TRIGGER_ENTER, static_cast<eng::Component*>(nullptr));
    EXPECT_EQ(ev.Name(), "ColliderEvent.OnTriggerEnter");
}

} // namespace
} // namespace skarn
