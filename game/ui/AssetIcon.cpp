/*
 * Looks up an object's AssetIcon, giving null for null.
 */
#include "game/ui/AssetIcon.h"

#include "platform/engine/scene/SceneObject.h"

namespace skarn {

AssetIcon* IconOf(eng::SceneObject* obj) { return obj ? obj->GetComponent<AssetIcon>() : nullptr; }

} // namespace skarn
