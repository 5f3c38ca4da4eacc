// The collider world against a plain loop over every pair, on twin random crowds: the same colliders, the
// same changes between frames and the same handlers (some move, grow or re-mask colliders at once, during the
// pass, or remove them). Each frame's notifications, their order and every collider's remembered partners
// must be those of the loop, the reference. The
// crowds cross the size where the world starts sorting its dynamic colliders into cells, and their
// coordinates favour cell boundaries and float steps beside them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "game/battle/collision/ClientPhxColliderUtil.h"
#include "game/battle/collision/ClientPhxColliderWorld.h"
#include "game/battle/map/TileHelper.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "tests/support/battle/BattleTables.h"

namespace skarn {
namespace {

using Ptr = std::shared_ptr<ClientPhxCollider>;

// The rule the world keeps, written as the loop over every pair: removals (each removed key leaves every live
// collider's contacts), then additions (a live id keeps its collider), then each dynamic collider against
// every static one and every other dynamic one in table order, then the colliders' end of frame.
class PairLoop {
public:
    void Add(bool isStatic, const std::string& id, Ptr c) {
        interner_.AddStaticCollider(id, c); // gives c the key the id has here
        (isStatic ? addStatic_ : addDynamic_).emplace_back(id, std::move(c));
    }
    void Remove(bool isStatic, const std::string& id) { (isStatic ? rmStatic_ : rmDynamic_).push_back(id); }

    void Update() {
        std::vector<int> gone;
        for (auto [table, ids] : {std::pair{&static_, &rmStatic_}, std::pair{&dynamic_, &rmDynamic_}}) {
            for (const auto& id : *ids) {
                for (auto it = table->begin(); it != table->end(); ++it) {
                    if (it->first == id) {
                        gone.push_back(it->second->Key());
                        table->erase(it);
                        break;
                    }
                }
            }
            ids->clear();
        }
        for (auto* table : {&static_, &dynamic_}) {
            for (auto& [id, c] : *table) {
                for (int k : gone) {
                    c->Forget(k);
                }
            }
        }
        for (auto [table, adds] : {std::pair{&static_, &addStatic_}, std::pair{&dynamic_, &addDynamic_}}) {
            for (auto& [id, c] : *adds) {
                bool live = false;
                for (const auto& t : *table) {
                    live = live || t.first == id;
                }
                if (!live) {
                    table->emplace_back(id, std::move(c));
                }
            }
            adds->clear();
        }
        for (std::size_t d = 0; d < dynamic_.size(); ++d) {
            ClientPhxCollider& dc = *dynamic_[d].second;
            for (std::size_t s = 0; s < static_.size(); ++s) {
                ClientPhxCollider& sc = *static_[s].second;
                if (sc.Key() != dc.Key() && ClientPhxColliderUtil::CheckCollide(sc, dc)) {
                    dc.OnCollide(sc);
                    sc.OnCollide(dc);
                }
            }
            for (std::size_t e = 0; e < dynamic_.size(); ++e) {
                ClientPhxCollider& ec = *dynamic_[e].second;
                if (ec.Key() != dc.Key() && ClientPhxColliderUtil::CheckCollide(ec, dc)) {
                    dc.OnCollide(ec);
                    ec.OnCollide(dc);
                }
            }
        }
        for (auto* table : {&dynamic_, &static_}) {
            for (auto& [id, c] : *table) {
                c->Update();
            }
        }
    }

private:
    ClientPhxColliderWorld interner_; // never updated: it only interns the ids
    std::vector<std::pair<std::string, Ptr>> static_, dynamic_, addStatic_, addDynamic_;
    std::vector<std::string> rmStatic_, rmDynamic_;
};

// What a collider is made of; built once for each twin.
struct Spec {
    bool isStatic = false;
    bool sphere = true;
    eng::Vector3 centre;
    eng::Vector3 size; // a box's; a sphere's radius is size.x
    int mask = 0, collide = 0;
    bool tile = false;
    TileRect tiles;
    bool exits = false; // subscribes to exit
    int mover = 0;      // 0: its handlers only record; else what they do to a collider of the crowd
};

// A value on a lattice of half cells, often a float step or two beside it, else anywhere on the map.
class Draw {
public:
    explicit Draw(unsigned seed) : rng_(seed) {}
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }
    float Coord(float half) {
        if (Int(0, 2) == 0) {
            return Uniform(-half, half);
        }
        float v = static_cast<float>(Int(static_cast<int>(-2 * half), static_cast<int>(2 * half))) * 0.5f;
        for (int steps = Int(-2, 2); steps != 0; steps += steps > 0 ? -1 : 1) {
            v = std::nextafter(v, steps > 0 ? 1e9f : -1e9f);
        }
        return v;
    }
    float Reach() {
        static constexpr float kLattice[] = {0.25f, 0.5f, 1, 1.5f, 2, 4, 8};
        switch (Int(0, 40)) {
        case 0: return -1.25f;
        case 1: return std::numeric_limits<float>::quiet_NaN();
        case 2: return 1e30f;
        default: break;
        }
        return Int(0, 1) == 0 ? kLattice[Int(0, 5 + Int(0, 1))] : Uniform(0.05f, 1.5f);
    }

    Spec Collider(bool isStatic) {
        Spec s;
        s.isStatic = isStatic;
        s.sphere = Int(0, 2) != 0;
        s.centre = {Coord(30), Int(0, 3) == 0 ? Coord(2) : 0.0f, Coord(14)};
        s.size = {Reach(), Reach(), Reach()};
        if (!s.sphere) {
            // Box sizes are whole lengths so their edges land on the lattice; some are inverted.
            s.size = {std::fabs(s.size.x) * 2, std::fabs(s.size.y) * 2, std::fabs(s.size.z) * 2};
            if (Int(0, 20) == 0) {
                s.size.x = -s.size.x;
            }
        }
        s.mask = Int(1, 7);
        s.collide = Int(1, 7);
        if (Int(0, isStatic ? 4 : 30) == 0) {
            s.tile = true;
            const int i = Int(0, 29), j = Int(0, 13);
            s.tiles = TileRect({i, j}, {std::min(i + Int(0, 4), 29), j});
        }
        s.exits = Int(0, 2) == 0;
        s.mover = Int(0, 5) == 0 ? Int(1, 4) : 0;
        return s;
    }

private:
    std::mt19937 rng_;
};

// One twin: its colliders by slot (the same slot is the same collider in both twins) and its journal.
struct Twin {
    std::vector<Ptr> slots;
    std::vector<bool> isStatic;
    std::vector<std::string> journal;
    std::uint32_t moves = 0; // handler moves so far: picks the next one the same way in both twins
    std::function<void(std::size_t)> remove; // queues the slot's removal (next frame)

    static std::string Id(std::size_t slot) { return "c" + std::to_string(slot); }

    void Shift(ClientPhxCollider& c, eng::Vector3 by, float grow) {
        if (c.ColliderShape() == ClientPhxCollider::Shape::Sphere) {
            auto& sp = static_cast<ClientSpherePhxCollider&>(c);
            sp.SetSphere({sp.Sphere.center + by, sp.Sphere.radius + grow});
        } else {
            auto& box = static_cast<ClientAABBPhxCollider&>(c);
            eng::Bounds b = box.Bounds;
            b.SetMinMax(b.min() + by, b.max() + by + eng::Vector3(grow, 0, grow));
            box.SetBounds(b);
        }
    }

    // What a mover's handler does when it hears of `other`; the n-th such act of the twin.
    void Act(int mover, ClientPhxCollider& me, ClientPhxCollider& other, std::uint32_t n) {
        const std::size_t target = (n * 2654435761u + static_cast<std::uint32_t>(me.Key()) * 40503u) % slots.size();
        ClientPhxCollider& t = *slots[target];
        const float step = static_cast<float>(static_cast<int>(n % 9) - 4);
        switch (mover) {
        case 1: Shift(t, {step * 2.5f, 0, step * -1.5f}, 0); break; // a jump across cells
        case 2: Shift(t, {0, 0, 0}, 0.5f * static_cast<float>(static_cast<int>(n % 3) - 1)); break; // grows, shrinks
        case 3: Shift(other, {step * 0.25f, 0, 0.5f}, 0); break; // pushes its partner
        case 4:
            if (n % 4 == 0) {
                remove(target);
            } else {
                t.SetMask(static_cast<int>(n % 8));
            }
            break;
        default: break;
        }
    }

    void Make(const Spec& s) {
        Ptr c;
        const std::string id = Id(slots.size());
        if (s.sphere) {
            auto sp = std::make_shared<ClientSpherePhxCollider>(id);
            sp->SetCenter(s.centre);
            sp->SetRadius(s.size.x);
            c = sp;
        } else {
            auto b = std::make_shared<ClientAABBPhxCollider>(id);
            b->SetBounds(eng::Bounds(s.centre, s.size));
            c = b;
        }
        c->SetMask(s.mask);
        c->SetCollisionMask(s.collide);
        if (s.tile) {
            c->SetStaticTile(true);
            c->SetTileRect(s.tiles);
        }
        for (auto* notice : {&c->OnCollideEnterEvent, &c->OnCollideStayEvent}) {
            const char* kind = notice == &c->OnCollideEnterEvent ? " enter " : " stay ";
            ClientPhxCollider* me = c.get();
            notice->Subscribe([this, me, kind, mover = s.mover](ClientPhxCollider& o) {
                journal.push_back(me->ID() + kind + o.ID());
                if (mover != 0) {
                    Act(mover, *me, o, moves++);
                }
            });
        }
        if (s.exits) {
            c->OnCollideExitEvent.Subscribe(
                [this, me = c.get()](ClientPhxCollider& o) { journal.push_back(me->ID() + " exit " + o.ID()); });
        }
        slots.push_back(std::move(c));
        isStatic.push_back(s.isStatic);
    }
};

// Where two journals part (with the lines before it), or "" when they are equal.
std::string FirstDifference(const std::vector<std::string>& world, const std::vector<std::string>& loop) {
    std::size_t i = 0;
    while (i < world.size() && i < loop.size() && world[i] == loop[i]) {
        ++i;
    }
    if (i == world.size() && i == loop.size()) {
        return "";
    }
    std::string out = "line " + std::to_string(i) + " after";
    for (std::size_t k = i < 4 ? 0 : i - 4; k < i; ++k) {
        out += " [" + world[k] + "]";
    }
    out += ": world [" + (i < world.size() ? world[i] : "end") + "], loop [" + (i < loop.size() ? loop[i] : "end") + "]";
    return out;
}

class ColliderPairLoopTest : public orn::testing::CoreFixture {
protected:
    ColliderPairLoopTest() { TileHelper::SetStaticParamsBy(test::BattleTables::MAP_ID); }
    ~ColliderPairLoopTest() override { TileHelper::ResetForTest(); }
    test::BattleTables tables;
};

TEST_F(ColliderPairLoopTest, TheWorldNotifiesAsThePlainPairLoop) {
    // Dynamic crowd sizes frame by frame: across the grid's threshold both ways.
    const std::size_t sizes[] = {100, 126, 127, 128, 129, 160, 127, 131, 90, 140, 128, 150};
    std::size_t notes = 0, crossings = 0;
    for (unsigned seed = 1; seed <= 10; ++seed) {
        Draw draw(seed);
        ClientPhxColliderWorld world;
        world.OnStart();
        PairLoop loop;
        Twin tw, tl; // the world's twin, the loop's
        std::vector<bool> live; // by slot, as queued
        tw.remove = [&](std::size_t slot) {
            tw.isStatic[slot] ? world.RemoveStaticCollider(Twin::Id(slot)) : world.RemoveDynamicCollider(Twin::Id(slot));
            live[slot] = false;
        };
        tl.remove = [&](std::size_t slot) { loop.Remove(tl.isStatic[slot], Twin::Id(slot)); };
        auto add = [&](std::size_t slot) {
            const bool st = tw.isStatic[slot];
            const std::string id = Twin::Id(slot);
            st ? world.AddStaticCollider(id, tw.slots[slot]) : world.AddDynamicCollider(id, tw.slots[slot]);
            loop.Add(st, id, tl.slots[slot]);
            live[slot] = true;
        };
        auto make = [&](bool st) {
            const Spec s = draw.Collider(st);
            tw.Make(s);
            tl.Make(s);
            live.push_back(false);
            add(live.size() - 1);
        };
        for (int n = 0; n < 70; ++n) {
            make(true);
        }
        bool above = false;
        for (std::size_t frame = 0; frame < std::size(sizes); ++frame) {
            // Between frames: removals, returns of removed colliders, new ones, and moves of every kind.
            std::vector<std::size_t> dyn;
            for (std::size_t i = 0; i < live.size(); ++i) {
                if (live[i] && !tw.isStatic[i]) {
                    dyn.push_back(i);
                }
            }
            while (dyn.size() > sizes[frame]) {
                const std::size_t k = static_cast<std::size_t>(draw.Int(0, static_cast<int>(dyn.size()) - 1));
                world.RemoveDynamicCollider(Twin::Id(dyn[k]));
                loop.Remove(false, Twin::Id(dyn[k]));
                live[dyn[k]] = false;
                dyn.erase(dyn.begin() + static_cast<std::ptrdiff_t>(k));
            }
            std::size_t count = dyn.size();
            for (std::size_t i = 0; i < live.size(); ++i) {
                if (!live[i] && (tw.isStatic[i] || count < sizes[frame]) && draw.Int(0, 2) == 0) {
                    count += tw.isStatic[i] ? 0 : 1;
                    add(i); // a collider returning under its id
                }
            }
            for (; count < sizes[frame]; ++count) {
                make(false);
            }
            if (draw.Int(0, 1) == 0) {
                const std::size_t s = static_cast<std::size_t>(draw.Int(0, 69));
                world.RemoveStaticCollider(Twin::Id(s));
                loop.Remove(true, Twin::Id(s));
                live[s] = false;
            }
            for (std::size_t i = 0; i < live.size(); ++i) {
                const int what = draw.Int(0, tw.isStatic[i] ? 12 : 3);
                const eng::Vector3 by{draw.Coord(1), 0, draw.Coord(1)};
                const float grow = what == 1 ? 0.5f : 0.0f;
                if (what <= 1) {
                    tw.Shift(*tw.slots[i], by, grow);
                    tl.Shift(*tl.slots[i], by, grow);
                }
            }
            world.Update();
            loop.Update();
            const bool sorted = world.DynamicColliders().size() >= 128;
            crossings += sorted != above ? 1 : 0;
            above = sorted;
            ASSERT_EQ(FirstDifference(tw.journal, tl.journal), "") << "seed " << seed << ", frame " << frame;
            notes += tw.journal.size();
            tw.journal.clear();
            tl.journal.clear();
            for (std::size_t i = 0; i < tw.slots.size(); ++i) {
                for (std::size_t j = 0; j < tw.slots.size(); ++j) {
                    ASSERT_EQ(tw.slots[i]->Remembers(tw.slots[j]->Key()), tl.slots[i]->Remembers(tl.slots[j]->Key()))
                        << "seed " << seed << ", frame " << frame << ": " << Twin::Id(i) << " of " << Twin::Id(j);
                }
            }
        }
        world.OnDestroy();
    }
    // The comparison is of crowds that touch, and the sizes crossed the threshold.
    EXPECT_GT(notes, 2000u);
    EXPECT_GT(crossings, 10u * 3);
}

} // namespace
} // namespace skarn
