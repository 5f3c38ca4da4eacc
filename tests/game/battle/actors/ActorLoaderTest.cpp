// Actor loaders over the asset-request seam (a FakeResMgr on an in-memory bundle store) and ObjectPoolService.
#include <gtest/gtest.h>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/Actor.h"
#include "game/battle/scene/ObjectPoolLoader.h"
#include "game/battle/scene/SingleGoLoader.h"
#include "game/services/ObjectPoolService.h"
#include "platform/engine/scene/SceneObject.h"
#include "tests/game/battle/actors/ActorKit.h"
#include "tests/support/ui/GuiFixture.h"

namespace skarn {
namespace {

class ActorLoaderTest : public orn::testing::GuiFixture {
protected:
    // The kit member is already constructed when this body runs. Each name goes into both the
    // bundle store and the resource manager.
    ActorLoaderTest() {
        store().Add("car_a.prefab", kit.Builder());
        res().AddAsset("car_a.prefab");
        store().Add("fx_hit.prefab", [](eng::SceneObject&) {});
        res().AddAsset("fx_hit.prefab");
    }
    // The actor takes ownership of the loader; the returned pointer is only good while the actor
    // keeps it.
    template <class L>
    L* Attach(orn::Actor& actor) {
        auto loader = std::make_unique<L>();
        L* raw = loader.get();
        actor.SetLoader(std::move(loader));
        return raw;
    }
    orn::GameMgr& gm() { return *orn::App::Instance()->GetGameMgr(); }
    test::CarKit kit;
};

TEST_F(ActorLoaderTest, SingleGoLoaderHoldsOneReferenceWhileItsCopyLives) {
    auto actor = std::make_unique<orn::Actor>();
    auto* loader = Attach<SingleGoLoader>(*actor);
    SingleGoLoaderParam param("car_a.prefab");
    loader->Load(&param);
    // The copy arrives over later frames, so the test steps until the actor has its object; the
    // assertion below stops the test if it never comes.
    th().StepUntil([&] { return actor->Go() != nullptr; }, 10);
    eng::SceneObject* copy = actor->Go();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->GetComponent<CarAppearance>(), nullptr);
    EXPECT_EQ(res().RefCount("car_a.prefab"), 1);
    EXPECT_FALSE(loader->Failed());
    EXPECT_TRUE(loader->Settled());
    // Taken while the copy is alive, so the check after destruction doesn't touch a dead object
    // through the raw pointer.
    eng::Weak<eng::SceneObject> weak(copy);
    actor->OnDestroy();
    actor.reset();
    // One more frame runs before the checks that the copy is gone and the count has fallen from 1
    // to 0.
    th().Step();
    EXPECT_EQ(weak.Get(), nullptr);
    EXPECT_EQ(res().RefCount("car_a.prefab"), 0);
}

// Runs bad loads through one table. An invalid parameter warns without counting as failed, a load
// without a result warns and fails, and both end settled.
TEST_F(ActorLoaderTest, SingleGoLoaderWarnings) {
    struct Case {
        const char* what;
        const char* name; // null: no parameter
        const char* warning;
    };
    const Case cases[] = {
        {"no parameter", nullptr, "load param is invalid"},
        {"empty name", "", "load param is invalid"},
        {"no bundle", "missing.prefab", "load go is null:missing.prefab"},
        {"not a template", "festring.txt", "load go is null:festring.txt"},
    };
    store().Add("festring.txt", [](eng::SceneObject&) {});
    res().Fail("festring.txt", 3);
    res().AddAsset("festring.txt");
    for (const auto& c : cases) {
        th().ClearLines();
        orn::Actor actor;
        auto* loader = Attach<SingleGoLoader>(actor);
        // A null name becomes "" only so that the parameter can be built; the next line then
        // passes a null pointer instead of it.
        SingleGoLoaderParam param(c.name ? c.name : "");
        loader->Load(c.name ? &param : nullptr);
        th().Step(3);
        EXPECT_EQ(actor.Go(), nullptr) << c.what;
        EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, c.warning)) << c.what;
        // Starts-with test: rfind from position 0 gives 0 for "load go is null:missing.prefab", so
        // failure is expected, and npos for "load param is invalid", so it isn't.
        EXPECT_EQ(loader->Failed(), std::string(c.warning).rfind("load go is null:", 0) == 0) << c.what;
        EXPECT_TRUE(loader->Settled()) << c.what; // nothing more will come of this load
        actor.OnDestroy();
    }
    // An answer for an earlier name is a conflict and changes nothing.
    th().ClearLines();
    orn::Actor actor;
    auto* loader = Attach<SingleGoLoader>(actor);
    SingleGoLoaderParam a("car_a.prefab");
    loader->Load(&a);
    // Called by hand before any frame has run, so the request for "car_a.prefab" is still open
    // when the wrong name arrives.
    loader->OnLoadRes("other.prefab", nullptr, 0);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "res name conflict"));
    EXPECT_FALSE(loader->Failed());
    actor.OnDestroy();
    th().Step(3); // the late answer finds the loader gone
    EXPECT_EQ(res().RefCount("car_a.prefab"), 0);
}

TEST_F(ActorLoaderTest, PooledInstanceGoesBackHiddenAndIsHandedOutAgain) {
    auto* svc = gm().AddService(std::make_unique<ObjectPoolService>(true));
    svc->RegisterPool("fx_hit.prefab", 1, orn::ObjectPool::HideType::Deactive);
    // Waits for the pool's single instance; without it the Load below could not answer at once.
    th().StepUntil([&] { return svc->FindPool("fx_hit.prefab")->UnusedCount() == 1; }, 10);

    auto actor = std::make_unique<orn::Actor>();
    auto* loader = Attach<ObjectPoolLoader>(*actor);
    ObjectPoolLoaderParam param("fx_hit.prefab");
    loader->Load(&param);
    eng::SceneObject* first = actor->Go(); // a ready pool answers inside Load
    ASSERT_NE(first, nullptr);
    actor->OnDestroy();
    actor.reset();
    // The raw pointer is still usable after its actor is gone because the pool keeps the instance,
    // only deactivated.
    EXPECT_FALSE(first->activeSelf());
    EXPECT_EQ(svc->FindPool("fx_hit.prefab")->UnusedCount(), 1u);

    orn::Actor next;
    auto* again = Attach<ObjectPoolLoader>(next);
    again->Load(&param);
    // The unused count went from 1 to 0, back to 1 and to 0 again, so the same object must come
    // out.
    EXPECT_EQ(next.Go(), first);

    // An instance destroyed before its actor (the stage's containers go first) is not put back.
    eng::DestroyImmediate(first);
    th().Step();
    next.OnDestroy();
    // Had the dead instance been returned, this count would be 1 and the pool could hand out a
    // destroyed object.
    EXPECT_EQ(svc->FindPool("fx_hit.prefab")->UnusedCount(), 0u);

    th().ClearLines();
    orn::Actor empty;
    auto* none = Attach<ObjectPoolLoader>(empty);
    ObjectPoolLoaderParam blank("");
    none->Load(&blank);
    none->Load(nullptr);
    // One warning for the blank name and one for the null parameter.
    EXPECT_EQ(th().CountLines(eng::LogKind::Warning), 2);
    EXPECT_EQ(svc->FindPool(""), nullptr);
    empty.OnDestroy();
    // Checks only that this loader can be constructed and destroyed without an actor or a load.
    MultipleGoLoader unused;
    (void)unused;
}

} // namespace
} // namespace skarn
