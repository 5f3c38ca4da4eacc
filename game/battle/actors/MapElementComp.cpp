/*
 * Places a loaded element model in the battle scene and gives derived elements helpers for static
 * collision. Loading sets the pose from the tile data, then the parent, then the layer. The
 * collider helpers fetch the stage's world afresh on each call and use the owner's id as the key
 * for both adding and removing.
 */
#include "game/battle/actors/MapElementComp.h"

#include <functional>

#include "framework/core/scene/Actor.h"
#include "game/battle/actors/ActorFactory.h"
#include "game/battle/collision/ClientPhxColliderComp.h"
#include "game/battle/collision/ClientPhxColliderWorld.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleMap.h"
#include "game/battle/flow/IBattleStage.h"
#include "game/battle/map/TileHelper.h"
#include "platform/engine/scene/Layers.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"

namespace skarn {

namespace {
// Visits the whole subtree, so child renderers and colliders get the layer too and not just the
// root.
void SetLayerRecursively(eng::Transform& t, int layer) {
    t.sceneObject()->SetLayer(layer);
    for (int i = 0; i < t.childCount(); ++i) SetLayerRecursively(*t.GetChild(i), layer);
}
} // namespace

void MapElementComp::OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) {
    (void)loader;
    (void)err;
    if (go == nullptr) return;
    eng::Transform* t = go->transform();
    const eng::Rect r = TileHelper::TileRectToRect(data.TileRect);
    const eng::Vector2 c = r.center();
    // The tile plane's y becomes the world's z, with height 0: a centre of (4.5, 7) puts the model
    // at (4.5, 0, 7).
    t->SetPosition({c.x, 0, c.y});
    t->SetEulerAngles({0, data.TileInfo ? static_cast<float>(data.TileInfo->Rotate) : 0.0f, 0});
    IBattleStage* stage = BattleHelper::Stage();
    BattleMap* map = stage ? stage->Map() : nullptr;
    if (eng::Transform* container = map ? map->MapElementContainer() : nullptr) t->SetParent(container, false);
    // Must come before the lookup by name below; if the name is still unknown the index is
    // negative and the model keeps its own layers.
    ActorFactory::NameBattleLayers();
    const int layer = eng::LayerMask::NameToLayer("map_element");
    if (layer >= 0) SetLayerRecursively(*t, layer);
}

ClientPhxColliderComp* MapElementComp::OwnerColliderComp() const {
    return Owner() ? Owner()->CompMgr().GetComp<ClientPhxColliderComp>() : nullptr;
}

ClientPhxColliderWorld* MapElementComp::ColliderWorld() {
    IBattleStage* s = BattleHelper::Stage();
    return s ? s->ColliderWorld() : nullptr;
}

ClientPhxColliderComp* MapElementComp::AddStaticCollider() {
    ClientPhxColliderComp* cc = OwnerColliderComp();
    ClientPhxColliderWorld* world = ColliderWorld();
    if (cc != nullptr && cc->Collider && world != nullptr) world->AddStaticCollider(Owner()->ID(), cc->Collider);
    // The component is returned even when nothing was registered, for example without a world, so
    // a non-null result does not prove that the collider was added.
    return cc;
}

void MapElementComp::RemoveStaticCollider() {
    ClientPhxColliderWorld* world = ColliderWorld();
    // Needs only the owner's id, so removal does not depend on the collider component still being
    // there.
    if (world != nullptr && Owner() != nullptr) world->RemoveStaticCollider(Owner()->ID());
}

} // namespace skarn
