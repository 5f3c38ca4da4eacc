/*
 * Starts and stops the main sound of buff states on this actor's object. Adding a state looks up
 * its sound record and runs a play coroutine whose handle is kept under the state; removing it
 * cancels those handles and then stops the sound by name. Both paths use the same record lookup,
 * and the per-state counts are updated whether or not a sound is found.
 */
#include "game/battle/actors/PlayerBuffAfxComp.h"

#include "framework/core/scene/Actor.h"
#include "framework/core/sound/MultiSoundPlayer.h"
#include "framework/core/sound/SoundPlayerHelper.h"
#include "framework/core/time/CoroutineMgr.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/MapEventRecords.h"
#include "game/data/Tables.h"
#include "game/data/params/AFXParams.h"
#include "game/data/params/JsonFields.h"

namespace skarn {

void PlayerBuffAfxComp::OnStart() {
    nonSkillBuffAFXs_.emplace();
}

void PlayerBuffAfxComp::OnDestroy() {
    for (const auto& [state, handles] : plays_) {
        // Cancels plays still waiting for their delay, which could otherwise start after the
        // component is gone.
        for (const auto& h : handles)
            orn::CoroutineMgr::StopCo(h);
    }
    plays_.clear();
    nonSkillBuffAFXs_.reset();
}

std::shared_ptr<BuffAFX> PlayerBuffAfxComp::GetBuffAFXParam(const BattleBuffMessage& msg) {
    const std::string& state = msg.BuffState;
    bool casterHadEntry = false;
    if (PlayerComp* caster = BattleHelper::GetCasterPlayerComp(msg.CastActorId)) {
        if (const auto* entry = caster->BuffAFXParams().try_get(state)) {
            // The caster's entry wins only if it really is a BuffAFX. An entry of another type
            // falls through to the cache and the table row, and the flag then keeps that result
            // out of the cache.
            if (auto afx = std::dynamic_pointer_cast<BuffAFX>(*entry)) return afx;
            casterHadEntry = true;
        }
    }
    std::shared_ptr<BuffAFX> rec;
    if (nonSkillBuffAFXs_) {
        if (const auto* cached = nonSkillBuffAFXs_->try_get(state)) rec = *cached;
    }
    if (!rec) {
        auto row = buff_states::GetById(state);
        // A missing row is not cached, so the next call looks it up again.
        if (!row) return nullptr;
        rec = std::make_shared<BuffAFX>();
        const nlohmann::json j = ParseSkillParamsJson(row->afx_params, state);
        // Parameters that are not an object leave a default record, which is still returned and
        // can be cached like a filled one.
        if (j.is_object()) FromJson(j, *rec);
    }
    // Keeps the parsed row for later calls, so its JSON is read once per state. After OnDestroy
    // there is no cache and the record is simply returned.
    if (!casterHadEntry && nonSkillBuffAFXs_ && !nonSkillBuffAFXs_->contains(state))
        nonSkillBuffAFXs_->try_emplace(state, rec);
    return rec;
}

void PlayerBuffAfxComp::AddBuffAFX(const BattleBuffMessage& msg) {
    // Counted before the lookup, so a silent state is recorded too: one add and one removal leave
    // starts 1, ends 1 and running false.
    Record& r = records_[msg.BuffState];
    ++r.starts;
    r.running = true;
    std::shared_ptr<BuffAFX> rec = GetBuffAFXParam(msg);
    orn::MultiSoundPlayer* player = orn::SoundPlayerHelper::GetBattleSoundPlayer();
    if (!rec || player == nullptr) return;
    orn::MultiPlaySoundData req;
    req.cachedGo = eng::Weak<eng::SceneObject>(Go());
    req.name = rec->afx_main.name;
    req.loop = rec->afx_main.loop;
    req.volume = rec->afx_main.volume;
    req.delay = rec->afx_main.delay;
    // Stopping a handle whose play has already started is harmless (it is stale by then).
    plays_[msg.BuffState].push_back(orn::CoroutineMgr::RunCo(player->DoPlay(std::move(req))));
}

void PlayerBuffAfxComp::RemoveBuffAFX(const BattleBuffMessage& msg) {
    Record& r = records_[msg.BuffState];
    ++r.ends;
    r.running = false;
    std::shared_ptr<BuffAFX> rec = GetBuffAFXParam(msg);
    if (!rec) return;
    // Pending starts are cancelled before the stop by name, since a play still in its delay has no
    // sound to stop yet and would begin afterwards.
    if (auto* handles = plays_.try_get(msg.BuffState)) {
        for (const auto& h : *handles)
            orn::CoroutineMgr::StopCo(h);
        // Erased only after the loop, because handles points into this entry.
        plays_.erase(msg.BuffState);
    }
    orn::MultiSoundPlayer* player = orn::SoundPlayerHelper::GetBattleSoundPlayer();
    if (player == nullptr) return;
    orn::MultiStopSoundData req;
    req.cachedGo = eng::Weak<eng::SceneObject>(Go());
    req.name = rec->afx_main.name;
    player->Stop(req);
}

} // namespace skarn
