/*
 * Plays one named piece at a time and loads its clip on demand. Play records the wanted name,
 * volume and loop flag, then either starts the clip at once or registers the name; the load answer
 * comes back through OnLoadRes, which starts the clip only if its name is still the current one.
 * The map clipDic_ holds one entry per registered name, null while the load is pending, and owns
 * one reference on each handle stored in it. Start has to run before anything can sound, since
 * playing and stopping need the source.
 */
#include "framework/core/sound/MusicMgr.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "framework/core/assets/AssetSource.h"
#include "framework/core/log/Logger.h"
#include "platform/engine/audio/AudioClip.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/scene/SceneObject.h"

namespace orn {

namespace {

// NaN is tested apart because std::clamp would pass it through; 1.7 becomes 1 and -0.2 becomes 0.
float Clamp01(float v) {
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

} // namespace

MusicMgr::MusicMgr() = default;

MusicMgr::~MusicMgr() {
    for (auto& [name, h] : clipDic_)
        if (h != nullptr) h->Release();
}

IAssetSource& MusicMgr::Assets() const {
    return assets_ != nullptr ? *assets_ : IAssetSource::Current();
}

void MusicMgr::Start() {
    // A second call while the object lives changes nothing, so there is never a second source from
    // here.
    if (sndObj_.Get() != nullptr) return;
    eng::SceneObject* o = eng::SceneObject::Create("musicObject");
    o->KeepAcrossSceneLoads();
    sndObj_ = o;
    source_ = o->AddComponent<eng::AudioSource>();
    Apply();
}

void MusicMgr::Shutdown() {
    // Clear comes before the object is destroyed, because Stop returns early once the source is
    // gone.
    Clear();
    if (eng::SceneObject* o = sndObj_.Get()) eng::Destroy(o);
    sndObj_.Reset();
    source_.Reset();
}

void MusicMgr::Clear() {
    Stop(false);
    // The map is emptied before the handles are released, so nothing can look up a handle that is
    // being given back.
    auto clips = std::move(clipDic_);
    clipDic_.clear();
    for (auto& [name, h] : clips)
        if (h != nullptr) h->Release();
}

eng::AudioSource* MusicMgr::Source() const {
    return sndObj_.Get() != nullptr ? source_.Get() : nullptr;
}

bool MusicMgr::IsPlaying() const {
    eng::AudioSource* s = Source();
    return s != nullptr && s->isPlaying();
}

eng::AudioClip* MusicMgr::ClipOf(std::string_view name) const {
    IAssetHandle* const* h = clipDic_.try_get(name);
    return h != nullptr && *h != nullptr ? dynamic_cast<eng::AudioClip*>((*h)->Asset()) : nullptr;
}

void MusicMgr::Play(const std::string& name, float volume, bool loop) {
    // Asking for the current piece again neither restarts it nor applies the new volume and loop
    // flag.
    if (name == sound_) return;
    // Stop resets name, volume and loop flag, so the new values must be stored after it.
    Stop(false);
    sound_ = name;
    volume_ = Clamp01(volume);
    loop_ = loop;
    if (IsRegister(name)) {
        eng::AudioClip* clip = ClipOf(name);
        if (clip == nullptr) {
            // Still loading: it starts when it arrives.
            Logger::LogWarning("audio clip is null: {0}", name);
            Logger::LogError("clip is null: {0}", name);
            return;
        }
        PlayClip(clip);
        return;
    }
    Logger::LogMsg("not registered audio: {0}, register it and then play", name);
    // The request stays in sound_, volume_ and loop_ until OnLoadRes picks it up; a SetVolume made
    // meanwhile is therefore honoured.
    Register(name);
}

void MusicMgr::PlayClip(eng::AudioClip* clip) {
    if (clip == nullptr) {
        Logger::LogError("clip is null: {0}", sound_);
        return;
    }
    if (!clip->IsLoaded()) {
        Logger::LogError("clip is not ready to play: {0}", sound_);
        return;
    }
    eng::AudioSource* s = Source();
    if (s == nullptr) return;
    s->SetLoop(loop_);
    s->SetVolume(volume_);
    s->SetClip(clip);
    // Brings the mute state onto the source before it starts, so a muted or disabled manager plays
    // silently from the first moment.
    Apply();
    s->Play();
}

void MusicMgr::Stop(bool unregister) {
    eng::AudioSource* s = Source();
    if (s == nullptr) return;
    if (unregister && !sound_.empty()) {
        std::string current = sound_;
        sound_.clear(); // UnRegister of the current piece would stop again
        UnRegister(current);
    }
    s->Stop();
    s->SetClip(nullptr);
    sound_.clear();
    loop_ = false;
    volume_ = 0.0f;
}

void MusicMgr::Register(const std::string& name) {
    if (IsRegister(name)) {
        Logger::LogWarning("duplicate sound register: {0}", name);
        return;
    }
    if (name.empty()) return;
    // The null entry marks the name as registered and loading. It is made before the request, so
    // that the answer finds its slot however soon it comes.
    clipDic_.insert_or_assign(name, nullptr);
    eng::Weak<MusicMgr> self(this);
    Assets().GetAssetAsync(name, [self](const std::string& n, IAssetHandle* h, int err) {
        MusicMgr* m = self.Get();
        if (m == nullptr) return;
        // Keeps an exception raised while handling the answer from passing into the asset source
        // that calls back.
        try {
            m->OnLoadRes(n, h, err);
        } catch (const std::exception& e) {
            Logger::LogException(e);
        } catch (...) {
            Logger::LogError("unknown exception in music load answer");
        }
    });
}

void MusicMgr::UnRegister(const std::string& name) {
    // The source lets go of the clip before the handle that keeps it is released below.
    if (!name.empty() && name == sound_) Stop(false);
    IAssetHandle** h = clipDic_.try_get(name);
    if (h == nullptr) return;
    if (*h != nullptr) (*h)->Release();
    clipDic_.erase(name);
}

void MusicMgr::OnLoadRes(const std::string& name, IAssetHandle* handle, int) {
    IAssetHandle** slot = clipDic_.try_get(name);
    if (slot == nullptr) {
        Logger::LogWarning("unregistered audio clip: {0}", name);
        return;
    }
    // A missing handle and an asset that is not an audio clip are treated alike, as a failed load.
    auto* clip = handle != nullptr ? dynamic_cast<eng::AudioClip*>(handle->Asset()) : nullptr;
    if (clip == nullptr) {
        Logger::LogWarning("sound is null: {0}", name);
        if (*slot == nullptr) {
            // Not kept registered without a clip: the next Play of this piece loads it again.
            clipDic_.erase(name);
            if (name == sound_) Stop(false);
        }
        return;
    }
    // A name unregistered and registered again during a load can be answered twice; the first clip
    // is kept and the later handle gets no reference.
    if (*slot != nullptr) {
        Logger::LogWarning("audio clip existed: {0}", name);
        return;
    }
    // This reference is given back by UnRegister, Clear or the destructor.
    handle->AddRef();
    *slot = handle;
    if (name == sound_) PlayClip(clip);
}

void MusicMgr::SetVolume(float v) {
    volume_ = Clamp01(v);
    Apply();
}

void MusicMgr::SetMute(bool mute) {
    if (mute == mute_) return;
    mute_ = mute;
    Apply();
}

void MusicMgr::SetEnable(bool enable) {
    if (enable == enable_) return;
    enable_ = enable;
    Apply();
}

void MusicMgr::Apply() {
    eng::AudioSource* s = Source();
    if (s == nullptr) return;
    s->SetVolume(volume_);
    // The two switches are stored apart, so unmuting a disabled manager leaves the source muted.
    s->SetMute(mute_ || !enable_);
}

} // namespace orn
