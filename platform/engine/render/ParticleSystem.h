#pragma once
// Particle system stand-in: a time model only (nothing is emitted or drawn).
// - Main thread only. Time advances by the game delta in Update while playing.
// - `time` is the play position within the current loop, in [0, main.duration].
// - A looping system wraps `time`; a non-looping one stops playing once duration + start lifetime have
// passed.
// - Switching emission off while playing lets the system play on for the start lifetime (the particles
//   alive then), measured from the first step that sees it off.
// - withChildren applies a call to the particle systems below this object as well.
#include "platform/engine/scene/Component.h"

namespace eng {

enum class ParticleSystemStopBehavior : int { StopEmittingAndClear = 0, StopEmitting = 1 };

class ParticleSystem : public Behaviour {
public:
    struct MainModule {
        float duration = 5.0f;
        bool loop = true;
        bool playOnAwake = true;
        float startLifetime = 0.0f; // seconds a particle lives; adds to the stop time of a non-looping system
        float simulationSpeed = 1.0f;
        float startSize = 1.0f; // the constant size new particles start with
        bool startSize3D = false;
        float startSizeX = 1.0f;
        float startSizeY = 1.0f;
        float startRotation = 0.0f; // radians
    };
    struct EmissionModule {
        bool enabled = true;
        float rateOverTime = 10.0f;
    };
    struct VelocityOverLifetimeModule {
        bool enabled = false;
        float z = 0.0f; // constant, world units per second
    };

    MainModule main;
    EmissionModule emission;
    VelocityOverLifetimeModule velocityOverLifetime;
    float time = 0.0f;

    bool isPlaying() const { return playing_; }
    bool isPaused() const { return paused_; }
    bool isStopped() const { return !playing_ && !paused_; }
    bool isEmitting() const { return playing_ && emission.enabled && elapsed_ < main.duration; }
    // Seconds since Play (not wrapped).
    float elapsed() const { return static_cast<float>(elapsed_); }

    void Play(bool withChildren = true);
    void Stop(bool withChildren = true,
              ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmittingAndClear);
    void Pause(bool withChildren = true);
    void Clear(bool withChildren = true);
    int clearCount() const { return clears_; }
    // Advances by `t` seconds from now (restart: from 0); sets `time`, leaves the play state as it is.
    void Simulate(float t, bool withChildren = true, bool restart = true);

    // Test hook: force the playing flag without touching time.
    void SetPlaying(bool playing);

    void OnEnable() override;
    void Update() override;

private:
    template <class Fn> void ForEach(bool withChildren, Fn fn);
    void Advance(float dt);

    bool playing_ = false;
    bool paused_ = false;
    bool awoken_ = false;
    double elapsed_ = 0.0;
    double emissionOffAt_ = -1.0; // elapsed time when emission was first seen off, -1 while on
    int clears_ = 0;
};

} // namespace eng
