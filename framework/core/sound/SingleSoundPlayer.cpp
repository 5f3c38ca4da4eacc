/*
 * Starts flat sounds by clip name, now or after a delay, and applies the play mode once the clip
 * is registered. The delayed overload of Play ends in PlayNow, directly or through a coroutine;
 * PlayNow calls EnsureRegister, and its callback checks the mode and calls the three-argument
 * Play, which creates the entity. The mode is thus judged when the callback runs, not when the
 * request was made. The lists of sounds belong to the base class.
 */
#include "framework/core/sound/SingleSoundPlayer.h"

#include <cmath>

#include "framework/core/time/CoroutineMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/sound/SoundEntity.h"
#include "platform/engine/scene/SceneObject.h"

namespace orn {

namespace {

struct DelayedPlay {
    std::string name;
    float volume;
    bool loop;
    PlayMode mode;
};

} // namespace

// The parameters live in the routine's frame; the player is reached only through its weak handles.
static eng::Routine DelayedPlayRoutine(eng::Weak<SingleSoundPlayer> player, eng::Weak<eng::SceneObject> box,
                                       double seconds, std::string name, float volume, bool loop,
                                       PlayMode mode) {
    co_await eng::WaitSeconds(seconds);
    SingleSoundPlayer* p = player.Get();
    if (p == nullptr || box.Get() == nullptr || p->container() != box.Get()) co_return;
    // The delay is passed as 0, so this call takes the immediate path and does not wait a second
    // time.
    p->Play(name, volume, loop, 0.0f, mode);
}

void SingleSoundPlayer::Play(const std::string& name, float volume, bool loop, float delay, PlayMode mode) {
    // NaN, negative and tiny delays play at once: 0.0000005 does, 0.25 goes through the coroutine.
    if (std::isnan(delay) || delay < 0.0f || std::fabs(delay) < 1e-6f) {
        PlayNow(name, volume, loop, mode);
        return;
    }
    CoroutineMgr::RunCo(DelayedPlayRoutine(eng::Weak<SingleSoundPlayer>(this),
                                           eng::Weak<eng::SceneObject>(container()), delay, name, volume,
                                           loop, mode));
}

void SingleSoundPlayer::PlayNow(const std::string& name, float volume, bool loop, PlayMode mode) {
    // The callback may run long after this call, when a load ends, so it holds the player weakly
    // and copies the other values.
    eng::Weak<SingleSoundPlayer> self(this);
    EnsureRegister(name, [self, name, volume, loop, mode](std::int32_t err) {
        SingleSoundPlayer* p = self.Get();
        if (p == nullptr || err != 0) return;
        switch (mode) {
        case PlayMode::SilenceIfPlaying:
            if (!p->IsPlaying(name)) p->Play(name, volume, loop);
            break;
        case PlayMode::StopPlaying:
            // Stopping must come first, or the new sound would be stopped with the old ones.
            p->Stop(name);
            p->Play(name, volume, loop);
            break;
        case PlayMode::PlayAdditively:
            p->Play(name, volume, loop);
            break;
        default:
            Logger::LogError("unknown play mode:{0}", static_cast<int>(mode));
            break;
        }
    });
}

std::shared_ptr<SoundEntity> SingleSoundPlayer::Play(const std::string& name, float volume, bool loop) {
    auto s = std::make_shared<SoundEntity>(name, volume, loop, 1.0f, 0.0f, 10000.0f);
    s->SetGoContainer(container());
    SoundPlayer::Play(s);
    return s;
}

void SingleSoundPlayer::Stop(const std::string& name) {
    const EntityList* list = GetPlayingSoundEntities(name);
    if (list == nullptr) return;
    // SoundPlayer::Stop erases from the list behind this pointer, so the loop needs its own copy.
    EntityList copy = *list;
    for (auto& s : copy)
        SoundPlayer::Stop(s);
}

bool SingleSoundPlayer::IsPlaying(const std::string& name) const {
    const EntityList* list = GetPlayingSoundEntities(name);
    if (list == nullptr) return false;
    // A listed sound whose source is silent does not count, so a list alone does not make the clip
    // playing.
    for (const auto& s : *list)
        if (s->IsPlaying()) return true;
    return false;
}

} // namespace orn
