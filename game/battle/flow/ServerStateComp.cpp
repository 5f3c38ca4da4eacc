/*
 * Starts its actor's box at the origin with a 2 by 2 size, then draws it each debug frame in a
 * colour chosen from the owner's type string.
 */
#include "game/battle/flow/ServerStateComp.h"

#include "framework/core/log/Logger.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/sys/SysUtil.h"
#include "game/battle/map/GroundGeometry.h"

namespace skarn {

void ServerStateComp::OnStart() {
    SetPosition({0, 0});
    SetSize({2, 2});
}

float ServerStateComp::Rotation() const {
    return Util::ForwardToRotation(Forward);
}

void ServerStateComp::Update() {
    if (!orn::SysUtil::IsDebug()) return;
    // The conditional yields a temporary optional that the const reference keeps alive. An
    // ownerless or untyped actor becomes an empty string and takes the warning branch.
    const auto& type = Owner() ? Owner()->Type() : std::optional<std::string>{};
    const std::string t = type.value_or("");
    eng::Color color;
    if (t == "tank") {
        color = eng::Color::red();
    } else if (t == "skill_actor" || t == "skill_summon") {
        color = eng::Color::black();
    } else if (t == "spawner") {
        color = eng::Color::blue();
    } else if (t == "map_element_immportal" || t == "map_element_destructible") {
        color = eng::Color::white();
    } else if (t == "drops") {
        color = eng::Color(0, 1, 1, 1);
    } else if (t == "effect" || t == "spawner_content") {
        // These types return quietly, whereas an unlisted type logs a warning on each debug
        // update.
        return;
    } else {
        orn::Logger::LogWarning("unknown actor type:{0}", t);
        return;
    }
    Util::DrawDebugBox(box, Rotation(), color);
}

} // namespace skarn
