// Object pools over the fake resource manager: load and cache strategies, both hide types, growth, the
// hand-out order, failures and release.
#include <gtest/gtest.h>

#include <memory>

#include "framework/ui/pool/ObjectPool.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "tests/support/ui/GuiFixture.h"

namespace orn::testing {
namespace {

using Hide = ObjectPool::HideType;
// Where a clone is parked while it is in the pool. Both hide types move it here; Deactive also
// switches it off.
const eng::Vector3 FAR{0.0f, ObjectPool::FAR_AWAY, 0.0f};

class ObjectPoolTest : public GuiFixture {
protected:
    ObjectPoolTest() {
        AddScreen(uikit::Tpl("fx_spark").Root(eng::Image{}));
        root = eng::SceneObject::Create("pool_root");
    }
    // Loading needs frames, so this steps until the pool is ready, ten at most. The outcome is not
    // checked here; a pool that failed to load shows up in the caller's first Get.
    std::unique_ptr<ObjectPool> Loaded(int capacity, Hide hide, ObjectPool::LoadCallback cb = nullptr) {
        auto p = std::make_unique<ObjectPool>("fx_spark.prefab", capacity, root, hide, std::move(cb));
        p->Load();
        th().StepUntil([&] { return p->IsReady(); }, 10);
        return p;
    }
    eng::SceneObject* root = nullptr;
};

TEST_F(ObjectPoolTest, LoadMakesCapacityClonesNamedWithoutExtensionUnderTheRoot) {
    std::vector<std::string> called;
    auto p = std::make_unique<ObjectPool>(
        "fx_spark.prefab", 3, root, Hide::Deactive,
        [&](const std::string& n, eng::SceneObject* c) { called.push_back(n + ":" + c->name()); });
    EXPECT_FALSE(p->IsReady());
    // Raises the capacity from 3 to 4 while no clone exists yet. The same call after the load has
    // no effect, as a ready pool grows through Get.
    p->AddCapacityBeforeReady();
    p->Load();
    ASSERT_TRUE(th().StepUntil([&] { return p->IsReady(); }, 10));
    p->AddCapacityBeforeReady();
    EXPECT_EQ(p->capacity(), 4) << "only the raise before ready counts";
    EXPECT_EQ(p->UnusedCount(), 4u);
    // The callback runs once for each clone and gets the asset name with its extension, while the
    // clone itself is named without it.
    EXPECT_EQ(called, std::vector<std::string>(4, "fx_spark.prefab:fx_spark"));
    EXPECT_EQ(root->transform()->childCount(), 4);
    for (int i = 0; i < 4; ++i) {
        eng::SceneObject* c = root->transform()->GetChild(i)->sceneObject();
        EXPECT_FALSE(c->activeSelf());
        EXPECT_EQ(c->transform()->position(), FAR);
    }
    // The pool holds one reference to the asset, however many clones it made.
    EXPECT_EQ(res().RefCount("fx_spark.prefab"), 1);
}

TEST_F(ObjectPoolTest, CloneNamesDropEveryExtension) {
    // The extension is removed repeatedly, so "a.prefab.prefab" becomes "a"; a directory part
    // stays, and a name without extension is unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"fx.prefab", "fx"}, {"a.prefab.prefab", "a"}, {"dir/b.prefab", "dir/b"}, {"plain", "plain"}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(ObjectPool::CloneName(in), out) << in;
}

TEST_F(ObjectPoolTest, GetGrowsWhenDryAndPutIsLastInFirstOut) {
    auto p = Loaded(3, Hide::Deactive);
    eng::SceneObject* a = p->Get(true);
    eng::SceneObject* b = p->Get(true);
    eng::SceneObject* c = p->Get(false);
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(a->activeSelf());
    EXPECT_FALSE(c->activeSelf()) << "taken without show stays hidden";
    // The three clones are all out, so this Get makes a fourth and raises the capacity with it.
    eng::SceneObject* d = p->Get(true);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(p->capacity(), 4);
    EXPECT_EQ(p->UsedCount(), 4u);

    p->Put(b);
    // Storing the clone twice would later hand the same object to two users.
    p->Put(b);
    EXPECT_EQ(p->UnusedCount(), 1u) << "a second Put of the same clone is ignored";
    EXPECT_FALSE(b->activeSelf());
    p->Put(a);
    EXPECT_EQ(p->Get(true), a) << "the last clone put back comes out first";
    EXPECT_EQ(p->Get(true), b);

    // An object the pool did not make is neither stored nor hidden, and null is ignored.
    eng::SceneObject* stranger = eng::SceneObject::Create("stranger");
    p->Put(stranger);
    p->Put(nullptr);
    EXPECT_EQ(p->UnusedCount(), 0u);
    EXPECT_TRUE(stranger->activeSelf());

    // A handed-out clone moved elsewhere comes back under the root.
    eng::SceneObject* other = eng::SceneObject::Create("other");
    d->transform()->SetParent(other->transform());
    p->Put(d);
    EXPECT_EQ(d->transform()->parent(), root->transform());
}

TEST_F(ObjectPoolTest, ClonesDestroyedFromOutsideAreSkippedAndNeverPutBack) {
    auto p = Loaded(2, Hide::Deactive);
    eng::SceneObject* taken = p->Get(true);
    eng::SceneObject* idle = p->Get(false);
    // One clone is now idle and one handed out, so the destruction below hits both of the pool's
    // lists.
    p->Put(idle);
    eng::Destroy(taken);
    eng::Destroy(idle);
    // The step lets the destruction take effect before the pool is asked again.
    th().Step();
    // New clones may reuse the freed addresses: each is handed out once and put back once.
    eng::SceneObject* fresh = p->Get(true);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(p->capacity(), 3) << "the destroyed idle clone was skipped";
    eng::SceneObject* second = p->Get(true);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, fresh);
    // Counts the destroyed clone, fresh and second. After the two are put back, the destroyed one
    // is the 1 that remains in use.
    EXPECT_EQ(p->UsedCount(), 3u) << "the destroyed handed-out clone still counts until released";
    p->Put(fresh);
    p->Put(fresh);
    p->Put(second);
    EXPECT_EQ(p->UnusedCount(), 2u);
    EXPECT_EQ(p->UsedCount(), 1u);
    EXPECT_EQ(p->Get(true), second);
    EXPECT_EQ(p->Get(true), fresh);
}

TEST_F(ObjectPoolTest, OutOfScreenClonesStayActiveAndParked) {
    auto p = Loaded(2, Hide::OutOfScreen);
    eng::SceneObject* go = p->Get(true);
    ASSERT_NE(go, nullptr);
    EXPECT_TRUE(go->activeSelf());
    EXPECT_EQ(go->transform()->position(), FAR) << "showing leaves the placing to the user";
    // Moves the clone away from its parking place, so that finding it there after Put proves that
    // Put moved it.
    go->transform()->SetPosition({1.0f, 2.0f, 3.0f});
    p->Put(go);
    EXPECT_TRUE(go->activeSelf());
    EXPECT_EQ(go->transform()->position(), FAR);
}

TEST_F(ObjectPoolTest, FailedOrMismatchedAnswersLeaveThePoolNotReady) {
    // Set before Load, so the failure is the answer the pool receives.
    res().Fail("fx_spark.prefab", -2);
    auto p = std::make_unique<ObjectPool>("fx_spark.prefab", 2, root, Hide::Deactive);
    p->Load();
    th().Step(3);
    EXPECT_FALSE(p->IsReady());
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "load go is null:fx_spark.prefab"));

    th().ClearLines();
    // Hands the pool an answer for another asset directly; the lines were cleared first, so the
    // warning must come from this call.
    p->OnLoadRes("other.prefab", nullptr, 0);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "res name conflict"));
    EXPECT_FALSE(p->IsReady());

    EXPECT_EQ(p->Get(true), nullptr) << "nothing to clone";
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "no src to clone!"));
    // A Get that cannot clone must not count as growth.
    EXPECT_EQ(p->capacity(), 2);
}

TEST_F(ObjectPoolTest, ReleaseDestroysEveryCloneAndDropsTheAsset) {
    auto p = Loaded(3, Hide::Deactive);
    eng::Weak<eng::SceneObject> used(p->Get(true));
    // Stands for an idle clone, which counts on Get having taken a different child. Weak handles
    // are needed because both objects are gone by the time they are checked.
    eng::Weak<eng::SceneObject> idle(root->transform()->GetChild(0)->sceneObject());
    p->Release();
    th().Step();
    EXPECT_EQ(used.Get(), nullptr);
    EXPECT_EQ(idle.Get(), nullptr);
    EXPECT_EQ(p->UsedCount() + p->UnusedCount(), 0u);
    EXPECT_EQ(res().RefCount("fx_spark.prefab"), 0);
}

TEST_F(ObjectPoolTest, PoolDestroyedWhileLoadingLeavesNothingBehind) {
    {
        // The scope ends the pool before the load has answered. The steps after it leave time for
        // a late answer, which must neither create clones under the root nor keep a reference to
        // the asset.
        ObjectPool p("fx_spark.prefab", 3, root, Hide::Deactive);
        p.Load();
    }
    th().Step(3);
    EXPECT_EQ(root->transform()->childCount(), 0);
    EXPECT_EQ(res().RefCount("fx_spark.prefab"), 0);
}

TEST_F(ObjectPoolTest, CacheStrategyClonesAtConstruction) {
    eng::SceneObject* tpl = eng::SceneObject::Create("popup_text");
    // Built from an existing object, the pool has nothing to load, so its clones are there without
    // a Load call or a frame step.
    ObjectPool p(tpl, 2, root, Hide::Deactive);
    EXPECT_EQ(p.strategy(), ObjectPool::Strategy::Cache);
    EXPECT_EQ(p.UnusedCount(), 2u);
    eng::SceneObject* go = p.Get(true);
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->name(), "popup_text");
    EXPECT_EQ(go->transform()->parent(), root->transform());
}

} // namespace
} // namespace orn::testing
