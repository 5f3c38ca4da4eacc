// Skill properties read by path out of the kit's skill_level_up rows, and the property row's text.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "game/battle/skills/SkillPropertyUtil.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "tests/game/battle/flow/BattleFlowTestSupport.h"

namespace skarn {
namespace {

// Checks two halves of skill property display: GetSkillProperty, which turns a config id, a level
// and a path into a float, and SkillPropertyItem, which turns a current and a next value into row
// text. The lookup reports failure only through the engine log and a 0 result, so the table loops
// clear the captured lines before a call and inspect them after it. The derived fixture wires a
// row by hand, and its tests feed it through SetData and read back the text and the active flags.
class SkillPropertyTest : public test::BattleFlowTest {
protected:
    float Get(std::string_view conf, std::int32_t lv, std::string_view path) {
        return SkillPropertyUtil::GetSkillProperty(conf, lv, path);
    }
    int ErrorsNamed(const std::string& text) const { return Count(eng::LogKind::Error, text); }
};

TEST_F(SkillPropertyTest, PathsReadColumnsArrayElementsAndJsonMembers) {
    struct Case {
        const char* conf;
        std::int32_t lv;
        const char* path;
        float want;
    };
    // skill_charge_lv1: cool_down 2.5, effect_params with range 10 and explode_radius 2.5, buff states
    // buff_loop/buff_once/buff_three with durations 1.5/3/4.5.
    const Case cases[] = {
        {"skill_charge", 1, ".cool_down", 2.5f},
        {"skill_charge", 2, ".cool_down", 2.0f},
        {"skill_charge", 2, ".level", 2.0f},
        {"skill_charge", 1, ".effect_params/range", 10.0f},
        {"skill_charge", 1, ".effect_params/explode_radius", 2.5f},
        {"skill_charge", 1, ".buff_state@buff_once.buff_state_duration", 3.0f},
        {"skill_charge", 1, ".buff_state@buff_three.buff_state_duration", 4.5f},
        {"skill_hold", 1, ".effect_params/max_amount", 5.0f},
    };
    for (const Case& c : cases) {
        // Without this, an error logged by an earlier case would fail the emptiness check of a
        // later one.
        th().ClearLines();
        EXPECT_FLOAT_EQ(Get(c.conf, c.lv, c.path), c.want) << c.path;
        EXPECT_TRUE(th().Lines(eng::LogKind::Error).empty()) << c.path;
    }
}

TEST_F(SkillPropertyTest, EveryFailureIsOneExactErrorAndZero) {
    struct Case {
        const char* conf;
        std::int32_t lv;
        const char* path;
        const char* error;
    };
    const Case cases[] = {
        {"skill_charge", 9, ".cool_down", "Fail to get SkillConfig, id:skill_charge lv:9"},
        {"skill_charge", 1, "cool_down",
         "Path Error: please check if you miss field or divider. Path: cool_down"},
        {"skill_charge", 1, "cool_{0}",
         "Path Error: please check if you miss field or divider. Path: cool_{0}"},
        {"skill_charge", 1, ".effect_params/none", "fail to get result."},
        {"skill_bad", 1, ".effect_params/range", "fail to get result."}, // "not json"
        {"skill_charge", 1, ".cool_down/range", "fail to get result."},  // not a text
        {"skill_charge", 1, ".no_such_column", "Fail to convert type. The type of skill Property is null"},
        {"skill_charge", 1, ".effect_type", "Fail to convert type. The type of skill Property is string"},
        // A state that is not listed: the whole array is the value.
        {"skill_charge", 1, ".buff_state@buff_gone.buff_state_duration",
         "Fail to convert type. The type of skill Property is float[]"},
        {"skill_charge", 1, ".effect_params", "Fail to convert type. The type of skill Property is string"},
    };
    for (const Case& c : cases) {
        th().ClearLines();
        // A 0 alone cannot be told from a property that really is 0, so the log lines are checked
        // as well.
        EXPECT_EQ(Get(c.conf, c.lv, c.path), 0.0f) << c.path;
        const auto errors = th().Lines(eng::LogKind::Error);
        // A missing member is no value, which then fails its conversion too.
        const bool member = std::string(c.error) == "fail to get result.";
        // Fatal on purpose: errors[0] and errors[1] are indexed below, and a wrong count would
        // read past the end.
        ASSERT_EQ(errors.size(), member ? 2u : 1u) << c.path << ": " << (errors.empty() ? "" : errors[0]);
        // A substring match, so the log may put other text around the message.
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
        if (member)
            EXPECT_NE(errors[1].find("Fail to convert type. The type of skill Property is null"),
                      std::string::npos);
    }
    // A path of a hundred thousand pairs is split without recursion.
    std::string longPath;
    // Builds a path of a million characters; one stack frame per pair could exhaust the stack.
    for (int i = 0; i < 100000; ++i)
        longPath += ".cool_down";
    // Repeating a column gives the same value as naming it once.
    EXPECT_FLOAT_EQ(Get("skill_charge", 1, longPath), 2.5f);
}

TEST_F(SkillPropertyTest, FormatStringShowsTheGainInItsColourWithItsOwnSign) {
    struct Case {
        float cur, next;
        const char* fmt;
        const char* want;
    };
    // The gain is next minus cur, put through the same template: 2.5 to 3 gives +0.5s. The colour
    // stays the same for a loss. The gain is dropped when next is about 0, not when the difference
    // is: 7 to 7 still shows +0, while 7 to 0 shows only 7.
    const Case cases[] = {
        {100, 120, "{0:F0}", "100 <color=#ACE323FF>+20</color>"},
        {100, 95, "{0:F0}", "100 <color=#ACE323FF>-5</color>"},
        {2.5f, 3, "{0:F1}s", "2.5s <color=#ACE323FF>+0.5s</color>"},
        {0.25f, 0.3f, "{0:P0}", "25% <color=#ACE323FF>+5%</color>"},
        {7, 7, "{0:F0}", "7 <color=#ACE323FF>+0</color>"},
        {7, 0, "{0:F0}", "7"},
        {7, 1e-45f, "{0:F0}", "7"}, // approximately 0
        {7, 0, "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SkillPropertyItem::FormatString(c.cur, c.next, c.fmt), c.want) << c.want;
}

class SkillPropertyItemTest : public SkillPropertyTest {
protected:
    SkillPropertyItemTest() {
        go = eng::SceneObject::Create("property_row");
        item = go->AddComponent<SkillPropertyItem>();
        item->propertyName = eng::SceneObject::Create("name", go->transform())->AddComponent<eng::Text>();
        item->propertyValue = eng::SceneObject::Create("value", go->transform())->AddComponent<eng::Text>();
        glow = eng::SceneObject::Create("glow", go->transform());
        // The test keeps its own pointer to the glow object so that it can read the active flag
        // after SetData.
        item->propertyGlowObj = glow;
        item->propertyAnimator = go->AddComponent<eng::Animator>();
        tankA = tank::GetById("tank_a");
    }
    std::string Value() const { return item->propertyValue.Get()->text(); }

    eng::SceneObject* go = nullptr;
    eng::SceneObject* glow = nullptr;
    SkillPropertyItem* item = nullptr;
    tank::Ptr tankA;
};

// Some ids scale the value by the tank's row before formatting: p_hp 1.05 times max_hp 1000 gives
// 1050, and p_dmg 1.5 and 1.25 times base_dmg 80 give 120 and 100, a gain of -20. Both values are
// cut to whole numbers before the subtraction. 2147483647 has no exact float, so the saturated
// value prints as 2147483648.
TEST_F(SkillPropertyItemTest, RowsByTypeAndPrecision) {
    struct Case {
        const char* id;
        float cur, next;
        const char* want;
    };
    // tank_a: max_hp 1000, base_dmg 80.
    const Case cases[] = {
        {"p_abs", 12.4f, 0, "12"},
        {"p_time", 2.5f, 3, "2.5s <color=#ACE323FF>+0.5s</color>"},
        {"p_hp", 1.05f, 0, "1050"},
        {"p_hp", 1.0009f, 1.0019f, "1000 <color=#ACE323FF>+1</color>"}, // 1000.9 and 1001.9 cut first
        {"p_dmg", 1.5f, 1.25f, "120 <color=#ACE323FF>-20</color>"},
        {"p_hp", std::numeric_limits<float>::quiet_NaN(), 0, "0"},
        {"p_hp", 1e30f, 0, "2147483648"}, // the saturated int, as a float
        {"p_pct", 0.25f, 0.3f, "25% <color=#ACE323FF>+5%</color>"},
        {"p_other", 3, 4, ""},
        {"p_wide", 3, 4, " <color=#ACE323FF>+</color>"}, // precision 3 has no template
    };
    for (const Case& c : cases) {
        // One item serves every case, so each call must fully replace the text left by the one
        // before; p_other has to clear the percentage shown by p_pct.
        item->SetData(c.id, c.cur, c.next, tankA.get(), false);
        EXPECT_EQ(Value(), c.want) << c.id << " " << c.cur;
    }
    // Relies on p_wide being the last case; a case added after it changes the expected name.
    EXPECT_EQ(item->propertyName.Get()->text(), "Wide");
    // A scaled property without the tank's row shows nothing.
    item->SetData("p_hp", 1.05f, 0, nullptr, false);
    EXPECT_EQ(Value(), "");
}

TEST_F(SkillPropertyItemTest, UpgradeGlowAndHiddenRows) {
    item->SetData("p_abs", 1, 2, tankA.get(), true);
    EXPECT_EQ(item->propertyName.Get()->text(), "Damage");
    EXPECT_TRUE(glow->activeSelf());
    EXPECT_TRUE(item->propertyAnimator.Get()->enabled());
    // The same row is set again with the flag off, which proves that glow and animator are
    // switched back and not merely left alone.
    item->SetData("p_abs", 1, 2, tankA.get(), false);
    EXPECT_FALSE(glow->activeSelf());
    EXPECT_FALSE(item->propertyAnimator.Get()->enabled());
    // The flag governs only the glow and the animator; the row itself stays visible.
    EXPECT_TRUE(go->activeSelf());

    th().ClearLines();
    // An empty id hides the whole row and warns once, even with valid values and the upgrade flag
    // set.
    item->SetData("", 1, 2, tankA.get(), true);
    EXPECT_FALSE(go->activeSelf());
    EXPECT_EQ(Warnings("skill property ID is null. Disable gameobject by default."), 1);
    // The row is shown again by hand; otherwise the next check would pass on the hiding done by
    // the empty id.
    go->SetActive(true);
    item->SetData("p_missing", 1, 2, tankA.get(), true);
    EXPECT_FALSE(go->activeSelf());
}

} // namespace
} // namespace skarn
