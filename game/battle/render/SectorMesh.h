#pragma once
// The aim sector's mesh shaper, a scene script beside OrnSectorMeshData on the sector object. The mesh has a
// centre vertex 0 and rim vertices 1 .. sectors + 1 in the local XZ plane, from +Angle/2 to -Angle/2 around
// local +X; each rim ray is shortened where it enters one of the CullBounds boxes (world space).
// - Angle and Radius raise the dirty flag only on a real change; once raised it stays, so every later Update
//   rebuilds the rim at full radius before cutting.
// - CullBounds is a list shared with whoever hands it over (the aiming guide); disabling the object clears
// it.
// - WorldETTriangle / WorldITTriangle: the local triangles in world space; openings of 180 degrees or more
// have
//   no enclosing triangle (an empty list), since its far side would not close.
// - The cutting runs only while the game plays and assumes a transform without scale.
// - A steady Update allocates nothing. Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/engine/math/Bounds.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Component.h"

namespace eng {
class Mesh;
class MeshFilter;
} // namespace eng

namespace skarn {

// The sector's mesh description, filled in the template; SectorMesh reads only `sectors`.
class OrnSectorMeshData : public eng::Component {
public:
    std::int32_t sectors = 0;
    float radius = 0.5f;
    float angle = 360.0f;
};

class SectorMesh : public eng::Behaviour {
public:
    using BoundsList = std::vector<eng::Bounds>;

    // A fan of `sectors` slices at radius 0.5: centre, sectors + 1 rim vertices and their triangles.
    static std::shared_ptr<eng::Mesh> MakeFanMesh(int sectors);

    SectorMesh() = default;
    // A copy (an instantiated template) keeps its own box list.
    SectorMesh(const SectorMesh& o);

    float Angle() const { return angle_; }
    void SetAngle(float v);
    float Radius() const { return radius_; }
    void SetRadius(float v);
    bool Dirty() const { return dirty_; }
    const std::shared_ptr<BoundsList>& CullBounds() const { return cullBounds_; }
    void SetCullBounds(std::shared_ptr<BoundsList> b) { cullBounds_ = std::move(b); }

    const std::optional<std::vector<eng::Vector3>>& LocalETTriangle() const { return localET_; }
    void SetLocalETTriangle(std::optional<std::vector<eng::Vector3>> t) { localET_ = std::move(t); }
    const std::optional<std::vector<eng::Vector3>>& LocalITTriangle() const { return localIT_; }
    void SetLocalITTriangle(std::optional<std::vector<eng::Vector3>> t) { localIT_ = std::move(t); }
    std::vector<eng::Vector3> WorldETTriangle() const;
    std::vector<eng::Vector3> WorldITTriangle() const;
    // The enclosing triangle in world space without a new list; false when there is none.
    bool GetWorldETTriangle(std::array<eng::Vector3, 3>& out) const;

    void Refresh();
    void Set();
    void ResetLocalETTrianglePoints();
    void ResetLocalITTrianglePoints();
    void HandleCull();

    void Start() override;
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;
    void VisitRefs(eng::RefVisitor& visit) override { visit(SectorData, Mesh); }

    eng::Ref<OrnSectorMeshData> SectorData;
    eng::Ref<eng::MeshFilter> Mesh;

private:
    int Slices() const;
    // (cos, sin) of each rim vertex's angle, by vertex index.
    const std::vector<eng::Vector2>& RimDirs(int s);
    bool HasBounds() const { return cullBounds_ != nullptr && !cullBounds_->empty(); }
    void ToWorld(const std::optional<std::vector<eng::Vector3>>& local, std::vector<eng::Vector3>& out) const;

    std::optional<std::vector<eng::Vector3>> localET_;
    std::optional<std::vector<eng::Vector3>> localIT_;
    bool dirty_ = false;
    float angle_ = 360.0f;
    float radius_ = 0.5f;
    std::shared_ptr<BoundsList> cullBounds_ = std::make_shared<BoundsList>();
    // Reused mesh arrays.
    std::vector<eng::Vector3> verts_;
    std::vector<eng::Vector2> uvs_;
    std::vector<eng::Vector2> rimDirs_;
    float rimAngle_ = 0;
    int rimSlices_ = -1;
};

} // namespace skarn
