#pragma once
// Background music: one piece at a time on the one audio source of the object "musicObject" (made by Start,
// kept across scene loads). Pieces are clips loaded by name through the application's asset source and
// kept once loaded; a piece whose load fails is unregistered (and stopped when current), so its next Play
// loads it again.
// - Main thread only; owned by GameMgr (created, started, updated and shut down by it).
// - Play of another piece always stops the current one first; a clip that arrives after another Play stays
//   registered and is not played. Late answers never reach a destroyed manager.
// - The source is muted while `mute` is set or the manager is disabled.
#include <string>
#include <string_view>

#include "framework/core/containers/OrderedMap.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class AudioClip;
class AudioSource;
class SceneObject;
} // namespace eng

namespace orn {

class IAssetHandle;
class IAssetSource;

class MusicMgr : public eng::Tracked {
public:
    MusicMgr();
    ~MusicMgr() override;
    MusicMgr(const MusicMgr&) = delete;
    MusicMgr& operator=(const MusicMgr&) = delete;

    virtual void Start();
    virtual void Update() {}
    virtual void Shutdown();
    // Stops without unregistering and releases every clip.
    void Clear();

    // Loads through this source instead of the application's (tests); null restores the default.
    void SetAssetSource(IAssetSource* src) { assets_ = src; }

    void Play(const std::string& name, float volume, bool loop);
    void Stop(bool unregister = false);
    void Register(const std::string& name);
    void UnRegister(const std::string& name);
    bool IsRegister(std::string_view name) const { return !name.empty() && clipDic_.contains(name); }

    float Volume() const { return volume_; }
    void SetVolume(float v);
    bool Mute() const { return mute_; }
    void SetMute(bool mute);
    bool Enable() const { return enable_; }
    void SetEnable(bool enable);

    eng::AudioSource* Source() const;
    bool IsPlaying() const;
    const std::string& PlayingSound() const { return sound_; }
    bool Loop() const { return loop_; }

private:
    void OnLoadRes(const std::string& name, IAssetHandle* handle, int err);
    void PlayClip(eng::AudioClip* clip);
    void Apply();
    eng::AudioClip* ClipOf(std::string_view name) const;
    IAssetSource& Assets() const;

    eng::Weak<eng::SceneObject> sndObj_;
    eng::Weak<eng::AudioSource> source_;
    IAssetSource* assets_ = nullptr;
    OrderedMap<std::string, IAssetHandle*> clipDic_;
    std::string sound_;
    float volume_ = 1.0f;
    bool loop_ = false;
    bool mute_ = false;
    bool enable_ = true;
};

} // namespace orn
