/*
 * Tests how references keep assets and bundles alive: a handle's references count on its bundle,
 * and an open bundle counts on its dependencies. A test stages files, calls Ready, which writes
 * the indexes and fills the two maps, then requests assets and compares counts around updates.
 * Releasing lowers counts at once, but handles and bundles are dropped only in the manager's
 * Update, which the environment runs every frame unless told not to. A bundle count of 0 means
 * open but unused, -1 that the manager has no entry for it.
 */
#include <gtest/gtest.h>

#include "platform/engine/assets/bundle/AssetBundle.h"
#include "platform/engine/assets/bundle/BundleAssets.h"
#include "tests/framework/res/bundles/BundleEnv.h"

namespace {

using orn_test::Calls;

struct AssetMgrTest : ::testing::Test {
    orn_test::BundleEnv e;
    orn::AssetBundleMgr& mgr() { return e.res->GetAssetBundleMgr(); }
    // Stage files before calling this, as the indexes are written here. The maps are parsed
    // straight from text, one "asset:bundle" or "bundle:dependency" per line, so they need no
    // files of their own.
    void Ready(const std::string& assetMap, const std::string& depMap = "") {
        ASSERT_TRUE(e.Ready());
        e.res->IdxMap().Parse(assetMap);
        e.res->DepMap().Parse(depMap);
    }
};

TEST_F(AssetMgrTest, AsyncReadsShareOneEngineReadAndOneHandle) {
    e.Cache("B", e.Bundle({"a1"}));
    Ready("a1:B\n");
    // The first flag makes reads asynchronous: the answer comes in a later frame instead of inside
    // GetAsset.
    mgr().Config(true, false, "root");
    Calls c;
    const std::size_t before = eng::Assets::pendingCount();
    mgr().GetAsset("a1", e.AssetInto(c, true));
    mgr().GetAsset("a1", e.AssetInto(c));
    // Two requests add one pending read; the count is compared with its earlier value, not with a
    // fixed number.
    EXPECT_EQ(eng::Assets::pendingCount(), before + 1);
    EXPECT_EQ(mgr().loadingCount(), 1u);
    EXPECT_TRUE(c.log.empty());
    EXPECT_EQ(mgr().BundleCount("B"), 1) << "the read in progress holds its bundle";
    e.Step();
    ASSERT_EQ(c.log, (std::vector<std::string>{"a1:0", "a1:0"}));
    EXPECT_EQ(c.handles[0], c.handles[1]);
    ASSERT_NE(c.handles[0]->AssetAs<eng::TextAsset>(), nullptr);
    EXPECT_EQ(c.handles[0]->AssetAs<eng::TextAsset>()->text(), "text of a1");
    // Both listeners got the handle, but only the first was made with keep and took a reference.
    EXPECT_EQ(c.handles[0]->RefCount(), 1);
    EXPECT_EQ(mgr().BundleCount("B"), 1);
    EXPECT_EQ(mgr().loadingCount(), 0u);
}

TEST_F(AssetMgrTest, UnheldHandleIsDroppedAndItsBundleClosedInTheNextUpdate) {
    e.Cache("B", e.Bundle({"a1"}));
    Ready("a1:B\n");
    // Leaves Update to the explicit calls below, so each effect can be tied to one of them.
    e.updateEachFrame = false;
    Calls c;
    mgr().GetAsset("a1", e.AssetInto(c));
    ASSERT_EQ(c.log, std::vector<std::string>{"a1:0"});
    auto h = c.handles[0];
    EXPECT_EQ(h->RefCount(), 0);
    EXPECT_NE(h->Asset(), nullptr);
    // Nobody counts on the bundle any more, yet it stays open until Update.
    EXPECT_EQ(mgr().BundleCount("B"), 0);
    EXPECT_EQ(eng::AssetBundle::openBundleCount(), 1);
    const int gc = eng::garbageCollectCount();
    // Taken and given back within the frame: survives.
    mgr().GetAsset("a1", e.AssetInto(c));
    EXPECT_EQ(c.handles[1], h);
    mgr().Update();
    EXPECT_EQ(mgr().liveAssetCount(), 0u);
    EXPECT_EQ(mgr().BundleCount("B"), -1);
    // The shared pointer keeps the handle object itself alive, but the manager has taken its asset
    // away.
    EXPECT_EQ(h->Asset(), nullptr);
    EXPECT_EQ(eng::AssetBundle::openBundleCount(), 0);
    EXPECT_EQ(eng::garbageCollectCount(), gc + 1);
    mgr().Update();
    EXPECT_EQ(eng::garbageCollectCount(), gc + 1) << "collection only runs when something went";
    // A dropped handle still counts on itself; the bundle cannot follow.
    h->AddRef();
    EXPECT_EQ(h->RefCount(), 1);
    EXPECT_TRUE(e.Log().Has("unknown asset: a1"));
}

TEST_F(AssetMgrTest, AddRefAndReleaseBalanceTheBundleCount) {
    e.Cache("B", e.Bundle({"a1", "a2"}));
    Ready("a1:B\na2:B\n");
    Calls c;
    mgr().GetAsset("a1", e.AssetInto(c, true));
    mgr().GetAsset("a2", e.AssetInto(c, true));
    auto h = c.handles[0];
    const int before = mgr().BundleCount("B");
    // One kept reference on each of two assets in the same bundle makes 2.
    EXPECT_EQ(before, 2);
    h->AddRef();
    h->AddRef();
    EXPECT_EQ(mgr().BundleCount("B"), before + 2);
    h->Release();
    h->Release();
    EXPECT_EQ(mgr().BundleCount("B"), before);
    EXPECT_EQ(h->RefCount(), 1);
    h->Release();
    const auto lines = e.Log().Lines().size();
    h->Release();
    EXPECT_EQ(h->RefCount(), 0);
    // Only the reference on a1 has gone, 2 - 1 = 1; the extra Release must not take away the one
    // that a2 holds.
    EXPECT_EQ(mgr().BundleCount("B"), before - 1);
    EXPECT_EQ(e.Log().Lines().size(), lines) << "Release at 0 changes and logs nothing";
    e.Step();
    EXPECT_EQ(mgr().liveAssetCount(), 1u);
    EXPECT_TRUE(c.handles[1]->IsAlive());
}

TEST_F(AssetMgrTest, DependencyBundleLivesWhileAnOpenBundleNeedsIt) {
    e.Cache("T", e.Bundle({"t1"}));
    e.Cache("U", e.Bundle({"u1", "u2"}));
    e.Cache("D", e.Bundle({"d1"}));
    Ready("t1:T\nu1:U\nu2:U\n", "T:D\nU:D\n");
    Calls c;
    mgr().GetAsset("t1", e.AssetInto(c, true));
    mgr().GetAsset("u1", e.AssetInto(c, true));
    // Not kept, so this handle goes in the next update and u2 is absent from the snapshot below.
    mgr().GetAsset("u2", e.AssetInto(c));
    // Counted once per open bundle, not per asset: T and U give 2, although three assets were
    // requested.
    EXPECT_EQ(mgr().BaseBundleCount("D"), 2);
    EXPECT_EQ(eng::AssetBundle::openBundleCount(), 3);
    e.Step();
    // A line reads as the bundle's count, its name and dependency, then the dependency's state and
    // count: T is held once, D twice.
    EXPECT_EQ(mgr().GetBundleMemSnapshot(), "bundle_mem_snap_shot_begin--------\n"
                                            "1#T:D#exist#2|\n"
                                            "1#U:D#exist#2|\n"
                                            "bundle_mem_snap_shot_end--------\n");
    // Compared character by character, so the blank line and the spelling "assete" are part of the
    // expected output.
    EXPECT_EQ(mgr().GetAssetMemSnapshot(), "asset_mem_snap_shot_begin--------\n"
                                           "1#t1:T\n\n"
                                           "1#u1:U\n"
                                           "assete_mem_snap_shot_end--------\n");
    auto alive = mgr().GetAliveBundles();
    ASSERT_EQ(alive.size(), 3u);
    EXPECT_EQ(alive[0].ToString(), "name: D, ref count: 2, bundle: D");
    EXPECT_EQ(alive[1].ToString(), "name: T, ref count: 1, bundle: T");

    // The chain runs from t1 to T to D: T closes in the update and gives back its count on D, 2 -
    // 1 = 1.
    c.handles[0]->Release();
    e.Step();
    EXPECT_EQ(mgr().BundleCount("T"), -1);
    EXPECT_EQ(mgr().BaseBundleCount("D"), 1);
    // With U gone, nothing needs D, and a single frame is enough to close both.
    c.handles[1]->Release();
    e.Step();
    EXPECT_EQ(mgr().BaseBundleCount("D"), -1);
    EXPECT_EQ(eng::AssetBundle::openBundleCount(), 0);
    EXPECT_EQ(mgr().GetAssetMemSnapshot(),
              "asset_mem_snap_shot_begin--------\nassete_mem_snap_shot_end--------\n");
}

TEST_F(AssetMgrTest, MissingBundleFileFailsAndIsRetriedOnceItIsThere) {
    const std::string bytes = e.Bundle({"m1"});
    e.cacheIndex.Add("M", bytes); // indexed as cached, file absent
    e.srvIndex.Add("M", bytes);
    // An empty bundle will do: D is only there to show that its count is returned when M fails to
    // open.
    e.Cache("D", e.Bundle({}));
    Ready("m1:M\n", "M:D\n");
    Calls c;
    mgr().GetAsset("m1", e.AssetInto(c));
    EXPECT_EQ(c.log, std::vector<std::string>{"m1:-1:none"});
    EXPECT_TRUE(e.Log().Has("bundle is not exist in local system: M"));
    EXPECT_TRUE(e.Log().Has("bundle is null for res: m1"));
    EXPECT_EQ(mgr().BundleCount("M"), -1) << "a failed open is not remembered";
    EXPECT_EQ(mgr().BaseBundleCount("D"), -1) << "its dependency counts are given back";

    // Only the file is added; the same request now works without preparing the manager again.
    orn_test::WriteFile(e.cacheDir + "/M", bytes);
    mgr().GetAsset("m1", e.AssetInto(c, true));
    ASSERT_EQ(c.log.back(), "m1:0");
    EXPECT_NE(c.handles.back()->Asset(), nullptr);
    EXPECT_EQ(mgr().BundleCount("M"), 1);

    struct Case {
        std::string name;
        std::string expect;
    };
    // A bad name is still answered, with error -1 and no handle, so a caller does not wait
    // forever.
    for (const Case& k :
         {Case{"", "asset name is ileagal"}, Case{"stranger", "no bundle for asset: stranger"}}) {
        mgr().GetAsset(k.name, e.AssetInto(c));
        EXPECT_EQ(c.log.back(), k.name + ":-1:none");
        EXPECT_TRUE(e.Log().Has(k.expect));
    }
    // With no listener there is nobody to answer, so a log line is the only trace.
    mgr().GetAsset("m1", orn::AssetLoadListener());
    EXPECT_TRUE(e.Log().Has("listener is null"));
}

TEST_F(AssetMgrTest, HandlesComparePlainAssetsAndSkipMode) {
    // Uses the writer directly because the Bundle helper makes text assets only, and a prefab is
    // needed as the asset that is not plain.
    eng::BundleWriter w;
    w.Add("p", "prefab", R"({"name":"p"})").Add("t", "text", "x");
    e.Cache("B", w.Bytes());
    Ready("p:B\nt:B\n");
    Calls c;
    mgr().GetAsset("p", e.AssetInto(c, true));
    mgr().GetAsset("t", e.AssetInto(c, true));
    mgr().GetAsset("t", e.AssetInto(c, true));
    ASSERT_EQ(c.handles.size(), 3u);
    EXPECT_TRUE(orn::AssetRef::IsSame(c.handles[1], c.handles[2]));
    EXPECT_FALSE(orn::AssetRef::IsSame(c.handles[0], c.handles[1]));
    EXPECT_FALSE(orn::AssetRef::IsSame(c.handles[0], nullptr));
    EXPECT_FALSE(orn::AssetRef::IsPlainAsset(c.handles[0]->Asset()));
    EXPECT_TRUE(orn::AssetRef::IsPlainAsset(c.handles[1]->Asset()));
    EXPECT_TRUE(orn::AssetRef::IsPlainAsset(nullptr));
    // Handles are shared by pointer, so every holder sees the same count; a copy would have a
    // count of its own.
    static_assert(!std::is_copy_constructible_v<orn::AssetRef>);

    // Clear does not wait for references: all three are still held, yet counts fall to 0 and the
    // bundle closes.
    mgr().Clear();
    EXPECT_TRUE(e.Log().Has("asset bundle mgr clear..."));
    EXPECT_EQ(c.handles[0]->Asset(), nullptr);
    EXPECT_EQ(c.handles[0]->RefCount(), 0);
    EXPECT_EQ(eng::AssetBundle::openBundleCount(), 0);

    // The second flag turns on skipping: the request succeeds with a handle, but the handle holds
    // no object.
    mgr().Config(false, true, "");
    mgr().GetAsset("t", e.AssetInto(c, true));
    EXPECT_EQ(c.log.back(), "t:0");
    EXPECT_EQ(c.handles.back()->Asset(), nullptr) << "skipping reads no object";
}

TEST_F(AssetMgrTest, ThrowingListenerIsLoggedAndOthersStillRun) {
    e.Cache("B", e.Bundle({"a1"}));
    Ready("a1:B\n");
    // Asynchronous, so that both listeners wait on the same read and are answered in one pass; the
    // throwing one is first in line.
    mgr().Config(true, false, "");
    Calls c;
    mgr().GetAsset(
        "a1", orn::AssetLoadListener(&e.target, [](const std::string&, const std::shared_ptr<orn::AssetRef>&,
                                                   int) { throw std::runtime_error("listener broke"); }));
    mgr().GetAsset("a1", e.AssetInto(c));
    e.Step();
    EXPECT_EQ(c.log, std::vector<std::string>{"a1:0"});
    EXPECT_TRUE(e.Log().Has("listener broke"));
}

} // namespace
