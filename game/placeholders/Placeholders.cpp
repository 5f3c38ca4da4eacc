/*
 * Drives the delayed switch to the home state and answers the profile and country screen calls
 * with a warning. EnterHome counts the call at once, waits two frames through nested callbacks,
 * activates the state and only then asks the tutorial bridge about the avatar step. The Open and
 * Run functions leave their arguments unchanged.
 */
#include <string>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "game/placeholders/HomeState.h"
#include "game/placeholders/ProfileFrames.h"
#include "game/placeholders/SelectCountryController.h"
#include "game/ui/LoadingFrameLogic.h"
#include "game/ui/UiSeams.h"

namespace skarn {
namespace {

orn::GameMgr* Gm() {
    orn::App* app = orn::App::Instance();
    return app ? app->GetGameMgr() : nullptr;
}

} // namespace

void HomeState::EnterHome() {
    ++enterHomeCalls_;
    orn::Logger::LogMsg("enter home");
    // Nothing to preload yet: the preload succeeds at once and the state comes two frames later.
    eng::Weak<const eng::Tracked> self(this);
    // Each nested NextFrame adds one frame of delay. The weak handle is copied into both callbacks
    // because the state may be gone before the second one runs.
    orn::CoroutineMgr::NextFrame([self] {
        orn::CoroutineMgr::NextFrame([self] {
            orn::GameMgr* gm = Gm();
            // One check here is enough, since the outer callback touches neither the state nor the
            // game manager.
            if (self.Get() == nullptr || gm == nullptr) return;
            gm->SetActiveState("HomeState");
            // A new player chooses an avatar first.
            ITutorialBridge* tutorial = seams::TutorialBridge();
            if (tutorial != nullptr && !tutorial->IsTutorialFinished("fte_avatar"))
                tutorial->ChooseAvatarForNewUser();
        });
    });
}

} // namespace skarn

namespace skarn {

void ChangeNameFrameLogic::Open() {
    orn::Logger::LogWarning("not available: ChangeNameFrameLogic.Open");
}

void UserLikesDetailPopupLogic::Open(const google::protobuf::RepeatedPtrField<proto::LikeInfo>& lovers) {
    orn::Logger::LogWarning("not available: UserLikesDetailPopupLogic.Open({0})", lovers.size());
}

void LikeFlow::Run(proto::UserProfile& profile) {
    orn::Logger::LogWarning("not available: LikeFlow.Run({0})", profile.uid());
}

void SelectCountryController::Open() {
    orn::Logger::LogWarning("not available: SelectCountryController.Open");
}

} // namespace skarn
