#pragma once
// The ground's texture control: SetTilling records the tiling and direction it was given and the texture
// scale "_diff" = (dir.x * tiling.x / Tilling, dir.y * tiling.y / Tilling). Drawing comes with the renderer.
// - Prefab trees name it "BattleGroundControl" with an optional int field "Tilling". Main thread only.
#include <cstdint>

#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Component.h"

namespace skarn {

class BattleGroundControl : public eng::Component {
public:
    std::int32_t Tilling = 1;
    void SetTilling(eng::Vector2 tiling, eng::Vector2 dir);

    // What the last SetTilling received and worked out.
    eng::Vector2 LastTiling{};
    eng::Vector2 LastDir{};
    eng::Vector2 DiffScale{};
    int SetTillingCount = 0;
};

// Registers the battle's render components with the prefab reader; repeated calls change nothing.
void RegisterBattleRenderComponents();

} // namespace skarn
