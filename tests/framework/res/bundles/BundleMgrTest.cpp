/*
 * Tests how a bundle and its dependencies are brought into the cache. GetBundle answers inside the
 * call when everything is cached; otherwise it fetches what is missing and answers once all of it
 * has arrived or one file has failed. The staged contents are one or two plain characters, since
 * these tests move files and open no bundle. Request counts at the loopback server show what was
 * really fetched, and tests that download step frames until the listeners' log fills.
 */
#include <gtest/gtest.h>

#include "tests/framework/res/bundles/BundleEnv.h"

namespace {

using orn_test::Calls;

struct BundleMgrTest : ::testing::Test {
    orn_test::BundleEnv e;
    orn::BundleMgr& mgr() { return e.res->GetBundleMgr(); }
    // Counts the requests the server received for this file, so a repeated download shows up as 2.
    int Fetches(const std::string& name) { return e.env.files.Count("/ota/" + name); }
    // A map line gives a bundle and, after the colon, its dependencies separated by "|", as in
    // "B:D1|D2".
    void Ready(const std::string& depMap) {
        ASSERT_TRUE(e.Ready());
        e.res->DepMap().Parse(depMap);
    }
};

TEST_F(BundleMgrTest, CachedBundleIsAnsweredInsideTheCallWithoutFetching) {
    e.Cache("B", "b");
    e.Cache("D", "d");
    Ready("B:D\n");
    Calls c;
    mgr().GetBundle("B", e.BundleInto(c));
    EXPECT_EQ(c.log, std::vector<std::string>{"B:0"});
    EXPECT_FALSE(mgr().IsLoading("B"));
    // A few more frames, so that a fetch started late would still be counted.
    e.Step(3);
    EXPECT_EQ(Fetches("B") + Fetches("D"), 0);

    // A refused call logs a line and answers no listener, so the call log keeps its single entry.
    mgr().GetBundle("", e.BundleInto(c));
    mgr().GetBundle("B", orn::BundleLoadListener());
    EXPECT_TRUE(e.Log().Has("illegal bundle name"));
    EXPECT_TRUE(e.Log().Has("listener is null"));
    EXPECT_EQ(c.log.size(), 1u);
}

TEST_F(BundleMgrTest, OneFailingDependencyFailsTheBundleOnce) {
    e.Cache("B", "b");
    e.Serve("D1", "d1");
    e.Serve("D2", "d2");
    e.env.files.Fail("/ota/D2", skarn::test::FileRoutes::Failure::Status500);
    Ready("B:D1|D2\n");
    // B itself is cached, so only its two dependencies are left to fetch.
    EXPECT_EQ(mgr().GetRemoteBundles("B"), (std::vector<std::string>{"D1", "D2"}));
    Calls c;
    mgr().GetBundle("B", e.BundleInto(c));
    EXPECT_TRUE(c.log.empty());
    // The failure of D2 may be answered before D1 is stored, so the wait covers both; the frames
    // after it would reveal a second answer.
    ASSERT_TRUE(
        e.Until([&] { return !c.log.empty() && Fetches("D1") == 1 && e.res->Loader().IsResCached("D1"); }));
    e.Step(5);
    EXPECT_EQ(c.log, std::vector<std::string>{"B:4"});
    EXPECT_FALSE(mgr().IsLoading("B"));
    // A late arrival of the other file finds nobody waiting.
    orn::ResLoadStatus ok;
    mgr().OnLoadFinish("D1", ok);
    EXPECT_EQ(c.log.size(), 1u);
}

TEST_F(BundleMgrTest, RequestsWhileDownloadingJoinAndAreAnsweredInOrder) {
    e.Serve("B", "b");
    e.Serve("D", "d");
    Ready("B:D\n");
    Calls c;
    mgr().GetBundle("B", e.BundleInto(c));
    // Marks its entries with "second" so that the order of the two answers can be seen.
    mgr().GetBundle("B", orn::BundleLoadListener(&e.target, [&](const std::string& n, int err) {
                        c.log.push_back("second " + n + ":" + std::to_string(err));
                    }));
    EXPECT_TRUE(mgr().IsLoading("B"));
    ASSERT_TRUE(e.Until([&] { return c.log.size() == 2; }));
    e.Step(3);
    EXPECT_EQ(c.log, (std::vector<std::string>{"B:0", "second B:0"}));
    // Two listeners, but one request per file: the second call joined the running download.
    EXPECT_EQ(Fetches("B"), 1);
    EXPECT_EQ(Fetches("D"), 1);
    // Now cached: answered at once.
    mgr().GetBundle("B", e.BundleInto(c));
    EXPECT_EQ(c.log.back(), "B:0");
}

// Not on the fixture, because each pass needs a fresh environment: first with D served, then with
// D failing.
TEST(BundleMgrShared, SharedDependencyCountsAndFailsForBoth) {
    for (bool fail : {false, true}) {
        SCOPED_TRACE(fail);
        orn_test::BundleEnv env;
        env.Cache("B1", "1");
        env.Cache("B2", "2");
        env.Serve("D", "d");
        if (fail) env.env.files.Fail("/ota/D", skarn::test::FileRoutes::Failure::Status500);
        ASSERT_TRUE(env.Ready());
        env.res->DepMap().Parse("B1:D\nB2:D\n");
        Calls c;
        env.res->GetBundleMgr().GetBundle("B1", env.BundleInto(c));
        env.res->GetBundleMgr().GetBundle("B2", env.BundleInto(c));
        ASSERT_TRUE(env.Until([&] { return c.log.size() == 2; }));
        const std::string code = fail ? "4" : "0";
        EXPECT_EQ(c.log, (std::vector<std::string>{"B1:" + code, "B2:" + code}));
        // One request serves both bundles, and a failed one is not repeated for the second.
        EXPECT_EQ(env.env.files.Count("/ota/D"), 1);
    }
}

TEST_F(BundleMgrTest, RequestFromInsideAListenerWaitsForTheNextUpdate) {
    e.Serve("A", "a");
    e.Serve("C", "c");
    Ready("");
    Calls c;
    // Both start at -1, a value that neither count can have, so a callback that never ran cannot
    // pass the checks.
    int heldAfterCallback = -1;
    int fetchesInCallback = -1;
    mgr().GetBundle("A", orn::BundleLoadListener(&e.target, [&](const std::string& n, int err) {
                        c.log.push_back(n + ":" + std::to_string(err));
                        mgr().GetBundle("C", e.BundleInto(c));
                        // Read right after the nested call: one request is held back and nothing
                        // has been fetched for it yet.
                        heldAfterCallback = static_cast<int>(mgr().waitingCount());
                        fetchesInCallback = Fetches("C");
                    }));
    ASSERT_TRUE(e.Until([&] { return c.log.size() == 2; }));
    EXPECT_EQ(heldAfterCallback, 1);
    EXPECT_EQ(fetchesInCallback, 0);
    EXPECT_EQ(c.log, (std::vector<std::string>{"A:0", "C:0"}));
    // The held request has left the waiting list by the time it is answered.
    EXPECT_EQ(mgr().waitingCount(), 0u);
}

TEST_F(BundleMgrTest, BundleWithoutDependencyEntryIsFetchedAlone) {
    e.Serve("Solo", "s");
    // The map only has an entry for another bundle; its dependency Solo2 must not be fetched for
    // Solo.
    Ready("Other:Solo2\n");
    EXPECT_EQ(mgr().GetRemoteBundles("Solo"), std::vector<std::string>{"Solo"});
    Calls c;
    mgr().GetBundle("Solo", e.BundleInto(c));
    ASSERT_TRUE(e.Until([&] { return c.log.size() == 1; }));
    EXPECT_EQ(c.log, std::vector<std::string>{"Solo:0"});
    EXPECT_EQ(Fetches("Solo"), 1);
    EXPECT_EQ(Fetches("Solo2"), 0);
}

TEST_F(BundleMgrTest, UnknownFileFailsWithItsLoadStatus) {
    Ready("");
    Calls c;
    // The name is in none of the indexes, and the answer is 2, distinct from the 4 given for a
    // server error.
    mgr().GetBundle("Nowhere", e.BundleInto(c));
    ASSERT_TRUE(e.Until([&] { return c.log.size() == 1; }));
    EXPECT_EQ(c.log, std::vector<std::string>{"Nowhere:2"});
}

} // namespace
