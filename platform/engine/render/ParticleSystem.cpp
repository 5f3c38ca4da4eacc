/*
 * Moves a particle system's play clock and decides when it ends. Play, Stop, Pause, Clear and
 * Simulate apply their change through ForEach; Update and Simulate both feed Advance, the one
 * place where time moves and a system can end by itself. playing_ and paused_ are never both true.
 */
#include "platform/engine/render/ParticleSystem.h"

#include <cmath>

#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/time/Time.h"

namespace eng {

template <class Fn> void ParticleSystem::ForEach(bool withChildren, Fn fn) {
    if (!withChildren || sceneObject() == nullptr) {
        fn(*this);
        return;
    }
    for (ParticleSystem* p : sceneObject()->GetComponentsInChildren<ParticleSystem>(true)) {
        fn(*p);
    }
}

void ParticleSystem::Play(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& p) {
        // Only a stopped system is rewound: a paused one resumes from its elapsed time and a
        // playing one carries on.
        if (!p.playing_ && !p.paused_) {
            p.elapsed_ = 0.0;
            p.emissionOffAt_ = -1.0;
            p.time = 0.0f;
        }
        p.playing_ = true;
        p.paused_ = false;
    });
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
    ForEach(withChildren, [behavior](ParticleSystem& p) {
        p.playing_ = false;
        p.paused_ = false;
        p.elapsed_ = 0.0;
        p.emissionOffAt_ = -1.0;
        p.time = 0.0f;
        // Both behaviours stop and rewind at once; they differ only in this count.
        if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) {
            ++p.clears_;
        }
    });
}

void ParticleSystem::Pause(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& p) {
        if (p.playing_) {
            p.playing_ = false;
            p.paused_ = true;
        }
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForEach(withChildren, [](ParticleSystem& p) { ++p.clears_; });
}

void ParticleSystem::Simulate(float t, bool withChildren, bool restart) {
    ForEach(withChildren, [t, restart](ParticleSystem& p) {
        if (restart) {
            p.elapsed_ = 0.0;
            p.time = 0.0f;
        }
        bool wasPlaying = p.playing_;
        // Unlike the delta in Update, t is not scaled by simulationSpeed.
        p.Advance(t);
        p.playing_ = wasPlaying && p.playing_;
    });
}

void ParticleSystem::SetPlaying(bool playing) {
    playing_ = playing;
    if (playing) {
        paused_ = false;
    }
}

void ParticleSystem::OnEnable() {
    // Play-on-awake is considered at the first enable only, so enabling again later does not
    // restart the system.
    if (!awoken_) {
        awoken_ = true;
        if (main.playOnAwake) {
            Play(false);
        }
    }
}

void ParticleSystem::Update() {
    if (playing_) {
        Advance(Time::deltaTime() * main.simulationSpeed);
    }
}

void ParticleSystem::Advance(float dt) {
    // The negated test turns away NaN along with zero and negative steps.
    if (!(dt > 0.0f)) {
        return;
    }
    // Taken before elapsed_ moves: emission seen off at 3 s with a 2 s lifetime ends the system at
    // 5 s.
    if (!emission.enabled && emissionOffAt_ < 0.0) {
        emissionOffAt_ = elapsed_;
    } else if (emission.enabled) {
        emissionOffAt_ = -1.0;
    }
    elapsed_ += dt;
    // Emission off: the particles alive at that moment live out their lifetime, then the system stops.
    if (emissionOffAt_ >= 0.0 && elapsed_ + 1e-6 >= emissionOffAt_ + main.startLifetime) {
        playing_ = false;
    }
    if (main.loop) {
        // With a duration of 5, 12 s elapsed gives 2. A zero duration would make fmod return NaN.
        time = main.duration > 0.0f
                   ? static_cast<float>(std::fmod(elapsed_, static_cast<double>(main.duration)))
                   : 0.0f;
        return;
    }
    time = elapsed_ < main.duration ? static_cast<float>(elapsed_) : main.duration;
    // Frame deltas are rounded to whole nanoseconds: allow that much short of the end.
    if (elapsed_ + 1e-6 >= static_cast<double>(main.duration) + main.startLifetime) {
        playing_ = false;
    }
}

} // namespace eng
