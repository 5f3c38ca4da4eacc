#pragma once
// The sound players under string keys, with the global sound volume and mute switch applied to all of them;
// once per frame each player releases its finished sounds.
// - Main thread only; owned by GameMgr (created, started, updated and shut down by it).
// - AddSoundPlayer takes the player only when it stores it: a refused player (null, taken key) stays with
//   the caller.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orn {

class SoundPlayer;

class SoundMgr {
public:
    SoundMgr();
    virtual ~SoundMgr();
    SoundMgr(const SoundMgr&) = delete;
    SoundMgr& operator=(const SoundMgr&) = delete;

    virtual void Start() {}
    virtual void Update();
    virtual void Shutdown() { Clear(); }
    // Destroys every player, then empties the registry.
    void Clear();

    float Volume() const { return volume_; }
    // Clamped to 0..1 (NaN stores 0), then passed to every player.
    void SetVolume(float v);
    bool Mute() const { return mute_; }
    void SetMute(bool mute);

    // The stored player, or null when refused (a taken key is ignored silently).
    SoundPlayer* AddSoundPlayer(const std::string& key, std::unique_ptr<SoundPlayer>&& player);
    void RemoveSoundPlayer(std::string_view key);
    SoundPlayer* GetSoundPlayer(std::string_view key) const;
    std::size_t Count() const { return splayers_.size(); }

private:
    void Apply(SoundPlayer& p) const;

    std::vector<std::pair<std::string, std::unique_ptr<SoundPlayer>>> splayers_;
    float volume_ = 1.0f;
    bool mute_ = false;
};

} // namespace orn
