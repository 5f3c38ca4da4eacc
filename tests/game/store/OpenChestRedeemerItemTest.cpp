// The chest show's reward cards: rarity, face, flip and its shared sound cues, effects, blueprint progress
// and the single flip report.
#include <gtest/gtest.h>

#include "framework/ui/actors/GUIActor.h"
#include "framework/ui/actors/GUIActorMgr.h"
#include "framework/ui/widget/OrnProgressBars.h"
#include "game/battle/flow/BattleHelper.h"
#include "platform/engine/render/Material.h"
#include "tests/game/store/ChestShowFixture.h"

namespace skarn::test {
namespace {

// Adds card helpers to the show fixture. The cards come from a show that has been opened and run
// to its display, so the show has already given them their data and callbacks before a test
// touches them.
class CardTest : public ChestShowTest {
protected:
    // The cards of a show at its display, face down.
    std::vector<OpenChestRedeemerItem*> Deal(RedeemerDataList rewards) {
        // The order matters: the cards are collected after the show has reached its display. The
        // pointers belong to the show, and its card objects are used again by later shows, so a
        // test may keep them across a close and a new open.
        Open(std::move(rewards));
        ToDisplay();
        return ShownCards();
    }
    // Sets the stock the player holds. A show does not add to it, so for a blueprint test this has
    // to be the count after the win.
    void Hold(const std::string& id, std::int32_t q) { inventory->UpdateInventory({Rd(id, q)}); }
    static eng::SceneObject* Part(OpenChestRedeemerItem* card, const char* path) {
        return ui::FindObj(card->sceneObject(), std::string("container/") + path);
    }
    // A part that is not found counts as not shown, so a false answer does not prove that the path
    // exists.
    static bool PartShown(OpenChestRedeemerItem* card, const char* path) {
        eng::SceneObject* o = Part(card, path);
        return o != nullptr && o->activeSelf();
    }
};

TEST_F(CardTest, RarityComesFromTheRewardKind) {
    const auto cards =
        Deal({Rd("resource_diamond", 1), Rd("resource_gold", 1), Rd("car_a_bp", 1), Rd("car_b_bp", 1)});
    ASSERT_EQ(cards.size(), 4u);
    // The two blueprints differ on purpose: car_a_bp is rare and car_b_bp is epic, so being a
    // blueprint does not settle the rarity by itself.
    const std::pair<const char*, int> expected[] = {{"epic", 3}, {"com", 1}, {"rare", 2}, {"epic", 3}};
    for (std::size_t i = 0; i < cards.size(); ++i) {
        EXPECT_EQ(cards[i]->RarityId(), expected[i].first) << i;
        EXPECT_EQ(cards[i]->GetRarityLevel(), expected[i].second) << i;
    }
    // The face: the rarity's sliced background, the reward's large icon (a blueprint shows its car's).
    auto* bg = ui::FindComp<orn::OrnImage>(cards[0]->sceneObject(), "container/card_bg");
    EXPECT_EQ(bg->AssetName(), "card_bg_epic");
    EXPECT_EQ(bg->AssetBorder(), OpenChestRedeemerItem::CARD_BG_BORDER);
    EXPECT_EQ(ui::FindComp<orn::OrnImage>(cards[1]->sceneObject(), "container/icon")->AssetName(),
              "resource_gold_l");
    EXPECT_EQ(ui::FindComp<orn::OrnImage>(cards[2]->sceneObject(), "container/icon")->AssetName(), "car_a_l");
    EXPECT_EQ(ui::FindComp<orn::OrnImage>(cards[2]->sceneObject(), "container/icon_bg")->AssetName(),
              "card_icon_bg_blueprint");
    // Face down: the back shows, the amount is hidden until the flip.
    EXPECT_TRUE(PartShown(cards[1], "card_back"));
    EXPECT_FALSE(PartShown(cards[1], "count"));
    // The flip and the change of face are separate steps. Calling both by hand lets the front be
    // checked at once, without waiting for the clip.
    cards[1]->FlipCard(true);
    cards[1]->ChangeToFrontCardView();
    EXPECT_FALSE(PartShown(cards[1], "card_back"));
    EXPECT_TRUE(PartShown(cards[1], "count"));
    EXPECT_EQ(ui::FindComp<eng::Text>(cards[1]->sceneObject(), "container/count/text")->text(), "1");
}

TEST_F(CardTest, ABlueprintFillsItsBarFromTheOldCountToTheNew) {
    // held is the stock after the win, so oldCount is held less won: 20 - 12 = 8, 25 - 10 = 15 and
    // 7 - 3 = 4. A max of 0 stands for a car with no further step.
    struct Case {
        const char* name;
        const char* bp;
        std::int32_t carLevel; // of car_a; car_b stays locked
        std::int32_t held, won;
        std::int32_t oldCount, max;
        bool lock, upgrade, greyBefore, greyAfter;
        // The new count over max, held at 1: 20 of 30 gives two thirds, 25 of 20 is cut to 1, and
        // a max of 0 gives a full bar instead of a division by zero.
        float finalPercent;
    };
    const Case cases[] = {
        {"a locked car", "car_b_bp", 1, 20, 12, 8, 30, true, false, true, true, 20.0f / 30.0f},
        {"an unlocked car crossing its step", "car_a_bp", 1, 25, 10, 15, 20, false, true, true, false, 1.0f},
        {"a car at its top level", "car_a_bp", 2, 7, 3, 4, 0, false, false, false, false, 1.0f},
    };
    for (const Case& c : cases) {
        // The third row adds car_a again at level 2. Its expected max of 0 depends on that level
        // taking the place of level 1.
        garage->AddCarToGarage(Car("car_a", c.carLevel));
        Hold(c.bp, c.held);
        const auto cards = Deal({Rd(c.bp, c.won)});
        ASSERT_EQ(cards.size(), 1u) << c.name;
        OpenChestRedeemerItem* card = cards[0];
        // The clip's calls are made by hand here, one at a time.
        card->itemAnimator.Get()->SetEnabled(false);
        EXPECT_EQ(card->OldCount(), c.oldCount) << c.name;
        EXPECT_EQ(card->NewCount(), c.held) << c.name;
        EXPECT_EQ(card->MaxCount(), c.max) << c.name;

        card->FlipCard(true);
        card->ChangeToFrontCardView();
        card->ShowProgressBarWithOldValue();
        auto* bar = ui::FindComp<orn::BlueProgressBar>(card->sceneObject(), "container/progress_bar");
        EXPECT_TRUE(bar->sceneObject()->activeSelf()) << c.name;
        // The bar starts from the count before the win. Starting at the new count would leave
        // nothing to animate.
        EXPECT_EQ(bar->curValue, c.oldCount) << c.name;
        EXPECT_EQ(PartShown(card, "lock"), c.lock) << c.name;
        EXPECT_EQ(PartShown(card, "upgrade"), c.upgrade) << c.name;
        // A material on the icon means it is drawn grey, and null means its normal look. The car
        // that crosses its step goes from grey to normal while the bar fills; the locked one stays
        // grey.
        EXPECT_EQ(card->LockIconMaterial() != nullptr, c.greyBefore) << c.name;

        int reported = 0;
        // The show's own callback is kept and called from the counter. Without it the show would
        // not learn of the flip and would stay in its display.
        const std::function<void()> show = card->CardFlipAnimFinishCallback;
        card->CardFlipAnimFinishCallback = [&] {
            ++reported;
            show();
        };
        // Only starts the fill. The report has to wait until later steps have moved the bar to its
        // end, so the count is still 0 right after this call.
        card->PlayProgressAnim();
        EXPECT_EQ(reported, 0) << c.name << ": reported before the bar filled";
        ASSERT_TRUE(StepUntil([&] { return reported == 1; })) << c.name;
        EXPECT_EQ(bar->curValue, c.held) << c.name;
        EXPECT_FLOAT_EQ(bar->percent, c.finalPercent) << c.name;
        EXPECT_EQ(card->LockIconMaterial() != nullptr, c.greyAfter) << c.name;
        // Both icons carry the same material, or both carry none.
        EXPECT_EQ(card->UpgradeIconMaterial(), card->LockIconMaterial()) << c.name;
        // This show has a single card, so its one report is enough to end the display.
        ASSERT_TRUE(StepTo(OpenChestFrameLogic::FrameState::State_DisplayRewardFinished)) << c.name;
        // The next case gets this card again, so the show's callback and the animator are restored
        // before the clear-out. The callback set above also refers to locals of this loop pass.
        card->CardFlipAnimFinishCallback = show;
        card->itemAnimator.Get()->SetEnabled(true);
        FinishAndClear();
        ASSERT_TRUE(StepUntil([&] { return StateOf(ID) == FS::Hide; })) << c.name;
    }
}

TEST_F(CardTest, AFlipHappensOnceAndIsReportedOnce) {
    const auto cards = Deal({Rd("resource_gold", 5), Rd("resource_gold", 6)});
    OpenChestRedeemerItem* card = cards[0];
    // The animator has already logged calls from the fly-in. Clearing them leaves just what the
    // taps below cause.
    card->itemAnimator.Get()->ClearCalls();
    int started = 0, finished = 0;
    // Both callbacks replace the show's own, so the show hears nothing of these flips and stays in
    // its display.
    card->CardFlipCallback = [&] { ++started; };
    card->CardFlipAnimFinishCallback = [&] { ++finished; };
    // A report before the flip counts for nothing.
    card->OnFlipAnimFinished();
    EXPECT_EQ(finished, 0);
    auto* button = ui::FindComp<eng::Button>(card->sceneObject(), "container");
    button->onClick.Invoke();
    button->onClick.Invoke();
    EXPECT_EQ(started, 1);
    int flips = 0;
    // Each comparison adds 1 or 0, so the sum is the number of flip triggers sent. Two taps must
    // give one.
    for (const auto& call : card->itemAnimator.Get()->calls())
        flips += call == "SetTrigger:flip";
    EXPECT_EQ(flips, 1);
    // Both clip reports arrive: one counts.
    card->PlayProgressAnim();
    card->OnFlipAnimFinished();
    EXPECT_EQ(finished, 1);
    // A new reward starts a new count.
    card->SetData(Rd("resource_diamond", 1));
    EXPECT_FALSE(card->IsFlipped());
    card->FlipCard(true);
    card->OnFlipAnimFinished();
    EXPECT_EQ(finished, 2);
}

TEST_F(CardTest, TheIdleEffectIsReplacedAndEachGlowTintsItsOwnMaterial) {
    const auto cards = Deal({Rd("resource_gold", 5), Rd("resource_diamond", 6)});
    orn::GUIActorMgr* mgr = orn::GUIActorMgr::Current();
    ASSERT_NE(mgr, nullptr);
    orn::GUIActor* first = cards[0]->IdleFx();
    ASSERT_NE(first, nullptr);
    // The id is copied because the actor is dropped once the card gets new data; first must not be
    // used after that.
    const std::string firstId = first->ID();
    EXPECT_FALSE(first->Active());
    cards[0]->SetData(Rd("resource_diamond", 2));
    ASSERT_NE(cards[0]->IdleFx(), nullptr);
    EXPECT_NE(cards[0]->IdleFx()->ID(), firstId);
    // The old actor is looked up after a step, which gives the manager time to remove it.
    th().Step();
    EXPECT_EQ(mgr->GetActor(firstId), nullptr);
    EXPECT_NE(mgr->GetActor(cards[0]->IdleFx()->ID()), nullptr);

    // Back to gold, so that the two cards differ in rarity and must show different tints.
    cards[0]->SetData(Rd("resource_gold", 2));
    for (OpenChestRedeemerItem* c : cards) {
        c->FlipCard(true);
        c->ChangeToFrontCardView();
        EXPECT_TRUE(c->IdleFx()->Active());
    }
    ASSERT_NE(cards[0]->GlowMaterial(), nullptr);
    ASSERT_NE(cards[1]->GlowMaterial(), nullptr);
    // With one shared material the second card's tint would also recolour the first.
    EXPECT_NE(cards[0]->GlowMaterial(), cards[1]->GlowMaterial());
    EXPECT_EQ(cards[0]->GlowMaterial()->GetColor(OpenChestRedeemerItem::TINT_COLOR),
              BattleHelper::ConvertColorString("0000FFFF"));
    EXPECT_EQ(cards[1]->GlowMaterial()->GetColor(OpenChestRedeemerItem::TINT_COLOR),
              BattleHelper::ConvertColorString("00FF00FF"));
    // The flash shows only where the rarity enables it.
    EXPECT_FALSE(PartShown(cards[0], "flash"));
    EXPECT_TRUE(PartShown(cards[1], "flash"));
}

TEST_F(CardTest, FlipCuesAreCachedPerRarityAndABrokenOneFlipsSilently) {
    ASSERT_TRUE(StartSounds());
    auto cards = Deal({Rd("resource_gold", 1), Rd("resource_gold", 2), Rd("resource_diamond", 3)});
    cards[0]->FlipCard(false);
    EXPECT_EQ(GlobalSoundClips::Plays("flip_com.ogg"), 1u);
    // The row changes: the cue parsed first stays for every card of that rarity.
    TableBlobWriter q = TableBlobWriter::fromSchema("rarity");
    // This text cannot be parsed, so a second play of flip_com.ogg can only come from the cue kept
    // since the first flip.
    q.row({{"id", Str("com")}, {"level", Num(1)}, {"afx_config", Str("{not json")}});
    // No epic card has been flipped yet, so this row is the one that gets read. It is valid JSON
    // but names no clip.
    q.row({{"id", Str("epic")}, {"level", Num(3)}, {"afx_config", Str(R"({"volume":1})")}});
    ResetTable<rarity>(q);
    // Old log lines are dropped so that the error found below belongs to the epic flip.
    th().ClearLines();
    cards[1]->FlipCard(false);
    EXPECT_EQ(GlobalSoundClips::Plays("flip_com.ogg"), 2u);
    // A cue naming no clip: the error, no sound, the card still flips and reports.
    int started = 0;
    cards[2]->CardFlipCallback = [&] { ++started; };
    cards[2]->FlipCard(false);
    EXPECT_TRUE(HasError(OpenChestRedeemerItem::SOUND_NULL_LOG));
    EXPECT_EQ(GlobalSoundClips::Plays("flip_epic.ogg"), 0u);
    EXPECT_TRUE(cards[2]->IsFlipped());
    EXPECT_EQ(started, 1);
}

TEST_F(CardTest, TheClearOutPlaysEachCardsLeavingEffect) {
    const auto cards = Deal({Rd("resource_gold", 5), Rd("resource_diamond", 6)});
    FlipAllToResult();
    orn::GUIActorMgr* mgr = orn::GUIActorMgr::Current();
    // Taken after the flips, so the idle effects are already counted and the rise of two is one
    // leaving effect for each card.
    const std::size_t before = mgr->ActorCount();
    Click("bottom_btns/finish");
    ASSERT_TRUE(StepTo(OpenChestFrameLogic::FrameState::State_RewardTransitionOut));
    EXPECT_EQ(mgr->ActorCount(), before + 2);
    for (OpenChestRedeemerItem* c : cards) {
        EXPECT_FALSE(c->IdleFx()->Active());
        EXPECT_FALSE(c->cardBtn.Get()->interactable());
    }
    // The clear-out waits for its flights; landing them lets the frame hide.
    flights->LandAll();
    ASSERT_TRUE(StepUntil([&] { return StateOf(ID) == FS::Hide; }));
    // A card shown again starts in its idle clip, tappable once that clip starts.
    Open({Rd("resource_gold", 1)});
    ToDisplay();
    // cards[0] was taken from the first show. It is valid here because the frame and its cards are
    // kept while hidden.
    ASSERT_TRUE(StepUntil([&] { return cards[0]->cardBtn.Get()->interactable(); }));
    EXPECT_EQ(cards[0]->itemAnimator.Get()->currentStateName(), "idle");
}

} // namespace
} // namespace skarn::test
