#pragma once
// The turf paint mesh: one grid of square tiles (four vertices each, stored row by row) laid on the ground
// object; per-tile vertex alpha shows who holds a tile (0 the local camp, 255 any other).
// - Prefab trees name it "OrnGroundPaintMesh" (optional fields "Grid", "X", "Y"). It needs a mesh filter on
//   its object and adds one when there is none.
// - Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/anim/AnimationCurve.h"
#include "platform/engine/math/Color.h"
#include "platform/engine/scene/Component.h"

namespace eng {
class Mesh;
}

namespace skarn {

struct OrnGroundPaintMeshData {
    eng::Color32 ColorCenter{255, 255, 255, 255};
    eng::Color32 ColorCorner{255, 255, 255, 255};
    // Weighted distance from the centre (0..1) to the blend factor from ColorCenter to ColorCorner.
    eng::AnimationCurve ColorCurve;
    float Grid = 2.0f;
    std::int32_t X = 33;
    std::int32_t Y = 15;
};

class OrnGroundPaintMesh : public eng::Component {
public:
    // One alpha write for one tile.
    struct OrnGroundPaintMeshColorWrap {
        std::int32_t X = 0;
        std::int32_t Y = 0;
        float A = 0.0f;
    };

    OrnGroundPaintMeshData Data;
    OrnGroundPaintMeshColorWrap wrap;

    // Rebuilds the filter's mesh (its own copy while playing) from Data.
    void RefreshMesh();
    // One colour-array read and one write for the whole list, also when it is empty.
    void SetGridColorWraps(const std::vector<OrnGroundPaintMeshColorWrap>& wraps);
    void SetGridColorWrap(const OrnGroundPaintMeshColorWrap& w);
    void SetCurrentWrap() { SetGridColorWrap(wrap); }
    // Alpha of the tile's four vertices; a tile whose vertices lie outside `colours` is skipped.
    void ChangeColors32ByWrap(std::vector<eng::Color32>& colours, const OrnGroundPaintMeshColorWrap& w) const;

    // A size that is not positive, or too large to index, gives an empty mesh.
    static void ChangeMesh(eng::Mesh& mesh, const OrnGroundPaintMeshData& data);
    static std::shared_ptr<eng::Mesh> CreateMesh(const OrnGroundPaintMeshData& data);

    // The mesh the colour writes go to (null before RefreshMesh or without a filter mesh).
    std::shared_ptr<eng::Mesh> CurrentMesh();
    int RefreshCount = 0;

private:
    void Apply(const OrnGroundPaintMeshColorWrap* wraps, std::size_t n);
    std::vector<eng::Color32> scratch_;
    std::weak_ptr<eng::Mesh> synced_; // the mesh scratch_ mirrors
    int syncedWrites_ = -1;           // its colour writes then
};

} // namespace skarn
