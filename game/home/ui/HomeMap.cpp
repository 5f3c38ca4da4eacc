/*
 * Drives the home showroom: it loads the scene, shows a car with a seated avatar on a turntable,
 * moves the camera between focus points and adds a hologram look to locked cars. Car and avatar
 * load separately and meet in PutAvatarInCar, which passes the waiting request's callback on once
 * both models are there. Placement on the turntable and the birth animation follow from that
 * callback. Asset handles are counted references held in slots, while scene objects are held
 * weakly. OnSceneLoaded must have run before camera moves work or Update does anything.
 */
#include "game/home/ui/HomeMap.h"

#include <utility>

#include "framework/core/app/App.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/assets/AssetSource.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEvents.h"
#include "framework/core/scene/GameCamera.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/res/bundles/ResMgr.h"
#include "game/battle/actors/CarAppearance.h"
#include "game/battle/actors/TankLogicHangingPoint.h"
#include "game/battle/render/ArtScripts.h"
#include "game/data/Tables.h"
#include "game/data/params/AvatarPrefaParam.h"
#include "game/garage/UserGarageModel.h"
#include "game/home/HomeCameraAI.h"
#include "game/home/ui/HomeTemplates.h"
#include "game/render/GlobalRenderMgr.h"
#include "game/ui/SeamLookup.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/time/Time.h"

namespace skarn {
namespace {

// Null when there is no app or when its manager is of another type; callers must handle both.
orn::ResMgr* AppRes() {
    orn::App* app = orn::App::Instance();
    return app ? dynamic_cast<orn::ResMgr*>(app->GetResMgr()) : nullptr;
}

orn::SceneMgr* Scene() {
    orn::GameMgr* gm = seams::Gm();
    return gm ? &gm->SceneMgr() : nullptr;
}

// An empty skin, or one without a table row, gives "", which Load then answers as a failed load,
// so a request for an unknown car still ends.
std::string CarAssetName(const std::string& skin) {
    tank_skin::Ptr row = skin.empty() ? nullptr : tank_skin::GetById(skin);
    return row ? row->appearance : std::string();
}

// The `standing` or `in_tank` model of an avatar row, "" when the row or the entry is missing.
std::string AvatarAssetName(const std::string& avatarId, bool standing) {
    avatar::Ptr row = avatarId.empty() ? nullptr : avatar::GetById(avatarId);
    if (!row) return {};
    const std::optional<AvatarPrefaParam> p = ParseAvatarPrefaParam(row->prefab);
    if (!p) return {};
    return (standing ? p->standing : p->in_tank).value_or(std::string());
}

// A null handle and an asset of the wrong type both give null, so the load handlers need a single
// check for failure.
eng::SceneObject* Template(orn::IAssetHandle* h) {
    return h ? dynamic_cast<eng::SceneObject*>(h->Asset()) : nullptr;
}

// Touches skinned renderers only. Shadow casting is switched on in either case; receiving is on
// for the car and off for the seated avatar.
void SetShadows(eng::SceneObject& so, bool receive) {
    for (eng::SkinnedMeshRenderer* r : so.GetComponentsInChildren<eng::SkinnedMeshRenderer>(true)) {
        r->shadowCastingMode = eng::ShadowCastingMode::On;
        r->receiveShadows = receive;
    }
}

// Switching off and on again makes an effect that is already active start from its beginning;
// activating it once more would change nothing.
void Restart(eng::SceneObject* so) {
    if (!so) return;
    so->SetActive(false);
    so->SetActive(true);
}

// Resolves the paths on each lookup, because callers go on to read CharacterParent, TankBody and
// Track from the result.
TankLogicHangingPoint* HangingPoint(eng::SceneObject* car) {
    auto* hp = car ? car->GetComponentInChildren<TankLogicHangingPoint>(true) : nullptr;
    if (hp) hp->ResolvePaths();
    return hp;
}

eng::Renderer* RendererOf(const eng::Ref<eng::Transform>& t) {
    eng::Transform* tr = t.Get();
    return tr ? tr->sceneObject()->GetComponent<eng::Renderer>() : nullptr;
}

// compare() clamps the length to the string, so a name shorter than the prefix compares unequal
// and gives false instead of reading past its end.
bool StartsWith(const std::string& s, std::string_view prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// Drops every material named with `prefix` from the renderer, keeping the others in order.
bool DropMaterials(eng::Renderer* r, std::string_view prefix) {
    // Null entries are kept, so the remaining slots hold their relative order. The renderer's list
    // is written back only when something was dropped, and the result tells RemoveHologram whether
    // the material was in use.
    if (!r) return false;
    std::vector<std::shared_ptr<eng::Material>> kept;
    bool dropped = false;
    for (const auto& m : r->sharedMaterials()) {
        if (m && StartsWith(m->name(), prefix)) {
            dropped = true;
        } else {
            kept.push_back(m);
        }
    }
    if (dropped) r->SetSharedMaterials(std::move(kept));
    return dropped;
}

} // namespace

// Seeds a private generator from the global one, so the idle animation choice differs between
// maps. The other constructor takes the generator and the asset source from its caller, which
// makes both controllable.
HomeMap::HomeMap(orn::ResMgr* res) : HomeMap(res, eng::RandomGenerator(eng::Random::Generator().NextU32())) {}

HomeMap::HomeMap(orn::ResMgr* res, eng::RandomGenerator random, orn::IAssetSource* assets)
    : res_(res), random_(random), assets_(assets) {
    HomeTemplates::RegisterSceneComponents();
}

// May run after OnDestroy has already released everything: Drop and Kill leave their slots empty,
// so the second pass does nothing.
HomeMap::~HomeMap() {
    ReleaseAll();
}

// The application's manager is looked up on each call, so a map built without one can start
// working once the application has it.
orn::ResMgr* HomeMap::Res() const {
    return res_ ? res_ : AppRes();
}

// `done` may run before Load returns, as it does for an empty name. Callers must therefore store
// whatever the handler needs, such as loadFinishCallback_, before calling. A handler that wants
// the asset beyond its own call has to take a reference with Keep.
void HomeMap::Load(const std::string& name, Loaded done) {
    orn::ResMgr* res = Res();
    orn::IAssetSource* source = assets_ ? assets_ : res;
    // No name (a row without its model) counts as a failed load: the manager would not answer it.
    if (!source || name.empty()) {
        done(name, nullptr, -1);
        return;
    }
    // The request can outlive the map, so the listener holds it weakly and checks on arrival.
    eng::Weak<HomeMap> self(this);
    source->GetAssetAsync(name, orn::AssetListener([self, done = std::move(done)](
                                                       const std::string& n, orn::IAssetHandle* h, int err) {
                              HomeMap* map = self.Get();
                              // Gone or torn down: the handle is not kept, so it goes back at once.
                              if (map == nullptr || map->destroyed_) return;
                              done(n, h, err);
                          }));
}

// The new handle gains its reference before the old one loses its own. If the slot already holds
// the same handle with a count of 1, the count goes 1, 2, 1; the reverse order would reach 0 and
// free the asset being kept.
void HomeMap::Keep(orn::IAssetHandle*& slot, orn::IAssetHandle* h) {
    if (h) h->AddRef();
    orn::IAssetHandle* old = std::exchange(slot, h);
    if (old) old->Release();
}

// The slot is emptied before Release, so code reached from the release can't see a handle that is
// on its way out.
void HomeMap::Drop(orn::IAssetHandle*& slot) {
    if (orn::IAssetHandle* old = std::exchange(slot, nullptr)) old->Release();
}

// Clearing the weak reference makes Get() return null from here on, whenever the engine actually
// removes the object.
void HomeMap::Kill(eng::Weak<eng::SceneObject>& obj) {
    if (eng::SceneObject* so = obj.Get()) eng::Destroy(so);
    obj = nullptr;
}

// ---- scene and camera ----

void HomeMap::LoadScene() {
    if (orn::ResMgr* res = Res()) {
        res->GetSceneAsync(sceneName_, orn::SceneLoadListener(this, [this](const std::string& name, int err) {
                               OnSceneLoaded(name, err);
                           }));
    } else {
        orn::Logger::LogError("home map has no resource manager");
    }
}

// The listener is created once and reused if OnStart runs again. It is kept in a member because
// OnDestroy must unregister the same object.
void HomeMap::OnStart() {
    LoadScene();
    if (!cameraAnimationEndListener_)
        cameraAnimationEndListener_ =
            std::make_shared<orn::AnimationEventListener>(this, "OnCameraAnimationEnd");
    orn::AnimationEventDispatcher::Instance().Register(orn::AnimationEvents::CAMERA_ANIMATION_END,
                                                       cameraAnimationEndListener_);
}

int HomeMap::SubscribeSceneLoaded(Event e) {
    sceneLoadedEvt_.emplace_back(++nextEvtToken_, std::move(e));
    return nextEvtToken_;
}

void HomeMap::UnsubscribeSceneLoaded(int token) {
    std::erase_if(sceneLoadedEvt_, [token](const auto& p) { return p.first == token; });
}

// Sets up the rig and then reports one code to the subscribers: 0 for success, the loader's error,
// or -1 when /root is missing, whatever the loader said. A wrong level name is only logged. The
// focus call relies on isSceneCached_ being set above it, since ChangeCameraFocusPos refuses to
// work before that.
void HomeMap::OnSceneLoaded(const std::string& levelName, int err) {
    if (levelName != sceneName_) orn::Logger::LogError("levelName is not equal to sceneName");
    if (err != 0) orn::Logger::LogError("scene load failed:{0}", levelName);
    eng::SceneObject* root = eng::SceneObject::Find("/root");
    int code = err;
    if (root == nullptr) {
        // Without the turntables the home would wait for ever: report it, so the home state can retry.
        orn::Logger::LogError("showroom scene has no /root");
        code = -1;
    } else {
        eng::Transform* r = root->transform();
        carPlatform_ = r->Find("001_taizi_top/mid");
        carRotate_ = r->Find("001_taizi_top");
        avatarPlatform_ = r->Find("002_taizi_top/mid");
        avatarRotate_ = r->Find("002_taizi_top");
        eng::SceneObject* cam = eng::SceneObject::Find("cam");
        exhibitionAnimator_ = cam ? cam->GetComponent<eng::Animator>() : nullptr;
        camTarget_ = cam ? cam->transform()->Find("point_cam/Camera") : nullptr;
        isSceneCached_ = true;
        ChangeCameraFocusPos(CamFocusPos::CarMiddle, true, nullptr);
        // The platform's world rotation at load time is the direction the car faces whenever it is
        // placed or born again, however far the turntable has turned since.
        if (eng::Transform* p = carPlatform_.Get()) presetCarRotation_ = p->rotation();
        if (orn::SceneMgr* sm = Scene())
            sm->Camera().SetCameraAI(std::make_unique<HomeCameraAI>(camTarget_.Get()));
        isSceneLoaded_ = true;
    }
    // Iterates over a copy because a subscriber may subscribe or unsubscribe from inside its call.
    // One removed during this pass still hears this result.
    const auto listeners = sceneLoadedEvt_;
    for (const auto& [token, fn] : listeners)
        if (fn) fn(code);
}

// The slot is emptied before the call, so the callback can request another camera move and store a
// new callback without this one running twice or wiping the new one.
void HomeMap::RunCameraCallback() {
    if (auto cb = std::exchange(cameraAnimationEndCallback_, nullptr)) cb();
}

void HomeMap::OnCameraAnimationEnd() {
    RunCameraCallback();
}

// A request made before the scene is cached is dropped, and its callback is not run. Otherwise the
// callback waits for the end of the camera animation, for a newer request, or runs at once if the
// camera already has that focus.
void HomeMap::ChangeCameraFocusPos(CamFocusPos pos, bool instant, std::function<void()> cb) {
    if (!isSceneCached_) {
        orn::Logger::LogMsg("Scene is not ready yet.");
        return;
    }
    // A newer request supersedes the pending one, which counts as done; so does one that callback made.
    while (cameraAnimationEndCallback_)
        RunCameraCallback();
    cameraAnimationEndCallback_ = std::move(cb);
    eng::Animator* anim = exhibitionAnimator_.Get();
    if (anim == nullptr) return;
    // Clears every trigger first, so one left over from an earlier request can't pull the camera
    // away from the new target.
    for (const char* t : {TO_CAR_MID, TO_CAR_RIGHT, TO_AVATAR, TO_AVATAR_LEFT, TO_CAR_MID_INSTANT,
                          TO_AVATAR_INSTANT, TO_AVATAR_LEFT_INSTANT})
        anim->ResetTrigger(t);
    SetTriggerAndBools(pos, instant);
}

void HomeMap::SetTriggerAndBools(CamFocusPos pos, bool instant) {
    const char* state = nullptr;
    const char* trigger = nullptr;
    switch (pos) {
    case CamFocusPos::Avatar:
        state = STATE_AVATAR;
        trigger = instant ? TO_AVATAR_INSTANT : TO_AVATAR;
        break;
    case CamFocusPos::CarMiddle:
        state = STATE_CAR_MID;
        trigger = instant ? TO_CAR_MID_INSTANT : TO_CAR_MID;
        break;
    case CamFocusPos::CarRight:
        state = STATE_CAR_RIGHT;
        trigger = TO_CAR_RIGHT; // the rig has no instant move there
        break;
    case CamFocusPos::AvatarLeft:
        state = STATE_AVATAR_LEFT;
        trigger = instant ? TO_AVATAR_LEFT_INSTANT : TO_AVATAR_LEFT;
        break;
    }
    // Stays null for a value outside the four cases above, and then the rig is left alone.
    if (state == nullptr) return;
    eng::Animator* anim = exhibitionAnimator_.Get();
    // The state bools are written at the end of the frame, so this reads the last settled focus.
    // If it is already the wanted one, the move counts as done and the callback runs now.
    if (anim->GetBool(state)) RunCameraCallback();
    // The callback may have torn the rig down.
    anim = exhibitionAnimator_.Get();
    if (anim == nullptr) return;
    anim->SetTrigger(trigger);
    anim->Evaluate(0.0f);
    // Exactly one state bool ends up true. The names are compared by content through string_view,
    // not by pointer. The animator is fetched again because the rig may be gone by the end of the
    // frame.
    orn::CoroutineMgr::EndOfFrame(orn::SafeAction::Wrap<>(this, [this, state] {
        eng::Animator* a = exhibitionAnimator_.Get();
        if (a == nullptr) return;
        for (const char* s : {STATE_CAR_MID, STATE_CAR_RIGHT, STATE_AVATAR, STATE_AVATAR_LEFT})
            a->SetBool(s, std::string_view(s) == state);
    }));
}

// ---- car ----

void HomeMap::UpdateCarModel(const CarModelData& carInfo, const std::string& avatarId,
                             const std::string& birthEffect, bool forceShowAnim) {
    // Remembers that an effect is owed and reloads it only when the name differs from the held
    // one. If it arrives late, OnCarBirthEffectLoaded plays it; if it is already there, DoBirth
    // does.
    if (!birthEffect.empty()) {
        shouldPlayBirthEffect_ = true;
        birthEffectRes_ = birthEffect;
        if (!(birthEffectAsset_ && birthEffectAsset_->Name() == birthEffect)) {
            Drop(birthEffectAsset_);
            Kill(birthEffectObj_);
            Load(birthEffectRes_,
                 [this](const std::string& n, orn::IAssetHandle* h, int) { OnCarBirthEffectLoaded(n, h); });
        }
    }
    const std::string carName = CarAssetName(carInfo.Skin);
    const std::string avatarName = AvatarAssetName(avatarId, false);
    eng::SceneObject* avatarObj = avatarObj_.Get();
    // The held handle alone is not enough: while another car loads, the old handle stays in its
    // slot although its object has been destroyed, so the object is checked too.
    const bool carReady = carModelAssetRef_ && carModelAssetRef_->Name() == carName && carModelGo_.Get();
    const bool avatarReady =
        avatarName.empty() || (avatarAsset_ && avatarAsset_->Name() == avatarName && avatarObj);
    // Both models are already here, so nothing is loaded. The avatar is shown or hidden to suit
    // the request before it is seated, and EnableCarModel decides between a birth and a mere turn
    // back.
    if (carReady && avatarReady) {
        if (avatarObj) avatarObj->SetActive(!avatarName.empty());
        hasAvatar_ = !avatarName.empty();
        PutAvatarInCar(nullptr);
        EnableCarModel(true, true, forceShowAnim);
        return;
    }
    GetCarAndAvatarModel(carInfo, avatarId, [this](eng::SceneObject* car) {
        if (car == nullptr) return;
        PlaceCarModelOnStage();
        // The birth starts with the car even when its effect is still loading; the effect shows on arrival.
        DoBirth();
    });
}

// Prepares the models without starting the birth, so a newly made car stays hidden until something
// shows it. `cb` also runs when loading fails or a newer request takes over, so the caller is not
// left waiting.
void HomeMap::PreloadCar(const CarModelData& carInfo, const std::string& avatarId, std::function<void()> cb) {
    const std::string carName = CarAssetName(carInfo.Skin);
    const std::string avatarName = AvatarAssetName(avatarId, false);
    const bool carReady = carModelAssetRef_ && carModelAssetRef_->Name() == carName && carModelGo_.Get();
    const bool avatarReady =
        avatarName.empty() || (avatarAsset_ && avatarAsset_->Name() == avatarName && avatarObj_.Get());
    if (carReady && avatarReady) {
        if (cb) cb();
        return;
    }
    // The shared holder is emptied before the call, so the caller's function runs at most once
    // even if the wrapper is copied.
    auto once = std::make_shared<std::function<void()>>(std::move(cb));
    GetCarAndAvatarModel(carInfo, avatarId, [this, once](eng::SceneObject* car) {
        if (car) PlaceCarModelOnStage();
        if (auto f = std::exchange(*once, nullptr)) f();
    });
}

// Starts only the loads whose asset name differs from the held one, then lets PutAvatarInCar
// finish or wait. With the right car held and a new avatar wanted, only the avatar loads, and the
// callback runs when it arrives. A null car in the callback means failure or a superseded request.
void HomeMap::GetCarAndAvatarModel(const CarModelData& carInfo, const std::string& avatarId, CarCallback cb) {
    if (!cb) {
        orn::Logger::LogError("callback can not be null");
        return;
    }
    carModelInfo_ = carInfo;
    // A load still waiting is superseded: its caller hears "none" rather than nothing (a preload would wait
    // for ever); the models that arrive serve this request.
    while (auto old = std::exchange(loadFinishCallback_, nullptr))
        old(nullptr);
    // Stored before the loads start, because a load can answer inside its own call and its handler
    // takes the callback from here.
    loadFinishCallback_ = std::move(cb);
    const std::string carName = CarAssetName(carInfo.Skin);
    const std::string avatarName = AvatarAssetName(avatarId, false);
    // An id without a seated model is shown as no avatar, so the car still arrives.
    hasAvatar_ = !avatarName.empty();
    if (hasAvatar_ && !(avatarAsset_ && avatarAsset_->Name() == avatarName)) {
        if (eng::SceneObject* a = avatarObj_.Get()) a->SetActive(false);
        Kill(avatarObj_);
        Load(avatarName,
             [this](const std::string& n, orn::IAssetHandle* h, int) { OnAvatarInCarLoaded(n, h); });
    } else if (eng::SceneObject* a = avatarObj_.Get()) {
        // Takes the avatar off the seat before the car may be destroyed below; as a child of the
        // car it would be destroyed with it.
        a->transform()->SetParent(nullptr, true);
        a->SetActive(false);
    }
    if (!(carModelAssetRef_ && carModelAssetRef_->Name() == carName)) {
        if (eng::SceneObject* c = carModelGo_.Get()) c->SetActive(false);
        Kill(carModelGo_);
        Load(carName, [this](const std::string& n, orn::IAssetHandle* h, int) { OnCarModelLoaded(n, h); });
    }
    // Loads may have answered inside the calls above; a torn-down map seats nothing.
    if (!destroyed_)
        PutAvatarInCar(loadFinishCallback_ ? std::exchange(loadFinishCallback_, nullptr) : nullptr);
}

// A failure ends the whole request with null. If the avatar arrives afterwards it is still kept,
// but no callback is left to run.
void HomeMap::OnCarModelLoaded(const std::string& name, orn::IAssetHandle* h) {
    eng::SceneObject* tpl = Template(h);
    if (tpl == nullptr) {
        orn::Logger::LogError("fail to load asset. name:{0}", name);
        if (auto cb = std::exchange(loadFinishCallback_, nullptr)) cb(nullptr);
        return;
    }
    Keep(carModelAssetRef_, h);
    Kill(carModelGo_);
    eng::SceneObject* car = eng::Instantiate(tpl);
    carModelGo_ = car;
    SetShadows(*car, true);
    // The paint comes from the stored request, not from the loaded asset, and a paint id without a
    // table row leaves the model's own colours.
    if (tank_paint::Ptr paint = tank_paint::GetById(carModelInfo_.Paint))
        if (auto* look = car->GetComponentInChildren<CarAppearance>(true))
            look->SetPaint(paint->color_1, paint->color_2, paint->color_3);
    // Hidden until the callback has placed it, so the car is not seen at its spawn position.
    SetCarModelActive(false);
    PutAvatarInCar(std::exchange(loadFinishCallback_, nullptr));
}

void HomeMap::OnAvatarInCarLoaded(const std::string& name, orn::IAssetHandle* h) {
    eng::SceneObject* tpl = Template(h);
    if (tpl == nullptr) {
        orn::Logger::LogError("fail to load asset. name:{0}", name);
        if (auto cb = std::exchange(loadFinishCallback_, nullptr)) cb(nullptr);
        return;
    }
    Keep(avatarAsset_, h);
    Kill(avatarObj_);
    eng::SceneObject* a = eng::Instantiate(tpl);
    avatarObj_ = a;
    SetShadows(*a, false);
    a->SetActive(false);
    PutAvatarInCar(std::exchange(loadFinishCallback_, nullptr));
}

// The meeting point of the two loads, called after each of them. When a needed model is absent,
// the callback goes back into loadFinishCallback_ for the next arrival; a null callback leaves the
// stored one as it is. Say the car arrives first: the callback is put back, then the avatar's
// arrival takes it out again, seats the avatar and runs it with the car.
void HomeMap::PutAvatarInCar(CarCallback cb) {
    eng::SceneObject* car = carModelGo_.Get();
    if (!hasAvatar_) {
        if (car == nullptr) {
            if (cb) loadFinishCallback_ = std::move(cb); // the car is still loading
            return;
        }
        avatarInCarAnimator_ = nullptr;
        if (cb) cb(car);
        return;
    }
    eng::SceneObject* avatar = avatarObj_.Get();
    if (car == nullptr || avatar == nullptr) {
        if (cb) loadFinishCallback_ = std::move(cb); // the other model is still loading
        return;
    }
    TankLogicHangingPoint* hp = HangingPoint(car);
    eng::Transform* seat = hp ? hp->CharacterParent.Get() : nullptr;
    // A car without a seat is still delivered, just without its avatar seated.
    if (seat == nullptr) {
        orn::Logger::LogError("could not find TankLogicHangingPoint in car.");
        if (cb) cb(car);
        return;
    }
    // The local values are reset after the parent is set, because they are relative to the seat;
    // doing it earlier would leave the avatar away from it.
    eng::Transform* t = avatar->transform();
    t->SetParent(seat, true);
    t->SetLocalPosition(eng::Vector3::zero());
    t->SetLocalRotation(eng::Quaternion::identity());
    t->SetLocalScale(eng::Vector3::one());
    avatarInCarAnimator_ = avatar->GetComponentInChildren<eng::Animator>(true);
    avatar->SetActive(true);
    if (cb) cb(car);
}

void HomeMap::PlaceCarModelOnStage() {
    eng::SceneObject* car = carModelGo_.Get();
    eng::Transform* platform = carPlatform_.Get();
    if (car == nullptr || platform == nullptr) return;
    car->transform()->SetParent(platform, true);
    // Sets the world rotation after parenting, so the car faces the preset way at any turntable
    // angle. That turntable angle is then stored as the one StepTurnBack returns to.
    car->transform()->SetRotation(presetCarRotation_);
    car->transform()->SetLocalPosition(eng::Vector3::zero());
    if (eng::Transform* turn = carRotate_.Get()) origionPlatformLocalRotation_ = turn->localRotation();
}

// Three outcomes. A car already in the wanted state only turns back, unless the animation is
// forced. Hiding, or showing without animation, is a plain switch. Anything else hides the car,
// faces it the preset way, takes the present turntable angle as its new home and starts the birth.
void HomeMap::EnableCarModel(bool enable, bool showAnim, bool forceShowAnim) {
    eng::SceneObject* car = carModelGo_.Get();
    if (car == nullptr) return;
    if (!forceShowAnim && car->activeSelf() == enable) {
        ResetCarRotation();
    } else if (!enable || !(showAnim || forceShowAnim)) {
        SetCarModelActive(enable);
    } else {
        SetCarModelActive(false);
        car->transform()->SetRotation(presetCarRotation_);
        if (eng::Transform* turn = carRotate_.Get()) origionPlatformLocalRotation_ = turn->localRotation();
        DoBirth();
    }
}

// Without a garage model or a loaded car the answer is false, so the car is shown as owned.
bool HomeMap::CarLocked() const {
    const UserGarageModel* garage = seams::FirstModel<UserGarageModel>();
    return garage && carModelAssetRef_ && garage->IsCarLockedByAsset(carModelAssetRef_->Name());
}

namespace {
// Any missing link, from the scene manager down to the profile's settings, counts as disabled.
bool HologramEnabled() {
    orn::SceneMgr* sm = Scene();
    auto* render = sm ? sm->GetRenderMgr<GlobalRenderMgr>() : nullptr;
    PerformanceMgr* perf = render ? render->PerformanceMgr() : nullptr;
    return perf && perf->Profile().has_advancedeffect() && perf->Profile().advancedeffect().enableholoscope();
}
} // namespace

// The lock state is read each time the car is shown, so a car bought in the meantime loses its
// hologram on its next showing. Hiding leaves the materials untouched.
void HomeMap::SetCarModelActive(bool v) {
    eng::SceneObject* car = carModelGo_.Get();
    if (car == nullptr) return;
    car->SetActive(v);
    if (!v) return;
    if (CarLocked() && HologramEnabled()) {
        ApplyHologram();
    } else {
        RemoveHologram();
    }
}

void HomeMap::DoBirth() {
    eng::SceneObject* car = carModelGo_.Get();
    if (car == nullptr) return;
    // The flag is cleared only when the effect really exists; otherwise it stays set for
    // OnCarBirthEffectLoaded.
    if (shouldPlayBirthEffect_ && birthEffectObj_.Get()) {
        Restart(birthEffectObj_.Get());
        shouldPlayBirthEffect_ = false;
    }
    SetCarModelActive(true);
    eng::Transform* root = car->transform()->Find("tank_root");
    eng::Animator* anim = root ? root->sceneObject()->GetComponentInChildren<eng::Animator>(true) : nullptr;
    if (anim == nullptr) return;
    // The pre-birth state is evaluated at once, so the car is not drawn in its normal pose for a
    // frame. The birth itself is triggered on the next frame, through a weak reference because the
    // car may be replaced by then.
    anim->SetBool("birth_pre", true);
    anim->Evaluate(eng::Time::deltaTime());
    eng::Weak<eng::Animator> w(anim);
    orn::CoroutineMgr::NextFrame(orn::SafeAction::Wrap<>(this, [w] {
        if (eng::Animator* a = w.Get()) {
            a->SetBool("birth_pre", false);
            a->SetTrigger("birth");
        }
    }));
}

// A failed load is passed over without a log entry, as the car is complete without its effect.
void HomeMap::OnCarBirthEffectLoaded(const std::string&, orn::IAssetHandle* h) {
    eng::SceneObject* tpl = Template(h);
    if (tpl == nullptr) return;
    Keep(birthEffectAsset_, h);
    Kill(birthEffectObj_);
    eng::SceneObject* fx = eng::Instantiate(tpl);
    birthEffectObj_ = fx;
    fx->transform()->SetParent(carPlatform_.Get(), true);
    fx->transform()->SetLocalPosition(eng::Vector3::zero());
    fx->SetActive(false);
    eng::SceneObject* car = carModelGo_.Get();
    // Plays now only if a birth asked for it and the car is visible. Otherwise the flag stays set
    // and the next DoBirth starts the effect.
    if (shouldPlayBirthEffect_ && car && car->activeInHierarchy()) {
        shouldPlayBirthEffect_ = false;
        fx->SetActive(true);
    }
}

// A turn back already under way is left to finish; starting again would reset its clock and its
// start angle.
void HomeMap::ResetCarRotation() {
    if (carModelGo_.Get() == nullptr || rotateStarted_) return;
    eng::Transform* turn = carRotate_.Get();
    if (turn == nullptr) return;
    rotateStarted_ = true;
    resetCarRotationTimePassed_ = 0.0f;
    beforeRotationLocalRotation_ = turn->localRotation();
}

// Blends from the angle at the start of the turn to the stored home angle. The time is capped at
// the duration, so the last step uses a ratio of exactly 1 and lands on the home angle, even if
// one long frame overshoots.
void HomeMap::StepTurnBack(float dt) {
    if (!rotateStarted_) return;
    resetCarRotationTimePassed_ += dt;
    bool done = false;
    if (!(resetCarRotationTimePassed_ < CAR_ROTATE_DURATION)) {
        resetCarRotationTimePassed_ = CAR_ROTATE_DURATION;
        done = true;
    }
    if (eng::Transform* turn = carRotate_.Get())
        turn->SetLocalRotation(eng::Quaternion::Slerp(beforeRotationLocalRotation_,
                                                      origionPlatformLocalRotation_,
                                                      resetCarRotationTimePassed_ / CAR_ROTATE_DURATION));
    if (done) rotateStarted_ = false;
}

std::string HomeMap::InTankAvatarAsset(const std::string& avatarId) {
    return AvatarAssetName(avatarId, false);
}

// A name is given only while its object exists too; during a change of car the old handle is still
// held and would name a model no longer on stage.
void HomeMap::GetCurCarAndAvatarName(std::string& car, std::string& avatar) const {
    car = carModelGo_.Get() && carModelAssetRef_ ? carModelAssetRef_->Name() : std::string();
    avatar = avatarObj_.Get() && avatarAsset_ ? avatarAsset_->Name() : std::string();
}

void HomeMap::DestroyCarAndAvatar() {
    Kill(carModelGo_);
    Kill(avatarObj_);
    Drop(carModelAssetRef_);
    Drop(avatarAsset_);
    avatarInCarAnimator_ = nullptr;
}

// ---- hologram ----

void HomeMap::AddAlphaControlEffect(eng::SceneObject* obj, float alpha, const std::string& field,
                                    std::int32_t alphaOffset) {
    if (obj == nullptr) return;
    auto* c = obj->GetComponent<ArtAlphaControl>();
    if (c == nullptr) c = obj->AddComponent<ArtAlphaControl>();
    c->Alpha = alpha;
    c->Field = field;
    c->AlphaOffset = alphaOffset;
    c->Update();
}

void HomeMap::RemoveAlphaControlEffect(eng::SceneObject* obj) {
    auto* c = obj ? obj->GetComponent<ArtAlphaControl>() : nullptr;
    if (c == nullptr) return;
    // Full opacity has to be applied before the component goes, since nothing would write it
    // afterwards. The removal is immediate because AddLockedMaterial takes the component's
    // presence as the sign that the car is still shown as locked.
    c->Alpha = 1.0f;
    c->Update();
    eng::DestroyImmediate(c);
}

// The alpha controls go on before the material is requested, because AddLockedMaterial checks for
// the one on the body when the load answers. Once loaded, the material is reused for later locked
// cars.
void HomeMap::ApplyHologram() {
    TankLogicHangingPoint* hp = HangingPoint(carModelGo_.Get());
    if (hp == nullptr) return;
    if (eng::Transform* b = hp->TankBody.Get()) AddAlphaControlEffect(b->sceneObject(), 0.5f, "_alpha", -1);
    if (eng::Transform* t = hp->Track.Get()) AddAlphaControlEffect(t->sceneObject(), 0.5f, "_alpha", -2);
    if (carLockedAssetRef_) {
        AddLockedMaterial();
        return;
    }
    Load(CAR_LOCKED_MAT_NAME,
         [this](const std::string& n, orn::IAssetHandle* h, int err) { OnCarLockedMatLoaded(n, h, err); });
}

void HomeMap::OnCarLockedMatLoaded(const std::string& name, orn::IAssetHandle* h, int err) {
    // The type is checked here, before the handle is kept, so AddLockedMaterial can dereference
    // its cast without a check.
    const bool ok = err == 0 && name == CAR_LOCKED_MAT_NAME && h && dynamic_cast<eng::Material*>(h->Asset());
    if (!ok) {
        orn::Logger::LogError("load car locked mat failed:{0}", err);
        return;
    }
    Keep(carLockedAssetRef_, h);
    AddLockedMaterial();
}

void HomeMap::AddLockedMaterial() {
    TankLogicHangingPoint* hp = HangingPoint(carModelGo_.Get());
    if (hp == nullptr || carLockedAssetRef_ == nullptr) return;
    // The car may have been shown as owned while the material loaded.
    eng::Transform* body = hp->TankBody.Get();
    if (body && body->sceneObject()->GetComponent<ArtAlphaControl>() == nullptr) return;
    // Works on a copy, so the new name doesn't alter the loaded asset. Body and track share this
    // one copy, and RemoveHologram finds it by that name.
    if (!carLockedMat_) {
        carLockedMat_ =
            std::make_shared<eng::Material>(*dynamic_cast<eng::Material*>(carLockedAssetRef_->Asset()));
        carLockedMat_->SetName(CAR_LOCKED_MAT_INSTANCE_NAME);
    }
    for (eng::Renderer* r : {RendererOf(hp->TankBody), RendererOf(hp->Track)}) {
        if (r == nullptr) continue;
        bool has = false;
        for (const auto& m : r->sharedMaterials())
            has = has || (m && StartsWith(m->name(), CAR_LOCKED_MAT_INSTANCE_NAME));
        // Showing the same locked car twice must not append the material twice; the second pass
        // finds it by name and leaves the list alone.
        if (has) continue;
        auto mats = r->sharedMaterials();
        mats.push_back(carLockedMat_);
        r->SetSharedMaterials(std::move(mats));
    }
}

void HomeMap::RemoveHologram() {
    TankLogicHangingPoint* hp = HangingPoint(carModelGo_.Get());
    if (hp == nullptr) return;
    if (eng::Transform* b = hp->TankBody.Get()) RemoveAlphaControlEffect(b->sceneObject());
    if (eng::Transform* t = hp->Track.Get()) RemoveAlphaControlEffect(t->sceneObject());
    // Without an instance no renderer was given the material, so there is nothing to strip. Once
    // it has been taken off, the instance is let go and AddLockedMaterial makes a new one from the
    // held asset.
    if (!carLockedMat_) return;
    const bool body = DropMaterials(RendererOf(hp->TankBody), CAR_LOCKED_MAT_INSTANCE_NAME);
    const bool track = DropMaterials(RendererOf(hp->Track), CAR_LOCKED_MAT_INSTANCE_NAME);
    if (body || track) carLockedMat_.reset();
}

// ---- per frame ----

void HomeMap::Update() {
    if (!isSceneLoaded_) return;
    const float dt = eng::Time::deltaTime();
    StepTurnBack(dt);
    eng::SceneObject* standing = avatarModelGo_.Get();
    if (standing && standing->activeInHierarchy()) StepIdle(avatarAnimator_.Get(), idleTime_, dt, true);
    eng::SceneObject* car = carModelGo_.Get();
    if (car && car->activeInHierarchy())
        StepIdle(avatarInCarAnimator_.Get(), avatarInCarIdleTime_, dt, false);
    StepGlow(dt);
}

// Time counts only while the animator is in "idle", but the sum survives other states: it returns
// to zero only after an animation has been picked. The threshold must be exceeded, not just
// reached, and each of the two animations has about an even chance.
void HomeMap::StepIdle(eng::Animator* anim, float& idle, float dt, bool standing) {
    if (anim == nullptr || !anim->GetCurrentAnimatorStateInfo(0).IsName("idle")) return;
    idle += dt;
    if (!(idle > TIME_TO_PLAY_IDLE_ANIM)) return;
    const AvatarAnim next = random_.value() > 0.5f ? AvatarAnim::Idle_01 : AvatarAnim::Idle_02;
    if (standing) {
        PlayAvatarAnim(next);
    } else {
        PlayAvatarInCarAnim(next);
    }
    idle = 0.0f;
}

// ---- teardown ----

void HomeMap::ReleaseAll() {
    Drop(carModelAssetRef_);
    Kill(carModelGo_);
    Drop(birthEffectAsset_);
    Kill(birthEffectObj_);
    Drop(carEffectAsset_);
    Kill(carEffectObj_);
    Drop(carUpgradeMatAssetRef_);
    carUpgradeMat_.reset();
    Drop(carLockedAssetRef_);
    carLockedMat_.reset();
    Drop(effectAssetRef_);
    Kill(effectGo_);
    Drop(avatarAsset_);
    Kill(avatarObj_);
    Drop(avatarModelAssetRef_);
    Kill(avatarModelGo_);
    Drop(chestModelAssetRef_);
    Kill(chestModelGo_);
    avatarInCarAnimator_ = nullptr;
    avatarAnimator_ = nullptr;
    chestAnimator_ = nullptr;
}

void HomeMap::OnDestroy() {
    // Set before anything is released, so that a load answering during or after teardown is
    // ignored by Load and can't refill a slot.
    destroyed_ = true;
    if (cameraAnimationEndListener_)
        orn::AnimationEventDispatcher::Instance().UnRegister(orn::AnimationEvents::CAMERA_ANIMATION_END,
                                                             cameraAnimationEndListener_);
    ReleaseAll();
    UnregisterAvatarRotateHandler();
    // Pending callbacks are dropped without being run, so their callers hear nothing from a map
    // that has been torn down.
    cameraAnimationEndCallback_ = nullptr;
    loadFinishCallback_ = nullptr;
    avatarLoadFinishCallback_ = nullptr;
    effectLoadFinishCB_ = nullptr;
    if (orn::SceneMgr* sm = Scene()) {
        orn::GameCamera& cam = sm->Camera();
        if (cam.IsCameraAlive()) cam.SetOrthographic(false);
        // Takes the home camera control off the shared camera, since it was built around a camera
        // target belonging to the showroom scene.
        cam.SetCameraAI(std::unique_ptr<orn::CameraAI>());
    }
}

} // namespace skarn
