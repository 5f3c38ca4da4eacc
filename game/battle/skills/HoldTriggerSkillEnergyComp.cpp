/*
 * Keeps an energy count per registered skill: Minus spends it, Update gives it back one by one
 * through Add, and Reload fills it at once. Spending the last unit of a skill that can overheat
 * starts a cool-down, during which Update does not regenerate; its end refills the count. Every
 * change is announced on the event bus, and handlers may alter energyDic_, so records are looked
 * up again after an event before they are used.
 */
#include "game/battle/skills/HoldTriggerSkillEnergyComp.h"

#include <algorithm>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/IBattleStage.h"
#include "game/battle/flow/MatchClock.h"
#include "game/battle/skills/SkillEvents.h"

namespace skarn {

namespace {
void EmitOnBus(const orn::Event& e) {
    orn::App* app = orn::App::Instance();
    if (orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr) gm->EventMgr().EmitEvent(e);
}

// A negative maximum counts as 0, so such a skill starts empty and Add never raises it.
std::int32_t Full(const EffectHoldTriggerParam& c) { return std::max(c.max_amount, 0); }
bool Regenerates(const EffectHoldTriggerParam& c) { return c.regen_rate > 0; } // false for NaN too
} // namespace

void HoldTriggerSkillEnergyComp::OnStart() { energyDic_.clear(); }
void HoldTriggerSkillEnergyComp::OnDestroy() { energyDic_.clear(); }

void HoldTriggerSkillEnergyComp::AddHoldTriggerSkillEnergy(std::int32_t skillId, const EffectHoldTriggerParam* param) {
    // The first registration wins; repeating it neither refills the count nor replaces the config.
    if (param == nullptr || energyDic_.contains(skillId)) return;
    Energy e;
    e.config = *param;
    e.energyCount = Full(*param);
    // The rate is units per second: 4 gives a regenTime of 0.25 s. A skill with a bad rate is
    // still registered and can be spent and reloaded, but does not regenerate.
    if (Regenerates(*param))
        e.regenTime = 1.0f / param->regen_rate;
    else
        orn::Logger::LogError("bad hold energy config:{0}", skillId);
    energyDic_.insert_or_assign(skillId, e);
}

void HoldTriggerSkillEnergyComp::Add(std::int32_t skillId) {
    auto it = energyDic_.find(skillId);
    if (it == energyDic_.end() || it->second.energyCount >= Full(it->second.config)) return;
    it->second.energyCount += 1;
    EmitOnBus(HoldTriggerSkillEnergyChangeEvent(skillId));
}

void HoldTriggerSkillEnergyComp::Reload(std::int32_t skillId) {
    auto it = energyDic_.find(skillId);
    if (it == energyDic_.end()) return;
    it->second.energyCount = Full(it->second.config);
    EmitOnBus(HoldTriggerSkillEnergyChangeEvent(skillId));
}

void HoldTriggerSkillEnergyComp::Minus(std::int32_t skillId) {
    auto it = energyDic_.find(skillId);
    if (it == energyDic_.end()) return;
    if (it->second.energyCount > 0) {
        it->second.energyCount -= 1;
        EmitOnBus(HoldTriggerSkillEnergyChangeEvent(skillId));
    }
    // A handler may have changed the table: look the record up again.
    it = energyDic_.find(skillId);
    if (it == energyDic_.end()) return;
    Energy& e = it->second;
    // Also reached when the count was already 0. The inOverHeat test keeps further calls from
    // restarting the cool-down.
    if (e.config.over_heat && e.energyCount == 0 && !e.inOverHeat) {
        e.inOverHeat = true;
        e.overHeatTimer = 0;
        EmitOnBus(HoldTriggerSkillOverHeatEvent(skillId, 1.0f));
    }
}

void HoldTriggerSkillEnergyComp::Update() {
    IBattleStage* s = BattleHelper::Stage();
    MatchClock* c = s ? s->Clock() : nullptr;
    if (c == nullptr) return;
    const float dt = c->DeltaTime();
    // Iterates over a copy of the ids, because a handler that adds or removes a skill could
    // invalidate an iterator into the table.
    ids_.clear();
    for (const auto& [id, e] : energyDic_) ids_.push_back(id);
    for (std::int32_t id : ids_) {
        auto it = energyDic_.find(id);
        if (it == energyDic_.end()) continue;
        Energy& e = it->second;
        if (e.inOverHeat) {
            e.overHeatTimer += dt;
            const float cool = e.config.cool_down_time;
            // A cool-down that is not positive (or NaN) ends at once.
            const float ratio = cool > 0 ? std::clamp(e.overHeatTimer / cool, 0.0f, 1.0f) : 1.0f;
            // Decided before the event goes out, as e may no longer exist afterwards. With a
            // cool-down of 2 s, a timer at 0.5 sends 0.75; at 2 it sends 0 and ends.
            const bool ends = !(cool > e.overHeatTimer);
            EmitOnBus(HoldTriggerSkillOverHeatEvent(id, 1.0f - ratio));
            if (!ends) continue;
            // The handler may have removed or reloaded the skill.
            it = energyDic_.find(id);
            if (it == energyDic_.end()) continue;
            // Cleared before Reload, so handlers of its event find the skill out of overheat.
            it->second.inOverHeat = false;
            it->second.overHeatTimer = 0;
            Reload(id);
        } else if (e.energyCount < Full(e.config) && Regenerates(e.config)) {
            e.regenTimer += dt;
            if (e.regenTimer >= e.regenTime) {
                // At most one unit per update, and the excess time is dropped: with regenTime 0.25
                // and frames of 0.1 s, the third frame adds one and the timer restarts from 0.
                e.regenTimer = 0;
                Add(id);
            }
        }
    }
}

} // namespace skarn
