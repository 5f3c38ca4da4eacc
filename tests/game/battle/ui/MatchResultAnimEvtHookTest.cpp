// The result screen's clip hook: each of its members, reached through a clip event as the template's clips
// reach it, emits its own event name with the name and the hook's object as arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEventListener.h"
#include "game/battle/ui/MatchResultAnimEvtHook.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace skarn {
namespace {

using H = MatchResultAnimEvtHook;
using orn::AnimationEventDispatcher;

// Records what each dispatched event delivered, so a test can check how many events came as well
// as their arguments. A wrongly typed argument is recorded as "<no name>" or a null object, which
// then fails a comparison in the test.
class Hearer : public eng::Tracked {
    ORN_ANIM_EVENT_METHODS(Hearer, eng::Tracked, (OnEvent))
public:
    void OnEvent(std::any name, std::any sender) {
        // The pointer form of any_cast yields null unless the held type matches exactly, where the
        // value form would throw. A name sent as const char* would therefore be heard as "<no
        // name>".
        const auto* n = std::any_cast<std::string>(&name);
        const auto* s = std::any_cast<eng::SceneObject*>(&sender);
        heard.emplace_back(n ? *n : "<no name>", s ? *s : nullptr);
    }
    std::vector<std::pair<std::string, eng::SceneObject*>> heard;
};

class MatchResultAnimEvtHookTest : public orn::testing::CoreFixture {
protected:
    // The dispatcher is shared by the whole process, so it is cleared on both sides of a test:
    // listeners from an earlier one can't be heard here, and the listener built on a local Hearer
    // isn't left registered.
    MatchResultAnimEvtHookTest() { AnimationEventDispatcher::Instance().Clear(); }
    ~MatchResultAnimEvtHookTest() override { AnimationEventDispatcher::Instance().Clear(); }
};

TEST_F(MatchResultAnimEvtHookTest, EachMemberEmitsItsEventWithItsNameAndObject) {
    // Pairs a member's name, spelled as a clip event spells it, with the event constant that
    // member has to emit.
    const std::pair<const char*, const char*> members[] = {
        {"OnBattleResultReady", H::BATTLE_RESULT_READY},
        {"OnMyTeamBgIn", H::MY_TEAM_BG_IN},
        {"OnMyTeamPlayerIn0", H::MY_TEAM_PLAYER_IN_0},
        {"OnMyTeamPlayerIn1", H::MY_TEAM_PLAYER_IN_1},
        {"OnMyTeamPlayerIn2", H::MY_TEAM_PLAYER_IN_2},
        {"OnOppoTeamBgIn", H::OPPO_TEAM_BG_IN},
        {"OnOppoTeamPlayerIn0", H::OPPO_TEAM_PLAYER_IN_0},
        {"OnOppoTeamPlayerIn1", H::OPPO_TEAM_PLAYER_IN_1},
        {"OnOppoTeamPlayerIn2", H::OPPO_TEAM_PLAYER_IN_2},
        {"OnMvpShowReady", H::MVP_READY},
        {"OnVictoryEffectStart1", H::EFFECT_1},
        {"OnVictoryEffectStart2", H::EFFECT_2},
        {"OnExpContainerInReady", H::EXP_CONTAINER_IN_READY},
        {"OnLevelUpReady", H::LEVEL_UP_READY},
        {"OnLevelChange", H::LEVEL_CHANGE},
        {"OnTierContainerInReady", H::TIER_CONTAINER_IN_READY},
        {"OnTierUpgradeReady", H::TIER_UPGRADE_READY},
        {"OnTierChange", H::TIER_CHANGE},
        {"OnResourceContainerInReady", H::RESOURCE_CONTAINER_IN_READY},
        {"OnResourceItemInReady", H::RESOURCE_ITEM_IN_READY},
        {"OnProgressBarIn", H::PROGRESS_BAR_IN},
    };
    // Every event the screen listens to has its member, once.
    std::vector<std::string> listened(H::DETAIL_EVENTS.begin(), H::DETAIL_EVENTS.end());
    listened.insert(listened.end(), H::REWARD_EVENTS.begin(), H::REWARD_EVENTS.end());
    std::vector<std::string> emitted;
    for (const auto& [member, event] : members)
        emitted.emplace_back(event);
    // Sorting makes the order of the lists irrelevant but keeps duplicates, so a missing, extra or
    // doubled event still makes them unequal.
    std::sort(listened.begin(), listened.end());
    std::sort(emitted.begin(), emitted.end());
    EXPECT_EQ(listened, emitted);

    Hearer hearer;
    // One listener hears all the listed events. A member that emits another member's event is
    // caught by the name check, and one that emits two is caught by the count.
    auto listener = std::make_shared<orn::AnimationEventListener>(&hearer, "OnEvent");
    for (const auto& [member, event] : members)
        AnimationEventDispatcher::Instance().Register(event, listener);
    eng::SceneObject* obj = eng::SceneObject::Create("animated");
    obj->AddComponent<H>();
    auto* anim = obj->AddComponent<eng::Animator>();
    for (const auto& [member, event] : members) {
        SCOPED_TRACE(member);
        hearer.heard.clear();
        auto script = std::make_shared<eng::AnimatorScript>();
        // A new one-state script per member, whose single event carries that member's name, so
        // playing it exercises one member at a time.
        script->states.push_back({"s", 1.0f, false, "", {{1, -1.0f, member, {}}}});
        anim->SetScript(script);
        anim->Play("s");
        anim->Evaluate(0.02f);
        // Must be an ASSERT: the next lines index heard[0], which doesn't exist when nothing was
        // heard.
        ASSERT_EQ(hearer.heard.size(), 1u);
        EXPECT_EQ(hearer.heard[0].first, event);
        EXPECT_EQ(hearer.heard[0].second, obj);
    }
    eng::DestroyImmediate(obj);
}

} // namespace
} // namespace skarn
