#pragma once
// The turf paint mesh: Data holds the cell size and cell counts; RefreshMesh rebuilds from it (counted
// here; drawing comes with the renderer).
// - Prefab trees name it "OrnGroundPaintMesh" (optional fields "Grid", "X", "Y"). Main thread only.
#include <cstdint>

#include "platform/engine/scene/Component.h"

namespace skarn {

struct OrnGroundPaintMeshData {
    float Grid = 0.5f;
    std::int32_t X = 0;
    std::int32_t Y = 0;
};

class OrnGroundPaintMesh : public eng::Component {
public:
    OrnGroundPaintMeshData Data;
    void RefreshMesh() { ++RefreshCount; }
    int RefreshCount = 0;
};

} // namespace skarn
