/*
 * Builds bodies by creating a collider in the given world, creating a dynamic or static body from
 * it, and putting that body to sleep. None of these functions adds the body to the world's
 * simulation; that takes a separate phxWorld::AddBody.
 */
#include "game/battle/physics/phxFactory.h"

#include "game/battle/physics/phxBody.h"
#include "game/battle/physics/phxCollider.h"
#include "game/data/Tables.h"

namespace skarn {

namespace {
// The pointer needs no null test: creation returns a wrapper even on failure, and SetSleeping on a
// dead one only logs.
std::shared_ptr<phxBody> Sleeping(std::shared_ptr<phxBody> b) {
    b->SetSleeping(true);
    return b;
}
} // namespace

std::shared_ptr<phxBody> phxFactory::CreateCarBody(const phxWorld& world, std::string_view carId) {
    const auto row = tank::GetById(carId);
    if (!row) {
        return nullptr;
    }
    return CreateCylinderBody(world, row->radius, row->height);
}

std::shared_ptr<phxBody> phxFactory::CreateCylinderBody(const phxWorld& world, float radius, float height) {
    // The temporary collider pointer ends with this statement; the registry's reference keeps the
    // wrapper afterwards.
    return Sleeping(phxBody::NewDynamic(world, *phxCollider::NewCylinder(world, radius, height)));
}

// The unnamed int has no effect on the body.
std::shared_ptr<phxBody> phxFactory::CreateDynamicTrigger(const phxWorld& world, int, float radius) {
    return Sleeping(phxBody::NewDynamic(world, *phxCollider::NewSphere(world, radius)));
}

std::shared_ptr<phxBody> phxFactory::CreateBallBody(const phxWorld& world, float radius) {
    auto collider = phxCollider::NewSphere(world, radius);
    collider->SetRadius(radius);
    return Sleeping(phxBody::NewDynamic(world, *collider));
}

std::shared_ptr<phxBody> phxFactory::CreateStaticTrigger(const phxWorld& world, int, float radius) {
    return Sleeping(phxBody::NewStatic(world, *phxCollider::NewSphere(world, radius)));
}

std::shared_ptr<phxBody> phxFactory::CreateSquareTrigger(const phxWorld& world, phxVect3 size) {
    return Sleeping(phxBody::NewStatic(world, *phxCollider::NewAABB(world, size)));
}

// Creates the same kind of body as CreateSquareTrigger; no collision flag or mask is set here.
std::shared_ptr<phxBody> phxFactory::CreateSquareBarrier(const phxWorld& world, phxVect3 size) {
    return Sleeping(phxBody::NewStatic(world, *phxCollider::NewAABB(world, size)));
}

} // namespace skarn
