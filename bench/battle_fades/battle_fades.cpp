// 100 grass tufts of 3 renderers sharing one source material fade together through the battle's material
// collection (7 levels), and 6 tanks fade on their own materials (30 levels), for 1,000 frames with the fades
// restarted every 40 frames. The frames are compared, in the same run, with a reference that writes the same
// values into prebuilt materials and assigns the same prebuilt arrays. Frames without a restart allocate
// nothing once every level has been reached; the variant count stays within the distinct keys reached. Each
// run times the fades' frames and then the reference's (one host steps both, so they cannot take turns frame
// by frame), and each stretch of one restart's frames is a pair: the ratio is the median of the pairs' own,
// so a busy moment of the machine slows one stretch, not one side of the whole figure. Target 2.0: measured
// 1.58-1.84 at a load of 27 on 15 cores (each frame's best over the runs gives 1.34): the controls' writes
// (the renderers' arrays, the variants' values by name) are most of both sides, beside one driver step,
// a weak handle of control, target and renderer and a variant lookup per control and frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <vector>

#include "bench/support/AllocCounter.h"
#include "bench/support/Target.h"
#include "framework/core/time/CoroutineMgr.h"
#include "game/battle/render/BattleMaterialCollectionMgr.h"
#include "game/battle/render/BattleTransparentControl.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/render/Shader.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/testing/TestHost.h"

namespace {

using namespace skarn;
using Clock = std::chrono::steady_clock;
using Mats = std::vector<std::shared_ptr<eng::Material>>;
constexpr int kFrames = 1000;
constexpr int kRestart = 40;
constexpr int kTufts = 100;
constexpr int kTanks = 6;

struct Scene {
    std::shared_ptr<eng::Shader> shader = eng::Shader::Create("grass", {{"_alpha", eng::ShaderPropertyType::Float}});
    std::shared_ptr<eng::Material> source = std::make_shared<eng::Material>(shader);
    BattleMaterialCollectionMgr mgr;
    std::vector<eng::MeshRenderer*> grass;
    std::vector<eng::MeshRenderer*> tanks;
    std::vector<std::unique_ptr<BattleTransparentControl>> controls;

    Scene() {
        for (int t = 0; t < kTufts; ++t) {
            auto* root = eng::SceneObject::Create("tuft");
            TransparentControlConfig c;
            c.target = eng::Weak<eng::SceneObject>(root);
            c.gradientLevels = 7;
            c.transparentField = "_alpha";
            c.semiTransparentValue = 0.45f;
            c.setShadow = true;
            c.transparentQueueOffset = -1;
            c.batchingStrt = BatchingStrategy::MaterialMgr;
            c.MaterialMgr = &mgr;
            for (int i = 0; i < 3; ++i) {
                auto* r = eng::SceneObject::Create("blade", root->transform())->AddComponent<eng::MeshRenderer>();
                r->SetSharedMaterial(source);
                grass.push_back(r);
                c.renderers.emplace_back(r);
            }
            controls.push_back(std::make_unique<BattleTransparentControl>(std::move(c)));
        }
        for (int t = 0; t < kTanks; ++t) {
            auto* root = eng::SceneObject::Create("tank");
            TransparentControlConfig c;
            c.target = eng::Weak<eng::SceneObject>(root);
            c.gradientLevels = 30;
            c.transparentField = "_alpha";
            c.setShadow = true;
            c.transparentQueueOffset = -2;
            for (int i = 0; i < 2; ++i) {
                auto* r = eng::SceneObject::Create("part", root->transform())->AddComponent<eng::MeshRenderer>();
                r->SetSharedMaterial(std::make_shared<eng::Material>(shader));
                tanks.push_back(r);
                c.renderers.emplace_back(r);
            }
            controls.push_back(std::make_unique<BattleTransparentControl>(std::move(c)));
        }
    }
    void Request(int frame) {
        if (frame % kRestart != 0) return;
        const bool semi = (frame / kRestart) % 2 == 0;
        for (auto& c : controls) semi ? c->SemiTransparentShow() : c->Show(true);
    }
};

// The same writes without the control: prebuilt variants per level, prebuilt arrays, values by formula,
// one write per renderer slot on each fade step.
struct Reference {
    std::vector<Mats> grassArrays; // one single-slot array per grass level
    std::vector<std::shared_ptr<eng::Material>> tankMats;
    float grassValue = 1, tankValue = 1, grassFrom = 1, tankFrom = 1, grassTo = 1, tankTo = 1;
    int step = 0;

    explicit Reference(Scene& s) {
        for (int k = 0; k <= 8; ++k) grassArrays.push_back(Mats{std::make_shared<eng::Material>(*s.source)});
        for (auto* r : s.tanks) tankMats.push_back(r->material());
    }
    void Frame(Scene& s, int frame) {
        if (frame % kRestart == 0) {
            const bool semi = (frame / kRestart) % 2 == 0;
            grassFrom = grassValue;
            tankFrom = tankValue;
            grassTo = semi ? 0.45f : 1.0f;
            tankTo = semi ? 0.5f : 1.0f;
            step = 0;
        }
        ++step;
        grassValue = grassFrom + (grassTo - grassFrom) * std::min(static_cast<float>(step) / 7.0f, 1.0f);
        tankValue = tankFrom + (tankTo - tankFrom) * std::min(static_cast<float>(step) / 30.0f, 1.0f);
        // One write per renderer slot on each fade step, as the controls do.
        if (step <= 8) {
            const Mats& a = grassArrays[static_cast<std::size_t>(step)];
            for (auto* r : s.grass) {
                a[0]->SetFloat("_alpha", grassValue);
                if (r->sharedMaterials() != a) r->SetSharedMaterial(a[0]);
            }
        }
        if (step <= 31) {
            for (auto& m : tankMats) m->SetFloat("_alpha", tankValue);
        }
    }
};

// Nanoseconds since t0.
double Since(Clock::time_point t0) {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count());
}

void BM_Fades(benchmark::State& state) {
    std::uint64_t steadyAllocs = 0, restartAllocs = 0;
    std::size_t variants = 0, distinct = 0;
    orn_bench::Pairs stretches; // a stretch's fade frames, the same stretch's reference frames
    std::vector<double> fadeNs(kFrames), refNs(kFrames);
    // Each frame's best over the runs as well, a second view of the same frames.
    std::vector<double> fadeBest(kFrames, 1e300), refBest(kFrames, 1e300);
    for (auto _ : state) {
        eng::TestHost host;
        orn::CoroutineMgr::Init();
        auto scene = std::make_unique<Scene>();

        // Levels are all reached within the first two restarts (a half-show and a show).
        steadyAllocs = restartAllocs = 0;
        std::set<float> keys;
        for (int f = 0; f < kFrames; ++f) {
            const auto t0 = Clock::now();
            orn_bench::AllocScope allocs;
            scene->Request(f);
            host.Step();
            const auto n = allocs.Count();
            fadeNs[static_cast<std::size_t>(f)] = Since(t0);
            if (f >= 2 * kRestart) (f % kRestart == 0 ? restartAllocs : steadyAllocs) += n;
            keys.insert(FloatMaterialCollection::Quantize(scene->controls.front()->Transparent()));
        }
        variants = scene->mgr.VariantCount();
        distinct = keys.size();

        Reference ref(*scene);
        for (int f = 0; f < kFrames; ++f) {
            const auto t0 = Clock::now();
            ref.Frame(*scene, f);
            host.Step();
            refNs[static_cast<std::size_t>(f)] = Since(t0);
        }
        for (std::size_t f = 0; f < fadeNs.size(); ++f) {
            fadeBest[f] = std::min(fadeBest[f], fadeNs[f]);
            refBest[f] = std::min(refBest[f], refNs[f]);
        }
        for (int first = 0; first < kFrames; first += kRestart) {
            double fade = 0, reference = 0;
            for (int f = first; f < std::min(first + kRestart, kFrames); ++f) {
                fade += fadeNs[static_cast<std::size_t>(f)];
                reference += refNs[static_cast<std::size_t>(f)];
            }
            stretches.Add(fade, reference);
        }

        scene.reset();
        orn::CoroutineMgr::DeInit();
    }
    // The allocation and variant figures are the last run's.
    const double steadyFrames = kFrames - 2 * kRestart - (kFrames - 2 * kRestart) / kRestart;
    state.counters["ns_per_frame"] = stretches.First() / kRestart;
    // The time is a row of the targets' table (a miss shows there); allocations and variants fail the run.
    orn_bench::AtMost(state, "ratio_vs_reference", stretches.Ratio(), 2.0);
    orn_bench::AtMost(state, "steady_allocs_per_frame", static_cast<double>(steadyAllocs) / steadyFrames, 0);
    double fadeBestNs = 0, refBestNs = 0;
    for (std::size_t f = 0; f < fadeBest.size(); ++f) fadeBestNs += fadeBest[f], refBestNs += refBest[f];
    state.counters["best_frames_ratio"] = refBestNs > 0 ? fadeBestNs / refBestNs : 0;
    state.counters["restart_allocs"] = static_cast<double>(restartAllocs);
    state.counters["variants"] = static_cast<double>(variants);
    state.counters["distinct_keys"] = static_cast<double>(distinct);
    std::printf("battle_fades: ratio %.2f (limit 2.0), %.1f us/frame, steady allocs %llu, restart allocs %llu, "
                "variants %zu of %zu keys\n",
                stretches.Ratio(), stretches.First() / kRestart / 1000.0, static_cast<unsigned long long>(steadyAllocs),
                static_cast<unsigned long long>(restartAllocs), variants, distinct);
    if (steadyAllocs != 0) orn_bench::Fail(state, "a frame without a restart allocated");
    if (variants > distinct) orn_bench::Fail(state, "more variants than distinct quantised keys");
}

} // namespace

BENCHMARK(BM_Fades)->Iterations(15)->Unit(benchmark::kMillisecond);
