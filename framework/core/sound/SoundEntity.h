#pragma once
// One playing sound: a clip name with its own volume and roll-off settings, sounding on an audio source
// that is either added to a scene object given by the caller or lives on the entity's own object
// ("snd_ent_" + clip name).
// - Main thread only. Held as std::shared_ptr by its caller and by the player that lists it. Release
//   detaches the engine parts; a released entity stays a valid, silent handle (it is never reused).
// - The source's volume is always globalVolume × volume.
#include <memory>
#include <string>

#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class AnimationCurve;
class AudioClip;
class AudioSource;
class SceneObject;
} // namespace eng

namespace orn {

class SoundEntity {
public:
    using Curve = std::shared_ptr<const eng::AnimationCurve>;

    // On the caller's object when `go` was given (even if it is gone by now: then the entity has no source),
    // else on its own object.
    SoundEntity(const eng::Weak<eng::SceneObject>& go, std::string name, float volume, bool loop,
                float spatialBlend, float minDis, float maxDis, Curve curve);
    SoundEntity(eng::SceneObject* go, std::string name, float volume, bool loop, float spatialBlend,
                float minDis, float maxDis, Curve curve);
    // Its own object, placed at `pos`.
    SoundEntity(eng::Vector3 pos, std::string name, float volume, bool loop, float spatialBlend, float minDis,
                float maxDis, Curve curve);
    // Its own object; the source's blend and distances are set at once; no curve.
    SoundEntity(std::string name, float volume, bool loop, float spatialBlend, float minDis, float maxDis);
    ~SoundEntity();
    SoundEntity(const SoundEntity&) = delete;
    SoundEntity& operator=(const SoundEntity&) = delete;

    const std::string& name() const { return name_; }
    float volume() const { return volume_; }
    bool loop() const { return loop_; }
    float spatialBlend() const { return spatialBlend_; }
    float minDis() const { return minDis_; }
    float maxDis() const { return maxDis_; }
    const Curve& curve() const { return curve_; }
    float globalVolume() const { return globalVolume_; }
    // The caller's object as given (null when none was given or it is gone).
    eng::SceneObject* cachedGo() const { return cachedGo_.Get(); }
    // Identity of the caller's object as given, alive or not.
    const eng::SceneObject* cachedGoRaw() const { return cachedGo_.Raw(); }
    // The entity's own object (null when it sounds on the caller's object or has been released).
    eng::SceneObject* go() const { return go_.Get(); }

    // The caller's source while it exists, else the own object's source while it exists, else null.
    eng::AudioSource* Source() const { return source_.Get(); }
    bool IsPlaying() const;
    bool Mute() const;
    void SetMute(bool mute);
    void SetGlobalVolume(float v);
    // Puts the own object under `container`, keeping its world position; the caller's object is not moved.
    void SetGoContainer(eng::SceneObject* container);
    void PlayClip(eng::AudioClip* clip);
    void Release();
    bool IsReleased() const { return released_; }

private:
    void MakeOwnObject();
    void ApplyVolume();

    std::string name_;
    float volume_;
    bool loop_;
    float spatialBlend_;
    float minDis_;
    float maxDis_;
    Curve curve_;
    float globalVolume_ = 1.0f;
    eng::Weak<eng::SceneObject> cachedGo_;
    eng::Weak<eng::SceneObject> go_;
    // The one source in use: added to the caller's object, or on the own object (it dies with that object).
    eng::Weak<eng::AudioSource> source_;
    bool onCallerObject_ = false;
    bool released_ = false;
};

} // namespace orn
