/*
 * Plays an actor's engine sounds and the clips of the skills it casts. Engine sounds use four
 * audio sources found on the loaded object, and starting one kind first stops the other two. Skill
 * clips load on first use, each getting a source of its own that later casts reuse. Timed playback
 * runs in coroutines listed in timed_ by source, so a new start or a stop can cancel the old
 * timer. Clip handles are reference counted and given back in ReleaseAll, while sources are held
 * weakly because the scene object owns them.
 */
#include "game/battle/actors/AudioComp.h"

#include <algorithm>
#include <utility>

#include "framework/core/app/SafeAction.h"
#include "framework/core/assets/AssetSource.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/res/files/ResFiles.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/flow/BattleHelper.h"
#include "platform/engine/audio/AudioClip.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn {

namespace {

// Counts arrived clips per skill id; OnMultipleClip sets an entry back to zero once its set is
// complete.
orn::OrderedMap<std::string, int>& MultipleClipLoadCount() {
    static orn::OrderedMap<std::string, int> counts;
    return counts;
}

bool Playing(const eng::AudioSource* s) {
    return s != nullptr && s->isPlaying();
}

// Zero for a missing source or clip, which callers use directly as a waiting time.
float ClipLength(const eng::AudioSource* s) {
    return s && s->clip() ? s->clip()->length() : 0.0f;
}

// Plays from the start and stops after `seconds`. A negative value means no time limit: the wait
// is clamped to zero and the routine ends without stopping the source.
eng::Routine PlayForRoutine(eng::Weak<eng::AudioSource> source, bool loop, float seconds) {
    if (eng::AudioSource* s = source.Get()) {
        s->SetTime(0);
        s->SetLoop(loop);
        s->Play();
    }
    co_await eng::WaitSeconds(seconds < 0 ? 0.0 : seconds);
    if (seconds < 0) co_return;
    // Fetched again because the component may have been destroyed during the wait.
    if (eng::AudioSource* s = source.Get()) s->Stop();
}

// Overlaps the two sounds: the loop joins after a tenth of the start clip, which goes on to its
// own end. With a 2 second start clip the loop begins at 0.2 seconds.
eng::Routine SpeedupRoutine(eng::Weak<eng::AudioSource> start, eng::Weak<eng::AudioSource> continus) {
    float length = 0;
    if (eng::AudioSource* s = start.Get()) {
        length = ClipLength(s);
        s->SetTime(0);
        s->SetLoop(false);
        s->Play();
    }
    co_await eng::WaitSeconds(length * 0.1);
    if (eng::AudioSource* c = continus.Get()) {
        c->SetTime(0);
        c->SetLoop(true);
        c->Play();
    }
}

std::string ClipName(const std::string& id) {
    return "sfx_" + id + ".wav";
}

} // namespace

// Covers an actor that goes away without OnDestroy; after OnDestroy the maps are already empty and
// this does nothing.
AudioComp::~AudioComp() {
    ReleaseAll();
}

const std::vector<std::string>& AudioComp::SpecialAudioSkills() {
    static const std::vector<std::string> skills = {"skill_engine_up_1", "skill_super_engine_1"};
    return skills;
}

// Maps a skill id to the ids of its clips. It starts out empty, and a skill without an entry takes
// the single-clip path.
orn::OrderedMap<std::string, std::vector<std::string>>& AudioComp::MultipleClipAudio() {
    static orn::OrderedMap<std::string, std::vector<std::string>> clips;
    return clips;
}

// An asset source set on the component wins over the current global one.
orn::IAssetSource& AudioComp::Assets() const {
    return assets_ ? *assets_ : orn::IAssetSource::Current();
}

PlayerComp* AudioComp::Player() const {
    return Owner() ? Owner()->CompMgr().GetComp<PlayerComp>() : nullptr;
}

const BattlePlayerData* AudioComp::PlayerData() const {
    PlayerComp* p = Player();
    return p ? &p->PlayerData() : nullptr;
}

// Null both when the clip was never loaded and when its component has since been destroyed, so in
// either case a cast loads it again.
eng::AudioSource* AudioComp::SkillSource(const std::string& id) const {
    const auto* w = skillAudioSourceDic_.try_get(id);
    return w ? w->Get() : nullptr;
}

// The handle is borrowed: no reference is added, and it may be released when a newer clip arrives
// or in ReleaseAll.
orn::IAssetHandle* AudioComp::SkillClipRef(const std::string& confId) const {
    const auto* h = skillAudioClipRefDic_.try_get(confId);
    return h ? *h : nullptr;
}

void AudioComp::OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) {
    (void)loader;
    (void)err;
    if (go == nullptr) return;
    const auto sources = go->GetComponents<eng::AudioSource>();
    // Slots are filled by component order on the object, so reordering its audio sources swaps the
    // sounds. With only two sources, both speedup slots stay empty and the speedup sound is
    // skipped.
    eng::Weak<eng::AudioSource>* slots[] = {&forwardSource_, &idleSource_, &speedupStartSource_,
                                            &speedupContinusSource_};
    for (std::size_t i = 0; i < 4; ++i)
        *slots[i] = eng::Weak<eng::AudioSource>(i < sources.size() ? sources[i] : nullptr);
}

// ---- engine sounds ----

void AudioComp::StopTimed(eng::AudioSource* source) {
    // Cancels the timer of `source` and also drops entries whose source is gone, which keeps the
    // list short. Only the coroutine ends here; a sound that is playing goes on until someone
    // stops the source.
    for (auto it = timed_.begin(); it != timed_.end();) {
        eng::AudioSource* s = it->first.Get();
        if (s == nullptr || s == source) {
            if (s != nullptr) orn::CoroutineMgr::StopCo(it->second);
            it = timed_.erase(it);
        } else {
            ++it;
        }
    }
}

void AudioComp::PlayFor(eng::AudioSource* source, bool loop, float seconds) {
    if (source == nullptr) return;
    // Without this, the timer of an earlier play would still be running and would cut the new one
    // short.
    StopTimed(source);
    timed_.emplace_back(
        eng::Weak<eng::AudioSource>(source),
        orn::CoroutineMgr::RunCo(PlayForRoutine(eng::Weak<eng::AudioSource>(source), loop, seconds)));
}

void AudioComp::CheckAndStopForwardSource() {
    if (eng::AudioSource* s = forwardSource_.Get(); Playing(s)) s->Stop();
}

void AudioComp::CheckAndStopIdleSource() {
    if (eng::AudioSource* s = idleSource_.Get(); Playing(s)) s->Stop();
}

void AudioComp::CheckAndStopSpeedupSource() {
    if (!IsSpeedupAudioPlaying()) return;
    // The routine goes first, otherwise it could start the loop after both sources were stopped.
    orn::CoroutineMgr::StopCo(speedupRoutine_);
    speedupRoutine_ = {};
    if (eng::AudioSource* s = speedupStartSource_.Get()) s->Stop();
    if (eng::AudioSource* s = speedupContinusSource_.Get()) s->Stop();
}

bool AudioComp::IsSpeedupAudioPlaying() const {
    return Playing(speedupStartSource_.Get()) || Playing(speedupContinusSource_.Get());
}

void AudioComp::CheckAndPlayForwardSource() {
    CheckAndStopIdleSource();
    CheckAndStopSpeedupSource();
    eng::AudioSource* f = forwardSource_.Get();
    if (f == nullptr || f->isPlaying()) return;
    f->SetTime(0);
    f->Play();
    // Lets the idle sound play again the next time the actor comes to rest.
    hasPlayIdleAudio_ = false;
}

void AudioComp::CheckAndPlaySpeedupSource() {
    CheckAndStopIdleSource();
    CheckAndStopForwardSource();
    eng::AudioSource* start = speedupStartSource_.Get();
    eng::AudioSource* continus = speedupContinusSource_.Get();
    // Both sources are required; while either is playing, a repeated call leaves the running
    // sequence alone.
    if (start == nullptr || continus == nullptr || IsSpeedupAudioPlaying()) return;
    orn::CoroutineMgr::StopCo(speedupRoutine_);
    speedupRoutine_ = orn::CoroutineMgr::RunCo(SpeedupRoutine(speedupStartSource_, speedupContinusSource_));
}

void AudioComp::CheckAndPlayIdleSource() {
    CheckAndStopForwardSource();
    CheckAndStopSpeedupSource();
    eng::AudioSource* idle = idleSource_.Get();
    // The idle sound plays once, not in a loop. The flag keeps repeated calls from restarting it
    // after it ends, until the forward sound has started again.
    if (idle == nullptr || idle->isPlaying() || hasPlayIdleAudio_) return;
    PlayFor(idle, false, ClipLength(idle));
    hasPlayIdleAudio_ = true;
}

// ---- skill clips ----

std::string AudioComp::SoundingConfIdOf(std::int32_t skillId) const {
    const BattlePlayerData* data = PlayerData();
    // Without an owner or player component the id stays empty too, and ends in the same error as
    // an unknown skill.
    std::string confId = data ? BattleHelper::GetSkillConfIdBySkillId(*data, skillId) : std::string();
    if (confId.empty()) {
        orn::Logger::LogError("OnActorCastSkill : invalid skill id {0}", skillId);
        return {};
    }
    const auto& special = SpecialAudioSkills();
    // Empty here means a known skill that has no clip of its own to play, so nothing is logged.
    if (std::find(special.begin(), special.end(), confId) != special.end()) return {};
    return confId;
}

eng::AudioSource* AudioComp::AddSource(const std::string& key, orn::IAssetHandle* handle) {
    eng::SceneObject* go = Go();
    if (go == nullptr) return nullptr;
    auto* source = go->AddComponent<eng::AudioSource>();
    auto* clip = handle ? dynamic_cast<eng::AudioClip*>(handle->Asset()) : nullptr;
    source->SetClip(clip);
    // Stored even if the handle was null or its asset is no audio clip. Such a source is silent
    // but counts as loaded, so the next cast does not request the clip again.
    skillAudioSourceDic_.insert_or_assign(key, eng::Weak<eng::AudioSource>(source));
    return source;
}

void AudioComp::OnActorCastSkill(std::int32_t skillId) {
    const std::string confId = SoundingConfIdOf(skillId);
    if (confId.empty()) return;
    if (const auto* clips = MultipleClipAudio().try_get(confId)) {
        const bool ready = std::all_of(clips->begin(), clips->end(),
                                       [this](const std::string& id) { return SkillSource(id) != nullptr; });
        // All clips must have live sources; if one is missing, the whole set is requested again.
        if (ready) {
            PlayStartThenContinus(confId);
            return;
        }
        const std::size_t total = clips->size();
        for (const std::string& resId : *clips) {
            if (!orn::IsSafeResName(ClipName(resId))) continue;
            // Captured by value, since the callback can run long after this loop has ended.
            MultipleClipSkillWrapper tag{confId, resId};
            Assets().GetAssetAsync(ClipName(resId),
                                   orn::SafeAction::Wrap<const std::string&, orn::IAssetHandle*, int>(
                                       this, [this, tag, total](const std::string&, orn::IAssetHandle* h,
                                                                int) { OnMultipleClip(tag, h, total); }));
        }
        return;
    }
    // A loaded clip is replayed from its beginning with a fresh time limit.
    if (eng::AudioSource* s = SkillSource(confId)) {
        PlayFor(s, true, SKILL_PLAY_SECONDS);
        return;
    }
    const std::string name = ClipName(confId);
    if (!orn::IsSafeResName(name)) {
        orn::Logger::LogWarning("bad skill clip name:{0}", name);
        return;
    }
    SingleClipSkillWrapper tag{confId};
    Assets().GetAssetAsync(name, orn::SafeAction::Wrap<const std::string&, orn::IAssetHandle*, int>(
                                     this, [this, tag](const std::string&, orn::IAssetHandle* h, int) {
                                         OnSingleClip(tag, h);
                                     }));
}

void AudioComp::OnSingleClip(const SingleClipSkillWrapper& tag, orn::IAssetHandle* handle) {
    // A load can finish after OnDestroy; without this check it would add and start a source for an
    // actor already torn down.
    if (destroyed_) return;
    // A later arrival replaces an earlier one: release its handle and drop its source.
    if (auto* old = skillAudioClipRefDic_.try_get(tag.skillConfId)) {
        if (*old != nullptr) (*old)->Release();
        skillAudioClipRefDic_.erase(tag.skillConfId);
    }
    if (eng::AudioSource* old = SkillSource(tag.skillConfId)) {
        // The timer is cancelled before the component goes, so no entry for the old source is left
        // behind.
        StopTimed(old);
        eng::Destroy(old);
    }
    if (handle != nullptr) {
        // Keeps the clip loaded beyond this callback; ReleaseAll or a later arrival gives the
        // reference back.
        handle->AddRef();
        skillAudioClipRefDic_.insert_or_assign(tag.skillConfId, handle);
    }
    // AddSource returns null without a scene object, and PlayFor ignores null.
    PlayFor(AddSource(tag.skillConfId, handle), true, SKILL_PLAY_SECONDS);
}

void AudioComp::OnMultipleClip(const MultipleClipSkillWrapper& tag, orn::IAssetHandle* handle,
                               std::size_t total) {
    if (destroyed_) return;
    if (handle != nullptr) {
        // Kept under the skill id, as the clips arrive; a replaced one is released.
        if (auto* old = skillAudioClipRefDic_.try_get(tag.skillConfId); old != nullptr && *old != nullptr)
            (*old)->Release();
        handle->AddRef();
        skillAudioClipRefDic_.insert_or_assign(tag.skillConfId, handle);
    }
    AddSource(tag.resId, handle);
    int& count = MultipleClipLoadCount()[tag.skillConfId];
    ++count;
    orn::Logger::LogMsg("skillConfId:{0} count:{1} resId:{2} total{3}", tag.skillConfId, count, tag.resId,
                        total);
    // With two clips, the first arrival makes the count 1 and only waits; the second makes it 2,
    // clears it for the next load and starts playback.
    if (static_cast<std::size_t>(count) >= total) {
        count = 0;
        PlayStartThenContinus(tag.skillConfId);
    }
}

void AudioComp::PlayStartThenContinus(const std::string& confId) {
    const auto* clips = MultipleClipAudio().try_get(confId);
    if (clips == nullptr) return;
    eng::AudioSource* start = nullptr;
    eng::AudioSource* continus = nullptr;
    for (const std::string& id : *clips) {
        // Roles come from the id text, including the spelling "continus"; if several ids match,
        // the last one wins.
        if (id.find("start") != std::string::npos) start = SkillSource(id);
        if (id.find("continus") != std::string::npos) continus = SkillSource(id);
    }
    // The start clip plays once in full. If it has no source its length is 0, and the loop begins
    // without a delay.
    PlayFor(start, false, ClipLength(start));
    if (continus == nullptr) return;
    StopTimed(continus);
    // Has no captures on purpose: the lambda object is gone when this method returns, while
    // parameters are copied into the coroutine and live as long as it does.
    auto run = [](eng::Weak<eng::AudioSource> s, eng::Weak<eng::AudioSource> c, float wait) -> eng::Routine {
        co_await eng::WaitSeconds(wait);
        (void)s;
        co_await PlayForRoutine(std::move(c), true, SKILL_PLAY_SECONDS);
    };
    // Filed under the looping source from the beginning, so StopTimed on that source also cancels
    // a loop still waiting for the start clip to end.
    timed_.emplace_back(
        eng::Weak<eng::AudioSource>(continus),
        orn::CoroutineMgr::RunCo(run(eng::Weak<eng::AudioSource>(start),
                                     eng::Weak<eng::AudioSource>(continus), ClipLength(start))));
}

void AudioComp::OnActorStopSkill(std::int32_t skillId) {
    const std::string confId = SoundingConfIdOf(skillId);
    if (confId.empty()) return;
    auto stop = [this](const std::string& id) {
        if (eng::AudioSource* s = SkillSource(id)) {
            // Cancelling the timer does not silence the source, and stopping the source does not
            // cancel a loop still waiting to begin, so both are needed.
            StopTimed(s);
            s->Stop();
        }
    };
    // A single clip is filed under the skill id, those of a set under their own ids; ids without a
    // live source are passed over.
    stop(confId);
    if (const auto* clips = MultipleClipAudio().try_get(confId)) {
        for (const std::string& id : *clips)
            stop(id);
    }
}

void AudioComp::ReleaseAll() {
    for (auto& [id, h] : skillAudioClipRefDic_) {
        if (h != nullptr) h->Release();
    }
    // Clearing the map makes a second call harmless, so OnDestroy followed by the destructor
    // releases each handle once.
    skillAudioClipRefDic_.clear();
    // Forgets the weak references only; the audio components stay on their scene object.
    skillAudioSourceDic_.clear();
}

void AudioComp::OnDestroy() {
    // Set before anything is released, so that clip callbacks arriving from now on are turned
    // away.
    destroyed_ = true;
    for (const auto& [source, routine] : timed_)
        orn::CoroutineMgr::StopCo(routine);
    timed_.clear();
    orn::CoroutineMgr::StopCo(speedupRoutine_);
    ReleaseAll();
}

} // namespace skarn
