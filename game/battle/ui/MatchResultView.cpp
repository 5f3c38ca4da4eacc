/*
 * Loads, opens and closes the two match result frames and links the result screen with the active
 * MatchResultState. Once the screen's results are ready, OnMatchResultReady shows the loading
 * status and has the state preload home; the answer arrives in OnNextStateReady, which removes the
 * status and fades the buttons in at the end of the frame. The frames are looked up by id each
 * time and no pointer to them is kept.
 */
#include "game/battle/ui/MatchResultView.h"

#include <memory>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "game/battle/ui/MatchResultDialogFrameLogic.h"
#include "game/battle/ui/MatchResultFrameLogic.h"
#include "game/battle/ui/MatchResultState.h"
#include "game/rooms/RoomSeams.h"
#include "game/social/user/UserModel.h"
#include "game/ui/FrameClose.h"
#include "game/ui/UiSeams.h"

namespace skarn {
namespace {

orn::GameMgr* Gm() {
    orn::App* app = orn::App::Instance();
    return app ? app->GetGameMgr() : nullptr;
}

orn::GUIFrameInfoPtr Descriptor(orn::GUIFrameMgr& fm, const char* id) {
    // Compares the text, so any pointer to the same id works. An id other than the dialog's gets
    // the result screen's logic and layer.
    const bool dialog = std::string_view(id) == MatchResultView::DIALOG_FRAME;
    auto info = std::make_shared<orn::GUIFrameInfo>();
    info->ID = id;
    info->Layer = fm.GetGUIFrameLayer(dialog ? "ui_dialog" : "ui_panel");
    if (dialog) {
        info->Logic = std::make_shared<MatchResultDialogFrameLogic>();
    } else {
        info->Logic = std::make_shared<MatchResultFrameLogic>();
    }
    // Closing destroys the frame, so showing it again takes a fresh descriptor and load.
    info->ClosedType = orn::GUIFrameClosedType::Destroy;
    info->Persistent = true;
    return info;
}

// Null without a frame manager, without the frame, or when the frame's logic is of another type.
MatchResultFrameLogic* Screen() {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    orn::GUIFrame* f = fm ? fm->GetFrame(MatchResultView::RESULT_FRAME) : nullptr;
    return f ? dynamic_cast<MatchResultFrameLogic*>(f->Logic()) : nullptr;
}

} // namespace

MatchResultView::~MatchResultView() {
    orn::CoroutineMgr::ClearTimeout(fadeJob_);
}

void MatchResultView::OnDestroy() {
    CloseFrames();
}

void MatchResultView::LoadFrames(bool open) {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (fm == nullptr) return;
    for (const char* id : FRAME_ID_LIST) {
        orn::GUIFrameInfoPtr info = Descriptor(*fm, id);
        // Compares pointers, not text; this holds because FRAME_ID_LIST contains the RESULT_FRAME
        // pointer itself. The dialog is only loaded, even when open is true.
        if (open && id == RESULT_FRAME) {
            fm->Open(info);
        } else {
            fm->Load(info);
        }
    }
}

orn::GUIFrameInfoPtr MatchResultView::DialogFrameInfo() {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    return fm != nullptr ? Descriptor(*fm, DIALOG_FRAME) : nullptr;
}

void MatchResultView::OpenMatchResultFrame() {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (fm == nullptr) return;
    // Normally the frame is there from the preload and is only opened; otherwise both frames are
    // loaded now and the screen opens from that.
    if (fm->GetFrame(RESULT_FRAME) != nullptr) {
        fm->Open(RESULT_FRAME);
    } else {
        LoadFrames(true);
    }
}

void MatchResultView::CloseFrames() {
    // The chest dialog is loaded with the screen and shown only when the chest slots are full.
    for (const char* id : FRAME_ID_LIST)
        frames::CloseIfShown(id);
}

void MatchResultView::OnMatchResultReady() {
    MatchResultFrameLogic* screen = Screen();
    if (screen == nullptr) return;
    // Has to come before the preload: without a home state, PreloadHomeState calls
    // OnNextStateReady before it returns, and setting the status afterwards would leave it on.
    screen->SetLoadingStatus(true);
    orn::GameMgr* gm = Gm();
    if (gm == nullptr) return;
    if (auto* state = dynamic_cast<MatchResultState*>(&gm->GetActiveState())) state->PreloadHomeState();
}

void MatchResultView::OnNextStateReady() {
    MatchResultFrameLogic* screen = Screen();
    if (screen == nullptr) return;
    screen->SetLoadingStatus(false);
    // Drops a fade still waiting from an earlier call, so that the buttons are faded in once.
    orn::CoroutineMgr::ClearTimeout(fadeJob_);
    // The screen may be gone by the end of the frame: look it up again then.
    fadeJob_ = orn::CoroutineMgr::EndOfFrame(orn::SafeAction::Wrap<>(this, [] {
        if (MatchResultFrameLogic* s = Screen()) s->FadeInButtons();
    }));
}

void MatchResultView::MakeCameraFocusOnAvatar() {
    IShowroom* map = homeMap();
    if (map == nullptr) return;
    map->ChangeCameraFocusPos(IShowroom::CamFocusPos::AvatarLeft, true, nullptr);
    UserModel* user = userModel();
    // Without a user or an avatar id, the showroom is given an empty id.
    map->UpdateAvatarModel(user && user->AvatarID() ? *user->AvatarID() : std::string(), nullptr);
}

IShowroom* MatchResultView::homeMap() const {
    return seams::Showroom();
}

UserModel* MatchResultView::userModel() const {
    orn::GameMgr* gm = Gm();
    return gm ? gm->GetModel<UserModel>() : nullptr;
}

} // namespace skarn
