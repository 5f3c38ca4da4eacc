/*
 * Loads clips by name, lists the sounds playing them and releases those that have finished.
 * Register puts an empty slot in clipDic_ and the callback in funcDict_; OnLoadRes later fills or
 * removes the slot and runs the callback. Play accepts an entity whose name is registered, files
 * it in sndDic_ under that name and starts it. UpdatePlayingSound has to be called regularly,
 * since it is what clears finished sounds out of the lists. Each non-null handle in clipDic_
 * carries one reference owned by the player.
 */
#include "framework/core/sound/SoundPlayer.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "framework/core/assets/AssetSource.h"
#include "framework/core/log/Logger.h"
#include "framework/core/sound/SoundEntity.h"
#include "platform/engine/audio/AudioClip.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/scene/SceneObject.h"

namespace orn {

namespace {

float Clamp01(float v) {
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

} // namespace

SoundPlayer::SoundPlayer(std::string_view containerName) {
    eng::SceneObject* c = eng::SceneObject::Create(containerName);
    // Scene changes do not remove this object, so Destroy or the destructor has to.
    c->KeepAcrossSceneLoads();
    container_ = c;
}

SoundPlayer::~SoundPlayer() {
    // Refused or dropped without Destroy: leave nothing kept across loads, hold no handle.
    for (auto& [name, list] : sndDic_)
        for (auto& e : list)
            e->Release();
    for (auto& [name, h] : clipDic_)
        if (h != nullptr) h->Release();
    if (eng::SceneObject* c = container_.Get()) eng::Destroy(c);
}

// Runs caller code and logs what it throws, so an exception from a callback cannot break off the
// loading or counting around it.
void SoundPlayer::RunGuarded(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Logger::LogException(e);
    } catch (...) {
        Logger::LogError("unknown exception in sound callback");
    }
}

IAssetSource& SoundPlayer::Assets() const {
    return assets_ != nullptr ? *assets_ : IAssetSource::Current();
}

void SoundPlayer::SetMute(bool mute) {
    // Only a change walks the lists. New sounds need no mute state from here, because Play refuses
    // them while the player is muted.
    if (mute == mute_) return;
    mute_ = mute;
    for (auto& [name, list] : sndDic_)
        for (auto& e : list)
            if (e->Source() != nullptr) e->SetMute(mute);
}

void SoundPlayer::SetGlobalVolume(float v) {
    globalVolume_ = Clamp01(v);
    for (auto& [name, list] : sndDic_)
        for (auto& e : list)
            if (e->Source() != nullptr) e->SetGlobalVolume(globalVolume_);
}

void SoundPlayer::Register(const std::string& name, LoadFinishCallback callback) {
    if (name.empty()) {
        Logger::LogError("register no name snd");
        return;
    }
    if (IsRegister(name)) return;
    // Slot and callback are in place before the request goes out, so the answer finds both however
    // soon it comes.
    clipDic_.insert_or_assign(name, nullptr);
    funcDict_.insert_or_assign(name, std::move(callback));
    eng::Weak<SoundPlayer> self(this);
    Assets().GetAssetAsync(name, [self](const std::string& n, IAssetHandle* h, int err) {
        if (SoundPlayer* p = self.Get()) p->OnLoadRes(n, h, err);
    });
}

void SoundPlayer::Register(const std::vector<std::string>& names, FinishCallback finish) {
    // Counts names dealt with, whether loaded, failed, empty or already registered. For three
    // names, one empty, one registered and one new, done reaches 2 inside the loop and 3 with the
    // load answer, which then runs finish.
    struct Count {
        std::size_t total;
        std::size_t done = 0;
        FinishCallback finish;
    };
    if (names.empty()) {
        if (finish) RunGuarded(finish);
        return;
    }
    // Shared, because the load callbacks that hold it outlive this call.
    auto count = std::make_shared<Count>(Count{names.size(), 0, std::move(finish)});
    auto one = [count] {
        if (++count->done == count->total && count->finish) RunGuarded(count->finish);
    };
    eng::Weak<SoundPlayer> self(this);
    for (const std::string& name : names) {
        if (self.Get() == nullptr) return; // a finish callback removed this player
        if (name.empty()) {
            Logger::LogError("register no name snd");
            one();
        } else if (IsRegister(name)) {
            // A name that appears twice in the list lands here the second time, so total is still
            // reached.
            one();
        } else {
            Register(name, [one](const std::string&, std::int32_t) { one(); });
        }
    }
}

void SoundPlayer::EnsureRegister(const std::string& name, std::function<void(std::int32_t)> callback) {
    if (IsRegister(name)) {
        if (callback) RunGuarded([&] { callback(0); });
        return;
    }
    // Adapts the callback to the two-argument form by dropping the name. OnLoadRes runs it
    // guarded, so no guard is needed here.
    Register(name, [cb = std::move(callback)](const std::string&, std::int32_t err) {
        if (cb) cb(err);
    });
}

void SoundPlayer::UnRegister(const std::string& name) {
    IAssetHandle** h = clipDic_.try_get(name);
    if (h == nullptr) return;
    if (*h != nullptr) (*h)->Release();
    clipDic_.erase(name);
}

bool SoundPlayer::IsRegister(std::string_view name) const {
    return !name.empty() && clipDic_.contains(name);
}

eng::AudioClip* SoundPlayer::GetClip(std::string_view name) const {
    IAssetHandle* const* h = clipDic_.try_get(name);
    // Gives null for an unknown name, for a clip still loading and for an asset of another type.
    return h != nullptr && *h != nullptr ? dynamic_cast<eng::AudioClip*>((*h)->Asset()) : nullptr;
}

// Three outcomes follow for a name still registered: a failure drops the empty slot and reports a
// non-zero error, a second clip for a filled slot is ignored without a callback, and a first clip
// is stored and reported with the error code it came with.
void SoundPlayer::OnLoadRes(const std::string& name, IAssetHandle* handle, int err) {
    IAssetHandle** slot = clipDic_.try_get(name);
    if (slot == nullptr) {
        Logger::LogWarning("existed sound: {0}", name);
        return;
    }
    auto* clip = handle != nullptr ? dynamic_cast<eng::AudioClip*>(handle->Asset()) : nullptr;
    const bool failed = clip == nullptr;
    if (failed) {
        Logger::LogWarning("sound is null: {0}", name);
        // A load that reports success but gives no clip is still a failure for the waiting caller.
        if (err == 0) err = -1;
        // Not kept registered without a clip: the next register or play asks for it again.
        if (*slot == nullptr) clipDic_.erase(name);
    } else if (*slot != nullptr) {
        Logger::LogWarning("audio clip exist: {0}", name);
        return;
    } else {
        // The reference is given back by UnRegister, Destroy or the destructor.
        handle->AddRef();
        *slot = handle;
    }
    // The callback is moved out and its entry erased before it runs, so it can register the same
    // name again, and no member is touched after it returns, so it may even remove this player.
    LoadFinishCallback cb;
    if (LoadFinishCallback* f = funcDict_.try_get(name)) {
        cb = std::move(*f);
        funcDict_.erase(name);
    }
    if (cb) RunGuarded([&] { cb(name, err); });
}

void SoundPlayer::Play(const EntityPtr& sound) {
    if (!sound) return;
    if (sound->name().empty()) {
        Logger::LogError("play no name snd");
        return;
    }
    // A sound asked for while muted is dropped, not kept for later.
    if (mute_) return;
    if (!IsRegister(sound->name())) {
        // insert reports true only for a new name, so each unregistered name is warned about once
        // per player.
        if (warnedUnregistered_.insert(sound->name()).second)
            Logger::LogWarning("sound not registered: {0}", sound->name());
        return;
    }
    // A copy, so the key stays valid whatever happens to the entity, whose Release clears its
    // name.
    const std::string name = sound->name();
    EntityList& list = sndDic_[name];
    // Playing an entity that is already listed starts it again without a second entry.
    if (std::find(list.begin(), list.end(), sound) == list.end()) list.push_back(sound);
    // A new sound takes the player's current volume, as the sounds already playing have.
    sound->SetGlobalVolume(globalVolume_);
    eng::AudioClip* clip = GetClip(name);
    if (clip == nullptr) {
        Logger::LogWarning("audio clip is null: {0}", name);
        return;
    }
    sound->PlayClip(clip);
}

void SoundPlayer::Stop(const EntityPtr& sound) {
    if (!sound) return;
    // Tested before the lookup, because a released entity has lost the name it was filed under.
    if (sound->IsReleased()) {
        Logger::LogError("this player does not contain this snd instance.");
        return;
    }
    EntityList* list = sndDic_.try_get(sound->name());
    if (list == nullptr) {
        Logger::LogError("this player has no snd named:{0}", sound->name());
        return;
    }
    auto it = std::find(list->begin(), list->end(), sound);
    if (it == list->end()) {
        Logger::LogError("this player does not contain this snd instance.");
        return;
    }
    // The argument may refer to the very list element being erased, so this copy keeps the entity
    // alive and reachable for Release.
    EntityPtr keep = *it;
    list->erase(it);
    keep->Release();
}

void SoundPlayer::StopAll() {
    // The lists are taken out of the player first, so releasing works on a map nobody else can
    // change.
    auto all = std::move(sndDic_);
    sndDic_.clear();
    for (auto& [name, list] : all)
        for (auto& e : list)
            e->Release();
}

const SoundPlayer::EntityList* SoundPlayer::GetPlayingSoundEntities(std::string_view name) const {
    return sndDic_.try_get(name);
}

void SoundPlayer::UpdatePlayingSound() {
    // Most sounds are playing: test that first, and touch a list only when something in it has finished.
    auto finished = [](const EntityPtr& e) {
        eng::AudioSource* s = e->Source();
        // A source on an inactive object is silent without being finished, so such a sound stays
        // listed until its object is active again.
        return s != nullptr && !s->isPlaying() && s->sceneObject()->activeInHierarchy();
    };
    for (auto& [name, list] : sndDic_) {
        auto first = std::find_if(list.begin(), list.end(), finished);
        if (first == list.end()) continue;
        // Starts at the first finished entry and closes the gaps in order. From A, B, C with B
        // finished, the list becomes A, C and B goes to finished_.
        auto end = std::remove_if(first, list.end(), [this, &finished](const EntityPtr& e) {
            if (!finished(e)) return false;
            finished_.push_back(e);
            return true;
        });
        list.erase(end, list.end());
    }
    if (finished_.empty()) return;
    // Released only after the walk over all lists is over, so no list changes while it is being
    // iterated.
    for (auto& e : finished_)
        e->Release();
    finished_.clear();
}

void SoundPlayer::Destroy() {
    // Sounds are released before the clip handles, so no source is left playing a clip whose
    // handle is given back.
    StopAll();
    auto clips = std::move(clipDic_);
    clipDic_.clear();
    // Callbacks of loads still running are dropped; their answers find no slot in OnLoadRes and
    // end there.
    funcDict_.clear();
    for (auto& [name, h] : clips)
        if (h != nullptr) h->Release();
    if (eng::SceneObject* c = container_.Get()) eng::Destroy(c);
    // With the container reset, the destructor has nothing more to destroy.
    container_.Reset();
}

} // namespace orn
