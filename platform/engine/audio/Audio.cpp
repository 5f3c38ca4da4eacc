// The host's audio system: enabled sources and listeners, the audio-phase step and the recorder.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/engine/audio/AudioClip.h"
#include "platform/engine/audio/AudioListener.h"
#include "platform/engine/audio/AudioRecorder.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/log/Log.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/time/Time.h"

namespace eng {

namespace {

// Audio state of one host. The source and listener pointers are not owned: OnEnable adds them and
// OnDisable takes them out. The phase hook captures this, so the destructor must remove it. lastNs
// starts at the current clock, so the first step counts only the time since construction.
struct AudioSystem : HostExtensionBase {
    Host& host;
    PhaseHookId hook = 0;
    std::int64_t lastNs = 0;
    std::vector<AudioSource*> sources;
    std::vector<AudioListener*> listeners;
    std::vector<AudioRecord> records;

    explicit AudioSystem(Host& h) : host(h), lastNs(Time::unscaledTimeNs()) {
        hook = h.AddPhaseHook(Phase::Audio, [this] { Step(); });
    }
    ~AudioSystem() override { host.RemovePhaseHook(hook); }

    void Step() {
        const std::int64_t now = Time::unscaledTimeNs();
        const std::int64_t delta = now - lastNs;
        // Stored before the early return, so a clock that steps back sets a new base: from 1000 to
        // 900 nothing advances, and 950 next gives a delta of 50.
        lastNs = now;
        if (delta <= 0) return;
        for (AudioSource* s : sources)
            s->Advance(delta);
    }
};

AudioSystem& System() {
    return Host::Current().Extension<AudioSystem>();
}

// Keeps the order of the rest, which matters for listeners because the front one is the one that
// hears. A pointer that is not in the list is ignored.
template <typename T> void EraseOne(std::vector<T*>& v, T* p) {
    auto it = std::find(v.begin(), v.end(), p);
    if (it != v.end()) v.erase(it);
}

float Clamp01(float v) {
    // NaN needs its own test: its comparisons are false, so std::clamp would hand it back
    // unchanged.
    if (std::isnan(v)) return 0.0f;
    return std::clamp(v, 0.0f, 1.0f);
}

const char* RolloffName(AudioRolloffMode m) {
    switch (m) {
    case AudioRolloffMode::Logarithmic:
        return "log";
    case AudioRolloffMode::Linear:
        return "linear";
    case AudioRolloffMode::Custom:
        return "custom";
    }
    return "?";
}

} // namespace

// ---- listener

void AudioListener::OnEnable() {
    System().listeners.push_back(this);
}
void AudioListener::OnDisable() {
    EraseOne(System().listeners, this);
}

AudioListener* AudioListener::Current() {
    Host* h = Host::CurrentOrNull();
    if (h == nullptr) return nullptr;
    // Looks the system up by pointer, unlike System(), so a host without one simply has no
    // listener.
    auto* sys = h->FindExtension<AudioSystem>();
    return sys == nullptr || sys->listeners.empty() ? nullptr : sys->listeners.front();
}

// ---- source

AudioSource::AudioSource(const AudioSource& o)
    : Behaviour(o), clip_(o.clip_), loop_(o.loop_), volume_(o.volume_), mute_(o.mute_), pitch_(o.pitch_),
      spatialBlend_(o.spatialBlend_), rolloff_(o.rolloff_), minDistance_(o.minDistance_),
      maxDistance_(o.maxDistance_), doppler_(o.doppler_), curve_(o.curve_) {}

void AudioSource::SetClip(AudioClip* c) {
    // Setting the same clip again leaves playback and position alone.
    if (clip_.Get() == c) return;
    clip_ = c;
    // A new clip starts silent, as on a real source.
    playing_ = false;
    paused_ = false;
    posNs_ = 0;
}

void AudioSource::SetVolume(float v) {
    volume_ = Clamp01(v);
}
void AudioSource::SetSpatialBlend(float b) {
    spatialBlend_ = Clamp01(b);
}

void AudioSource::SetCustomRolloffCurve(const AnimationCurve* c) {
    if (c == nullptr)
        curve_.reset();
    else
        curve_ = *c;
}

void AudioSource::SetTime(float seconds) {
    // NaN fails the comparison and gives 0, as negative times do. The position is not held to the
    // clip's length here; the next Advance while playing wraps it or ends the sound.
    posNs_ = seconds > 0.0f ? static_cast<std::int64_t>(static_cast<double>(seconds) * 1e9) : 0;
}

// Restarts from zero. The old playback is cleared first, so a call that cannot start still
// silences the source, and it is recorded with started false.
void AudioSource::Play() {
    AudioClip* c = clip_.Get();
    playing_ = false;
    paused_ = false;
    posNs_ = 0;
    if (c != nullptr && c->IsLoaded()) {
        if (isActiveAndEnabled())
            playing_ = true;
        else
            Host::Current().log().Warning("can not play a disabled audio source");
    }
    AudioRecorder::Record(AudioCall::Play, *this, playing_);
}

void AudioSource::Stop() {
    playing_ = false;
    paused_ = false;
    posNs_ = 0;
    AudioRecorder::Record(AudioCall::Stop, *this);
}

void AudioSource::Pause() {
    // paused_ is set only while playing_ is true, and code that clears playing_ either clears
    // paused_ too or runs only when not paused. A paused source therefore still has playing_ set,
    // and UnPause has only one flag to clear.
    if (playing_) paused_ = true;
    AudioRecorder::Record(AudioCall::Pause, *this);
}

void AudioSource::UnPause() {
    paused_ = false;
}

void AudioSource::OnEnable() {
    // The flag keeps a source in the list at most once; a second entry would advance it twice per
    // step.
    if (!registered_) {
        System().sources.push_back(this);
        registered_ = true;
    }
}

void AudioSource::OnDisable() {
    if (registered_) {
        EraseOne(System().sources, this);
        registered_ = false;
    }
}

void AudioSource::Advance(std::int64_t deltaNs) {
    if (!playing_ || paused_) return;
    AudioClip* c = clip_.Get();
    // The clip is held weakly and may be gone by now, which ends the sound.
    if (c == nullptr) {
        playing_ = false;
        posNs_ = 0;
        return;
    }
    const auto len = static_cast<std::int64_t>(std::llround(static_cast<double>(c->length()) * 1e9));
    // Pitch 1 stays in whole nanoseconds with no rounding. Pitch 2 turns a 16 ms step into 32 ms,
    // and pitch 0 holds the position still.
    posNs_ += pitch_ == 1.0f ? deltaNs : static_cast<std::int64_t>(static_cast<double>(deltaNs) * pitch_);
    if (posNs_ < len) return;
    // The remainder copes with a step longer than the clip: 2.7 s into a 2.5 s loop becomes 0.2 s.
    // A zero-length clip must not reach the modulo, so it stops even when looping.
    if (loop_ && len > 0) {
        posNs_ %= len;
    } else {
        playing_ = false;
        posNs_ = 0;
    }
}

float EffectiveVolume(const AudioSource& src) {
    if (!src.isPlaying() || src.mute()) return 0.0f;
    AudioListener* ear = AudioListener::Current();
    if (ear == nullptr) return 0.0f;
    const float d = Vector3::Distance(src.transform()->position(), ear->transform()->position());
    const float mn = src.minDistance();
    const float mx = src.maxDistance();
    float att = 1.0f;
    switch (src.rolloffMode()) {
    case AudioRolloffMode::Logarithmic: {
        // Capping the distance at max holds the level beyond it: with min 1 and max 500, distance
        // 4 gives 0.25 and distance 1000 gives 1/500.
        const float dd = std::min(d, mx);
        att = dd <= mn || dd <= 0.0f ? 1.0f : mn / dd;
        break;
    }
    case AudioRolloffMode::Linear:
        // With min 2 and max 10, distance 4 gives 6/8 = 0.75. If max is not above min, the level
        // drops from 1 to 0 just past min.
        if (d <= mn)
            att = 1.0f;
        else if (d >= mx || mx <= mn)
            att = 0.0f;
        else
            att = (mx - d) / (mx - mn);
        break;
    case AudioRolloffMode::Custom:
        if (const AnimationCurve* c = src.customRolloffCurve(); c != nullptr && c->length() > 0)
            att = c->Evaluate(mx > 0.0f ? d / mx : 0.0f);
        break;
    }
    // A custom curve may return values outside 0..1.
    att = Clamp01(att);
    const float blend = src.spatialBlend();
    // Blend 0 ignores distance and blend 1 applies it in full. Volume 0.8, blend 0.5 and
    // attenuation 0.25 give 0.8 * 0.625 = 0.5.
    return src.volume() * (1.0f - blend + blend * att);
}

// ---- recorder

void AudioRecorder::Record(AudioCall call, const AudioSource& s, bool started) {
    auto& recs = System().records;
    // Drops the oldest half at once, so the shift of the remaining records is not paid on each
    // call: a full list of 4096 falls to 2048 before the new record goes in.
    if (recs.size() >= MAX_ENTRIES) recs.erase(recs.begin(), recs.begin() + MAX_ENTRIES / 2);
    AudioClip* c = s.clip();
    recs.push_back(AudioRecord{call, Host::Current().FrameCount(),
                               s.sceneObject() ? s.sceneObject()->name() : "", c ? c->name() : "", s.volume(),
                               s.mute(), s.loop(), s.spatialBlend(), s.minDistance(), s.maxDistance(),
                               s.rolloffMode(), started});
}

// The reference is to the live list: later calls to Record or Clear change it and can invalidate
// references to its records. Find returns copies instead.
const std::vector<AudioRecord>& AudioRecorder::Entries() {
    return System().records;
}

std::vector<AudioRecord> AudioRecorder::Find(AudioCall call, const std::string& clip) {
    std::vector<AudioRecord> out;
    for (const auto& r : System().records)
        if (r.call == call && (clip.empty() || r.clip == clip)) out.push_back(r);
    return out;
}

void AudioRecorder::Clear() {
    System().records.clear();
}

std::string AudioRecorder::Describe(const AudioRecord& r) {
    auto num = [](float v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
        return std::string(buf);
    };
    const char* kind = r.call == AudioCall::Play ? "play" : r.call == AudioCall::Stop ? "stop" : "pause";
    // started is not part of the text, so a Play that stayed silent reads like one that started.
    return std::string(kind) + " frame=" + std::to_string(r.frame) + " obj=" + r.object + " clip=" + r.clip +
           " vol=" + num(r.volume) + " mute=" + (r.mute ? "1" : "0") + " loop=" + (r.loop ? "1" : "0") +
           " blend=" + num(r.spatialBlend) + " dist=" + num(r.minDistance) + "-" + num(r.maxDistance) +
           " rolloff=" + RolloffName(r.rolloff);
}

} // namespace eng
