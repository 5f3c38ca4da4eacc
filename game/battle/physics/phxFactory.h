#pragma once
// Bodies of the moving battle actors. Every body comes out sleeping.
// - Main thread only. Calls may throw phx3dException.
// - CreateCarBody with a car id that has no tank row gives null (the table logs the unknown id).
#include <memory>
#include <string_view>

#include "game/battle/physics/phxTypes.h"

namespace skarn {

class phxWorld;
class phxBody;

class phxFactory {
public:
    static std::shared_ptr<phxBody> CreateCarBody(const phxWorld& world, std::string_view carId);
    static std::shared_ptr<phxBody> CreateCylinderBody(const phxWorld& world, float radius, float height);
    static std::shared_ptr<phxBody> CreateDynamicTrigger(const phxWorld& world, int id, float radius);
    static std::shared_ptr<phxBody> CreateBallBody(const phxWorld& world, float radius);
    static std::shared_ptr<phxBody> CreateStaticTrigger(const phxWorld& world, int id, float radius);
    static std::shared_ptr<phxBody> CreateSquareTrigger(const phxWorld& world, phxVect3 size);
    static std::shared_ptr<phxBody> CreateSquareBarrier(const phxWorld& world, phxVect3 size);
};

} // namespace skarn
