/*
 * Keeps the sound players in a vector of key and owner pairs and passes the global volume and mute
 * switch on to them. A player gets both values when it is added and again on each change, so its
 * state follows the manager's. Players leave the vector before they are destroyed, both in Clear
 * and in RemoveSoundPlayer.
 */
#include "framework/core/sound/SoundMgr.h"

#include <algorithm>
#include <cmath>

#include "framework/core/log/Logger.h"
#include "framework/core/sound/SoundPlayer.h"

namespace orn {

SoundMgr::SoundMgr() = default;
SoundMgr::~SoundMgr() = default;

void SoundMgr::Update() {
    for (auto& [key, p] : splayers_)
        p->UpdatePlayingSound();
}

void SoundMgr::Clear() {
    // Moved out first, so a lookup made while the players are being destroyed finds none of them.
    auto all = std::move(splayers_);
    splayers_.clear();
    for (auto& [key, p] : all)
        p->Destroy();
}

void SoundMgr::Apply(SoundPlayer& p) const {
    p.SetMute(mute_);
    p.SetGlobalVolume(volume_);
}

void SoundMgr::SetVolume(float v) {
    // NaN needs its own case, since std::clamp would return it unchanged.
    volume_ = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
    for (auto& [key, p] : splayers_)
        Apply(*p);
}

void SoundMgr::SetMute(bool mute) {
    if (mute == mute_) return;
    mute_ = mute;
    for (auto& [key, p] : splayers_)
        Apply(*p);
}

SoundPlayer* SoundMgr::AddSoundPlayer(const std::string& key, std::unique_ptr<SoundPlayer>&& player) {
    // Nothing has been moved from the argument yet at this point, which is what leaves a refused
    // player with the caller.
    if (!player || GetSoundPlayer(key) != nullptr) return nullptr;
    SoundPlayer* raw = player.get();
    splayers_.emplace_back(key, std::move(player));
    Apply(*raw);
    return raw;
}

void SoundMgr::RemoveSoundPlayer(std::string_view key) {
    auto it =
        std::find_if(splayers_.begin(), splayers_.end(), [key](const auto& e) { return e.first == key; });
    if (it == splayers_.end()) {
        Logger::LogError("snd mgr does not have splayer:{0}", key);
        return;
    }
    std::unique_ptr<SoundPlayer> p = std::move(it->second);
    splayers_.erase(it);
    p->Destroy();
}

SoundPlayer* SoundMgr::GetSoundPlayer(std::string_view key) const {
    for (const auto& [k, p] : splayers_)
        if (k == key) return p.get();
    return nullptr;
}

} // namespace orn
