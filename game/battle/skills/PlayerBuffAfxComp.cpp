/*
 * Keeps start and end counts per buff state and plays or stops that state's main sound on the
 * owner's object. Both directions update the record first and then look up the cue, so a state
 * without a sound is still counted.
 */
#include "game/battle/skills/PlayerBuffAfxComp.h"

#include "framework/core/scene/Actor.h"
#include "framework/core/sound/MultiSoundPlayer.h"
#include "framework/core/sound/SoundPlayerHelper.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/flow/MapEventRecords.h"

namespace skarn {

// Returns a pointer into the player's own table, not a copy, so use it at once. Null covers a
// missing player, an unknown state, an entry that is no BuffAFX and a cue with an empty name.
const AFXControlParam* PlayerBuffAfxComp::MainCue(const std::string& state) const {
    PlayerComp* p = Owner() ? Owner()->CompMgr().GetComp<PlayerComp>() : nullptr;
    if (p == nullptr) return nullptr;
    auto it = p->BuffAFXParams().find(state);
    const auto* afx = it != p->BuffAFXParams().end() ? dynamic_cast<const BuffAFX*>(it->second.get()) : nullptr;
    return afx != nullptr && !afx->afx_main.name.empty() ? &afx->afx_main : nullptr;
}

void PlayerBuffAfxComp::AddBuffAFX(const BattleBuffMessage& msg) {
    Record& r = records_[msg.BuffState];
    ++r.starts;
    r.running = true;
    const AFXControlParam* cue = MainCue(msg.BuffState);
    orn::MultiSoundPlayer* player = orn::SoundPlayerHelper::GetBattleSoundPlayer();
    if (cue == nullptr || player == nullptr) return;
    orn::MultiPlaySoundData req;
    req.cachedGo = eng::Weak<eng::SceneObject>(Go());
    req.name = cue->name;
    req.loop = cue->loop;
    req.volume = cue->volume;
    req.delay = cue->delay;
    player->Play(req);
}

void PlayerBuffAfxComp::RemoveBuffAFX(const BattleBuffMessage& msg) {
    Record& r = records_[msg.BuffState];
    ++r.ends;
    r.running = false;
    const AFXControlParam* cue = MainCue(msg.BuffState);
    orn::MultiSoundPlayer* player = orn::SoundPlayerHelper::GetBattleSoundPlayer();
    if (cue == nullptr || player == nullptr) return;
    // Nothing is kept from the start: the stop request names the sound again by object and cue
    // name, so both must match those used in AddBuffAFX.
    orn::MultiStopSoundData req;
    req.cachedGo = eng::Weak<eng::SceneObject>(Go());
    req.name = cue->name;
    player->Stop(req);
}

} // namespace skarn
