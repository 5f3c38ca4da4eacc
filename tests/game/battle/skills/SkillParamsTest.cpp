// The skill parameter families read from table JSON, the helpers that read them whatever their class, the
// name lists, and the records a tank builds from the kit's tables.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "game/battle/actors/PlayerComp.h"
#include "game/data/params/JsonFields.h"
#include "tests/game/battle/flow/BattleFlowTestSupport.h"

#include "game/battle/skills/params/EffectParams.h"
#include "game/battle/skills/params/SFXParams.h"
#include "game/battle/skills/params/TriggerParams.h"
#include "game/data/params/AFXParams.h"

namespace skarn {
namespace {

// Pins the contract between table JSON and the typed skill records: a factory picks the record
// class from a type name, fills it from the text, and helper getters then read it through a base
// pointer. Many tests run on literal JSON alone, while the fixture tests near the end build a
// PlayerComp and look at the records and log counts it produces. A check on the exact class comes
// before many of the static_casts, because a cast to the wrong class would be undefined behaviour.
// Is compares the dynamic type, so a derived class does not pass as its base, and a null pointer
// gives false.
template <typename T, typename P> bool Is(const std::shared_ptr<P>& p) { return p && typeid(*p) == typeid(T); }

TEST(SkillParamsTest, ChargedRangeAndFootballThrows) {
    auto charge = MakeEffectParam("sniper_charge", R"({"min_range":4,"range":10,"charge_time":2})");
    struct Case {
        float held, range;
    };
    // The range grows linearly from min_range to range over charge_time: held 1 of 2 seconds gives
    // 4 + (10 - 4) * 1/2 = 7. Holding for 5 seconds stays at 10 instead of running on to 19.
    for (const Case c : {Case{0, 4}, Case{1, 7}, Case{2, 10}, Case{5, 10}}) {
        EXPECT_FLOAT_EQ(EffectParamHelper::GetRange(charge.get(), c.held), c.range) << c.held;
    }
    auto ball = MakeEffectParam("throw_ball", R"({"throw_angle":30,"radius":9})");
    // A throw_ball answers the radius handed in by the caller, so the 9 in its own JSON must not
    // appear. The gravity argument is passed through in the same way, while throw_angle still
    // comes from the record.
    EXPECT_FLOAT_EQ(EffectParamHelper::GetSlingBallRadius(ball.get(), 0.8f), 0.8f);
    EXPECT_FLOAT_EQ(EffectParamHelper::GetSlingGravity(ball.get(), 20.0f), 20.0f);
    EXPECT_FLOAT_EQ(EffectParamHelper::GetThrowEffectParam(ball.get()).throw_angle, 30.0f);
    auto grenade = MakeEffectParam("grenade", R"({"radius":0.5,"gravity":9,"delay":1.5,"explode_radius":3})");
    // The same getter with the same 0.8 argument now answers the record's 0.5, because the
    // caller's value counts for throw_ball and not for a grenade.
    EXPECT_FLOAT_EQ(EffectParamHelper::GetSlingBallRadius(grenade.get(), 0.8f), 0.5f);
    EXPECT_FLOAT_EQ(EffectParamHelper::GetDelay(grenade.get()), 1.5f);
    EXPECT_FLOAT_EQ(EffectParamHelper::GetExplodeRadius(grenade.get()), 3.0f);
}

TEST(SkillParamsTest, GettersTestTheExactClass) {
    // The text carries fan_angle and throw_angle on purpose: a sniper_common must answer 0 for
    // both even though the table names them, while its cadence of 0.4 does come through.
    auto sniper = MakeEffectParam("sniper_common", R"({"cadence":0.4,"fan_angle":9,"throw_angle":5})");
    const ThrowEffectParam t = EffectParamHelper::GetThrowEffectParam(sniper.get());
    EXPECT_EQ(t.throw_angle, 0.0f); // zeroed, never missing
    EXPECT_FLOAT_EQ(EffectParamHelper::GetCadence(sniper.get()), 0.4f);
    EXPECT_EQ(EffectParamHelper::GetFanAngle(sniper.get()), 0.0f);
    // Cadence belongs to some classes only. The text gives 0.4, yet a nova answers 0, so a caller
    // cannot tell "no cadence" from "cadence 0" by the getter alone.
    auto nova = MakeEffectParam("nova", R"({"cadence":0.4})");
    EXPECT_EQ(EffectParamHelper::GetCadence(nova.get()), 0.0f);
    // A machine_gun_summon has a bullet radius but answers no range, so the 12 in the text is lost
    // to GetRange. A null record, checked below, gives 0 in the same way and needs no test by the
    // caller.
    auto summon = MakeEffectParam("machine_gun_summon", R"({"range":12,"bullet_radius":0.2})");
    EXPECT_EQ(EffectParamHelper::GetRange(summon.get(), 0), 0.0f);
    EXPECT_FLOAT_EQ(EffectParamHelper::GetBulletRadius(summon.get()), 0.2f);
    EXPECT_EQ(EffectParamHelper::GetCadence(nullptr), 0.0f);
    // The member is filled by a key of its own spelling, "candence", so a text with "cadence"
    // leaves it at 0. Renaming the member or the key would change which table cells take effect.
    auto flame = MakeEffectParam("flame_thrower", R"({"cadence":0.3})");
    EXPECT_EQ(static_cast<const flame_thrower&>(*flame).candence, 0.0f);
    // An unknown type name still yields a record, of the plain base class, so callers get an
    // object and not null.
    EXPECT_TRUE(Is<EffectParam>(MakeEffectParam("laser", "{\"range\":3}")));
    // The class depends on the type name alone; text that does not parse still gives a
    // sniper_dual.
    EXPECT_TRUE(Is<sniper_dual>(MakeEffectParam("sniper_dual", "not json")));
    EXPECT_FLOAT_EQ(EffectParamHelper::GetExplodeRadius(std::string_view(R"({"explode_radius":2.5})")), 2.5f);
    EXPECT_EQ(EffectParamHelper::GetExplodeRadius(std::string_view("")), 0.0f);
    // The summon counts as a sling effect and not as a machine gun effect, whatever its name
    // suggests. Code that branches on these tests must not go by the prefix.
    EXPECT_TRUE(EffectParamHelper::IsSlingEffect("machine_gun_summon"));
    EXPECT_FALSE(EffectParamHelper::IsMachineGunEffect("machine_gun_summon"));
    EXPECT_TRUE(EffectParamHelper::IsSniperEffect("sniper_air"));
}

TEST(SkillParamsTest, TriggersFollowTheirKind) {
    // "charge" is a valid trigger name without a record class of its own, so it falls back to the
    // base class.
    EXPECT_TRUE(Is<EffectTriggerParam>(MakeEffectTriggerParam("charge", "{}")));
    auto hold = MakeEffectTriggerParam("hold", R"({"max_amount":4,"over_heat":true,"cadence":0.1})");
    ASSERT_TRUE(Is<EffectHoldTriggerParam>(hold));
    EXPECT_EQ(static_cast<const EffectHoldTriggerParam&>(*hold).max_amount, 4);
    EXPECT_TRUE(static_cast<const EffectHoldTriggerParam&>(*hold).over_heat);
}

TEST(SkillParamsTest, CuesAndEffectNames) {
    // Only the name is given, so the checks below show the defaults of a cue that is partly
    // filled: volume 1, no loop, no delay.
    auto sniper = MakeSkillAFXParam("sniper_air", R"({"afx_muzzle":{"name":"shot.ogg"}})");
    ASSERT_TRUE(Is<SniperBulletAFX>(sniper));
    const AFXControlParam muzzle = AFXParamHelper::GetAFXMuzzle(sniper.get());
    EXPECT_EQ(muzzle.name, "shot.ogg");
    EXPECT_FLOAT_EQ(muzzle.volume, 1.0f);
    EXPECT_FALSE(muzzle.loop);
    EXPECT_EQ(muzzle.delay, 0.0f);
    // A cue absent from the table comes back as a default cue with an empty name. The volume is
    // still 1 there, so the empty name, not the volume, tells that there is nothing to play.
    EXPECT_TRUE(AFXParamHelper::GetAFXExplode(sniper.get()).name.empty());
    EXPECT_FLOAT_EQ(AFXParamHelper::GetAFXExplode(sniper.get()).volume, 1.0f);
    EXPECT_TRUE(AFXParamHelper::GetAFXDestroy(sniper.get()).name.empty());
    // The table key is "afx_destroyed" although the getter says Destroy.
    auto summon = MakeSkillAFXParam("machine_gun_summon", R"({"afx_destroyed":{"name":"down.ogg"}})");
    EXPECT_EQ(AFXParamHelper::GetAFXDestroy(summon.get()).name, "down.ogg");
    EXPECT_TRUE(Is<SlingBombAFX>(MakeSkillAFXParam("throw_ball", "")));
    EXPECT_TRUE(Is<SlingBombSFX>(MakeSkillSFXParam("throw_ball", "")));
    EXPECT_TRUE(Is<TeleportAFX>(MakeSkillAFXParam("teleport", "")));
    EXPECT_TRUE(Is<TeleportSFX>(MakeSkillSFXParam("teleport", "")));
    EXPECT_TRUE(Is<AFXParam>(MakeSkillAFXParam("laser", "")));
    EXPECT_TRUE(Is<SFXParam>(MakeSkillSFXParam("laser", "")));
    // Both spellings are present to show which one is read: the record takes "sfx_dimiss", and
    // "sfx_dismiss" does not overwrite it with "x".
    auto mg = MakeSkillSFXParam("machine_gun_common", R"({"sfx_dimiss":"d_{0}","sfx_dismiss":"x"})");
    EXPECT_EQ(static_cast<const MachineGunBulletSFX&>(*mg).sfx_dimiss, "d_{0}");
    // The hit effect has no single key. For a nova it is sfx_explode_extra, while a machine gun
    // record has no hit effect and answers an empty string.
    auto nova = MakeSkillSFXParam("nova", R"({"sfx_explode_extra":"ring_{0}"})");
    EXPECT_EQ(SFXParamHelper::GetSFXHit(nova.get()), "ring_{0}");
    EXPECT_EQ(SFXParamHelper::GetSFXHit(mg.get()), "");
    EXPECT_TRUE(Is<BuffSimpleSFX>(MakeBuffSFXParam("type_simple_loop", R"({"sfx_main":"m"})")));
    EXPECT_TRUE(Is<BuffThreeStageSFX>(MakeBuffSFXParam("type_three_stages", "")));
    // Without an sfx_type the buff gets the base record, even though sfx_main is given; the
    // members in the text do not decide the class.
    EXPECT_TRUE(Is<SFXParam>(MakeBuffSFXParam("", R"({"sfx_main":"m"})")));
    // Empty text gives null here, unlike the cue and effect factories, which return a default
    // record. Callers must test the pointer before use.
    EXPECT_EQ(MakeCamShakeParam(""), nullptr);
    auto shake = MakeCamShakeParam(R"({"cs_muzzle":{"name":"kick","magnitude":0.5}})");
    // The shakes inside the record are pointers too: one named in the text is set, and one left
    // out, such as cs_explode, stays null.
    ASSERT_NE(shake->cs_muzzle, nullptr);
    EXPECT_FLOAT_EQ(shake->cs_muzzle->magnitude, 0.5f);
    EXPECT_EQ(shake->cs_explode, nullptr);
}

// Every meaning field set to its own value: a getter's answer names the field it read.
constexpr const char* ALL_FIELDS = R"({"range":10,"min_range":4,"charge_time":2,"fan_angle":11,"aim_width":12,
    "explode_radius":13,"cadence":14,"candence":24,"bullet_radius":15,"throw_angle":16,"throw_max_velocity":17,
    "throw_min_velocity":18,"delay":19,"flying_height":20,"radius":21,"gravity":22})";

// Checks 13 getters against 22 records, 286 answers in all. Since the source values differ from
// one another, a getter that reads a neighbouring field fails with a number that tells which field
// it was; cadence 14 against candence 24 is such a pair.
TEST(SkillParamsTest, EveryGetterOverEveryClass) {
    using H = EffectParamHelper;
    // Getter name -> its answer for a record; the football values are 0.5 and 30.
    const std::vector<std::pair<std::string, std::function<float(const EffectParam*)>>> getters = {
        {"ball", [](const EffectParam* p) { return H::GetSlingBallRadius(p, 0.5f); }},
        {"gravity", [](const EffectParam* p) { return H::GetSlingGravity(p, 30.0f); }},
        {"fan", [](const EffectParam* p) { return H::GetFanAngle(p); }},
        {"aim", [](const EffectParam* p) { return H::GetAimWidth(p); }},
        {"explode", [](const EffectParam* p) { return H::GetExplodeRadius(p); }},
        {"cadence", [](const EffectParam* p) { return H::GetCadence(p); }},
        {"range", [](const EffectParam* p) { return H::GetRange(p, 100.0f); }},
        {"bullet", [](const EffectParam* p) { return H::GetBulletRadius(p); }},
        {"throw", [](const EffectParam* p) { return H::GetThrowEffectParam(p).throw_angle; }},
        {"throw_max", [](const EffectParam* p) { return H::GetThrowEffectParam(p).throw_max_velocity; }},
        {"throw_min", [](const EffectParam* p) { return H::GetThrowEffectParam(p).throw_min_velocity; }},
        {"delay", [](const EffectParam* p) { return H::GetDelay(p); }},
        {"height", [](const EffectParam* p) { return H::GetFlyingHeight(p); }},
    };
    // These numbers must stay in step with ALL_FIELDS. "ball" stands for radius (21) and "throw"
    // for throw_angle (16). GetRange is called with 100 seconds held, well past the charge_time of
    // 2, so sniper_charge also answers its full range of 10.
    const std::map<std::string, float> value = {
        {"ball", 21}, {"gravity", 22}, {"fan", 11}, {"aim", 12}, {"explode", 13}, {"cadence", 14}, {"range", 10},
        {"bullet", 15}, {"throw", 16}, {"throw_max", 17}, {"throw_min", 18}, {"delay", 19}, {"height", 20}};
    // The fan getter is left out, so the 11 in ALL_FIELDS must come back as 0 for the whole sniper
    // family.
    const std::vector<std::string> sniperAnswers = {"aim", "explode", "cadence", "range", "bullet"};
    const std::vector<std::string> slingAnswers = {"ball", "gravity", "throw", "throw_max", "throw_min"};
    // Takes the list by value, so the shared slingAnswers stays unchanged while each row appends
    // its own extras.
    auto with = [](std::vector<std::string> a, std::initializer_list<std::string> more) {
        a.insert(a.end(), more);
        return a;
    };
    // The getters that answer a field for each class; every other getter answers 0.
    const std::map<std::string, std::vector<std::string>> answers = {
        {"machine_gun_common", {"fan", "aim", "cadence", "range", "bullet"}},
        {"machine_gun_dual", {"fan", "aim", "cadence", "range", "bullet"}},
        {"machine_gun_summon", with(slingAnswers, {"bullet", "delay"})}, // no range, no cadence
        {"flame_thrower", {"aim", "range"}},                              // "candence" is no cadence
        {"sniper_common", sniperAnswers},
        {"sniper_burst", sniperAnswers},
        {"sniper_bounce", sniperAnswers},
        {"sniper_dual", sniperAnswers},
        {"sniper_dual_burst", sniperAnswers},
        {"sniper_charge", sniperAnswers}, // its fan_angle answers 0
        {"sniper_air", sniperAnswers},    // likewise
        {"artillery", with(slingAnswers, {"explode", "cadence"})},
        {"grenade", with(slingAnswers, {"explode", "cadence", "delay"})},
        {"throw_ball", {"ball", "gravity", "throw", "throw_max", "throw_min", "delay"}},
        {"trace_mine", with(slingAnswers, {"explode", "cadence", "range", "delay"})},
        {"nova", with(slingAnswers, {"explode", "delay"})},         // no cadence
        {"explode_trap", with(slingAnswers, {"explode", "delay"})}, // no cadence
        {"flag_missile", {"explode", "cadence", "range", "height"}},
        {"air_strike", {"explode", "cadence", "range", "delay", "height"}},
        {"teleport", {"delay"}},
        {"plain", {}},
        {"missing", {}},
    };
    // Twenty effect classes plus "plain" and "missing". A std::map silently drops a repeated key,
    // so this count catches a class that was listed twice in place of another.
    ASSERT_EQ(answers.size(), 22u);
    for (const auto& [cls, listed] : answers) {
        // Stays null for "missing", which puts a null record through the same getters; "plain"
        // does the same for the bare base class. Both have empty lists, so 0 is expected
        // throughout.
        std::shared_ptr<EffectParam> rec;
        if (cls == "plain")
            rec = std::make_shared<EffectParam>();
        else if (cls != "missing")
            rec = MakeEffectParam(cls, ALL_FIELDS);
        // The factory answers an unknown name with a base record, so a misspelled class here would
        // only show up as a row of zeros. This check names the real cause first.
        if (cls != "plain" && cls != "missing") ASSERT_TRUE(IsKnownEffectType(cls)) << cls;
        for (const auto& [name, get] : getters) {
            const bool answered = std::find(listed.begin(), listed.end(), name) != listed.end();
            // value.at throws for a name that is not in the table, so a getter added to a class
            // list without an expected value fails the test instead of being compared with 0.
            float want = answered ? value.at(name) : 0.0f;
            // For throw_ball the expected answers are the arguments given in the getter table, 0.5
            // and 30, and not the record's own radius 21 and gravity 22.
            if (answered && cls == "throw_ball" && name == "ball") want = 0.5f;
            if (answered && cls == "throw_ball" && name == "gravity") want = 30.0f;
            EXPECT_FLOAT_EQ(get(rec.get()), want) << cls << " " << name;
        }
    }
    // The loop expects GetCadence to answer 0 for this class, so the member is read directly here:
    // it holds 24, which proves that the value was loaded and that the getter leaves it alone.
    auto flame = MakeEffectParam("flame_thrower", ALL_FIELDS);
    EXPECT_FLOAT_EQ(static_cast<const flame_thrower&>(*flame).candence, 24.0f);
}

TEST(SkillParamsTest, ChargedRangeAtItsPoints) {
    struct Case {
        const char* text;
        float held, range;
    };
    const char* charge2 = R"({"min_range":4,"range":10,"charge_time":2})";
    const char* instant = R"({"min_range":4,"range":10,"charge_time":0})";
    const char* negative = R"({"min_range":4,"range":10,"charge_time":-1})";
    // Held time is limited at both ends: -3 seconds gives 4, where the plain formula would give 4
    // + 6 * (-3/2) = -5. A charge_time of 0 or below means the full range at once, even at held 0,
    // so the ratio must not be computed for it.
    for (const Case c : {Case{charge2, 0, 4}, Case{charge2, 1, 7}, Case{charge2, 4, 10}, Case{charge2, -3, 4},
                         Case{instant, 0, 10}, Case{instant, 5, 10}, Case{negative, 0, 10}}) {
        auto p = MakeEffectParam("sniper_charge", c.text);
        EXPECT_FLOAT_EQ(EffectParamHelper::GetRange(p.get(), c.held), c.range) << c.text << " t=" << c.held;
    }
}

TEST(SkillParamsTest, JsonMembersByNameAndType) {
    // A member of the wrong JSON type keeps the default (and warns), unknown members are ignored.
    auto mg = MakeEffectParam("machine_gun_common", R"({"amount":"3","rounds":2.5,"range":7,"laser":1})");
    const auto& m = static_cast<const machine_gun_common&>(*mg);
    // A quoted "3" is not converted to a number, and 2.5 is not cut to 2 for an integer member;
    // both stay at 0. The bad members do not spoil the rest, since range is still read as 7.
    EXPECT_EQ(m.amount, 0);
    EXPECT_EQ(m.rounds, 0);
    EXPECT_FLOAT_EQ(m.range, 7.0f);
    // One text fills the effect record and the hold-trigger record.
    const char* text = R"({"range":6,"cadence":0.1,"max_amount":5,"regen_rate":2,"over_heat":true,"cool_down_time":1})";
    // Both factories get the same text, and each record takes the members it knows. The shared key
    // "cadence" lands in both, so changing it in a table moves the effect and the trigger
    // together.
    auto dual = MakeEffectParam("machine_gun_dual", text);
    auto hold = MakeEffectTriggerParam("hold", text);
    ASSERT_TRUE(Is<EffectHoldTriggerParam>(hold));
    const auto& h = static_cast<const EffectHoldTriggerParam&>(*hold);
    EXPECT_FLOAT_EQ(EffectParamHelper::GetRange(dual.get(), 0), 6.0f);
    EXPECT_FLOAT_EQ(EffectParamHelper::GetCadence(dual.get()), 0.1f);
    EXPECT_FLOAT_EQ(h.cadence, 0.1f);
    EXPECT_EQ(h.max_amount, 5);
    EXPECT_FLOAT_EQ(h.regen_rate, 2.0f);
    EXPECT_TRUE(h.over_heat);
    EXPECT_FLOAT_EQ(h.cool_down_time, 1.0f);
    // The raw-text explode radius.
    struct Case {
        const char* text;
        float radius;
    };
    // Covers the ways a raw text can fail to give a radius: no such key, valid JSON that is not an
    // object, text that does not parse, empty text, and a quoted number. The answer is 0 in these
    // cases, with no exception.
    for (const Case c : {Case{R"({"explode_radius":2.5})", 2.5f}, Case{"{}", 0}, Case{R"("x")", 0},
                         Case{"not json", 0}, Case{"", 0}, Case{R"({"explode_radius":"2"})", 0}}) {
        EXPECT_FLOAT_EQ(EffectParamHelper::GetExplodeRadius(std::string_view(c.text)), c.radius) << c.text;
    }
}

TEST(SkillParamsTest, TriggerRecordByKind) {
    struct Case {
        const char* kind;
        // type_info cannot be copied, so the case holds a reference; the objects that typeid
        // refers to live until the program ends.
        const std::type_info& cls;
    };
    // Names are matched exactly and with regard to case: "Hold" gets the base record, not the hold
    // one, just like "charge" and the empty name.
    for (const Case& c : {Case{"immediate", typeid(EffectImmediateTriggerParam)},
                          Case{"once", typeid(EffectOnceTriggerParam)}, Case{"hold", typeid(EffectHoldTriggerParam)},
                          Case{"burst", typeid(EffectBurstTriggerParam)},
                          Case{"hidden", typeid(EffectHiddenTriggerParam)},
                          Case{"passive", typeid(EffectPassiveTriggerParam)}, Case{"charge", typeid(EffectTriggerParam)},
                          Case{"Hold", typeid(EffectTriggerParam)}, Case{"", typeid(EffectTriggerParam)}}) {
        auto p = MakeEffectTriggerParam(c.kind, "{}");
        ASSERT_NE(p, nullptr);
        const EffectTriggerParam& r = *p;
        EXPECT_EQ(typeid(r), c.cls) << c.kind;
    }
}

TEST(SkillParamsTest, CueAndEffectClassesByType) {
    struct Case {
        const char* type;
        const std::type_info& afx;
        const std::type_info& sfx;
    };
    // The cue and effect classes go in pairs, and this table lists the expected pair for each type
    // name. "create_buffs" and the empty name have no family and get the two base classes. Note
    // that sniper_bounce has its own pair, apart from the other snipers.
    const std::vector<Case> cases = {
        {"machine_gun_common", typeid(MachineGunBulletAFX), typeid(MachineGunBulletSFX)},
        {"machine_gun_dual", typeid(MachineGunBulletAFX), typeid(MachineGunBulletSFX)},
        {"flame_thrower", typeid(FlameThrowerAFX), typeid(FlameThrowerSFX)},
        {"sniper_common", typeid(SniperBulletAFX), typeid(SniperBulletSFX)},
        {"sniper_burst", typeid(SniperBulletAFX), typeid(SniperBulletSFX)},
        {"sniper_dual", typeid(SniperBulletAFX), typeid(SniperBulletSFX)},
        {"sniper_dual_burst", typeid(SniperBulletAFX), typeid(SniperBulletSFX)},
        {"sniper_air", typeid(SniperBulletAFX), typeid(SniperBulletSFX)},
        {"sniper_charge", typeid(SniperBulletAFX), typeid(SniperBulletSFX)},
        {"sniper_bounce", typeid(SniperBounceBulletAFX), typeid(SniperBounceBulletSFX)},
        {"artillery", typeid(SlingBombAFX), typeid(SlingBombSFX)},
        {"grenade", typeid(SlingBombAFX), typeid(SlingBombSFX)},
        {"throw_ball", typeid(SlingBombAFX), typeid(SlingBombSFX)},
        {"flag_missile", typeid(FlagMissileAFX), typeid(FlagMissileSFX)},
        {"air_strike", typeid(AirStrikeAFX), typeid(AirStrikeSFX)},
        {"trace_mine", typeid(TraceMineAFX), typeid(TraceMineSFX)},
        {"nova", typeid(NovaAFX), typeid(NovaSFX)},
        {"explode_trap", typeid(ExplodeTrapAFX), typeid(ExplodeTrapSFX)},
        {"teleport", typeid(TeleportAFX), typeid(TeleportSFX)},
        {"machine_gun_summon", typeid(MachineGunSummonAFX), typeid(MachineGunSummonSFX)},
        {"create_buffs", typeid(AFXParam), typeid(SFXParam)},
        {"", typeid(AFXParam), typeid(SFXParam)},
    };
    using A = AFXParamHelper;
    using S = SFXParamHelper;
    // Each test pair names one class family; a type is claimed by exactly the pair of its classes.
    const std::vector<std::tuple<bool (*)(std::string_view), bool (*)(std::string_view), const std::type_info*>>
        tests = {{&A::IsMachineGunBulletAFX, &S::IsMachineGunBulletSFX, &typeid(MachineGunBulletAFX)},
                 {&A::IsFlameThrowerAFX, &S::IsFlameThrowerSFX, &typeid(FlameThrowerAFX)},
                 {&A::IsSniperBulletAFX, &S::IsGeneralSniperBulletSFX, &typeid(SniperBulletAFX)},
                 {&A::IsSniperBounceBulletAFX, &S::IsSniperBounceBulletSFX, &typeid(SniperBounceBulletAFX)},
                 {&A::IsSlingBombAFX, &S::IsSlingBombSFX, &typeid(SlingBombAFX)},
                 {&A::IsFlagMissileAFX, &S::IsFlagMissileSFX, &typeid(FlagMissileAFX)},
                 {&A::IsAirStrikeAFX, &S::IsAirStrikeSFX, &typeid(AirStrikeAFX)},
                 {&A::IsTraceMineAFX, &S::IsTraceMineSFX, &typeid(TraceMineAFX)},
                 {&A::IsNovaAFX, &S::IsNovaSFX, &typeid(NovaAFX)},
                 {&A::IsExplodeTrapAFX, &S::IsExplodeTrapSFX, &typeid(ExplodeTrapAFX)},
                 {&A::IsMachineGunSummon, &S::IsMachineGunSummon, &typeid(MachineGunSummonAFX)},
                 {&A::IsTeleportAFX, &S::IsTeleportSFX, &typeid(TeleportAFX)}};
    for (const Case& c : cases) {
        auto a = MakeSkillAFXParam(c.type, "{}");
        auto s = MakeSkillSFXParam(c.type, "{}");
        const AFXParam& ar = *a;
        const SFXParam& sr = *s;
        EXPECT_EQ(typeid(ar), c.afx) << c.type;
        EXPECT_EQ(typeid(sr), c.sfx) << c.type;
        // A row names its family by the AFX class only, and the SFX test is held to the same
        // class, which works because the classes are paired in the cases. For "nova" just the nova
        // row may answer true; for "create_buffs" no row may, as none names the base class.
        for (const auto& [isA, isS, cls] : tests) {
            EXPECT_EQ(isA(c.type), *cls == c.afx) << c.type;
            EXPECT_EQ(isS(c.type), *cls == c.afx) << c.type;
        }
    }
    // A fresh cue of every getter has volume 1 and no name.
    auto mg = MakeSkillAFXParam("machine_gun_common", "{}");
    // Two cues come from a record whose text is empty of cues and two from a null pointer. Both
    // routes must give the same default, so callers can read the cue without testing the record
    // first.
    for (const AFXControlParam& cue : {A::GetAFXExplode(mg.get()), A::GetAFXDestroy(mg.get()),
                                       A::GetAFXMuzzle(nullptr), A::GetAFXDestroy(nullptr)}) {
        EXPECT_TRUE(cue.name.empty());
        EXPECT_FLOAT_EQ(cue.volume, 1.0f);
    }
    // For a sniper_bounce the hit effect is sfx_collision. The text also holds sfx_explode_extra,
    // the key a nova uses, to show that the choice depends on the class and not on which key is
    // present.
    auto bounce = MakeSkillSFXParam("sniper_bounce", R"({"sfx_collision":"hit_{0}","sfx_explode_extra":"x"})");
    EXPECT_EQ(S::GetSFXHit(bounce.get()), "hit_{0}");
    EXPECT_EQ(S::GetSFXHit(nullptr), "");
    // A sniper_common has no hit effect, even with the nova's key in its text. The temporary
    // record lives until the end of this expression, so the raw pointer stays valid during the
    // call.
    EXPECT_EQ(S::GetSFXHit(MakeSkillSFXParam("sniper_common", R"({"sfx_explode_extra":"x"})").get()), "");
}

TEST(SkillParamsTest, NameListsAreExact) {
    // Table cells are matched against these strings, so a changed constant would send existing
    // rows to a fallback class without a compile error. The literals are written out here to make
    // such a change fail. "passive" appears both as a trigger and as a category.
    const std::vector<std::pair<std::string_view, std::string_view>> names = {
        {EffectTriggerDef::ONCE, "once"},
        {EffectTriggerDef::HOLD, "hold"},
        {EffectTriggerDef::BURST, "burst"},
        {EffectTriggerDef::IMMEDIATE, "immediate"},
        {EffectTriggerDef::PASSIVE, "passive"},
        {EffectTriggerDef::HIDDEN, "hidden"},
        {EffectTriggerDef::CHARGE, "charge"},
        {SkillCategoryDef::MAIN_WEAPON, "main_weapon"},
        {SkillCategoryDef::ABILITY, "ability"},
        {SkillCategoryDef::SPECIAL, "special_weapon"},
        {SkillCategoryDef::BALL, "football"},
        {SkillCategoryDef::PASSIVE, "passive"},
        {SkillRangeDef::SINGLE, "single"},
        {SkillRangeDef::AOE, "aoe"},
        {BuffSFXDef::SIMPLE_LOOP, "type_simple_loop"},
        {BuffSFXDef::SIMPLE_ONCE, "type_simple_once"},
        {BuffSFXDef::THREE_STAGES, "type_three_stages"},
        {BuffCatDef::BUFF, "buff"},
        {BuffCatDef::DEBUFF, "debuff"},
    };
    for (const auto& [got, want] : names) EXPECT_EQ(got, want);
    const std::vector<std::string_view> effects = {
        "create_buffs", "machine_gun_common", "machine_gun_dual", "flame_thrower", "sniper_common",
        "sniper_charge", "sniper_burst", "sniper_dual", "sniper_dual_burst", "sniper_bounce", "sniper_air",
        "artillery", "grenade", "throw_ball", "flag_missile", "air_strike", "trace_mine", "nova",
        "explode_trap", "teleport", "machine_gun_summon"};
    // Comparing whole vectors checks the order as well as the names; the loop below relies on
    // "create_buffs" being at index 0.
    EXPECT_EQ(std::vector<std::string_view>(EffectDef::ALL.begin(), EffectDef::ALL.end()), effects);
    EXPECT_EQ(EffectDef::CREATE_BUFFS, "create_buffs");
    EXPECT_EQ(EffectDef::SNIPER_CHARGE, "sniper_charge");
    // The twenty effect names are the twenty classes; "create_buffs" has none.
    EXPECT_FALSE(IsKnownEffectType(EffectDef::CREATE_BUFFS));
    // Starts at 1 to skip "create_buffs", which has no record class and is checked on its own
    // above.
    for (std::size_t i = 1; i < EffectDef::ALL.size(); ++i) EXPECT_TRUE(IsKnownEffectType(EffectDef::ALL[i]));
}

// The records a tank builds from the kit's skill rows.
class SkillTablesTest : public test::BattleFlowTest {
protected:
    // Numbers the skills from 1 in the order given, and PlayerComp keys its per-skill records by
    // that number: the first name is read back with at(1), the second with at(2).
    static BattlePlayerData Player(std::vector<std::string> skills) {
        BattlePlayerData p;
        p.actorId = 7;
        p.carId = "tank_a";
        p.camp = 1;
        p.maxHp = 100;
        std::int32_t n = 1;
        for (auto& s : skills) p.skills.push_back(SkillData{n++, s, 1});
        return p;
    }
};

TEST_F(SkillTablesTest, TheKitsRowsGiveTheirRecords) {
    // The order of the names fixes the numbers used below: 1 is the charge skill, 2 the bounce, 3
    // the hold and 4 the special one. Buff records are keyed by buff name instead.
    PlayerComp p(Player({"skill_charge", "skill_bounce", "skill_hold", "skill_special"}));
    const auto& effects = p.SkillEffectParams();
    ASSERT_TRUE(Is<sniper_charge>(effects.at(1)));
    for (const auto& [held, range] : {std::pair{0.0f, 4.0f}, std::pair{1.0f, 7.0f}, std::pair{4.0f, 10.0f}})
        EXPECT_FLOAT_EQ(EffectParamHelper::GetRange(effects.at(1).get(), held), range) << held;
    EXPECT_EQ(EffectParamHelper::GetCadence(effects.at(1).get()), 0.0f); // "cadence":"3" is no number
    // Taken after the record was built and read, so one means that the mistyped cell was reported
    // a single time.
    EXPECT_EQ(Warnings("json type mismatch:cadence"), 1);
    // "charge" has no trigger class; "once" of sniper_bounce reads nothing of its hold-like members.
    EXPECT_TRUE(Is<EffectTriggerParam>(p.EffectTriggerParams().at(1)));
    EXPECT_TRUE(Is<EffectOnceTriggerParam>(p.EffectTriggerParams().at(2)));
    ASSERT_TRUE(Is<EffectHoldTriggerParam>(p.EffectTriggerParams().at(3)));
    EXPECT_EQ(static_cast<const EffectHoldTriggerParam&>(*p.EffectTriggerParams().at(3)).max_amount, 5);
    EXPECT_TRUE(Is<EffectParam>(effects.at(4))); // "create_buffs"
    EXPECT_TRUE(Is<EffectPassiveTriggerParam>(p.EffectTriggerParams().at(4)));

    // Cues and effect names from skill_basic.
    ASSERT_TRUE(Is<SniperBulletAFX>(p.SkillAFXParams().at(1)));
    const AFXControlParam muzzle = AFXParamHelper::GetAFXMuzzle(p.SkillAFXParams().at(1).get());
    EXPECT_EQ(muzzle.name, "shot.ogg");
    EXPECT_FLOAT_EQ(muzzle.volume, 1.0f);
    EXPECT_TRUE(AFXParamHelper::GetAFXExplode(p.SkillAFXParams().at(1).get()).name.empty());
    ASSERT_TRUE(Is<SniperBulletSFX>(p.SkillSFXParams().at(1)));
    EXPECT_EQ(static_cast<const SniperBulletSFX&>(*p.SkillSFXParams().at(1)).sfx_explode, "boom_{0}_{1}.prefab");
    // Skill 2 is the bounce skill, so this answer comes from its collision effect, not from an
    // explosion.
    EXPECT_EQ(SFXParamHelper::GetSFXHit(p.SkillSFXParams().at(2).get()), "bounce_{0}.prefab");
    EXPECT_TRUE(Is<MachineGunBulletSFX>(p.SkillSFXParams().at(3)));
    EXPECT_TRUE(Is<SFXParam>(p.SkillSFXParams().at(4)));

    // The buff states of each sfx_type.
    EXPECT_TRUE(Is<BuffSimpleSFX>(p.BuffSFXParams().at("buff_loop")));
    // The loop and once kinds share one class; only the three-stage kind has its own, with timing
    // members such as sfx_begin_time.
    EXPECT_TRUE(Is<BuffSimpleSFX>(p.BuffSFXParams().at("buff_once")));
    ASSERT_TRUE(Is<BuffThreeStageSFX>(p.BuffSFXParams().at("buff_three")));
    EXPECT_FLOAT_EQ(static_cast<const BuffThreeStageSFX&>(*p.BuffSFXParams().at("buff_three")).sfx_begin_time, 0.5f);
    ASSERT_TRUE(Is<BuffAFX>(p.BuffAFXParams().at("buff_loop")));
    const auto& buzz = static_cast<const BuffAFX&>(*p.BuffAFXParams().at("buff_loop")).afx_main;
    EXPECT_EQ(buzz.name, "buzz.ogg");
    EXPECT_TRUE(buzz.loop);
    // A member of the wrong type is a warning and does not count here. This error is for cells
    // that do not hold a JSON object, and the rows used above have none.
    EXPECT_EQ(Errors("bad skill params json:"), 0);
}

TEST_F(SkillTablesTest, CellsThatAreNotJsonObjectsGiveDefaultsAndOneLineEach) {
    PlayerComp p(Player({"skill_bad"}));
    // The class still follows the type name when the cell is unusable; only the members fall back
    // to their defaults, so range reads 0 and the names below are empty.
    ASSERT_TRUE(Is<sniper_common>(p.SkillEffectParams().at(1)));
    EXPECT_EQ(EffectParamHelper::GetRange(p.SkillEffectParams().at(1).get(), 0), 0.0f);
    EXPECT_TRUE(Is<EffectOnceTriggerParam>(p.EffectTriggerParams().at(1)));
    ASSERT_TRUE(Is<SniperBulletSFX>(p.SkillSFXParams().at(1)));
    EXPECT_TRUE(static_cast<const SniperBulletSFX&>(*p.SkillSFXParams().at(1)).sfx_projectile.empty());
    ASSERT_TRUE(Is<BuffSimpleSFX>(p.BuffSFXParams().at("buff_bad")));
    EXPECT_TRUE(static_cast<const BuffSimpleSFX&>(*p.BuffSFXParams().at("buff_bad")).sfx_main.empty());
    EXPECT_EQ(Errors("bad skill params json:skill_bad_lv1"), 1);
    // Errors are counted by matching text, so this prefix also takes in the "skill_bad_lv1" line
    // counted just above: one for that row and one for the sfx_config make 2.
    EXPECT_EQ(Errors("bad skill params json:skill_bad"), 2); // the level row and the "[1,2]" sfx_config
    EXPECT_EQ(Errors("bad skill params json:buff_bad"), 1);
    // With no row name the count covers the whole build: two lines for the skill and one for the
    // buff make 3, so no further cell was reported.
    EXPECT_EQ(Errors("bad skill params json:"), 3);
}

TEST(SkillParamsTest, ParseSkillParamsJsonNeverThrows) {
    EXPECT_TRUE(ParseSkillParamsJson(R"({"a":1})", "r").is_object());
    // Valid JSON that is not an object, such as [1], 3 or null, is turned into the same discarded
    // value as broken text. Callers therefore need one is_discarded test and no exception handling
    // before they read members.
    for (const char* bad : {"", "not json", "[1]", "3", R"("x")", "{", "null"})
        EXPECT_TRUE(ParseSkillParamsJson(bad, "r").is_discarded()) << bad;
}

} // namespace
} // namespace skarn
