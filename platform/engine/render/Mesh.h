#pragma once
// Mesh stand-in: editable vertex, texture-coordinate, colour and triangle arrays, counted per array on each
// write so tests see how often a mesh is rebuilt. Nothing is uploaded.
// - Main thread only. Held by std::shared_ptr.
// - Triangles index vertices; RecalculateNormals skips triangles with an index out of range.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/math/Bounds.h"
#include "platform/engine/math/Color.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/scene/Component.h"

namespace eng {

class Mesh : public Object {
public:
    struct Writes {
        int vertices = 0;
        int uv = 0;
        int uv2 = 0;
        int colors32 = 0;
        int triangles = 0;
        int normals = 0;
    };

    const std::vector<Vector3>& vertices() const { return vertices_; }
    void SetVertices(std::vector<Vector3> v);
    const std::vector<Vector2>& uv() const { return uv_; }
    void SetUV(std::vector<Vector2> v);
    const std::vector<Vector2>& uv2() const { return uv2_; }
    void SetUV2(std::vector<Vector2> v);
    const std::vector<Color32>& colors32() const { return colors32_; }
    void SetColors32(std::vector<Color32> v);
    const std::vector<int>& triangles() const { return triangles_; }
    void SetTriangles(std::vector<int> t);
    const std::vector<Vector3>& normals() const { return normals_; }
    int vertexCount() const { return static_cast<int>(vertices_.size()); }
    // Copies through caller-owned arrays: no allocation once `out` (or the mesh's own array) is large enough.
    // Assigning counts as a write like the setters.
    void GetVertices(std::vector<Vector3>& out) const { out = vertices_; }
    void GetUVs(std::vector<Vector2>& out) const { out = uv_; }
    void AssignVertices(const std::vector<Vector3>& v);
    void AssignUV(const std::vector<Vector2>& v);
    void AssignColors32(const std::vector<Color32>& v);
    // Exchanges the colour array with `v`, without copying (counted as a write).
    void SwapColors32(std::vector<Color32>& v);
    const Bounds& bounds() const { return bounds_; }

    // Area-weighted vertex normals from the triangles; a vertex in no triangle gets (0, 0, 0).
    void RecalculateNormals();
    void RecalculateBounds();
    void Clear(); // every array emptied (counted as writes)
    // Dynamic meshes are rebuilt often; only recorded.
    void MarkDynamic() { dynamic_ = true; }
    bool isDynamic() const { return dynamic_; }

    const Writes& writes() const { return writes_; }

private:
    std::vector<Vector3> vertices_;
    std::vector<Vector2> uv_;
    std::vector<Vector2> uv2_;
    std::vector<Color32> colors32_;
    std::vector<int> triangles_;
    std::vector<Vector3> normals_;
    Bounds bounds_;
    bool dynamic_ = false;
    Writes writes_;
};

// Holds a renderer's mesh. mesh() while playing makes this filter's own copy of the shared mesh on first
// access and puts it in place of the shared one (the shared mesh is never changed by that); outside play it
// is the shared mesh. Setting the shared mesh drops the copy. A clone shares its original's mesh.
class MeshFilter : public Component {
public:
    MeshFilter() = default;
    MeshFilter(const MeshFilter& o);

    const std::shared_ptr<Mesh>& sharedMesh() const { return mesh_; }
    void SetSharedMesh(std::shared_ptr<Mesh> m);
    std::shared_ptr<Mesh> mesh();
    void SetMesh(std::shared_ptr<Mesh> m) { SetSharedMesh(std::move(m)); }

private:
    std::shared_ptr<Mesh> mesh_;
    bool owned_ = false;
};

// A projector onto the ground: an orthographic box and the material it projects with. Draws nothing.
class Projector : public Behaviour {
public:
    bool orthographic = true;
    float orthographicSize = 10.0f; // half the box's height
    float aspectRatio = 1.0f;
    float nearClipPlane = 0.1f;
    float farClipPlane = 100.0f;
    float fieldOfView = 60.0f;
    std::uint32_t ignoreLayers = 0;
    std::shared_ptr<Material> material;
};

} // namespace eng
