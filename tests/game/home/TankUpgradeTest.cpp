// The upgrade popup over its shipped template: the value texts, the rows, the buttons per car, and the
// upgrade and unlock flows with their checks and answers.
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/screens/GameGeneralEvents.h"
#include "framework/ui/widget/OrnProgressBars.h"
#include "game/data/HomeStoreSeams.h"
#include "game/garage/GarageSeams.h"
#include "game/garage/TankUpgradeController.h"
#include "game/garage/ui/GarageScreens.h"
#include "game/garage/ui/ShowTankFrameLogic.h"
#include "game/garage/ui/TankUpgradeFrameLogic.h"
#include "game/garage/ui/TankUpgradePropertyItem.h"
#include "game/home/ui/HomeTemplates.h"
#include "game/services/NotificationItem.h"
#include "game/ui/PriceButton.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "tests/game/home/GarageTestSupport.h"
#include "tests/game/social/support/GlobalSoundClips.h"

namespace skarn::test {
namespace {

using GGE = orn::GameGeneralEvents;
using Item = TankUpgradePropertyItem;
// The success test hands this clip to GlobalSoundClips and counts its plays: none before the
// answer, one after it.
constexpr const char* kClip = "afx_ui_tank_upgrade.ogg";

// Answers each check from `short` (ids the player lacks) and keeps the last actions.
class CurrencyDouble : public orn::Controller, public ICurrencyCheck {
public:
    std::string ID() const override { return "CurrencyDouble"; }
    // The return value alone tells the caller whether it may go on. Neither callback runs here, so
    // a test plays the dialog's part by calling `success` or `cancel` itself, at a moment it
    // chooses.
    bool CheckCurrency(const RedeemerData& spend, std::function<void()> ok,
                       std::function<void()> no) override {
        checked.push_back(spend.ID + ":" + std::to_string(spend.Quantity));
        // Each check overwrites the pair before it, so after a click the callbacks belong to the
        // last check made.
        success = std::move(ok);
        cancel = std::move(no);
        return std::find(lacking.begin(), lacking.end(), spend.ID) == lacking.end();
    }
    // Empty by default, so every check passes unless a test names an id here.
    std::vector<std::string> lacking;
    // Entries read "id:quantity", such as "car_a_bp:20". The list grows over the whole test, so a
    // test that opens the popup more than once clears it between rounds.
    std::vector<std::string> checked;
    std::function<void()> success, cancel;
};

// Drives the popup through its real controller and template. The constructor fills the property
// and skill level tables before any screen opens, the helpers open, close and read the popup, and
// `currency` decides whether a price can be paid.
class TankUpgradeTest : public GarageTest {
protected:
    TankUpgradeTest() {
        using W = TableBlobWriter;
        W p = W::fromSchema("skill_property");
        // The type picks the scale and unit and the precision picks the number of decimals. Three
        // rows are there for their odd results: p_p3 has a precision that yields no number, p_abs
        // serves as its working twin, and p_odd has a type that yields no text at all.
        const std::tuple<const char*, const char*, int> props[] = {
            {"p_hp", "max_hp", 0},   {"p_dmg", "base_dmg", 0}, {"p_pct", "percent", 1}, {"p_time", "time", 2},
            {"p_p3", "absolute", 3}, {"p_abs", "absolute", 1}, {"p_odd", "weird", 0}};
        for (const auto& [id, type, precision] : props)
            p.row({{"id", Str(id)},
                   {"name", Str(std::string("Name ") + id)},
                   {"type", Str(type)},
                   {"precision", Num(precision)}});
        ResetTable<skill_property>(p);
        W k = W::fromSchema("skill_level_up");
        // Turns a list of pairs into the numbered columns of one row, counting from 1. For
        // sk_a_main_lv1, p_hp goes to upgrade_property_1_type with 1.1 in
        // upgrade_property_1_value, and p_pct goes to the columns numbered 2. Columns beyond the
        // list stay unset.
        auto level = [&k](const char* id, std::vector<std::pair<const char*, float>> cols) {
            TableBlobWriter::Row row{{"id", Str(id)}};
            for (std::size_t i = 0; i < cols.size(); ++i) {
                const std::string n = std::to_string(i + 1);
                row["upgrade_property_" + n + "_type"] = Str(cols[i].first);
                row["upgrade_property_" + n + "_value"] = Flt(cols[i].second);
            }
            k.row(row);
        };
        // Level 1 gives the current values and level 2 the next ones, so the gain in a row is the
        // difference of two table rows. Tests also lean on what is absent: sk_a_ab stops at level
        // 2, so a car with ability level 7 finds no row.
        level("sk_a_main_lv1", {{"p_hp", 1.1f}, {"p_pct", 0.05f}});
        level("sk_a_main_lv2", {{"p_hp", 1.2f}, {"p_pct", 0.075f}});
        level("sk_a_ab_lv1", {{"p_time", 3.0f}, {"p_abs", 2.0f}});
        // p_abs has the same value at both levels, which gives a row with no gain and no glow next
        // to one that has both.
        level("sk_a_ab_lv2", {{"p_time", 2.5f}, {"p_abs", 2.0f}});
        level("sk_b_main_lv1", {{"p_dmg", 1.5f}});
        ResetTable<skill_level_up>(k);
        hooks.loc.texts["ID_COMMON_LEVEL_FORMAT"] = "Lv.{0}";
        hooks.loc.texts["ID_GARAGE_TANK_RARITY_FORMAT"] = "[{0}]";
        // The reveal screen's template has to be in the bundle before an unlock succeeds, because
        // the popup's flow opens that screen by itself.
        store_->Add("ui_show_tank.prefab", HomeTemplates::ShowTankFrame());
        res_->AddAsset("ui_show_tank.prefab", store_->bundle());
        // The manager owns the controller; `currency` is only a borrowed pointer to it.
        currency = gm().AddController(std::make_unique<CurrencyDouble>());
    }
    // The rows belong to the table type and not to the fixture, so they are cleared here lest a
    // later test read them.
    ~TankUpgradeTest() override { skill_level_up::ResetForTest(); }

    // Null when there is no such frame or its logic is of another type. A closed popup may still
    // be returned, because the frame is kept for reuse.
    TankUpgradeFrameLogic* Popup() {
        orn::GUIFrame* f = fm().GetFrame(kUpgrade);
        return f ? dynamic_cast<TankUpgradeFrameLogic*>(f->Logic()) : nullptr;
    }
    // The assertion leaves only this helper, not the test that called it. When the popup is
    // already up, Ready says nothing about which car it shows, so tests that switch cars check
    // CurTankID as well.
    void OpenFor(const std::string& car) {
        TankUpgradeController::OpenTankUpgradeFrame(car);
        ASSERT_TRUE(StepUntil([&] { return StateOf(kUpgrade) == FS::Ready; })) << car;
    }
    // This steps the game until the popup is gone and is not a mere query. Both end states count,
    // since a kept screen may rest in either.
    bool Closed() {
        return StepUntil([&] { return StateOf(kUpgrade) == FS::Hide || StateOf(kUpgrade) == FS::Closed; });
    }
    PriceButton* Price() { return ui::FindComp<PriceButton>(Root(kUpgrade), "Body/BottomButtons/Purchase"); }
    // Gives one string per row in display order: "name=value", with " glow" added when the glow is
    // on, or "empty" for an unused row. A "?" means that neither the container nor the empty
    // background is active, which no expected list contains. The popup must exist, as the pointer
    // is not checked.
    std::vector<std::string> RowTexts() {
        std::vector<std::string> out;
        for (const Item& r : Popup()->PropertyItems()) {
            if (!ui::FindObj(r.Root(), "container")->activeSelf()) {
                out.push_back(ui::FindObj(r.Root(), "empty_bg")->activeSelf() ? "empty" : "?");
                continue;
            }
            out.push_back(ui::FindComp<eng::Text>(r.Root(), "container/name")->text() + "=" +
                          ui::FindComp<eng::Text>(r.Root(), "container/value")->text() +
                          (ui::FindObj(r.Root(), "container/glow")->activeSelf() ? " glow" : ""));
        }
        return out;
    }

    CurrencyDouble* currency = nullptr;
};

// Checks the two static functions on their own, without opening a screen. The scale of the hp and
// damage values comes from the car passed in.
TEST_F(TankUpgradeTest, ValueTextsFollowTheTypeAndPrecisionWithTheGainInGreen) {
    struct Case {
        const char* prop;
        // A `next` of 0 stands for no next level: 1.1 with 0 reads "1100" and not as a loss of
        // 1100.
        float cur, next;
        const char* text;
        bool glows;
    };
    // Worked through: p_dmg 1.5 reads 75, so one unit is 50, and 2.0 adds 25. p_time falls from
    // 3.0 to 2.5 and still counts as a gain, shown as -0.50s. The float 0.7f lies just under 0.7,
    // so a text that was cut instead of rounded could read 699. Glowing depends on the two values
    // alone, which is why p_odd and p_missing glow with an empty text.
    const Case cases[] = {
        {"p_hp", 1.1f, 1.2f, "1100 <color=#ACE323FF>+100</color>", true},
        {"p_hp", 1.1f, 0.0f, "1100", false},
        {"p_hp", 0.7f, 0.0f, "700", false},
        {"p_dmg", 1.5f, 2.0f, "75 <color=#ACE323FF>+25</color>", true},
        {"p_pct", 0.05f, 0.075f, "5.0% <color=#ACE323FF>+2.5%</color>", true},
        {"p_time", 3.0f, 2.5f, "3.00s <color=#ACE323FF>-0.50s</color>", true},
        {"p_abs", 2.0f, 2.0f, "2.0", false},
        {"p_p3", 3.0f, 4.0f, " <color=#ACE323FF>+</color>", true},
        {"p_odd", 1.0f, 2.0f, "", true},
        {"p_missing", 1.0f, 2.0f, "", true},
    };
    // The percent and time cases do not need the car's base values, but the hp and damage cases
    // do, so all of them share one real table row.
    const tank::Ptr car = tank::GetById("car_a");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.prop) + " " + std::to_string(c.cur) + " -> " + std::to_string(c.next));
        const Item::ItemData d{"sk_a_main", c.prop, c.cur, c.next, car};
        EXPECT_EQ(Item::ValueText(d), c.text);
        EXPECT_EQ(Item::Glows(d), c.glows);
    }
}

// The first half reads every part of the popup for an owned car; the loop then runs the same popup
// through its three forms and checks which parts are visible in each.
TEST_F(TankUpgradeTest, AnOwnedCarShowsItsTitleRarityRowsAndPriceAndTheMaximumAndLockedFormsDiffer) {
    Owned({Car("car_a", 1, {{"main_weapon", 1}, {"ability", 1}})});
    Start();
    // Eight blueprints against the 20 that the next level costs give the 8 and 20 expected of the
    // bar below.
    Hold("car_a_bp", 8);
    OpenFor("car_a");
    EXPECT_EQ(TextOf("Title/Text", kUpgrade), "Car A (Lv.1)");
    EXPECT_EQ(TextOf("Body/TankDesc", kUpgrade), "A fast car");
    EXPECT_EQ(TextOf("Body/RarityText", kUpgrade), "[Epic]");
    const eng::Color bg = ui::FindComp<eng::Image>(Root(kUpgrade), "Body/RarityBG")->color();
    EXPECT_FLOAT_EQ(bg.r, 1.0f);
    EXPECT_NEAR(bg.g, 128.0f / 255.0f, 1e-3);
    EXPECT_FLOAT_EQ(bg.a, 180.0f / 255.0f);
    EXPECT_EQ(ui::FindComp<NotificationItem>(Root(kUpgrade), "Body/upgrade")->NotificationID(),
              GameNotificationIDs::Fill(GameNotificationIDs::GARAGE_CAR_FORMAT, "car_a"));
    EXPECT_EQ(ui::FindComp<NotificationItem>(Root(kUpgrade), "Body/new_tank_available")->NotificationID(),
              GameNotificationIDs::Fill(GameNotificationIDs::GARAGE_NEW_CAR_AVAILABLE_FORMAT, "car_a"));
    // Main weapon properties come before the ability's, each in column order, and what is left of
    // the six rows is shown as empty.
    EXPECT_EQ(RowTexts(), (std::vector<std::string>{"Name p_hp=1100 <color=#ACE323FF>+100</color> glow",
                                                    "Name p_pct=5.0% <color=#ACE323FF>+2.5%</color> glow",
                                                    "Name p_time=3.00s <color=#ACE323FF>-0.50s</color> glow",
                                                    "Name p_abs=2.0", "empty", "empty"}));
    // This pointer is used again inside the loop, across several closes. That works because
    // closing keeps the frame and its widgets.
    auto* bar = ui::FindComp<orn::BlueProgressBar>(Root(kUpgrade), "Body/BlueprintProgressBar");
    EXPECT_EQ(bar->curValue, 8);
    EXPECT_EQ(bar->maxValue, 20);

    struct Case {
        const char* name;
        proto::CarInfo owned; // empty id: car_b, locked
        bool price, maxText, unlock, upgradeHint, lockHint;
    };
    const Case cases[] = {
        {"owned with a next level", Car("car_a", 1, {{"main_weapon", 1}}), true, false, false, true, false},
        {"owned at the maximum", Car("car_a", 2, {{"main_weapon", 1}}), false, true, false, false, false},
        {"locked", proto::CarInfo(), false, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool locked = c.owned.carid().empty();
        // Adding a car with an id already owned replaces its entry, so the second case lifts car_a
        // from level 1 to level 2.
        if (!locked) garage->AddCarToGarage(c.owned);
        OpenFor(locked ? "car_b" : "car_a");
        EXPECT_EQ(Shown("Body/BottomButtons/Purchase", kUpgrade), c.price);
        EXPECT_EQ(Shown("Body/MaxLevelText", kUpgrade), c.maxText);
        EXPECT_EQ(Shown("Body/BottomButtons/Unlock", kUpgrade), c.unlock);
        EXPECT_EQ(Shown("Body/UpgradeIcon", kUpgrade), c.upgradeHint);
        EXPECT_EQ(Shown("Body/LockIcon", kUpgrade), c.lockHint);
        if (c.price) {
            ASSERT_NE(Price()->price(), nullptr);
            EXPECT_EQ(Price()->price()->ID, "resource_gold");
            EXPECT_EQ(Price()->price()->Quantity, 1000);
        }
        if (std::string(c.name) == "owned at the maximum") {
            EXPECT_EQ(bar->maxValue, 0) << "a full bar";
            EXPECT_EQ(bar->curValue, 8);
        }
        // car_b has never been owned, so its row comes from level 1 alone: 1.5 times 50 is 75,
        // with no gain. The bar must take car_b's own 10 and not keep the 0 that the maximum case
        // left in the same widget.
        if (locked) {
            EXPECT_EQ(RowTexts()[0], "Name p_dmg=75") << "current values only, no glow";
            EXPECT_EQ(bar->maxValue, 10);
        }
        // Closing in each round makes the next one go through a full reopen on the kept frame.
        Popup()->CloseFrame();
        ASSERT_TRUE(Closed());
    }
}

// Two kinds of bad data: a skill level without a table row, which costs only that skill's rows,
// and a car id without a car, which leaves the last good view in place.
TEST_F(TankUpgradeTest, AMissingSkillLevelRowIsSkippedWithAWarningAndAnUnknownCarKeepsTheView) {
    // Ability level 7 makes the key sk_a_ab_lv7, which the constructor did not write.
    Owned({Car("car_a", 1, {{"main_weapon", 1}, {"ability", 7}})});
    Start();
    OpenFor("car_a");
    EXPECT_EQ(CountContaining("missing skill level row:sk_a_ab_lv7"), 1);
    EXPECT_EQ(RowTexts(), (std::vector<std::string>{"Name p_hp=1100 <color=#ACE323FF>+100</color> glow",
                                                    "Name p_pct=5.0% <color=#ACE323FF>+2.5%</color> glow",
                                                    "empty", "empty", "empty", "empty"}));
    // The id is stored before the lookup fails, so from here on CurTankID says car_nowhere while
    // CurTankInfo and the title still belong to car_a.
    Popup()->SetData("car_nowhere");
    EXPECT_EQ(CountContaining("no car to show:car_nowhere"), 1);
    EXPECT_EQ(TextOf("Title/Text", kUpgrade), "Car A (Lv.1)");
    ASSERT_NE(Popup()->CurTankInfo(), nullptr);
    EXPECT_EQ(Popup()->CurTankInfo()->ID, "car_a");

    // An empty id is turned down before it is stored, so the previous id survives.
    Popup()->SetData("");
    EXPECT_EQ(CountContaining("tankid is null or empty."), 1);
    EXPECT_EQ(Popup()->CurTankID(), "car_nowhere");

    // Before Ready only the id is kept.
    auto fresh = std::make_shared<TankUpgradeFrameLogic>();
    // This logic was never opened and has no widgets, so SetData must not touch any view here.
    fresh->SetData("car_a");
    EXPECT_EQ(fresh->CurTankID(), "car_a");
    EXPECT_EQ(fresh->CurTankInfo(), nullptr);
}

TEST_F(TankUpgradeTest, WithoutTheScreensInstalledNothingOpensAndOnceInstalledTheScreenOpensAndIsReused) {
    Owned({Car("car_a", 1, {{"main_weapon", 1}}), Car("car_b", 1, {{"main_weapon", 1}})});
    Start();
    // Installing an empty set takes away the hook through which the controller opens the popup.
    seams::InstallGarageScreens({});
    TankUpgradeController::OpenTankUpgradeFrame("car_a");
    // Some time has to pass before the null check means anything, since a frame opened in error
    // could turn up a little later.
    th().StepFor(0.2);
    EXPECT_EQ(fm().GetFrame(kUpgrade), nullptr);
    EXPECT_EQ(CountContaining("no upgrade screen for:car_a"), 1);

    GarageScreens::Install();
    OpenFor("car_a");
    // The pointer is compared after a close and a reopen, so it shows that the same logic object
    // serves both cars.
    TankUpgradeFrameLogic* first = Popup();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->CurTankID(), "car_a");
    first->CloseFrame();
    ASSERT_TRUE(Closed());
    // Closed, the screen is kept: the next car reuses it.
    OpenFor("car_b");
    EXPECT_EQ(Popup(), first);
    EXPECT_EQ(first->CurTankID(), "car_b");
}

// Runs one shortfall for each of the two things an upgrade costs. The popup closes first, and the
// dialog's callback brings it back afterwards.
TEST_F(TankUpgradeTest, AShortfallClosesThePopupAndTheDialogsActionsReopenItForTheSameCar) {
    Owned({Car("car_a", 1, {{"main_weapon", 1}})});
    Start();
    for (const char* lacking : {"resource_gold", "car_a_bp"}) {
        SCOPED_TRACE(lacking);
        currency->lacking = {lacking};
        currency->checked.clear();
        OpenFor("car_a");
        Price()->btnPrice->onClick.Invoke();
        // Whichever of the two is lacking must be the last one checked, so the checks stop at the
        // first failure.
        EXPECT_EQ(currency->checked.back(),
                  std::string(lacking) == "car_a_bp" ? "car_a_bp:20" : "resource_gold:1000");
        ASSERT_TRUE(Closed());
        EXPECT_TRUE(router->Paths().empty());
        // The popup is already closed at this point, so the callback has to know the car without
        // help from an open screen.
        currency->cancel();
        ASSERT_TRUE(StepUntil([&] { return StateOf(kUpgrade) == FS::Ready; }));
        EXPECT_EQ(Popup()->CurTankID(), "car_a");
        Popup()->CloseFrame();
        ASSERT_TRUE(Closed());
    }

    // At the maximum there is no price: the click closes.
    garage->AddCarToGarage(Car("car_a", 2));
    OpenFor("car_a");
    // Called directly, because the price button is not on show at the maximum level.
    Popup()->OnUpgrade();
    EXPECT_TRUE(Closed());
}

// Follows one purchase through a failed and then a successful answer, with double clicks in
// between. Event, sound and closing belong to the success only.
TEST_F(TankUpgradeTest, AnUpgradeSendsOnceAndItsSuccessRaisesTheFeedbackAndClosesWhileAFailureStaysOpen) {
    Owned({Car("car_a", 1, {{"main_weapon", 1}})});
    Start();
    int heard = 0;
    // The handler gets the address of `heard` back as a plain pointer and adds one only for a
    // general event without a body; an event carrying a body would leave the count at 0.
    const orn::EventMgr::EventHandler h(&heard, [](void* n, const orn::Event& e) {
        const auto* g = dynamic_cast<const orn::GeneralEvent*>(&e);
        if (g && !g->body.has_value()) ++*static_cast<int*>(n);
    });
    fm().EventMgr().RegisterHandler(GGE::GARAGE_TANK_UPGRAGE_SUCCEEDED, h);
    GlobalSoundClips sound;
    // The sound setup needs the game to step while it waits, so it is given StepUntil as its pump.
    ASSERT_TRUE(sound.Start({kClip}, [&](const std::function<bool()>& p) { return StepUntil(p); }));
    OpenFor("car_a");
    eng::Button* buy = Price()->btnPrice.Get();
    buy->onClick.Invoke();
    buy->onClick.Invoke();
    EXPECT_EQ(router->Paths(), std::vector<std::string>{"/tank/upgrade"}) << "a second click sends nothing";
    EXPECT_FALSE(buy->interactable());
    // The first argument is the index of the request in the order sent, the second the result
    // code. Any code but 0 is a failure here, and the button must come back so that the player can
    // try again.
    router->Answer(0, 1500);
    EXPECT_TRUE(buy->interactable());
    EXPECT_EQ(heard, 0);
    // Gives a wrongly started close time to show before the state is read.
    th().Step(10);
    EXPECT_EQ(StateOf(kUpgrade), FS::Ready) << "a failure stays open";

    buy->onClick.Invoke();
    ASSERT_EQ(router->sent.size(), 2u);
    proto::CarLevelupRes res;
    *res.mutable_car() = Car("car_a", 2, {{"main_weapon", 1}});
    EXPECT_EQ(GlobalSoundClips::Plays(kClip), 0u);
    router->Answer(1, 0, &res);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(GlobalSoundClips::Plays(kClip), 1u);
    // The level comes from the car in the answer; the test itself never raises it.
    EXPECT_EQ(garage->GetMyCar("car_a")->Level, 2);
    EXPECT_TRUE(Closed());
    // The handler holds the address of a local variable, so it must be gone before the test
    // returns.
    fm().EventMgr().UnRegisterHandler(GGE::GARAGE_TANK_UPGRAGE_SUCCEEDED, h);
}

// The garage stands open behind the popup with its list listener on. The unlock has to switch the
// listener off while the request runs and on again after any answer, whether it failed, came
// without cars or succeeded.
TEST_F(TankUpgradeTest, AnUnlockPausesTheGaragesListListenerAndRevealsTheFirstAnsweredCar) {
    Owned({Car("car_a")});
    Start();
    OpenGarage(false);
    ASSERT_TRUE(logic->IsListListening());
    struct Case {
        const char* name;
        std::int32_t code;
        bool withCars;
        bool closes, reveal;
    };
    // The success with cars has to come last: after it car_b is owned, so the popup would no
    // longer offer an unlock, and the reveal screen is up.
    const Case cases[] = {{"a failure", 1500, false, false, false},
                          {"a success without cars", 0, false, true, false},
                          {"a success", 0, true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the log lets each round address its only request as index 0.
        router->sent.clear();
        OpenFor("car_b");
        eng::Button* unlock = ui::FindComp<eng::Button>(Root(kUpgrade), "Body/BottomButtons/Unlock");
        unlock->onClick.Invoke();
        unlock->onClick.Invoke();
        ASSERT_EQ(router->Paths(), std::vector<std::string>{"/tank/unlock"});
        EXPECT_FALSE(logic->IsListListening()) << "off while the request runs";
        proto::CarInfosRes res;
        // Touching the sub-message is enough to make it present in the answer, even with nothing
        // set in it.
        res.mutable_base();
        if (c.withCars) {
            // The skin and paint are set so that the model call checked at the end can be traced
            // to this answer.
            proto::CarInfo got = Car("car_b");
            got.set_skininuse("skin_b");
            got.set_paintinuse("paint_b");
            *res.add_cars() = got;
        }
        router->Answer(0, c.code, &res);
        EXPECT_TRUE(logic->IsListListening()) << "on again";
        if (c.closes) {
            EXPECT_TRUE(Closed());
        } else {
            th().Step(10);
            EXPECT_EQ(StateOf(kUpgrade), FS::Ready);
            Popup()->CloseFrame();
            ASSERT_TRUE(Closed());
        }
        th().Step(10);
        // One comparison covers both directions: the reveal must be up when expected and must not
        // be up otherwise.
        EXPECT_EQ(StateOf(ShowTankFrameLogic::RES_ID) == FS::Ready, c.reveal);
    }
    // The paint and skin are those of the answered car, and the unlock effect travels in the same
    // call.
    EXPECT_NE(std::find(calls.begin(), calls.end(),
                        "UpdateCarModel:paint_b,skin_b,av_1,fx_p_NewTankUnlocked.prefab,1"),
              calls.end());
}

// An answer can arrive when the popup has moved on. The garage data must take it in any case,
// while the popup reacts only if the answer is for the car on show.
TEST_F(TankUpgradeTest, AnUpgradeAnswerAppliesOnlyToItsCarAndALevelMismatchReReadsTheShownCar) {
    Owned({Car("car_a", 1, {{"main_weapon", 1}}), Car("car_c", 1)});
    Start();
    OpenFor("car_a");
    Price()->btnPrice->onClick.Invoke();
    ASSERT_EQ(router->Paths(), std::vector<std::string>{"/tank/upgrade"});
    // The player reopens the popup for another car before car_a's answer lands.
    OpenFor("car_c");
    proto::CarLevelupRes res;
    *res.mutable_car() = Car("car_a", 2, {{"main_weapon", 1}});
    router->Answer(0, 0, &res);
    EXPECT_EQ(garage->GetMyCar("car_a")->Level, 2);
    th().Step(10);
    EXPECT_EQ(StateOf(kUpgrade), FS::Ready) << "car_a's answer does not close car_c's popup";
    EXPECT_EQ(Popup()->CurTankID(), "car_c");
    // The purchase for car_a disabled this button, so switching to car_c has to free it again.
    EXPECT_TRUE(Price()->btnPrice->interactable());
    Popup()->CloseFrame();
    ASSERT_TRUE(Closed());

    // The server says car_a is at level 2 already: the popup shows the level it re-read.
    garage->AddCarToGarage(Car("car_a", 1, {{"main_weapon", 1}}));
    router->sent.clear();
    OpenFor("car_a");
    Price()->btnPrice->onClick.Invoke();
    // This code is treated as stale data and not as a plain failure: a request for /car/infos
    // follows at once, and the popup redraws from its answer.
    router->Answer(0, TankUpgradeController::WERR_TANK_LEVEL_NOT_REACH);
    ASSERT_EQ(router->Paths(), (std::vector<std::string>{"/tank/upgrade", "/car/infos"}));
    proto::CarInfosRes infos;
    infos.mutable_base();
    *infos.add_cars() = Car("car_a", 2, {{"main_weapon", 1}});
    router->Answer(1, 0, &infos);
    EXPECT_EQ(StateOf(kUpgrade), FS::Ready);
    ASSERT_NE(Popup()->CurTankInfo(), nullptr);
    EXPECT_EQ(Popup()->CurTankInfo()->Level, 2);
    EXPECT_FALSE(Price()->sceneObject()->activeSelf()) << "level 2 is the last: no price to click again";
}

// The first request goes out past the popup, so the popup's own click is the second one for the
// same car and is refused without reaching the router. That refusal must still be answered to the
// popup, or its button would stay disabled for good.
TEST_F(TankUpgradeTest, ARequestRefusedForTheCarInFlightLeavesThePopupFree) {
    Owned({Car("car_a", 1, {{"main_weapon", 1}})});
    Start();
    OpenGarage(false);
    struct Case {
        const char* name;
        const char* car;
        const char* path;
        std::function<void()> sendElsewhere;
        // A function and not a pointer, because the button can only be looked up once the popup is
        // open.
        std::function<eng::Button*()> button;
    };
    const Case cases[] = {
        {"upgrade", "car_a", "/tank/upgrade", [&] { upgradeCtl->UpgradeTank("car_a", 1); },
         [&] { return Price()->btnPrice.Get(); }},
        {"unlock", "car_b", "/tank/unlock", [&] { ctl->UnlockTank("car_b"); },
         [&] { return ui::FindComp<eng::Button>(Root(kUpgrade), "Body/BottomButtons/Unlock"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        router->sent.clear();
        c.sendElsewhere();
        OpenFor(c.car);
        eng::Button* b = c.button();
        ASSERT_NE(b, nullptr);
        b->onClick.Invoke();
        EXPECT_EQ(router->Paths(), std::vector<std::string>{c.path}) << "refused: the first is in flight";
        EXPECT_TRUE(b->interactable()) << "the refusal answered the popup";
        // The unlock case needs this: a refused unlock must not leave the garage's listener
        // paused.
        EXPECT_TRUE(logic->IsListListening());
        EXPECT_EQ(StateOf(kUpgrade), FS::Ready);
        // The failure ends the first request. Only then may the same car be sent again, which
        // makes the second entry in the log.
        router->Answer(0, 1500);
        b->onClick.Invoke();
        EXPECT_EQ(router->sent.size(), 2u) << "free again once the first has its answer";
        router->Answer(1, 1500);
        Popup()->CloseFrame();
        ASSERT_TRUE(Closed());
    }
}

// A lookup that held on to the first pointer would return a destroyed controller, so Instance has
// to find the new one.
TEST_F(TankUpgradeTest, TheControllerIsFoundAgainOnceTheRegisteredOneIsGone) {
    Start();
    EXPECT_EQ(TankUpgradeController::Instance(), upgradeCtl);
    gm().RemoveController("TankUpgradeController");
    // The step lets the removal finish before a controller with the same id is registered.
    th().Step();
    auto* again = gm().AddController(std::make_unique<TankUpgradeController>());
    EXPECT_EQ(TankUpgradeController::Instance(), again);
}

} // namespace
} // namespace skarn::test
