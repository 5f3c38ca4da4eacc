/*
 * Builds a flat grid of coloured tiles centred on the origin, then repaints the alpha of single
 * tiles without rebuilding it. ChangeMesh fills the whole mesh from the data, with four vertices
 * of its own for each tile in row order, and the repainting relies on that layout to find a tile's
 * colours. RefreshMesh creates the mesh if needed, and must have run, or a mesh been set
 * otherwise, before colour wraps have any effect. Repainting goes through a scratch array that is
 * swapped with the mesh's colours.
 */
#include "game/battle/render/OrnGroundPaintMesh.h"

#include <cmath>
#include <limits>

#include "framework/core/math/CheckedNumbers.h"
#include "framework/core/math/ValueExtension.h"
#include "platform/engine/math/Mathf.h"
#include "platform/engine/render/Mesh.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn {

namespace {

// Byte-wise blend, truncated, as the engine's 32-bit colour blend does.
eng::Color32 Blend(eng::Color32 a, eng::Color32 b, float t) {
    // Keeps the result within 0 to 255 when the curve overshoots, as the cast to a byte needs.
    // Halfway from 0 to 255 is 127.5, stored as 127.
    t = eng::Mathf::Clamp01(t);
    const auto mix = [t](std::uint8_t x, std::uint8_t y) {
        return static_cast<std::uint8_t>(static_cast<float>(x) +
                                         (static_cast<float>(y) - static_cast<float>(x)) * t);
    };
    return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
}

float Ratio(float v, float extent) {
    return eng::Mathf::Clamp01(std::fabs(v / extent));
}

} // namespace

// A size that is zero, negative or too large leaves the tile count at 0, so the mesh is emptied
// rather than left with its old contents.
void OrnGroundPaintMesh::ChangeMesh(eng::Mesh& mesh, const OrnGroundPaintMeshData& data) {
    const std::int32_t X = data.X;
    const std::int32_t Y = data.Y;
    std::int64_t tiles = 0;
    if (X > 0 && Y > 0) {
        const auto n = orn::CheckedMul<std::int64_t>(X, Y);
        // Six indices per tile must fit the int index type.
        if (n && *n <= std::numeric_limits<std::int32_t>::max() / 6) tiles = *n;
    }
    const auto count = static_cast<std::size_t>(tiles);
    std::vector<eng::Vector3> pos(count * 4);
    std::vector<eng::Vector2> uv(count * 4);
    std::vector<eng::Vector2> uv2(count * 4);
    std::vector<eng::Color32> colours(count * 4);
    std::vector<int> tris(count * 6);
    if (tiles > 0) {
        const float G = data.Grid;
        const float h = G * 0.5f;
        const float fx = static_cast<float>(X);
        const float fy = static_cast<float>(Y);
        const eng::Vector3 E(h * fx, 0.0f, h * fy);
        // The two weights add up to 1, so the blend position runs from 0 at the centre to 1 at the
        // corners, with the longer side counting more: 3 by 1 tiles give 0.75 and 0.25.
        const float wX = fx / (fx + fy);
        const float wY = fy / (fx + fy);
        for (std::int32_t r = 0; r < Y; ++r) {
            for (std::int32_t c = 0; c < X; ++c) {
                // Row-major tile index; ChangeColors32ByWrap uses the same formula, so the two
                // must change together.
                const auto k =
                    static_cast<std::size_t>(r) * static_cast<std::size_t>(X) + static_cast<std::size_t>(c);
                const std::size_t v = 4 * k;
                const float fc = static_cast<float>(c);
                const float fr = static_cast<float>(r);
                // Shifts the grid so that its middle lies at 0: with X = 2 and Grid = 1, the first
                // column spans -1 to 0 and the second 0 to 1.
                const float left = fc * G - h * (fx - 1) - h;
                const float right = fc * G - h * (fx - 1) + h;
                const float near = fr * G - h * (fy - 1) - h;
                const float far = fr * G - h * (fy - 1) + h;
                pos[v] = {left, 0, near};
                pos[v + 1] = {left, 0, far};
                pos[v + 2] = {right, 0, far};
                pos[v + 3] = {right, 0, near};
                // The first texture coordinate follows the rows and the second the columns, across
                // the whole grid; uv2 instead covers each tile from 0 to 1.
                uv[v] = {fr / fy, fc / fx};
                uv[v + 1] = {(fr + 1) / fy, fc / fx};
                uv[v + 2] = {(fr + 1) / fy, (fc + 1) / fx};
                uv[v + 3] = {fr / fy, (fc + 1) / fx};
                uv2[v] = {0, 0};
                uv2[v + 1] = {0, 1};
                uv2[v + 2] = {1, 1};
                uv2[v + 3] = {1, 0};
                for (std::size_t i = v; i < v + 4; ++i) {
                    const float t = wX * Ratio(pos[i].x, E.x) + wY * Ratio(pos[i].z, E.z);
                    colours[i] = Blend(data.ColorCenter, data.ColorCorner, data.ColorCurve.Evaluate(t));
                }
                const int iv = static_cast<int>(v);
                const std::size_t t = 6 * k;
                // Two triangles share the diagonal from the near left to the far right corner and
                // have the same winding, so both face the same way.
                tris[t] = iv;
                tris[t + 1] = iv + 1;
                tris[t + 2] = iv + 2;
                tris[t + 3] = iv;
                tris[t + 4] = iv + 2;
                tris[t + 5] = iv + 3;
            }
        }
    }
    mesh.SetVertices(std::move(pos));
    mesh.SetUV(std::move(uv));
    mesh.SetUV2(std::move(uv2));
    mesh.SetTriangles(std::move(tris));
    mesh.SetColors32(std::move(colours));
    mesh.RecalculateNormals();
}

std::shared_ptr<eng::Mesh> OrnGroundPaintMesh::CreateMesh(const OrnGroundPaintMeshData& data) {
    auto m = std::make_shared<eng::Mesh>();
    ChangeMesh(*m, data);
    return m;
}

std::shared_ptr<eng::Mesh> OrnGroundPaintMesh::CurrentMesh() {
    eng::SceneObject* so = sceneObject();
    auto* f = so != nullptr ? so->GetComponent<eng::MeshFilter>() : nullptr;
    return f != nullptr ? f->mesh() : nullptr;
}

void OrnGroundPaintMesh::RefreshMesh() {
    ++RefreshCount;
    eng::SceneObject* so = sceneObject();
    if (so == nullptr) return;
    auto* f = so->GetComponent<eng::MeshFilter>();
    if (f == nullptr) f = so->AddComponent<eng::MeshFilter>();
    std::shared_ptr<eng::Mesh> m = f->mesh();
    if (!m) {
        m = std::make_shared<eng::Mesh>();
        f->SetSharedMesh(m);
        // Read back through mesh(), the accessor CurrentMesh also uses, so that the fill goes to
        // the object it yields.
        m = f->mesh();
    }
    // This rewrites every colour, so alpha painted earlier by wraps is lost and has to be set
    // again.
    ChangeMesh(*m, Data);
}

void OrnGroundPaintMesh::ChangeColors32ByWrap(std::vector<eng::Color32>& colours,
                                              const OrnGroundPaintMeshColorWrap& w) const {
    const auto row = orn::CheckedMul<std::int64_t>(w.Y, Data.X);
    if (!row) return;
    // Four colours per tile: with Data.X = 10, tile (3, 2) starts at 4 * (3 + 20) = 92 and covers
    // 92 to 95. A range outside the array is ignored.
    const std::int64_t first = 4 * (static_cast<std::int64_t>(w.X) + *row);
    if (first < 0 || first + 3 >= static_cast<std::int64_t>(colours.size())) return;
    // Turf tiles are 0 or 1: those skip the general conversion.
    const std::uint8_t a = w.A == 0.0f   ? 0
                           : w.A == 1.0f ? 255
                                         : orn::Color32Extension::SetA({}, eng::Mathf::Clamp01(w.A)).a;
    for (std::int64_t i = first; i < first + 4; ++i)
        colours[static_cast<std::size_t>(i)].a = a;
}

void OrnGroundPaintMesh::Apply(const OrnGroundPaintMeshColorWrap* wraps, std::size_t n) {
    std::shared_ptr<eng::Mesh> m = CurrentMesh();
    if (!m) return;
    // The scratch array mirrors the mesh's colours while nothing else wrote them since our last write, so a
    // frame costs its wraps, not a copy of the whole array.
    const bool same = !synced_.owner_before(m) && !m.owner_before(synced_);
    // Ownership is compared rather than the address, so a new mesh placed where an old one was
    // does not match. The write count and the size catch changes made to the same mesh by others.
    const bool mirrored =
        same && m->writes().colors32 == syncedWrites_ && scratch_.size() == m->colors32().size();
    if (!mirrored) scratch_ = m->colors32();
    // Wraps are applied in order, so the last one wins when a tile appears twice.
    for (std::size_t i = 0; i < n; ++i)
        ChangeColors32ByWrap(scratch_, wraps[i]);
    m->SwapColors32(scratch_);
    // The scratch array now holds the previous colours: bring it level with the mesh (by copy when the wraps
    // cover much of it).
    if (mirrored && 8 * n < scratch_.size()) {
        // The swapped-out array differs from the mesh only in these tiles, so repeating the wraps
        // levels it. Each wrap touches four colours, which makes the limit half the array: with
        // 400 colours, up to 49 wraps are repeated and 50 or more cause a copy.
        for (std::size_t i = 0; i < n; ++i)
            ChangeColors32ByWrap(scratch_, wraps[i]);
    } else {
        scratch_ = m->colors32();
    }
    synced_ = m;
    // Read after the swap, so that our own write is not taken for someone else's on the next call.
    syncedWrites_ = m->writes().colors32;
}

void OrnGroundPaintMesh::SetGridColorWraps(const std::vector<OrnGroundPaintMeshColorWrap>& wraps) {
    Apply(wraps.data(), wraps.size());
}

void OrnGroundPaintMesh::SetGridColorWrap(const OrnGroundPaintMeshColorWrap& w) {
    Apply(&w, 1);
}

} // namespace skarn
