/*
 * Runs the arrival, departure, damage display and removal of pooled battle objects. Both
 * components pass their loaded scene object to SkillObjectFx::Arrive and hand it to Leave on
 * destroy, so projectiles and summons share one treatment of particles and trails. The summon part
 * also holds clamped hit points and reports to the rest of the battle through events sent with
 * battle_cues::Emit.
 */
#include "game/battle/skills/SkillComp.h"

#include <cmath>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/math/CheckedNumbers.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/ui/actors/ParticleSystemHelper.h"
#include "game/battle/scene/BattleCues.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleMap.h"
#include "game/battle/flow/IBattleStage.h"
#include "game/battle/flow/SkillMapEvents.h"
#include "game/battle/render/TrailRenderHelper.h"
#include "game/battle/skills/SkillSummonComp.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"

namespace skarn {

namespace {
// Nearest integer, halves to even; saturated.
std::int32_t RoundEven(float v) { return orn::SaturateCast<std::int32_t>(std::nearbyint(static_cast<double>(v))); }
} // namespace

void SkillObjectFx::Arrive(eng::SceneObject* go) {
    if (go == nullptr) return;
    TrailRenderHelper::ClearTrailRender(go);
    orn::ParticleSystemHelper::StartParticlesInChildren(go);
    // Without a stage, a map or an effect container the object simply keeps its present parent.
    IBattleStage* stage = BattleHelper::Stage();
    BattleMap* map = stage ? stage->Map() : nullptr;
    if (eng::Transform* gfx = map ? map->GfxContainer() : nullptr) go->transform()->SetParent(gfx, false);
}

void SkillObjectFx::Leave(eng::SceneObject* go) {
    if (go == nullptr) return;
    orn::ParticleSystemHelper::StopParticlesInChildren(go);
    TrailRenderHelper::ClearTrailRender(go);
}

void SkillComp::OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) {
    (void)loader;
    (void)err;
    SkillObjectFx::Arrive(go);
}

void SkillSummonComp::OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) {
    (void)loader;
    (void)err;
    SkillObjectFx::Arrive(go);
}

void SkillSummonComp::OnDestroy() { SkillObjectFx::Leave(Go()); }

std::int32_t SkillSummonComp::ActorId() const { return RespawnData ? RespawnData->Data.ActorId : 0; }

// With MAX_HP 200, a value of 250 is stored as 200 and reported with ratio 1, and -5 is stored as
// 0. With MAX_HP 0 the stored value is 0 while the ratio is still 1.
void SkillSummonComp::SetHP(float value, bool tweenDisplay) {
    if (!std::isfinite(value)) value = 0;
    const float top = MAX_HP > 0 ? MAX_HP : 0.0f;
    hp_ = value < 0 ? 0.0f : (value > top ? top : value);
    const float ratio = MAX_HP <= 1e-6f ? 1.0f : hp_ / MAX_HP;
    battle_cues::Emit(ActorHPChangeEvent(ActorId(), ratio, RoundEven(hp_), tweenDisplay));
}

// The loss is measured against the stored hp_, so this has to run before SetHP takes the new
// value; afterwards the difference is 0 and no text appears. From 100 to 57.5 the loss is 42.5,
// shown as "42" because halves round to even. Healing shows nothing.
void SkillSummonComp::OnSkillSummonChange(float hp, std::int32_t attackerId) {
    (void)attackerId;
    if (!std::isfinite(hp)) hp = 0;
    const float diff = hp_ - hp;
    if (!(diff > 0)) return;
    battle_cues::Emit(ActorInfoEvent(ActorId(), std::to_string(RoundEven(diff)), eng::Color(0, 0, 0, 0),
                                     ActorInfoEvent::Category::Damage));
}

void SkillSummonComp::OnSkillSummonDismiss() {
    orn::Actor* owner = Owner();
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    if (owner == nullptr || gm == nullptr) return;
    // A local copy, so the view given to RemoveActor does not depend on the owner's own storage
    // during the removal.
    const std::string id = owner->ID();
    gm->SceneMgr().RemoveActor(std::string_view(id));
}

} // namespace skarn
