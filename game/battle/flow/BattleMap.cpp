/*
 * Carries the map from a scene request to its teardown: OnStart asks for the scene by name, the
 * completion fills the weak fields from the active scene, and OnDestroy destroys the objects
 * behind them. The name is fixed at construction, so a map built without one needs the match
 * model's data to be in place already. Light changes start from the rotation saved at load and
 * have no effect before it.
 */
#include "game/battle/flow/BattleMap.h"

#include <cmath>

#include "framework/core/app/App.h"
#include "framework/core/log/Logger.h"
#include "framework/core/math/CheckedNumbers.h"
#include "framework/res/bundles/ResMgr.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/render/BattleGroundControl.h"
#include "game/battle/render/OrnGroundPaintMesh.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/render/Light.h"
#include "platform/engine/scene/Scene.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"

namespace skarn {

namespace {
std::string ModelSceneName() {
    BattleModel* m = BattleHelper::Model();
    return m && m->MapData ? m->MapData->sceneName : std::string();
}
orn::ResMgr* AppRes() {
    orn::App* app = orn::App::Instance();
    return app ? dynamic_cast<orn::ResMgr*>(app->GetResMgr()) : nullptr;
}
// Halves go to the even neighbour (32.5 gives 32), as the map sizes are specified.
std::int32_t RoundToInt(float v) {
    // The even result comes from nearbyint under the default rounding mode; std::round would turn
    // 32.5 into 33.
    return orn::SaturateCast<std::int32_t>(std::nearbyint(static_cast<double>(v)));
}
} // namespace

BattleMap::BattleMap(orn::ResMgr* res) : BattleMap(ModelSceneName(), res) {}

BattleMap::BattleMap(std::string sceneName, orn::ResMgr* res) : res_(res), sceneName_(std::move(sceneName)) {
    RegisterBattleRenderComponents();
}

void BattleMap::OnStart() {
    // A manager given at construction wins; the application's is looked up only now, so it need
    // not exist when the map is built.
    orn::ResMgr* res = res_ ? res_ : AppRes();
    if (!res) {
        orn::Logger::LogError("battle map has no resource manager");
        return;
    }
    res->GetSceneAsync(sceneName_, orn::SceneLoadListener(this, [this](const std::string& name, int err) {
                           OnSceneLoaded(name, err);
                       }));
}

void BattleMap::OnSceneLoaded(const std::string& levelName, int) {
    if (levelName != sceneName_) {
        orn::Logger::LogError("levelName is not equal to sceneName");
        return;
    }
    // Set before the lookups below, so a ready map may still lack a root, an environment or a
    // light.
    isSceneLoaded_ = true;
    eng::Scene& scene = eng::Host::Current().ActiveScene();
    const auto roots = scene.GetRootObjects();
    for (eng::SceneObject* r : roots) {
        if (r->name() == "root") root_ = r->transform();
        if (r->name() == "environment") environment_ = r->transform();
    }
    const auto container = [](const char* name) {
        eng::SceneObject* so = eng::SceneObject::Create(name);
        so->KeepAcrossSceneLoads();
        return so->transform();
    };
    player_ = container("player_container");
    gfx_ = container("gfx_container");
    me_ = container("me_container");
    obj_ = container("obj_container");

    // The first light in root order is taken, and its angles are saved as the base for every later
    // turn.
    for (eng::SceneObject* r : roots)
        if (auto* l = r->GetComponentInChildren<eng::Light>(true)) {
            light_ = l->transform();
            originalLightRot_ = l->transform()->eulerAngles();
            break;
        }

    // Without an environment object the ground and paint mesh stay unset, while the containers and
    // light are already in place.
    eng::Transform* env = environment_.Get();
    if (!env) return;
    if (auto* g = env->sceneObject()->GetComponentInChildren<skarn::BattleGroundControl>(true)) {
        ground_ = g;
        BattleModel* m = BattleHelper::Model();
        // With no model the camp is 0, which takes the same direction as camp 1; only camp 2 flips
        // the second axis.
        const int camp = m ? m->LocalPlayerData().camp : 0;
        const eng::Vector2 tiling(BattleHelper::GetMapRadiusV(), BattleHelper::GetMapRadiusH());
        const eng::Vector2 dir = camp == 2 ? eng::Vector2(1, 1) : eng::Vector2(1, -1);
        g->SetTilling(tiling, dir);
    }
    if (auto* p = env->sceneObject()->GetComponentInChildren<OrnGroundPaintMesh>(true)) {
        paintMesh_ = p;
        p->Data.X = RoundToInt(BattleHelper::GetMapRadiusH());
        p->Data.Y = RoundToInt(BattleHelper::GetMapRadiusV());
        p->RefreshMesh();
    }
}

// Starts from the saved angles, so repeated calls do not add up. With saved angles (0, 30, 0),
// mirroring gives a yaw of -30, and the half turn for a camp other than 1 brings it to 150.
void BattleMap::ChangeLightDirByCamp(int camp, bool mirror) {
    eng::Transform* light = light_.Get();
    if (!light) return;
    eng::Vector3 angles = originalLightRot_;
    if (mirror) angles.y = -angles.y;
    light->SetRotation(eng::Quaternion::Euler(angles));
    if (camp != 1) light->Rotate(eng::Vector3::up(), 180.0f, eng::Space::World);
}

void BattleMap::OnDestroy() {
    // An object that is already gone reads null and is skipped; clearing the field makes a second
    // call harmless.
    const auto drop = [](eng::Weak<eng::Transform>& w) {
        if (eng::Transform* t = w.Get()) eng::Destroy(t->sceneObject());
        w = nullptr;
    };
    drop(root_);
    drop(environment_);
    // These two are only cleared, because they were found beneath the environment object and go
    // with it.
    paintMesh_ = nullptr;
    ground_ = nullptr;
    drop(player_);
    drop(gfx_);
    drop(me_);
    drop(obj_);
}

} // namespace skarn
