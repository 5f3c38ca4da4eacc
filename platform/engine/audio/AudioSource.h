#pragma once
// A sound emitter on a scene object: plays one clip at a time, computes nothing audible, and records every
// Play, Stop and Pause in the host's AudioRecorder.
// - Main thread only.
// - Play positions advance by the frame's unscaled delta in the audio phase (right after the clocks), so a
//   sound that ends in frame N reads not playing throughout N. Time scale does not slow audio; nothing
//   advances while the host is paused. A looping clip wraps and never ends.
// - A source whose object is inactive (or which is disabled) neither advances nor reads playing; it
//   resumes where it was when it is active again.
// - Play with no clip, or a clip whose data is not loaded, leaves the source silent (not playing).
#include <cstdint>
#include <optional>

#include "platform/engine/anim/AnimationCurve.h"
#include "platform/engine/scene/Component.h"

namespace eng {

class AudioClip;

enum class AudioRolloffMode { Logarithmic, Linear, Custom };

class AudioSource : public Behaviour {
public:
    AudioSource() = default;
    AudioSource(const AudioSource& o);

    AudioClip* clip() const { return clip_.Get(); }
    void SetClip(AudioClip* c);
    bool loop() const { return loop_; }
    void SetLoop(bool b) { loop_ = b; }
    float volume() const { return volume_; }
    void SetVolume(float v); // clamped to 0..1, NaN stores 0
    bool mute() const { return mute_; }
    void SetMute(bool m) { mute_ = m; }
    float pitch() const { return pitch_; }
    void SetPitch(float p) { pitch_ = p > 0.0f ? p : 0.0f; }
    float spatialBlend() const { return spatialBlend_; }
    void SetSpatialBlend(float b);
    AudioRolloffMode rolloffMode() const { return rolloff_; }
    void SetRolloffMode(AudioRolloffMode m) { rolloff_ = m; }
    float minDistance() const { return minDistance_; }
    void SetMinDistance(float d) { minDistance_ = d > 0.0f ? d : 0.0f; }
    float maxDistance() const { return maxDistance_; }
    void SetMaxDistance(float d) { maxDistance_ = d > 0.0f ? d : 0.0f; }
    float dopplerLevel() const { return doppler_; }
    void SetDopplerLevel(float d) { doppler_ = d; }
    // The custom roll-off curve over distance / maxDistance; none by default.
    const AnimationCurve* customRolloffCurve() const { return curve_ ? &*curve_ : nullptr; }
    void SetCustomRolloffCurve(const AnimationCurve* c);

    // Play position in seconds.
    float time() const { return static_cast<float>(static_cast<double>(posNs_) * 1e-9); }
    void SetTime(float seconds);

    bool isPlaying() const { return playing_ && !paused_ && isActiveAndEnabled(); }

    void Play();
    void Stop();
    void Pause();
    void UnPause();

    void OnEnable() override;
    void OnDisable() override;

    // Audio phase step (called by the host's audio system).
    void Advance(std::int64_t deltaNs);

private:
    Weak<AudioClip> clip_;
    bool loop_ = false;
    float volume_ = 1.0f;
    bool mute_ = false;
    float pitch_ = 1.0f;
    float spatialBlend_ = 0.0f;
    AudioRolloffMode rolloff_ = AudioRolloffMode::Logarithmic;
    float minDistance_ = 1.0f;
    float maxDistance_ = 500.0f;
    float doppler_ = 1.0f;
    std::optional<AnimationCurve> curve_;
    std::int64_t posNs_ = 0;
    bool playing_ = false;
    bool paused_ = false;
    bool registered_ = false;
};

// The volume the current listener hears from `source`: 0 when it is not playing, is muted or no listener
// exists; otherwise volume × (1 − blend + blend × attenuation) with the attenuation of the roll-off mode at
// the listener distance d: logarithmic min/d (1 inside min, held beyond max), linear falling from 1 at min
// to 0 at max, custom the curve at d / max (1 without a curve).
float EffectiveVolume(const AudioSource& source);

} // namespace eng
