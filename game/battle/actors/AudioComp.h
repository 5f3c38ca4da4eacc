#pragma once
// A tank's own sounds: the engine sounds from the first four audio sources of its object (forward, idle,
// speed-up start, speed-up continuous) and one clip per cast skill, "sfx_<configuration id>.wav", loaded on
// demand and played for 5 s. No factory attaches it; the player component forwards casts when present.
// - Main thread only. Timed plays run on the shared routine host; a source's new timed play replaces its
//   previous one, so an old timer never cuts a new play short.
// - Clip handles are held with one reference each and released by OnDestroy; a load answering after
//   OnDestroy takes no reference. A second load of the same skill replaces the first: the old handle is
//   released and its source removed.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/containers/OrderedMap.h"
#include "framework/core/scene/ActorComp.h"
#include "platform/engine/host/Routine.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class AudioSource;
}

namespace orn {
class IAssetHandle;
class IAssetSource;
} // namespace orn

namespace skarn {

class PlayerComp;
struct BattlePlayerData;

class AudioComp : public orn::ActorComp {
public:
    // Load tags of the skill clips.
    struct SingleClipSkillWrapper {
        std::string skillConfId;
    };
    struct MultipleClipSkillWrapper {
        std::string skillConfId;
        std::string resId;
    };
    static constexpr float SKILL_PLAY_SECONDS = 5.0f;

    AudioComp() = default;
    ~AudioComp() override;
    AudioComp(const AudioComp&) = delete;
    AudioComp& operator=(const AudioComp&) = delete;

    std::string ID() const override { return "AudioComp"; }
    void OnStart() override {}
    void OnDestroy() override;
    void OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) override;

    void OnActorCastSkill(std::int32_t skillId);
    void OnActorStopSkill(std::int32_t skillId);

    void CheckAndPlayForwardSource();
    void CheckAndPlaySpeedupSource();
    void CheckAndPlayIdleSource();
    void CheckAndStopForwardSource();
    void CheckAndStopIdleSource();
    void CheckAndStopSpeedupSource();
    bool IsSpeedupAudioPlaying() const;
    void CheckPlayForwardOrSpeedupSource() {}

    PlayerComp* Player() const;
    const BattlePlayerData* PlayerData() const;

    // The skill's (or clip's) source, or null.
    eng::AudioSource* SkillSource(const std::string& id) const;
    orn::IAssetHandle* SkillClipRef(const std::string& confId) const;
    eng::AudioSource* ForwardSource() const { return forwardSource_.Get(); }
    eng::AudioSource* IdleSource() const { return idleSource_.Get(); }
    eng::AudioSource* SpeedupStartSource() const { return speedupStartSource_.Get(); }
    eng::AudioSource* SpeedupContinusSource() const { return speedupContinusSource_.Get(); }
    bool HasPlayIdleAudio() const { return hasPlayIdleAudio_; }

    // Where the clips load from (the application's source unless set).
    void SetAssetSource(orn::IAssetSource* source) { assets_ = source; }

    static const std::vector<std::string>& SpecialAudioSkills();
    // Shared by all tanks; never filled, so every skill takes the single-clip path.
    static orn::OrderedMap<std::string, std::vector<std::string>>& MultipleClipAudio();

private:
    static void FillDuplicateClipDic() {}
    // The configuration id of the tank's skill, "" for a skill it lacks (logged) or a special one.
    std::string SoundingConfIdOf(std::int32_t skillId) const;
    // Rewinds, sets the loop flag and plays; stops after `seconds` unless it is negative.
    void PlayFor(eng::AudioSource* source, bool loop, float seconds);
    void StopTimed(eng::AudioSource* source);
    void PlayStartThenContinus(const std::string& confId);
    void OnSingleClip(const SingleClipSkillWrapper& tag, orn::IAssetHandle* handle);
    void OnMultipleClip(const MultipleClipSkillWrapper& tag, orn::IAssetHandle* handle, std::size_t total);
    eng::AudioSource* AddSource(const std::string& key, orn::IAssetHandle* handle);
    void ReleaseAll();
    orn::IAssetSource& Assets() const;

    orn::OrderedMap<std::string, orn::IAssetHandle*> skillAudioClipRefDic_;
    orn::OrderedMap<std::string, eng::Weak<eng::AudioSource>> skillAudioSourceDic_;
    std::vector<std::pair<eng::Weak<eng::AudioSource>, eng::RoutineHandle>> timed_;
    eng::Weak<eng::AudioSource> forwardSource_, idleSource_, speedupStartSource_, speedupContinusSource_;
    eng::RoutineHandle speedupRoutine_;
    orn::IAssetSource* assets_ = nullptr;
    bool hasPlayIdleAudio_ = true;
    bool destroyed_ = false;
};

} // namespace skarn
