#pragma once
// Lookups of the game's players in the running application's sound manager.
// - Main thread only. Null without a running application or when the player is of another class.
namespace orn {

class MultiSoundPlayer;

class SoundPlayerHelper {
public:
    static constexpr const char* BATTLE_MULTI = "BATTLE_MULTI";
    static MultiSoundPlayer* GetBattleSoundPlayer();
};

} // namespace orn
