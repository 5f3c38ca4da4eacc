// The collider cell grid: every placed cell is found again, whatever bucket it falls in, and a query lists
// the indices of the areas it shares a cell with and the wide ones, ascending and each once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "game/battle/collision/ColliderCellGrid.h"

namespace skarn {
namespace {

using Area = ColliderCellGrid::Area;

Area Cells(int x0, int z0, int x1, int z1) {
    Area a;
    a.x0 = x0, a.z0 = z0, a.x1 = x1, a.z1 = z1;
    a.wide = false;
    return a;
}

// One index per cell of a layout: each cell's query finds its own index and no other. Small layouts share
// few buckets, so a bucket the walk skips loses a cell outright.
TEST(ColliderCellGridTest, EveryCellOfALayoutIsFoundByItsOwnQuery) {
    struct Layout {
        int x0, z0, w, h;
    };
    const Layout layouts[] = {{0, 0, 1, 1}, {-4, -4, 8, 8}, {0, 0, 8, 8}, {-8, -8, 16, 16}, {-20, 3, 40, 3}};
    ColliderCellGrid grid; // refilled for each layout, as the world refills it every frame
    for (const auto& l : layouts) {
        grid.Clear();
        std::uint32_t index = 0;
        for (int x = l.x0; x < l.x0 + l.w; ++x) {
            for (int z = l.z0; z < l.z0 + l.h; ++z) {
                grid.Place(Cells(x, z, x, z), index++);
            }
        }
        grid.Build();
        std::vector<std::uint32_t> out;
        index = 0;
        for (int x = l.x0; x < l.x0 + l.w; ++x) {
            for (int z = l.z0; z < l.z0 + l.h; ++z) {
                grid.Gather(Cells(x, z, x, z), out);
                EXPECT_EQ(out, std::vector<std::uint32_t>{index}) << "cell (" << x << ", " << z << ") of a " << l.w
                                                                   << "x" << l.h << " layout";
                ++index;
            }
        }
        grid.Gather(Cells(l.x0 + l.w, l.z0, l.x0 + l.w, l.z0), out);
        EXPECT_TRUE(out.empty()) << "the cell past the layout";
    }
}

// Random areas, some spanning several cells, some wide, against the plain overlap of their rectangles; then
// with some indices moved (a few twice, to and from wide), and after a refill that forgets the moves.
TEST(ColliderCellGridTest, AQueryListsTheOverlappingAndWideIndicesAscendingOnce) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 rng(seed);
        auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        auto area = [&] {
            if (pick(0, 15) == 0) {
                return Area{}; // wide
            }
            const int x = pick(-12, 12), z = pick(-12, 12);
            return Cells(x, z, x + pick(0, 3), z + pick(0, 3));
        };
        ColliderCellGrid grid;
        std::vector<Area> placed(static_cast<std::size_t>(pick(0, 300)));
        auto fill = [&] {
            grid.Clear();
            for (std::uint32_t i = 0; i < placed.size(); ++i) {
                grid.Place(placed[i], i);
            }
            grid.Build();
        };
        std::vector<std::uint32_t> out;
        auto check = [&](const char* phase) {
            for (int q = 0; q < 200; ++q) {
                const int x = pick(-14, 14), z = pick(-14, 14);
                const Area query = Cells(x, z, x + pick(0, 2), z + pick(0, 2));
                std::vector<std::uint32_t> expected;
                for (std::uint32_t i = 0; i < placed.size(); ++i) {
                    const Area& a = placed[i];
                    if (a.wide || (a.x0 <= query.x1 && query.x0 <= a.x1 && a.z0 <= query.z1 && query.z0 <= a.z1)) {
                        expected.push_back(i);
                    }
                }
                grid.Gather(query, out);
                ASSERT_EQ(out, expected) << phase << ", seed " << seed << ", query at (" << x << ", " << z << ")";
            }
        };
        for (auto& a : placed) {
            a = area();
        }
        fill();
        check("placed");
        for (int m = 0; m < 30 && !placed.empty(); ++m) {
            const auto i = static_cast<std::uint32_t>(pick(0, static_cast<int>(placed.size()) - 1));
            placed[i] = area();
            grid.Move(i, placed[i]);
        }
        check("moved");
        for (auto& a : placed) {
            a = area();
        }
        fill();
        check("refilled");
    }
}

TEST(ColliderCellGridTest, AnAreaIsWideWhenItHasNoPlace) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        double loX, hiX, loZ, hiZ;
        bool wide;
        int x0, x1;
    };
    const Case cases[] = {
        {"inside one cell", 0.5, 1.5, 0.5, 1.5, false, 0, 0},
        {"below zero", -2.5, -0.5, 0, 1, false, -2, -1},
        {"sixteen cells across", 0, 32, 0, 1, false, 0, 16},
        {"seventeen cells across", 0, 34, 0, 1, true, 0, 0},
        {"not a number", nan, 1, 0, 1, true, 0, 0},
        {"infinite", 0, inf, 0, 1, true, 0, 0},
        {"beyond an int's reach", 4e9, 4e9 + 1, 0, 1, true, 0, 0},
    };
    for (const auto& c : cases) {
        const Area a = ColliderCellGrid::AreaOf(c.loX, c.hiX, c.loZ, c.hiZ, 2.0);
        EXPECT_EQ(a.wide, c.wide) << c.what;
        if (!c.wide) {
            EXPECT_EQ(a.x0, c.x0) << c.what;
            EXPECT_EQ(a.x1, c.x1) << c.what;
        }
    }
}

} // namespace
} // namespace skarn
