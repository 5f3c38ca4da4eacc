// The battle info frame on its shipped template over a real scene camera and real tanks, bases and
// summons: which items it builds, when they show, their depth order and anchors, their names, bars, ring,
// marks and pop texts, and what is left once the frame goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "framework/core/scene/Actor.h"
#include "framework/core/scene/GameCamera.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/skills/SkillEvents.h"
#include "game/battle/skills/SkillSummonComp.h"
#include "game/battle/ui/BattleInfoLogic.h"
#include "game/battle/ui/BattlePopInfoTxtItem.h"
#include "game/battle/ui/BattleSceneHPItem.h"
#include "game/render/GameQualityDef.h"
#include "game/render/GlobalRenderMgr.h"
#include "game/render/PerformanceMgr.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "server/content/TableBlobWriter.h"
#include "tests/game/battle/ui/BattleHudKit.h"

namespace skarn::test {
namespace {

// Opens the battle info frame over six real tanks and checks the items it builds from the match
// model. Each item follows its actor through the scene camera, and bus events feed its bars, pop
// texts, cool-down ring and summon items. The tests move tanks to chosen viewport points, step the
// app so the items update, then read the resulting scene objects. Changes made before OpenInfo
// test how items are built; changes made after it test events and the update made in each frame.
// Results that come from that update need a step before the check, while event results can mostly
// be read at once.
constexpr const char* kId = BattleInfoLogic::RES_ID;

class InfoFrameTest : public HudFixture {
protected:
    InfoFrameTest() {
        orn::GameCamera& cam = scene().Camera();
        cam.SetEngineCamera(nullptr);
        // The camera stands DEPTH back from the origin, the same distance that At uses by default.
        cam.SetPosition({0, 0, -DEPTH});
        cam.SetRotation(eng::Quaternion::identity());
        // The tanks are spread from viewport x 0.1 to 0.6 at half height, so all six start inside
        // the view. Ids start at 1, so actor n is tanks[n - 1].
        for (std::int32_t id = 1; id <= 6; ++id)
            tanks.push_back(&AddTank(id, At(0.1f * id, 0.5f)));
        th().Step();
    }
    void TearDown() override {
        // A test may have ended the app already, and then there is no scene to reach.
        if (orn::App::Instance() != nullptr) scene().Camera().SetEngineCamera(nullptr);
        HudFixture::TearDown();
    }
    // The world point at viewport (x, y), `depth` in front of the camera (behind it when negative).
    eng::Vector3 At(float x, float y, float depth = DEPTH) {
        return scene().Camera().ViewportToWorldPoint({x, y, depth});
    }
    // Moves a tank's body (its object follows the body) and its object.
    void Place(std::int32_t actorId, eng::Vector3 p) {
        PlayerComp* t = tanks[static_cast<std::size_t>(actorId - 1)];
        // Both have to be moved: the object follows the body, so moving the object alone would not
        // last. The body uses other axes than the scene, hence the swap of y and z.
        if (auto body = t->body()) body->SetPosition(phxVect3(orn::Vector3Extension::SwapYZ(p)));
        scene().GetActor(static_cast<std::int64_t>(actorId))->Go()->transform()->SetPosition(p);
    }
    BattleInfoLogic& OpenInfo() {
        // The logic is made anew for each opening, and the fixture's share keeps it readable after
        // the frame is destroyed.
        logic = std::make_shared<BattleInfoLogic>();
        Open(kId, SCENE_LAYER, logic);
        return *logic;
    }
    // Gives null when the player has no item, which the tutorial case relies on; elsewhere the
    // actor is expected to have one.
    PlayerCompInfoItem* ItemOf(std::int32_t actorId) {
        for (const auto& i : logic->PlayerItems())
            if (i->PlayerData() != nullptr && i->PlayerData()->actorId == actorId) return i.get();
        return nullptr;
    }
    // Visibility is switched on the child "other" and not on the item's root, so the pop text
    // containers beside it are checked separately.
    static bool Shown(PlayerCompInfoItem* i) {
        eng::Transform* o = i->Root()->transform()->Find("other");
        return o != nullptr && o->sceneObject()->activeSelf();
    }
    static eng::SceneObject* Child(eng::SceneObject* root, const char* path) {
        eng::Transform* t = root != nullptr ? root->transform()->Find(path) : nullptr;
        return t != nullptr ? t->sceneObject() : nullptr;
    }
    // A summon actor `id` cast by `caster` at `p`.
    SkillSummonComp& AddSummon(std::int32_t id, std::int32_t caster, eng::Vector3 p) {
        // The component is attached before the actor joins the scene, and the object is placed
        // before OnResLoaded hands it over. The returned reference belongs to the actor, which the
        // scene owns from then on.
        SkillSummonRespawn r;
        r.ActorId = id;
        r.CasterId = caster;
        auto actor = std::make_unique<orn::Actor>();
        actor->SetID(std::to_string(id));
        actor->SetType(std::string("summon"));
        auto* comp = actor->CompMgr().AddComp(
            std::make_unique<SkillSummonComp>(std::make_shared<SkillSummonRespawnData>(r)));
        eng::SceneObject* go = eng::SceneObject::Create("summon" + std::to_string(id));
        go->transform()->SetPosition(p);
        scene().AddActor(std::move(actor))->OnResLoaded(go, 0);
        return *comp;
    }
    BattleSkillSummonInfoItem* SummonItem(std::int32_t id) {
        for (const auto& i : logic->SummonItems())
            if (i->Id() == id) return i.get();
        return nullptr;
    }

    static constexpr float DEPTH = 10;
    std::vector<PlayerComp*> tanks;
    std::shared_ptr<BattleInfoLogic> logic;
};

TEST_F(InfoFrameTest, ItemsComeFromTheModelWithNamesAndBarsByRelation) {
    OpenInfo();
    ASSERT_EQ(logic->PlayerItems().size(), 6u) << "the local player has one too";
    EXPECT_EQ(logic->BaseItems().size(), 2u) << "the two bases of the layout";
    const eng::Color white = eng::Color::white();
    const eng::Color ally = BattleHelper::ConvertColorString("0x59fdffff");
    const eng::Color enemy = BattleHelper::ConvertColorString("0xff6b6aff");
    using C = BattleSceneHPItem::Category;
    struct Case {
        std::int32_t actor;
        eng::Color name;
        C bar;
        const char* barName;
    };
    // The local player is in camp 1, so actors 1, 2 and 5 cover the three relations: oneself, the
    // same camp and the other camp.
    for (const Case& c :
         {Case{1, white, C::Local, "local_pro_hp"}, Case{2, ally, C::Alliance, "alliance_pro_hp"},
          Case{5, enemy, C::Enemy, "enemy_pro_hp"}}) {
        PlayerCompInfoItem* item = ItemOf(c.actor);
        ASSERT_NE(item, nullptr) << c.actor;
        EXPECT_EQ(item->IsLocalPlayer(), c.actor == 1);
        auto* name = Child(item->Root(), "other/txt_name")->GetComponent<eng::Text>();
        EXPECT_EQ(name->color(), c.name) << c.actor;
        EXPECT_FALSE(name->supportRichText) << "names from other players show as typed";
        EXPECT_EQ(item->HpItem()->GetCategory(), c.bar);
        // Checking all three bars shows that the two for the other relations are off, not just
        // that the right one is on.
        for (const char* bar : {"local_pro_hp", "alliance_pro_hp", "enemy_pro_hp"})
            EXPECT_EQ(Child(item->Root(), (std::string("other/scale_root/") + bar).c_str())->activeSelf(),
                      std::string(bar) == c.barName)
                << c.actor << " " << bar;
        EXPECT_EQ(item->HpItem()->HpText()->text(), "1000");
        EXPECT_FALSE(Child(item->Root(), "other/img_diamond")->activeSelf()) << "not the gem mode";
    }
    // A base item's bar follows its base's camp.
    for (const auto& b : logic->BaseItems())
        EXPECT_EQ(b->HpItem()->GetCategory(), b->Camp() == 1 ? C::Alliance : C::Enemy) << b->Index();

    // In the tutorial the local player has no item.
    model->MapData->config = map_list::GetById("map_tut");
    // Building again replaces the items and does not add to them, so the count goes from 6 to 5.
    logic->InitViewFromModel();
    EXPECT_EQ(logic->PlayerItems().size(), 5u);
    EXPECT_EQ(ItemOf(1), nullptr);
}

// The frame opens when regular play begins: a tank hit or killed during the count-down must not show a
// full bar until its next change, nor after the items are built again.
TEST_F(InfoFrameTest, ItemsBuiltAfterHitsShowTheHitPointsOfNow) {
    // The first argument is the hit points that remain, not the loss: the call with 400 below must
    // show "400" and a fill of 0.4 out of 1000.
    tanks[4]->OnDamage(0, 1);   // actor 5 killed
    tanks[2]->OnDamage(400, 1); // actor 3 hit
    // With a maximum of 0 the ratio 300 / 0 has no usable value; the item has to show "0" and an
    // empty bar.
    tanks[5]->SetMaxHp(0);      // actor 6 with a broken maximum
    tanks[5]->SetHP(300, false);
    th().Step();
    OpenInfo();
    // The second pass builds the items from scratch, which must again read the current hit points
    // and not fall back to full bars.
    for (const bool rebuilt : {false, true}) {
        SCOPED_TRACE(rebuilt ? "built again" : "first build");
        if (rebuilt) logic->InitViewFromModel();
        struct Case {
            std::int32_t actor;
            const char* text;
            float fill;
        };
        for (const Case& c :
             {Case{5, "0", 0.0f}, Case{3, "400", 0.4f}, Case{2, "1000", 1.0f}, Case{6, "0", 0.0f}}) {
            BattleSceneHPItem* hp = ItemOf(c.actor)->HpItem();
            EXPECT_EQ(hp->HpText()->text(), c.text) << c.actor;
            EXPECT_FLOAT_EQ(hp->Front()->fillAmount, c.fill) << c.actor;
            // The back fill starts at the same value as the front; otherwise a new item would show
            // a slide for damage taken long ago.
            EXPECT_FLOAT_EQ(hp->Back()->fillAmount, c.fill) << c.actor;
        }
        // A second of updates gives any slide or late refresh the time to fill the bar wrongly.
        th().StepFor(1);
        EXPECT_FLOAT_EQ(ItemOf(5)->HpItem()->Front()->fillAmount, 0) << "the dead tank's bar stays empty";
    }
    // The bar is full again as soon as Respawn returns, with no step between.
    tanks[4]->Respawn(true, false);
    EXPECT_FLOAT_EQ(ItemOf(5)->HpItem()->Front()->fillAmount, 1);
}

TEST_F(InfoFrameTest, AnItemShowsInsideTheWidenedViewportWhileItsTankLivesAndIsActive) {
    OpenInfo();
    PlayerCompInfoItem* item = ItemOf(2);
    struct Case {
        const char* what;
        eng::Vector3 at;
        bool shown;
    };
    // The view is widened by a tenth on each side, so an item shows from -0.1 to 1.1 in x and y.
    // The points lie 0.01 to either side of a bound. The one behind the camera has central x and
    // y, so only its depth can rule it out.
    const Case cases[] = {
        {"centre", At(0.5f, 0.5f), true},
        {"just inside the margin right", At(1.09f, 0.5f), true},
        {"past the margin right", At(1.11f, 0.5f), false},
        {"just inside the margin left", At(-0.09f, 0.5f), true},
        {"past the margin left", At(-0.11f, 0.5f), false},
        {"past the margin top", At(0.5f, 1.11f), false},
        {"past the margin bottom", At(0.5f, -0.11f), false},
        {"behind the camera", At(0.5f, 0.5f, -DEPTH), false},
    };
    for (const Case& c : cases) {
        Place(2, c.at);
        th().Step();
        EXPECT_EQ(Shown(item), c.shown) << c.what;
    }
    Place(2, At(0.5f, 0.5f));
    // Hit points alone hide and show the item here: the tank stays in place at the centre and its
    // object stays active.
    tanks[1]->SetHP(0, false);
    th().Step();
    EXPECT_FALSE(Shown(item)) << "a dead tank";
    tanks[1]->SetHP(500, false);
    th().Step();
    EXPECT_TRUE(Shown(item));

    // An inactive tank (not spawned) shows nothing and loses its shown pop texts.
    bus().EmitEvent(ActorInfoEvent(2, "-40", eng::Color(1, 0, 0, 1), ActorInfoEvent::Category::Damage));
    th().Step();
    eng::SceneObject* con = Child(item->Root(), "con_dmg_info");
    // Pooled texts remain children while idle, so counting the active ones is the only way to tell
    // how many are on show.
    auto activeTexts = [&] {
        int n = 0;
        for (int i = 0; i < con->transform()->childCount(); ++i)
            n += con->transform()->GetChild(i)->sceneObject()->activeSelf();
        return n;
    };
    EXPECT_EQ(activeTexts(), 1);
    // Switching the object off differs from a death by hit points: it also clears the pop texts
    // already running.
    scene().GetActor(std::int64_t{2})->Go()->SetActive(false);
    th().Step();
    EXPECT_FALSE(Shown(item));
    EXPECT_EQ(activeTexts(), 0);
}

TEST_F(InfoFrameTest, ItemsAreOrderedByTheLastDepthAndAnchoredAboveTheirTank) {
    OpenInfo();
    // Depths 30, 20, 10, 25, 15, 12 for players 1 to 6.
    const float depths[] = {30, 20, 10, 25, 15, 12};
    for (std::int32_t id = 1; id <= 6; ++id)
        Place(id, At(0.1f * id, 0.5f, depths[id - 1]));
    th().Step(2); // one update to learn the depths, one to order by them
    std::vector<std::int32_t> order;
    eng::Transform* con = Part(kId, "con_player_info")->transform();
    // The child order is the drawing order, so the ids are collected by walking the container and
    // matching each child to the item that owns it.
    for (int i = 0; i < con->childCount(); ++i)
        for (const auto& item : logic->PlayerItems())
            if (item->Root()->transform() == con->GetChild(i)) order.push_back(item->PlayerData()->actorId);
    // Sorted by depth this is 10, 12, 15, 20, 25, 30, which belongs to players 3, 6, 5, 2, 4, 1.
    // The farthest comes last.
    EXPECT_EQ(order, (std::vector<std::int32_t>{3, 6, 5, 2, 4, 1})) << "nearest first, farthest drawn last";

    PlayerCompInfoItem* item = ItemOf(4);
    // The anchor is 2.8 units above the tank's position, projected to the screen. Player 4 stands
    // at viewport x 0.4 and depth 25.
    const eng::Vector3 s = scene().Camera().WorldToScreenPoint(At(0.4f, 0.5f, 25) + eng::Vector3{0, 2.8f, 0});
    const eng::Vector3 placed = item->Root()->transform()->position();
    EXPECT_NEAR(placed.x, s.x, 1e-3f);
    EXPECT_NEAR(placed.y, s.y, 1e-3f);
    EXPECT_NEAR(item->ScreenZ, s.z, 1e-3f);
}

TEST_F(InfoFrameTest, PopTextsStartOnePerKindPerFrameInArrivalOrder) {
    OpenInfo();
    PlayerCompInfoItem* item = ItemOf(5);
    eng::SceneObject* con = Child(item->Root(), "con_dmg_info");
    // Nothing is stepped between these events, so all five damages wait in the queue when the
    // counts are checked.
    for (int i = 1; i <= 5; ++i)
        bus().EmitEvent(ActorInfoEvent(5, "-" + std::to_string(i), eng::Color(1, 0, 0, 1),
                                       ActorInfoEvent::Category::Damage));
    bus().EmitEvent(ActorInfoEvent(5, "+shield", eng::Color(0, 0, 0, 0), ActorInfoEvent::Category::Buff));
    bus().EmitEvent(ActorInfoEvent(4, "-9", eng::Color(1, 0, 0, 1), ActorInfoEvent::Category::Damage));
    // Category 7 is not a known kind and must be dropped without touching either queue.
    bus().EmitEvent(
        ActorInfoEvent(5, "odd", eng::Color(1, 0, 0, 1), static_cast<ActorInfoEvent::Category>(7)));
    EXPECT_EQ(item->PopItem()->QueuedDamages(), 5u);
    EXPECT_EQ(item->PopItem()->QueuedBuffs(), 1u) << "another actor's and an unknown kind are ignored";
    std::vector<std::string> started;
    for (int frame = 0; frame < 5; ++frame) {
        // Each step starts one waiting damage while the earlier ones still play, so the number of
        // active texts grows by one a frame.
        th().Step();
        std::vector<std::string> now;
        for (int i = 0; i < con->transform()->childCount(); ++i) {
            eng::SceneObject* c = con->transform()->GetChild(i)->sceneObject();
            if (c->activeSelf()) now.push_back(c->GetComponentInChildren<eng::Text>(true)->text());
        }
        // Records the count and the text of the last active child, for example "3:-3" in the third
        // frame, which proves both the pace and the order of arrival.
        started.push_back(std::to_string(now.size()) + ":" + (now.empty() ? "" : now.back()));
    }
    EXPECT_EQ(started, (std::vector<std::string>{"1:-1", "2:-2", "3:-3", "4:-4", "5:-5"}));
    EXPECT_EQ(item->PopItem()->QueuedBuffs(), 0u) << "the buff text started in the first frame";
    eng::Text* buff = nullptr;
    eng::Transform* buffs = Child(item->Root(), "con_buff_info")->transform();
    for (int i = 0; i < buffs->childCount(); ++i)
        if (buffs->GetChild(i)->sceneObject()->activeSelf())
            buff = buffs->GetChild(i)->sceneObject()->GetComponentInChildren<eng::Text>(true);
    ASSERT_NE(buff, nullptr);
    EXPECT_EQ(buff->text(), "+shield");
    EXPECT_EQ(buff->color(), eng::Color::white()) << "a transparent colour keeps the template's";

    // Each goes back to its pool when its clip ends; the pool's clones are reused.
    th().StepFor(1);
    int active = 0;
    for (int i = 0; i < con->transform()->childCount(); ++i)
        active += con->transform()->GetChild(i)->sceneObject()->activeSelf();
    EXPECT_EQ(active, 0);
    // The container now holds only idle clones. One more text has to take one of them, so the
    // number of children may not grow.
    const int clones = con->transform()->childCount();
    bus().EmitEvent(ActorInfoEvent(5, "-6", eng::Color(1, 0, 0, 1), ActorInfoEvent::Category::Damage));
    th().StepFor(1);
    EXPECT_EQ(con->transform()->childCount(), clones);
}

// A death while texts wait in the queues: every text taken from the pools goes back, so a long match
// neither strands texts nor keeps making new ones.
TEST_F(InfoFrameTest, TextsQueuedAtADeathGoBackToTheirPools) {
    OpenInfo();
    PlayerCompInfoItem* item = ItemOf(5);
    BattlePopInfoTxtItem* pop = item->PopItem();
    ASSERT_NE(pop, nullptr);
    eng::SceneObject* tankGo = scene().GetActor(std::int64_t{5})->Go();
    eng::Transform* dmg = Child(item->Root(), "con_dmg_info")->transform();
    // The baseline is taken before any text is asked for, and each death has to bring the number
    // in use back to it.
    const std::size_t before = pop->TextsInUse();
    int clones = -1;
    for (int death = 0; death < 50; ++death) {
        // Of the four damages and two buffs, one of each starts in the next step, which leaves
        // three damages and one buff waiting when the tank goes.
        for (int i = 0; i < 4; ++i)
            bus().EmitEvent(
                ActorInfoEvent(5, "-1", eng::Color(1, 0, 0, 1), ActorInfoEvent::Category::Damage));
        bus().EmitEvent(ActorInfoEvent(5, "+a", eng::Color(0, 0, 0, 0), ActorInfoEvent::Category::Buff));
        bus().EmitEvent(ActorInfoEvent(5, "+b", eng::Color(0, 0, 0, 0), ActorInfoEvent::Category::Buff));
        th().Step(); // one of each kind starts, the rest wait
        ASSERT_GT(pop->QueuedDamages(), 0u);
        // Covers both kinds at once: texts already playing and texts still waiting in a queue.
        tankGo->SetActive(false);
        th().Step();
        EXPECT_EQ(pop->QueuedDamages() + pop->QueuedBuffs(), 0u);
        EXPECT_EQ(pop->TextsInUse(), before) << "death " << death;
        // The tank has to be active again for the next round, as the item drops its texts while it
        // is not.
        tankGo->SetActive(true);
        th().Step();
        // Taken after the first round, when the pool has grown to its working size. The 49 rounds
        // that follow send 196 more damages and may not add a single clone.
        if (clones < 0) clones = dmg->childCount();
    }
    EXPECT_EQ(dmg->childCount(), clones) << "the pool reuses its clones";
}

TEST_F(InfoFrameTest, TheRingFollowsTheLastPressedSkillAndBallMarksTheCarrier) {
    OpenInfo();
    PlayerCompInfoItem* me = ItemOf(1);
    eng::SceneObject* ring = Child(me->Root(), "other/cd");
    auto* fill = Child(me->Root(), "other/cd/progress")->GetComponent<eng::Image>();
    // A cool-down is drawn only for the focused skill, so the focus has to be set first.
    bus().EmitEvent(FocusSkillEvent(201));
    bus().EmitEvent(SkillCoolDownEvent(201, true, 1.5f, 2.0f));
    EXPECT_TRUE(ring->activeSelf());
    // The fill is the time divided by the total: 1.5 / 2.0 = 0.75.
    EXPECT_FLOAT_EQ(fill->fillAmount, 0.75f);
    bus().EmitEvent(SkillCoolDownEvent(202, true, 0.5f, 2.0f));
    // Skill 202 would give 0.5 / 2.0 = 0.25, so an unchanged 0.75 shows that its event was
    // ignored.
    EXPECT_FLOAT_EQ(fill->fillAmount, 0.75f) << "another skill's cool-down";
    bus().EmitEvent(FocusSkillEvent(202));
    EXPECT_FALSE(ring->activeSelf()) << "pressing another skill hides it";
    bus().EmitEvent(SkillCoolDownEvent(202, true, 1.0f, 0.0f));
    EXPECT_TRUE(ring->activeSelf());
    // A total of 0 must give an empty ring and not the result of 1.0 / 0.
    EXPECT_FLOAT_EQ(fill->fillAmount, 0) << "no total time";
    bus().EmitEvent(SkillCoolDownEvent(202, false, 0, 2.0f));
    EXPECT_FALSE(ring->activeSelf());
    EXPECT_EQ(ItemOf(2)->CdFocusId(), 0) << "only the local player's item hears the buttons";

    auto marks = [&](std::int32_t id) {
        // Writes the two marks as two characters: "A-" for the ally mark alone, "-E" for the enemy
        // mark alone and "--" for neither.
        PlayerCompInfoItem* i = ItemOf(id);
        return std::string(Child(i->Root(), "other/alliance_ball")->activeSelf() ? "A" : "-") +
               (Child(i->Root(), "other/enemy_ball")->activeSelf() ? "E" : "-");
    };
    ASSERT_TRUE(model->MapData->ballData.has_value());
    // Carrier 0 matches no player, so it stands for a ball that nobody holds, and both marks have
    // to go off again.
    for (const auto& [carrier, mine, theirs] :
         {std::tuple{2, "A-", "--"}, std::tuple{5, "--", "-E"}, std::tuple{0, "--", "--"}}) {
        model->MapData->ballData->CatcherId = carrier;
        th().Step();
        EXPECT_EQ(marks(2), mine) << carrier;
        EXPECT_EQ(marks(5), theirs) << carrier;
    }
    model->MapData->ballData->CatcherId = 2;
    th().Step();
    // Taking the ball data away differs from having no carrier: the update then skips the marks,
    // and the last state stays.
    model->MapData->ballData.reset();
    th().Step();
    EXPECT_EQ(marks(2), "A-") << "without ball data the marks are left alone";
}

TEST_F(InfoFrameTest, HitPointBarsJumpHighlightAndSlideOnce) {
    OpenInfo();
    BattleSceneHPItem* hp = ItemOf(4)->HpItem();
    eng::Animator* scale = Child(ItemOf(4)->Root(), "other/scale_root")->GetComponent<eng::Animator>();
    // Forgets the calls recorded while the frame opened, so the checks below see only what the hit
    // point events cause.
    Calls(scale);
    bus().EmitEvent(ActorHPChangeEvent(4, 0.6f, 600, false));
    EXPECT_EQ(hp->HpText()->text(), "600");
    EXPECT_FLOAT_EQ(hp->Front()->fillAmount, 0.6f);
    // Without the tween flag, front and back jump together, so no slide or highlight follows.
    EXPECT_FLOAT_EQ(hp->Back()->fillAmount, 0.6f);
    EXPECT_FALSE(hp->Highlight()->sceneObject()->activeSelf());
    EXPECT_TRUE(Calls(scale).empty()) << "no tween, no pulse";

    // Two changes 0.1 s apart: one back slide, from where the back stood to the second value.
    bus().EmitEvent(ActorHPChangeEvent(4, 0.5f, 500, true));
    EXPECT_EQ(Calls(scale), (std::vector<std::string>{"scale"}));
    // The front fill jumps even when tweened; only the back fill lags behind to show the loss.
    EXPECT_FLOAT_EQ(hp->Front()->fillAmount, 0.5f);
    th().StepFor(0.1);
    // The second change comes while the back fill still waits to slide, so it has to replace the
    // first slide and not run beside it.
    bus().EmitEvent(ActorHPChangeEvent(4, 0.2f, 200, true));
    std::vector<float> back;
    std::vector<float> alpha;
    for (int frame = 0; frame < 30; ++frame) {
        th().Step();
        back.push_back(hp->Back()->fillAmount);
        // -1 marks a frame in which the highlight is hidden, which keeps it apart from one that is
        // shown with alpha 0.
        alpha.push_back(hp->Highlight()->sceneObject()->activeSelf() ? hp->Highlight()->color().a : -1);
    }
    // Had the first slide begun, the back would already be on its way from 0.6 to 0.5 here.
    EXPECT_FLOAT_EQ(back.front(), 0.6f) << "the first slide never began";
    EXPECT_FLOAT_EQ(back.back(), 0.2f);
    // Two slides running together would pull the fill towards both 0.5 and 0.2 and make it rise in
    // some frame. The small tolerance only absorbs rounding.
    for (std::size_t i = 1; i < back.size(); ++i)
        EXPECT_LE(back[i], back[i - 1] + 1e-6f) << "one slide down, never back up (frame " << i << ")";
    // The highlight rises to 0.2 and fades in grey, then hides.
    const float peak = *std::max_element(alpha.begin(), alpha.end());
    EXPECT_NEAR(peak, 0.2f, 1e-5f);
    EXPECT_EQ(alpha.back(), -1);
    EXPECT_EQ(hp->Highlight()->color(), eng::Color(1, 1, 1, 0));

    // Hostile ratios end at a bound.
    bus().EmitEvent(ActorHPChangeEvent(4, std::numeric_limits<float>::quiet_NaN(), 0, false));
    // NaN compares false with both bounds, so a simple clamp could let it through; it has to end
    // as an empty bar.
    EXPECT_FLOAT_EQ(hp->Front()->fillAmount, 0);
    bus().EmitEvent(ActorHPChangeEvent(4, std::numeric_limits<float>::infinity(), 0, false));
    EXPECT_FLOAT_EQ(hp->Front()->fillAmount, 1);
}

TEST_F(InfoFrameTest, SummonItemsComeAndGoByEventAndFollowTheirSummon) {
    OpenInfo();
    // The casters are the local player, an ally and an enemy, which decides the bar each summon
    // gets. The positions lie at the centre, inside the margin and beyond it.
    AddSummon(901, 1, At(0.5f, 0.5f));
    AddSummon(902, 2, At(1.05f, 0.5f));
    SkillSummonComp& enemy = AddSummon(903, 5, At(1.15f, 0.5f));
    // This summon's hit points are set before its item is made, so the text checked below comes
    // from the build and not from an event.
    enemy.MAX_HP = 200;
    enemy.SetHP(120.5f, false);
    // Four of these make an item: 901, 902, 903 and 904. The second 903 is a repeat, "9x" and the
    // empty string are not numbers, and 99999999999 is larger than a 32-bit id can hold.
    for (const char* id : {"901", "902", "903", "903", "904", "9x", "", "99999999999"})
        bus().EmitEvent(AddSkillSummonInfoEvent(id));
    EXPECT_EQ(logic->SummonItems().size(), 4u) << "a repeated id is ignored, bad ids make nothing";
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "bad summon id:9x"));
    using C = BattleSceneHPItem::Category;
    EXPECT_EQ(SummonItem(901)->HpItem()->GetCategory(), C::Local);
    EXPECT_EQ(SummonItem(902)->HpItem()->GetCategory(), C::Alliance);
    EXPECT_EQ(SummonItem(903)->HpItem()->GetCategory(), C::Enemy);
    // 120.5 lies exactly between two whole numbers, and 120 is the even one; rounding halves up
    // would give "121".
    EXPECT_EQ(SummonItem(903)->HpItem()->HpText()->text(), "120") << "halves to even";
    th().Step();
    EXPECT_TRUE(SummonItem(901)->Root()->activeSelf());
    EXPECT_TRUE(SummonItem(902)->Root()->activeSelf()) << "viewport x 1.05";
    EXPECT_FALSE(SummonItem(903)->Root()->activeSelf()) << "viewport x 1.15";
    // An id without an actor still gets an item, which stays hidden and is reported in the log.
    EXPECT_FALSE(SummonItem(904)->Root()->activeSelf()) << "no actor";
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "no skill summon actor to show info item:904"));
    scene().GetActor(std::int64_t{901})->Go()->transform()->SetPosition(At(0.5f, 0.5f, -DEPTH));
    th().Step();
    EXPECT_FALSE(SummonItem(901)->Root()->activeSelf()) << "behind the camera";

    eng::SceneObject* gone = SummonItem(902)->Root();
    // A weak reference tells whether the object was really destroyed, which its absence from the
    // list alone would not show.
    eng::Weak<eng::SceneObject> goneRoot(gone);
    bus().EmitEvent(RemoveSkillSummonInfoEvent("902"));
    // Removing an id that has no item must change nothing: four items less 902 leaves three.
    bus().EmitEvent(RemoveSkillSummonInfoEvent("777"));
    th().Step();
    EXPECT_EQ(logic->SummonItems().size(), 3u);
    EXPECT_EQ(SummonItem(902), nullptr);
    EXPECT_EQ(goneRoot.Get(), nullptr);
}

TEST_F(InfoFrameTest, TheFrameShowsHidesAndReleasesEverythingOnDestroy) {
    OpenInfo();
    eng::SceneObject* root = Frame(kId)->Root();
    eng::Animator* a = root->GetComponent<eng::Animator>();
    Calls(a);
    // The first flag says whether to show, the second whether to animate. With the second set, the
    // animator gets a "hide" or "show" trigger; without it, the root is switched on or off
    // directly.
    bus().EmitEvent(BattleInfoEvent(false, true));
    bus().EmitEvent(BattleInfoEvent(true, true));
    EXPECT_EQ(Calls(a), (std::vector<std::string>{"hide", "show"}));
    bus().EmitEvent(BattleInfoEvent(false, false));
    EXPECT_FALSE(root->activeSelf());
    bus().EmitEvent(BattleInfoEvent(true, false));
    EXPECT_TRUE(root->activeSelf());

    AddSummon(901, 1, At(0.5f, 0.5f));
    bus().EmitEvent(AddSkillSummonInfoEvent("901"));
    bus().EmitEvent(ActorHPChangeEvent(2, 0.5f, 500, true)); // a slide under way
    // The roots are remembered weakly before the frame goes, since the logic's lists are empty
    // afterwards and the items can no longer be asked.
    std::vector<eng::Weak<eng::SceneObject>> roots;
    for (const auto& i : logic->PlayerItems())
        roots.emplace_back(i->Root());
    roots.emplace_back(logic->SummonItems().front()->Root());
    // Destroyed while a back fill is still sliding, so the slide must not reach an image that is
    // gone.
    fm().Destroy(kId);
    th().Step(2);
    EXPECT_TRUE(logic->PlayerItems().empty());
    EXPECT_TRUE(logic->BaseItems().empty());
    EXPECT_TRUE(logic->SummonItems().empty());
    for (const auto& r : roots)
        EXPECT_EQ(r.Get(), nullptr);
    // Nothing hears the bus any more.
    bus().EmitEvent(AddSkillSummonInfoEvent("901"));
    bus().EmitEvent(ActorHPChangeEvent(2, 0.1f, 100, true));
    bus().EmitEvent(ActorInfoEvent(2, "-1", eng::Color(1, 0, 0, 1), ActorInfoEvent::Category::Damage));
    // A second of time lets a leftover slide or update run and show itself.
    th().StepFor(1);
    EXPECT_TRUE(logic->SummonItems().empty());
}

TEST_F(InfoFrameTest, BaseItemsFollowTheirBaseAndOnlyTheirCampsChanges) {
    // The hit points are set in the model before the frame opens, because the items take their
    // first number when they are built.
    for (BattleMapElementData& e : model->MapData->mapElementDatas)
        e.HP = 750.5f;
    OpenInfo();
    ASSERT_EQ(logic->BaseItems().size(), 2u);
    BaseCompInfoItem* mine = nullptr;
    BaseCompInfoItem* theirs = nullptr;
    // The conditional picks which of the two pointers is assigned, sorting the bases by camp; the
    // assertion below requires one of each.
    for (const auto& b : logic->BaseItems())
        (b->Camp() == 1 ? mine : theirs) = b.get();
    ASSERT_TRUE(mine != nullptr && theirs != nullptr);
    const BattleMapElementData& el = model->MapData->mapElementDatas[static_cast<std::size_t>(mine->Index())];
    // No actor yet: hidden, said once.
    th().Step(3);
    EXPECT_FALSE(mine->Root()->activeSelf());
    int said = 0;
    // Counts the matching lines instead of asking whether one exists: three frames without an
    // actor have to report it only once.
    for (const auto& l : th().Lines(eng::LogKind::Error))
        said += l.find("no base actor to show info item:" + el.ActorId) != std::string::npos;
    EXPECT_EQ(said, 1);

    // The actor gets the id the item has been looking for, so the item finds it at the next update
    // without being built again.
    auto actor = std::make_unique<orn::Actor>();
    actor->SetID(el.ActorId);
    actor->SetType(std::string("map_element_destructible"));
    eng::SceneObject* go = eng::SceneObject::Create("base");
    go->transform()->SetPosition(At(0.5f, 0.5f));
    scene().AddActor(std::move(actor))->OnResLoaded(go, 0);
    th().Step();
    EXPECT_TRUE(mine->Root()->activeSelf());
    const eng::Vector3 shownAt = mine->Root()->transform()->position();
    bus().EmitEvent(ActorInfoEvent(std::stoi(el.ActorId), "-50", eng::Color(1, 0, 0, 1),
                                   ActorInfoEvent::Category::Damage));
    EXPECT_EQ(mine->PopItem()->QueuedDamages(), 1u);
    go->transform()->SetPosition(At(1.2f, 0.5f));
    th().Step();
    // Viewport x 1.2 is past the bound of 1.1. Hiding also empties the pop queue, so an old damage
    // number does not start when the base comes back into view.
    EXPECT_FALSE(mine->Root()->activeSelf()) << "more than 10 % outside the view";
    EXPECT_EQ(mine->PopItem()->QueuedDamages(), 0u);
    EXPECT_EQ(mine->Root()->transform()->position(), shownAt) << "it stays where it was while hidden";

    // Hit points: the own camp's event only; the first number halves to even.
    bus().EmitEvent(BaseHPChangeEvent(2, 0.5f, 500));
    // The first argument of the event is the camp. A change for camp 2 must leave the item of camp
    // 1 with the number from its build.
    EXPECT_EQ(mine->HpItem()->HpText()->text(), "750") << "750.5 halves to even";
    EXPECT_FLOAT_EQ(mine->HpItem()->Front()->fillAmount, 1);
    bus().EmitEvent(BaseHPChangeEvent(1, 0.25f, 250));
    EXPECT_EQ(mine->HpItem()->HpText()->text(), "250");
    EXPECT_FLOAT_EQ(mine->HpItem()->Front()->fillAmount, 0.25f);
    // The other base took the 500 of its own camp's event and ignored the 250 sent to camp 1, so
    // the filter works in both directions.
    EXPECT_EQ(theirs->HpItem()->HpText()->text(), "500");
}

TEST_F(InfoFrameTest, TheGemBadgeShowsOnlyInTheGemModeAndFollowsPickUps) {
    // The row gives the test's map the gem mode. It is put in place before OpenInfo because the
    // badge is checked right after opening, with no update between.
    auto lists = TableBlobWriter::fromSchema("map_list");
    lists.row({{"id", std::string("map_test")}, {"game_mode", std::string("game_mode_gem")}});
    map_list::Reset(lists.bytes());
    OpenInfo();
    PlayerCompInfoItem* item = ItemOf(5);
    EXPECT_TRUE(Child(item->Root(), "other/img_diamond")->activeSelf());
    auto* score = Child(item->Root(), "other/img_diamond/txt_gem_score")->GetComponent<eng::Text>();
    EXPECT_EQ(score->text(), "0");
    // No event is sent: the score is changed in the model only, and the item has to pick it up in
    // its update.
    model->GetPlayerDataByActorId(5).gemScore = 2;
    th().Step();
    EXPECT_EQ(score->text(), "2");
}

TEST_F(InfoFrameTest, TheLowShaderKeepsBarsImmediateWithoutBackOrHighlight) {
    // The shader level is set before the frame opens, since the bars have their back fill and
    // highlight already switched off when first checked.
    scene().SetRenderMgr(std::make_unique<GlobalRenderMgr>());
    auto* rm = scene().GetRenderMgr<GlobalRenderMgr>();
    rm->OnStart();
    ASSERT_NE(rm->PerformanceMgr(), nullptr);
    proto::PerformanceProfile profile;
    profile.set_shaderlod(GameQualityDef::SHADER_LEVEL_LOW);
    rm->PerformanceMgr()->SetPerformanceProfile(profile);
    // Stops here if the profile did not take effect, as the checks below would then describe the
    // wrong level.
    ASSERT_TRUE(GameQualityHelper::IsLowLevelShader());
    OpenInfo();
    BattleSceneHPItem* hp = ItemOf(4)->HpItem();
    EXPECT_FALSE(hp->Back()->sceneObject()->activeSelf());
    EXPECT_FALSE(hp->Highlight()->sceneObject()->activeSelf());
    eng::Animator* scale = Child(ItemOf(4)->Root(), "other/scale_root")->GetComponent<eng::Animator>();
    Calls(scale);
    bus().EmitEvent(ActorHPChangeEvent(4, 0.3f, 300, true));
    EXPECT_FLOAT_EQ(hp->Front()->fillAmount, 0.3f) << "immediate even when tweened";
    // The back still has the full value from its build, which shows that the event skipped it and
    // did not just hide the result.
    EXPECT_FLOAT_EQ(hp->Back()->fillAmount, 1) << "the hidden back fill is left alone";
    th().StepFor(1);
    EXPECT_FALSE(hp->Highlight()->sceneObject()->activeSelf());
    // The pulse on the scale animator is left out at this level too, although the event asks for a
    // tween.
    EXPECT_TRUE(Calls(scale).empty());
}

TEST_F(InfoFrameTest, AMiniMapDotFollowsItsPlayer) {
    eng::SceneObject* dot = eng::SceneObject::Create("dot");
    dot->AddComponent<eng::RectTransform>();
    BattleMiniPlayerItem mini(dot, 1, 0.5f); // player 2
    Place(2, {8, 1, -6});
    mini.Update();
    // The map uses the world's x and z and ignores the height: (8, -6) times the scale of 0.5
    // gives (4, -3).
    EXPECT_EQ(static_cast<eng::RectTransform*>(dot->transform())->anchoredPosition(), eng::Vector2(4, -3));
    eng::Weak<eng::SceneObject> weak(dot);
    // Release destroys the dot that was handed to the item, and the weak reference confirms it
    // after a step.
    mini.Release();
    th().Step();
    EXPECT_EQ(weak.Get(), nullptr);
    mini.Update(); // its dot gone: nothing
}

} // namespace
} // namespace skarn::test
