/*
 * Shows two avatar models on a turntable in the scene and lets the player turn between them and
 * confirm one. The root load fills the id list, finds the buttons and the stands, and the
 * transition in asks for the models; each answer places one model and records its animator. An
 * arrow press changes the chosen index at once and only prepares the turn, which Update then plays
 * out frame by frame. The index links ids, stands and load answers, so their order has to agree.
 */
#include "game/tutorial/ui/TutorialChooseAvatarFrameLogic.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "framework/core/app/SafeAction.h"
#include "framework/core/assets/AssetSource.h"
#include "framework/core/log/Logger.h"
#include "framework/core/sound/MusicMgr.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/ui/widget/OrnButtons.h"
#include "game/data/Tables.h"
#include "game/data/params/AvatarPrefaParam.h"
#include "game/rooms/RoomSeams.h"
#include "game/tutorial/TutorialController.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiFind.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/time/Time.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {
namespace {

// The `standing` model of an avatar row, "" without the row or the entry.
std::string StandingModel(const std::string& avatarId) {
    // An empty result makes PrepareAvatarModel log an error and skip this avatar, which then has
    // no animator, so AllAnimatorsKnown stays false.
    avatar::Ptr row = avatar::GetById(avatarId);
    if (!row) return {};
    const std::optional<AvatarPrefaParam> p = ParseAvatarPrefaParam(row->prefab);
    return p && p->standing ? *p->standing : std::string();
}

} // namespace

// The list holds weak references, so a model that was destroyed, for instance for want of a stand,
// is left out and the result can be shorter than the number of loads.
std::vector<eng::SceneObject*> TutorialChooseAvatarFrameLogic::AvatarModels() const {
    std::vector<eng::SceneObject*> out;
    for (const auto& m : avatarModelList_)
        if (eng::SceneObject* so = m.Get()) out.push_back(so);
    return out;
}

// Null covers three cases: the model has not arrived, it came without an animator, or the animator
// has since been destroyed.
eng::Animator* TutorialChooseAvatarFrameLogic::AnimatorOf(const std::string& avatarId) const {
    auto it = avatarAnimatorDict_.find(avatarId);
    return it == avatarAnimatorDict_.end() ? nullptr : it->second.Get();
}

void TutorialChooseAvatarFrameLogic::OnRootLoaded(const std::string&, std::int32_t err) {
    orn::GUIFrame* f = Owner();
    eng::SceneObject* root = f ? f->Root() : nullptr;
    // A failed load leaves the id list empty, which the other methods treat as nothing to load,
    // turn or confirm.
    if (err != 0 || root == nullptr) return;
    InitData();
    if (ITopBar* bar = seams::TopBar())
        bar->RegisterTopBarStyle(TOP_BAR_STYLE_ID, ITopBar::TopBarStyle::HideTopBar, "");
    CacheReferences(root);
    RegisterHandlers();
    if (IShowroom* map = seams::Showroom())
        map->ChangeCameraFocusPos(IShowroom::CamFocusPos::Avatar, true, nullptr);
}

void TutorialChooseAvatarFrameLogic::InitData() {
    // The order must match the stands in CacheReferences: index 0 goes to "front" and index 1 to
    // "back". Index 0 is also the first choice, so the front avatar is the one facing at the
    // start.
    avatarsToChoose_ = {AVATAR_BOY, AVATAR_GIRL};
    curAvatarIndex_ = 0;
}

void TutorialChooseAvatarFrameLogic::CacheReferences(eng::SceneObject* root) {
    leftBtn_ = ui::FindComp<orn::OrnButton>(root, "left_btn");
    rightBtn_ = ui::FindComp<orn::OrnButton>(root, "right_btn");
    okBtn_ = ui::FindComp<eng::Button>(root, "ok_btn");
    // The turntable belongs to the scene and not to this frame's root, so it is looked up by its
    // scene path. The buttons are cached before this, so they still work when the lookup fails.
    eng::SceneObject* scene = eng::SceneObject::Find("/root");
    if (scene == nullptr) {
        orn::Logger::LogWarning("no /root for the avatar turntable");
        return;
    }
    avatarPlatform_ = scene->transform()->Find("002_taizi_top");
    avatarPlatformList_.clear();
    // An entry is added even when a stand is not found, so that the positions in this list keep
    // matching the avatar indexes.
    for (const char* stand : {"002_taizi_top/front", "002_taizi_top/back"})
        avatarPlatformList_.emplace_back(scene->transform()->Find(stand));
}

void TutorialChooseAvatarFrameLogic::RegisterHandlers() {
    if (eng::Button* b = leftBtn_.Get())
        b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this] { OnLeftBtnClicked(); }));
    if (eng::Button* b = rightBtn_.Get())
        b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this] { OnRightBtnClicked(); }));
    if (eng::Button* b = okBtn_.Get())
        b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this] { OnOkBtnClicked(); }));
}

void TutorialChooseAvatarFrameLogic::OnTransitionInBegin() {
    // Taken before a turn can change it; OnTransitionOutEnd puts the table back to this rotation.
    if (eng::Transform* t = avatarPlatform_.Get()) avatarPlatformOriginLocalRotation_ = t->localRotation();
    PrepareAvatarModel();
    if (orn::GameMgr* gm = seams::Gm()) gm->MusicMgr().Play(MUSIC, MUSIC_VOLUME, true);
}

void TutorialChooseAvatarFrameLogic::PrepareAvatarModel() {
    // A second showing keeps the models of the first: loading again would stack a second pair on the stands.
    if (!modelsRequested_) {
        // Set once and not reset, so a model that failed to load is not asked for again by a later
        // showing.
        modelsRequested_ = true;
        avatarAnimatorDict_.clear();
        orn::IAssetSource& source = orn::IAssetSource::Current();
        for (std::size_t i = 0; i < avatarsToChoose_.size(); ++i) {
            const std::string model = StandingModel(avatarsToChoose_[i]);
            if (model.empty()) {
                orn::Logger::LogError("fail to load Avatar.");
                continue;
            }
            const auto index = static_cast<std::int32_t>(i);
            // The answer may come after this logic is gone, so the weak reference is tested before
            // anything reached through the captured pointer is used. The index travels by value
            // because the loop has moved on by then.
            source.GetAssetAsync(model, [self = eng::Weak<const eng::Tracked>(this), this,
                                         index](const std::string&, orn::IAssetHandle* h, int e) {
                // Not kept when the frame is gone: the source takes the handle back at once.
                if (self.Get() != nullptr) OnAvatarLoaded(index, h, e);
            });
        }
    }
    // Stands outside the guard above, so it runs on a repeated showing too.
    if (IShowroom* map = seams::Showroom()) map->EnableAvatarModel(false);
}

void TutorialChooseAvatarFrameLogic::OnAvatarLoaded(std::int32_t index, orn::IAssetHandle* handle,
                                                    std::int32_t err) {
    // OnDestroy has already emptied the handle list, so a reference taken after it would have no
    // matching Release.
    if (destroyed_) return;
    auto* tpl = handle != nullptr ? dynamic_cast<eng::SceneObject*>(handle->Asset()) : nullptr;
    if (err != 0 || tpl == nullptr) {
        orn::Logger::LogError("fail to load Avatar.");
        return;
    }
    // Paired with the Release in OnDestroy.
    handle->AddRef();
    avatarAssetRefList_.push_back(handle);
    eng::SceneObject* instance = eng::Instantiate(tpl);
    // Recorded before placing, so OnDestroy finds every instance that still exists. If placing
    // destroys this one, the weak entry simply reads as null.
    avatarModelList_.emplace_back(instance);
    // Kept inactive until it sits on its stand, so it does not show at its spawn position.
    instance->SetActive(false);
    if (!PlaceAvatarOnStage(instance, index)) return;
    const std::string& id = avatarsToChoose_[static_cast<std::size_t>(index)];
    avatarAnimatorDict_[id] = instance->GetComponentInChildren<eng::Animator>(true);
    // Only the avatar facing the player plays its entrance now; the other one plays it when a turn
    // brings it round.
    if (index != curAvatarIndex_) return;
    // Two frame ends later: the model's first frame has been drawn by then.
    orn::CoroutineMgr::EndOfFrame(orn::SafeAction::Wrap<>(this, [this] {
        orn::CoroutineMgr::EndOfFrame(orn::SafeAction::Wrap<>(this, [this] {
            if (!destroyed_) PlaySelectRoles();
        }));
    }));
}

bool TutorialChooseAvatarFrameLogic::PlaceAvatarOnStage(eng::SceneObject* instance, std::int32_t index) {
    // An index out of range, a stand that was not found and a stand destroyed since all end up as
    // null here.
    eng::Transform* stand = index >= 0 && static_cast<std::size_t>(index) < avatarPlatformList_.size()
                                ? avatarPlatformList_[static_cast<std::size_t>(index)].Get()
                                : nullptr;
    if (stand == nullptr) {
        orn::Logger::LogWarning("no stand for avatar:{0}", index);
        eng::Destroy(instance);
        return false;
    }
    eng::Transform* t = instance->transform();
    // The local pose is reset after the parent is set, so the model takes the stand's position and
    // rotation whatever pose its asset was saved with.
    t->SetParent(stand, false);
    t->SetLocalRotation(eng::Quaternion::identity());
    t->SetLocalPosition({0.0f, 0.0f, 0.0f});
    t->SetLocalScale({1.0f, 1.0f, 1.0f});
    instance->SetActive(true);
    return true;
}

void TutorialChooseAvatarFrameLogic::PlaySelectRoles() {
    if (curAvatarIndex_ < 0 || static_cast<std::size_t>(curAvatarIndex_) >= avatarsToChoose_.size()) return;
    if (eng::Animator* a = AnimatorOf(avatarsToChoose_[static_cast<std::size_t>(curAvatarIndex_)]))
        a->SetTrigger(SELECT_ROLES);
}

void TutorialChooseAvatarFrameLogic::OnLeftBtnClicked() {
    if (rotateStarted_ || avatarsToChoose_.empty()) return;
    const auto n = static_cast<std::int32_t>(avatarsToChoose_.size());
    // The index wraps below zero: with two avatars, 0 gives -1 and so becomes 1, while 1 becomes
    // 0. With two entries both arrows therefore reach the same avatar, and only the sign of the
    // turn differs.
    curAvatarIndex_ = curAvatarIndex_ - 1 < 0 ? n - 1 : curAvatarIndex_ - 1;
    StartTurn(-180.0f);
}

void TutorialChooseAvatarFrameLogic::OnRightBtnClicked() {
    if (rotateStarted_ || avatarsToChoose_.empty()) return;
    const auto n = static_cast<std::int32_t>(avatarsToChoose_.size());
    // Wraps at the end: with two avatars, 1 + 1 = 2 is not below 2, so the index returns to 0.
    curAvatarIndex_ = curAvatarIndex_ + 1 >= n ? 0 : curAvatarIndex_ + 1;
    StartTurn(180.0f);
}

// Finds the end rotation by turning the table, reading the result and turning it back, all within
// one call, so nothing moves on screen until OnAvatarUpdate interpolates between the two.
void TutorialChooseAvatarFrameLogic::StartTurn(float degrees) {
    eng::Transform* t = avatarPlatform_.Get();
    if (t == nullptr) return;
    rotateStarted_ = true;
    timePassed_ = 0.0f;
    originQuaternion_ = t->localRotation();
    t->Rotate(eng::Vector3::up(), degrees, eng::Space::Self);
    targetQuaternion_ = t->localRotation();
    t->SetLocalRotation(originQuaternion_);
}

bool TutorialChooseAvatarFrameLogic::AllAnimatorsKnown() const {
    // This is true for an empty list, which is why OnAvatarUpdate tests for emptiness separately.
    return std::all_of(avatarsToChoose_.begin(), avatarsToChoose_.end(),
                       [this](const std::string& id) { return AnimatorOf(id) != nullptr; });
}

void TutorialChooseAvatarFrameLogic::Update() {
    OnAvatarUpdate();
}

void TutorialChooseAvatarFrameLogic::OnAvatarUpdate() {
    // A turn begun before both animators are in stays pending: no time is counted, so it plays in
    // full once they arrive.
    if (!rotateStarted_ || avatarsToChoose_.empty() || !AllAnimatorsKnown()) return;
    eng::Transform* t = avatarPlatform_.Get();
    if (t == nullptr) {
        // With the table gone the turn is dropped, since leaving the flag set would block both
        // arrows.
        rotateStarted_ = false;
        return;
    }
    timePassed_ += eng::Time::deltaTime();
    // Clamping makes the last step land exactly on the target: 0.19 s plus a frame of 0.03 s gives
    // 0.22, cut to 0.2, so the ratio below is 1. At 0.05 s the ratio is 0.25.
    if (timePassed_ > AVATAR_ROTATE_TIME) {
        timePassed_ = AVATAR_ROTATE_TIME;
        rotateStarted_ = false;
        PlaySelectRoles();
    }
    t->SetLocalRotation(
        eng::Quaternion::Slerp(originQuaternion_, targetQuaternion_, timePassed_ / AVATAR_ROTATE_TIME));
}

void TutorialChooseAvatarFrameLogic::OnOkBtnClicked() {
    // The index already names the new avatar when a turn starts, so OK pressed during a turn
    // confirms the one being turned into view.
    if (curAvatarIndex_ < 0 || static_cast<std::size_t>(curAvatarIndex_) >= avatarsToChoose_.size()) return;
    auto* ctl = seams::FirstController<TutorialController>();
    if (ctl == nullptr) {
        orn::Logger::LogWarning("no TutorialController for the avatar choice");
        return;
    }
    ctl->ChooseAvatar(avatarsToChoose_[static_cast<std::size_t>(curAvatarIndex_)]);
    ctl->RecordStep(TutorialController::FirstStepName);
}

void TutorialChooseAvatarFrameLogic::OnTransitionOutEnd() {
    // The table outlives the showing, so without this a turned table would stay turned.
    if (eng::Transform* t = avatarPlatform_.Get()) t->SetLocalRotation(avatarPlatformOriginLocalRotation_);
}

void TutorialChooseAvatarFrameLogic::OnDestroy() {
    // Set first, so that load answers and delayed animation starts arriving from now on do
    // nothing.
    destroyed_ = true;
    // The casts give the differently typed buttons one common type, which the braced list needs.
    for (auto* b : {static_cast<eng::Button*>(leftBtn_.Get()), static_cast<eng::Button*>(rightBtn_.Get()),
                    okBtn_.Get()})
        if (b != nullptr) b->onClick.RemoveAllListeners();
    // Swapping the list out before the loop leaves the member empty, so a second call cannot
    // release a handle twice.
    for (orn::IAssetHandle* h : std::exchange(avatarAssetRefList_, {}))
        h->Release();
    for (auto& m : std::exchange(avatarModelList_, {}))
        if (eng::SceneObject* so = m.Get()) eng::Destroy(so);
    avatarAnimatorDict_.clear();
}

} // namespace skarn
