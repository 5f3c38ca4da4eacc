// Skill buttons on the local tank: what each trigger's press, hold and release sends to the stage server in
// each state, the confirmation and cool-down, the cancel flag, energy, over-heat, mana, the duration lock,
// visibility and the icon. The test plays the input frame: it answers the aiming events with the guide's
// direction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/net/codes/Opcode.h"
#include "framework/net/stream/StreamMsgRouter.h"
#include "framework/net/stream/StreamMsg.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleNetworkController.h"
#include "game/battle/flow/BattleSnapshotRecords.h"
#include "game/battle/skills/HoldTriggerSkillEnergyComp.h"
#include "game/battle/skills/SkillEvents.h"
#include "game/battle/skills/SpecialSkillManaComp.h"
#include "game/battle/ui/BattleInputFrameSkillItem.h"
#include "game/battle/ui/BattleInputTemplate.h"
#include "platform/engine/ui/Graphic.h"
#include "protocol/stage_setup.pb.h"
#include "tests/framework/ui/input/InputRec.h"
#include "tests/game/battle/skills/SkillTestKit.h"
#include "tests/support/tableblob/TableBlobWriter.h"

namespace skarn::test {
namespace {

using W = TableBlobWriter;

class RecordingRouter : public orn::StreamMsgRouter {
public:
    RecordingRouter()
        : StreamMsgRouter(std::make_shared<const orn::TsStreamMsgTransformer>(),
                          std::make_shared<const orn::StreamMsgTransformer>(), false) {}
    void SendMsg(const orn::StreamMsg* msg) override {
        if (msg != nullptr) sent.push_back(*msg);
    }
    using StreamMsgRouter::SendMsg;
    std::vector<orn::StreamMsg> sent;
};

struct Row {
    std::int32_t id;
    const char* conf;
    const char* category;
    const char* type;
    const char* trigger;
};
enum : std::int32_t { ONCE = 201, CHARGE = 202, SNIPE = 203, HOLD = 204, BURST = 205, NOW = 206, SPECIAL = 207, BALL = 208 };
const Row kRows[] = {
    {ONCE, "b_once", "main_weapon", "t_once", "once"},
    {CHARGE, "b_charge", "main_weapon", "t_charge", "charge"},
    {SNIPE, "b_snipe", "main_weapon", "sniper_charge", "charge"},
    {HOLD, "b_hold", "main_weapon", "t_hold", "hold"},
    {BURST, "b_burst", "main_weapon", "t_burst", "burst"},
    {NOW, "b_now", "ability", "t_now", "immediate"},
    {SPECIAL, "b_special", "special_weapon", "t_once", "once"},
    {BALL, "b_ball", "football", "t_once", "once"},
};
constexpr float COOL_DOWN = 2.0f;
constexpr float FREEZE = 0.5f;

class SkillItemTest : public SkillFixture {
protected:
    SkillItemTest() {
        auto basic = W::fromSchema("skill_basic");
        auto levels = W::fromSchema("skill_level_up");
        auto types = W::fromSchema("effect_types");
        BattlePlayerData& me = model->LocalPlayerData();
        me.skills.clear();
        for (const Row& r : kRows) {
            basic.row({{"id", std::string(r.conf)}, {"category", std::string(r.category)},
                       {"icon", std::string(r.conf) + ".png"}});
            levels.row({{"id", std::string(r.conf) + "_lv1"},
                        {"level", std::int32_t(1)},
                        {"cool_down", COOL_DOWN},
                        {"skill_freeze", FREEZE},
                        {"effect_type", std::string(r.type)}});
            me.skills.push_back({r.id, std::string(r.conf), 1});
        }
        for (const char* t : {"t_once", "t_charge", "sniper_charge", "t_hold", "t_burst", "t_now"}) {
            const std::string trig = t == std::string("sniper_charge") ? "charge"
                                     : t == std::string("t_once")      ? "once"
                                                                       : std::string(t).substr(2);
            types.row({{"id", std::string(t)}, {"effect_trigger", trig == "now" ? std::string("immediate") : trig}});
        }
        skill_basic::Reset(basic.bytes());
        skill_level_up::Reset(levels.bytes());
        effect_types::Reset(types.bytes());
        tank = &AddTank(model->LocalPlayerId);
        mana = tank->Owner()->CompMgr().AddComp(
            std::make_unique<SpecialSkillManaComp>(SPECIAL, BattleSpecialSkillParams{50, 100}));
        auto n = std::make_unique<BattleNetworkController>();
        net = n.get();
        gm().AddController(std::move(n));
        net->RegisterRouter("stage", &router);
        canvas = eng::SceneObject::Create("input");
        canvas->AddComponent<eng::RectTransform>();
        BattleInputTemplate::Builder()(*canvas);
        using H = orn::EventMgr::EventHandler;
        for (std::string_view e : {StartChooseSkillDirEvent::NAME, StopChooseSkillDirEvent::NAME,
                                   CheckRollerMoveToCastOrStopSkillEvent::NAME, FreezeSkillEvent::NAME,
                                   FocusSkillEvent::NAME, SkillCoolDownEvent::NAME,
                                   SkillInstructorCancelFlagEvent::NAME, CheckRollerMoveToRestartChooseDirEvent::NAME})
            bus().RegisterHandler(e, H(this, &SkillItemTest::OnEvent));
        th().Step();
    }
    ~SkillItemTest() override {
        items.clear();
        if (orn::App::Instance() == nullptr) return;
        using H = orn::EventMgr::EventHandler;
        for (std::string_view e : {StartChooseSkillDirEvent::NAME, StopChooseSkillDirEvent::NAME,
                                   CheckRollerMoveToCastOrStopSkillEvent::NAME, FreezeSkillEvent::NAME,
                                   FocusSkillEvent::NAME, SkillCoolDownEvent::NAME,
                                   SkillInstructorCancelFlagEvent::NAME, CheckRollerMoveToRestartChooseDirEvent::NAME})
            bus().UnRegisterHandler(e, H(this, &SkillItemTest::OnEvent));
    }

    // The frame's side: remember the watcher and whether the phase only rolls; record what was said.
    void OnEvent(const orn::Event& e) {
        if (auto* s = dynamic_cast<const StartChooseSkillDirEvent*>(&e)) {
            justRoll = s->JustRoll;
            events.push_back(std::string("start") + (s->JustRoll ? " roll" : ""));
        } else if (auto* st = dynamic_cast<const StopChooseSkillDirEvent*>(&e)) {
            events.push_back("stop");
            if (st->Callback && !justRoll) st->Callback(guideDir, targets, 1.25f);
        } else if (auto* w = dynamic_cast<const CheckRollerMoveToCastOrStopSkillEvent*>(&e)) {
            watcher = *w;
            events.push_back(std::string("watch ") + (w->Check ? "on" : "off"));
        } else if (auto* f = dynamic_cast<const FreezeSkillEvent*>(&e)) {
            events.push_back("freeze " + std::to_string(static_cast<int>(f->FrzCat)) + (f->LockFlag ? " lock" : ""));
        } else if (dynamic_cast<const FocusSkillEvent*>(&e) != nullptr) {
            events.push_back("focus");
        } else if (auto* c = dynamic_cast<const SkillCoolDownEvent*>(&e)) {
            cds.push_back(*c);
        } else if (auto* rs = dynamic_cast<const CheckRollerMoveToRestartChooseDirEvent*>(&e)) {
            restart = *rs;
        } else if (auto* cf = dynamic_cast<const SkillInstructorCancelFlagEvent*>(&e)) {
            cancel.push_back(cf->CancelFlag);
        }
    }
    // The frame's watcher on a move with the guide at `dir`.
    void MoveTo(eng::Vector2 dir) {
        if (!watcher.Check) return;
        const bool changed = !(std::fabs(dir.x - lastOut.x) < 1e-5f && std::fabs(dir.y - lastOut.y) < 1e-5f);
        lastOut = dir;
        if (std::fabs(dir.x) < 1e-5f && std::fabs(dir.y) < 1e-5f) {
            if (watcher.CheckInvalidDirCallback) watcher.CheckInvalidDirCallback();
        } else if (watcher.CheckValidDirCallback) {
            watcher.CheckValidDirCallback(dir, changed);
        }
    }

    BattleInputFrameSkillItem& Button(std::int32_t skillId) {
        std::size_t slot = 0;
        while (kRows[slot].id != skillId) ++slot;
        const char* tpl = std::string(kRows[slot].category) == "special_weapon" ? "skill_special_item_prefab"
                                                                                 : "skill_main_item_prefab";
        eng::SceneObject* clone = eng::InstantiateObject(
            *canvas->transform()->Find(std::string("con_right/") + tpl)->sceneObject(), canvas->transform());
        clone->SetActive(true);
        items.push_back(std::make_unique<BattleInputFrameSkillItem>(clone));
        BattleInputFrameSkillItem& b = *items.back();
        b.SetIndex(static_cast<std::int32_t>(slot));
        b.Unlock();
        Clear();
        return b;
    }
    void Clear() {
        router.sent.clear();
        events.clear();
        cds.clear();
        cancel.clear();
    }
    // The operations sent, in order: "cast dir x,y", "cast dir x,y timer t", "cast targets a", "stop".
    std::vector<std::string> Sent() const {
        std::vector<std::string> out;
        for (const orn::StreamMsg& m : router.sent) {
            if (m.Op == orn::Opcode::CS_ACTOR_STOP_SKILL) {
                out.push_back("stop");
            } else if (m.Op == orn::Opcode::CS_ACTOR_END_CAST_SKILL) {
                proto::CSBattleActorEndCastSkill c;
                c.ParseFromArray(m.Value.data(), static_cast<int>(m.Value.size()));
                std::string s = "cast";
                if (c.has_dir()) s += " dir " + orn::testing::Num(c.dir().x()) + "," + orn::testing::Num(c.dir().y());
                if (c.has_timer()) s += " timer " + orn::testing::Num(c.timer());
                for (int t : c.targets()) s += " target " + std::to_string(t);
                out.push_back(s);
            } else {
                out.push_back("op " + std::to_string(m.Op));
            }
        }
        return out;
    }
    void SetMana(std::int32_t m) { bus().EmitEvent(SCSpecialSkillManaUpdateEvent(model->LocalPlayerId, m)); }
    void CoolDown(BattleInputFrameSkillItem& b) {
        b.OnLocalPlayerEndCastSkill(b.SkillId());
        Clear();
    }

    PlayerComp* tank = nullptr;
    SpecialSkillManaComp* mana = nullptr;
    BattleNetworkController* net = nullptr;
    RecordingRouter router;
    eng::SceneObject* canvas = nullptr;
    std::vector<std::unique_ptr<BattleInputFrameSkillItem>> items;
    std::vector<std::string> events;
    std::vector<SkillCoolDownEvent> cds;
    std::vector<bool> cancel;
    CheckRollerMoveToCastOrStopSkillEvent watcher;
    CheckRollerMoveToRestartChooseDirEvent restart;
    eng::Vector2 lastOut{};
    eng::Vector2 guideDir{0.6f, 0.8f};
    std::vector<std::string> targets;
    bool justRoll = false;
};

TEST_F(SkillItemTest, EachTriggerSendsWhatItsGestureSaysInEachState) {
    enum State { Ready, CoolingDown, CancelZone, SkillFreeze, ShortOfMana };
    struct Case {
        std::int32_t skill;
        State state;
        std::vector<eng::Vector2> moves; // guide outputs while held
        std::vector<std::string> sent;
    };
    const std::string d68 = "cast dir 0.6,0.8";
    const Case cases[] = {
        {ONCE, Ready, {}, {d68}},
        {ONCE, CoolingDown, {}, {"stop"}},
        {ONCE, CancelZone, {}, {"stop"}},
        {ONCE, SkillFreeze, {}, {}},
        {CHARGE, Ready, {}, {d68}},
        {SNIPE, Ready, {}, {d68 + " timer 1.25"}},
        {HOLD, Ready, {{1, 0}, {1, 0}, {0, 1}, {0, 0}}, {"cast dir 1,0", "cast dir 0,1", "stop", "stop"}},
        {HOLD, CoolingDown, {{1, 0}}, {"cast dir 1,0", "stop"}},
        {BURST, Ready, {{1, 0}, {0, 1}, {1, 0}}, {"cast dir 1,0"}},
        {NOW, Ready, {}, {"cast target " + std::to_string(0)}},
        {NOW, CoolingDown, {}, {}},
        {SPECIAL, Ready, {}, {d68}},
        {SPECIAL, ShortOfMana, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.skill << " state " << c.state);
        BattleInputFrameSkillItem& b = Button(c.skill);
        guideDir = {0.6f, 0.8f};
        tank->SkillEffectFreeze = 0;
        SetMana(c.state == ShortOfMana ? 10 : 60);
        if (c.state == CoolingDown) CoolDown(b);
        if (c.state == CancelZone) guideDir = {0, 0};
        if (c.state == SkillFreeze) tank->SkillEffectFreeze = 1;
        b.OnPressDown(nullptr);
        for (eng::Vector2 d : c.moves) MoveTo(d);
        b.OnPressUp(nullptr);
        std::vector<std::string> want = c.sent;
        if (c.skill == NOW && c.state == Ready) want = {"cast target " + std::to_string(model->LocalPlayerId)};
        EXPECT_EQ(Sent(), want);
        if (c.skill == NOW && c.state == CoolingDown) EXPECT_TRUE(events.empty()) << "not even the focus";
        watcher = {};
        lastOut = {};
        items.clear();
    }
}


TEST_F(SkillItemTest, TheConfirmationStartsACoolDownOfMatchTimeThatEndsWithABlink) {
    BattleInputFrameSkillItem& b = Button(ONCE);
    b.OnLocalPlayerEndCastSkill(ONCE + 100);
    EXPECT_FALSE(b.Incd()) << "another skill's confirmation";
    b.OnLocalPlayerEndCastSkill(ONCE);
    EXPECT_EQ(events, std::vector<std::string>{"freeze 0"});
    ASSERT_TRUE(b.Incd());
    auto* anim = b.Root()->transform()->Find("cd_anim")->sceneObject()->GetComponent<eng::Animator>();
    double elapsed = 0;
    while (b.Incd() && elapsed < 5) {
        th().Step();
        elapsed += clock->DeltaTime();
        b.Update();
        if (b.Incd()) EXPECT_FALSE(anim->IsTriggerSet("blink"));
    }
    EXPECT_NEAR(elapsed, COOL_DOWN, 0.02);
    EXPECT_TRUE(anim->IsTriggerSet("blink"));
    ASSERT_GE(cds.size(), 3u);
    EXPECT_TRUE(cds.front().cd);
    EXPECT_FLOAT_EQ(cds.front().totalTime, COOL_DOWN);
    EXPECT_LT(cds[1].leftTime, cds[0].leftTime);
    EXPECT_FALSE(cds.back().cd);
    EXPECT_EQ(cds.back().leftTime, 0);
    EXPECT_EQ(cds.back().totalTime, 0);

    // No blink for a hidden, a locked or a ball button.
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        BattleInputFrameSkillItem& o = Button(variant == 2 ? BALL : ONCE);
        auto* a = o.Root()->transform()->Find("cd_anim")->sceneObject()->GetComponent<eng::Animator>();
        o.SetIncd(true);
        if (variant == 0) o.Root()->transform()->Find("btn_skill")->sceneObject()->SetActive(false);
        if (variant == 1) o.Lock();
        o.SetCountCoolDown(COOL_DOWN);
        EXPECT_FALSE(o.Incd());
        EXPECT_FALSE(a->IsTriggerSet("blink"));
    }
}

TEST_F(SkillItemTest, TheCancelFlagFollowsTheTriggerAndTheCoolDown) {
    struct Case {
        std::int32_t skill;
        bool incd;
        float count;
        bool flag;
    };
    const Case cases[] = {
        {ONCE, false, 0, false},  {ONCE, true, 0.1f, true},   {ONCE, true, 1.9f, true},
        {BURST, true, 0.2f, false}, {BURST, true, FREEZE, true}, {BURST, true, 1.9f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.skill << " " << c.count);
        BattleInputFrameSkillItem& b = Button(c.skill);
        if (c.incd) b.SetIncd(true);
        Clear();
        b.SetCountCoolDown(c.count);
        if (!c.incd) b.SetIncd(false);
        ASSERT_FALSE(cancel.empty());
        EXPECT_EQ(cancel.back(), c.flag);
    }
    // Not cooling down, the special weapon's flag is its want of mana.
    BattleInputFrameSkillItem& sp = Button(SPECIAL);
    SetMana(10);
    sp.SetIncd(false);
    EXPECT_TRUE(cancel.back());
    SetMana(80);
    sp.SetIncd(false);
    EXPECT_FALSE(cancel.back());
}

TEST_F(SkillItemTest, ABurstCastsAndFreezesOncePerCycle) {
    BattleInputFrameSkillItem& b = Button(BURST);
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        Clear();
        b.OnPressDown(nullptr);
        for (eng::Vector2 d : {eng::Vector2{1, 0}, eng::Vector2{0, 1}, eng::Vector2{0.5f, 0.5f}}) MoveTo(d);
        b.OnPressUp(nullptr);
        EXPECT_EQ(Sent(), std::vector<std::string>{"cast dir 1,0"});
        events.clear();
        for (int i = 0; i < 3; ++i) b.OnLocalPlayerEndCastSkill(BURST);
        EXPECT_EQ(std::count(events.begin(), events.end(), "freeze 0"), 1);
        b.SetCountCoolDown(COOL_DOWN);
        EXPECT_FALSE(b.Incd());
        watcher = {};
        lastOut = {};
    }
}

TEST_F(SkillItemTest, HoldEnergyFillsTheGaugeAndTheEndOfAnOverHeatReSendsTheDirection) {
    BattleInputFrameSkillItem& b = Button(HOLD);
    auto* energy = tank->Owner()->CompMgr().AddComp(std::make_unique<HoldTriggerSkillEnergyComp>());
    EffectHoldTriggerParam p;
    p.max_amount = 4;
    p.regen_rate = 1;
    energy->AddHoldTriggerSkillEnergy(HOLD, &p);
    energy->Minus(HOLD);
    bus().EmitEvent(HoldTriggerSkillEnergyChangeEvent(HOLD));
    const float count = static_cast<float>(energy->energyDic().try_get(HOLD)->energyCount);
    EXPECT_FLOAT_EQ(b.Root()->GetComponent<eng::Image>()->fillAmount, count / 4.0f);

    b.OnPressDown(nullptr);
    MoveTo({1, 0});
    MoveTo({1, 0});
    EXPECT_EQ(Sent(), std::vector<std::string>{"cast dir 1,0"});
    bus().EmitEvent(HoldTriggerSkillOverHeatEvent(HOLD, 0.5f));
    MoveTo({1, 0});
    EXPECT_EQ(Sent().size(), 1u) << "still over-heated";
    bus().EmitEvent(HoldTriggerSkillOverHeatEvent(HOLD, 0));
    MoveTo({1, 0});
    MoveTo({1, 0});
    EXPECT_EQ(Sent(), (std::vector<std::string>{"cast dir 1,0", "cast dir 1,0"})) << "once after the over-heat";
}

TEST_F(SkillItemTest, ThePressDuringTheSkillFreezeOnlyRollsAndAimsWhenTheFreezeEnds) {
    BattleInputFrameSkillItem& b = Button(ONCE);
    tank->SkillEffectFreeze = 0.4f;
    b.OnPressDown(nullptr);
    EXPECT_EQ(events.front(), "start roll");
    EXPECT_TRUE(router.sent.empty());
    // The frame's restart watcher.
    ASSERT_TRUE(restart.CheckFlag);
    EXPECT_FALSE(restart.Checker());
    tank->SkillEffectFreeze = 0;
    EXPECT_TRUE(restart.Checker());
    events.clear();
    restart.CheckSuccCallbak();
    EXPECT_EQ(events.front(), "start") << "aiming now, without a new touch";
    justRoll = false;
    b.OnPressUp(nullptr);
    EXPECT_EQ(Sent(), std::vector<std::string>{"cast dir 0.6,0.8"});
    EXPECT_FALSE(restart.CheckFlag) << "the release drops a pending restart";
}

TEST_F(SkillItemTest, TargetsGoInsteadOfADirectionAndTimerOnlyForSniperCharge) {
    targets = {std::to_string(model->LocalPlayerId + 1), "x"};
    BattleInputFrameSkillItem& b = Button(CHARGE);
    b.OnPressDown(nullptr);
    b.OnPressUp(nullptr);
    EXPECT_EQ(Sent(), std::vector<std::string>{"cast target " + std::to_string(model->LocalPlayerId + 1)});
    targets.clear();
    Clear();
    b.OnPressDown(nullptr);
    b.OnPressUp(nullptr);
    EXPECT_EQ(Sent(), std::vector<std::string>{"cast dir 0.6,0.8"}) << "no timer";
}

TEST_F(SkillItemTest, TheSpecialButtonFollowsItsManaAndTheGaugeShowsFull) {
    eng::SceneObject* root = eng::InstantiateObject(
        *canvas->transform()->Find("con_right/skill_special_item_prefab")->sceneObject(), canvas->transform());
    root->SetActive(true);
    BattleInputFrameSpecialSkillManaItem gauge(root);
    BattleInputFrameSkillItem& b = Button(SPECIAL);
    struct Case {
        std::int32_t mana;
        bool interactable;
        float fill;
        bool full;
    };
    const Case cases[] = {{10, false, 0.1f, false}, {50, true, 0.5f, false}, {100, true, 1, true}, {150, true, 1, true},
                          {-20, false, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mana);
        SetMana(c.mana);
        EXPECT_EQ(b.Interactable(), c.interactable);
        EXPECT_EQ(b.DisableOverlay()->activeSelf(), !c.interactable);
        EXPECT_FLOAT_EQ(gauge.Fill(), c.fill);
        EXPECT_EQ(gauge.FullShown(), c.full);
    }
    SetMana(10);
    Clear();
    b.OnPressDown(nullptr);
    b.OnPressUp(nullptr);
    EXPECT_TRUE(events.empty()) << "a button short of mana ignores its press and release";
    EXPECT_TRUE(router.sent.empty());
}

TEST_F(SkillItemTest, ASnapshotRestoresOnlyARunningCoolDown) {
    clock->CurrentTime = 10;
    struct Case {
        float castTime;
        bool incd;
    };
    const Case cases[] = {{9.5f, true}, {7, false}, {-1, false}, {NAN, false}, {10, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.castTime);
        BattleInputFrameSkillItem& b = Button(ONCE);
        BattleSkillStatus st;
        st.SkillId = ONCE;
        st.CastTime = c.castTime;
        b.SetInfo(st);
        EXPECT_EQ(b.Incd(), c.incd);
        if (c.incd) EXPECT_NEAR(b.CountCoolDown(), 10 - c.castTime, 1e-4);
    }
}

TEST_F(SkillItemTest, TheDurationLockHoldsForItsMatchTimeAndEndsWithItsButton) {
    BattleInputFrameSkillItem& b = Button(ONCE);
    b.DurationLock(0.5f);
    EXPECT_FALSE(b.Interactable());
    double t = 0;
    while (!b.Interactable() && t < 2) {
        th().Step();
        t += clock->DeltaTime();
    }
    EXPECT_NEAR(t, 0.5, 0.05);
    BattleInputFrameSkillItem& gone = Button(ONCE);
    gone.DurationLock(0.5f);
    items.pop_back(); // released while its routine runs
    th().StepFor(1);
    b.DurationLock(0);
    EXPECT_TRUE(b.Interactable()) << "a zero lock does nothing";
}

TEST_F(SkillItemTest, IconsFallBackOnceAndTheButtonShowsByItsModeAndCategory) {
    store().Add("b_once.png", [](eng::SceneObject&) {});
    res().AddAsset("b_once.png", store().bundle());
    BattleInputFrameSkillItem& b = Button(ONCE);
    b.SetActive(false);
    b.UpdateDisplay();
    EXPECT_TRUE(th().StepUntil([&] { return b.Root()->activeSelf(); }, 20));
    EXPECT_EQ(res().RefCount("b_once.png"), 1);

    // Both the icon and the default fail: the button still shows, the failure is logged once.
    res().Fail("b_charge.png", 5);
    res().Fail(BattleInputFrameSkillItem::DEFAULT_ICON, 5);
    BattleInputFrameSkillItem& c = Button(CHARGE);
    c.SetActive(false);
    c.UpdateDisplay();
    th().StepFor(0.5);
    EXPECT_TRUE(c.Root()->activeSelf());
    EXPECT_EQ(res().RequestCount(BattleInputFrameSkillItem::DEFAULT_ICON), 1);
    const auto warnings = th().Lines(eng::LogKind::Warning);
    EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                            [](const std::string& l) { return l.find("skill icon failed:") != std::string::npos; }),
              1);

    // A ball button stays hidden unless the local player holds the ball; unbound clears and hides.
    BattleInputFrameSkillItem& ball = Button(BALL);
    ball.UpdateActive(true);
    EXPECT_FALSE(ball.Root()->activeSelf());
    b.ResetIndex();
    b.UpdateDisplay();
    EXPECT_FALSE(b.Root()->activeSelf());
    EXPECT_EQ(res().RefCount("b_once.png"), 0);
}

TEST_F(SkillItemTest, AReleasedButtonIsNeverCalledBack) {
    BattleInputFrameSkillItem& b = Button(HOLD);
    b.OnPressDown(nullptr);
    const CheckRollerMoveToCastOrStopSkillEvent kept = watcher;
    eng::SceneObject* root = b.Root();
    eng::Weak<eng::SceneObject> wr(root);
    items.clear();
    Clear();
    kept.CheckValidDirCallback({1, 0}, true);
    kept.CheckInvalidDirCallback();
    bus().EmitEvent(HoldTriggerSkillOverHeatEvent(HOLD, 0));
    EXPECT_TRUE(router.sent.empty());
    th().Step();
    EXPECT_EQ(wr.Get(), nullptr) << "the button's root goes with it";
}
} // namespace
} // namespace skarn::test
