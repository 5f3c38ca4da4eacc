/*
 * Checks audio playback without listening to it: the sources' positions move with the host's
 * frames, the recorder keeps the calls made on them, and EffectiveVolume works out how loud a
 * source would be. Each test steps the host by frames of 1/60 s and compares the position with the
 * number of frames. Clips are plain locals with a name, a length and a load state, which is what
 * the cases vary.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/audio/AudioClip.h"
#include "platform/engine/audio/AudioListener.h"
#include "platform/engine/audio/AudioRecorder.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/testing/TestHost.h"
#include "platform/engine/time/Time.h"

namespace {

using eng::AudioCall;
using eng::AudioClip;
using eng::AudioDataLoadState;
using eng::AudioRolloffMode;
using eng::AudioSource;
using eng::SceneObject;

// Keeps a host alive for the length of a test, since NewSource creates its objects in that host's
// scene.
struct AudioWorld {
    eng::TestHost th;
    AudioSource* NewSource(const char* name, AudioClip* clip) {
        auto* so = SceneObject::Create(name);
        auto* s = so->AddComponent<AudioSource>();
        s->SetClip(clip);
        return s;
    }
};

TEST(AudioTest, OneShotEndsAtItsLengthAndLoopsWrap) {
    AudioWorld w;
    AudioClip shortClip("beep", 0.5f);
    AudioSource* once = w.NewSource("once", &shortClip);
    AudioSource* looped = w.NewSource("looped", &shortClip);
    looped->SetLoop(true);
    once->Play();
    looped->Play();
    EXPECT_TRUE(once->isPlaying());
    // 29 frames of 1/60 s: 0.483 s, still playing; the 30th frame reaches 0.5 s.
    w.th.Step(29);
    EXPECT_TRUE(once->isPlaying());
    EXPECT_NEAR(once->time(), 29.0f / 60.0f, 1e-5f);
    w.th.Step();
    EXPECT_FALSE(once->isPlaying());
    EXPECT_TRUE(looped->isPlaying());
    // 600 frames are 10 s, twenty times the clip's length, so the position must have wrapped many
    // times to stay under 0.5 s.
    w.th.Step(600);
    EXPECT_TRUE(looped->isPlaying());
    EXPECT_LT(looped->time(), 0.5f);
}

TEST(AudioTest, TimeScaleDoesNotSlowAudioAndPauseFreezesIt) {
    AudioWorld w;
    AudioClip clip("c", 1.0f);
    AudioSource* s = w.NewSource("s", &clip);
    s->Play();
    // With a time scale of zero game time stands still, yet 30 frames must still carry the source
    // to 0.5 s.
    eng::Time::SetTimeScale(0.0f);
    w.th.Step(30);
    EXPECT_NEAR(s->time(), 0.5f, 1e-4f);
    w.th.SetPaused(true);
    w.th.Step(30);
    w.th.SetPaused(false);
    w.th.Step();
    // The 30 paused frames add nothing: 30 frames before the pause and 1 after it give 31/60 s.
    EXPECT_NEAR(s->time(), 31.0f / 60.0f, 1e-4f);
}

TEST(AudioTest, InactiveObjectHoldsItsPositionAndResumes) {
    AudioWorld w;
    AudioClip clip("c", 1.0f);
    AudioSource* s = w.NewSource("s", &clip);
    s->Play();
    w.th.Step(6);
    s->sceneObject()->SetActive(false);
    EXPECT_FALSE(s->isPlaying());
    // Six frames gave 0.1 s. The 120 inactive frames are longer than the whole clip, so a source
    // that kept counting would have run out by now.
    w.th.Step(120);
    EXPECT_NEAR(s->time(), 0.1f, 1e-4f);
    s->sceneObject()->SetActive(true);
    EXPECT_TRUE(s->isPlaying());
    w.th.Step(6);
    EXPECT_NEAR(s->time(), 0.2f, 1e-4f);
}

TEST(AudioTest, PlayWithoutLoadedDataStaysSilent) {
    AudioWorld w;
    struct Case {
        AudioDataLoadState state;
        bool withClip;
        bool plays;
    };
    const Case cases[] = {
        {AudioDataLoadState::Loaded, true, true},   {AudioDataLoadState::Unloaded, true, false},
        {AudioDataLoadState::Loading, true, false}, {AudioDataLoadState::Failed, true, false},
        {AudioDataLoadState::Loaded, false, false},
    };
    for (const Case& c : cases) {
        AudioClip clip("c", 1.0f, c.state);
        AudioSource* s = w.NewSource("s", c.withClip ? &clip : nullptr);
        s->Play();
        EXPECT_EQ(s->isPlaying(), c.plays) << static_cast<int>(c.state) << " clip " << c.withClip;
        w.th.Step();
        // Looks again after a frame, so that a source that starts or drops out late is caught too.
        EXPECT_EQ(s->isPlaying(), c.plays);
        // The clip is a local of this loop pass, so the source that points to it has to go first.
        eng::DestroyImmediate(s->sceneObject());
    }
}

TEST(AudioTest, RecorderKeepsEveryCallWithTheSourceSettings) {
    AudioWorld w;
    AudioClip clip("boom", 2.0f);
    AudioSource* s = w.NewSource("emitter", &clip);
    s->SetVolume(0.25f);
    s->SetLoop(true);
    s->SetMute(true);
    s->SetSpatialBlend(1.0f);
    s->SetMinDistance(0.0f);
    s->SetMaxDistance(25.0f);
    s->SetRolloffMode(AudioRolloffMode::Custom);
    w.th.Step(3);
    s->Play();
    w.th.Step();
    s->Pause();
    s->Stop();
    const auto& recs = eng::AudioRecorder::Entries();
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(eng::AudioRecorder::Describe(recs[0]),
              "play frame=3 obj=emitter clip=boom vol=0.25 mute=1 loop=1 blend=1 dist=0-25 rolloff=custom");
    EXPECT_TRUE(recs[0].started);
    EXPECT_EQ(recs[1].call, AudioCall::Pause);
    // Pause was called after the fourth step, while Play was recorded with frame 3.
    EXPECT_EQ(recs[1].frame, 4);
    EXPECT_EQ(recs[2].call, AudioCall::Stop);
    EXPECT_EQ(eng::AudioRecorder::Find(AudioCall::Play, "boom").size(), 1u);
    EXPECT_TRUE(eng::AudioRecorder::Find(AudioCall::Play, "other").empty());
}

TEST(AudioTest, EffectiveVolumeFollowsListenerDistance) {
    AudioWorld w;
    auto* ear = SceneObject::Create("camera");
    ear->AddComponent<eng::AudioListener>();
    AudioClip clip("c", 10.0f);
    AudioSource* s = w.NewSource("s", &clip);
    s->SetVolume(0.8f);
    s->SetSpatialBlend(1.0f);
    s->SetMinDistance(2.0f);
    s->SetMaxDistance(10.0f);
    // Read at distance divided by the maximum distance: 5 of 10 gives 0.5, and 0.5 times the
    // volume 0.8 is 0.4.
    const eng::AnimationCurve fall = eng::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.0f);
    struct Case {
        AudioRolloffMode mode;
        float distance;
        float expected;
    };
    // Logarithmic is volume x min / distance, with the distance held between min and max: at 4 it
    // is 0.8 x 2 / 4 = 0.4, and at 20 it stays at the value for 10, 0.8 x 2 / 10 = 0.16. Linear
    // falls from min to max: at 6 it is 0.8 x (10 - 6) / (10 - 2) = 0.4, and from 10 on it is
    // zero.
    const Case cases[] = {
        {AudioRolloffMode::Logarithmic, 1.0f, 0.8f},   {AudioRolloffMode::Logarithmic, 4.0f, 0.4f},
        {AudioRolloffMode::Logarithmic, 20.0f, 0.16f}, {AudioRolloffMode::Linear, 2.0f, 0.8f},
        {AudioRolloffMode::Linear, 6.0f, 0.4f},        {AudioRolloffMode::Linear, 12.0f, 0.0f},
        {AudioRolloffMode::Custom, 0.0f, 0.8f},        {AudioRolloffMode::Custom, 5.0f, 0.4f},
        {AudioRolloffMode::Custom, 10.0f, 0.0f},
    };
    s->Play();
    for (const Case& c : cases) {
        s->SetRolloffMode(c.mode);
        s->SetCustomRolloffCurve(c.mode == AudioRolloffMode::Custom ? &fall : nullptr);
        s->transform()->SetPosition({c.distance, 0.0f, 0.0f});
        EXPECT_NEAR(eng::EffectiveVolume(*s), c.expected, 1e-4f)
            << static_cast<int>(c.mode) << " at " << c.distance;
    }
    // A flat source ignores the distance; half blend mixes.
    s->SetRolloffMode(AudioRolloffMode::Linear);
    s->transform()->SetPosition({12.0f, 0.0f, 0.0f});
    s->SetSpatialBlend(0.0f);
    EXPECT_NEAR(eng::EffectiveVolume(*s), 0.8f, 1e-4f);
    // At 12 the linear falloff is zero, so only the flat half is left: 0.8 x 0.5 = 0.4.
    s->SetSpatialBlend(0.5f);
    EXPECT_NEAR(eng::EffectiveVolume(*s), 0.4f, 1e-4f);
    s->SetMute(true);
    EXPECT_EQ(eng::EffectiveVolume(*s), 0.0f);
    s->SetMute(false);
    // Without an active listener even the flat half of the blend is silent.
    ear->SetActive(false);
    EXPECT_EQ(eng::EffectiveVolume(*s), 0.0f);
}

} // namespace
