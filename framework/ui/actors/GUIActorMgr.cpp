/*
 * Sets up a separate camera and a container for effect objects, and runs the lives of the actors.
 * Adding starts an actor at once, while removing only queues its id; the next Update destroys the
 * queued actors and then updates the rest. The scene camera's mask is changed only in Start, so
 * the game manager and its camera must exist by then for the effect layer to be hidden from it.
 */
#include "framework/ui/actors/GUIActorMgr.h"

#include "framework/core/app/App.h"
#include "framework/core/scene/GameCamera.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/ui/actors/GUIActor.h"
#include "framework/ui/frames/GUIMgr.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/scene/Layers.h"
#include "platform/engine/scene/SceneObject.h"

namespace orn {

GUIActorMgr::GUIActorMgr() = default;
GUIActorMgr::~GUIActorMgr() = default;

GUIActorMgr* GUIActorMgr::Current() {
    GUIMgr* gui = GUIMgr::Instance();
    return gui == nullptr ? nullptr : &gui->GUIActorMgr();
}

void GUIActorMgr::Start() {
    // Without an engine host no camera or container is made, and their getters return null, which
    // the actors check for.
    if (eng::Host::CurrentOrNull() == nullptr) return;
    eng::SceneObject* camGo = eng::SceneObject::Create("orn_ui_gfx_camera");
    auto* cam = camGo->AddComponent<eng::Camera>();
    camGo->KeepAcrossSceneLoads();
    uiActorCam_ = eng::Weak<eng::Camera>(cam);

    int layer = eng::LayerMask::NameToLayer("ui_gfx");
    // For layer 5 the bit is 0x20: the effect camera draws just that, and the scene camera gets
    // 0x7FFFFFDF. With an unknown layer the bit is 0, so the effect camera draws nothing and the
    // scene camera loses no effect layer.
    std::uint32_t bit = layer >= 0 ? (1u << layer) : 0u;
    App* app = App::Instance();
    if (app != nullptr && app->GetGameMgr() != nullptr) {
        if (eng::Camera* scene = app->GetGameMgr()->SceneMgr().Camera().EngineCamera()) {
            scene->cullingMask = 0x7FFFFFFFu & ~bit;
        }
    }
    cam->orthographic = true;
    cam->orthographicSize = CAM_SIZE;
    cam->depth = CAM_DEPTH;
    cam->cullingMask = bit;
    cam->clearFlags = eng::CameraClearFlags::Depth;
    cam->allowHDR = false;

    eng::SceneObject* c = eng::SceneObject::Create("ui_gfx_container");
    c->KeepAcrossSceneLoads();
    container_ = eng::Weak<eng::SceneObject>(c);
}

eng::Transform* GUIActorMgr::Container() const {
    eng::SceneObject* c = container_.Get();
    return c == nullptr ? nullptr : c->transform();
}

GUIActor* GUIActorMgr::GetActor(const std::string& id) const {
    const auto* a = actors_.try_get(id);
    return a == nullptr ? nullptr : a->get();
}

void GUIActorMgr::Update() {
    if (!removeList_.empty()) {
        // Taken out first: an OnDestroy may schedule more for the next update.
        std::vector<std::string> ids;
        ids.swap(removeList_);
        for (const std::string& id : ids) {
            auto* a = actors_.try_get(id);
            // An id queued twice is found only the first time.
            if (a == nullptr) continue;
            // This copy keeps the actor alive through its own OnDestroy and the erase.
            std::shared_ptr<GUIActor> actor = *a;
            actor->OnDestroy();
            actors_.erase(id);
        }
        ids.clear();
        // Gives the emptied buffer back for reuse, unless an OnDestroy has queued new ids, which
        // must stay for the next update.
        if (removeList_.empty()) removeList_.swap(ids);
    }
    // Counted before the walk, so actors added during it wait for the next frame.
    const std::size_t n = actors_.size();
    for (std::size_t i = 0; i < n && i < actors_.size(); ++i)
        actors_.at_index(i).second->Update();
}

// The first actor with an id wins, and a duplicate is dropped without being started. OnStart runs
// before the insertion, so GetActor does not find the actor during it.
void GUIActorMgr::AddActor(std::shared_ptr<GUIActor> actor) {
    if (!actor || actors_.contains(actor->ID())) return;
    actor->OnStart();
    actors_.emplace(actor->ID(), std::move(actor));
}

// The actor stays in the map, and can be found, until the next Update.
void GUIActorMgr::RemoveActor(const std::string& id) {
    if (id.empty() || !actors_.contains(id)) return;
    removeList_.push_back(id);
}

void GUIActorMgr::Shutdown() {
    if (eng::Camera* cam = uiActorCam_.Get()) eng::Destroy(cam->sceneObject());
    if (eng::SceneObject* c = container_.Get()) eng::Destroy(c);
    uiActorCam_ = eng::Weak<eng::Camera>();
    container_ = eng::Weak<eng::SceneObject>();
}

} // namespace orn
