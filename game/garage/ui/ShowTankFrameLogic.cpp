/*
 * Runs the reveal screen for a newly gained tank or avatar. Open stores what to show in the logic,
 * reusing an existing frame or creating one. The model is shown when the transition in begins, or
 * straight from the setter if the frame is already Ready. The title comes later: for a tank when
 * the landing event of its animation arrives, for an avatar when its model has loaded. Both kinds
 * share the frame, and curType_ records which was asked for last.
 */
#include "game/garage/ui/ShowTankFrameLogic.h"

#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEvents.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/sound/GlobalSoundService.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "game/data/Tables.h"
#include "game/rooms/RoomSeams.h"
#include "game/ui/FrameOpenQueue.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {
namespace {

using FS = orn::GUIFrame::FrameState;

void OpenNew(std::shared_ptr<ShowTankFrameLogic> logic) {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    // Without a frame manager the new logic is simply released and nothing is shown.
    if (fm == nullptr) return;
    auto info = std::make_shared<orn::GUIFrameInfo>();
    info->ID = ShowTankFrameLogic::RES_ID;
    info->ClosedType = orn::GUIFrameClosedType::Destroy;
    info->Layer = fm->GetGUIFrameLayer(ShowTankFrameLogic::LAYER);
    info->Logic = std::move(logic);
    // The reveal follows an answer: while another screen holds the layer (home still coming in) it waits.
    frames::OpenWhenFree(info);
}

// Opens the existing frame again when it is hidden or only loaded; any other state is only updated.
void Reopen() {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    orn::GUIFrame* f = fm ? fm->GetFrame(ShowTankFrameLogic::RES_ID) : nullptr;
    // Opening leads to OnTransitionInBegin, which shows the data just stored. A Ready frame needs
    // no opening, since the setter has already shown the new data.
    if (f && (f->State() == FS::Hide || f->State() == FS::Loaded))
        frames::OpenWhenFree(ShowTankFrameLogic::RES_ID);
}

} // namespace

ShowTankFrameLogic* ShowTankFrameLogic::Existing() {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    orn::GUIFrame* f = fm ? fm->GetFrame(RES_ID) : nullptr;
    // Null also when the frame's logic is of another type; Open then goes on as if there were no
    // frame.
    return f ? dynamic_cast<ShowTankFrameLogic*>(f->Logic()) : nullptr;
}

void ShowTankFrameLogic::Open(const std::string& tankId, const std::string& skin, const std::string& paint) {
    if (ShowTankFrameLogic* logic = Existing()) {
        logic->SetTankData(tankId, skin, paint);
        Reopen();
        return;
    }
    auto logic = std::make_shared<ShowTankFrameLogic>();
    // Stored before the frame is opened, because OnTransitionInBegin reads these fields. The new
    // logic has no Ready frame yet, so this call shows nothing by itself.
    logic->SetTankData(tankId, skin, paint);
    OpenNew(std::move(logic));
}

// The argument count picks the kind: a single string reveals an avatar, three reveal a tank.
void ShowTankFrameLogic::Open(const std::string& avatarId) {
    if (ShowTankFrameLogic* logic = Existing()) {
        logic->SetAvatarData(avatarId);
        Reopen();
        return;
    }
    auto logic = std::make_shared<ShowTankFrameLogic>();
    logic->SetAvatarData(avatarId);
    OpenNew(std::move(logic));
}

bool ShowTankFrameLogic::IsReady() const {
    orn::GUIFrame* f = Owner();
    return f && f->State() == FS::Ready;
}

void ShowTankFrameLogic::SetTankData(const std::string& tankId, const std::string& skin,
                                     const std::string& paint) {
    curType_ = DisplayObjType::Tank;
    tankID_ = tankId;
    tankSkin_ = skin;
    tankPaint_ = paint;
    // In any other state the data just waits in the fields for OnTransitionInBegin.
    if (IsReady()) ShowNewTank();
}

void ShowTankFrameLogic::SetAvatarData(const std::string& avatarId) {
    avatarID_ = avatarId;
    curType_ = DisplayObjType::Avatar;
    if (IsReady()) ShowNewAvatar();
}

void ShowTankFrameLogic::OnRootLoaded(const std::string&, std::int32_t err) {
    orn::GUIFrame* f = Owner();
    eng::SceneObject* root = f ? f->Root() : nullptr;
    // After a failed load the part pointers stay empty; the methods that use them test for that.
    if (err != 0 || root == nullptr) return;
    share_ = ui::FindComp<eng::Button>(root, "btn_container/share");
    back_ = ui::FindComp<eng::Button>(root, "btn_container/back");
    titleContainer_ = ui::FindObj(root, "title_container");
    titleAnimator_ = ui::FindComp<eng::Animator>(root, "title_container");
    title_ = ui::FindComp<eng::Text>(root, "title_container/title");
    name_ = ui::FindComp<eng::Text>(root, "title_container/name_bg/tank_name");
    if (eng::Button* b = share_.Get()) b->sceneObject()->SetActive(false);
    // Kept off until ShowTitle, so the title does not appear ahead of the tank or avatar.
    if (eng::SceneObject* t = titleContainer_.Get()) t->SetActive(false);
    if (ITutorialTargets* tut = seams::TutorialTargets(); tut && back_.Get())
        tut->RegisterTarget(BACK_TARGET, back_.Get()->sceneObject());
    if (eng::Button* b = share_.Get())
        b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [] { orn::Logger::LogMsg("Share clicked"); }));
    if (eng::Button* b = back_.Get())
        b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this] { OnBack(); }));
    if (ITopBar* bar = seams::TopBar())
        bar->RegisterTopBarStyle(RES_ID, ITopBar::TopBarStyle::HideTopBar, "");
}

void ShowTankFrameLogic::OnTransitionInBegin() {
    // Made once and kept, since UnRegister needs the same listener object that was registered.
    if (!carLandedListener_)
        carLandedListener_ = std::make_shared<orn::AnimationEventListener>(this, "OnNewCarAnimLanded");
    // Registered before the tank is shown, so that its landing event cannot be missed.
    orn::AnimationEventDispatcher::Instance().Register(orn::AnimationEvents::TANK_BIRTH_LAND,
                                                       carLandedListener_);
    if (curType_ == DisplayObjType::Tank) {
        ShowNewTank();
    } else {
        ShowNewAvatar();
    }
}

void ShowTankFrameLogic::OnTransitionInEnd() {
    if (ITutorialTargets* tut = seams::TutorialTargets()) tut->Emit(TRANSITION_IN_END_EVENT);
}

void ShowTankFrameLogic::OnTransitionOutBegin() {
    if (carLandedListener_)
        orn::AnimationEventDispatcher::Instance().UnRegister(orn::AnimationEvents::TANK_BIRTH_LAND,
                                                             carLandedListener_);
}

void ShowTankFrameLogic::OnDestroy() {
    // Takes the landing listener off even if the frame is destroyed without a transition out.
    OnTransitionOutBegin();
    if (eng::Button* b = share_.Get()) b->onClick.RemoveAllListeners();
    if (eng::Button* b = back_.Get()) b->onClick.RemoveAllListeners();
}

void ShowTankFrameLogic::ShowNewTank() {
    IShowroomCar* car = seams::ShowroomCar();
    if (IShowroom* map = seams::Showroom()) map->EnableCarModel(false, false, false);
    if (car) {
        CarModelData data;
        // The model data gets just skin and paint here; tankID_ serves the title in
        // OnNewCarAnimLanded. Without a local user an empty avatar id is passed on.
        data.Skin = tankSkin_;
        data.Paint = tankPaint_;
        ILocalUser* user = seams::LocalUser();
        car->UpdateCarModel(data, user ? user->LocalAvatarID() : std::string(), NEW_CAR_EFFECT, true);
    }
    // Played even when there is no showroom car. The title is not set here, because it waits for
    // the landing.
    orn::GlobalSoundService::PlaySound(SOUND, orn::PlayMode::PlayAdditively);
}

void ShowTankFrameLogic::OnNewCarAnimLanded(std::any) {
    // SetAvatarData may have switched the kind while the tank was still dropping; its late landing
    // must not put a car title over the avatar.
    if (curType_ != DisplayObjType::Tank) return;
    tank::Ptr row = tankID_.empty() ? nullptr : tank::GetById(tankID_);
    // With no table row for the tank, its raw id is shown as the name.
    ShowTitle("ID_COMMON_GET_NEW_CAR_TITLE", row ? row->title : tankID_);
}

void ShowTankFrameLogic::ShowTitle(const std::string& titleId, const std::string& name) {
    // Switched on first, since OnRootLoaded and OnBack leave the container off.
    if (eng::SceneObject* t = titleContainer_.Get()) t->SetActive(true);
    if (eng::Text* t = title_.Get()) t->SetText(seams::LocString(titleId));
    if (eng::Animator* a = titleAnimator_.Get()) a->Evaluate(0.0f);
    if (eng::Text* t = name_.Get()) t->SetText(name);
}

void ShowTankFrameLogic::ShowNewAvatar() {
    IShowroom* map = seams::Showroom();
    if (map == nullptr) return;
    // Copied because avatarID_ can change before the load answers; the log line and the title then
    // still name the avatar that was requested.
    const std::string id = avatarID_;
    map->UpdateAvatarModel(id, orn::SafeAction::Wrap<bool>(this, [this, id](bool ok) {
                               if (!ok) {
                                   orn::Logger::LogError("fail to load avatar:{0}", id);
                                   // A failed load closes the frame, so the player is not left on
                                   // a reveal with no avatar.
                                   CloseSelf();
                                   return;
                               }
                               orn::GlobalSoundService::PlaySound(SOUND, orn::PlayMode::PlayAdditively);
                               // Looked up again instead of capturing map, as the showroom may
                               // have gone while the model was loading.
                               IShowroom* m = seams::Showroom();
                               if (m) m->PlayAvatarAnim(IShowroom::AvatarAnim::Select_Roles);
                               avatar::Ptr row = avatar::GetById(id);
                               ShowTitle("ID_COMMON_GET_NEW_AVATAR_TITLE", row ? row->title : id);
                               if (m) m->PlayEffect(NEW_CAR_EFFECT, IShowroom::EffectPos::Avatar);
                           }));
}

void ShowTankFrameLogic::OnBack() {
    // Hidden at once, before the frame closes; the next ShowTitle switches it back on.
    if (eng::SceneObject* t = titleContainer_.Get()) t->SetActive(false);
    CloseSelf();
}

void ShowTankFrameLogic::CloseSelf() {
    // Shared by the back button and the failed avatar load; without a frame manager it does
    // nothing.
    if (orn::GUIFrameMgr* fm = seams::FrameMgr()) fm->Close(RES_ID, nullptr, true);
}

} // namespace skarn
