/*
 * Puts a marker ring beside a tank in the scene tree and keeps it placed, coloured and shown.
 * OnStart requests the template and subscribes to the bus; the completion instantiates the ring,
 * finds its coloured children and leaves it hidden. From then on events drive it: the visibility
 * events recompute whether the root is active, mana events toggle the "special" child, and Update
 * copies the tank's ground position each frame. root_ is the shared gate: while it is empty these
 * paths do nothing, so events and frames may come before the load finishes.
 */
#include "game/battle/actors/TankInstructorComp.h"

#include <utility>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/assets/AssetSource.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/scene/Actor.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/ClientMatchStageStartCountDown.h"
#include "game/battle/flow/IBattleStage.h"
#include "game/battle/render/BattleCameraEvents.h"
#include "game/battle/skills/SkillEvents.h"
#include "game/battle/actors/SpecialSkillManaComp.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"

namespace skarn {

namespace {
constexpr float RING_HEIGHT = 0.1f;

// Looks at immediate children alone and returns the first exact match, or null when the template
// has no such child.
eng::SceneObject* DirectChild(eng::SceneObject* root, std::string_view name) {
    eng::Transform* t = root->transform();
    for (int i = 0; i < t->childCount(); ++i) {
        eng::Transform* c = t->GetChild(i);
        if (c != nullptr && c->sceneObject()->name() == name) return c->sceneObject();
    }
    return nullptr;
}

// Accepts null, so a colour child absent from the template needs no check at the call sites;
// SetActive is skipped when the state already matches.
void Show(eng::SceneObject* o, bool on) {
    if (o != nullptr && o->activeSelf() != on) o->SetActive(on);
}
} // namespace

TankInstructorComp::~TankInstructorComp() {
    // The handlers are bound to this object's address, so they must be gone before it is, even if
    // OnDestroy did not run.
    Register(false);
    prefab_.Release();
}

void TankInstructorComp::OnStart() {
    // Cleared before the request, because the completion returns early while this flag is set.
    destroyed_ = false;
    InstructorPrefab::Request(this, PREFAB, &TankInstructorComp::OnLoadTankInstructorPrefabFinish);
    Register(true);
}

void TankInstructorComp::Register(bool on) {
    if (!on) {
        handlers_.Unregister();
        return;
    }
    // Three events share one handler, since it ignores their contents and recomputes the state
    // from the stage and the tank.
    auto vis = orn::EventMgr::EventHandler::Bind<&TankInstructorComp::OnVisibilityEvent>(this);
    auto mana = orn::EventMgr::EventHandler::Bind<&TankInstructorComp::OnManaChange>(this);
    handlers_.Register({{StartAnimSwitchCampEvent::NAME, vis},
                        {ClientMatchStageStartCountDown::NAME, vis},
                        {orn::GameGeneralEvents::UPDATE_TANK_INSTRUCTOR_ACTIVE, vis},
                        {SpecialSkillManaChangeEvent::NAME, mana}});
}

void TankInstructorComp::OnLoadTankInstructorPrefabFinish(const std::string& name,
                                                          orn::IAssetHandle* assetRef, int err) {
    (void)name;
    (void)err;
    // Late or repeated answers take nothing.
    if (destroyed_ || assetRef == nullptr || root_.Get() != nullptr) return;
    eng::SceneObject* root = prefab_.Instantiate(assetRef);
    if (root == nullptr) return;
    root_ = eng::Weak<eng::SceneObject>(root);
    // The parent is the tank object's own parent, making the ring a sibling of the tank:
    // deactivating the tank object does not hide the ring, so UpdateRootActive has to test
    // activeSelf itself.
    PutUnder(Go());
    blue_ = eng::Weak<eng::SceneObject>(DirectChild(root, "blue"));
    white_ = eng::Weak<eng::SceneObject>(DirectChild(root, "white"));
    red_ = eng::Weak<eng::SceneObject>(DirectChild(root, "red"));
    special_ = eng::Weak<eng::SceneObject>(DirectChild(root, "special"));
    ApplyColour();
    Show(root, false);
}

void TankInstructorComp::PutUnder(eng::SceneObject* go) {
    eng::SceneObject* root = root_.Get();
    if (root == nullptr || go == nullptr) return;
    root->transform()->SetParent(go->transform()->parent(), false);
}

// Runs once, when the ring is created; a later change of camp does not recolour it. Without a
// PlayerComp white, blue and red are all off. Without a battle model no tank counts as own, so the
// camp alone decides between blue and red.
void TankInstructorComp::ApplyColour() {
    PlayerComp* p = Owner() ? Owner()->CompMgr().GetComp<PlayerComp>() : nullptr;
    BattleModel* m = BattleHelper::Model();
    const bool own = p != nullptr && m != nullptr && p->PlayerData().actorId == m->LocalPlayerId;
    const bool enemy = p != nullptr && BattleHelper::GetIsLocalPlayerEnemyByCamp(p->PlayerData().camp);
    Show(white_.Get(), own);
    Show(blue_.Get(), p != nullptr && !own && !enemy);
    Show(red_.Get(), p != nullptr && enemy);
    Show(special_.Get(), enoughSpecialMana());
}

bool TankInstructorComp::enoughSpecialMana() const {
    auto* mana = Owner() ? Owner()->CompMgr().GetComp<SpecialSkillManaComp>() : nullptr;
    // Reaching the cost exactly is enough: with a cost of 3, mana 3 gives true and 2 gives false.
    return mana != nullptr && mana->Mana() >= mana->SpecialParams.mana_cost;
}

void TankInstructorComp::UpdateRootActive() {
    eng::SceneObject* root = root_.Get();
    if (root == nullptr) return;
    IBattleStage* s = BattleHelper::Stage();
    PlayerComp* p = Owner() ? Owner()->CompMgr().GetComp<PlayerComp>() : nullptr;
    eng::SceneObject* go = Go();
    const bool shown = s != nullptr && (s->IsPlaying() || s->IsStartCountDown()) && p != nullptr &&
                       !p->IsDead() && go != nullptr && go->activeSelf();
    Show(root, shown);
}

void TankInstructorComp::OnVisibilityEvent(const orn::Event&) {
    UpdateRootActive();
}

void TankInstructorComp::OnManaChange(const orn::Event& e) {
    const auto* m = dynamic_cast<const SpecialSkillManaChangeEvent*>(&e);
    PlayerComp* p = Owner() ? Owner()->CompMgr().GetComp<PlayerComp>() : nullptr;
    // The bus carries mana changes of other actors too, so the id is compared first. The amount is
    // then read from the component, not from the event.
    if (m == nullptr || p == nullptr || root_.Get() == nullptr || m->ActorId != p->PlayerData().actorId)
        return;
    Show(special_.Get(), enoughSpecialMana());
}

void TankInstructorComp::Update() {
    eng::SceneObject* root = root_.Get();
    eng::SceneObject* go = Go();
    if (!Active() || root == nullptr || go == nullptr) return;
    eng::Vector3 at = go->transform()->position();
    // The tank's own height is dropped, so the ring stays at ground level even while the tank is
    // above it.
    at.y = RING_HEIGHT;
    root->transform()->SetPosition(at);
}

void TankInstructorComp::OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) {
    (void)loader;
    (void)err;
    // Model and ring may load in either order: if the ring is not there yet this does nothing and
    // the load completion attaches it; otherwise the ring moves under the new model's parent.
    PutUnder(go);
}

void TankInstructorComp::OnDestroy() {
    // Set first, so that a load still pending finds the component finished and takes no reference.
    destroyed_ = true;
    if (eng::SceneObject* root = root_.Get()) eng::Destroy(root);
    root_ = {};
    blue_ = white_ = red_ = special_ = {};
    prefab_.Release();
    Register(false);
}

} // namespace skarn
