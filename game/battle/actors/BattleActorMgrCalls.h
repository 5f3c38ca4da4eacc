#pragma once
// Internal to the actor manager's sources: look-ups, and the calls into the skill reactions that the skill
// actors add to the tank component and the factory. Until a reaction exists the call does nothing, so the
// routing stays complete while those parts land.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "game/battle/actors/ActorFactory.h"

namespace eng {
class Transform;
}
namespace orn {
class Actor;
class GameMgr;
} // namespace orn

namespace skarn {

namespace actors_detail {
orn::GameMgr* Gm();
orn::Actor* FindActor(std::int64_t id);
// Its scene object is there, or its loader gave up (and logged it).
bool HasSettled(const orn::Actor& actor);
} // namespace actors_detail

namespace calls {

template <typename P, typename D> void OnSkillTeleport(P& p, const std::shared_ptr<const D>& data) {
    if constexpr (requires { p.OnSkillTeleport(data); })
        p.OnSkillTeleport(data);
    else if constexpr (requires { p.OnSkillTeleport(*data); })
        p.OnSkillTeleport(*data);
}

template <typename P, typename D> void OnActorEndCastSkill(P& p, const std::shared_ptr<const D>& data) {
    if constexpr (requires { p.OnActorEndCastSkill(data); })
        p.OnActorEndCastSkill(data);
    else if constexpr (requires { p.OnActorEndCastSkill(*data); })
        p.OnActorEndCastSkill(*data);
    else if constexpr (requires { p.OnActorEndCastSkill(data->Data.SkillId); })
        p.OnActorEndCastSkill(data->Data.SkillId);
}

// An auto-destroyed effect following `at`; null until the factory builds effects.
template <typename F = ActorFactory>
std::unique_ptr<orn::Actor> CreateRespawnSfx(eng::Transform* at, const std::string& res) {
    if constexpr (requires { F::CreateCommonSfx(at, at, res, true, std::function<void()>()); })
        return F::CreateCommonSfx(at, at, res, true, std::function<void()>());
    else
        return nullptr;
}

} // namespace calls

} // namespace skarn
