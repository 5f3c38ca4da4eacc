/*
 * Checks the object pool service from the first request to its removal, with templates that arrive
 * only after some steps of the test host. A request for a name without a pool creates one, waits
 * for the template and is answered through a callback. The fixture collects the answers in got,
 * and tests step the host until the expected ones are there. A ready pool can also be used through
 * the direct Get and Put.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/services/ObjectPoolService.h"
#include "game/services/ServiceHelper.h"
#include "platform/engine/scene/SceneLoad.h"
#include "platform/engine/scene/SceneObject.h"
#include "tests/game/services/ServicesTestSupport.h"

namespace skarn::test {
namespace {

using orn::ObjectPool;

class PoolServiceTest : public ServicesTest {
protected:
    PoolServiceTest() {
        for (const char* n : {"fx_a", "fx_b", "fx_c", "fx_d"}) AddScreen(uikit::Tpl(n));
        svc = gm().AddService(std::make_unique<ObjectPoolService>(true));
    }
    struct Answer {
        std::string name;
        eng::SceneObject* go;
    };
    // The callback holds the fixture's this pointer, so answers to different requests land in one
    // list in the order they arrive.
    ObjectPoolService::GetCallback Record() {
        return [this](const std::string& n, eng::SceneObject* go) { got.push_back({n, go}); };
    }
    ObjectPoolService* svc;
    std::vector<Answer> got;
};

TEST_F(PoolServiceTest, TwoRequestsForAnUnknownNameShareOnePool) {
    // The last argument decides whether the object is handed out active, as the activeSelf checks
    // below show.
    svc->Get("fx_a.prefab", Record(), true);
    svc->Get("fx_a.prefab", Record(), false);
    EXPECT_TRUE(got.empty()) << "nothing before the template arrives";
    th().StepUntil([&] { return got.size() == 2; }, 20);
    ObjectPool* pool = svc->FindPool("fx_a.prefab");
    ASSERT_NE(pool, nullptr);
    // Each waiting request adds one to the pool's size, and both objects are already handed out.
    EXPECT_EQ(pool->capacity(), 2);
    EXPECT_EQ(pool->UsedCount(), 2u);
    EXPECT_EQ(pool->UnusedCount(), 0u);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NE(got[0].go, got[1].go);
    EXPECT_TRUE(got[0].go->activeSelf());
    EXPECT_FALSE(got[1].go->activeSelf());
    EXPECT_EQ(got[0].go->transform()->parent(), svc->Root()->transform());
    EXPECT_EQ(ServiceHelper::ObjectPoolService(), svc);
}

// A template answered under another name than the pool's is refused with a warning; the pool stays loading.
TEST_F(PoolServiceTest, ATemplateAnsweredUnderAnotherNameIsRefusedWithAWarning) {
    res().AnswerAs("fx_a.prefab", "fx_b.prefab");
    svc->Get("fx_a.prefab", Record(), true);
    th().Step(5);
    EXPECT_TRUE(got.empty());
    ASSERT_NE(svc->FindPool("fx_a.prefab"), nullptr);
    EXPECT_FALSE(svc->FindPool("fx_a.prefab")->IsReady());
    // The refused answer creates no pool under its own name either.
    EXPECT_EQ(svc->FindPool("fx_b.prefab"), nullptr);
    int warnings = 0;
    for (const auto& l : th().Lines(eng::LogKind::Warning))
        warnings += l.find("res name conflict") != std::string::npos ? 1 : 0;
    EXPECT_EQ(warnings, 1);
}

TEST_F(PoolServiceTest, RequestOnALoadingPoolGrowsIt) {
    svc->RegisterPool("fx_a.prefab", 5, ObjectPool::HideType::Deactive);
    svc->Get("fx_a.prefab", Record(), true);
    th().StepUntil([&] { return !got.empty(); }, 20);
    ObjectPool* pool = svc->FindPool("fx_a.prefab");
    // The five registered objects plus one for the waiting request make 6. One is handed out and 5
    // stay unused.
    EXPECT_EQ(pool->capacity(), 6);
    EXPECT_EQ(pool->UnusedCount(), 5u);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].go->activeSelf());
    // A ready pool answers at once.
    svc->Get("fx_a.prefab", Record(), false);
    EXPECT_EQ(got.size(), 2u);
}

TEST_F(PoolServiceTest, LoadingPercentAndReadiness) {
    // With no pools registered there is nothing to wait for, so the service counts as ready.
    EXPECT_EQ(svc->LoadingPercent(), 1.0);
    EXPECT_TRUE(svc->IsReady());
    // The long default latency with a short one for fx_a leaves exactly one of four pools ready
    // within the 20 steps.
    store().SetLatency(1000);
    store().SetLatency("fx_a.prefab", 1);
    for (const char* n : {"fx_a.prefab", "fx_b.prefab", "fx_c.prefab", "fx_d.prefab"})
        svc->RegisterPool(n, 1, ObjectPool::HideType::OutOfScreen);
    th().StepUntil([&] { return svc->FindPool("fx_a.prefab")->IsReady(); }, 20);
    EXPECT_DOUBLE_EQ(svc->LoadingPercent(), 11.25);
    EXPECT_FALSE(svc->IsReady());
}

TEST_F(PoolServiceTest, SecondRegistrationAndBadPutsAreIgnored) {
    int firstCalls = 0, secondCalls = 0;
    svc->RegisterPool({"fx_a.prefab", 2, ObjectPool::HideType::Deactive,
                       [&](const std::string&, eng::SceneObject*) { ++firstCalls; }});
    // The first registration wins: capacity, hide type and callback of this second one are all
    // dropped.
    svc->RegisterPool({"fx_a.prefab", 7, ObjectPool::HideType::OutOfScreen,
                       [&](const std::string&, eng::SceneObject*) { ++secondCalls; }});
    th().StepUntil([&] { return svc->IsReady(); }, 20);
    ObjectPool* pool = svc->FindPool("fx_a.prefab");
    EXPECT_EQ(pool->capacity(), 2);
    EXPECT_EQ(pool->hideType(), ObjectPool::HideType::Deactive);
    // The registration callback runs once per object made, so a capacity of 2 gives two calls.
    EXPECT_EQ(firstCalls, 2);
    EXPECT_EQ(secondCalls, 0);
    eng::SceneObject* go = svc->Get("fx_a.prefab", true);
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(svc->Get("unknown", true), nullptr);
    // A put under an unknown name or with a null object changes nothing, so the object still
    // counts as used until the proper put.
    svc->Put("unknown", go);
    svc->Put("fx_a.prefab", nullptr);
    EXPECT_EQ(pool->UsedCount(), 1u);
    svc->Put("fx_a.prefab", go);
    EXPECT_EQ(pool->UsedCount(), 0u);
    EXPECT_FALSE(go->activeSelf());
}

TEST_F(PoolServiceTest, DestroyReleasesPoolsAndTheRootKeptAcrossSceneLoads) {
    svc->RegisterPool("fx_a.prefab", 2, ObjectPool::HideType::Deactive);
    th().StepUntil([&] { return svc->IsReady(); }, 20);
    // Answers any scene name with a builder that creates nothing, so the load below can succeed
    // without a real scene.
    eng::SceneManager::AddSceneSource([](std::string_view) -> eng::SceneBuilder { return [] {}; });
    ASSERT_TRUE(eng::SceneManager::LoadScene("other"));
    th().Step(2);
    // A weak handle turns null when the root is destroyed, so it can still be asked after the
    // service has gone.
    eng::Weak<eng::SceneObject> root(svc->Root());
    ASSERT_NE(root.Get(), nullptr) << "kept across scene loads";
    EXPECT_GT(res().RefCount("fx_a.prefab"), 0);

    // Three steps of latency keep this request waiting while the service is removed. The ten steps
    // afterwards give a late answer time to show up.
    store().SetLatency("fx_b.prefab", 3);
    svc->Get("fx_b.prefab", Record(), true);
    gm().RemoveService(svc);
    EXPECT_EQ(res().RefCount("fx_a.prefab"), 0);
    th().Step(10);
    EXPECT_EQ(root.Get(), nullptr);
    EXPECT_TRUE(got.empty()) << "a request waiting at destroy is never answered";
}

TEST_F(PoolServiceTest, AnswerThatRemovesTheServiceStopsTheRest) {
    svc->Get("fx_a.prefab", [&](const std::string& n, eng::SceneObject* go) {
        got.push_back({n, go});
        // The service is removed from inside its own answer loop, so the loop has to stop there.
        // The second request is never answered.
        gm().RemoveService(svc);
    }, true);
    svc->Get("fx_a.prefab", Record(), true);
    th().Step(10);
    EXPECT_EQ(got.size(), 1u);
}

} // namespace
} // namespace skarn::test
