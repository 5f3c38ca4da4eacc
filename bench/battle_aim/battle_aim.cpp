// The aiming guide over a crowded map: 500 one-tile barriers and the four walls, an aim held for 1,000
// frames each with a machine-gun ray, a bouncing sniper ray and a 60 degree sector of 30 slices. Aim frames
// allocate nothing; ray culling is compared, in the same run, with a flat loop making the same 504 box-ray
// tests over an array (for the bouncing ray also a second pass from its first hit over the walls and the
// boxes within the rest of its range, as the culling's own), and sector culling and cutting with the same
// rectangle-triangle tests and (s + 1) x 5 box-ray tests over arrays. With one flat pass for the bouncing ray
// too, its pairs read 1.47-1.72 and the machine gun's 0.63-0.73, and the ray median fell anywhere between
// (0.65-1.56 from run to run).
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/AimRig.h"
#include "bench/support/AllocCounter.h"
#include "bench/support/BattleBenchKit.h"
#include "bench/support/Target.h"
#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/math/MathUtil.h"
#include "framework/core/scene/AnimationEventDispatcher.h"
#include "game/battle/actors/HeroSkillInstructorComp.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/collision/ClientPhxCollisionMask.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/render/SectorMesh.h"
#include "game/data/Tables.h"
#include "platform/engine/render/Mesh.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/testing/TestHost.h"

namespace {

using namespace skarn;
using M = ClientPhxCollisionMask;
using Clock = std::chrono::steady_clock;
using Part = HeroSkillInstructorComp::Part;
constexpr int kFrames = 1000;
constexpr int kChunk = 100;
constexpr int kSlices = 30;
constexpr std::int32_t GUN = 901, BOUNCE = 902, FAN = 903;

// The flat forms: the boxes as an array, the same tests without the collider world or the indicator.
struct Flat {
    std::vector<eng::Bounds> boxes;
    std::vector<bool> walls;

    // With `bounce`, a second pass from the nearest hit within `range`, turned back across the face it met,
    // over the walls and the boxes within the rest of the range, as the bouncing sniper ray's culling makes.
    int Ray(eng::Vector3 c, eng::Vector3 d, bool bounce, float range) const {
        const eng::Ray ray(c, d);
        int hits = 0;
        float nearest = std::numeric_limits<float>::infinity();
        const eng::Bounds* hit = nullptr;
        for (const eng::Bounds& b : boxes) {
            float dist = 0;
            if (!b.IntersectRay(ray, dist)) continue;
            ++hits;
            if (dist < nearest) {
                nearest = dist;
                hit = &b;
            }
        }
        if (!bounce || hit == nullptr || !(nearest < range)) return hits;
        const float rest = range - nearest;
        const eng::Vector3 p = ray.GetPoint(nearest);
        const eng::Vector3 q = p - hit->center;
        eng::Vector3 back = ray.direction;
        if (std::fabs(q.x) * hit->extents.z >= std::fabs(q.z) * hit->extents.x)
            back.x = -back.x;
        else
            back.z = -back.z;
        const eng::Ray bounced(p, back);
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const eng::Bounds& b = boxes[i];
            const float dx = b.center.x - c.x, dz = b.center.z - c.z;
            if (&b == hit || (!walls[i] && dx * dx + dz * dz > rest * rest)) continue;
            float dist = 0;
            hits += b.IntersectRay(bounced, dist) ? 1 : 0;
        }
        return hits;
    }
    int Sector(eng::Vector3 c, float range, const orn::Triangle& tri, eng::Vector3 origin,
               float angle) const {
        std::array<eng::Bounds, 5> cut;
        std::size_t n = 0;
        for (std::size_t i = 0; i < boxes.size() && n < cut.size(); ++i) {
            const eng::Bounds& b = boxes[i];
            const float dx = b.center.x - c.x, dz = b.center.z - c.z;
            if (walls[i] || dx * dx + dz * dz > range * range) continue;
            const eng::Vector3 mn = b.center - b.extents;
            if (orn::MathUtil::RectInteractTriangle(eng::Rect(mn.x, mn.z, b.size().x, b.size().z), tri))
                cut[n++] = b;
        }
        int hits = 0;
        for (int i = 0; i <= kSlices; ++i) {
            const float a = (angle * 0.5f - angle * static_cast<float>(i) / kSlices) * 0.017453292f;
            const eng::Ray ray(origin, {std::cos(a), 0, std::sin(a)});
            for (std::size_t k = 0; k < cut.size(); ++k) {
                float dist = 0;
                hits += cut[k].IntersectRay(ray, dist) ? 1 : 0;
            }
        }
        return hits;
    }
};

void BM_AimFrames(benchmark::State& state) {
    eng::TestHost host;
    orn::App::AppConfig conf;
    orn::App::Start(conf);
    {
        Flat flat;
        orn_bench::AimRig rig(GUN, BOUNCE, FAN, [&flat](const eng::Bounds& box, int mask) {
            flat.boxes.push_back(box);
            flat.walls.push_back(mask == M::STATIC_WALL);
        });
        BattleModel* model = rig.model;
        HeroSkillInstructorComp* guide = rig.guide;
        eng::SceneObject* sector = guide ? guide->Get(Part::Sector) : nullptr;
        if (rig.error != nullptr || sector == nullptr) {
            orn_bench::Fail(state, rig.error ? rig.error : "the guide has no indicator");
            return;
        }
        sector->GetComponent<OrnSectorMeshData>()->sectors = kSlices;
        sector->GetComponent<eng::MeshFilter>()->SetSharedMesh(SectorMesh::MakeFanMesh(kSlices));

        auto& bus = orn::App::GameMgr().EventMgr();
        ChoosingSkillDirEvent move({1, 0}, model->LocalPlayerId);
        auto dir = [](int f) {
            const float a = 0.37f * static_cast<float>(f % 17);
            return eng::Vector2(std::cos(a), std::sin(a));
        };
        auto aimFrame = [&](int f) {
            move.Dir = dir(f);
            bus.EmitEvent(move);
            guide->Update();
        };
        // Each skill's culling and its flat form in turn: a busy moment slows one pair, not one side.
        orn_bench::Pairs rays, sectors;
        std::uint64_t allocs = 0;
        int hits = 0;
        for (auto _ : state) {
            for (std::int32_t skill : {GUN, BOUNCE, FAN}) {
                guide->ActiveInstructor(skill);
                for (int f = 0; f < 3; ++f)
                    aimFrame(f); // shows, copies the materials once, says what it must say once
                orn_bench::AllocScope scope;
                for (int f = 0; f < kFrames; ++f)
                    aimFrame(f);
                allocs += scope.Count();
                // The workload meets obstacles: every ray stops short, the fan is cut.
                if (!(guide->Shape().ray.share < 1) && skill != FAN)
                    orn_bench::Fail(state, "a ray met nothing");
                if (skill == FAN && guide->SectorCheckedBounds()->empty())
                    orn_bench::Fail(state, "the fan met nothing");
                // The culling alone against its flat form, over the same directions, in pairs of 100 frames
                // whose first side alternates: three whole-run pairs a skill let one busy moment of the machine
                // decide the figure (a sector ratio read 0.85-1.29 beside busy loops, and missed once).
                const eng::Vector3 c = guide->CastPos();
                std::array<eng::Vector3, 3> corners{};
                guide->Get(Part::Sector)->GetComponent<SectorMesh>()->GetWorldETTriangle(corners);
                const orn::Triangle tri({corners[0].x, corners[0].z}, {corners[1].x, corners[1].z},
                                        {corners[2].x, corners[2].z});
                const eng::Vector3 origin = sector->transform()->position();
                const auto timeMine = [&](int from) {
                    const auto t0 = Clock::now();
                    for (int f = from; f < from + kChunk; ++f) {
                        const eng::Vector2 d = dir(f);
                        if (skill == FAN)
                            guide->CheckSectorCullByMesh();
                        else
                            guide->CheckRayCull({d.x, 0, d.y}, true);
                    }
                    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
                };
                const auto timeFlat = [&](int from) {
                    const auto t0 = Clock::now();
                    for (int f = from; f < from + kChunk; ++f) {
                        const eng::Vector2 d = dir(f);
                        hits += skill == FAN ? flat.Sector(c, guide->skillRange(), tri, origin, 60)
                                             : flat.Ray(c, {d.x, 0, d.y}, skill == BOUNCE, guide->skillRange());
                    }
                    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
                };
                for (int from = 0; from < kFrames; from += kChunk) {
                    double mine = 0, theirs = 0;
                    if ((from / kChunk) % 2 == 0) {
                        mine = timeMine(from);
                        theirs = timeFlat(from);
                    } else {
                        theirs = timeFlat(from);
                        mine = timeMine(from);
                    }
                    (skill == FAN ? sectors : rays).Add(mine, theirs);
                }
                guide->DeactiveInstructor();
            }
        }
        benchmark::DoNotOptimize(hits);
        const double frames = static_cast<double>(state.iterations()) * kFrames * 3;
        orn_bench::AtMost(state, "allocs_per_aim_frame", static_cast<double>(allocs) / frames, 0);
        orn_bench::AtMost(state, "ray_ratio_vs_flat", rays.Ratio(), 1.5);
        orn_bench::AtMost(state, "sector_ratio_vs_flat", sectors.Ratio(), 1.5);
        state.counters["ray_ns"] = rays.First() / kChunk;
        state.counters["sector_ns"] = sectors.First() / kChunk;
        if (allocs != 0) orn_bench::Fail(state, "an aim frame allocated");

        rig.battle.Close();
    }
    orn::AnimationEventDispatcher::Instance().Clear();
    orn::App::Destroy();
}
BENCHMARK(BM_AimFrames)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
