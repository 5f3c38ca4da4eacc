#include <string>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "game/placeholders/HomeState.h"
#include "game/placeholders/PlayerDetailFrameLogic.h"
#include "game/placeholders/PlayerProfileLogic.h"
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
    orn::CoroutineMgr::NextFrame([self] {
        orn::CoroutineMgr::NextFrame([self] {
            orn::GameMgr* gm = Gm();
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

void PlayerDetailFrameLogic::Open(const std::string& uid, bool changeSceneAtOnce) {
    orn::Logger::LogWarning("not available: PlayerDetailFrameLogic.Open({0}, {1})", uid,
                            changeSceneAtOnce ? "true" : "false");
}

void PlayerProfileLogic::Open(const std::string& uid, const std::string& aid, Result) {
    orn::Logger::LogWarning("not available: PlayerProfileLogic.Open({0}, {1})", uid, aid);
}

} // namespace skarn
