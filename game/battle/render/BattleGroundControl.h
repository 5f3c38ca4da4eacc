#pragma once
// The ground's texture control: SetTilling sets the texture scale "_diff" of its renderer's own material to
// (dir.x * tiling.x / Tilling, dir.y * tiling.y / Tilling); a Tilling <= 0 keeps the material's scale.
// - Prefab trees name it "BattleGroundControl" with an optional int field "Tilling", and "CrackEffect".
// - Main thread only.
#include <cstdint>

#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Component.h"

namespace skarn {

class BattleGroundControl : public eng::Component {
public:
    static constexpr const char* DIFF = "_diff";
    std::int32_t Tilling = 1;
    void SetTilling(eng::Vector2 tiling, eng::Vector2 dir);

    // What the last SetTilling received and worked out.
    eng::Vector2 LastTiling{};
    eng::Vector2 LastDir{};
    eng::Vector2 DiffScale{};
    int SetTillingCount = 0;
};

// Lifts its object just above the ground plane whenever it is enabled.
class CrackEffect : public eng::Behaviour {
public:
    void OnEnable() override;
};

// Registers the battle's render components with the prefab reader; repeated calls change nothing.
void RegisterBattleRenderComponents();

} // namespace skarn
