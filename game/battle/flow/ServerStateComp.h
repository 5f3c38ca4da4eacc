#pragma once
// The latest server position, forward and time of its actor, flat on the ground plane (server x, y); in
// debug builds drawn each frame as a box coloured by the actor's type. Nothing in the game reads it.
// - Main thread only; owned by its actor.
#include <string>

#include "framework/core/scene/ActorComp.h"
#include "game/battle/map/GroundBox.h"

namespace skarn {

class ServerStateComp : public orn::ActorComp {
public:
    static constexpr const char* COMP_ID = "ServerStateComp";
    std::string ID() const override { return COMP_ID; }
    void OnStart() override;
    void Update() override;

    eng::Vector2 Position() const { return box.center; }
    void SetPosition(eng::Vector2 p) { box.center = p; }
    eng::Vector2 Size() const { return box.size; }
    void SetSize(eng::Vector2 s) { box.size = s; }
    eng::Vector2 Forward{};
    float Timestamp = 0;
    // Heading in degrees.
    float Rotation() const;

private:
    skarn::Box box;
};

} // namespace skarn
