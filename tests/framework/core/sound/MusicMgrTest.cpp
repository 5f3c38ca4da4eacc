/*
 * Checks the background-music manager against a fake asset source: what its one audio source
 * holds, which pieces stay registered and how many references each clip keeps. Loading is
 * asynchronous: Play or Register sends a request and a later th().Step() delivers the answer, so a
 * test steps before it expects sound. The manager's log lines are part of the checked behaviour.
 * The fixture sets the asset source before Start() and shuts the manager down when a test ends.
 */
#include <gtest/gtest.h>

#include <limits>

#include "framework/core/sound/MusicMgr.h"
#include "platform/engine/audio/AudioClip.h"
#include "platform/engine/audio/AudioRecorder.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/scene/SceneObject.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "tests/framework/core/support/FakeAssetSource.h"

namespace orn::testing {
namespace {

using eng::LogKind;

// assets is declared before music, so it is destroyed after the manager that points at it.
class MusicMgrTest : public CoreFixture {
protected:
    MusicMgrTest() {
        assets.AddClip("bgm_main.mp3", 30.0f);
        assets.AddClip("bgm_battle.mp3", 30.0f);
        music.SetAssetSource(&assets);
        music.Start();
    }
    ~MusicMgrTest() override { music.Shutdown(); }
    // Needs a live audio source, so it cannot be used after Shutdown(), when Source() is null. No
    // clip reads as an empty string.
    const char* Clip() const {
        eng::AudioClip* c = music.Source()->clip();
        return c != nullptr ? c->name().c_str() : "";
    }
    std::size_t Plays(const std::string& clip) const {
        return eng::AudioRecorder::Find(eng::AudioCall::Play, clip).size();
    }

    FakeAssetSource assets;
    MusicMgr music;
};

TEST_F(MusicMgrTest, UnregisteredPiecePlaysWhenItArrivesAndIsNotRestarted) {
    ASSERT_NE(music.Source(), nullptr);
    EXPECT_EQ(music.Source()->sceneObject()->name(), "musicObject");
    music.Play("bgm_main.mp3", 0.6f, true);
    EXPECT_TRUE(th().HasLine(LogKind::Info, "not registered audio: bgm_main.mp3, register it and then play"));
    // The piece is already remembered as the wanted one, although nothing sounds until its clip
    // arrives.
    EXPECT_FALSE(music.IsPlaying());
    EXPECT_EQ(music.PlayingSound(), "bgm_main.mp3");
    th().Step();
    EXPECT_TRUE(music.IsPlaying());
    EXPECT_STREQ(Clip(), "bgm_main.mp3");
    EXPECT_FLOAT_EQ(music.Source()->volume(), 0.6f);
    EXPECT_TRUE(music.Source()->loop());
    // Ten steps move the play position past 0.1 s. The same Play again must leave it there; a
    // restart would add a second Play record and put the time back to the start.
    th().Step(10);
    music.Play("bgm_main.mp3", 0.6f, true);
    EXPECT_EQ(Plays("bgm_main.mp3"), 1u);
    EXPECT_GT(music.Source()->time(), 0.1f);
}

TEST_F(MusicMgrTest, ClipArrivingAfterAnotherPlayStaysRegisteredAndSilent) {
    // Main is answered on the third step and battle on the first, so the older request gets the
    // later answer.
    assets.SetDelay("bgm_main.mp3", 3);
    music.Play("bgm_main.mp3", 0.6f, true);
    music.Play("bgm_battle.mp3", 1.0f, false);
    th().Step(); // battle arrives and plays
    EXPECT_STREQ(Clip(), "bgm_battle.mp3");
    th().Step(3); // main arrives late
    EXPECT_TRUE(music.IsRegister("bgm_main.mp3"));
    EXPECT_EQ(assets.RefCount("bgm_main.mp3"), 1);
    EXPECT_EQ(Plays("bgm_main.mp3"), 0u);
    EXPECT_STREQ(Clip(), "bgm_battle.mp3");
    // Registered but still loading: the warning and the error, and it starts when it arrives.
    assets.SetDelay("bgm_slow.mp3", 2);
    assets.AddClip("bgm_slow.mp3", 5.0f);
    music.Register("bgm_slow.mp3");
    music.Register("bgm_slow.mp3");
    EXPECT_TRUE(th().HasLine(LogKind::Warning, "duplicate sound register: bgm_slow.mp3"));
    music.Play("bgm_slow.mp3", 1.0f, false);
    EXPECT_TRUE(th().HasLine(LogKind::Warning, "audio clip is null: bgm_slow.mp3"));
    EXPECT_TRUE(th().HasLine(LogKind::Error, "clip is null: bgm_slow.mp3"));
    th().Step(2);
    EXPECT_STREQ(Clip(), "bgm_slow.mp3");
}

TEST_F(MusicMgrTest, StopWithUnregisterReleasesAndALaterPlayLoadsAgain) {
    music.Play("bgm_main.mp3", 0.6f, true);
    th().Step();
    EXPECT_EQ(assets.RefCount("bgm_main.mp3"), 1);
    music.Stop(true);
    EXPECT_FALSE(music.IsPlaying());
    // Stop resets volume, name and loop flag too; with true it also gives up the registration and
    // the clip's last reference.
    EXPECT_EQ(music.Volume(), 0.0f);
    EXPECT_EQ(music.PlayingSound(), "");
    EXPECT_FALSE(music.Loop());
    EXPECT_FALSE(music.IsRegister("bgm_main.mp3"));
    EXPECT_EQ(assets.RefCount("bgm_main.mp3"), 0);
    music.Play("bgm_main.mp3", 0.6f, true);
    // The second request shows that the clip was really dropped and not taken from a leftover
    // registration.
    EXPECT_EQ(assets.Requests("bgm_main.mp3"), 2);
    th().Step();
    EXPECT_TRUE(music.IsPlaying());
    // Without unregistering the clip stays.
    music.Stop();
    EXPECT_TRUE(music.IsRegister("bgm_main.mp3"));
    EXPECT_EQ(music.Volume(), 0.0f);
}

// A piece whose load failed is not kept registered without a clip: the next Play asks for it again.
TEST_F(MusicMgrTest, AFailedLoadUnregistersThePieceSoTheNextPlayLoadsItAgain) {
    music.Play("bgm_late.mp3", 0.6f, true); // unknown yet: the load fails
    th().Step();
    EXPECT_FALSE(music.IsRegister("bgm_late.mp3"));
    EXPECT_EQ(music.PlayingSound(), "");
    EXPECT_FALSE(music.IsPlaying());
    assets.AddClip("bgm_late.mp3", 30.0f);
    music.Play("bgm_late.mp3", 0.6f, true);
    EXPECT_EQ(assets.Requests("bgm_late.mp3"), 2);
    th().Step();
    EXPECT_TRUE(music.IsPlaying());
    EXPECT_STREQ(Clip(), "bgm_late.mp3");
    // A registration that failed while another piece plays leaves that piece alone.
    music.Register("bgm_missing.mp3");
    th().Step();
    EXPECT_FALSE(music.IsRegister("bgm_missing.mp3"));
    EXPECT_TRUE(music.IsPlaying());
    EXPECT_EQ(music.PlayingSound(), "bgm_late.mp3");
}

TEST_F(MusicMgrTest, MuteAndEnableSilenceTheSource) {
    music.Play("bgm_main.mp3", 0.6f, true);
    th().Step();
    music.SetMute(true);
    EXPECT_TRUE(music.Source()->mute());
    music.Play("bgm_battle.mp3", 1.0f, true);
    th().Step();
    EXPECT_TRUE(music.Source()->mute()); // survives a later Play
    music.SetMute(false);
    EXPECT_FALSE(music.Source()->mute());
    music.SetEnable(false);
    EXPECT_TRUE(music.Source()->mute());
    // Mute and enable are separate flags and either one silences the source, so switching mute on
    // and off while disabled changes nothing.
    music.SetMute(true);
    music.SetMute(false);
    EXPECT_TRUE(music.Source()->mute()); // still disabled
    music.SetEnable(true);
    EXPECT_FALSE(music.Source()->mute());
    music.SetVolume(2.0f);
    EXPECT_EQ(music.Volume(), 1.0f);
    EXPECT_EQ(music.Source()->volume(), 1.0f);
    // NaN fails every ordered comparison, so a plain clamp to 0..1 would let it through; it has to
    // end as 0.
    music.SetVolume(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(music.Volume(), 0.0f);
    EXPECT_EQ(music.Source()->volume(), 0.0f);
}

TEST_F(MusicMgrTest, LoadAnswersThatCannotBeUsedAndLateAnswersAfterShutdown) {
    assets.AddNonClip("bgm_text");
    music.Register("bgm_text");
    music.Register("bgm_gone.mp3");
    music.UnRegister("bgm_gone.mp3");
    th().Step();
    EXPECT_TRUE(th().HasLine(LogKind::Warning, "sound is null: bgm_text"));
    EXPECT_TRUE(th().HasLine(LogKind::Warning, "unregistered audio clip: bgm_gone.mp3"));
    music.Register("bgm_main.mp3");
    th().Step();
    // A repeated answer for a clip already held must not add a reference, so the count stays at 1.
    assets.AnswerAgain("bgm_main.mp3");
    th().Step();
    EXPECT_TRUE(th().HasLine(LogKind::Warning, "audio clip existed: bgm_main.mp3"));
    EXPECT_EQ(assets.RefCount("bgm_main.mp3"), 1);

    auto other = std::make_unique<MusicMgr>();
    other->SetAssetSource(&assets);
    other->Start();
    other->Play("bgm_battle.mp3", 1.0f, false);
    // The request is still open when this manager goes; the late answer must not leave a reference
    // behind.
    other->Shutdown();
    other.reset();
    th().Step(); // the answer finds no manager
    EXPECT_EQ(assets.RefCount("bgm_battle.mp3"), 0);
    // The fixture's destructor calls Shutdown() once more, so it runs twice on this manager.
    music.Shutdown();
    EXPECT_EQ(assets.RefCount("bgm_main.mp3"), 0);
    EXPECT_EQ(music.Source(), nullptr);
    music.Stop(true); // no source: nothing
}

} // namespace
} // namespace orn::testing
