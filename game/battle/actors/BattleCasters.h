#pragma once
// Installs what the caster records ask of the tanks and summons (BattleCasterSeams): the player component
// with its records of a skill, and a summon's component with its tank. The composition root calls it at
// set-up, before the first match; calling it again changes nothing.
namespace skarn {

void InstallBattleCasters();

} // namespace skarn
