// The control-texture controller's update on a 256 x 256 floor texture with every texel running (armed
// for 127 frames, 100 of them measured), compared in the same run with a flat loop interpolating the same
// texels into an array of 8-bit texels, as the texture keeps them. Updates allocate nothing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "bench/support/AllocCounter.h"
#include "bench/support/Target.h"
#include "game/battle/render/BattleSplatControllTextures.h"
#include "platform/engine/math/Color.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/testing/TestHost.h"
#include "platform/engine/ui/Texture2D.h"

namespace {

using namespace skarn;
using Clock = std::chrono::steady_clock;
constexpr int kSide = 256;
constexpr int kFrames = 100;
constexpr int kArmedFrames = BattleSplatable::MAX_FRAMES;

void Arm(std::vector<PaintAnim>& anims) {
    for (std::size_t i = 0; i < anims.size(); ++i) {
        PaintAnim& a = anims[i];
        a.start = eng::Color(0.5f, 0.5f, 1.0f, 1.0f);
        a.end = i % 2 == 0 ? eng::Color(1, 0, 0, 1) : eng::Color(0, 1, 0, 1);
        a.controlInfo = PaintAnim::Pack(kArmedFrames, 0, true);
    }
}

void BM_ControlTextureUpdate(benchmark::State& state) {
    eng::TestHost host;
    eng::SceneObject* go = eng::SceneObject::Create("floor");
    auto* target = go->AddComponent<BattleSplatable>();
    auto* ctl = go->AddComponent<BattleSplatControllTextures>();
    ControllTextureInfo info;
    info.name = "ground";
    info.texXLength = kSide;
    info.texYLength = kSide;
    info.controlTargets = {target};
    ctl->controllTexInfos = {info};
    ctl->Start();
    if (ctl->Entries().size() != 1 || !ctl->Entries()[0].anims ||
        ctl->Entries()[0].anims->size() != static_cast<std::size_t>(kSide * kSide)) {
        orn_bench::Fail(state, "no floor control texture");
        return;
    }
    std::vector<PaintAnim>& anims = *ctl->Entries()[0].anims;
    const eng::Texture2D* tex = ctl->Entries()[0].tex.get();
    std::vector<PaintAnim> flat(anims.size());
    std::vector<eng::Color32> pixels(anims.size());

    orn_bench::Pairs rounds; // both sides in turn each round: a busy moment slows one pair, not one side
    std::uint64_t allocs = 0;
    for (auto _ : state) {
        Arm(anims);
        Arm(flat);
        ctl->SetDirty(tex);
        orn_bench::AllocScope scope;
        auto t0 = Clock::now();
        for (int f = 0; f < kFrames; ++f)
            ctl->Update();
        const double mineNs = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
        allocs += scope.Count();
        t0 = Clock::now();
        for (int f = 0; f < kFrames; ++f) {
            for (std::size_t i = 0; i < flat.size(); ++i) {
                PaintAnim& a = flat[i];
                if (a.controlInfo == 0) continue;
                const int frames = a.Frames(), done = a.Done() + 1;
                a.controlInfo = PaintAnim::Pack(frames, done, true);
                pixels[i] =
                    eng::Color::Lerp(a.start, a.end, static_cast<float>(done) / static_cast<float>(frames));
                if (done >= frames) a.controlInfo = 0;
            }
            benchmark::DoNotOptimize(pixels.data());
        }
        rounds.Add(mineNs, std::chrono::duration<double, std::nano>(Clock::now() - t0).count());
    }
    // The workload ran: every texel is still running after the measured frames.
    for (const PaintAnim& a : anims)
        if (!a.Running() || a.Done() != kFrames) {
            orn_bench::Fail(state, "a texel stopped early");
            break;
        }
    const double frames = static_cast<double>(state.iterations()) * kFrames;
    orn_bench::AtMost(state, "allocs_per_update", static_cast<double>(allocs) / frames, 0);
    orn_bench::AtMost(state, "update_ratio_vs_flat", rounds.Ratio(), 1.5);
    state.counters["update_us"] = rounds.First() / kFrames / 1000;
    state.counters["flat_us"] = rounds.Second() / kFrames / 1000;
    if (allocs != 0) orn_bench::Fail(state, "an update allocated");
}
BENCHMARK(BM_ControlTextureUpdate)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
