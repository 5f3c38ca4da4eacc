/*
 * Carries an effect from a resource name to an object standing over a target rectangle. The
 * factory makes an actor, binds a loader to it and starts the load; when the asset arrives, the
 * loader instantiates it and calls the actor, which names, parents, layers and places the object.
 * Both hold the object weakly, and it is the loader that destroys it. The callbacks hold weak
 * references too, so an answer that comes after its loader or actor has gone is dropped. The
 * factory does not add the actor to the manager; AddActor does that and makes it active.
 */
#include "framework/ui/actors/GUIActor.h"

#include "framework/core/app/App.h"
#include "framework/core/scene/GameCamera.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/sys/SysUtil.h"
#include "framework/ui/actors/GUIActorMgr.h"
#include "framework/ui/actors/ParticleSystemHelper.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/scene/Layers.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/RectTransform.h"

namespace orn {
namespace {

// Prefers the game's scene camera and falls back to the engine's main camera while the game
// manager or its camera is missing. The result may still be null.
eng::Camera* SceneCamera() {
    App* app = App::Instance();
    if (app != nullptr && app->GetGameMgr() != nullptr) {
        if (eng::Camera* cam = app->GetGameMgr()->SceneMgr().Camera().EngineCamera()) return cam;
    }
    return eng::Camera::main();
}

} // namespace

void GUIActorLoader::OnDestroy() {
    destroyed_ = true;
    func_ = nullptr;
    if (eng::SceneObject* g = go_.Get()) eng::Destroy(g);
    go_ = eng::Weak<eng::SceneObject>();
}

void GUIActorLoader::LoadFinish(eng::SceneObject* go, int err) {
    if (eng::SceneObject* old = go_.Get(); old != nullptr && old != go) eng::Destroy(old);
    go_ = eng::Weak<eng::SceneObject>(go);
    if (func_) {
        // Runs a copy, because the callback may clear or replace func_ while it is executing, for
        // example by giving the actor another loader.
        LoadFinishCallback f = func_;
        f(go, err);
    }
}

// Covers a loader that goes away without OnDestroy. OnDestroy sets asset to null, so the reference
// is never given back twice.
SingleGUIGoLoader::~SingleGUIGoLoader() {
    if (asset) asset->Release();
}

void SingleGUIGoLoader::Load(const SingleGUIGoLoaderParam* param) {
    if (param == nullptr || param->resName.empty()) {
        Logger::LogWarning("load param is invalid");
        return;
    }
    resName = param->resName;
    eng::Weak<SingleGUIGoLoader> self(this);
    IAssetSource::Current().GetAssetAsync(resName, [self](const std::string& n, IAssetHandle* h, int err) {
        if (SingleGUIGoLoader* l = self.Get()) l->OnLoadRes(n, h, err);
    });
}

void SingleGUIGoLoader::OnLoadRes(const std::string& name, IAssetHandle* handle, int err) {
    // Removed or replaced before the load: nothing is made for nobody.
    if (destroyed_) return;
    // A second Load overwrites resName, so a late answer to the first one no longer matches and is
    // dropped.
    if (name != resName) {
        Logger::LogWarning("res name conflict");
        return;
    }
    auto* original = handle ? dynamic_cast<eng::SceneObject*>(handle->Asset()) : nullptr;
    // A missing asset, or one that is not a scene object, ends here: the callback is not called,
    // and an object loaded earlier stays in place.
    if (original == nullptr) {
        Logger::LogWarning("load go is null:" + name);
        return;
    }
    eng::SceneObject* inst = eng::Instantiate(original);
    handle->AddRef(); // before the old one goes: it may be the same handle
    if (asset) asset->Release();
    asset = handle;
    if (inst != nullptr) inst->KeepAcrossSceneLoads();
    LoadFinish(inst, err);
}

void SingleGUIGoLoader::OnDestroy() {
    GUIActorLoader::OnDestroy();
    if (asset) {
        asset->Release();
        asset = nullptr;
    }
}

GUIActor::GUIActor(eng::RectTransform* target)
    : target_(target), id(SysUtil::CreateGUID()), loader(std::make_unique<NullGUIActorLoader>()) {}

GUIActor::~GUIActor() = default;

// The loader pointer is never null, which lets the other methods use it unchecked: a null loader
// stands in when none is given. The old loader is shut down first, so its object is destroyed and
// its pending load ignored. The callback is set before OnStart, in case the new loader finishes at
// once.
void GUIActor::SetLoader(std::unique_ptr<GUIActorLoader> l) {
    loader->OnDestroy();
    loader = l ? std::move(l) : std::make_unique<NullGUIActorLoader>();
    eng::Weak<GUIActor> self(this);
    loader->SetLoadFinishFunc([self](eng::SceneObject* go, int err) {
        if (GUIActor* a = self.Get()) a->OnResLoaded(go, err);
    });
    loader->OnStart();
}

// The wanted state is kept even while there is no object, so that SetGo can apply it when the load
// finishes.
void GUIActor::SetActive(bool v) {
    active = v;
    eng::SceneObject* g = go_.Get();
    if (g != nullptr && g->activeSelf() != v) g->SetActive(v);
}

void GUIActor::SetGo(eng::SceneObject* go) {
    go_ = eng::Weak<eng::SceneObject>(go);
    if (go != nullptr && go->activeSelf() != active) go->SetActive(active);
}

void GUIActor::OnStart() {
    SetActive(true);
}

void GUIActor::OnDestroy() {
    loader->OnDestroy();
    // Forgotten before SetActive, which then only clears the flag and does not touch the object
    // the loader has just destroyed.
    go_ = eng::Weak<eng::SceneObject>();
    SetActive(false);
}

void GUIActor::Update() {
    loader->Update();
}

void GUIActor::OnResLoaded(eng::SceneObject* go, int /*err*/) {
    if (go == nullptr) return;
    SetGo(go);
    go->SetName(name);
    if (GUIActorMgr* mgr = GUIActorMgr::Current()) {
        if (eng::Transform* c = mgr->Container()) go->transform()->SetParent(c, false);
    }
    int layer = eng::LayerMask::NameToLayer(GUIActorTypeDef::UI_GFX);
    // An unknown layer name gives a negative number; the object then keeps the layers it came
    // with.
    if (layer >= 0) SetLayerRecursively(go->transform(), layer);
    // The object is placed once, on load. Update does not follow a moving target; whoever moves it
    // must call UpdatePosition again.
    UpdatePosition();
}

void GUIActor::UpdatePosition() {
    eng::SceneObject* g = go_.Get();
    if (g == nullptr) return;
    eng::RectTransform* t = target_.Get();
    g->transform()->SetPosition(t != nullptr ? GetWorldPos(t) : eng::Vector3());
}

void GUIActor::SetLayerRecursively(eng::Transform* t, int layer) {
    if (t == nullptr) return;
    t->sceneObject()->SetLayer(layer);
    for (int i = 0; i < t->childCount(); ++i)
        SetLayerRecursively(t->GetChild(i), layer);
}

// Maps the target's viewport point, 0 to 1 with the centre at 0.5, to the plane of the effect
// camera. The orthographic size is half the view's height, hence the factor 2. With size 10 and
// aspect 1.6, viewport (0.75, 0.5) gives x = 0.25 * 16 * 2 = 8 and y = 0. The result has no camera
// offset, so it counts on that camera looking at the origin. Without a target or scene camera the
// point stays at the centre.
eng::Vector3 GUIActor::GetWorldPos(const eng::RectTransform* target) {
    eng::Vector3 vp(0.5f, 0.5f, 0);
    if (eng::Camera* cam = SceneCamera(); cam != nullptr && target != nullptr) {
        vp = cam->WorldToViewportPoint(target->position());
    }
    float s = GUIActorMgr::CAM_SIZE;
    float a = 1.0f;
    if (GUIActorMgr* mgr = GUIActorMgr::Current()) {
        if (eng::Camera* ui = mgr->UIActorCam()) {
            s = ui->orthographicSize;
            a = ui->aspect();
        }
    }
    return eng::Vector3((vp.x - 0.5f) * (s * a) * 2.0f, (vp.y - 0.5f) * s * 2.0f, GUIActorMgr::UI_ACTOR_Z);
}

void GUIAutoDestroyActor::Update() {
    GUIActor::Update();
    eng::SceneObject* g = Go();
    // Go() is null until the load finishes, so an actor still loading is kept. An object without
    // active particle systems counts as stopped and goes at the first check. RemoveActor only
    // queues the id, so calling it during the manager's walk is fine.
    if (g != nullptr && ParticleSystemHelper::AreParticlesAllStopInChildren(g)) {
        if (GUIActorMgr* mgr = GUIActorMgr::Current()) mgr->RemoveActor(ID());
    }
}

namespace {

template <typename T> std::shared_ptr<T> Create(const std::string& res, eng::RectTransform* target) {
    auto actor = std::make_shared<T>(target);
    std::string guid = SysUtil::CreateGUID();
    // Replaces the id made by the constructor, so that id and name are the same string.
    actor->SetID(guid);
    actor->SetName(guid);
    actor->SetType(GUIActorTypeDef::UI_GFX);
    auto loader = std::make_unique<SingleGUIGoLoader>();
    SingleGUIGoLoader* l = loader.get();
    // Bound before Load, so the callback is in place even if the answer comes at once. The actor
    // now owns the loader, which keeps l valid below.
    actor->SetLoader(std::move(loader));
    std::string name = res;
    constexpr std::string_view ext = ".prefab";
    // "fx" becomes "fx.prefab", and "fx.prefab" stays as it is. The length test comes first
    // because the subtraction would wrap round for a shorter name.
    if (name.size() < ext.size() || name.compare(name.size() - ext.size(), ext.size(), ext) != 0) name += ext;
    SingleGUIGoLoaderParam param(name);
    l->Load(&param);
    return actor;
}

} // namespace

std::shared_ptr<GUIActor> GUIActorFactory::CreateUIGfx(const std::string& res, eng::RectTransform* target) {
    return Create<GUIActor>(res, target);
}

std::shared_ptr<GUIAutoDestroyActor> GUIActorFactory::CreateAutoDestroyUIGfx(const std::string& res,
                                                                             eng::RectTransform* target) {
    return Create<GUIAutoDestroyActor>(res, target);
}

} // namespace orn
