#pragma once
// The player of interface and other flat sounds, under the container "single_splayer_container": clips are
// registered on first play; a play mode decides what happens while the clip is already sounding; a delay
// waits on game time.
// - Main thread only. A delayed play holds the player and its container weakly: if either is gone after
//   the wait, nothing plays.
#include <memory>
#include <string>

#include "framework/core/sound/SoundPlayer.h"

namespace orn {

enum class PlayMode : int { PlayAdditively = 0, StopPlaying = 1, SilenceIfPlaying = 2 };

class SingleSoundPlayer : public SoundPlayer {
public:
    SingleSoundPlayer() : SoundPlayer("single_splayer_container") {}

    // Now when delay is below or about 0, else after `delay` seconds of game time.
    void Play(const std::string& name, float volume, bool loop, float delay, PlayMode mode);
    // Starts one sound of the clip at once: own object under the container, spatial blend 1, range
    // 0-10000, no curve.
    std::shared_ptr<SoundEntity> Play(const std::string& name, float volume, bool loop);
    using SoundPlayer::Play;
    void Stop(const std::string& name);
    using SoundPlayer::Stop;
    bool IsPlaying(const std::string& name) const;

private:
    void PlayNow(const std::string& name, float volume, bool loop, PlayMode mode);
};

} // namespace orn
