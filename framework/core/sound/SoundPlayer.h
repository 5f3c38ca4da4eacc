#pragma once
// A set of clips registered by name (loaded through the application's asset source) and the sounds of
// those clips that are playing, under a container object kept across scene loads.
// - Main thread only. Nothing is raised to the caller: failures are logged.
// - A name whose load fails is unregistered before its callback hears of it, so the next Register or
//   EnsureRegister loads it again.
// - Finish callbacks and load answers run guarded: an exception is logged and the next callback still runs.
// - Late answers never reach a destroyed player (the listener holds it weakly).
// - Playing a name that was never registered plays nothing, with one warning per name ("sound not
//   registered:"), so that a cue left out of a preload list shows.
// - A player that is destroyed without Destroy (e.g. refused by the sound manager) destroys its container.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "framework/core/containers/OrderedMap.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class AudioClip;
class SceneObject;
} // namespace eng

namespace orn {

class IAssetHandle;
class IAssetSource;
class SoundEntity;

class SoundPlayer : public eng::Tracked {
public:
    // (clip name, error number; 0 when the clip is loaded)
    using LoadFinishCallback = std::function<void(const std::string& name, std::int32_t err)>;
    using FinishCallback = std::function<void()>;
    using EntityPtr = std::shared_ptr<SoundEntity>;
    using EntityList = std::vector<EntityPtr>;

    explicit SoundPlayer(std::string_view containerName = "splayer_container");
    ~SoundPlayer() override;
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    eng::SceneObject* container() const { return container_.Get(); }
    // Loads through this source instead of the application's (tests); null restores the default.
    void SetAssetSource(IAssetSource* src) { assets_ = src; }

    bool Mute() const { return mute_; }
    void SetMute(bool mute);
    float GlobalVolume() const { return globalVolume_; }
    void SetGlobalVolume(float v);

    void Register(const std::string& name, LoadFinishCallback callback = nullptr);
    // Calls `finish` once every name has finished loading; failed and already registered names count as
    // finished at once.
    void Register(const std::vector<std::string>& names, FinishCallback finish);
    void EnsureRegister(const std::string& name, std::function<void(std::int32_t err)> callback);
    void UnRegister(const std::string& name);
    bool IsRegister(std::string_view name) const;

    void Play(const EntityPtr& sound);
    void Stop(const EntityPtr& sound);
    void StopAll();
    // The name's list, or null.
    const EntityList* GetPlayingSoundEntities(std::string_view name) const;
    // Releases sounds that have finished (object alive and active, not playing).
    void UpdatePlayingSound();
    virtual void Destroy();

    // The loaded clip of a registered name, or null.
    eng::AudioClip* GetClip(std::string_view name) const;

protected:
    void OnLoadRes(const std::string& name, IAssetHandle* handle, int err);

private:
    IAssetSource& Assets() const;
    static void RunGuarded(const std::function<void()>& fn);

    eng::Weak<eng::SceneObject> container_;
    IAssetSource* assets_ = nullptr;
    OrderedMap<std::string, IAssetHandle*> clipDic_;
    OrderedMap<std::string, LoadFinishCallback> funcDict_;
    OrderedMap<std::string, EntityList> sndDic_;
    bool mute_ = false;
    float globalVolume_ = 1.0f;
    EntityList finished_; // reused per update
    std::unordered_set<std::string> warnedUnregistered_;
};

} // namespace orn
