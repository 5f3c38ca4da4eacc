// The chest-opening show "ui_open_chest" over its shipped template: the five states with their events, the
// reward filter and layout, flip-all, the result buttons, the currency additions, hand-overs, close
// callbacks, the car and the tutorial paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>

#include "framework/core/events/EventMgr.h"
#include "framework/ui/actors/GUIActorMgr.h"
#include "game/economy/ChestController.h"
#include "game/economy/EconomyController.h"
#include "game/economy/HonorChestModel.h"
#include "game/economy/StoreGoodsModel.h"
#include "game/economy/StoreModel.h"
#include "game/economy/UserEconomyModel.h"
#include "game/store/HonorChestController.h"
#include "game/store/StoreController.h"
#include "game/tutorial/TutorialManager.h"
#include "game/ui/PriceButton.h"
#include "platform/engine/ui/RectTransform.h"
#include "protocol/item_store.pb.h"
#include "protocol/metadata_features.pb.h"
#include "tests/game/store/ChestShowFixture.h"

namespace skarn::test {
namespace {

using State = OpenChestFrameLogic::FrameState;

// One reward each of the common, epic and rare kinds. All three pass the reward filter, so they
// give three cards and later three flights.
RedeemerDataList ThreeCards() {
    return {Rd("resource_gold", 120), Rd("resource_diamond", 7), Rd("car_a_bp", 3)};
}

TEST_F(ChestShowTest, TheCardsRaiseTheWalkthroughsFirstFlipOnceTheyHaveComeIn) {
    // What the walkthrough hears on its own bus.
    std::vector<std::string> heard;
    // The address of heard is both the handler's target and what the lambda gets back as out. The
    // same h is needed again to unregister.
    const orn::EventMgr::EventHandler h(&heard, [](void* out, const orn::Event& e) {
        // Other event types give a null g, and a body that is not a string gives a null name, so
        // both are skipped without throwing.
        const auto* g = dynamic_cast<const orn::GeneralEvent*>(&e);
        if (const auto* name = g ? std::any_cast<std::string>(&g->body) : nullptr)
            static_cast<std::vector<std::string>*>(out)->push_back(*name);
    });
    orn::EventMgr& bus = TutorialManager::GetInstance().EventMgr();
    bus.RegisterHandler(TutorialManager::EVENT_NAME, h);
    // The second pass reuses the frame and its cards. It fails if a card remembers from the first
    // show that it has already raised the event.
    for (int show = 0; show < 2; ++show) {
        SCOPED_TRACE(show);
        heard.clear();
        Open({Rd("resource_gold", 5), Rd("resource_diamond", 6)});
        ToDisplay();
        auto raised = [&] { return std::count(heard.begin(), heard.end(), "chest_flip_0_start"); };
        EXPECT_EQ(raised(), 0) << "still flying in";
        ASSERT_TRUE(StepUntil([&] { return raised() > 0; }));
        EXPECT_EQ(ShownCards()[0]->itemAnimator.Get()->currentStateName(), "idle") << "the fly-in is over";
        // The number of raises is not fixed at one. The test keeps whatever it is and checks that
        // it stops growing.
        const auto once = raised();
        // Face down for a while raises it no more.
        th().StepFor(2.0);
        EXPECT_EQ(raised(), once);
        FlipAllToResult();
        FinishAndClear();
    }
    // The bus belongs to a singleton and outlives this test. A handler left behind would write
    // into a vector that is gone.
    bus.UnRegisterHandler(TutorialManager::EVENT_NAME, h);
}

TEST_F(ChestShowTest, ThreeCardsGoThroughAllFiveStates) {
    ASSERT_TRUE(StartSounds());
    int closed = 0;
    // No item id and no honor flag: this chest was not bought, so the result must not offer to buy
    // another.
    Open(ThreeCards(), BOX, "", false, [&] { ++closed; });
    // The camera moved to the car, animated, before the frame showed; the chest drops, the car hides.
    EXPECT_EQ(calls.front(), "Focus:1:0");
    EXPECT_EQ(CountCalls(std::string("UpdateChestModel:") + MODEL), 1);
    EXPECT_EQ(CountCalls("EnableCarModel:000"), 1);
    EXPECT_EQ(Cur(), State::State_ShowChest);
    // The press area stays hidden until the drop has ended; otherwise the chest could be pressed
    // in mid-air.
    EXPECT_FALSE(Shown("chest_area"));
    EXPECT_FALSE(Shown("reward_container"));
    ASSERT_EQ(topBar->styles.size(), 1u);
    EXPECT_EQ(topBar->styles[0], std::string(ID) + ":3:");
    EXPECT_NE(tutorial->targets["chest_open_box"], nullptr);
    EXPECT_NE(tutorial->targets["chest_back_home"], nullptr);

    // The chest's clip events: its sounds, then the press area.
    Emit(AE::CHEST_IN_EVENT);
    Emit(AE::CHEST_DROP_DOWN_FINISHED);
    EXPECT_TRUE(Shown("chest_area"));
    EXPECT_EQ(tutorial->Count("chest_drop_down_finished"), 1);
    PressChest();
    EXPECT_EQ(CountCalls("ChestState:1"), 1);
    EXPECT_FALSE(Shown("chest_area"));
    // Releasing leaves through the buttons' "out": the state moves when that clip ends.
    EXPECT_EQ(Cur(), State::State_ShowChest);
    ASSERT_TRUE(StepTo(State::State_OpenChest));
    EXPECT_EQ(CountCalls("ChestState:2"), 1);
    Emit(AE::CHEST_BLAST_IN_EVENT);
    Emit(AE::CHEST_BLAST_EVENT);
    // This last event moves the show to its display within the call, which is why the state is
    // checked without a step in between.
    Emit(AE::CHEST_OPENED_EVENT);

    // Three cards fly in face down; the flip-all button comes in.
    ASSERT_EQ(Cur(), State::State_DisplayReward);
    EXPECT_TRUE(Shown("reward_container"));
    ASSERT_EQ(ShownCards().size(), 3u);
    EXPECT_TRUE(Shown("bottom_btns/flip_all_cards"));
    EXPECT_FALSE(Shown("bottom_btns/finish"));
    // The tutorial's targets are numbered from 0, so three cards give chest_flip_0 to
    // chest_flip_2.
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(tutorial->targets["chest_flip_" + std::to_string(i)], nullptr) << i;

    // A tap flips one card; the first card's event waits for the first card. Flip all does the rest; each
    // card reports once, then the result with "finish" alone (no purchase).
    ui::FindComp<eng::Button>(ShownCards()[1]->sceneObject(), "container")->onClick.Invoke();
    EXPECT_TRUE(ShownCards()[1]->IsFlipped());
    // The 1 in this event's name is not the card's index: flipping card 1 does not raise it,
    // flipping card 0 does.
    EXPECT_EQ(tutorial->Count("chest_flip_1_start"), 0);
    FlipAllToResult();
    EXPECT_GE(tutorial->Count("chest_flip_1_start"), 1);
    // The card tapped by hand counts too: one tap and two from flip-all make 3. A card reported
    // twice would end the display too early.
    EXPECT_EQ(Logic()->FlipFinishCount(), 3);
    EXPECT_TRUE(Shown("bottom_btns/finish"));
    EXPECT_FALSE(Shown("bottom_btns/price_button"));
    EXPECT_FALSE(Shown("bottom_btns/flip_all_cards"));
    EXPECT_FALSE(Shown("bottom_btns/try_car"));
    EXPECT_FALSE(Shown("bottom_btns/share"));
    EXPECT_FALSE(Shown("bottom_btns/continue"));
    // This event comes some steps after the result state begins, so it is waited for.
    ASSERT_TRUE(StepUntil([&] { return tutorial->Count("chest_back_btn_ready") >= 1; }));

    // Clear-out: three flights; the answer already applied the gold and diamonds, so a landing (or a
    // second report of one) adds nothing.
    Click("bottom_btns/finish");
    ASSERT_TRUE(StepTo(State::State_RewardTransitionOut));
    EXPECT_EQ(CountCalls("EnableChestModel:0"), 1);
    ASSERT_EQ(flights->flights.size(), 3u);
    // The second member of a flight is its landing callback. Calling it twice checks that a
    // repeated landing neither adds currency nor upsets the count of flights still in the air.
    flights->flights[1].second();
    flights->flights[1].second();
    flights->LandAll();
    EXPECT_TRUE(inventory->added.empty());
    // All flights have landed but the frame is still up. The callback has to wait until the show
    // is really over.
    EXPECT_EQ(closed, 0);
    ASSERT_TRUE(StepUntil([&] { return StateOf(ID) == FS::Hide; }));
    // The state is put back to the first one, so that the kept frame can start its next show from
    // there.
    EXPECT_EQ(Cur(), State::State_ShowChest);
    EXPECT_FALSE(Shown("reward_container"));
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(Logic()->CloseCallbackCount(), 0u);

    // Counted over the whole show: the events sent above must play each of these clips exactly
    // once.
    for (const char* clip : {"afx_ui_box_drop.ogg", "afx_ui_box_open.ogg", "afx_ui_box_bomb.ogg"})
        EXPECT_EQ(GlobalSoundClips::Plays(clip), 1u) << clip;
}

TEST_F(ChestShowTest, ACarLandsWithItsLookAndBecomesCurrent) {
    ASSERT_TRUE(StartSounds());
    // The garage owns the car before the show opens, so that the show can make it the current one.
    garage->AddCarToGarage(Car("car_b", 1));
    // The filter drops the trophies, which leaves the car alone and turns this into a car show.
    Open({Rd("car_b", 1), Rd("resource_trophy", 20)});
    EXPECT_TRUE(Logic()->IsCar());
    ToDisplay();
    // The car shows at once and the display is left: no cards, no flip button.
    EXPECT_EQ(Cur(), State::State_DisplayRewardFinished);
    EXPECT_EQ(CountCalls("UpdateCarModel:paint_b,skin_b,av_1,fx_p_NewTankUnlocked.prefab,0"), 1);
    EXPECT_EQ(GlobalSoundClips::Plays("afx_ui_get_new_tank.ogg"), 1u);
    ASSERT_NE(garage->CurCarInfo(), nullptr);
    EXPECT_EQ(garage->CurCarInfo()->ID, "car_b");
    // Either is fine: no cards at all, or cards left under a hidden container.
    EXPECT_TRUE(ShownCards().empty() || !Shown("reward_container"));
    EXPECT_FALSE(Shown("title_container"));
    // The event carries one argument. A typed null keeps the type the listener may look for, while
    // there is no car object to hand over.
    const std::any car = static_cast<eng::SceneObject*>(nullptr);
    orn::AnimationEventDispatcher::Instance().Emit(AE::TANK_BIRTH_LAND, orn::AnimEventArgs(&car, 1));
    // The title with the car's name waits for the landing; it was still hidden when the car
    // appeared.
    EXPECT_TRUE(Shown("title_container"));
    auto* name = ui::FindComp<eng::Text>(Root(), "title_container/name_bg/tank_name");
    EXPECT_EQ(name->text(), "ID_CAR_B");
    // The clear-out hides the title and the chest; no flight for a car.
    Click("bottom_btns/finish");
    ASSERT_TRUE(StepUntil([&] { return StateOf(ID) == FS::Hide; }));
    EXPECT_FALSE(Shown("title_container"));
    EXPECT_TRUE(flights->flights.empty());
    EXPECT_TRUE(inventory->added.empty());
}

TEST_F(ChestShowTest, AnEmptyListToastsAndGoesOnToTheResult) {
    th().ClearLines();
    Open({});
    EXPECT_TRUE(HasError("redeemer list is null or empty."));
    EXPECT_TRUE(HasError("no chest model or no reward.FalseFalseTrue"));
    ToDisplay();
    // With no card there is no flip to wait for, so the display ends by itself and the player can
    // still leave with the finish button.
    EXPECT_EQ(Cur(), State::State_DisplayRewardFinished);
    // Comparing the whole list also proves that the toast is shown once.
    EXPECT_EQ(hooks.toast.shown, (std::vector<std::string>{Loc("ID_CHEST_NO_REWRADS")}));
    EXPECT_TRUE(ShownCards().empty());
    FinishAndClear();
    ASSERT_TRUE(StepUntil([&] { return StateOf(ID) == FS::Hide; }));
}

// The filter needs no frame. It keeps currency and blueprints in their order; if there are none it
// keeps one car, and if there is no car either the list ends up empty.
TEST_F(ChestShowTest, TheFilterKeepsCurrencyAndBlueprintsElseOneCar) {
    struct Case {
        const char* name;
        RedeemerDataList in;
        std::vector<std::string> out;
    };
    // In the third row the trophies are dropped and nothing else is currency or a blueprint, so
    // the first car, car_a, is kept and car_b is left out. In the first row the gold pushes the
    // car out.
    const Case cases[] = {
        {"a car with gold shows the gold", {Rd("car_a", 1), Rd("resource_gold", 5)}, {"resource_gold"}},
        {"trophies and experience never", {Rd("resource_trophy", 5), Rd("resource_xp", 9)}, {}},
        {"a car alone", {Rd("resource_trophy", 5), Rd("car_a", 1), Rd("car_b", 1)}, {"car_a"}},
        {"order kept",
         {Rd("car_b_bp", 2), Rd("resource_xp", 1), Rd("resource_diamond", 3), Rd("resource_gold", 4)},
         {"car_b_bp", "resource_diamond", "resource_gold"}},
        {"empty stays empty", {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> ids;
        for (const auto& r : OpenChestFrameLogic::VerifyRedeemerList(c.in))
            ids.push_back(r->ID);
        EXPECT_EQ(ids, c.out) << c.name;
    }
}

TEST_F(ChestShowTest, CardsAreCentredWithZigZagsForFourAndFive) {
    const float w = StoreTemplates::CARD_WIDTH;
    // Distance between the centres of two neighbours: one card width plus the gap.
    const float step = w + OpenChestFrameLogic::REWARD_ITEM_HORIZONTAL_SPACING;
    struct Case {
        int n;
        std::vector<float> ys;
    };
    // Up to three cards sit in one line. Four put the outer two up and the inner two down; five
    // alternate, starting and ending up.
    const Case cases[] = {
        {1, {0}}, {2, {0, 0}}, {3, {0, 0, 0}}, {4, {50, -50, -50, 50}}, {5, {50, -50, 50, -50, 50}}};
    for (const Case& c : cases) {
        RedeemerDataList rewards;
        for (int i = 0; i < c.n; ++i)
            rewards.push_back(Rd("resource_gold", i + 1));
        // Handed over without finishing the case before. The show is still at its chest drop then,
        // so a new chest restarts it at once and lays the cards out again.
        OpenChestFrameLogic::SetChest(BOX, "", rewards, nullptr, false, false);
        // The layout is already done while the frame comes in, so there is no need to wait for
        // Ready.
        ASSERT_TRUE(StepUntil([&] { return StateOf(ID) == FS::Ready || StateOf(ID) == FS::TransitionIn; }));
        ASSERT_EQ(ShownCards().size(), static_cast<std::size_t>(c.n));
        for (int i = 0; i < c.n; ++i) {
            const eng::Vector2 p = Logic()->Cards()[static_cast<std::size_t>(i)]->GetTweenPosition();
            // Centres the row on 0. Four cards sit at -1.5, -0.5, 0.5 and 1.5 steps, five at -2 to
            // 2, and a single card at 0.
            const float x = (static_cast<float>(i) - static_cast<float>(c.n - 1) / 2.0f) * step;
            EXPECT_FLOAT_EQ(p.x, x) << c.n << " cards, card " << i;
            EXPECT_FLOAT_EQ(p.y, c.ys[static_cast<std::size_t>(i)]) << c.n << " cards, card " << i;
        }
    }
}

TEST_F(ChestShowTest, FlipAllSoundsOnlyTheRarestCard) {
    struct Case {
        const char* name;
        RedeemerDataList rewards;
        std::vector<std::string> loud; // clips heard once; the others never
    };
    // Rarity levels are 1 for com, 2 for rare and 3 for epic. In the first row the middle card is
    // the highest, so its cue plays and both gold cards stay silent; the rule does not depend on
    // the card's place.
    const Case cases[] = {
        {"diamonds over gold",
         {Rd("resource_gold", 1), Rd("resource_diamond", 2), Rd("resource_gold", 3)},
         {"flip_epic.ogg"}},
        {"a rare blueprint over gold", {Rd("resource_gold", 1), Rd("car_a_bp", 2)}, {"flip_rare.ogg"}},
        {"a tie plays the first", {Rd("resource_gold", 1), Rd("resource_gold", 2)}, {"flip_com.ogg"}},
    };
    ASSERT_TRUE(StartSounds());
    for (const Case& c : cases) {
        // Plays and tutorial events add up over the loop, so both records are emptied to count
        // each case alone.
        eng::AudioRecorder::Clear();
        tutorial->events.clear();
        Open(c.rewards);
        ToDisplay();
        Click("bottom_btns/flip_all_cards");
        // Flip-all turns all cards within the click itself; no step is needed before this check.
        for (OpenChestRedeemerItem* card : ShownCards())
            EXPECT_TRUE(card->IsFlipped()) << c.name;
        for (const char* clip : {"flip_com.ogg", "flip_rare.ogg", "flip_epic.ogg"}) {
            const bool loud = std::find(c.loud.begin(), c.loud.end(), clip) != c.loud.end();
            // In the tie both cards share flip_com.ogg, so a count of 1 shows that one of them was
            // kept silent.
            EXPECT_EQ(GlobalSoundClips::Plays(clip), loud ? 1u : 0u) << c.name << " " << clip;
        }
        // The first card's flip raised its event; the last flip played the buttons' "out", which moves
        // nothing: the display waits for the flips to finish.
        EXPECT_GE(tutorial->Count("chest_flip_1_start"), 1) << c.name;
        auto* buttons = ui::FindComp<eng::Animator>(Root(), "bottom_btns");
        EXPECT_EQ(buttons->currentStateName(), "out") << c.name;
        EXPECT_EQ(Cur(), State::State_DisplayReward) << c.name;
        ASSERT_TRUE(StepTo(State::State_DisplayRewardFinished)) << c.name;
        FinishAndClear();
        ASSERT_TRUE(StepUntil([&] { return StateOf(ID) == FS::Hide; }));
    }
}

TEST_F(ChestShowTest, TheResultButtonsFollowTheTutorialAndThePurchase) {
    struct Case {
        const char* name;
        bool tutorialDone;
        std::string item;
        bool honor;
        bool price, finish, tryCar;
    };
    // A price button needs something to buy again: a store item or an honor trade. The last row
    // has an item too but offers only the car, because an unfinished tutorial comes before the
    // purchase.
    const Case cases[] = {
        {"bought", true, "item_box", false, true, true, false},
        {"honor", true, "", true, true, true, false},
        {"slot chest", true, "", false, false, true, false},
        {"first time", false, "item_box", false, false, false, true},
    };
    for (const Case& c : cases) {
        // The set of finished steps carries over from case to case, so it is set or cleared each
        // time.
        if (c.tutorialDone) {
            tutorial->finished.insert("fte_battle");
        } else {
            tutorial->finished.erase("fte_battle");
        }
        Open({Rd("resource_gold", 5)}, BOX, c.item, c.honor);
        ToDisplay();
        FlipAllToResult();
        EXPECT_EQ(Shown("bottom_btns/price_button"), c.price) << c.name;
        EXPECT_EQ(Shown("bottom_btns/finish"), c.finish) << c.name;
        EXPECT_EQ(Shown("bottom_btns/try_car"), c.tryCar) << c.name;
        EXPECT_FALSE(Shown("bottom_btns/flip_all_cards")) << c.name;
        // Leave through a state change: the frame is reused by the next case.
        tutorial->finished.insert("fte_battle");
        Logic()->OnConvertFinished();
        FinishAndClear();
        ASSERT_TRUE(StepUntil([&] { return StateOf(ID) == FS::Hide; })) << c.name;
    }
}

TEST_F(ChestShowTest, HandOversRestartOrWaitInOrder) {
    // During the drop, while shown: the show restarts with the new chest.
    Open(ThreeCards());
    // The show has not left its first state, so this chest takes the place of the one on screen
    // instead of waiting behind it.
    Logic()->SetData("chest_other.prefab", "", {Rd("resource_gold", 1)}, false);
    EXPECT_EQ(CountCalls("UpdateChestModel:chest_other.prefab"), 1);
    // The replaced chest's three cards are gone; only the new chest's one reward has a card.
    EXPECT_EQ(ShownCards().size(), 1u);
    EXPECT_EQ(Cur(), State::State_ShowChest);

    // Later the chests wait, each in turn: none replaces another.
    ToDisplay();
    int closed = 0;
    OpenChestFrameLogic::SetChest(
        BOX, "", {Rd("resource_diamond", 2)}, [&] { ++closed; }, false, false);
    th().ClearLines();
    OpenChestFrameLogic::SetChest(BOX, "", {Rd("resource_gold", 9), Rd("resource_gold", 8)}, nullptr, false,
                                  false);
    EXPECT_EQ(Logic()->WaitingChestCount(), 2u);
    // Taking in two more chests must not disturb the cards now on display.
    EXPECT_EQ(Cur(), State::State_DisplayReward);
    EXPECT_EQ(ShownCards().size(), 1u);
    FlipAllToResult();
    // After the clear-out the waiting chests' shows start in order, the frame never closes between them
    // and no callback runs until the last one is done.
    const int models = CountCalls(std::string("UpdateChestModel:") + MODEL);
    // The number of cards tells the waiting chests apart: the first holds one card of 2 diamonds,
    // the second starts with 9 gold. A swapped order fails on both the size and the quantity.
    for (const std::size_t cards : {std::size_t{1}, std::size_t{2}}) {
        SCOPED_TRACE(cards);
        FinishAndClear();
        EXPECT_EQ(Cur(), State::State_ShowChest);
        // Ready right after the clear-out shows that the frame stayed open between the two shows.
        EXPECT_EQ(StateOf(ID), FS::Ready);
        EXPECT_EQ(closed, 0);
        ASSERT_EQ(ShownCards().size(), cards);
        EXPECT_EQ(ShownCards()[0]->CurRedeemer()->Quantity, cards == 1 ? 2 : 9);
        ToDisplay();
        FlipAllToResult();
    }
    EXPECT_EQ(CountCalls(std::string("UpdateChestModel:") + MODEL), models + 2);
    FinishAndClear();
    ASSERT_TRUE(StepUntil([&] { return StateOf(ID) == FS::Hide; }));
    // Only one of the two waiting chests brought a callback, so one call is the full number.
    EXPECT_EQ(closed, 1);

    // Handed over while the frame is not showing: it starts only when the frame opens again.
    ASSERT_EQ(StateOf(ID), FS::Hide);
    // Data given to a hidden frame is kept but not started, so no model may be loaded yet.
    Logic()->SetData("chest_late.prefab", "", {Rd("resource_diamond", 4)}, false);
    EXPECT_EQ(CountCalls("UpdateChestModel:chest_late.prefab"), 0);
    // Opened by its id with no new chest, so what it shows must be the data kept above.
    fm().Open(ID);
    ASSERT_TRUE(StepUntil([&] { return StateOf(ID) == FS::Ready; }));
    EXPECT_EQ(CountCalls("UpdateChestModel:chest_late.prefab"), 1);
    EXPECT_EQ(ShownCards()[0]->CurRedeemer()->ID, "resource_diamond");
}

// The same frame serves both shows. If the first callback were kept after its run, closing the
// second show would call it again and first would be 2.
TEST_F(ChestShowTest, CloseCallbacksRunOnceAndAreCleared) {
    int first = 0, second = 0;
    Open({Rd("resource_gold", 1)}, BOX, "", false, [&] { ++first; });
    ToDisplay();
    FlipAllToResult();
    FinishAndClear();
    ASSERT_TRUE(StepUntil([&] { return StateOf(ID) == FS::Hide; }));
    Open({Rd("resource_gold", 1)}, BOX, "", false, [&] { ++second; });
    ToDisplay();
    FlipAllToResult();
    FinishAndClear();
    ASSERT_TRUE(StepUntil([&] { return StateOf(ID) == FS::Hide; }));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST_F(ChestShowTest, SevenRewardsShowFiveCardsAndAddNoCurrency) {
    RedeemerDataList seven;
    for (int i = 0; i < 7; ++i)
        seven.push_back(Rd(i % 2 == 0 ? "resource_gold" : "resource_diamond", 10 + i));
    Open(seven);
    // The full list is kept and only the cards are capped: seven rewards, five cards.
    ASSERT_EQ(Logic()->RewardList().size(), 7u);
    EXPECT_EQ(ShownCards().size(), 5u);
    ToDisplay();
    FlipAllToResult();
    // The display ends after five reports. Waiting for one per reward would never finish, since
    // two rewards have no card to flip.
    EXPECT_EQ(Logic()->FlipFinishCount(), 5);
    Click("bottom_btns/finish");
    ASSERT_TRUE(StepTo(State::State_RewardTransitionOut));
    // Five flights for the five cards; neither they nor the two without a card add to the balances.
    EXPECT_EQ(flights->flights.size(), 5u);
    flights->LandAll();
    EXPECT_TRUE(inventory->added.empty());
    ASSERT_TRUE(StepUntil([&] { return StateOf(ID) == FS::Hide; }));
}

TEST_F(ChestShowTest, ABoxWithoutAModelGoesStraightToTheDisplay) {
    for (const char* box : {"box_unknown", "box_plain"}) {
        th().ClearLines();
        Open({Rd("resource_gold", 3)}, box);
        EXPECT_TRUE(HasError(std::string("no chest model for box:") + box)) << box;
        // With no chest to drop or press, the first two states are passed over within the open.
        EXPECT_EQ(Cur(), State::State_DisplayReward) << box;
        EXPECT_EQ(CountCalls("UpdateChestModel:"), 0) << box;
        // The usual walk to the display is left out because the show is already there.
        FlipAllToResult();
        FinishAndClear();
        ASSERT_TRUE(StepUntil([&] { return StateOf(ID) == FS::Hide; })) << box;
    }
}

// No step runs between the two taps, so the second arrives while the first is still leaving the
// result. It must not start another move or a second clear-out.
TEST_F(ChestShowTest, TwoFinishTapsInOneFrameMoveOnce) {
    Open({Rd("resource_gold", 3)});
    ToDisplay();
    FlipAllToResult();
    Click("bottom_btns/finish");
    Click("bottom_btns/finish");
    ASSERT_TRUE(StepTo(State::State_RewardTransitionOut));
    flights->LandAll();
    ASSERT_TRUE(StepUntil([&] { return StateOf(ID) == FS::Hide; }));
    EXPECT_TRUE(inventory->added.empty());
    // The show has come back to its first state once, ready for the next chest.
    EXPECT_EQ(Cur(), State::State_ShowChest);
}

TEST_F(ChestShowTest, TryCarStartsTheTutorialMatchAndRetriesAFailure) {
    // With nothing finished the show takes the first-time path, which needs the car loaded early
    // and offers to try it.
    tutorial->finished.clear();
    Open({Rd("car_a", 1)});
    Emit(AE::CHEST_DROP_DOWN_FINISHED);
    // The first-time car loads before the press area shows, without the tutorial event.
    EXPECT_EQ(CountCalls("PreloadCar:paint_a,skin_a,av_1"), 1);
    EXPECT_FALSE(Shown("chest_area"));
    ASSERT_TRUE(showroom->preload);
    // Stands for the end of the car's loading. The press area appears within this call.
    showroom->preload();
    EXPECT_TRUE(Shown("chest_area"));
    EXPECT_EQ(tutorial->Count("chest_drop_down_finished"), 0);
    PressChest();
    ASSERT_TRUE(StepTo(State::State_OpenChest));
    Emit(AE::CHEST_OPENED_EVENT);
    // A car leaves the display at once, so the opened event leads straight to the result.
    ASSERT_EQ(Cur(), State::State_DisplayRewardFinished);
    EXPECT_TRUE(Shown("bottom_btns/try_car"));
    EXPECT_FALSE(Shown("bottom_btns/finish"));

    router->sent.clear();
    Click("bottom_btns/try_car");
    // The tutorial flag and the step are set by the tap itself, before the server has answered.
    EXPECT_TRUE(tutorial->IsInTutorial);
    EXPECT_EQ(tutorial->steps, (std::vector<std::string>{"knight_claimed"}));
    ASSERT_EQ(router->Paths(), (std::vector<std::string>{"/fte/start_tutorial"}));
    // The second argument is the result code; one other than 0 counts as a failure and brings up
    // the retry dialog.
    router->Answer(0, 5);
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0]->Title, Loc("ID_COMMON_NETWORK_ERROR_TITLE"));
    EXPECT_EQ(ui.dialogs[0]->Content, seams::LocFormatString("ID_COMMON_NETWORK_ERROR_TEXT_FORMAT", 10001));
    ASSERT_TRUE(ui.dialogs[0]->ConfirmButtonData);
    EXPECT_EQ(ui.dialogs[0]->ConfirmButtonData->ButtonText, Loc("ID_COMMON_RETRY"));
    // Each retry sends the request again and each failure opens a new dialog. Request 0 failed
    // above, so retry 1 answers request 1 and retry 2 answers request 2, which makes three
    // dialogs.
    for (int retry = 1; retry <= 2; ++retry) {
        ui.dialogs.back()->ConfirmButtonData->ButtonCallback();
        ASSERT_EQ(router->sent.size(), static_cast<std::size_t>(retry + 1));
        router->Answer(static_cast<std::size_t>(retry), 5);
    }
    EXPECT_EQ(ui.dialogs.size(), 3u);
    router->Answer(0, 0);
}

TEST_F(ChestShowTest, ClaimsAnsweredWhileTheLayerIsBusyAreEachShownInOrderWithTheirCallbacks) {
    // Two claim answers arrive while another screen's open holds the layer, before the show exists; then
    // a third while the reused show is hidden and the layer busy again.
    struct Ask {
        std::int32_t gold;
        bool layerBusy;
    };
    int closed = 0;
    auto ask = [&](const Ask& a) {
        // Opening another frame on the same layer keeps that layer busy. Asks 1 and 3 use
        // different frames, so the third really starts an open of its own.
        if (a.layerBusy) fm().Open(Info(a.gold == 1 ? "ui_other" : "ui_garage", "ui_panel"));
        OpenChestFrameLogic::SetChest(
            BOX, "", {Rd("resource_gold", a.gold)}, [&] { ++closed; }, false, false);
    };
    th().ClearLines();
    // The second ask opens nothing itself, but the layer is still held by the frame opened for the
    // first, as no step has run in between.
    ask({1, true});
    ask({2, false});
    // Opening a frame on a busy layer would log this warning and lose the chest, so its absence
    // shows that the show waited.
    EXPECT_FALSE(HasWarning("Opening,u should not open another frame."));
    for (const std::int32_t gold : {1, 2}) {
        SCOPED_TRACE(gold);
        // Both parts are needed: the frame stays Ready between the two shows, so the state tells
        // when the next one has begun.
        ASSERT_TRUE(StepUntil([&] { return StateOf(ID) == FS::Ready && Cur() == State::State_ShowChest; }));
        ASSERT_EQ(ShownCards().size(), 1u);
        EXPECT_EQ(ShownCards()[0]->CurRedeemer()->Quantity, gold);
        ToDisplay();
        FlipAllToResult();
        FinishAndClear();
    }
    ASSERT_TRUE(StepUntil([&] { return StateOf(ID) == FS::Hide; }));
    // The callbacks are collected while shows follow one another and both run once the last has
    // closed.
    EXPECT_EQ(closed, 2);
    // The layer has to be free first, so that the open inside the next ask is the only thing
    // keeping it busy.
    ASSERT_TRUE(StepUntil([&] { return !fm().HasOpeningFrame(fm().GetGUIFrameLayer("ui_panel")); }));
    ask({3, true});
    ASSERT_TRUE(StepUntil([&] { return StateOf(ID) == FS::Ready; }));
    EXPECT_EQ(ShownCards()[0]->CurRedeemer()->Quantity, 3);
    EXPECT_FALSE(HasWarning("Opening,u should not open another frame."));
}

TEST_F(ChestShowTest, SetChestReusesTheFrameAndKeepsTheBackFlag) {
    Open({Rd("resource_gold", 3)}, BOX, "", false, nullptr, true);
    orn::GUIFrame* f = fm().GetFrame(ID);
    ASSERT_NE(f, nullptr);
    // This closed type hides the frame instead of destroying it, which is why the same frame and
    // logic are found again below.
    EXPECT_EQ(f->FrameInfo()->ClosedType, orn::GUIFrameClosedType::Deactive);
    EXPECT_EQ(f->FrameInfo()->Layer, fm().GetGUIFrameLayer("ui_panel"));
    EXPECT_TRUE(f->FrameInfo()->BackwardForbidden);
    OpenChestFrameLogic* logic = Logic();
    ToDisplay();
    FlipAllToResult();
    FinishAndClear();
    ASSERT_TRUE(StepUntil([&] { return StateOf(ID) == FS::Hide; }));
    Open({Rd("resource_diamond", 3)}, BOX, "", false, nullptr, false);
    EXPECT_EQ(fm().GetFrame(ID), f);
    EXPECT_EQ(Logic(), logic);
    // The flag is set anew for each show. One left over from the first would still block going
    // back here.
    EXPECT_FALSE(f->FrameInfo()->BackwardForbidden);
    EXPECT_EQ(ShownCards()[0]->CurRedeemer()->ID, "resource_diamond");
}

TEST_F(ChestShowTest, EventsAndAnswersAfterTheFrameIsGoneDoNothing) {
    tutorial->finished.clear();
    Open({Rd("car_a", 1)});
    Emit(AE::CHEST_DROP_DOWN_FINISHED);
    ASSERT_TRUE(showroom->preload);
    // A copy of the loading callback, run later as an answer that arrives after the show is gone.
    std::function<void()> late = showroom->preload;
    fm().Destroy(ID);
    // The frame does not vanish within the destroy call, so the test steps until the manager no
    // longer knows it.
    ASSERT_TRUE(StepUntil([&] { return fm().GetFrame(ID) == nullptr; }));
    const std::size_t before = calls.size();
    // A listener that was not removed along with the frame would run on a destroyed logic object.
    // An unchanged call log shows that none reacted.
    for (std::string_view e :
         {AE::CHEST_DROP_DOWN_FINISHED, AE::CHEST_OPENED_EVENT, AE::CHEST_BUTTON_TRANSITION_OUT_FINISHED,
          AE::CHEST_BUTTONS_TRANSITION_IN_END, AE::TANK_BIRTH_LAND})
        Emit(e);
    late();
    EXPECT_EQ(calls.size(), before);
    EXPECT_EQ(tutorial->Count("chest_back_btn_ready"), 0);
}

TEST_F(ChestShowTest, BuyingOrTradingAgainShowsTheNextChestWithoutClosing) {
    // The price button goes through the real store, honor and chest classes, with only the
    // server's answers made up. They are registered here because this test depends on them.
    gm().AddModel(std::make_unique<UserEconomyModel>());
    gm().AddController(std::make_unique<EconomyController>());
    auto* storeModel = gm().AddModel(std::make_unique<StoreModel>());
    auto* goods = gm().AddModel(std::make_unique<StoreGoodsModel>());
    auto* honor = gm().AddModel(std::make_unique<HonorChestModel>());
    gm().AddController(std::make_unique<ChestController>());
    gm().AddController(std::make_unique<StoreController>());
    gm().AddController(std::make_unique<HonorChestController>());
    // The shop's side of the purchase: item_box costs 500 gold and points to the goods g_box,
    // which the list below fills with one chest.
    proto::StoreConf conf;
    proto::StoreConfPage* page = conf.add_pages();
    page->set_name("boxes");
    page->set_enabled(true);
    proto::StoreConfItem* item = page->add_items();
    item->set_id("item_box");
    item->set_goodsid("g_box");
    item->set_pricetype("redeemer");
    proto::Redeemer* price = item->add_priceredeemer();
    price->set_id("resource_gold");
    price->set_quantity(500);
    storeModel->Rebuild(conf);
    proto::StoreGoodsList list;
    proto::StoreGoods* g = list.add_list();
    g->set_id("g_box");
    proto::Redeemer* box = g->add_redeemers();
    box->set_id(BOX);
    box->set_quantity(1);
    goods->Rebuild(list);
    proto::HonorChestConf offers;
    proto::HonorChestTradeItem* offer = offers.add_items();
    offer->set_boxid(BOX);
    // An honor trade has no item id. The offer is found by its chest, and its amount appears on
    // the button as 40 trophies.
    offer->set_requireamount(40);
    honor->Rebuild(offers);
    // 300 gold is less than the price of 500, so the first purchase must be refused; 50 trophies
    // are enough for the trade at 40.
    inventory->UpdateInventory({Rd("resource_gold", 300), Rd("resource_trophy", 50)});
    // Builds the part both answers share: one opened box that gave some gold. The chest classes
    // turn it into the next show.
    auto base = [](std::int32_t gold) {
        proto::BaseUserProperty b;
        proto::RedeemerTradeResult* t = b.add_trades();
        t->set_source("open_box");
        proto::Redeemer* r = t->add_redeemresult();
        r->set_id("resource_gold");
        r->set_quantity(gold);
        return b;
    };

    struct Case {
        const char* name;
        std::string item;
        bool honor;
        std::string path;
        std::string priceId;
        std::int32_t priceQ;
    };
    const Case cases[] = {{"bought", "item_box", false, StoreController::BUY_PATH, "resource_gold", 500},
                          {"honor", "", true, HonorChestController::TRADE_PATH, "resource_trophy", 40}};
    for (const Case& c : cases) {
        int closed = 0;
        router->sent.clear();
        Open({Rd("resource_gold", 11)}, BOX, c.item, c.honor, [&] { ++closed; });
        ToDisplay();
        FlipAllToResult();
        ASSERT_TRUE(Shown("bottom_btns/price_button")) << c.name;
        auto* button = ui::FindComp<PriceButton>(Root(), "bottom_btns/price_button");
        ASSERT_TRUE(button->price()) << c.name;
        EXPECT_EQ(button->price()->ID, c.priceId) << c.name;
        EXPECT_EQ(button->price()->Quantity, c.priceQ) << c.name;
        // The trade can be paid from the start, so only the purchase goes through the refusal.
        if (!c.honor) {
            // Too little gold: the buy-gold dialog, nothing sent; then enough.
            button->clickCallback();
            EXPECT_TRUE(router->sent.empty()) << c.name;
            ASSERT_EQ(ui.dialogs.size(), 1u) << c.name;
            inventory->UpdateInventory({Rd("resource_gold", 5000)});
        }
        button->clickCallback();
        button->clickCallback(); // a second tap while the first is on its way
        // One request for two taps: a second one would pay twice.
        ASSERT_EQ(router->sent.size(), 1u) << c.name;
        EXPECT_EQ(router->sent[0]->Uri.find(c.path) != std::string::npos, true) << router->sent[0]->Uri;
        // Each request expects its own answer type, but both carry the same base, so the checks
        // that follow hold for either.
        if (c.honor) {
            proto::TradeHonorChestRes res;
            *res.mutable_base() = base(33);
            router->Answer(0, 0, &res);
        } else {
            proto::StoreBuyRes res;
            *res.mutable_base() = base(33);
            res.mutable_userlog()->set_itemid("item_box");
            res.mutable_userlog()->set_goodsid("g_box");
            router->Answer(0, 0, &res);
        }
        // The bought chest waits; the show leaves its result and clears out; the next one starts at once.
        EXPECT_TRUE(Logic()->HasWaitingChest()) << c.name;
        ASSERT_TRUE(StepTo(State::State_RewardTransitionOut)) << c.name;
        flights->LandAll();
        ASSERT_TRUE(StepTo(State::State_ShowChest)) << c.name;
        EXPECT_EQ(StateOf(ID), FS::Ready) << c.name;
        // The first show is over, yet its callback waits because another show follows in the same
        // frame.
        EXPECT_EQ(closed, 0) << c.name;
        ASSERT_EQ(ShownCards().size(), 1u) << c.name;
        // The first show held 11 gold and the answer 33, so 33 proves that the new chest is the
        // one on screen.
        EXPECT_EQ(ShownCards()[0]->CurRedeemer()->Quantity, 33) << c.name;
        // The item id goes along to the next show, so its result can offer the same purchase
        // again; for the trade it stays empty.
        EXPECT_EQ(Logic()->PurchaseChestID(), c.item) << c.name;
        ToDisplay();
        FlipAllToResult();
        FinishAndClear();
        ASSERT_TRUE(StepUntil([&] { return StateOf(ID) == FS::Hide; })) << c.name;
        // One callback for two shows: it was handed over with the first chest and runs when the
        // frame finally closes.
        EXPECT_EQ(closed, 1) << c.name;
        ui.dialogs.clear();
    }
}

} // namespace
} // namespace skarn::test
