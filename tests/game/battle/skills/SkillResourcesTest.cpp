// Hold-trigger energy on the match clock (regeneration, over-heat, bad rates) and special-weapon mana from
// the server's updates.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/battle/flow/BattleEvents.h"
#include "game/battle/skills/HoldTriggerSkillEnergyComp.h"
#include "game/battle/skills/SkillEvents.h"
#include "game/battle/actors/SpecialSkillManaComp.h"
#include "tests/game/battle/skills/SkillTestKit.h"

namespace skarn::test {
namespace {

// What the energy component emits, in order: ("change", id, 0) or ("heat", id, leftRatio).
struct Heard {
    struct Item {
        std::string kind;
        std::int32_t id;
        float ratio;
    };
    std::vector<Item> items;
    void OnChange(const orn::Event& e) {
        if (const auto* c = dynamic_cast<const HoldTriggerSkillEnergyChangeEvent*>(&e))
            items.push_back({"change", c->skillId, 0});
    }
    void OnHeat(const orn::Event& e) {
        if (const auto* h = dynamic_cast<const HoldTriggerSkillOverHeatEvent*>(&e))
            items.push_back({"heat", h->skillId, h->leftRatio});
    }
    void OnMana(const orn::Event& e) {
        if (const auto* m = dynamic_cast<const SpecialSkillManaChangeEvent*>(&e))
            items.push_back({"mana", m->ActorId, static_cast<float>(m->SkillId)});
    }
    int Count(const std::string& kind) const {
        int n = 0;
        for (const auto& i : items)
            n += i.kind == kind ? 1 : 0;
        return n;
    }
};

class SkillResourcesTest : public SkillFixture {
protected:
    SkillResourcesTest() {
        th().SetFrameDelta(0.125); // exact in binary: sums of frames are exact
        bus().RegisterHandler(HoldTriggerSkillEnergyChangeEvent::NAME,
                              orn::EventMgr::EventHandler(&heard, &Heard::OnChange));
        bus().RegisterHandler(HoldTriggerSkillOverHeatEvent::NAME,
                              orn::EventMgr::EventHandler(&heard, &Heard::OnHeat));
        bus().RegisterHandler(SpecialSkillManaChangeEvent::NAME,
                              orn::EventMgr::EventHandler(&heard, &Heard::OnMana));
    }
    static EffectHoldTriggerParam Hold(std::int32_t max, float rate, bool overHeat = false,
                                       float coolDown = 0) {
        EffectHoldTriggerParam p;
        p.max_amount = max;
        p.regen_rate = rate;
        p.over_heat = overHeat;
        p.cool_down_time = coolDown;
        return p;
    }
    // One frame of the match clock, then the component's update.
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            th().Step();
            energy.Update();
        }
    }
    std::int32_t Units(std::int32_t id) const { return energy.energyDic().at(id).energyCount; }

    HoldTriggerSkillEnergyComp energy;
    Heard heard;
};

TEST_F(SkillResourcesTest, SpentUnitsComeBackAtTheRegenRateOfMatchTime) {
    const auto p = Hold(5, 2);
    energy.AddHoldTriggerSkillEnergy(11, &p);
    EXPECT_EQ(Units(11), 5);
    EXPECT_FLOAT_EQ(energy.energyDic().at(11).regenTime, 0.5f);
    energy.Minus(11);
    EXPECT_EQ(Units(11), 4);
    Frame(3); // 0.375 s
    EXPECT_EQ(Units(11), 4);
    Frame(); // 0.5 s
    EXPECT_EQ(Units(11), 5);
    EXPECT_EQ(heard.Count("change"), 2);
    Frame(8); // full: nothing more
    EXPECT_EQ(heard.Count("change"), 2);
    EXPECT_EQ(energy.energyDic().at(11).regenTimer, 0.0f);

    // Time scale 0 stops the regeneration; half speed takes twice the frames.
    energy.Minus(11);
    clock->TimeScale = 0;
    Frame(20);
    EXPECT_EQ(Units(11), 4);
    clock->TimeScale = 0.5f;
    Frame(7);
    EXPECT_EQ(Units(11), 4);
    Frame();
    EXPECT_EQ(Units(11), 5);
}

TEST_F(SkillResourcesTest, AnOverHeatLocksTheSkillThenRefillsItWhole) {
    const auto p = Hold(2, 8, true, 0.5f);
    energy.AddHoldTriggerSkillEnergy(11, &p);
    energy.Minus(11);
    energy.Minus(11);
    ASSERT_EQ(Units(11), 0);
    EXPECT_TRUE(energy.energyDic().at(11).inOverHeat);
    ASSERT_EQ(heard.items.size(), 3u);
    EXPECT_EQ(heard.items[2].kind, "heat");
    EXPECT_EQ(heard.items[2].ratio, 1.0f);
    energy.Minus(11); // at 0 during the over-heat: nothing
    EXPECT_EQ(heard.items.size(), 3u);
    heard.items.clear();
    // No unit regenerates during the over-heat although the rate would give one per frame.
    Frame(3);
    EXPECT_EQ(Units(11), 0);
    Frame();
    EXPECT_EQ(Units(11), 2);
    EXPECT_FALSE(energy.energyDic().at(11).inOverHeat);
    const std::vector<float> ratios = {0.75f, 0.5f, 0.25f, 0.0f};
    ASSERT_EQ(heard.items.size(), 5u);
    for (std::size_t i = 0; i < ratios.size(); ++i) {
        EXPECT_EQ(heard.items[i].kind, "heat");
        EXPECT_FLOAT_EQ(heard.items[i].ratio, ratios[i]) << i;
    }
    EXPECT_EQ(heard.items[4].kind, "change");
    // Without over_heat a skill spent to 0 simply regenerates.
    const auto q = Hold(1, 8);
    energy.AddHoldTriggerSkillEnergy(12, &q);
    energy.Minus(12);
    EXPECT_FALSE(energy.energyDic().at(12).inOverHeat);
    Frame();
    EXPECT_EQ(Units(12), 1);
}

TEST_F(SkillResourcesTest, RatesThatAreNotPositiveGiveNothingBackAndAreReportedOnce) {
    struct Case {
        std::int32_t id;
        float rate;
    };
    for (const Case c : {Case{21, 0}, Case{22, -1}, Case{23, std::nanf("")}}) {
        const auto p = Hold(3, c.rate);
        energy.AddHoldTriggerSkillEnergy(c.id, &p);
        energy.AddHoldTriggerSkillEnergy(c.id, &p); // the second is ignored, and not reported
        energy.Minus(c.id);
        EXPECT_EQ(Count(eng::LogKind::Error, "bad hold energy config:" + std::to_string(c.id)), 1);
    }
    Frame(80); // 10 s
    for (std::int32_t id : {21, 22, 23})
        EXPECT_EQ(Units(id), 2) << id;
    // A cool-down that is not positive ends the over-heat at the next update, at ratio 0.
    std::int32_t id = 31;
    for (float cool : {0.0f, -2.0f, std::nanf("")}) {
        const auto p = Hold(1, 1, true, cool);
        energy.AddHoldTriggerSkillEnergy(id, &p);
        energy.Minus(id);
        ASSERT_TRUE(energy.energyDic().at(id).inOverHeat);
        heard.items.clear();
        Frame();
        EXPECT_FALSE(energy.energyDic().at(id).inOverHeat) << cool;
        EXPECT_EQ(Units(id), 1) << cool;
        ASSERT_FALSE(heard.items.empty());
        EXPECT_EQ(heard.items[0].kind, "heat");
        EXPECT_EQ(heard.items[0].ratio, 0.0f) << cool;
        ++id;
    }
    // A negative max_amount holds 0 units and never goes below.
    const auto n = Hold(-4, 2);
    energy.AddHoldTriggerSkillEnergy(41, &n);
    EXPECT_EQ(Units(41), 0);
    energy.Minus(41);
    energy.Add(41);
    energy.Reload(41);
    Frame(8);
    EXPECT_EQ(Units(41), 0);
}

TEST_F(SkillResourcesTest, AddReloadAndMinusOfKnownAndUnknownSkills) {
    const auto first = Hold(3, 1);
    const auto second = Hold(9, 1);
    energy.AddHoldTriggerSkillEnergy(11, &first);
    energy.AddHoldTriggerSkillEnergy(11, &second); // the first record stays
    EXPECT_EQ(energy.energyDic().at(11).config.max_amount, 3);
    energy.Add(11); // full: nothing
    EXPECT_EQ(heard.Count("change"), 0);
    energy.Reload(11); // always emits
    EXPECT_EQ(heard.Count("change"), 1);
    for (auto op : {&HoldTriggerSkillEnergyComp::Add, &HoldTriggerSkillEnergyComp::Minus,
                    &HoldTriggerSkillEnergyComp::Reload})
        (energy.*op)(99);
    EXPECT_EQ(heard.items.size(), 1u);
    EXPECT_FALSE(energy.energyDic().contains(99));
    energy.AddHoldTriggerSkillEnergy(12, nullptr);
    EXPECT_FALSE(energy.energyDic().contains(12));
    // Start and destroy leave an empty table.
    energy.OnDestroy();
    EXPECT_TRUE(energy.energyDic().empty());
}

TEST_F(SkillResourcesTest, ManaFollowsOnlyItsOwnTanksUpdates) {
    PlayerComp& mine = AddTank(1);
    PlayerComp& theirs = AddTank(4);
    BattleSpecialSkillParams params;
    params.mana_cost = 3;
    params.mana_max = 9;
    auto* a = mine.Owner()->CompMgr().AddComp(std::make_unique<SpecialSkillManaComp>(12, params));
    auto* b = theirs.Owner()->CompMgr().AddComp(std::make_unique<SpecialSkillManaComp>(42, params));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->Mana(), 0);
    bus().EmitEvent(SCSpecialSkillManaUpdateEvent(4, 7));
    EXPECT_EQ(a->Mana(), 0);
    EXPECT_EQ(b->Mana(), 7);
    ASSERT_EQ(heard.items.size(), 1u);
    EXPECT_EQ(heard.items[0].id, 4);
    EXPECT_EQ(heard.items[0].ratio, 42.0f);
    bus().EmitEvent(SCSpecialSkillManaUpdateEvent(1, 3));
    EXPECT_EQ(a->Mana(), 3);
    EXPECT_EQ(heard.items.back().id, 1);
    EXPECT_EQ(heard.items.back().ratio, 12.0f);
    // Another actor's update for a tank that is gone, and the component after destroy, change nothing.
    b->OnDestroy();
    bus().EmitEvent(SCSpecialSkillManaUpdateEvent(4, 1));
    EXPECT_EQ(b->Mana(), 7);
    // The actor holds one component per class: a second special weapon is refused.
    EXPECT_EQ(mine.Owner()->CompMgr().AddComp(std::make_unique<SpecialSkillManaComp>(13, params)), nullptr);
}

TEST(SkillCoolDownEventTest, FieldsInConstructorOrder) {
    const SkillCoolDownEvent e(11, true, 1.5f, 4.0f);
    EXPECT_EQ(e.Name(), "SkillCoolDownEvent");
    EXPECT_EQ(SkillCoolDownEvent::NAME, "SkillCoolDownEvent");
    EXPECT_EQ(e.skillId, 11);
    EXPECT_TRUE(e.cd);
    EXPECT_EQ(e.leftTime, 1.5f);
    EXPECT_EQ(e.totalTime, 4.0f);
}

} // namespace
} // namespace skarn::test
