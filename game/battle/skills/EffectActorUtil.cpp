/*
 * Reaches the scene manager through the running app and removes the owner by its ID; when the app
 * itself is absent, the call likewise does nothing.
 */
#include "game/battle/skills/EffectActorUtil.h"

#include <string_view>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/ActorComp.h"
#include "framework/core/scene/SceneMgr.h"

namespace skarn {

void RemoveOwnActor(const orn::ActorComp& comp) {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    if (gm != nullptr && comp.Owner() != nullptr)
        gm->SceneMgr().RemoveActor(std::string_view(comp.Owner()->ID()));
}

} // namespace skarn
