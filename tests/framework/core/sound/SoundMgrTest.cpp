/*
 * Checks the sound-effect manager, the players it owns and the sounds those players keep in a list
 * per clip name. A test registers names with a player, runs a frame so that the fake asset source
 * answers, and then plays sound entities. Volume and mute set on the manager pass down through the
 * players to each source, while the manager's update drops sounds that have ended. Reference
 * counts in the asset source show when clips are released, and weak handles show when scene
 * objects are gone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "framework/core/sound/SoundEntity.h"
#include "framework/core/sound/SoundMgr.h"
#include "framework/core/sound/SoundPlayer.h"
#include "platform/engine/audio/AudioRecorder.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/scene/SceneObject.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "tests/framework/core/support/FakeAssetSource.h"

namespace orn::testing {
namespace {

using eng::LogKind;

// assets is declared before mgr because the players hold a pointer to it; Clear() in the
// destructor drops them while it still exists.
class SoundMgrTest : public CoreFixture {
protected:
    SoundMgrTest() {
        assets.AddClip("loop", 1.0f);
        assets.AddClip("short", 0.5f);
        assets.AddClip("other", 2.0f);
    }
    ~SoundMgrTest() override { mgr.Clear(); }

    // The manager owns the player, and the returned pointer is valid until the player is removed.
    // A key already in use gives null, and the refused player then dies with the local p.
    SoundPlayer* AddPlayer(const std::string& key) {
        auto p = std::make_unique<SoundPlayer>();
        p->SetAssetSource(&assets);
        return mgr.AddSoundPlayer(key, std::move(p));
    }
    // A frame as the game manager runs it: engine frame, then the sound manager's update.
    void Frame(int n = 1) {
        // The order matters: the engine step advances audio and delivers load answers, so the
        // update after it can drop a sound in the same frame in which it ended.
        for (int i = 0; i < n; ++i) {
            th().Step();
            mgr.Update();
        }
    }
    static std::shared_ptr<SoundEntity> Sound(const std::string& name, float volume = 1.0f,
                                              bool loop = false) {
        return std::make_shared<SoundEntity>(name, volume, loop, 0.0f, 1.0f, 500.0f);
    }
    // A name without a list gives null, which counts here as no sounds.
    static std::size_t Listed(const SoundPlayer& p, const std::string& name) {
        const auto* l = p.GetPlayingSoundEntities(name);
        return l == nullptr ? 0 : l->size();
    }

    FakeAssetSource assets;
    SoundMgr mgr;
};

TEST_F(SoundMgrTest, VolumeIsClampedAndReachesEverySound) {
    struct Case {
        float written;
        float stored;
    };
    const Case cases[] = {
        {1.5f, 1.0f}, {-0.5f, 0.0f}, {0.3f, 0.3f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    // NaN has to be stored as 0; it compares false with both limits, so a plain clamp would keep
    // it.
    for (const Case& c : cases) {
        mgr.SetVolume(c.written);
        EXPECT_EQ(mgr.Volume(), c.stored) << c.written;
    }
    // Stored as 1, which the player added next takes over: the sound's own 0.5 times 1 gives 0.5.
    // With the manager at 0.5 the same source drops to 0.5 * 0.5 = 0.25 while it plays.
    mgr.SetVolume(1.5f);
    SoundPlayer* p = AddPlayer("p");
    p->Register("loop");
    Frame();
    auto s = Sound("loop", 0.5f, true);
    p->Play(s);
    ASSERT_TRUE(s->IsPlaying());
    EXPECT_FLOAT_EQ(s->Source()->volume(), 0.5f);
    mgr.SetVolume(0.5f);
    EXPECT_FLOAT_EQ(s->Source()->volume(), 0.25f);
    // A sound started later takes the player's current volume too.
    auto later = Sound("loop", 0.5f, true);
    p->Play(later);
    EXPECT_FLOAT_EQ(later->Source()->volume(), 0.25f);
}

// A cue no preload list registered plays nothing and says so, once per name.
TEST_F(SoundMgrTest, PlayingAnUnregisteredNameWarnsOncePerName) {
    SoundPlayer* p = AddPlayer("p");
    // The asset source does have a clip for "other", so it is the missing registration that
    // refuses the sound, not a missing clip.
    for (const char* name : {"drive.ogg", "drive.ogg", "other"}) {
        auto s = Sound(name);
        p->Play(s);
        EXPECT_FALSE(s->IsPlaying());
    }
    int drive = 0, other = 0;
    for (const std::string& l : th().Lines(LogKind::Warning)) {
        // The comparison adds 1 for a matching line and 0 otherwise, so the totals count the
        // warnings for each name.
        drive += l.find("sound not registered: drive.ogg") != std::string::npos;
        other += l.find("sound not registered: other") != std::string::npos;
    }
    EXPECT_EQ(drive, 1);
    EXPECT_EQ(other, 1);
}

TEST_F(SoundMgrTest, MuteSilencesAtOnceAndBlocksNewSounds) {
    SoundPlayer* p = AddPlayer("p");
    p->Register("loop");
    Frame();
    auto s = Sound("loop", 1.0f, true);
    p->Play(s);
    mgr.SetMute(true);
    EXPECT_TRUE(s->Source()->mute());
    EXPECT_TRUE(p->Mute());
    auto blocked = Sound("loop");
    p->Play(blocked);
    EXPECT_FALSE(blocked->IsPlaying());
    // The refused sound must not enter the list; the one entry is the sound started before the
    // mute.
    EXPECT_EQ(Listed(*p, "loop"), 1u);
    // A player added while muted starts muted.
    SoundPlayer* q = AddPlayer("q");
    EXPECT_TRUE(q->Mute());
    mgr.SetMute(false);
    EXPECT_FALSE(s->Source()->mute());
    // Muting silenced the running sound without stopping it, so it is still playing once the mute
    // is lifted.
    EXPECT_TRUE(s->IsPlaying());
}

TEST_F(SoundMgrTest, TakenKeyLeavesTheFirstPlayerAndTheRefusedOneWithTheCaller) {
    SoundPlayer* first = AddPlayer("p");
    auto second = std::make_unique<SoundPlayer>("second_container");
    // std::move only offers the player. When the key is taken the manager does not take it, so
    // second still owns it afterwards, and the refusal logs nothing.
    EXPECT_EQ(mgr.AddSoundPlayer("p", std::move(second)), nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(mgr.GetSoundPlayer("p"), first);
    EXPECT_EQ(th().CountLines(LogKind::Error) + th().CountLines(LogKind::Warning), 0);
    // The weak handle outlives the player and shows whether its container object went too. The
    // object's destruction is checked after the next step.
    eng::Weak<eng::SceneObject> box = second->container();
    second.reset();
    th().Step();
    EXPECT_EQ(box.Get(), nullptr);

    mgr.RemoveSoundPlayer("absent");
    EXPECT_TRUE(th().HasLine(LogKind::Error, "snd mgr does not have splayer:absent"));
    // Taken before the removal, because first dangles as soon as the manager has destroyed the
    // player.
    eng::Weak<eng::SceneObject> firstBox = first->container();
    mgr.RemoveSoundPlayer("p");
    EXPECT_EQ(mgr.GetSoundPlayer("p"), nullptr);
    th().Step();
    EXPECT_EQ(firstBox.Get(), nullptr);
}

TEST_F(SoundMgrTest, FinishedSoundIsReleasedInTheFrameItEnds) {
    SoundPlayer* p = AddPlayer("p");
    p->Register("short");
    p->Register("loop");
    Frame();
    auto once = Sound("short");
    auto looped = Sound("loop", 1.0f, true);
    p->Play(once);
    p->Play(looped);
    // Taken while the sound is live, since releasing the entity also clears its data, as the empty
    // name below shows.
    eng::Weak<eng::SceneObject> onceGo = once->go();
    // 30 frames make 0.5 s, so after 29 the sound is at about 0.48 s and has to be listed still.
    Frame(29);
    EXPECT_EQ(Listed(*p, "short"), 1u);
    Frame(); // 0.5 s reached in this frame's audio step
    EXPECT_EQ(Listed(*p, "short"), 0u);
    EXPECT_TRUE(once->IsReleased());
    EXPECT_TRUE(once->name().empty());
    th().Step();
    EXPECT_EQ(onceGo.Get(), nullptr);
    // 300 frames are 5 s, five times the length of the looping clip, so reaching the clip's end
    // must not count as finished.
    Frame(300);
    EXPECT_EQ(Listed(*p, "loop"), 1u);
    EXPECT_TRUE(looped->IsPlaying());
}

TEST_F(SoundMgrTest, SoundOnAnInactiveObjectStaysListed) {
    SoundPlayer* p = AddPlayer("p");
    p->Register("short");
    Frame();
    auto* holder = eng::SceneObject::Create("holder");
    // This entity plays on an object the caller supplies instead of one of its own, which changes
    // what its release may destroy.
    auto s = std::make_shared<SoundEntity>(holder, "short", 1.0f, false, 0.0f, 1.0f, 500.0f, nullptr);
    p->Play(s);
    Frame(3);
    holder->SetActive(false);
    // 60 frames are twice the length of the clip. A source on an inactive object is not playing,
    // yet that must not be taken for the end of the sound.
    Frame(60);
    EXPECT_EQ(Listed(*p, "short"), 1u);
    holder->SetActive(true);
    Frame(30);
    EXPECT_EQ(Listed(*p, "short"), 0u);
    // The caller's object stays; only the added source goes.
    th().Step();
    EXPECT_EQ(holder->GetComponent<eng::AudioSource>(), nullptr);
}

TEST_F(SoundMgrTest, StopLogsForUnknownAndReleasedSounds) {
    SoundPlayer* p = AddPlayer("p");
    p->Register("loop");
    Frame();
    auto s = Sound("loop", 1.0f, true);
    p->Play(s);
    p->Stop(s);
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_EQ(Listed(*p, "loop"), 0u);
    // The name is still known to the player after its last sound has left, so the message is about
    // the instance. A name that was never played gets the other message below.
    p->Stop(s);
    EXPECT_TRUE(th().HasLine(LogKind::Error, "this player does not contain this snd instance."));
    p->Stop(Sound("nobody"));
    EXPECT_TRUE(th().HasLine(LogKind::Error, "this player has no snd named:nobody"));
    auto unlisted = Sound("loop");
    // The same error text was logged above; without clearing, the check below would pass on the
    // old line.
    th().ClearLines();
    p->Stop(unlisted);
    EXPECT_TRUE(th().HasLine(LogKind::Error, "this player does not contain this snd instance."));
    p->Play(Sound(""));
    EXPECT_TRUE(th().HasLine(LogKind::Error, "play no name snd"));
}

// The finish callback counts answers, not successes: a failed load and an empty name must not hold
// it back, and a list with nothing to wait for finishes during the call.
TEST_F(SoundMgrTest, RegisterListFinishesOnceWhenEveryNameHasFinished) {
    assets.Fail("broken", 7);
    assets.SetDelay("other", 3);
    SoundPlayer* p = AddPlayer("p");
    p->Register("loop");
    Frame();
    struct Case {
        std::vector<std::string> names;
        int framesUntilDone; // 0: during the call
    };
    // The cases share one player, so their order matters. "short" is loaded by the third case,
    // which leaves the fourth waiting just for "other" and its delay of 3 frames.
    const Case cases[] = {
        {{"loop"}, 0}, {{}, 0}, {{"short", "broken"}, 1}, {{"other", "short", "loop"}, 3}, {{"", "loop"}, 0},
    };
    for (const Case& c : cases) {
        int calls = 0;
        p->Register(c.names, [&] { ++calls; });
        int frames = 0;
        // The limit of 10 frames ends the loop if the callback never comes; the check of calls
        // then fails instead of the test hanging.
        while (calls == 0 && frames < 10) {
            Frame();
            ++frames;
        }
        EXPECT_EQ(calls, 1) << c.names.size();
        EXPECT_EQ(frames, c.framesUntilDone) << c.names.size();
        // Further frames would bring out a second call, for instance from an answer counted twice.
        Frame(5);
        EXPECT_EQ(calls, 1);
    }
    EXPECT_FALSE(p->IsRegister("broken")); // failed: not kept without a clip, so asked again next time
    EXPECT_EQ(p->GetClip("broken"), nullptr);
}

TEST_F(SoundMgrTest, LoadAnswersThatCannotBeUsed) {
    assets.AddNonClip("text");
    assets.Fail("missing", 4);
    SoundPlayer* p = AddPlayer("p");
    std::vector<std::pair<std::string, int>> answers;
    auto record = [&](const std::string& n, std::int32_t err) { answers.emplace_back(n, err); };
    p->Register("text", record);
    p->Register("missing", record);
    p->Register("short", record);
    p->Register("gone", record);
    // Dropped before its answer arrives, so its callback must not run: the expected list has three
    // entries for four registrations.
    p->UnRegister("gone");
    Frame();
    EXPECT_TRUE(th().HasLine(LogKind::Warning, "sound is null: text"));
    EXPECT_TRUE(th().HasLine(LogKind::Warning, "sound is null: missing"));
    EXPECT_TRUE(th().HasLine(LogKind::Warning, "existed sound: gone"));
    // An asset that is not a clip is reported as -1, while an error from the asset source is
    // passed on as it is, here 4. Success is 0.
    const std::vector<std::pair<std::string, int>> want = {{"text", -1}, {"missing", 4}, {"short", 0}};
    EXPECT_EQ(answers, want);
    EXPECT_EQ(assets.RefCount("short"), 1);
    // The second answer must neither add a reference nor run the callback again, so the count
    // stays at 1 and the answers at three.
    assets.AnswerAgain("short");
    Frame();
    EXPECT_TRUE(th().HasLine(LogKind::Warning, "audio clip exist: short"));
    EXPECT_EQ(assets.RefCount("short"), 1);
    EXPECT_EQ(answers.size(), 3u);
    p->UnRegister("short");
    EXPECT_EQ(assets.RefCount("short"), 0);
    p->Register("");
    EXPECT_TRUE(th().HasLine(LogKind::Error, "register no name snd"));
}

// A cue whose load failed is not kept: the next EnsureRegister loads it again and it plays.
TEST_F(SoundMgrTest, AFailedCueIsLoadedAgainByTheNextEnsureRegister) {
    SoundPlayer* p = AddPlayer("p");
    std::vector<int> errs;
    p->EnsureRegister("late", [&](std::int32_t e) { errs.push_back(e); }); // unknown yet: fails
    Frame();
    EXPECT_EQ(errs, (std::vector<int>{-1}));
    EXPECT_FALSE(p->IsRegister("late"));
    assets.AddClip("late", 1.0f);
    p->EnsureRegister("late", [&](std::int32_t e) { errs.push_back(e); });
    // Two requests in all: the failed registration was dropped, so EnsureRegister asks the source
    // again.
    EXPECT_EQ(assets.Requests("late"), 2);
    Frame();
    EXPECT_EQ(errs, (std::vector<int>{-1, 0}));
    ASSERT_NE(p->GetClip("late"), nullptr);
    auto s = Sound("late");
    p->Play(s);
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_FALSE(th().HasLine(LogKind::Warning, "audio clip is null: late"));
}

TEST_F(SoundMgrTest, EnsureRegisterOfALoadingNamePlaysNothingAndReleases) {
    assets.SetDelay("short", 5);
    SoundPlayer* p = AddPlayer("p");
    p->Register("short");
    int err = 99;
    p->EnsureRegister("short", [&](std::int32_t e) { err = e; });
    // A result of 0 here means that the name is registered, not that its clip has arrived. The
    // callback runs during the call although the load still needs five frames.
    EXPECT_EQ(err, 0);
    auto s = Sound("short");
    p->Play(s);
    EXPECT_TRUE(th().HasLine(LogKind::Warning, "audio clip is null: short"));
    EXPECT_FALSE(s->IsPlaying());
    // A sound without a clip is listed at first, and the next update removes it as not playing.
    EXPECT_EQ(Listed(*p, "short"), 1u);
    Frame();
    EXPECT_EQ(Listed(*p, "short"), 0u);
    // Not yet registered: the callback waits for the load.
    err = 99;
    p->EnsureRegister("other", [&](std::int32_t e) { err = e; });
    // 99 is a marker the callback does not write here, so it shows that the callback has not run
    // yet.
    EXPECT_EQ(err, 99);
    Frame();
    EXPECT_EQ(err, 0);
}

TEST_F(SoundMgrTest, ThrowingCallbackIsLoggedAndTheNextStillRuns) {
    SoundPlayer* p = AddPlayer("p");
    bool secondRan = false;
    // The exception has to be caught around this one callback: both answers arrive in the same
    // frame, and "loop" must still get its own.
    p->Register("short", [](const std::string&, std::int32_t) { throw std::runtime_error("cb boom"); });
    p->Register("loop", [&](const std::string&, std::int32_t) { secondRan = true; });
    Frame();
    EXPECT_TRUE(secondRan);
    EXPECT_TRUE(th().HasLine(LogKind::Exception, "cb boom"));
    bool finished = false;
    // "loop" is already loaded, so the finish callback runs inside Register, which must log the
    // exception and not let it out to the caller.
    p->Register({"loop"}, [&] {
        finished = true;
        throw std::runtime_error("finish boom");
    });
    EXPECT_TRUE(finished);
    EXPECT_TRUE(th().HasLine(LogKind::Exception, "finish boom"));
}

TEST_F(SoundMgrTest, LateAnswerNeverReachesADestroyedPlayer) {
    auto p = std::make_unique<SoundPlayer>();
    p->SetAssetSource(&assets);
    bool called = false;
    p->Register("short", [&](const std::string&, std::int32_t) { called = true; });
    // The player goes while its request is open. The late answer must skip the callback, give the
    // clip back and log nothing about a missing registration.
    p.reset();
    Frame();
    EXPECT_FALSE(called);
    EXPECT_EQ(assets.RefCount("short"), 0);
    EXPECT_FALSE(th().HasLine(LogKind::Warning, "existed sound"));
}

TEST_F(SoundMgrTest, ShutdownDestroysPlayersReleasingSoundsAndClips) {
    SoundPlayer* p = AddPlayer("p");
    p->Register("loop");
    p->Register("short");
    Frame();
    auto s = Sound("loop", 1.0f, true);
    p->Play(s);
    eng::Weak<eng::SceneObject> box = p->container();
    // Shows that the sound has a source before the shutdown. Afterwards the pointer is not used
    // again; the entity itself must answer null.
    eng::AudioSource* src = s->Source();
    ASSERT_NE(src, nullptr);
    mgr.Shutdown();
    EXPECT_EQ(mgr.Count(), 0u);
    EXPECT_EQ(assets.RefCount("loop"), 0);
    EXPECT_EQ(assets.RefCount("short"), 0);
    EXPECT_TRUE(s->IsReleased());
    EXPECT_EQ(s->Source(), nullptr);
    EXPECT_FALSE(eng::AudioRecorder::Find(eng::AudioCall::Stop, "loop").empty());
    th().Step();
    EXPECT_EQ(box.Get(), nullptr);
}

TEST_F(SoundMgrTest, UnRegisterReleasesTheClipWhileItsSoundsGoOn) {
    SoundPlayer* p = AddPlayer("p");
    int calls = 0;
    p->Register("loop", [&](const std::string&, std::int32_t) { ++calls; });
    p->Register("loop",
                [&](const std::string&, std::int32_t) { calls += 10; }); // already registered: dropped
    Frame();
    // Registering a name twice keeps the first callback; had the second one run as well, the total
    // would be 11.
    EXPECT_EQ(calls, 1);
    auto s = Sound("loop", 1.0f, true);
    p->Play(s);
    p->UnRegister("loop");
    EXPECT_FALSE(p->IsRegister("loop"));
    // The player gives up its clip reference at once, but the running sound stays listed and plays
    // on.
    EXPECT_EQ(assets.RefCount("loop"), 0);
    Frame(5);
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_EQ(Listed(*p, "loop"), 1u);
    // Not registered any more: a new sound is not played.
    auto again = Sound("loop");
    p->Play(again);
    EXPECT_FALSE(again->IsPlaying());
}

TEST_F(SoundMgrTest, FinishCallbackMayRemoveItsPlayer) {
    SoundPlayer* p = AddPlayer("p");
    p->Register("loop");
    Frame();
    // "loop" is loaded, so the callback waits for "short" and then destroys the player whose code
    // is calling it. That code must not touch the player afterwards, and the clip that has just
    // arrived must be released too.
    p->Register({"loop", "short"}, [&] { mgr.RemoveSoundPlayer("p"); });
    Frame(); // "short" arrives: the player is removed from inside its own callback
    EXPECT_EQ(mgr.GetSoundPlayer("p"), nullptr);
    EXPECT_EQ(assets.RefCount("short"), 0);
    EXPECT_EQ(assets.RefCount("loop"), 0);
}

} // namespace
} // namespace orn::testing
