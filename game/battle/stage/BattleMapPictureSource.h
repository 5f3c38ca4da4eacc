#pragma once
// Fills a top-down picture record from the running match: the map size and elements from the battle model
// (a destructible barrier only while its hit points are above 0), the turf tiles the paint mesh shows,
// tanks, ball, gems, skill actors and summons from the scene's actors, the local guide's aim and the main
// camera's view on the ground.
// - Camps are seen from the local player's camp; an actor in no camp counts as the other camp's.
// - A turf tile waiting for its paint effect is left out until it reaches the mesh.
// - Main thread only; reads the running application's game manager and changes nothing.
#include "game/battle/render/BattleMapPicture.h"

namespace skarn {

class BattleGroundPaint;

class BattleMapPictureSource {
public:
    // The match as it stands; the tiles come from the battle stage's tile model when there is one.
    static BattleMapPictureScene Capture();
    // The same with the given tile model (null: no tiles).
    static BattleMapPictureScene Capture(const BattleGroundPaint* paint);
};

} // namespace skarn
