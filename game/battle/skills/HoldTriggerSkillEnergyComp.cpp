#include "game/battle/skills/HoldTriggerSkillEnergyComp.h"

#include <algorithm>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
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
} // namespace

void HoldTriggerSkillEnergyComp::AddHoldTriggerSkillEnergy(std::int32_t skillId, const EffectHoldTriggerParam* param) {
    if (param == nullptr || energyDic_.contains(skillId)) return;
    Energy e;
    e.config = *param;
    e.energyCount = param->max_amount;
    e.regenTime = param->regen_rate != 0 ? 1.0f / param->regen_rate : 0.0f;
    energyDic_.insert_or_assign(skillId, e);
}

void HoldTriggerSkillEnergyComp::Add(std::int32_t skillId) {
    auto it = energyDic_.find(skillId);
    if (it == energyDic_.end() || it->second.energyCount >= it->second.config.max_amount) return;
    it->second.energyCount += 1;
    EmitOnBus(HoldTriggerSkillEnergyChangeEvent(skillId));
}

void HoldTriggerSkillEnergyComp::Reload(std::int32_t skillId) {
    auto it = energyDic_.find(skillId);
    if (it == energyDic_.end()) return;
    it->second.energyCount = it->second.config.max_amount;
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
    ids_.clear();
    for (const auto& [id, e] : energyDic_) ids_.push_back(id);
    for (std::int32_t id : ids_) {
        auto it = energyDic_.find(id);
        if (it == energyDic_.end()) continue;
        Energy& e = it->second;
        if (e.inOverHeat) {
            e.overHeatTimer += dt;
            const float ratio = e.config.cool_down_time > 0
                                    ? std::clamp(e.overHeatTimer / e.config.cool_down_time, 0.0f, 1.0f)
                                    : 1.0f;
            const bool ends = e.config.cool_down_time <= e.overHeatTimer;
            if (ends) {
                e.inOverHeat = false;
                e.overHeatTimer = 0;
            }
            EmitOnBus(HoldTriggerSkillOverHeatEvent(id, 1.0f - ratio));
            if (ends) Reload(id);
        } else if (e.energyCount < e.config.max_amount) {
            e.regenTimer += dt;
            if (e.regenTimer >= e.regenTime) {
                e.regenTimer = 0;
                Add(id);
            }
        }
    }
}

} // namespace skarn
