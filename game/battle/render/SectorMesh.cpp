/*
 * Shapes a fan mesh into an aim sector and cuts its rim where boxes block it. Refresh writes the
 * full rim with Set and then derives the two local triangles from those vertices, so Set has to
 * come first. HandleCull runs afterwards on the same mesh, and the triangles keep describing the
 * uncut sector. Set and HandleCull share the vertex and UV buffers and the cached rim directions,
 * and both leave the mesh alone when there are no slices.
 */
#include "game/battle/render/SectorMesh.h"

#include <algorithm>
#include <cmath>

#include "framework/core/serial/SetPropertyUtil.h"
#include "platform/engine/app/Application.h"
#include "platform/engine/render/Mesh.h"
#include "platform/engine/scene/Transform.h"

namespace skarn {

namespace {
constexpr float DEG2RAD = 0.017453292f;
}

// The boxes are copied into a new list, as sharing it would let one object's OnDisable empty the
// other's. The rim cache and mesh buffers are not copied; they start empty and fill at first use.
SectorMesh::SectorMesh(const SectorMesh& o)
    : eng::Behaviour(o), SectorData(o.SectorData), Mesh(o.Mesh), localET_(o.localET_), localIT_(o.localIT_),
      dirty_(o.dirty_), angle_(o.angle_), radius_(o.radius_),
      cullBounds_(std::make_shared<BoundsList>(o.cullBounds_ ? *o.cullBounds_ : BoundsList())) {}

std::shared_ptr<eng::Mesh> SectorMesh::MakeFanMesh(int sectors) {
    auto mesh = std::make_shared<eng::Mesh>();
    // Zero or a negative count still gives one slice.
    const int s = std::max(1, sectors);
    std::vector<eng::Vector3> v(static_cast<std::size_t>(s) + 2);
    std::vector<eng::Vector2> uv(v.size(), eng::Vector2(0.5f, 0.5f));
    std::vector<int> tri;
    for (int i = 1; i <= s; ++i) {
        // Runs a full turn downwards from 180 degrees: four slices put vertices 1 to 4 at 180, 90,
        // 0 and -90.
        const float a = (180.0f - 360.0f * static_cast<float>(i - 1) / static_cast<float>(s)) * DEG2RAD;
        v[static_cast<std::size_t>(i)] = eng::Vector3(std::cos(a) * 0.5f, 0, std::sin(a) * 0.5f);
        tri.insert(tri.end(), {0, i, i + 1});
    }
    // The last slice indexes vertex s + 1. Repeating the first rim point there, rather than
    // reusing vertex 1, lets the two ends move apart once the opening is below 360 degrees.
    v.back() = v[1];
    mesh->SetVertices(std::move(v));
    mesh->SetUV(std::move(uv));
    mesh->SetTriangles(std::move(tri));
    mesh->MarkDynamic();
    return mesh;
}

void SectorMesh::SetAngle(float v) {
    if (orn::SetPropertyUtil::SetStruct(angle_, v)) dirty_ = true;
}

void SectorMesh::SetRadius(float v) {
    if (orn::SetPropertyUtil::SetStruct(radius_, v)) dirty_ = true;
}

int SectorMesh::Slices() const {
    return SectorData ? SectorData->sectors : 0;
}

// Needs s above 0, which both callers check first, since the step divides by it.
const std::vector<eng::Vector2>& SectorMesh::RimDirs(int s) {
    // Kept until the angle or the slice count changes: the rim is rebuilt every frame once dirty.
    if (s != rimSlices_ || !(angle_ == rimAngle_)) {
        rimSlices_ = s;
        rimAngle_ = angle_;
        // Entry 0 stays unused so that the indices match the mesh's vertex numbers.
        rimDirs_.assign(static_cast<std::size_t>(s) + 2, eng::Vector2());
        const float step = angle_ / static_cast<float>(s);
        for (int i = 1; i <= s + 1; ++i) {
            // With an angle of 90 and 3 slices the step is 30, and the four rim vertices lie at
            // 45, 15, -15 and -45 degrees.
            const float a = step * (static_cast<float>(s) * 0.5f + 1.0f - static_cast<float>(i)) * DEG2RAD;
            rimDirs_[static_cast<std::size_t>(i)] = eng::Vector2(std::cos(a), std::sin(a));
        }
    }
    return rimDirs_;
}

void SectorMesh::Set() {
    eng::MeshFilter* f = Mesh.Get();
    const int s = Slices();
    if (f == nullptr || s <= 0) return;
    const std::shared_ptr<eng::Mesh> mesh = f->mesh();
    if (!mesh) return;
    mesh->GetVertices(verts_);
    mesh->GetUVs(uvs_);
    // A mesh may carry fewer UVs than vertices; padding keeps the writes below in range.
    if (uvs_.size() < verts_.size()) uvs_.resize(verts_.size());
    const int n = static_cast<int>(verts_.size());
    const std::vector<eng::Vector2>& dirs = RimDirs(s);
    // Only existing vertices are moved and the triangles stay as they are, so a mesh smaller than
    // the slice count is filled as far as it goes.
    for (int i = 1; i <= s + 1 && i < n; ++i) {
        const auto at = static_cast<std::size_t>(i);
        const eng::Vector2 d = dirs[at];
        verts_[at] = eng::Vector3(d.x * radius_, 0, d.y * radius_);
        // The UV depends on the direction only, not on the radius: direction (1, 0) maps to (1,
        // 0.5).
        uvs_[at] = eng::Vector2(d.x * 0.5f + 0.5f, d.y * 0.5f + 0.5f);
    }
    mesh->AssignVertices(verts_);
    mesh->AssignUV(uvs_);
}

// Pushes the two rim ends outwards along their rays until the side between them touches the arc.
// It relies on the uncut rim that Set has just written.
void SectorMesh::ResetLocalETTrianglePoints() {
    if (!localET_) localET_.emplace();
    localET_->clear();
    eng::MeshFilter* f = Mesh.Get();
    const std::shared_ptr<eng::Mesh> mesh = f != nullptr ? f->mesh() : nullptr;
    // At 180 degrees and beyond the far side would not enclose the fan (and at 180 it has no finite corner).
    if (!mesh || mesh->vertexCount() < 3 || !(std::fabs(angle_) < 180.0f)) return;
    const auto& v = mesh->vertices();
    const eng::Vector3 c = v.front();
    const eng::Vector3 p = v[1];
    const eng::Vector3 q = v.back();
    const float d = eng::Vector3::Distance(c, (p + q) * 0.5f);
    // For 120 degrees and radius 2 the chord's midpoint is 1 from the centre, so k is 2 and both
    // corners land 4 from the centre. A radius of 0 makes d 0 and leaves the list empty.
    const float k = radius_ / d;
    if (!(d > 0) || !std::isfinite(k)) return;
    localET_->push_back(c);
    localET_->push_back(c + (p - c) * k);
    localET_->push_back(c + (q - c) * k);
}

// Takes the centre and both rim ends unscaled. There is no angle limit here: near 360 degrees the
// ends meet and the triangle collapses to a line.
void SectorMesh::ResetLocalITTrianglePoints() {
    if (!localIT_) localIT_.emplace();
    localIT_->clear();
    eng::MeshFilter* f = Mesh.Get();
    const std::shared_ptr<eng::Mesh> mesh = f != nullptr ? f->mesh() : nullptr;
    if (!mesh || mesh->vertexCount() < 2) return;
    const auto& v = mesh->vertices();
    localIT_->push_back(v.front());
    localIT_->push_back(v[1]);
    localIT_->push_back(v.back());
}

void SectorMesh::ToWorld(const std::optional<std::vector<eng::Vector3>>& local,
                         std::vector<eng::Vector3>& out) const {
    // A list that was never set gives an empty result, and without a transform the local points
    // pass through unchanged.
    out.clear();
    if (!local) return;
    const eng::Transform* t = transform();
    for (const eng::Vector3& p : *local)
        out.push_back(t != nullptr ? t->TransformPoint(p) : p);
}

std::vector<eng::Vector3> SectorMesh::WorldETTriangle() const {
    std::vector<eng::Vector3> out;
    ToWorld(localET_, out);
    return out;
}

std::vector<eng::Vector3> SectorMesh::WorldITTriangle() const {
    std::vector<eng::Vector3> out;
    ToWorld(localIT_, out);
    return out;
}

bool SectorMesh::GetWorldETTriangle(std::array<eng::Vector3, 3>& out) const {
    // SetLocalETTriangle accepts a list of any length, so the size is checked before indexing; out
    // is untouched on false.
    if (!localET_ || localET_->size() != 3) return false;
    const eng::Transform* t = transform();
    for (std::size_t i = 0; i < 3; ++i)
        out[i] = t != nullptr ? t->TransformPoint((*localET_)[i]) : (*localET_)[i];
    return true;
}

void SectorMesh::HandleCull() {
    if (!eng::Application::isPlaying()) return;
    eng::MeshFilter* f = Mesh.Get();
    const int s = Slices();
    if (f == nullptr || s <= 0 || cullBounds_ == nullptr) return;
    const std::shared_ptr<eng::Mesh> mesh = f->mesh();
    if (!mesh) return;
    mesh->GetVertices(verts_);
    mesh->GetUVs(uvs_);
    if (verts_.empty()) return;
    if (uvs_.size() < verts_.size()) uvs_.resize(verts_.size());
    const eng::Transform* t = transform();
    const eng::Matrix4x4 identity = eng::Matrix4x4::identity();
    const eng::Matrix4x4& m = t != nullptr ? t->localToWorldMatrix() : identity;
    const eng::Vector3 origin = m.MultiplyPoint(verts_.front());
    const int n = static_cast<int>(verts_.size());
    const std::vector<eng::Vector2>& dirs = RimDirs(s);
    for (int i = 1; i <= s + 1 && i < n; ++i) {
        const auto at = static_cast<std::size_t>(i);
        const float cosA = dirs[at].x, sinA = dirs[at].y;
        // The ray keeps the slice's own direction, so a vertex collapsed onto the centre still finds its way.
        const eng::Ray ray(origin, m.MultiplyVector(eng::Vector3(cosA, 0, sinA)));
        float r = radius_;
        for (const eng::Bounds& b : *cullBounds_) {
            float d = 0;
            // The nearest box wins. The hit distance is in world units but is used as a local
            // radius, which is why the transform must have no scale.
            if (b.IntersectRay(ray, d)) r = std::min(r, d);
        }
        float k = 0.5f;
        if (r < radius_) {
            // A negative hit distance puts the vertex on the centre instead of behind it.
            const float rr = std::max(0.0f, r);
            verts_[at] = eng::Vector3(cosA * rr, 0, sinA * rr);
            // The UV shrinks with the ray, so the texture is cropped rather than squeezed: radius
            // 4 cut at 1 gives k = 0.125, and direction (1, 0) maps to (0.625, 0.5).
            k = radius_ > 0 ? rr * 0.5f / radius_ : 0.0f;
        } else {
            // Writing the full radius lets a ray that is no longer blocked grow back without a
            // Refresh.
            verts_[at] = eng::Vector3(cosA * radius_, 0, sinA * radius_);
        }
        uvs_[at] = eng::Vector2(0.5f + k * cosA, 0.5f + k * sinA);
    }
    mesh->AssignVertices(verts_);
    mesh->AssignUV(uvs_);
}

void SectorMesh::Refresh() {
    Set();
    ResetLocalETTrianglePoints();
    ResetLocalITTrianglePoints();
}

void SectorMesh::Start() {
    Refresh();
}

void SectorMesh::Update() {
    // Refresh restores the full rim, so it has to come before the cut or it would undo it.
    if (dirty_) Refresh();
    if (HasBounds()) HandleCull();
}

void SectorMesh::OnEnable() {
    // Done even when not dirty: the mesh may still hold the cut from before the object was
    // disabled, while its boxes are gone.
    Refresh();
    if (HasBounds()) HandleCull();
}

void SectorMesh::OnDisable() {
    // Emptied in place rather than replaced, so everyone sharing the list sees it empty.
    if (cullBounds_) cullBounds_->clear();
}

} // namespace skarn
