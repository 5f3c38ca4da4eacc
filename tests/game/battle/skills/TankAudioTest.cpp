// The tank audio component on a real tank: engine sounds from its object's sources and skill clips loaded on
// demand through an asset source.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/battle/actors/AudioComp.h"
#include "platform/engine/audio/AudioClip.h"
#include "platform/engine/audio/AudioSource.h"
#include "tests/game/battle/skills/SkillTestKit.h"

namespace skarn {
namespace {

class TankAudioTest : public test::SkillFixture {
protected:
    TankAudioTest() {
        // Player 7 carries a special skill beside a plain one.
        test::MatchBuilder::Player p;
        p.actorId = 7;
        p.camp = 2;
        p.skills = {{71, "skill_engine_up_1"}, {72, "skill_gun"}};
        Login(test::MatchBuilder::Standard().AddPlayer(p).Build());
        clips.AddClip("sfx_skill_gun.wav", 2.0f);
        clips.AddClip("sfx_skill_missile.wav", 2.0f);
    }
    // A tank with the four engine sources (clips of 1 s) on its object and the component attached.
    AudioComp& Attach(std::int32_t id) {
        PlayerComp& p = AddTank(id);
        eng::SceneObject* go = p.Go();
        go->SetActive(true);
        for (const char* n : {"forward", "idle", "speedup_start", "speedup_continus"}) {
            auto* clip = engineClips.emplace_back(std::make_unique<eng::AudioClip>(n, 1.0f)).get();
            go->AddComponent<eng::AudioSource>()->SetClip(clip);
        }
        auto comp = std::make_unique<AudioComp>();
        comp->SetAssetSource(&clips);
        return *p.Owner()->CompMgr().AddComp(std::move(comp));
    }
    static bool Playing(const eng::AudioSource* s) { return s != nullptr && s->isPlaying(); }

    orn::testing::FakeAssetSource clips;
    std::vector<std::unique_ptr<eng::AudioClip>> engineClips;
};

TEST_F(TankAudioTest, ASkillCastLoadsItsClipOnceAndPlaysItForFiveSeconds) {
    AudioComp& a = Attach(1);
    a.OnActorCastSkill(11); // skill_gun
    th().Step(3);
    eng::AudioSource* s = a.SkillSource("skill_gun");
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->clip(), nullptr);
    EXPECT_EQ(s->clip()->name(), "sfx_skill_gun.wav");
    EXPECT_TRUE(s->isPlaying());
    EXPECT_TRUE(s->loop());
    EXPECT_EQ(clips.RefCount("sfx_skill_gun.wav"), 1);
    th().StepFor(3.0);
    // The second cast reuses the source and restarts it from 0 for a fresh 5 s.
    a.OnActorCastSkill(11);
    EXPECT_EQ(clips.Requests("sfx_skill_gun.wav"), 1);
    EXPECT_LT(s->time(), 0.1f);
    th().StepFor(4.0);
    EXPECT_TRUE(s->isPlaying());
    th().StepFor(1.2);
    EXPECT_FALSE(s->isPlaying());
    a.OnActorCastSkill(11);
    EXPECT_TRUE(s->isPlaying());
    a.OnActorStopSkill(11);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(TankAudioTest, SpecialAndUnknownSkillsPlayNothing) {
    AudioComp& special = Attach(7);
    special.OnActorCastSkill(71);
    special.OnActorStopSkill(71);
    th().Step(3);
    EXPECT_EQ(special.SkillSource("skill_engine_up_1"), nullptr);
    EXPECT_EQ(clips.Requests("sfx_skill_engine_up_1.wav"), 0);
    EXPECT_EQ(Count(eng::LogKind::Error, "OnActorCastSkill : invalid skill id "), 0);
    special.OnActorCastSkill(99);
    special.OnActorStopSkill(99);
    EXPECT_EQ(Count(eng::LogKind::Error, "OnActorCastSkill : invalid skill id "), 2);
    EXPECT_TRUE(special.MultipleClipAudio().empty());
    // A clip that fails to load gives a source without a clip, holding nothing.
    clips.Fail("sfx_skill_gun.wav", 5);
    special.OnActorCastSkill(72);
    th().Step(3);
    ASSERT_NE(special.SkillSource("skill_gun"), nullptr);
    EXPECT_EQ(special.SkillSource("skill_gun")->clip(), nullptr);
    EXPECT_EQ(special.SkillClipRef("skill_gun"), nullptr);
}

TEST_F(TankAudioTest, ClipLoadsRacingEachOtherOrTheEndLeakNothing) {
    AudioComp& a = Attach(1);
    eng::SceneObject* go = a.Go();
    const auto before = go->GetComponents<eng::AudioSource>().size();
    a.OnActorCastSkill(12); // skill_missile, twice before the clip arrives
    a.OnActorCastSkill(12);
    th().Step(3);
    EXPECT_EQ(clips.Requests("sfx_skill_missile.wav"), 2);
    EXPECT_EQ(clips.RefCount("sfx_skill_missile.wav"), 1);
    EXPECT_EQ(go->GetComponents<eng::AudioSource>().size(), before + 1);
    EXPECT_TRUE(a.SkillSource("skill_missile")->isPlaying());
    // A load answering after the end takes no reference; the end releases what it held.
    a.OnActorCastSkill(11);
    a.Owner()->CompMgr().RemoveComp(&a);
    th().Step(3);
    EXPECT_EQ(clips.RefCount("sfx_skill_gun.wav"), 0);
    EXPECT_EQ(clips.RefCount("sfx_skill_missile.wav"), 0);
}

TEST_F(TankAudioTest, EngineSoundsSwitchAndTheIdleSoundPlaysOnceAfterEachForwardDrive) {
    AudioComp& a = Attach(1);
    ASSERT_NE(a.SpeedupContinusSource(), nullptr);
    a.CheckAndPlayIdleSource(); // not before the first drive
    EXPECT_FALSE(Playing(a.IdleSource()));
    a.CheckAndPlayForwardSource();
    EXPECT_TRUE(Playing(a.ForwardSource()));
    a.CheckAndPlayIdleSource();
    EXPECT_FALSE(Playing(a.ForwardSource()));
    EXPECT_TRUE(Playing(a.IdleSource()));
    th().StepFor(1.1);
    EXPECT_FALSE(Playing(a.IdleSource())); // once, for its clip's length
    a.CheckAndPlayIdleSource();
    EXPECT_FALSE(Playing(a.IdleSource()));
    a.CheckAndPlayForwardSource();
    a.CheckAndPlayIdleSource();
    EXPECT_TRUE(Playing(a.IdleSource()));

    // Speed-up after a drive stops the drive, plays the start, then loops the continuous part after 10 %.
    a.CheckAndPlayForwardSource();
    a.CheckAndPlaySpeedupSource();
    EXPECT_FALSE(Playing(a.ForwardSource()));
    EXPECT_TRUE(Playing(a.SpeedupStartSource()));
    EXPECT_FALSE(Playing(a.SpeedupContinusSource()));
    th().StepFor(0.15);
    EXPECT_TRUE(Playing(a.SpeedupContinusSource()));
    EXPECT_TRUE(a.SpeedupContinusSource()->loop());
    const float t = a.SpeedupContinusSource()->time();
    a.CheckAndPlaySpeedupSource(); // already playing: nothing changes
    EXPECT_FLOAT_EQ(a.SpeedupContinusSource()->time(), t);
    EXPECT_TRUE(a.IsSpeedupAudioPlaying());
    a.CheckAndStopSpeedupSource();
    EXPECT_FALSE(a.IsSpeedupAudioPlaying());
}

} // namespace
} // namespace skarn
