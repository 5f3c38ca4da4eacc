// The aiming guide's culling against the match's static obstacles: rays stop (and sniper bounces turn) at
// the first box, sectors are cut by at most MAX_SECTOR_CULL_RECT boxes.
#include <algorithm>
#include <cmath>

#include "framework/core/log/Logger.h"
#include "framework/core/math/MathUtil.h"
#include "game/battle/collision/ClientPhxCollider.h"
#include "game/battle/collision/ClientPhxColliderWorld.h"
#include "game/battle/collision/ClientPhxCollisionMask.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/IBattleStage.h"
#include "game/battle/render/SectorMesh.h"
#include "game/battle/actors/HeroSkillInstructorComp.h"
#include "game/data/KVConfTable.h"
#include "platform/engine/math/Mathf.h"
#include "platform/engine/math/Quaternion.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"

namespace skarn {

namespace {
constexpr float RAD2DEG = 57.29578f;
constexpr const char* TOO_MANY = "too much rect for sector to cull";

// Selects which obstacles matter to a guide shape: static walls stop rays but never cut sectors.
enum class Use { Ray, Sector };

// The whole mask is compared, so a collider that carries a further bit beside the wall bit is not
// a wall here.
bool IsWall(const ClientPhxCollider& c) {
    return c.Mask == ClientPhxCollisionMask::STATIC_WALL;
}

// The barrier test looks for one bit among others, while base and wall need the exact mask.
bool Eligible(const ClientPhxCollider& c, Use use) {
    if ((c.Mask & ClientPhxCollisionMask::BARRIER) != 0 || c.Mask == ClientPhxCollisionMask::BASE)
        return true;
    return use == Use::Ray && IsWall(c);
}

// The ground distance from `a` to `b` exceeds `limit`.
bool Beyond(eng::Vector3 a, eng::Vector3 b, float limit) {
    // Written as a negated comparison so that a NaN limit, like a negative one, puts everything
    // out of reach. Squared lengths are compared below, which avoids a root.
    if (!(limit >= 0)) return true;
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz > limit * limit;
}

// The part of a length as a ratio in 0 to 1: 3 of 12 gives 0.25 and 15 of 12 gives 1. A zero,
// negative or NaN whole gives 0, so no bad number reaches a material.
float Share(float part, float whole) {
    if (!(whole > 0)) return 0;
    const float r = part / whole;
    return std::isfinite(r) ? std::clamp(r, 0.0f, 1.0f) : 0.0f;
}

const std::string RATIO = "_ratio";

void SetRatio(eng::SceneObject* o, float v) {
    if (eng::Renderer* r = o != nullptr ? o->GetComponentInChildren<eng::Renderer>(true) : nullptr)
        r->material()->SetFloat(RATIO, v);
}

void Show(eng::SceneObject* o, bool on) {
    if (o != nullptr && o->activeSelf() != on) o->SetActive(on);
}

// The box's ground rectangle.
eng::Rect GroundRect(const eng::Bounds& b) {
    // The rectangle starts at the low corner, with world z as its second axis: centre (10, 0, 4)
    // and size (2, 3, 6) give a start of (9, 1), width 2 and height 6.
    const eng::Vector3 mn = b.center - b.size() * 0.5f;
    return eng::Rect(mn.x, mn.z, b.size().x, b.size().z);
}
} // namespace

// Visits the box-shaped static colliders until `f` returns false. Without a stage or a world
// nothing is visited, so callers must set defaults that mean "no obstacle".
template <typename F> void HeroSkillInstructorComp::ForEachObstacle(F&& f) const {
    IBattleStage* stage = BattleHelper::Stage();
    ClientPhxColliderWorld* world = stage != nullptr ? stage->ColliderWorld() : nullptr;
    if (world == nullptr) return;
    for (const auto& [id, c] : world->StaticColliders()) {
        if (c == nullptr || c->ColliderShape() != ClientPhxCollider::Shape::AABB) continue;
        // The cast relies on the shape check just above.
        if (!f(static_cast<const ClientAABBPhxCollider&>(*c))) return;
    }
}

// The cross product equals the distance from the line times the length between l1 and l2, so the
// tolerance shrinks for longer edges: 0.0025 for an edge of length 2. The line is endless; a point
// past either end also passes.
bool HeroSkillInstructorComp::IsPointV2InLine(eng::Vector2 p, eng::Vector2 l1, eng::Vector2 l2) {
    return std::fabs((p.y - l1.y) * (p.x - l2.x) - (p.x - l1.x) * (p.y - l2.y)) <= 0.005f;
}

void HeroSkillInstructorComp::CheckRayCull(eng::Vector3 dir, bool generalRay) {
    const eng::Vector3 c = CastPos();
    const float range = skillRange();
    const float L = std::isfinite(range) ? range : 0.0f;
    const eng::Ray ray(c, dir);
    // Starting at the full range makes farther hits harmless: with L = 10, a box at 14 leaves t at
    // 1 and one at 6 makes it 0.6.
    float nearest = L, t = 1;
    const ClientAABBPhxCollider* hit = nullptr;
    ForEachObstacle([&](const ClientAABBPhxCollider& o) {
        if (!Eligible(o, Use::Ray)) return true;
        // Range is judged by the box centre. Walls skip this test and are judged by the ray alone,
        // so a long wall with a distant centre still stops it.
        if (!IsWall(o) && Beyond(c, o.Bounds.center, L)) return true;
        float d = 0;
        if (o.Bounds.IntersectRay(ray, d)) {
            // This must precede the update of `nearest`, after which the comparison could not
            // succeed. On equal distances the first box is kept.
            if (d < nearest) hit = &o;
            nearest = std::min(nearest, d);
            t = std::min(t, Share(nearest, L));
        }
        return true;
    });
    SetRatio(Get(generalRay ? Part::GeneralRayMain : Part::FlameRayMain), t);
    shape_.ray = {true, c, ray.direction, L, t, c + ray.direction * (t * L)};

    bool bounced = false;
    if (t < 1 && hit != nullptr && EffectType() == EffectDef::SNIPER_BOUNCE) {
        const eng::Vector3 P = ray.GetPoint(nearest);
        const eng::Vector2 p(P.x, P.z);
        const eng::Vector3 bc = hit->Bounds.center, be = hit->Bounds.extents;
        // Ground corners in order around the box, so q1-q2 and q4-q3 are the faces of constant x,
        // and q1-q4 and q2-q3 those of constant z.
        const eng::Vector2 q1(bc.x - be.x, bc.z - be.z), q2(bc.x - be.x, bc.z + be.z),
            q3(bc.x + be.x, bc.z + be.z), q4(bc.x + be.x, bc.z - be.z);
        bool face = true;
        eng::Vector3 target;
        // The target is placed so that target minus P is the mirrored direction. A caster at (0,
        // 0) hitting (4, 3) gets the target (0, 6), hence the direction (-0.8, 0.6). At a corner
        // both tests can pass, and the x face wins.
        if (IsPointV2InLine(p, q1, q2) || IsPointV2InLine(p, q4, q3))
            target = eng::Vector3(c.x, c.y, 2 * P.z - c.z); // a face across x: x turns back
        else if (IsPointV2InLine(p, q1, q4) || IsPointV2InLine(p, q2, q3))
            target = eng::Vector3(2 * P.x - c.x, c.y, c.z); // a face across z
        else
            face = false;
        if (face) {
            bounced = true;
            const eng::Vector3 bdir = (target - P).normalized();
            if (eng::SceneObject* b = Get(Part::GeneralBounceRay)) {
                Show(b, true);
                b->transform()->SetPosition({P.x, c.y, P.z});
                // The end marker sits along local x, so the yaw has to turn local x onto the
                // bounce direction; (-0.8, 0.6) gives about -143 degrees.
                b->transform()->SetRotation(
                    eng::Quaternion::Euler(0, -std::atan2(bdir.z, bdir.x) * RAD2DEG, 0));
            }
            const eng::Ray bounce(P, bdir);
            // The bounce only gets what the first leg left over. With L = 10 and t = 0.6 that is
            // 4, so S starts at 0.4, and a box 3 away cuts it to 0.3. S stays a share of the full
            // range, not of the rest.
            const float rest = (1 - t) * L;
            float S = 1 - t, U = rest;
            ForEachObstacle([&](const ClientAABBPhxCollider& o) {
                // The bounce starts on the face of `hit`, which would otherwise stop it at once.
                if (&o == hit || !Eligible(o, Use::Ray)) return true;
                if (!IsWall(o) && Beyond(c, o.Bounds.center, rest)) return true;
                float d = 0;
                if (o.Bounds.IntersectRay(bounce, d)) {
                    U = std::min(U, d);
                    S = std::min(S, Share(U, L));
                }
                return true;
            });
            SetRatio(Get(Part::GeneralBounceRayMain), S);
            if (eng::SceneObject* end = Get(Part::GeneralBounceRayEnd))
                end->transform()->SetLocalPosition({S, 0, 0});
            shape_.bounce = {true, P, bounce.direction, L, S, P + bounce.direction * (S * L)};
        }
    }
    // The bounce object keeps its state between calls, so a ray that no longer bounces has to hide
    // it.
    if (!bounced) Show(Get(Part::GeneralBounceRay), false);
    if (generalRay) {
        eng::SceneObject* end = Get(Part::GeneralRayEnd);
        // After a bounce the end is marked on the second leg, so the first leg's marker is hidden.
        Show(end, !bounced);
        if (end != nullptr && !bounced) end->transform()->SetLocalPosition({t, 0, 0});
    }
}

// Refills one list with the boxes that may cut the sector, then hands it to the mesh before
// updating it.
void HeroSkillInstructorComp::CheckSectorCullByMesh() {
    sectorCheckedBounds_->clear();
    const eng::Vector3 c = CastPos();
    const float reach = skillRange();
    const float range = std::isfinite(reach) ? reach : 0.0f;
    SectorMesh* mesh = sectorMesh_.Get();
    std::array<eng::Vector3, 3> corners{};
    // Openings of 180 degrees and more have no enclosing triangle: every box in range counts.
    const bool hasTriangle = mesh != nullptr && mesh->GetWorldETTriangle(corners);
    const orn::Triangle tri({corners[0].x, corners[0].z}, {corners[1].x, corners[1].z},
                            {corners[2].x, corners[2].z});
    ForEachObstacle([&](const ClientAABBPhxCollider& o) {
        if (!Eligible(o, Use::Sector) || Beyond(c, o.Bounds.center, range)) return true;
        if (hasTriangle && !orn::MathUtil::RectInteractTriangle(GroundRect(o.Bounds), tri)) return true;
        sectorCheckedBounds_->push_back(o.Bounds);
        // The scan ends on reaching the limit, so exactly that many boxes also warn. Those kept
        // are the first in the world's order, not the nearest; `warnedRects_` holds this path to
        // one warning.
        if (static_cast<int>(sectorCheckedBounds_->size()) < MAX_SECTOR_CULL_RECT) return true;
        if (!warnedRects_) orn::Logger::LogWarning(TOO_MANY);
        warnedRects_ = true;
        return false;
    });
    if (mesh != nullptr) {
        mesh->SetCullBounds(sectorCheckedBounds_);
        mesh->Update();
    }
}

// Selects boxes much as the mesh path does, but leaves the cutting to the material, which receives
// one inverse box matrix for each.
void HeroSkillInstructorComp::CheckSectorCullByShader() {
    if (!sectorCheckedMatrixs_) sectorCheckedMatrixs_.emplace();
    int count = 0;
    SectorMesh* mesh = sectorMesh_.Get();
    std::array<eng::Vector3, 3> corners{};
    const bool hasTriangle = mesh != nullptr && mesh->GetWorldETTriangle(corners);
    const orn::Triangle tri({corners[0].x, corners[0].z}, {corners[1].x, corners[1].z},
                            {corners[2].x, corners[2].z});
    const eng::SceneObject* root = Get(Part::Root);
    const eng::Vector3 from = root != nullptr ? root->transform()->position() : eng::Vector3();
    // The added length is half the diagonal of a square cell (1.414 for a side of 2), so a
    // cell-sized box whose corner just reaches into range still counts.
    const float reach = skillRange() + KVConfTable::Conf()->map_conf.cell_size / 1.414f;
    ForEachObstacle([&](const ClientAABBPhxCollider& o) {
        if (!Eligible(o, Use::Sector) || Beyond(from, o.Bounds.center, reach)) return true;
        if (hasTriangle && !orn::MathUtil::RectInteractTriangle(GroundRect(o.Bounds), tri)) return true;
        // The inverse takes world points into box space, where the inside is -0.5 to 0.5 in x and
        // z: for centre 10 and width 4, world x 12 becomes 0.5. Height is left unchanged.
        const eng::Vector3 size = o.Bounds.size();
        (*sectorCheckedMatrixs_)[static_cast<std::size_t>(count)] =
            eng::Matrix4x4::TRS({o.Bounds.center.x, 0, o.Bounds.center.z}, eng::Quaternion::identity(),
                                {size.x, 1, size.z})
                .inverse();
        if (++count < MAX_SECTOR_CULL_RECT) return true;
        orn::Logger::LogWarning(TOO_MANY);
        return false;
    });
    eng::SceneObject* sector = Get(Part::Sector);
    eng::Renderer* r = sector != nullptr ? sector->GetComponentInChildren<eng::Renderer>(true) : nullptr;
    if (r == nullptr) return;
    const eng::Vector3 at = sector->transform()->position();
    const auto material = r->material();
    material->SetFloatArray("_Ori", {at.x, at.y, at.z});
    // The whole array is sent each time, and entries from `count` on may be left from an earlier
    // call. `_NumMatrix` marks where the current ones end.
    material->SetMatrixArray(
        "_Matrix", std::vector<eng::Matrix4x4>(sectorCheckedMatrixs_->begin(), sectorCheckedMatrixs_->end()));
    material->SetInt("_NumMatrix", count);
}

} // namespace skarn
