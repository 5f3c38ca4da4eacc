/*
 * Keeps the latest mana value the server sent for one special weapon and announces each accepted
 * update on the event bus. OnStart resets the value and subscribes, and OnDestroy unsubscribes, so
 * updates arrive only between those two calls.
 */
#include "game/battle/actors/SpecialSkillManaComp.h"

#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/Actor.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/skills/SkillEvents.h"
#include "game/ui/SeamLookup.h"

namespace skarn {

namespace {
using seams::Gm;
} // namespace

SpecialSkillManaComp::SpecialSkillManaComp(std::int32_t skillId, BattleSpecialSkillParams params)
    : SpecialParams(params), skillId_(skillId), handlers_(&seams::GameBus) {}

void SpecialSkillManaComp::OnStart() {
    mana_ = 0;
    handlers_.Register({{SCSpecialSkillManaUpdateEvent::NAME,
                         orn::EventMgr::EventHandler::Bind<&SpecialSkillManaComp::OnManaUpdate>(this)}});
}

void SpecialSkillManaComp::OnDestroy() {
    handlers_.Unregister();
}

void SpecialSkillManaComp::OnManaUpdate(const orn::Event& e) {
    const auto* m = dynamic_cast<const SCSpecialSkillManaUpdateEvent*>(&e);
    PlayerComp* p = Owner() ? Owner()->CompMgr().GetComp<PlayerComp>() : nullptr;
    if (m == nullptr || p == nullptr || m->actorId != p->PlayerData().actorId) return;
    // Stored before the change event is emitted, so a listener that reads Mana() in its handler
    // already gets the new value.
    mana_ = m->mana;
    if (orn::GameMgr* gm = Gm()) gm->EventMgr().EmitEvent(SpecialSkillManaChangeEvent(m->actorId, skillId_));
}

} // namespace skarn
