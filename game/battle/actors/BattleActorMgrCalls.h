#pragma once
// Internal to the actor manager's sources: look-ups, and the calls into reactions that other parts of
// the battle add to the tank component and the factory. Until a reaction exists the call does nothing, so
// the routing stays complete while those parts land one by one.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "game/battle/actors/ActorFactory.h"
#include "platform/engine/math/Vector.h"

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
}

template <typename P> void OnActorStopSkill(P& p, std::int32_t skillId) {
    if constexpr (requires { p.OnActorStopSkill(skillId); }) p.OnActorStopSkill(skillId);
}

template <typename P, typename M> void OnActorPropertyUpdate(P& p, const M& mes) {
    if constexpr (requires { p.OnActorPropertyUpdate(mes); })
        p.OnActorPropertyUpdate(mes);
    else if constexpr (requires { p.OnActorPropertyUpdate(mes.ActorId, mes.Property, mes.Value); })
        p.OnActorPropertyUpdate(mes.ActorId, mes.Property, mes.Value);
}

template <typename P> void ChangeBarrelByServer(P& p, eng::Vector2 dir) {
    if constexpr (requires { p.ChangeBarrelByServer(dir); }) p.ChangeBarrelByServer(dir);
}

template <typename P> void OnCatchBall(P& p) {
    if constexpr (requires { p.OnCatchBall(); }) p.OnCatchBall();
}

template <typename P> void OnDropBall(P& p) {
    if constexpr (requires { p.OnDropBall(); }) p.OnDropBall();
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
