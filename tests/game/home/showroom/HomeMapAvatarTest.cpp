// The showroom's standing avatar (loads, idle variation, animations, turning), the seated avatar's
// animations, the upgrade glow, the platform and free effects and the chest model.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/input/InputAction.h"
#include "game/battle/actors/TankLogicHangingPoint.h"
#include "platform/engine/math/Quaternion.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/render/ParticleSystem.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/scene/Transform.h"
#include "tests/game/home/showroom/ShowroomKit.h"

namespace skarn::test {
namespace {

using Anim = IShowroom::AvatarAnim;

int Count(const std::vector<std::string>& calls, const std::string& c) {
    return static_cast<int>(std::count(calls.begin(), calls.end(), c));
}

// Inactive children are searched too, since a model may be hidden when its animator is needed. A
// null object gives null.
eng::Animator* AnimatorOf(eng::SceneObject* so) {
    return so ? so->GetComponentInChildren<eng::Animator>(true) : nullptr;
}

// The paths have to be resolved first, because the body reference is read straight after.
eng::Renderer* Body(eng::SceneObject* car) {
    auto* hp = car->GetComponentInChildren<TankLogicHangingPoint>(true);
    hp->ResolvePaths();
    return hp->TankBody.Get()->sceneObject()->GetComponent<eng::Renderer>();
}

// Builds on the showroom fixture with one more avatar, "avatar_gone", whose table row is valid but
// whose prefab does not exist. That reaches the failure of the load itself and not of the lookup.
class AvatarTest : public ShowroomTest {
protected:
    void SetUp() override {
        ShowroomTest::SetUp();
        auto rows = BattleTables::GdsRows();
        for (auto& [name, list] : rows)
            if (name == "avatar")
                list.push_back({{"id", TableValue(std::in_place_index<3>, std::string("avatar_gone"))},
                                {"prefab", TableValue(std::in_place_index<3>,
                                                      std::string(R"({"standing":"no_such.prefab"})"))}});
        // The rows were changed in a copy, so the whole set is delivered again for the map to see
        // the new one.
        tables->DeliverGds(BattleTables::Gds(rows));
    }
    // Shows the standing model and waits for it.
    eng::SceneObject* Standing() {
        bool shown = false;
        // The callback writes to a local variable, which is sound only because the wait below
        // keeps it alive until the answer. A failed load leaves `shown` false and fails the
        // expectation.
        map->UpdateAvatarModel(AVATAR, [&](bool ok) { shown = ok; });
        EXPECT_TRUE(Until([&] { return shown; }));
        return map->AvatarModel();
    }
};

// Covers the four ways a caller is answered: a pending request that is replaced, a model already
// on show, an empty id and a failed load.
TEST_F(AvatarTest, TheStandingModelLoadsOnceAndAnswersEveryCaller) {
    Install();
    std::vector<std::string> answers;
    // Each recorder writes its own name with the result, so the list shows who was answered and in
    // what order.
    auto rec = [&](const char* who) {
        return [&answers, who](bool ok) { answers.push_back(std::string(who) + (ok ? ":true" : ":false")); };
    };
    map->UpdateAvatarModel(AVATAR, rec("replaced"));
    map->UpdateAvatarModel(AVATAR, rec("first"));
    ASSERT_TRUE(Until([&] { return !answers.empty(); }));
    // The extra steps would bring out a late call to the replaced callback.
    e.Step(5);
    EXPECT_EQ(answers, std::vector<std::string>{"first:true"})
        << "a callback replaced while pending is never called";
    eng::SceneObject* go = map->AvatarModel();
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->transform()->parent(), map->AvatarPlatformTransform());
    EXPECT_TRUE(go->activeSelf());
    EXPECT_EQ(map->GetCurrentAvatarModel(), "avatar_a_standing.prefab");
    for (auto* r : go->GetComponentsInChildren<eng::SkinnedMeshRenderer>(true))
        EXPECT_FALSE(r->receiveShadows);

    answers.clear();
    // No step lies between these calls and the check, so both answers must come from inside the
    // call itself.
    map->UpdateAvatarModel(AVATAR, rec("shown"));
    map->UpdateAvatarModel("", rec("empty"));
    EXPECT_EQ(answers, (std::vector<std::string>{"shown:true", "empty:false"})) << "both at once";
    e.Step(5);
    EXPECT_EQ(map->AvatarModel(), go) << "nothing reloaded";

    answers.clear();
    map->UpdateAvatarModel("avatar_gone", rec("gone"));
    ASSERT_TRUE(Until([&] { return !answers.empty(); }));
    EXPECT_EQ(answers, std::vector<std::string>{"gone:false"});
    EXPECT_TRUE(HasError("fail to load Avatar."));
    EXPECT_EQ(map->AvatarModel(), go) << "the previous model stays";

    map->EnableAvatarModel(false);
    EXPECT_FALSE(go->activeSelf());
}

// The idle time counts only while the avatar is visible and in its idle state. The test stops it
// in both ways just below the limit and then lets it run over.
TEST_F(AvatarTest, IdleVariationDrawsAfterFourSecondsInIdleOnlyWhileShown) {
    Install();
    eng::SceneObject* go = Standing();
    ASSERT_NE(go, nullptr);
    eng::Animator* a = AnimatorOf(go);
    // A generator with the same seed foretells the map's first draw, and above 0.5 picks idle_01.
    // This holds only while nothing else draws from the map's generator first.
    eng::RandomGenerator draws(7); // the map's seed
    const char* expected = draws.value() > 0.5f ? "SetTrigger:idle_01" : "SetTrigger:idle_02";
    a->ClearCalls();
    e.env.Host().StepFor(3.0);
    EXPECT_EQ(Count(a->calls(), expected), 0);
    // A second in another state neither adds nor resets.
    map->PlayAvatarAnim(Anim::Fail);
    e.Step(2);
    ASSERT_EQ(a->currentStateName(), "fail");
    const float kept = map->IdleTime();
    EXPECT_GT(kept, 2.9f);
    ASSERT_TRUE(Until([&] { return a->currentStateName() == "idle"; }));
    EXPECT_NEAR(map->IdleTime(), kept, 0.02f);
    // Hidden: nothing runs.
    map->EnableAvatarModel(false);
    // Three more seconds on top of nearly three would pass the limit of four if a hidden avatar
    // still counted.
    e.env.Host().StepFor(3.0);
    EXPECT_NEAR(map->IdleTime(), kept, 0.02f);
    map->EnableAvatarModel(true);
    ASSERT_TRUE(Until([&] { return Count(a->calls(), expected) == 1; }));
    EXPECT_LT(map->IdleTime(), 0.05f);
    // Exactly one trigger in all: the time starts again near zero after the draw, so a second
    // variation cannot follow at once.
    EXPECT_EQ(Count(a->calls(), "SetTrigger:idle_01") + Count(a->calls(), "SetTrigger:idle_02"), 1);
}

// Each animation goes to the standing and the seated avatar alike. The table says which ones
// restart the idle time and which three the seated avatar passes over.
TEST_F(AvatarTest, AnimationsFireTheirTriggersAndResetTheIdleTimeAsTabled) {
    struct Case {
        Anim anim;
        const char* trigger;
        bool standingResets;
        bool seatedPlays;
    };
    const Case cases[] = {
        {Anim::Fail, "fail", false, true},
        {Anim::Victory, "victory", false, true},
        {Anim::Idle, "idle", true, true},
        {Anim::Idle_01, "idle_01", true, true},
        {Anim::Idle_02, "idle_02", true, true},
        {Anim::Level_Up, "level_up", true, true},
        {Anim::Select_Roles, "select_roles", true, false},
        {Anim::Rank_Up, "rankup", true, false},
        {Anim::Rank_Down, "rankdown", true, false},
    };
    Install();
    map->PlayAvatarInCarAnim(Anim::Victory);
    EXPECT_TRUE(HasLine("not playing animation.")) << "no car yet";
    eng::SceneObject* go = Standing();
    ShowCar(CarA());
    eng::Animator* standing = AnimatorOf(go);
    eng::Animator* seated = AnimatorOf(map->AvatarInCar());
    ASSERT_NE(seated, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trigger);
        // Builds up some idle time first; with nothing to lose, the reset check below would prove
        // little.
        e.env.Host().StepFor(1.0);
        ASSERT_TRUE(Until([&] { return standing->currentStateName() == "idle"; }));
        e.Step(10);
        const float before = map->IdleTime();
        ASSERT_GT(before, 0.1f);
        standing->ClearCalls();
        seated->ClearCalls();
        e.env.Host().ClearLines();
        map->PlayAvatarAnim(c.anim);
        map->PlayAvatarInCarAnim(c.anim);
        EXPECT_EQ(Count(standing->calls(), std::string("SetTrigger:") + c.trigger), 1);
        // Read before the next step, so a reset is exactly zero and can be compared without a
        // tolerance.
        EXPECT_EQ(map->IdleTime() == 0.0f, c.standingResets);
        EXPECT_EQ(Count(seated->calls(), std::string("SetTrigger:") + c.trigger), c.seatedPlays ? 1 : 0);
        EXPECT_FALSE(HasLine("not playing animation.")) << "nothing is logged for the seated avatar";
    }
}

TEST_F(AvatarTest, ADragTurnsOnlyTheAvatarTurntableAfterAPressOnItsArea) {
    // The operation manager must be in place before the showroom is installed, since the press
    // handler subscribes to it.
    sm().SetOperationMgr(std::make_unique<HomeOpMgr>());
    auto* ops = sm().GetOperationMgr<HomeOpMgr>();
    Install();
    Standing();
    eng::Transform* avatarTurn = map->AvatarRotateTransform();
    eng::Transform* carTurn = map->CarRotateTransform();
    const eng::Quaternion start = avatarTurn->rotation();
    const eng::Quaternion carStart = carTurn->rotation();
    // A movement of 10 in x and 4 in y; only the x part shows in the expected angle.
    const auto drag =
        std::make_shared<orn::IA_OnePointDrag>(eng::Vector2(100, 100), eng::Vector2(10, 4), 0.016f);
    ops->IA_Listener().callBack(drag);
    EXPECT_EQ(ops->SubscriberCount(), 0u) << "subscribed at the first press";
    EXPECT_NEAR(eng::Quaternion::Angle(avatarTurn->rotation(), start), 0.0f, 1e-4f);

    map->OnAvatarAreaPressDown();
    EXPECT_TRUE(map->IsHandlerReady());
    // The second press must not subscribe again. Two subscriptions would turn the avatar by 12
    // degrees for one drag.
    map->OnAvatarAreaPressDown();
    EXPECT_EQ(ops->SubscriberCount(), 1u);
    ops->IA_Listener().callBack(drag);
    // 10 units times -0.6 is -6 degrees, which reads as 354 because the angle is given between 0
    // and 360.
    EXPECT_NEAR(avatarTurn->eulerAngles().y, 360.0f - 6.0f, 1e-3f) << "-0.6 degrees per unit of x";
    EXPECT_NEAR(eng::Quaternion::Angle(carTurn->rotation(), carStart), 0.0f, 1e-4f);

    map->OnAvatarAreaPressUp();
    // The subscription remains after the release, so the drag still arrives and has to be ignored.
    ops->IA_Listener().callBack(drag);
    EXPECT_NEAR(avatarTurn->eulerAngles().y, 354.0f, 1e-3f);
    e.Step(30);
    EXPECT_NEAR(avatarTurn->eulerAngles().y, 354.0f, 1e-3f) << "never turned back";
}

// The glow is an extra material at the end of the body's list whose ramp offset runs down over
// time. Playing it again has to rewind that one copy and not add another.
TEST_F(AvatarTest, TheGlowRestartsWithOneCopyRunsDownAndComesOff) {
    Install();
    ShowCar(CarA());
    eng::Renderer* body = Body(map->CarModel());
    auto names = [&] {
        std::vector<std::string> out;
        for (const auto& m : body->sharedMaterials())
            out.push_back(m->name());
        return out;
    };
    const std::vector<std::string> plain = names();
    map->PlayCarUpgradeMat();
    ASSERT_TRUE(Until([&] { return names().size() == plain.size() + 1; }));
    // Holding the shared pointer keeps the material readable after it has left the renderer, which
    // the last check needs.
    const std::shared_ptr<eng::Material> glow = body->sharedMaterials().back();
    e.env.Host().StepFor(1.0);
    EXPECT_LT(glow->GetTextureOffset("_ramp").y, 0.2f);
    map->PlayCarUpgradeMat();
    e.Step();
    // The tolerance allows for the one step that has already moved the offset on from 0.7.
    EXPECT_NEAR(glow->GetTextureOffset("_ramp").y, 0.7f, 0.02f) << "restarted from the start offset";
    EXPECT_EQ(names().size(), plain.size() + 1) << "one copy";
    // The two waits bracket the run: still on 1.3 seconds after the restart, off by 1.6.
    e.env.Host().StepFor(1.3);
    EXPECT_EQ(names().size(), plain.size() + 1);
    e.env.Host().StepFor(0.3);
    EXPECT_EQ(names(), plain) << "off, the others in their order";
    EXPECT_EQ(glow->GetTextureOffset("_ramp"), HomeMap::END_OFFSET);
}

// Two separate slots are covered: the effect fixed to the car platform and the free one, which is
// loaded first and then played at either place.
TEST_F(AvatarTest, EffectsLoadOncePlayWhereAskedAndAnswerTheirCallers) {
    Install();
    ShowCar(CarA());
    map->PlayEffectOnCarPlatform("fx_p_TankSkillUpgrade.prefab");
    map->PlayEffectOnCarPlatform("fx_p_TankSkillUpgrade.prefab");
    ASSERT_TRUE(Until([&] { return map->PlatformEffect() != nullptr; }));
    e.Step(5);
    int copies = 0;
    // Only direct children with a particle system are counted, so the car and other objects on the
    // platform do not disturb the result.
    for (eng::Transform* t : map->CarPlatformTransform()->children())
        copies += t->sceneObject()->GetComponent<eng::ParticleSystem>() != nullptr ? 1 : 0;
    EXPECT_EQ(copies, 1) << "asked twice while loading: one effect";

    std::vector<std::string> answers;
    map->LoadEffect("fx_p_NewTankUnlocked.prefab",
                    [&](bool ok) { answers.push_back(ok ? "old:true" : "old:false"); });
    map->LoadEffect("fx_p_NewTankUnlocked.prefab",
                    [&](bool ok) { answers.push_back(ok ? "new:true" : "new:false"); });
    // Unlike the avatar's replaced callback, the older caller here is told false, and at once,
    // when the second request takes over.
    EXPECT_EQ(answers, std::vector<std::string>{"old:false"});
    ASSERT_TRUE(Until([&] { return answers.size() == 2; }));
    e.Step(5);
    EXPECT_EQ(answers, (std::vector<std::string>{"old:false", "new:true"}));
    ASSERT_NE(map->FreeEffect(), nullptr);
    EXPECT_EQ(map->FreeEffect()->name(), "fx_p_NewTankUnlocked.prefab");
    // Loading only prepares the effect; it stays inactive until PlayEffect asks for it.
    EXPECT_FALSE(map->FreeEffect()->activeSelf());

    map->PlayEffect("fx_p_NewTankUnlocked.prefab", IShowroom::EffectPos::Avatar);
    EXPECT_TRUE(map->FreeEffect()->activeSelf());
    EXPECT_EQ(map->FreeEffect()->transform()->parent(), map->AvatarPlatformTransform());
    // The loaded effect moves to the other platform by a change of parent.
    map->PlayEffect("fx_p_NewTankUnlocked.prefab", IShowroom::EffectPos::Tank);
    EXPECT_EQ(map->FreeEffect()->transform()->parent(), map->CarPlatformTransform());

    map->PlayEffect("no_such.prefab", IShowroom::EffectPos::Tank);
    ASSERT_TRUE(
        Until([&] { return HasError("Fail to play effect due to an error occured loading effect."); }));
    EXPECT_TRUE(HasError("Fail to load effect."));
}

// State changes apply only to a chest that is there. Those asked for earlier are dropped and not
// played later.
TEST_F(AvatarTest, TheChestIsPlacedShownAndDrivenOnceItHasArrived) {
    Install();
    map->ChangeChestState(IShowroom::ChestState::Open); // nothing yet
    map->UpdateChestModel("chest_box_silver.prefab");
    map->ChangeChestState(IShowroom::ChestState::Press);
    ASSERT_TRUE(Until([&] { return map->ChestModel() != nullptr; }));
    eng::SceneObject* chest = map->ChestModel();
    EXPECT_TRUE(chest->activeSelf());
    EXPECT_EQ(chest->transform()->parent(), map->CarPlatformTransform());
    // A chest culled while off screen would otherwise stop animating and miss its state changes.
    for (eng::Animator* a : chest->GetComponentsInChildren<eng::Animator>(true))
        EXPECT_EQ(a->cullingMode, eng::AnimatorCullingMode::AlwaysAnimate);
    eng::Animator* a = AnimatorOf(chest);
    EXPECT_EQ(Count(a->calls(), "SetTrigger:press"), 0) << "asked before it arrived";
    // The drop and press triggers are reset along with the new one, so that a leftover trigger
    // cannot pull the chest out of its open state.
    map->ChangeChestState(IShowroom::ChestState::Open);
    const std::vector<std::string> open = {"SetTrigger:open", "ResetTrigger:press", "ResetTrigger:drop_down"};
    ASSERT_GE(a->calls().size(), 3u);
    EXPECT_EQ(std::vector<std::string>(a->calls().end() - 4, a->calls().end() - 1), open);
    EXPECT_EQ(a->currentStateName(), "open");
    map->EnableChestModel(false);
    EXPECT_FALSE(chest->activeSelf());
    // Asking for the same prefab keeps the object, so no wait is needed before the checks.
    map->UpdateChestModel("chest_box_silver.prefab");
    EXPECT_EQ(map->ChestModel(), chest) << "the same model is placed again";
    EXPECT_TRUE(chest->activeSelf());
    // A later show of the same box: the chest starts over, so its drop (and the show's press area) comes
    // again instead of the chest standing open.
    EXPECT_EQ(a->currentStateName(), a->script()->defaultState);
}

} // namespace
} // namespace skarn::test
