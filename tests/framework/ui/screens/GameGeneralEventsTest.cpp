// The event catalogue (names, values, buses) and the animator hook that raises animation events.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEvents.h"
#include "framework/core/app/App.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/app/GameMgr.h"
#include "framework/ui/screens/CommonAnimatorCompHook.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "tests/support/ui/GuiFixture.h"

namespace orn::testing {
namespace {

using G = GameGeneralEvents;

// Walks the whole catalogue once, checking each value against its name and gathering the names
// whose bus is not Game. A value is the fixed prefix plus the name, so renaming an entry also
// changes the string that listeners register for.
TEST(GameGeneralEventsTest, EveryNameMapsToItsPrefixedValueOnItsBus) {
    // The count is exact: adding or removing an event means changing this number too.
    EXPECT_EQ(G::ALL.size(), 76u);
    std::set<std::string_view> names;
    std::map<GameEventBus, std::set<std::string_view>> offGame;
    for (const auto& e : G::ALL) {
        EXPECT_TRUE(names.insert(e.name).second) << "duplicate " << e.name;
        const std::string base = "GameGeneralEvents." + std::string(e.name);
        // This one value is a template. RedeemerDictChanged fills its slot, so "resource" gives a
        // name ending in `_FORMAT_resource`, as checked below.
        if (e.name == "REDEEMER_DICT_CHANGED_TYPE_FORMAT") {
            EXPECT_EQ(e.value, base + "_{0}");
        } else {
            EXPECT_EQ(e.value, base);
        }
        // Names on the Game bus are not collected, so a new event there needs no entry in the sets
        // below, while one on another bus does.
        if (e.bus != GameEventBus::Game) offGame[e.bus].insert(e.name);
    }
    // The misspelt names are what listeners use.
    EXPECT_EQ(G::GARAGE_TANK_UPGRAGE_SUCCEEDED, "GameGeneralEvents.GARAGE_TANK_UPGRAGE_SUCCEEDED");
    EXPECT_EQ(G::LEADERBOARD_USER_CHAGED, "GameGeneralEvents.LEADERBOARD_USER_CHAGED");
    EXPECT_EQ(G::FORCE_DEACTIVE_COUNT_DOWN, "GameGeneralEvents.FORCE_DEACTIVE_COUNT_DOWN");
    EXPECT_EQ(G::RedeemerDictChanged("resource"),
              "GameGeneralEvents.REDEEMER_DICT_CHANGED_TYPE_FORMAT_resource");
    EXPECT_EQ(G::RedeemerDictChanged("tank_blueprint"),
              "GameGeneralEvents.REDEEMER_DICT_CHANGED_TYPE_FORMAT_tank_blueprint");

    using S = std::set<std::string_view>;
    EXPECT_EQ(offGame[GameEventBus::Gui], (S{"GARAGE_TANK_UPGRAGE_SUCCEEDED", "TOP_BAR_BACK_CLICK_EVENT"}));
    EXPECT_EQ(offGame[GameEventBus::OwnModel],
              (S{"ECONOMY_PLAYER_LEVEL_CHANGED", "ECONOMY_PLAYER_EXP_CHANGED", "ECONOMY_GOLD_CHANGED",
                 "ECONOMY_HARD_CURRENCY_CHANGED", "ECONOMY_RANK_BATTLE_POINT_CHANGED",
                 "MAP_SCHEDULE_DATA_CHANGED", "USER_PROFILE_PORTRAIT_CHANGED"}));
    // The two lookups above create their keys even when nothing was collected, so what this
    // catches is an event placed on a third bus.
    EXPECT_EQ(offGame.size(), 2u);
}

// Listener for both kinds of event: OnEvent records the names arriving through an EventMgr, and
// OnX counts animation events. OnX has to appear in the macro's list because the animation
// listener is given the method as the string "OnX".
class Hearer : public eng::Tracked {
public:
    int heard = 0;
    void OnX() { ++heard; }
    void OnEvent(const Event& e) { names.push_back(e.Name()); }
    std::vector<std::string> names;
    ORN_ANIM_EVENT_METHODS(Hearer, eng::Tracked, (OnX))
};

class GameEventBusTest : public GuiFixture {};

// Each bus gets its own Hearer, so the recorded names show which manager delivered an event.
TEST_F(GameEventBusTest, EventsAreHeardOnlyOnTheBusTheyAreEmittedOn) {
    Model model;
    Hearer onGame, onModel, onGui;
    const std::string portrait(G::USER_PROFILE_PORTRAIT_CHANGED);
    const std::string upgrade(G::GARAGE_TANK_UPGRAGE_SUCCEEDED);
    // The game manager's hearer registers for both names, so its empty list means neither event
    // crossed over from the model or the frame manager.
    for (const std::string& n : {portrait, upgrade})
        App::GameMgr().EventMgr().RegisterHandler(n, EventMgr::EventHandler(&onGame, &Hearer::OnEvent));
    model.EventMgr().RegisterHandler(portrait, EventMgr::EventHandler(&onModel, &Hearer::OnEvent));
    fm().EventMgr().RegisterHandler(upgrade, EventMgr::EventHandler(&onGui, &Hearer::OnEvent));

    // Handlers run inside EmitEvent: the expectations follow without a frame step.
    model.EventMgr().EmitEvent(GeneralEvent(portrait, std::string("https://cdn/p.png")));
    fm().EventMgr().EmitEvent(GeneralEvent(upgrade));
    EXPECT_TRUE(onGame.names.empty());
    EXPECT_EQ(onModel.names, std::vector<std::string>{portrait});
    EXPECT_EQ(onGui.names, std::vector<std::string>{upgrade});
    // No handler for a name: nothing happens and nothing is logged.
    th().ClearLines();
    App::GameMgr().EventMgr().EmitEvent(GeneralEvent(std::string(G::MATCH_LATE_START)));
    EXPECT_TRUE(th().Lines().empty());
}

// Follows an animation event from the animator's state through the hook to the dispatcher and on
// to the listener's method.
TEST_F(GameEventBusTest, AnimatorHookEmitsOnTheDispatcherAndLogs) {
    // The dispatcher is one shared instance, so listeners left from elsewhere are dropped before
    // counting.
    AnimationEventDispatcher::Instance().Clear();
    auto script = std::make_shared<eng::AnimatorScript>();
    // Each state carries one event that calls EmitEvent with a string argument, and that string
    // becomes the id looked up in the dispatcher. "X" gets a listener below and "nobody" does not.
    script->states.push_back({"Play", 1.0f, false, "", {{1, -1.0f, "EmitEvent", std::string("X")}}});
    script->states.push_back({"Quiet", 1.0f, false, "", {{1, -1.0f, "EmitEvent", std::string("nobody")}}});
    eng::SceneObject* obj = eng::SceneObject::Create("fx");
    obj->AddComponent<CommonAnimatorCompHook>();
    auto* anim = obj->AddComponent<eng::Animator>();
    anim->SetScript(script);

    Hearer h;
    // Kept in a variable because UnRegister at the end needs the same listener again.
    auto listener = std::make_shared<AnimationEventListener>(&h, "OnX");
    AnimationEventDispatcher::Instance().Register("X", listener);
    anim->Play("Play");
    anim->Evaluate(0.02f);
    EXPECT_EQ(h.heard, 1);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Info, "Emit animator event id: X"));

    anim->Play("Quiet");
    anim->Evaluate(0.02f);
    // The count stays at 1 because the second id has no listener; the log line is written either
    // way.
    EXPECT_EQ(h.heard, 1);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Info, "Emit animator event id: nobody"))
        << "logged without listeners";
    // The dispatcher outlives this test but `h` is a local, so the listener has to go before `h`
    // does.
    AnimationEventDispatcher::Instance().UnRegister("X", listener);
}

} // namespace
} // namespace orn::testing
