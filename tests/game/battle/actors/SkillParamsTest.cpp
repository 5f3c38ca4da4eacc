// The skill parameter families read from table JSON and the helpers that read them whatever their class.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>

#include "game/battle/skills/params/EffectParams.h"
#include "game/battle/skills/params/SFXParams.h"
#include "game/battle/skills/params/TriggerParams.h"
#include "game/data/params/AFXParams.h"

namespace skarn {
namespace {

// Builds parameter objects from an effect name and a JSON text, then checks which class came out
// and what the helpers read from it. The name chooses the class and the JSON fills only the fields
// that class has; helpers answer with zero, an empty name or the caller's fallback where a value
// does not apply. Class checks go through this template, which compares the dynamic type exactly:
// a derived class does not count as its base, and a null pointer gives false instead of being
// dereferenced.
template <typename T, typename P> bool Is(const std::shared_ptr<P>& p) { return p && typeid(*p) == typeid(T); }

TEST(SkillParamsTest, ChargedRangeAndFootballThrows) {
    auto charge = MakeEffectParam("sniper_charge", R"({"min_range":4,"range":10,"charge_time":2})");
    struct Case {
        float held, range;
    };
    // The range grows linearly from min_range to range over charge_time and then stays there. Held
    // for 1 of 2 s it is 4 + 6 * 0.5 = 7, and 5 s gives no more than the full 10.
    for (const Case c : {Case{0, 4}, Case{1, 7}, Case{2, 10}, Case{5, 10}}) {
        EXPECT_FLOAT_EQ(EffectParamHelper::GetRange(charge.get(), c.held), c.range) << c.held;
    }
    auto ball = MakeEffectParam("throw_ball", R"({"throw_angle":30,"radius":9})");
    // The ball's JSON has a radius of 9, yet the caller's fallback of 0.8 comes back, and so does
    // the gravity of 20. The grenade below has its own radius, and there 0.5 wins over the same
    // fallback.
    EXPECT_FLOAT_EQ(EffectParamHelper::GetSlingBallRadius(ball.get(), 0.8f), 0.8f);
    EXPECT_FLOAT_EQ(EffectParamHelper::GetSlingGravity(ball.get(), 20.0f), 20.0f);
    EXPECT_FLOAT_EQ(EffectParamHelper::GetThrowEffectParam(ball.get()).throw_angle, 30.0f);
    auto grenade = MakeEffectParam("grenade", R"({"radius":0.5,"gravity":9,"delay":1.5,"explode_radius":3})");
    EXPECT_FLOAT_EQ(EffectParamHelper::GetSlingBallRadius(grenade.get(), 0.8f), 0.5f);
    EXPECT_FLOAT_EQ(EffectParamHelper::GetDelay(grenade.get()), 1.5f);
    EXPECT_FLOAT_EQ(EffectParamHelper::GetExplodeRadius(grenade.get()), 3.0f);
}

TEST(SkillParamsTest, GettersTestTheExactClass) {
    // The JSON deliberately carries fan_angle and throw_angle, which the sniper getters must not
    // report; only the cadence comes through.
    auto sniper = MakeEffectParam("sniper_common", R"({"cadence":0.4,"fan_angle":9,"throw_angle":5})");
    const ThrowEffectParam t = EffectParamHelper::GetThrowEffectParam(sniper.get());
    EXPECT_EQ(t.throw_angle, 0.0f); // zeroed, never missing
    EXPECT_FLOAT_EQ(EffectParamHelper::GetCadence(sniper.get()), 0.4f);
    EXPECT_EQ(EffectParamHelper::GetFanAngle(sniper.get()), 0.0f);
    auto nova = MakeEffectParam("nova", R"({"cadence":0.4})");
    // Having the key in the JSON is not enough: for this class the cadence getter answers 0.
    EXPECT_EQ(EffectParamHelper::GetCadence(nova.get()), 0.0f);
    auto summon = MakeEffectParam("machine_gun_summon", R"({"range":12,"bullet_radius":0.2})");
    // One object can be known to one getter and unknown to another: its range of 12 is reported as
    // 0, while its bullet radius is read.
    EXPECT_EQ(EffectParamHelper::GetRange(summon.get(), 0), 0.0f);
    EXPECT_FLOAT_EQ(EffectParamHelper::GetBulletRadius(summon.get()), 0.2f);
    EXPECT_EQ(EffectParamHelper::GetCadence(nullptr), 0.0f);
    auto flame = MakeEffectParam("flame_thrower", R"({"cadence":0.3})");
    // The field is spelled candence, and the JSON key cadence does not fill it.
    EXPECT_EQ(static_cast<const flame_thrower&>(*flame).candence, 0.0f);
    // A name without a class of its own gives the plain base class, not null.
    EXPECT_TRUE(Is<EffectParam>(MakeEffectParam("laser", "{\"range\":3}")));
    // Text that cannot be parsed still gives the class chosen by the name, so callers get an
    // object either way.
    EXPECT_TRUE(Is<sniper_dual>(MakeEffectParam("sniper_dual", "not json")));
    EXPECT_FLOAT_EQ(EffectParamHelper::GetExplodeRadius(std::string_view(R"({"explode_radius":2.5})")), 2.5f);
    EXPECT_EQ(EffectParamHelper::GetExplodeRadius(std::string_view("")), 0.0f);
    // The summon counts as a sling effect and not as a machine gun, whatever its name suggests.
    EXPECT_TRUE(EffectParamHelper::IsSlingEffect("machine_gun_summon"));
    EXPECT_FALSE(EffectParamHelper::IsMachineGunEffect("machine_gun_summon"));
    EXPECT_TRUE(EffectParamHelper::IsSniperEffect("sniper_air"));
}

TEST(SkillParamsTest, TriggersFollowTheirKind) {
    // A charge trigger has no class of its own and stays the base; only the exact type check can
    // tell it from a hold trigger.
    EXPECT_TRUE(Is<EffectTriggerParam>(MakeEffectTriggerParam("charge", "{}")));
    auto hold = MakeEffectTriggerParam("hold", R"({"max_amount":4,"over_heat":true,"cadence":0.1})");
    // This check has to stop the test on failure, because the static casts below do not verify the
    // type themselves.
    ASSERT_TRUE(Is<EffectHoldTriggerParam>(hold));
    EXPECT_EQ(static_cast<const EffectHoldTriggerParam&>(*hold).max_amount, 4);
    EXPECT_TRUE(static_cast<const EffectHoldTriggerParam&>(*hold).over_heat);
}

TEST(SkillParamsTest, CuesAndEffectNames) {
    auto sniper = MakeSkillAFXParam("sniper_air", R"({"afx_muzzle":{"name":"shot.ogg"}})");
    ASSERT_TRUE(Is<SniperBulletAFX>(sniper));
    const AFXControlParam muzzle = AFXParamHelper::GetAFXMuzzle(sniper.get());
    EXPECT_EQ(muzzle.name, "shot.ogg");
    // A cue that gives only its name takes the defaults for the rest: full volume, no loop, no
    // delay.
    EXPECT_FLOAT_EQ(muzzle.volume, 1.0f);
    EXPECT_FALSE(muzzle.loop);
    EXPECT_EQ(muzzle.delay, 0.0f);
    // A cue missing from the JSON comes back as a default object with an empty name, so callers
    // test the name and not a pointer.
    EXPECT_TRUE(AFXParamHelper::GetAFXExplode(sniper.get()).name.empty());
    EXPECT_FLOAT_EQ(AFXParamHelper::GetAFXExplode(sniper.get()).volume, 1.0f);
    EXPECT_TRUE(AFXParamHelper::GetAFXDestroy(sniper.get()).name.empty());
    auto summon = MakeSkillAFXParam("machine_gun_summon", R"({"afx_destroyed":{"name":"down.ogg"}})");
    EXPECT_EQ(AFXParamHelper::GetAFXDestroy(summon.get()).name, "down.ogg");
    EXPECT_TRUE(Is<SlingBombAFX>(MakeSkillAFXParam("throw_ball", "")));
    EXPECT_TRUE(Is<SlingBombSFX>(MakeSkillSFXParam("throw_ball", "")));
    EXPECT_TRUE(Is<TeleportAFX>(MakeSkillAFXParam("teleport", "")));
    EXPECT_TRUE(Is<TeleportSFX>(MakeSkillSFXParam("teleport", "")));
    EXPECT_TRUE(Is<AFXParam>(MakeSkillAFXParam("laser", "")));
    EXPECT_TRUE(Is<SFXParam>(MakeSkillSFXParam("laser", "")));
    auto mg = MakeSkillSFXParam("machine_gun_common", R"({"sfx_dimiss":"d_{0}","sfx_dismiss":"x"})");
    // Both spellings are in the JSON with different values, which proves that sfx_dimiss is the
    // key being read. The {0} placeholder is kept as it is.
    EXPECT_EQ(static_cast<const MachineGunBulletSFX&>(*mg).sfx_dimiss, "d_{0}");
    auto nova = MakeSkillSFXParam("nova", R"({"sfx_explode_extra":"ring_{0}"})");
    // For nova the hit effect comes from sfx_explode_extra; the machine gun object below has none
    // to offer and gives an empty name.
    EXPECT_EQ(SFXParamHelper::GetSFXHit(nova.get()), "ring_{0}");
    EXPECT_EQ(SFXParamHelper::GetSFXHit(mg.get()), "");
    EXPECT_TRUE(Is<BuffSimpleSFX>(MakeBuffSFXParam("type_simple_loop", R"({"sfx_main":"m"})")));
    EXPECT_TRUE(Is<BuffThreeStageSFX>(MakeBuffSFXParam("type_three_stages", "")));
    EXPECT_TRUE(Is<SFXParam>(MakeBuffSFXParam("", R"({"sfx_main":"m"})")));
    EXPECT_EQ(MakeCamShakeParam(""), nullptr);
    auto shake = MakeCamShakeParam(R"({"cs_muzzle":{"name":"kick","magnitude":0.5}})");
    ASSERT_NE(shake->cs_muzzle, nullptr);
    EXPECT_FLOAT_EQ(shake->cs_muzzle->magnitude, 0.5f);
    // A shake that is not in the JSON stays null, unlike the sound cues, so callers must check the
    // pointer before using it.
    EXPECT_EQ(shake->cs_explode, nullptr);
}

} // namespace
} // namespace skarn
