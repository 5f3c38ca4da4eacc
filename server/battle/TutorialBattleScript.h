#pragma once
// The battle world's "tutorial" script: the first-time match on the battle kit's "map_tut".
// - Line-up: the local player (actor 1, camp A, alone) and the bots 4, 5, 6 of camp B (camp indices 0, 1, 2),
//   which start dead: no update names them before their spawn.
// - The match starts on the client's 10222 (10203 at T0), then one 11133 every 0.1 s: the local tank moves by
//   its last 11000 direction until an 11002; 10400 i spawns bot i (the next update's TankSpawnIndex is
//   i + 1); 10404 1 drives bot 1 onto the grass tile (5, 3) over 1 s.
// - Bot 0 dies at the first main-weapon cast (11042 of skill 11) after its spawn, bot 1 at the first main
//   cast once it stands in the grass, bot 2 at the first special-weapon cast (skill 12) after its spawn
//   (TankDeadIndex n + 1). The match ends 2 s after bot 2 dies.
// - Its match id is "m-tutorial". Runs on the world's script thread.
#include <memory>

#include "server/battle/BattleScripts.h"

namespace skarn::test {

std::unique_ptr<BattleScript> MakeTutorialBattleScript();

} // namespace skarn::test
