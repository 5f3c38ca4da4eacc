/*
 * Exercises two text maps: ResIdxMap, which finds the bundle of an asset and the assets of a
 * bundle, and BundleDepMap, which finds the bundles a bundle depends on. Each case feeds text
 * through Parse and then checks lookups, listing order and the log lines, which a LogCapture made
 * before the map collects. Several cases parse more than once into one map, because a repeated key
 * inside one text and a key that comes back in a later text follow different rules.
 */
#include <gtest/gtest.h>

#include "framework/res/bundles/ResMaps.h"
#include "tests/framework/res/LogCapture.h"

namespace {

using orn::BundleDepMap;
using orn::ResIdxMap;

TEST(ResIdxMap, LineRules) {
    struct Case {
        const char* text;
        const char* asset;
        const char* bundle; // "" when the line is ignored
    };
    // A line counts only with exactly one colon and something left on both sides after trimming.
    // "a:b:c" has one colon too many, and "empty:   " has no bundle left once the blanks are cut.
    // The last row shows that the final line needs no newline.
    const Case cases[] = {
        {"  hero \t:  chars  \r\n", "hero", "chars"},
        {"a:b:c\n", "a", ""},
        {"nocolon\n", "nocolon", ""},
        {"empty:   \r\n", "empty", ""},
        {"  :b\n", "", ""},
        {"last:tail", "last", "tail"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        orn_test::LogCapture log;
        ResIdxMap m;
        m.Parse(c.text);
        EXPECT_EQ(m.GetBundle(c.asset), c.bundle);
        EXPECT_EQ(m.HasRes(c.asset), *c.bundle != 0);
        EXPECT_EQ(m.size(), *c.bundle != 0 ? 1u : 0u);
        EXPECT_TRUE(log.Lines().empty()) << "malformed lines are skipped silently";
    }
}

TEST(ResIdxMap, MergesReplaceWholeBundlesAndResolveConflicts) {
    orn_test::LogCapture log;
    ResIdxMap m;
    m.Parse("a1:B\na2:B\na3:X\nx2:X\n");
    // The second text lists B with a1 alone, so a2 drops out of the map. It does not list X, so x2
    // stays there although a3 moves from X to Y, and only that move is logged as a conflict.
    m.Parse("a1:B\na3:Y\n");
    EXPECT_FALSE(m.HasRes("a2"));
    ASSERT_NE(m.GetAssetsInBundle("B"), nullptr);
    EXPECT_EQ(*m.GetAssetsInBundle("B"), std::vector<std::string>{"a1"});
    EXPECT_EQ(m.GetBundle("a3"), "Y");
    EXPECT_EQ(*m.GetAssetsInBundle("X"), std::vector<std::string>{"x2"});
    EXPECT_EQ(log.Count("asset index conflict: a3, X, Y"), 1u);
    EXPECT_EQ(log.Count("asset index conflict"), 1u);
    EXPECT_TRUE(m.HasBundle("Y"));
    // a1 left with the old content of B and was added again, so it now stands last, while a3 only
    // changed its bundle. Bundles come in the order of their first asset: a3 gives Y, x2 gives X,
    // a1 gives B.
    EXPECT_EQ(m.Resources(), (std::vector<std::string>{"a3", "x2", "a1"})) << "a moved asset keeps its place";
    EXPECT_EQ(m.Bundles(), (std::vector<std::string>{"Y", "X", "B"}));

    // A key repeated inside one text is reported as a duplicate, not as a conflict.
    m.Parse("d:K\nd:L\n");
    EXPECT_EQ(log.Count("duplicate key:d"), 1u);
    EXPECT_EQ(m.GetBundle("d"), "L");
    EXPECT_FALSE(m.HasBundle("K")) << "no asset maps to the earlier line's bundle";

    for (const char* unknown : {"", "nothing"}) {
        EXPECT_EQ(m.GetBundle(unknown), "");
        EXPECT_FALSE(m.HasRes(unknown));
        EXPECT_EQ(m.GetAssetsInBundle(unknown), nullptr);
        EXPECT_FALSE(m.HasBundle(unknown));
    }
    m.Parse("");
    // The four are a3, x2, a1 and d; parsing an empty text removes nothing.
    EXPECT_EQ(m.size(), 4u);
    m.Clear();
    EXPECT_EQ(m.size(), 0u);
    EXPECT_EQ(m.GetAssetsInBundle("B"), nullptr);
}

TEST(ResIdxMap, DuplicateInOneFileLaterLineWinsWhetherOrNotTheMapIsEmpty) {
    // The three starts are an empty map, a map with an unrelated asset, and a map that already
    // holds d in another bundle. The result for d and the single duplicate line must be the same
    // in each.
    for (const char* before : {"", "other:Z\n", "d:Z\n"}) {
        SCOPED_TRACE(before);
        orn_test::LogCapture log;
        ResIdxMap m;
        m.Parse(before);
        m.Parse("d:K\ne:K\nd:L\n");
        EXPECT_EQ(log.Count("duplicate key:d"), 1u);
        EXPECT_EQ(m.GetBundle("d"), "L");
        EXPECT_EQ(*m.GetAssetsInBundle("K"), std::vector<std::string>{"e"});
        EXPECT_EQ(*m.GetAssetsInBundle("L"), std::vector<std::string>{"d"});
    }
}

// Short lines beat the size-based first guesses (index and entry room both grow); names of every length class
// (under 8, 8 to 16, longer) go through the word-wise copy and compare.
TEST(ResIdxMap, LargeMapsOutgrowTheFirstGuessAndStayConsistent) {
    orn_test::LogCapture log;
    // Gives "a0" for 0, "asset/1/x" for 1 and a name of more than 16 characters for 2, so
    // neighbouring entries differ in length class.
    auto name = [](int i) {
        switch (i % 3) {
        case 0:
            return "a" + std::to_string(i);
        case 1:
            return "asset/" + std::to_string(i) + "/x";
        default:
            return "characters/heroes/portrait_" + std::to_string(i) + ".png";
        }
    };
    std::string text;
    // Seven assets share a bundle: b0 holds 0 to 6, b1 holds 7 to 13, and the last one, b4285,
    // holds the remaining five.
    for (int i = 0; i < 30000; ++i)
        text += name(i) + ":b" + std::to_string(i / 7) + "\n";
    text += name(5) + ":b6\n"; // a duplicate far behind, on the last line: moves name(5) from b0 to b6
    ResIdxMap m;
    m.Parse(text);
    ASSERT_EQ(m.size(), 30000u);
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Count("duplicate key:" + name(5)), 1u);
    EXPECT_EQ(m.GetBundle(name(5)), "b6");
    // One less than seven, because name(5) went to b6.
    EXPECT_EQ(m.GetAssetsInBundle("b0")->size(), 6u);
    EXPECT_EQ(m.GetAssetsInBundle("b6")->front(), name(5)) << "listed in map order: it keeps its place";
    for (int i : {0, 1, 2, 6999, 29999}) {
        EXPECT_EQ(m.GetBundle(name(i)), "b" + std::to_string(i / 7)) << i;
    }
    // Number 1 is named "asset/1/x", so "a1" itself is never listed, but "a12" and "a15" begin
    // with it.
    EXPECT_FALSE(m.HasRes("a1")) << "a prefix of a listed name is not listed";
    const std::vector<std::string> b3{name(21), name(22), name(23), name(24), name(25), name(26), name(27)};
    ASSERT_NE(m.GetAssetsInBundle("b3"), nullptr);
    EXPECT_EQ(*m.GetAssetsInBundle("b3"), b3);
    EXPECT_EQ(m.Resources().back(), name(29999));

    // A later file takes b3 over with one asset and moves name(28) out of b4: the listing asked for before
    // follows the new content.
    m.Parse("solo:b3\n" + name(28) + ":b9999\n");
    EXPECT_EQ(*m.GetAssetsInBundle("b3"), std::vector<std::string>{"solo"});
    EXPECT_EQ(m.GetAssetsInBundle("b4")->size(), 6u);
    EXPECT_EQ(m.GetBundle(name(28)), "b9999");
    EXPECT_FALSE(m.HasRes(name(21)));
    // The seven old assets of b3 are gone and solo is new; name(28) only moved, so it does not
    // change the count.
    EXPECT_EQ(m.size(), 30000u - 7u + 1u);
    EXPECT_EQ(log.Count("asset index conflict: " + name(28) + ", b4, b9999"), 1u);
    EXPECT_EQ(m.Resources().back(), "solo") << "new assets go last, a moved one keeps its place";
}

TEST(BundleDepMap, ParsesListsAndMergesCopies) {
    orn_test::LogCapture log;
    BundleDepMap m;
    // T shows that parts are trimmed and empty ones skipped. U has only empty parts and still gets
    // an entry with an empty list, whereas V with a second colon and W with nothing after the
    // colon get none.
    m.Parse("T: D1||  D2 \nU:|\nV:a:b\nW:\nS:x|y\r\n");
    ASSERT_NE(m.GetDepBundles("T"), nullptr);
    EXPECT_EQ(*m.GetDepBundles("T"), (std::vector<std::string>{"D1", "D2"}));
    ASSERT_NE(m.GetDepBundles("U"), nullptr);
    EXPECT_TRUE(m.GetDepBundles("U")->empty());
    EXPECT_EQ(m.GetDepBundles("V"), nullptr);
    EXPECT_EQ(m.GetDepBundles("W"), nullptr);
    EXPECT_EQ(m.GetDepBundles(""), nullptr);
    EXPECT_EQ(m.GetDepBundles("none"), nullptr);
    EXPECT_TRUE(log.Lines().empty());

    // A later text replaces the whole list of a bundle it names: x and y are gone, not joined with
    // z.
    m.Parse("S:z\n");
    EXPECT_EQ(log.Count("duplicate bundle dep: S"), 1u);
    EXPECT_EQ(*m.GetDepBundles("S"), std::vector<std::string>{"z"});
    EXPECT_EQ(*m.GetDepBundles("T"), (std::vector<std::string>{"D1", "D2"}))
        << "entries the new file lacks stay";

    // Unlike Parse, Register never replaces: the list T got from the text stays and the attempt is
    // logged. A null or empty list registers nothing, so E and N stay unknown and the second call
    // for R leaves its first list alone.
    const std::vector<std::string> deps{"q"}, none;
    m.Register("R", &deps);
    m.Register("R", &none);
    m.Register("", &deps);
    m.Register("E", &none);
    m.Register("N", nullptr);
    m.Register("T", &deps);
    EXPECT_EQ(*m.GetDepBundles("R"), deps);
    EXPECT_EQ(m.GetDepBundles("E"), nullptr);
    EXPECT_EQ(m.GetDepBundles("N"), nullptr);
    EXPECT_EQ(log.Count("duplicate: T"), 1u);
    EXPECT_EQ(*m.GetDepBundles("T"), (std::vector<std::string>{"D1", "D2"}));
}

} // namespace
