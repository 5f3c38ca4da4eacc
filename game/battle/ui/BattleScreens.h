#pragma once
// Installs what the match flow asks of the battle's screens (BattleScreenSeams): the HUD view's maker. The
// composition root calls it at set-up, before the first match; calling it again changes nothing.
namespace skarn {

void InstallBattleScreens();

} // namespace skarn
