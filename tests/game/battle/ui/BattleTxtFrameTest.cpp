// The battle text frame: the feed's pool and queue timings, kill and goal notices, the hide-end rule, the
// upper title, the game-mode block and its picture.
#include <gtest/gtest.h>

#include <any>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEvents.h"
#include "framework/ui/text/TextHelpers.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/ui/BattleTxtFrameLogic.h"
#include "platform/engine/assets/Assets.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Texture2D.h"
#include "tests/game/battle/ui/BattleHudKit.h"

namespace skarn::test {
namespace {

using Cat = BattleTxtInfoItem::Cat;

// Serves the picture "mode_a.png" from the bundle "img".
class PictureSource : public eng::AssetSource {
public:
    explicit PictureSource(std::string name) : name_(std::move(name)) {}
    bool Knows(std::string_view bundle, std::string_view name) const override {
        return bundle == "img" && name == name_;
    }
    // The answer points at the source's own texture, so the source must stay alive as long as a
    // picture loaded from it is in use.
    eng::AssetAnswer Load(std::string_view, std::string_view) override { return {eng::ASSET_OK, &tex, 2}; }
    eng::Texture2D tex{64, 32};

private:
    std::string name_;
};

class TxtFrameTest : public HudFixture {
protected:
    TxtFrameTest() {
        // Every player's match record, named after its id.
        for (std::int32_t id = 1; id <= 6; ++id) {
            const BattlePlayerData& d = model->GetPlayerDataByActorId(id);
            BattleModel::MatchUserInfo card;
            card.CampIndex = d.campIndex;
            // The nick carries markup on purpose: a text that interpreted it would show a bold
            // name instead of the tags.
            card.Nick = "<b>p" + std::to_string(id) + "</b>";
            card.Pic = "pic" + std::to_string(id) + ".png";
            if (d.camp == model->LocalPlayerCamp())
                model->AddQuickMatchAlliance(card);
            else
                model->AddQuickMatchEnemy(card);
        }
        logic = std::make_shared<BattleTxtFrameLogic>();
        Open(BattleTxtFrameLogic::RES_ID, FOREGROUND_LAYER, logic);
        // TimeUntilHeadChanges adds 0.05 per step, so the frame delta has to stay at this value
        // for its seconds to be right.
        th().SetFrameDelta(0.05);
    }
    // Sources are registered through static calls and not with the fixture, so one left behind
    // would still answer in later tests.
    ~TxtFrameTest() override {
        for (auto id : sources)
            eng::Assets::UnregisterSource(id);
    }
    std::int32_t CampOf(std::int32_t id) { return model->GetPlayerDataByActorId(id).camp; }
    // A player of camp `camp` other than the local one.
    std::int32_t PlayerOf(std::int32_t camp, std::int32_t skip = 0) {
        // Starts at 2 because actor 1 is the local player. The result is 0, which is no player's
        // id, when nobody fits.
        for (std::int32_t id = 2; id <= 6; ++id)
            if (CampOf(id) == camp && id != skip) return id;
        return 0;
    }
    // The active item on screen, or null.
    BattleTxtInfoItem* Head() { return logic->Queue().empty() ? nullptr : logic->Queue().front().get(); }
    // Steps until the head changes; gives the seconds it took.
    double TimeUntilHeadChanges(const BattleTxtInfoItem* from, double limit = 3) {
        // If the head does not change, the result is at least the limit, 3 seconds by default,
        // which is far enough from the expected times to fail their checks.
        double t = 0;
        while (t < limit) {
            th().Step();
            t += 0.05;
            if (Head() != from) return t;
        }
        return t;
    }
    std::shared_ptr<BattleTxtFrameLogic> logic;
    std::vector<eng::AssetSourceId> sources;
};

TEST_F(TxtFrameTest, ThePoolHoldsTwoRoundsOfEachKindInOrder) {
    const std::int32_t c = model->LocalPlayerCamp();
    ASSERT_EQ(logic->Pool().size(), 8u);
    // Camps are numbered 1 and 2, so 3 - c is the other camp: 1 gives 2 and 2 gives 1.
    const std::pair<Cat, std::int32_t> round[] = {
        {Cat::Kill, c}, {Cat::Kill, 3 - c}, {Cat::Goal, c}, {Cat::Goal, 3 - c}};
    // i % 4 walks the same four kinds twice, so items 0 and 4 are both kills of the local camp.
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(logic->Pool()[i]->ItemCat(), round[i % 4].first) << i;
        EXPECT_EQ(logic->Pool()[i]->Camp(), round[i % 4].second) << i;
        EXPECT_FALSE(logic->Pool()[i]->Active()) << "a new item starts hidden";
        EXPECT_EQ(logic->Pool()[i]->Root()->transform()->parent(),
                  Part(BattleTxtFrameLogic::RES_ID, "con_info")->transform());
    }
    // The alliance and enemy templates differ by the camp they report for.
    EXPECT_EQ(logic->Pool()[0]->Root()->name().find("camp_alliance_kill_info_pfb"), 0u);
    EXPECT_EQ(logic->Pool()[1]->Root()->name().find("camp_enemy_kill_info_pfb"), 0u);
    EXPECT_FALSE(Part(BattleTxtFrameLogic::RES_ID, "con_game_mode")->activeSelf());
}

TEST_F(TxtFrameTest, ALoneKillShowsAboutOneSecondWithBothNicksAsWritten) {
    const std::int32_t enemy = PlayerOf(3 - model->LocalPlayerCamp());
    // Queuing and filling in the nicks happen inside the emit, so the checks up to the next step
    // need no frame to pass.
    bus().EmitEvent(BattleTxtKillInfoEvent(1, enemy));
    ASSERT_EQ(logic->Queue().size(), 1u);
    auto* kill = dynamic_cast<BattleTxtKillInfoItem*>(Head());
    ASSERT_NE(kill, nullptr);
    EXPECT_EQ(kill->Camp(), model->LocalPlayerCamp()) << "the killer's side's template";
    EXPECT_EQ(kill->txtKiller.Get()->text(), "<b>p1</b>");
    // Rich text is off, which makes the tags in a nick appear as plain characters.
    EXPECT_FALSE(kill->txtKiller.Get()->supportRichText);
    EXPECT_EQ(kill->txtDead.Get()->text(), "<b>p" + std::to_string(enemy) + "</b>");
    th().Step();
    EXPECT_TRUE(kill->Active()) << "shown at the next run";
    auto* anim = kill->Root()->GetComponent<eng::Animator>();
    // The kill pointer stays valid after the item leaves the queue, because the item goes back to
    // the pool and is not destroyed.
    const double shown = TimeUntilHeadChanges(kill);
    // The tolerance covers two frames of 0.05 seconds and a little rounding, as a change is
    // noticed only at a step.
    EXPECT_NEAR(shown, 1.0, 0.11);
    EXPECT_TRUE(logic->Queue().empty());
    EXPECT_EQ(logic->Pool().size(), 8u) << "back in the pool at once";
    EXPECT_EQ(anim->currentStateName(), BattleTxtInfoItem::HIDE);
    // The item is pooled before its hide clip is over, so it stays active for a moment more. The
    // clip's end event, not the return to the pool, switches it off.
    th().StepFor(0.5);
    EXPECT_FALSE(kill->Active()) << "its hide clip's end deactivated it";
}

TEST_F(TxtFrameTest, QueuedKillsReplaceEachOtherAfterTheShortTime) {
    const std::int32_t enemy = PlayerOf(3 - model->LocalPlayerCamp());
    // All three are queued before any frame runs, so the first two have a successor waiting from
    // the start.
    for (int i = 0; i < 3; ++i)
        bus().EmitEvent(BattleTxtKillInfoEvent(1, enemy));
    // Remembers the items by address, so the later checks can tell which of three equal-looking
    // notices is at the head.
    std::vector<const BattleTxtInfoItem*> items;
    for (const auto& it : logic->Queue())
        items.push_back(it.get());
    ASSERT_EQ(items.size(), 3u);
    th().Step();
    EXPECT_TRUE(items[0]->Active());
    // An item leaves after about 0.7 seconds when another one waits, and after about 1.0 when it
    // is the last. The three together take about 2.4 seconds.
    EXPECT_NEAR(TimeUntilHeadChanges(items[0]), 0.7, 0.11);
    EXPECT_EQ(Head(), items[1]);
    EXPECT_TRUE(items[1]->Active()) << "the next one replaces it in the same frame";
    EXPECT_NEAR(TimeUntilHeadChanges(items[1]), 0.7, 0.11);
    EXPECT_NEAR(TimeUntilHeadChanges(items[2]), 1.0, 0.11);
    EXPECT_TRUE(logic->Queue().empty());
}

TEST_F(TxtFrameTest, FiveKillsOfOneSideMakeThreeItemsThatAllReturn) {
    const std::int32_t enemy = PlayerOf(3 - model->LocalPlayerCamp());
    for (int i = 0; i < 5; ++i)
        bus().EmitEvent(BattleTxtKillInfoEvent(1, enemy));
    // Of the 8 pooled items two are kills of the local camp. Both are used and three more are made
    // for the other notices, so the pool drops to 6 while the queue holds 5.
    EXPECT_EQ(logic->Pool().size(), 6u) << "two idle items of that kind were taken";
    EXPECT_EQ(logic->Queue().size(), 5u);
    // Four items at about 0.7 seconds and the last at about 1.0 need some 3.8 seconds, so 5 are
    // enough to empty the queue.
    th().StepFor(5);
    EXPECT_TRUE(logic->Queue().empty());
    // The extra items are kept and not thrown away: 6 left in the pool plus 5 returned make 11.
    EXPECT_EQ(logic->Pool().size(), 11u);
}

TEST_F(TxtFrameTest, GoalsUseTheScoringSidesTemplateAndNameOwnGoals) {
    const std::int32_t mine = model->LocalPlayerCamp();
    struct Case {
        const char* what;
        std::int32_t goalCamp;
        std::int32_t goaler;
        std::int32_t side;
        const char* text;
    };
    const std::int32_t ally = PlayerOf(mine);
    // The goal's camp is the one whose goal the ball entered, so the scoring side is the other
    // one. An ally who hits the own goal gives the notice to the enemy's side and changes its
    // text.
    const Case cases[] = {
        {"a goal into the enemy's goal", 3 - mine, ally, mine, BattleTxtGoalInfoItem::GOAL},
        {"an own goal", mine, ally, 3 - mine, BattleTxtGoalInfoItem::OWN_GOAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bus().EmitEvent(BattleTxtGoalInfoEvent(c.goalCamp, c.goaler));
        // No frame runs between the two cases, so the first notice is still at the front and the
        // new one has to be read from the back.
        auto* goal = dynamic_cast<BattleTxtGoalInfoItem*>(logic->Queue().back().get());
        ASSERT_NE(goal, nullptr);
        EXPECT_EQ(goal->Camp(), c.side);
        // Compares the localization id, which does not depend on the language or on a loaded text
        // table.
        EXPECT_EQ(goal->txtInfo.Get()->LocalizationID(), std::optional<std::string>(c.text));
        EXPECT_EQ(goal->txtGoaler.Get()->text(), "<b>p" + std::to_string(c.goaler) + "</b>");
    }
}

TEST_F(TxtFrameTest, ANoticeNamingAnUnknownPlayerIsDroppedWithAWarning) {
    // The ids in use are 1 to 6. The first pair has an unknown victim and the second an unknown
    // killer; either one is enough to drop the notice.
    for (auto ids : {std::pair{1, 99}, std::pair{0, 1}}) {
        th().ClearLines();
        bus().EmitEvent(BattleTxtKillInfoEvent(ids.first, ids.second));
        EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "no player for feed:"));
    }
    bus().EmitEvent(BattleTxtGoalInfoEvent(1, 42));
    EXPECT_TRUE(logic->Queue().empty());
    // The full pool shows that a dropped notice does not keep an item it took.
    EXPECT_EQ(logic->Pool().size(), 8u);
}

TEST_F(TxtFrameTest, AHideEndDeactivatesOnlyItsOwnItem) {
    BattleTxtInfoItem* a = logic->Pool()[0].get();
    BattleTxtInfoItem* b = logic->Pool()[1].get();
    a->Show();
    b->Show();
    // The event names its item by the root object. The items listen to the same event, so each has
    // to compare that root with its own before it deactivates; without the comparison b would go
    // too.
    const std::array<std::any, 1> args{std::any(a->Root())};
    orn::AnimationEventDispatcher::Instance().Emit(orn::AnimationEvents::BATTLE_TXT_INFO_HIDE_END, args);
    EXPECT_FALSE(a->Active());
    EXPECT_TRUE(b->Active());
}

TEST_F(TxtFrameTest, TheTitleModeBlockAndDragHintFollowTheirEvents) {
    auto* title = Comp<eng::Animator>(BattleTxtFrameLogic::RES_ID, "con_txt_up_title");
    auto* titleTxt =
        Comp<orn::LocalizationText>(BattleTxtFrameLogic::RES_ID, "con_txt_up_title/img/img/txt_up_title");
    // Clears the triggers recorded while the frame opened.
    Calls(title);
    bus().EmitEvent(BattleTxtUpTitleEvent(true, "ID_TITLE", true));
    EXPECT_EQ(Calls(title), (std::vector<std::string>{"show"}));
    EXPECT_EQ(titleTxt->LocalizationID(), std::optional<std::string>("ID_TITLE"));
    // Sent with a different text, so a hide that also wrote the title would be caught below.
    bus().EmitEvent(BattleTxtUpTitleEvent(false, "other", false));
    EXPECT_EQ(Calls(title), (std::vector<std::string>{"hide"}));
    EXPECT_EQ(titleTxt->LocalizationID(), std::optional<std::string>("ID_TITLE")) << "a hide keeps the text";

    eng::SceneObject* block = Part(BattleTxtFrameLogic::RES_ID, "con_game_mode");
    auto* name = Comp<eng::Text>(BattleTxtFrameLogic::RES_ID,
                                 "con_game_mode/con_game_mode_name/img_game_mode/txt_game_mode_name");
    bus().EmitEvent(GameModeTxtEvent(true, "Ball", "", false, ""));
    EXPECT_TRUE(block->activeSelf());
    EXPECT_EQ(name->text(), "Ball");
    // The hide brings another name, and the block must still hold "Ball" when it is shown again.
    bus().EmitEvent(GameModeTxtEvent(false, "Gem", "Other", false, ""));
    EXPECT_FALSE(block->activeSelf());
    EXPECT_EQ(name->text(), "Ball") << "a hide changes nothing else";

    eng::SceneObject* drag = Part(BattleTxtFrameLogic::RES_ID, "con_drag");
    bus().EmitEvent(DragTxtEvent(true));
    EXPECT_TRUE(drag->activeSelf());
    bus().EmitEvent(DragTxtEvent(false));
    EXPECT_FALSE(drag->activeSelf());
}

TEST_F(TxtFrameTest, TheModePictureIsABorderedSpriteAndAFailureKeepsThePrevious) {
    // The picture needs both steps: a source that can deliver it, and an entry in the resource
    // list that names its bundle. The source's id is kept so that the fixture can unregister it.
    auto src = std::make_shared<PictureSource>("mode_a.png");
    sources.push_back(eng::Assets::RegisterSource(src));
    res().AddAsset("mode_a.png", "img");
    auto* img =
        Comp<eng::Image>(BattleTxtFrameLogic::RES_ID, "con_game_mode/con_game_mode_name/img_game_mode");
    bus().EmitEvent(GameModeTxtEvent(true, "", "", false, "mode_a.png"));
    // The picture loads over several frames, so the sprite is awaited and not checked straight
    // after the event.
    ASSERT_TRUE(th().StepUntil([&] { return img->sprite != nullptr; }, 30));
    const auto sprite = img->sprite;
    // The rect covers the whole 64 by 32 texture that the source serves.
    EXPECT_EQ(sprite->rect().width, 64);
    EXPECT_EQ(sprite->rect().height, 32);
    EXPECT_EQ(sprite->pixelsPerUnit(), 100);
    EXPECT_EQ(sprite->extrude(), 1u);
    EXPECT_EQ(sprite->meshType(), eng::SpriteMeshType::FullRect);
    EXPECT_EQ(sprite->border(), eng::Vector4(80, 0, 20, 0));
    // The frame holds one reference to the picture for as long as it shows it.
    EXPECT_EQ(res().RefCount("mode_a.png"), 1);

    // The first name is listed but its load is made to fail; the other two were not added at all,
    // and one of them also climbs out of its folder. The three must end the same way.
    res().Fail("mode_b.png", 3);
    res().AddAsset("mode_b.png", "img");
    for (const char* bad : {"mode_b.png", "../mode_c.png", "missing.png"}) {
        SCOPED_TRACE(bad);
        // Without this the error of the previous name would satisfy the check for the next one.
        th().ClearLines();
        bus().EmitEvent(GameModeTxtEvent(true, "", "", false, bad));
        th().StepFor(0.3);
        EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "load game mode img failed:"));
        EXPECT_EQ(img->sprite, sprite);
        // A failed load must not release the picture still on screen, or its texture could be
        // unloaded while the image uses it.
        EXPECT_EQ(res().RefCount("mode_a.png"), 1);
    }
    fm().Destroy(BattleTxtFrameLogic::RES_ID);
    th().Step();
    EXPECT_EQ(res().RefCount("mode_a.png"), 0) << "the frame let its picture go";
}

TEST_F(TxtFrameTest, DestroyingTheFrameEndsEveryItemsListener) {
    const std::int32_t enemy = PlayerOf(3 - model->LocalPlayerCamp());
    bus().EmitEvent(BattleTxtKillInfoEvent(1, enemy));
    // Puts the notice on screen, so the frame is destroyed with one item in the queue and seven in
    // the pool.
    th().Step();
    const auto& d = orn::AnimationEventDispatcher::Instance();
    EXPECT_GE(d.ListenerCount(orn::AnimationEvents::BATTLE_TXT_INFO_HIDE_END), 8u);
    fm().Destroy(BattleTxtFrameLogic::RES_ID);
    th().Step();
    // A listener left behind would be called for a destroyed item the next time a hide clip ends.
    EXPECT_EQ(d.ListenerCount(orn::AnimationEvents::BATTLE_TXT_INFO_HIDE_END), 0u);
    EXPECT_TRUE(logic->Queue().empty());
    EXPECT_TRUE(logic->Pool().empty());
    bus().EmitEvent(BattleTxtKillInfoEvent(1, enemy));
    EXPECT_TRUE(logic->Queue().empty()) << "no handler outlives the frame";
}

} // namespace
} // namespace skarn::test
