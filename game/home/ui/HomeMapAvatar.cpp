// The showroom's standing avatar, seated avatar animations, upgrade glow, effects and chest.
#include <utility>

#include "framework/core/app/SafeAction.h"
#include "framework/core/assets/AssetSource.h"
#include "framework/core/input/InputAction.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/actors/TankLogicHangingPoint.h"
#include "game/data/Tables.h"
#include "game/data/params/AvatarPrefaParam.h"
#include "game/home/HomeOpMgr.h"
#include "game/home/ui/HomeMap.h"
#include "game/ui/SeamLookup.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/time/Time.h"

namespace skarn {
namespace {

// A null handle and an asset that is not a scene object both come back as null, so callers need
// only one check for a failed load.
eng::SceneObject* Template(orn::IAssetHandle* h) {
    return h ? dynamic_cast<eng::SceneObject*>(h->Asset()) : nullptr;
}

// Gives an empty string when the row is missing, its prefab text does not parse, or the parsed
// value has no standing entry.
std::string StandingName(const std::string& avatarId) {
    avatar::Ptr row = avatar::GetById(avatarId);
    const std::optional<AvatarPrefaParam> p = row ? ParseAvatarPrefaParam(row->prefab) : std::nullopt;
    return p ? p->standing.value_or(std::string()) : std::string();
}

// Maps the enum to the animator's trigger names. The spelling does not always follow the enum:
// Rank_Up is "rankup", without an underscore, while Level_Up is "level_up".
const char* TriggerOf(IShowroom::AvatarAnim a) {
    using A = IShowroom::AvatarAnim;
    switch (a) {
    case A::Fail:
        return "fail";
    case A::Victory:
        return "victory";
    case A::Idle:
        return "idle";
    case A::Idle_01:
        return "idle_01";
    case A::Idle_02:
        return "idle_02";
    case A::Level_Up:
        return "level_up";
    case A::Select_Roles:
        return "select_roles";
    case A::Rank_Up:
        return "rankup";
    case A::Rank_Down:
        return "rankdown";
    }
    // Reached only by a value outside the cases above. Both callers take null to mean that there
    // is nothing to trigger.
    return nullptr;
}

// Finds the renderer that carries the glow material. The paths have to be resolved before TankBody
// is read, and a missing car, hanging point, body or renderer gives null, which the glow methods
// take as nothing to do.
eng::Renderer* BodyRenderer(eng::SceneObject* car) {
    auto* hp = car ? car->GetComponentInChildren<TankLogicHangingPoint>(true) : nullptr;
    if (hp == nullptr) return nullptr;
    hp->ResolvePaths();
    eng::Transform* body = hp->TankBody.Get();
    return body ? body->sceneObject()->GetComponent<eng::Renderer>() : nullptr;
}

orn::SceneMgr* Scene() {
    orn::GameMgr* gm = seams::Gm();
    return gm ? &gm->SceneMgr() : nullptr;
}

const std::string kRamp = "_ramp";

} // namespace

// ---- standing avatar ----

void HomeMap::UpdateAvatarModel(const std::string& avatarId, std::function<void(bool)> cb) {
    // An empty id is answered with false at once. The avatar on show and a callback still waiting
    // for an earlier load stay as they are.
    if (avatarId.empty()) {
        if (cb) cb(false);
        return;
    }
    const std::string name = StandingName(avatarId);
    // The comparison is on the asset name, not the avatar id, so two avatars that share a standing
    // prefab count as the same model and nothing is loaded again.
    if (!name.empty() && avatarModelAssetRef_ && avatarModelAssetRef_->Name() == name) {
        if (cb) cb(true);
        return;
    }
    // A callback still pending is replaced and never called.
    avatarLoadFinishCallback_ = std::move(cb);
    Load(name, [this](const std::string& n, orn::IAssetHandle* h, int) { OnAvatarLoaded(n, h); });
}

// Swaps the standing avatar only once the new template is there. A failed load leaves the previous
// model, its handle and its animator in place, and the waiting callback hears false.
void HomeMap::OnAvatarLoaded(const std::string&, orn::IAssetHandle* h) {
    bool ok = false;
    if (eng::SceneObject* tpl = Template(h)) {
        Keep(avatarModelAssetRef_, h);
        Kill(avatarModelGo_);
        eng::SceneObject* go = eng::Instantiate(tpl);
        avatarModelGo_ = go;
        avatarAnimator_ = go->GetComponentInChildren<eng::Animator>(true);
        for (eng::SkinnedMeshRenderer* r : go->GetComponentsInChildren<eng::SkinnedMeshRenderer>(true)) {
            r->shadowCastingMode = eng::ShadowCastingMode::On;
            r->receiveShadows = false;
        }
        // The model stays inactive while it is moved to the turntable, so it is not shown halfway
        // through. The local values are written after the parenting and overwrite whatever that
        // left in them.
        go->SetActive(false);
        eng::Transform* t = go->transform();
        t->SetParent(avatarPlatform_.Get(), true);
        t->SetLocalRotation(eng::Quaternion::identity());
        t->SetLocalPosition(eng::Vector3::zero());
        t->SetLocalScale(eng::Vector3::one());
        go->SetActive(true);
        ok = true;
    } else {
        orn::Logger::LogError("fail to load Avatar.");
    }
    // The member is emptied before the call, so a callback that asks for another avatar can store
    // its own callback without having it wiped here.
    if (auto cb = std::exchange(avatarLoadFinishCallback_, nullptr)) cb(ok);
}

void HomeMap::EnableAvatarModel(bool enable) {
    if (eng::SceneObject* go = avatarModelGo_.Get()) go->SetActive(enable);
}

// The handle alone is not enough: the name is given only while the instance made from it still
// exists.
std::string HomeMap::GetCurrentAvatarModel() const {
    return avatarModelGo_.Get() && avatarModelAssetRef_ ? avatarModelAssetRef_->Name() : std::string();
}

void HomeMap::PlayAvatarAnim(AvatarAnim anim) {
    eng::Animator* a = avatarAnimator_.Get();
    const char* trigger = TriggerOf(anim);
    if (a == nullptr || trigger == nullptr) return;
    a->SetTrigger(trigger);
    // Fail and Victory let the idle time run on; every other trigger starts it again from zero.
    if (anim != AvatarAnim::Fail && anim != AvatarAnim::Victory) idleTime_ = 0.0f;
}

void HomeMap::PlayAvatarInCarAnim(AvatarAnim anim) {
    eng::SceneObject* car = carModelGo_.Get();
    eng::Animator* a = avatarInCarAnimator_.Get();
    if (car == nullptr || !car->activeInHierarchy() || a == nullptr) {
        orn::Logger::LogMsg("not playing animation.");
        return;
    }
    // These three animations are left to the standing avatar. For the seated one they are ignored
    // without a log line.
    if (anim == AvatarAnim::Select_Roles || anim == AvatarAnim::Rank_Up || anim == AvatarAnim::Rank_Down)
        return;
    const char* trigger = TriggerOf(anim);
    if (trigger == nullptr) return;
    a->SetTrigger(trigger);
    // Narrower than for the standing avatar: only the idle triggers restart the seated avatar's
    // idle time, so Level_Up, Fail and Victory leave it running.
    if (anim == AvatarAnim::Idle || anim == AvatarAnim::Idle_01 || anim == AvatarAnim::Idle_02)
        avatarInCarIdleTime_ = 0.0f;
}

// ---- turning the avatar ----

void HomeMap::OnAvatarAreaPressDown() {
    // The drag subscription is made at the first press and kept for later ones. If the operation
    // manager cannot be found, the flag stays false and the next press tries again.
    if (!isHandlerReady_) {
        orn::SceneMgr* sm = Scene();
        if (auto* ops = sm ? sm->GetOperationMgr<HomeOpMgr>() : nullptr) {
            handlerToken_ =
                ops->SubscribeCaptureInput(orn::SafeAction::Wrap<const std::shared_ptr<orn::InputAction>&>(
                    this, [this](const std::shared_ptr<orn::InputAction>& action) {
                        // The id has to be checked first, because the static_cast relies on it to
                        // know that the action is a one-point drag.
                        if (action && action->id == orn::InputActionID::IA_ONEPOINT_DRAG)
                            OnDrag(static_cast<const orn::IA_OnePointDrag&>(*action).deltaPos.x);
                    }));
            isHandlerReady_ = true;
        }
    }
    startDetectAvatarTouchPos_ = true;
}

// Only the flag drops here. The subscription stays, and OnDrag ignores the drags that arrive until
// the next press.
void HomeMap::OnAvatarAreaPressUp() {
    startDetectAvatarTouchPos_ = false;
}

void HomeMap::OnDrag(float dx) {
    eng::Transform* turn = avatarRotate_.Get();
    if (!startDetectAvatarTouchPos_ || turn == nullptr) return;
    // The horizontal drag scales the rate, and the minus sign turns the table against the drag's
    // sign: a dx of 10 gives (0, -6, 0), applied about the world axes.
    turn->Rotate(ROTATION_RATE * dx, eng::Space::World);
}

void HomeMap::UnregisterAvatarRotateHandler() {
    if (!isHandlerReady_) return;
    orn::SceneMgr* sm = Scene();
    if (auto* ops = sm ? sm->GetOperationMgr<HomeOpMgr>() : nullptr)
        ops->UnsubscribeCaptureInput(handlerToken_);
    // Cleared even when the manager is already gone, so a later press subscribes afresh instead of
    // relying on an old token.
    isHandlerReady_ = false;
    handlerToken_ = 0;
}

// ---- upgrade glow ----

void HomeMap::PlayCarUpgradeMat() {
    if (carUpgradeMat_) {
        PutGlowOnCar();
        return;
    }
    Load(CAR_UPGRADE_MAT_NAME, [this](const std::string& n, orn::IAssetHandle* h, int) {
        auto* mat = h ? dynamic_cast<eng::Material*>(h->Asset()) : nullptr;
        if (mat == nullptr || n.empty()) return;
        // Two requests made before the first answer both end up here. The second finds the name
        // already held and keeps the existing copy, which PutGlowOnCar needs to recognise the
        // material by pointer.
        if (!(carUpgradeMatAssetRef_ && carUpgradeMatAssetRef_->Name() == n)) {
            Keep(carUpgradeMatAssetRef_, h);
            // The map works on its own copy, so the texture offset that StepGlow writes each step
            // does not alter the loaded asset.
            carUpgradeMat_ = std::make_shared<eng::Material>(*mat);
        }
        PutGlowOnCar();
    });
}

// The material is added at most once, compared by pointer. Playing the glow again while it runs
// therefore only sets its time back to zero. Without a car body nothing starts.
void HomeMap::PutGlowOnCar() {
    eng::Renderer* r = BodyRenderer(carModelGo_.Get());
    if (r == nullptr || !carUpgradeMat_) return;
    bool has = false;
    for (const auto& m : r->sharedMaterials())
        has = has || m == carUpgradeMat_;
    if (!has) {
        auto mats = r->sharedMaterials();
        mats.push_back(carUpgradeMat_);
        r->SetSharedMaterials(std::move(mats));
    }
    carUpgradeStarted_ = true;
    carGlowTimePassed_ = 0.0f;
}

// Removes the glow by pointer and keeps the other materials in their order. The renderer is left
// untouched when the glow is not on it.
void HomeMap::TakeGlowOffCar() {
    eng::Renderer* r = BodyRenderer(carModelGo_.Get());
    if (r == nullptr) return;
    const auto& mats = r->sharedMaterials();
    bool has = false;
    for (const auto& m : mats)
        has = has || m == carUpgradeMat_;
    if (!has) return;
    std::vector<std::shared_ptr<eng::Material>> kept;
    for (const auto& m : mats)
        if (m != carUpgradeMat_) kept.push_back(m);
    r->SetSharedMaterials(std::move(kept));
}

// Slides the ramp texture from START_OFFSET to END_OFFSET over END_TIME, then takes the glow off.
// At 0.75 of 1.5 seconds the fraction is 0.5, so the y offset is halfway between 0.7 and -0.2,
// which is 0.25.
void HomeMap::StepGlow(float dt) {
    if (!carUpgradeStarted_) return;
    carGlowTimePassed_ += dt;
    eng::Vector2 offset = END_OFFSET;
    if (carGlowTimePassed_ < END_TIME) {
        offset = eng::Vector2::Lerp(START_OFFSET, END_OFFSET, carGlowTimePassed_ / END_TIME);
    } else {
        carUpgradeStarted_ = false;
        carGlowTimePassed_ = 0.0f;
        TakeGlowOffCar();
    }
    // Also runs on the step that ends the glow, which leaves the material at exactly END_OFFSET
    // however far the time overshot.
    if (carUpgradeMat_) carUpgradeMat_->SetTextureOffset(kRamp, offset);
}

// ---- effects ----

void HomeMap::PlayEffectOnCarPlatform(const std::string& name) {
    if (name.empty()) return;
    if (name != carEffectName_) {
        // The name is stored when the load is asked for, not when it arrives, so repeating the
        // request in the meantime does not start a second load.
        carEffectName_ = name;
        Load(name, [this](const std::string& n, orn::IAssetHandle* h, int) { OnCarEffectLoaded(n, h); });
        return;
    }
    if (eng::SceneObject* fx = carEffectObj_.Get()) {
        // Switching the object off and on again restarts the effect without a new instance.
        fx->SetActive(false);
        fx->SetActive(true);
    }
}

void HomeMap::OnCarEffectLoaded(const std::string& name, orn::IAssetHandle* h) {
    eng::SceneObject* tpl = Template(h);
    if (tpl == nullptr || name != carEffectName_) {
        // With the name cleared, the next request for this effect loads again instead of taking
        // the replay path above.
        carEffectName_.clear();
        return;
    }
    Keep(carEffectAsset_, h);
    Kill(carEffectObj_);
    eng::SceneObject* fx = eng::Instantiate(tpl);
    carEffectObj_ = fx;
    fx->transform()->SetParent(carPlatform_.Get(), true);
    fx->transform()->SetLocalPosition(eng::Vector3::zero());
}

void HomeMap::PlayEffect(const std::string& name, EffectPos pos) {
    eng::SceneObject* fx = effectGo_.Get();
    if (fx && fx->name() == name) {
        DoPlayEffect(name, pos);
        return;
    }
    // Name and position are captured by value because the answer may come long after this call has
    // returned.
    LoadEffect(name, [this, name, pos](bool ok) {
        if (ok) {
            DoPlayEffect(name, pos);
        } else {
            orn::Logger::LogError("Fail to play effect due to an error occured loading effect.");
        }
    });
}

// Empties the member before calling, so the callback may start another LoadEffect whose own
// callback then stays stored.
void HomeMap::ReportEffect(bool ok) {
    if (auto cb = std::exchange(effectLoadFinishCB_, nullptr)) cb(ok);
}

void HomeMap::LoadEffect(const std::string& name, BoolCallback cb) {
    // An older caller still waiting hears that its load did not come; so does one that caller started.
    while (effectLoadFinishCB_)
        ReportEffect(false);
    // Stored before the checks below, since ReportEffect delivers every result through this
    // member, including the immediate ones.
    effectLoadFinishCB_ = std::move(cb);
    if (name.empty()) {
        ReportEffect(false);
        return;
    }
    if (effectAssetRef_ && effectAssetRef_->Name() == name) {
        ReportEffect(true);
        return;
    }
    Load(name, [this](const std::string& n, orn::IAssetHandle* h, int err) { OnEffectLoaded(n, h, err); });
}

void HomeMap::OnEffectLoaded(const std::string& name, orn::IAssetHandle* h, int err) {
    eng::SceneObject* tpl = Template(h);
    if (err != 0 || tpl == nullptr) {
        orn::Logger::LogError("Fail to load effect.");
        ReportEffect(false);
        return;
    }
    Keep(effectAssetRef_, h);
    Kill(effectGo_);
    eng::SceneObject* fx = eng::Instantiate(tpl);
    effectGo_ = fx;
    // PlayEffect and DoPlayEffect recognise the loaded effect by its object name, so it must be
    // the requested name.
    fx->SetName(name);
    fx->transform()->SetLocalPosition(eng::Vector3::zero());
    // Loading alone shows nothing; the effect stays inactive until DoPlayEffect has placed it.
    fx->SetActive(false);
    ReportEffect(true);
}

void HomeMap::DoPlayEffect(const std::string& name, EffectPos pos) {
    eng::SceneObject* fx = effectGo_.Get();
    // Plays only if the effect now held is the one asked for.
    if (fx == nullptr || fx->name() != name) return;
    // Any position other than Tank or Avatar gives a null parent, so the effect hangs under
    // neither platform.
    eng::Transform* parent = pos == EffectPos::Tank     ? carPlatform_.Get()
                             : pos == EffectPos::Avatar ? avatarPlatform_.Get()
                                                        : nullptr;
    // Switched off before the move and on after it, so an effect that is already showing starts
    // over at its new place.
    fx->SetActive(false);
    fx->transform()->SetParent(parent, true);
    fx->transform()->SetLocalPosition(eng::Vector3::zero());
    fx->transform()->SetLocalScale(eng::Vector3::one());
    fx->SetActive(true);
}

// ---- chest ----

void HomeMap::UpdateChestModel(const std::string& name) {
    if (chestModelAssetRef_ && chestModelAssetRef_->Name() == name && chestModelGo_.Get()) {
        // The last show left it open: it starts over as a new one would, so its drop comes again.
        if (eng::Animator* a = chestAnimator_.Get(); a != nullptr && a->hasScript())
            a->Play(a->script()->defaultState);
        PlaceChest();
        return;
    }
    // Unlike the avatar, the old chest goes before the new one is loaded. Until the answer comes,
    // and after a failed load, there is no chest, and ChangeChestState does nothing because the
    // animator is null.
    Drop(chestModelAssetRef_);
    Kill(chestModelGo_);
    chestAnimator_ = nullptr;
    Load(name, [this](const std::string&, orn::IAssetHandle* h, int) { OnChestLoaded(h); });
}

void HomeMap::OnChestLoaded(orn::IAssetHandle* h) {
    eng::SceneObject* tpl = Template(h);
    if (tpl == nullptr) return;
    Keep(chestModelAssetRef_, h);
    // Needed although UpdateChestModel already cleared the slot: with two loads under way, the
    // earlier answer may have put a chest here.
    Kill(chestModelGo_);
    eng::SceneObject* chest = eng::Instantiate(tpl);
    chestModelGo_ = chest;
    chest->SetActive(false);
    const auto animators = chest->GetComponentsInChildren<eng::Animator>(true);
    // Keeps the chest's animators running even while the camera does not see them.
    for (eng::Animator* a : animators)
        a->cullingMode = eng::AnimatorCullingMode::AlwaysAnimate;
    chestAnimator_ = animators.empty() ? nullptr : animators.front();
    PlaceChest();
}

// Shared by a new chest and a reused one. The rotation is set in world space, so the chest faces
// the preset way however far the turntable has been turned.
void HomeMap::PlaceChest() {
    eng::SceneObject* chest = chestModelGo_.Get();
    eng::Transform* platform = carPlatform_.Get();
    if (chest == nullptr || platform == nullptr) return;
    chest->transform()->SetParent(platform, true);
    chest->transform()->SetRotation(presetCarRotation_);
    chest->transform()->SetLocalPosition(eng::Vector3::zero());
    chest->SetActive(true);
    // Records the turntable's local rotation as it is at this moment.
    if (eng::Transform* turn = carRotate_.Get()) origionPlatformLocalRotation_ = turn->localRotation();
}

void HomeMap::EnableChestModel(bool enable) {
    if (eng::SceneObject* chest = chestModelGo_.Get()) chest->SetActive(enable);
}

void HomeMap::ChangeChestState(ChestState state) {
    eng::Animator* a = chestAnimator_.Get();
    if (a == nullptr) return;
    const char* set = nullptr;
    switch (state) {
    case ChestState::Open:
        set = "open";
        break;
    case ChestState::Press:
        set = "press";
        break;
    case ChestState::DropDown:
        set = "drop_down";
        break;
    }
    if (set == nullptr) return;
    a->SetTrigger(set);
    // Clears the other two triggers so that one still pending from an earlier state cannot fire
    // after this one. For Press, "open" and "drop_down" are reset. The string_view compares the
    // text rather than the pointers.
    for (const char* t : {"open", "press", "drop_down"})
        if (std::string_view(t) != set) a->ResetTrigger(t);
    // Advances the animator by one frame's time now, so the new trigger is taken up within this
    // call rather than at its next regular update.
    a->Evaluate(eng::Time::deltaTime());
}

} // namespace skarn
