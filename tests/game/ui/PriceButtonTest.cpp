// The price button's refresh rules and inventory-change listening, and the single-cost inventory check.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "framework/core/events/EventMgr.h"
#include "framework/ui/images/OrnImage.h"
#include "game/ui/PriceButton.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "tests/game/ui/UiTestSupport.h"

namespace skarn::test {
namespace {

// Tests build a button with Make, set what the player holds through holdings() and announce
// changes with Emit. The price text tells the outcome: a plain number when enough is held, and
// "short" before it when not.
class PriceButtonTest : public UiTest {
protected:
    // A button built inactive, wired, then activated (so that it hooks up as a loaded asset would).
    PriceButton* Make(bool withButton = true) {
        eng::SceneObject* o = eng::SceneObject::Create("price");
        o->SetActive(false);
        auto child = [o](const char* name) { return eng::SceneObject::Create(name, o->transform()); };
        auto* pb = o->AddComponent<PriceButton>();
        pb->txtContent = child("Content")->AddComponent<eng::Text>();
        pb->imgIcon = child("Icon")->AddComponent<orn::OrnImage>();
        pb->txtPrice = child("Price")->AddComponent<eng::Text>();
        pb->imgCommonBG = child("CommonBG");
        pb->imgDiamondBG = child("DiamondBG");
        // The clickable part sits on the same object as the price button. Passing false leaves
        // btnPrice null, as on a price display that cannot be clicked.
        if (withButton) pb->btnPrice = o->AddComponent<eng::Button>();
        o->SetActive(true);
        return pb;
    }
    // Sends the change event for one item type, the type being the end of the event name. The
    // button reacts to "resource" and not to "tank_blueprint", whatever its own cost is.
    void Emit(const std::string& type) {
        gm().EventMgr().EmitEvent(
            orn::GeneralEvent("GameGeneralEvents.REDEEMER_DICT_CHANGED_TYPE_FORMAT_" + type));
    }
    static std::string Price(PriceButton* pb) { return pb->txtPrice->text(); }
    static bool Gold(PriceButton* pb) {
        // Needs the common background on and the diamond one off, so a false result means any
        // other combination.
        return pb->imgCommonBG->activeSelf() && !pb->imgDiamondBG->activeSelf();
    }
};

TEST_F(PriceButtonTest, RefreshesItselfOnResourceChanges) {
    // One less than the price of 100. The later change to exactly 100 shows that an equal amount
    // is enough.
    holdings().held[{"resource", "resource_gold"}] = 99;
    PriceButton* pb = Make();
    pb->SetData("Buy", R("resource_gold", 100));
    EXPECT_EQ(pb->txtContent->text(), "Buy");
    EXPECT_TRUE(Gold(pb));
    EXPECT_EQ(Price(pb), "short 100");
    EXPECT_EQ(pb->imgIcon->AssetName(), "gold_s");
    EXPECT_TRUE(pb->imgIcon->sceneObject()->activeSelf());

    holdings().held[{"resource", "resource_gold"}] = 100;
    Emit("resource");
    EXPECT_EQ(Price(pb), "100");

    // Disabled, it no longer listens.
    pb->SetEnabled(false);
    holdings().held[{"resource", "resource_gold"}] = 1;
    Emit("resource");
    EXPECT_EQ(Price(pb), "100");
    // The check follows another event, which brings in the change that was missed while the button
    // was disabled.
    pb->SetEnabled(true);
    Emit("resource");
    EXPECT_EQ(Price(pb), "short 100");
}

// Each enabled button, a copy of a listening one included, hears a change once; a disabled or destroyed one
// not at all.
TEST_F(PriceButtonTest, EachEnabledButtonListensOnceAndACopyOnItsOwn) {
    const std::string name = PriceButton::ChangeEventName();
    const auto listeners = [&] { return gm().EventMgr().HandlerCount(name); };
    PriceButton* pb = Make();
    pb->SetData("Buy", R("resource_gold", 100));
    // Kept outside the steps, because one step creates the copy and the next destroys it.
    PriceButton* copy = nullptr;
    struct Step {
        const char* what;
        std::function<void()> run;
        std::size_t listeners;
    };
    // The steps run in order and each starts from the state the last one left, so they cannot be
    // reordered. Disabling or enabling twice must not change the count, and a copy adds exactly
    // one listener, which goes away with it.
    const Step steps[] = {
        {"enabled", [] {}, 1},
        {"disabled", [&] { pb->SetEnabled(false); }, 0},
        {"disabled again", [&] { pb->SetEnabled(false); }, 0},
        {"enabled again", [&] { pb->SetEnabled(true); }, 1},
        {"enabled twice", [&] { pb->SetEnabled(true); }, 1},
        {"copied",
         [&] {
             eng::SceneObject* o = eng::Instantiate(pb->sceneObject());
             copy = o->GetComponent<PriceButton>();
         },
         2},
        {"the copy destroyed", [&] { eng::DestroyImmediate(copy->sceneObject()); }, 1},
        {"the object deactivated", [&] { pb->sceneObject()->SetActive(false); }, 0},
    };
    for (const Step& s : steps) {
        s.run();
        EXPECT_EQ(listeners(), s.listeners) << s.what;
    }
}

TEST_F(PriceButtonTest, OtherTypesDoNotRefreshIt) {
    PriceButton* pb = Make();
    pb->SetData("Build", R("bp_t1", 5));
    EXPECT_FALSE(Gold(pb));
    EXPECT_EQ(Price(pb), "short 5");
    // The amount now covers the cost, but the blueprint event is not listened to and the text
    // stays as it was. The next resource event refreshes the price from what is held, whatever the
    // type.
    holdings().held[{"tank_blueprint", "bp_t1"}] = 5;
    Emit("tank_blueprint");
    EXPECT_EQ(Price(pb), "short 5");
    Emit("resource");
    EXPECT_EQ(Price(pb), "5");
}

TEST_F(PriceButtonTest, ClickRunsTheCallbackWhateverIsHeld) {
    PriceButton* pb = Make();
    int clicks = 0;
    pb->SetData("Buy", R("resource_diamond", 1000));
    pb->SetClickCallback([&] { ++clicks; });
    // Nothing is held, so the click below is made on a price the player cannot pay. The button
    // does not block it.
    ASSERT_EQ(Price(pb), "short 1000");
    pb->btnPrice->onClick.Invoke();
    EXPECT_EQ(clicks, 1);
    // A null callback takes the old one away, and a click after that does nothing.
    pb->SetClickCallback(nullptr);
    pb->btnPrice->onClick.Invoke();
    EXPECT_EQ(clicks, 1);
}

// A copy made of an enabled button (a list cell cloned from a template) clicks on its own: its button runs
// its callback, once, and the original's runs the original's.
TEST_F(PriceButtonTest, ACopyOfAnEnabledButtonClicksOnItsOwn) {
    PriceButton* pb = Make();
    pb->SetData("Buy", R("resource_gold", 1));
    // Copied before either callback is set, while the original is already listening to its own
    // button.
    PriceButton* copy = eng::Instantiate(pb->sceneObject())->GetComponent<PriceButton>();
    ASSERT_NE(copy, nullptr);
    // The copy must refer to its own button; with a shared one, a single click would reach both
    // callbacks.
    ASSERT_NE(copy->btnPrice.Get(), pb->btnPrice.Get());
    int original = 0, copied = 0;
    pb->SetClickCallback([&] { ++original; });
    copy->SetClickCallback([&] { ++copied; });
    copy->btnPrice->onClick.Invoke();
    EXPECT_EQ(copied, 1);
    EXPECT_EQ(original, 0);
    pb->btnPrice->onClick.Invoke();
    EXPECT_EQ(original, 1);
    EXPECT_EQ(copied, 1);
    // Destroying the copy must not take the original's click handler with it.
    eng::DestroyImmediate(copy->sceneObject());
    pb->btnPrice->onClick.Invoke();
    EXPECT_EQ(original, 2);
}

TEST_F(PriceButtonTest, PartsMissingOrUnknownIdStillShowAPrice) {
    holdings().held[{"resource", "resource_diamond"}] = 10;
    // This button has no clickable part, so SetData has to work with btnPrice null.
    PriceButton* bare = Make(false);
    bare->SetData("", R("resource_diamond", 10));
    EXPECT_EQ(Price(bare), "10");
    EXPECT_FALSE(Gold(bare));
    EXPECT_EQ(bare->txtContent->text(), "");

    PriceButton* odd = Make();
    // An unknown id has neither an icon nor a common background, but its cost is still compared
    // with the nothing that is held.
    odd->SetData("?", R("no_such", 3));
    EXPECT_EQ(Price(odd), "short 3");
    EXPECT_FALSE(Gold(odd));
    EXPECT_EQ(odd->imgIcon->AssetName(), "");
}

TEST_F(PriceButtonTest, SurplusWithoutHoldingsModelIsMinusTheCost) {
    // The surplus is the amount held minus the cost, and here nothing is held: 0 - 50 = -50.
    EXPECT_EQ(UserInventoryHelper::CheckIsRedeemerEnough(R("resource_gold", 50)), -50);
    // A null cost gives 0, which reads as neither short nor in surplus.
    EXPECT_EQ(UserInventoryHelper::CheckIsRedeemerEnough(static_cast<const RedeemerData*>(nullptr)), 0);
}

TEST_F(PriceButtonTest, SurplusOfHeldOverCostSaturates) {
    constexpr std::int64_t i64max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t i64min = std::numeric_limits<std::int64_t>::min();
    constexpr std::int32_t i32max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t i32min = std::numeric_limits<std::int32_t>::min();
    // The result is held minus cost, limited to 32 bits. The huge cases overflow even 64 bits, as
    // i64max - (-5) does, so the limit cannot simply be applied after a plain subtraction.
    // Negating i32min gives 2147483648, one more than i32max, and i32max - (-1) goes over by one
    // in the same way.
    struct Case {
        const char* name;
        std::optional<std::int64_t> held;
        std::int32_t cost;
        std::int32_t surplus;
    } cases[] = {
        {"short", 30, 50, -20},
        {"enough", 80, 50, 30},
        {"none held", std::nullopt, 50, -50},
        {"huge held", i64max, -5, i32max},
        {"hugely negative", i64min, 5, i32min},
        {"negated minimum", 0, i32min, i32max},
        {"edge of range", i32max, -1, i32max},
    };
    for (const auto& c : cases) {
        auto& h = holdings().held;
        // Empties the holdings for each case, so that "none held" finds no entry at all rather
        // than the amount of the case before.
        h.clear();
        if (c.held) h[{"resource", "resource_gold"}] = *c.held;
        EXPECT_EQ(UserInventoryHelper::CheckIsRedeemerEnough(R("resource_gold", c.cost)), c.surplus)
            << c.name;
    }
    // Held under another type does not count.
    holdings().held = {{{"tank", "resource_gold"}, 100}};
    EXPECT_EQ(UserInventoryHelper::CheckIsRedeemerEnough(R("resource_gold", 50)), -50);
}

} // namespace
} // namespace skarn::test
