/*
 * Looks up the BATTLE_MULTI player in the running game's sound manager; null without an
 * application, a game manager or a player of type MultiSoundPlayer.
 */
#include "framework/core/SoundPlayerHelper.h"

#include "framework/core/App.h"
#include "framework/core/GameMgr.h"
#include "framework/core/MultiSoundPlayer.h"
#include "framework/core/SoundMgr.h"

namespace orn {

MultiSoundPlayer* SoundPlayerHelper::GetBattleSoundPlayer() {
    App* app = App::Instance();
    if (app == nullptr || app->GetGameMgr() == nullptr) return nullptr;
    return dynamic_cast<MultiSoundPlayer*>(app->GetGameMgr()->SoundMgr().GetSoundPlayer(BATTLE_MULTI));
}

} // namespace orn
