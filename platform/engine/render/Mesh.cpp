/*
 * Holds mesh arrays with write counters, and derives normals and bounds only on request: new
 * vertices or triangles leave both as they were until the matching recalculation runs. MeshFilter
 * hands out the shared mesh until mesh() is called in play, then swaps in a private copy.
 */
#include "platform/engine/render/Mesh.h"

#include "platform/engine/app/Application.h"

namespace eng {

void Mesh::SetVertices(std::vector<Vector3> v) {
    vertices_ = std::move(v);
    ++writes_.vertices;
}
void Mesh::AssignVertices(const std::vector<Vector3>& v) {
    vertices_ = v;
    ++writes_.vertices;
}
void Mesh::AssignUV(const std::vector<Vector2>& v) {
    uv_ = v;
    ++writes_.uv;
}
void Mesh::AssignColors32(const std::vector<Color32>& v) {
    colors32_ = v;
    ++writes_.colors32;
}
// The caller gets the previous colours back in v, so two buffers can alternate between frames.
void Mesh::SwapColors32(std::vector<Color32>& v) {
    colors32_.swap(v);
    ++writes_.colors32;
}
void Mesh::SetUV(std::vector<Vector2> v) {
    uv_ = std::move(v);
    ++writes_.uv;
}
void Mesh::SetUV2(std::vector<Vector2> v) {
    uv2_ = std::move(v);
    ++writes_.uv2;
}
void Mesh::SetColors32(std::vector<Color32> v) {
    colors32_ = std::move(v);
    ++writes_.colors32;
}
void Mesh::SetTriangles(std::vector<int> t) {
    triangles_ = std::move(t);
    ++writes_.triangles;
}

void Mesh::RecalculateNormals() {
    std::vector<Vector3> n(vertices_.size(), Vector3());
    const int count = vertexCount();
    // The bound skips an incomplete last triple: with 7 indices, i takes 0 and 3 only.
    for (std::size_t i = 0; i + 2 < triangles_.size(); i += 3) {
        const int a = triangles_[i];
        const int b = triangles_[i + 1];
        const int c = triangles_[i + 2];
        if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) {
            continue;
        }
        const auto ua = static_cast<std::size_t>(a);
        const auto ub = static_cast<std::size_t>(b);
        const auto uc = static_cast<std::size_t>(c);
        // The cross product's length is twice the triangle's area, so summing it unnormalized
        // gives the area weighting. Edges (1,0,0) and (0,1,0) add (0,0,1); swapping b and c would
        // flip the sign.
        const Vector3 face = Vector3::Cross(vertices_[ub] - vertices_[ua], vertices_[uc] - vertices_[ua]);
        n[ua] += face;
        n[ub] += face;
        n[uc] += face;
    }
    for (auto& v : n) {
        // Zero sums, from unused vertices or faces that cancel out, must not be normalized.
        v = v.sqrMagnitude() > 0.0f ? v.normalized() : Vector3();
    }
    normals_ = std::move(n);
    ++writes_.normals;
}

void Mesh::RecalculateBounds() {
    if (vertices_.empty()) {
        bounds_ = Bounds();
        return;
    }
    // Starts from a real vertex, since starting from zero would pull the origin into the box. For
    // x values 2 and 6 the centre is 4 and the size 4.
    Vector3 mn = vertices_.front();
    Vector3 mx = vertices_.front();
    for (const auto& v : vertices_) {
        mn = Vector3::Min(mn, v);
        mx = Vector3::Max(mx, v);
    }
    bounds_ = Bounds((mn + mx) * 0.5f, mx - mn);
}

void Mesh::Clear() {
    SetVertices({});
    SetUV({});
    SetUV2({});
    SetColors32({});
    SetTriangles({});
    normals_.clear();
}

// owned_ stays false, so the clone makes its own copy on its first mesh() in play, even if the
// original already had one.
MeshFilter::MeshFilter(const MeshFilter& o) : Component(o), mesh_(o.mesh_) {}

void MeshFilter::SetSharedMesh(std::shared_ptr<Mesh> m) {
    mesh_ = std::move(m);
    // Makes the next mesh() in play copy again, so edits do not reach the mesh passed in here.
    owned_ = false;
}

std::shared_ptr<Mesh> MeshFilter::mesh() {
    if (!owned_ && Application::isPlaying()) {
        // The copy also inherits the write counts so far. With no mesh set, play yields a new
        // empty one, while outside play the result stays null.
        auto copy = mesh_ ? std::make_shared<Mesh>(*mesh_) : std::make_shared<Mesh>();
        copy->SetName((mesh_ ? mesh_->name() : std::string()) + " Instance");
        mesh_ = std::move(copy);
        owned_ = true;
    }
    return mesh_;
}

} // namespace eng
