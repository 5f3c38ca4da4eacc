// The cell grids' queries against a scan of every placed index: the cells met, less the indices whose masks
// rule the pair out, also after moves that change an index's masks and after a refill; and boxes placed and
// queried by their edges on cell lines against the closed boxes they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "game/battle/collision/ColliderCellGrid.h"

namespace skarn {
namespace {

using Area = ColliderCellGrid::Area;
using Masks = ColliderCellGrid::Masks;

// An index is listed when its area (or its wide flag) meets the query's cells and the masks meet.
bool Listed(const Area& placed, const Area& query, const Masks& m, const Masks& qm) {
    const bool cells = placed.wide || (placed.x0 <= query.x1 && query.x0 <= placed.x1 && placed.z0 <= query.z1 &&
                                       query.z0 <= placed.z1);
    return cells && m.Meet(qm);
}

TEST(ColliderCellGridMaskTest, AMaskedQueryListsThePlacedOnesInItsCellsThatMeetItsMasks) {
    // Few indices over many cells take the hashed cells, many over few the cells by slot; a few masks pairs
    // give the class grid one grid each, many also its mixed rest.
    for (unsigned seed = 1; seed <= 24; ++seed) {
        std::mt19937 rng(seed);
        auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        const int span = seed % 3 == 0 ? 400 : 6;
        auto area = [&] {
            if (pick(0, 15) == 0) {
                return Area{}; // wide
            }
            const int x = pick(-span, span), z = pick(-span, span);
            return Area{x, z, x + pick(0, 2), z + pick(0, 2), false};
        };
        const Masks kinds[3] = {{1, 2}, {2, 5}, {4, 1}};
        const bool few = seed % 2 == 0;
        auto masks = [&] { return few ? kinds[pick(0, 2)] : Masks{pick(0, 7), pick(0, 7)}; };
        const auto n = static_cast<std::uint32_t>(pick(1, 200));
        std::vector<Masks> m(n);
        std::vector<Area> at(n);
        ColliderCellGrid plain, masked;
        ColliderClassGrid classed;
        for (std::uint32_t i = 0; i < n; ++i) {
            at[i] = area();
            m[i] = masks();
            plain.Place(at[i], i);
            masked.Place(at[i], i, m[i]);
            classed.Place(at[i], i, m[i]);
        }
        plain.Build();
        masked.Build();
        classed.Build();
        std::vector<std::uint32_t> got;
        auto check = [&](const char* phase) {
            for (int q = 0; q < 100; ++q) {
                const Area query = area();
                const Masks qm = masks();
                std::vector<std::uint32_t> cells, expected;
                for (std::uint32_t i = 0; i < n; ++i) {
                    if (Listed(at[i], query, Masks{}, Masks{})) {
                        cells.push_back(i);
                    }
                    if (Listed(at[i], query, m[i], qm)) {
                        expected.push_back(i);
                    }
                }
                plain.Gather(query, got);
                ASSERT_EQ(got, cells) << phase << ", seed " << seed << ", query " << q;
                masked.Gather(query, got, qm);
                ASSERT_EQ(got, expected) << phase << ", seed " << seed << ", query " << q;
                classed.Gather(query, got, qm);
                ASSERT_EQ(got, expected) << "by class, " << phase << ", seed " << seed << ", query " << q;
            }
        };
        check("placed");
        for (int k = 0; k < 20; ++k) {
            const auto i = static_cast<std::uint32_t>(pick(0, static_cast<int>(n) - 1));
            at[i] = area();
            // Outside the placed masks too: a move may open a class after the build.
            m[i] = k % 5 == 4 ? Masks{8 + k, 8 + k} : masks();
            plain.Move(i, at[i]);
            masked.Move(i, at[i], m[i]);
            classed.Move(i, at[i], m[i]);
        }
        check("moved");
        // Cleared and filled again (fewer classes than before): nothing of the last fill is listed.
        plain.Clear();
        masked.Clear();
        classed.Clear();
        for (std::uint32_t i = 0; i < n; i += 2) {
            m[i] = kinds[i % 2];
            plain.Place(at[i], i);
            masked.Place(at[i], i, m[i]);
            classed.Place(at[i], i, m[i]);
        }
        for (std::uint32_t i = 1; i < n; i += 2) {
            m[i] = Masks{0, 0}; // not placed: meets nothing in the reference
        }
        plain.Build();
        masked.Build();
        classed.Build();
        for (int q = 0; q < 50; ++q) {
            const Area query = area();
            const Masks qm = masks();
            std::vector<std::uint32_t> expected;
            for (std::uint32_t i = 0; i < n; i += 2) {
                if (Listed(at[i], query, m[i], qm)) {
                    expected.push_back(i);
                }
            }
            masked.Gather(query, got, qm);
            ASSERT_EQ(got, expected) << "refilled, seed " << seed << ", query " << q;
            classed.Gather(query, got, qm);
            ASSERT_EQ(got, expected) << "refilled by class, seed " << seed << ", query " << q;
        }
    }
}

TEST(ColliderCellGridEdgeTest, BoxesThatTouchOnCellLinesShareACellByPlacedAndQueryEdges) {
    // Edges on cell lines, a float step either side of them, boxes of no width, negative and far coordinates:
    // every placed box a query touches (closed boxes) is listed, and a tile-sized box on the lines takes one
    // cell where closed edges give it four.
    using E = ColliderCellGrid::Edges;
    const double cell = 1.5;
    auto coordinate = [&](std::mt19937& rng) {
        const double line = cell * std::uniform_int_distribution<int>(-6, 6)(rng);
        switch (std::uniform_int_distribution<int>(0, 4)(rng)) {
        case 0: return std::nextafter(line, -std::numeric_limits<double>::infinity());
        case 1: return std::nextafter(line, std::numeric_limits<double>::infinity());
        case 2: return line + cell * std::uniform_real_distribution<double>(0, 1)(rng);
        default: return line;
        }
    };
    struct Box {
        double lo[2], hi[2];
    };
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 rng(seed);
        auto box = [&] {
            Box b;
            for (int a = 0; a < 2; ++a) {
                const double u = coordinate(rng);
                const double v = std::uniform_int_distribution<int>(0, 5)(rng) == 0 ? u : coordinate(rng);
                b.lo[a] = std::min(u, v), b.hi[a] = std::max(u, v);
            }
            return b;
        };
        std::vector<Box> placed(150);
        ColliderCellGrid grid;
        for (std::uint32_t i = 0; i < placed.size(); ++i) {
            placed[i] = box();
            const Box& b = placed[i];
            grid.Place(ColliderCellGrid::AreaOf(b.lo[0], b.hi[0], b.lo[1], b.hi[1], cell, E::Placed), i);
        }
        grid.Build();
        std::vector<std::uint32_t> got;
        for (int q = 0; q < 200; ++q) {
            const Box b = box();
            grid.Gather(ColliderCellGrid::AreaOf(b.lo[0], b.hi[0], b.lo[1], b.hi[1], cell, E::Query), got);
            for (std::uint32_t i = 0; i < placed.size(); ++i) {
                const Box& p = placed[i];
                const bool touch =
                    p.lo[0] <= b.hi[0] && b.lo[0] <= p.hi[0] && p.lo[1] <= b.hi[1] && b.lo[1] <= p.hi[1];
                if (touch) {
                    ASSERT_TRUE(std::binary_search(got.begin(), got.end(), i))
                        << "seed " << seed << ", query " << q << ", box " << i;
                }
            }
        }
    }
    const ColliderCellGrid::Area tile = ColliderCellGrid::AreaOf(3, 4.5, -1.5, 0, cell, E::Placed);
    EXPECT_EQ(std::vector<int>({tile.x0, tile.x1, tile.z0, tile.z1}), std::vector<int>({2, 2, -1, -1}));
    const ColliderCellGrid::Area closed = ColliderCellGrid::AreaOf(3, 4.5, -1.5, 0, cell);
    EXPECT_EQ(std::vector<int>({closed.x0, closed.x1, closed.z0, closed.z1}), std::vector<int>({2, 3, -1, 0}));
    EXPECT_TRUE(ColliderCellGrid::AreaOf(0, std::nan(""), 0, 1, cell, E::Placed).wide);
    EXPECT_TRUE(ColliderCellGrid::AreaOf(-1e300, 0, 0, 1, cell, E::Query).wide);
}

} // namespace
} // namespace skarn
