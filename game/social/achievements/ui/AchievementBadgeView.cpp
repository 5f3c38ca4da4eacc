#include "game/social/achievements/ui/AchievementBadgeView.h"

#include <memory>

#include "framework/core/app/SafeAction.h"
#include "framework/core/sound/GlobalSoundService.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "game/social/achievements/AchievementController.h"
#include "game/social/achievements/ui/AchievementBadgePopupLogic.h"
#include "game/ui/FrameOpenQueue.h"

namespace skarn {

void AchievementBadgeView::OpenBadgePopup(const std::string& icon, const std::string& title) {
    orn::GUIMgr* gui = orn::GUIMgr::Instance();
    if (gui == nullptr) return;
    auto logic = std::make_shared<AchievementBadgePopupLogic>();
    auto info = std::make_shared<orn::GUIFrameInfo>();
    info->ID = AchievementBadgePopupLogic::RES_ID;
    info->Layer = gui->GUIFrameMgr().GetGUIFrameLayer(AchievementBadgePopupLogic::LAYER);
    info->Logic = logic;
    info->ClosedType = orn::GUIFrameClosedType::Destroy;
    info->BackwardForbidden = true;
    eng::Weak<const eng::Tracked> weak(logic.get());
    // A claim may yield several badges: each popup waits for the one before it.
    frames::OpenWhenFree(info, [logic = logic.get(), weak, icon, title] {
        if (weak.Get() == nullptr) return;
        logic->SetData(icon, title);
        // The timer closes this popup only while it lives: a popup tapped away, or another one by then,
        // is left alone.
        orn::CoroutineMgr::SetTimeout(
            orn::SafeAction::Wrap(logic, [] { AchievementBadgePopupLogic::Close(); }),
            AchievementController::BADGE_POPUP_MS);
        orn::GlobalSoundService::PlaySound(AchievementController::BADGE_SOUND, orn::PlayMode::PlayAdditively);
    });
}

} // namespace skarn
