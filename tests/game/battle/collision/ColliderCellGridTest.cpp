// The cell grid's masked queries: what the plain query lists, less the indices whose masks rule the pair out,
// also after moves that change an index's masks.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "game/battle/collision/ColliderCellGrid.h"

namespace skarn {
namespace {

using Area = ColliderCellGrid::Area;
using Masks = ColliderCellGrid::Masks;

TEST(ColliderCellGridMaskTest, AMaskedQueryListsThePlainOnesThatMeetItsMasks) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 rng(seed);
        auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        auto area = [&] {
            if (pick(0, 15) == 0) {
                return Area{}; // wide
            }
            const int x = pick(-6, 6), z = pick(-6, 6);
            return Area{x, z, x + pick(0, 2), z + pick(0, 2), false};
        };
        auto masks = [&] { return Masks{pick(0, 7), pick(0, 7)}; };
        const auto n = static_cast<std::uint32_t>(pick(1, 200));
        std::vector<Masks> m(n);
        ColliderCellGrid plain, masked;
        for (std::uint32_t i = 0; i < n; ++i) {
            const Area a = area();
            m[i] = masks();
            plain.Place(a, i);
            masked.Place(a, i, m[i]);
        }
        plain.Build();
        masked.Build();
        std::vector<std::uint32_t> all, got;
        auto check = [&](const char* phase) {
            for (int q = 0; q < 100; ++q) {
                const Area query = area();
                const Masks qm = masks();
                plain.Gather(query, all);
                std::vector<std::uint32_t> expected;
                for (std::uint32_t i : all) {
                    if (m[i].Meet(qm)) {
                        expected.push_back(i);
                    }
                }
                masked.Gather(query, got, qm);
                ASSERT_EQ(got, expected) << phase << ", seed " << seed << ", query " << q;
            }
        };
        check("placed");
        for (int k = 0; k < 20; ++k) {
            const auto i = static_cast<std::uint32_t>(pick(0, static_cast<int>(n) - 1));
            const Area a = area();
            m[i] = masks();
            plain.Move(i, a);
            masked.Move(i, a, m[i]);
        }
        check("moved");
    }
}

} // namespace
} // namespace skarn
