#pragma once
// The player of positional battle sounds, under the container "multi_splayer_container": sounds sit on a
// scene object or at a point, with spatial blend 1, range 0-25 and the roll-off curve shared by all multi
// players (loaded once per host from the built-in resource SoundRollOffCurves::PATH; none when missing).
// - Main thread only. A play always waits at least until the next frame, holding the player and its
//   container weakly: if either is gone after the wait, nothing plays.
#include <memory>
#include <string>
#include <vector>

#include "framework/core/sound/SoundPlayer.h"
#include "platform/engine/host/Routine.h"
#include "platform/engine/math/Vector.h"

namespace eng {
class AnimationCurve;
}

namespace orn {

struct MultiPlaySoundData {
    eng::Weak<eng::SceneObject> cachedGo; // the object to sound on, or none
    eng::Vector3 pos;                     // used when there is no object
    std::string name;
    bool loop = false;
    float volume = 1.0f;
    float delay = 0.0f; // seconds of game time
};

struct MultiStopSoundData {
    eng::Weak<eng::SceneObject> cachedGo;
    std::string name;
};

class MultiSoundPlayer : public SoundPlayer {
public:
    MultiSoundPlayer();

    // CoroutineMgr::RunCo(DoPlay(request)).
    eng::RoutineHandle Play(const MultiPlaySoundData& request);
    using SoundPlayer::Play;
    // Waits for the delay (at least one frame), then plays if the player and its container still exist.
    eng::Routine DoPlay(MultiPlaySoundData request);
    // Stops the clip's listed sounds, only those on cachedGo when one is given.
    void Stop(const MultiStopSoundData& request);
    using SoundPlayer::Stop;
    // The clip's listed sounds, filtered by object when one is given; empty for a clip without list.
    EntityList GetSoundEntity(const std::string& name, const eng::SceneObject* go = nullptr) const;

    // The shared roll-off curve of the current host, or null.
    static std::shared_ptr<const eng::AnimationCurve> SharedRollOffCurve();
};

} // namespace orn
