#include "game/battle/actors/SpecialSkillManaComp.h"

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/Actor.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/skills/SkillEvents.h"

namespace skarn {

namespace {
orn::GameMgr* Gm() {
    orn::App* app = orn::App::Instance();
    return app ? app->GetGameMgr() : nullptr;
}
} // namespace

void SpecialSkillManaComp::OnStart() {
    mana_ = 0;
    if (registered_) return;
    if (orn::GameMgr* gm = Gm()) {
        gm->EventMgr().RegisterHandler(SCSpecialSkillManaUpdateEvent::NAME,
                                       orn::EventMgr::EventHandler::Bind<&SpecialSkillManaComp::OnManaUpdate>(this));
        registered_ = true;
    }
}

void SpecialSkillManaComp::OnDestroy() {
    if (!registered_) return;
    registered_ = false;
    if (orn::GameMgr* gm = Gm()) {
        gm->EventMgr().UnRegisterHandler(
            SCSpecialSkillManaUpdateEvent::NAME,
            orn::EventMgr::EventHandler::Bind<&SpecialSkillManaComp::OnManaUpdate>(this));
    }
}

void SpecialSkillManaComp::OnManaUpdate(const orn::Event& e) {
    const auto* m = dynamic_cast<const SCSpecialSkillManaUpdateEvent*>(&e);
    PlayerComp* p = Owner() ? Owner()->CompMgr().GetComp<PlayerComp>() : nullptr;
    if (m == nullptr || p == nullptr || m->actorId != p->PlayerData().actorId) return;
    mana_ = m->mana;
    if (orn::GameMgr* gm = Gm()) gm->EventMgr().EmitEvent(SpecialSkillManaChangeEvent(m->actorId, skillId_));
}

} // namespace skarn
