/*
 * Looks the battle player up afresh on each call, going from application to game manager to sound
 * manager, and gives null if a step fails.
 */
#include "framework/core/sound/SoundPlayerHelper.h"

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/sound/MultiSoundPlayer.h"
#include "framework/core/sound/SoundMgr.h"

namespace orn {

MultiSoundPlayer* SoundPlayerHelper::GetBattleSoundPlayer() {
    App* app = App::Instance();
    if (app == nullptr || app->GetGameMgr() == nullptr) return nullptr;
    return dynamic_cast<MultiSoundPlayer*>(app->GetGameMgr()->SoundMgr().GetSoundPlayer(BATTLE_MULTI));
}

} // namespace orn
