#pragma once
// Named transforms of a car model: the driver's mount, tracks, pivots, body, smoke and the fire points; and
// the driver figure's right hand. The references are set in the model asset (in a prefab tree as paths
// relative to the script's object, resolved on first use) or in code; clones point into their own copy.
// - Main thread only.
#include <string>
#include <string_view>

#include "framework/core/serial/JsonVector.h"
#include "platform/engine/scene/Component.h"
#include "platform/engine/scene/Object.h"
#include "platform/engine/scene/Transform.h"

namespace skarn {

class TankFirePoints {
public:
    eng::Ref<eng::Transform> Main1, Main2, Special1, Special2, Avatar;
};

class TankFirePointsOffset {
public:
    orn::JsonV3 Main1, Main2, Special1, Special2, Avatar;
    // {"Main1":{"x":..,"y":..,"z":..},"Main2":..,"Special1":..,"Special2":..,"Avatar":..}
    std::string Serialize() const;
};

class TankLogicHangingPoint : public eng::Behaviour {
public:
    TankFirePoints FirePoints;
    eng::Ref<eng::Transform> CharacterParent, Track, MoveUp, MoveDown, TankBody, PointSmoke;

    // The fire point of that exact name ("Main1", "Main2", "Special1", "Special2", "Avatar"), else null.
    eng::Transform* GetFireTransform(std::string_view v);
    // Fire points relative to this object, world space; a missing one gives (0, 0, 0).
    TankFirePointsOffset GetFirePointsOffset();
    // The offsets measured with this object's local scale at 0.72, which is then set back to 1.
    std::string GenerateJson();

    // Paths from a prefab tree, by field name ("CharacterParent", "FirePoints.Main1", ...).
    void SetPath(std::string_view field, std::string path);
    // Binds the paths given so far that have not been bound (called by every accessor here; callers that read
    // the fields directly call it first).
    void ResolvePaths();

    void VisitRefs(eng::RefVisitor& visit) override;

private:
    eng::Ref<eng::Transform>* Field(std::string_view name);
    std::vector<std::pair<std::string, std::string>> paths_;
};

class AvatarLogicHangingPoint : public eng::Behaviour {
public:
    eng::Ref<eng::Transform> RightHand;
    std::string rightHandPath; // from a prefab tree, relative to this object
    eng::Transform* GetRightHand();
    void VisitRefs(eng::RefVisitor& visit) override { visit(RightHand); }
};

// Registers the car art scripts with the prefab trees' component registry (idempotent).
void RegisterCarArtComponents();

} // namespace skarn
