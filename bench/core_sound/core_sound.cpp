// SoundMgr.Update over 4 players x 32 looping sounds (frames where no sound ends allocate nothing) against a
// loop that reads the same 128 sources' isPlaying directly. Target ratio <= 3: the manager reaches each
// source through its entity's weak handle (a liveness check: a scene change may have freed it) where the
// direct loop holds raw pointers; some 2.5 ns a sound, 0.3 us a frame for 128 looping sounds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/AllocCounter.h"
#include "bench/support/Target.h"
#include "framework/core/assets/AssetSource.h"
#include "framework/core/sound/SoundEntity.h"
#include "framework/core/sound/SoundMgr.h"
#include "framework/core/sound/SoundPlayer.h"
#include "platform/engine/audio/AudioClip.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/testing/TestHost.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ns(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::nano>(b - a).count();
}


// Answers when flushed.
class BenchAssets : public orn::IAssetSource {
public:
    struct Handle : orn::IAssetHandle {
        std::string name = "loop";
        eng::AudioClip* clip = nullptr;
        const std::string& Name() const override { return name; }
        eng::Object* Asset() const override { return clip; }
        int RefCount() const override { return 1; }
        void AddRef() override {}
        void Release() override {}
    };
    void GetAssetAsync(const std::string& name, orn::AssetListener l) override {
        waiting.emplace_back(name, std::move(l));
    }
    void Flush() {
        auto w = std::move(waiting);
        for (auto& [n, l] : w)
            l(n, &handle, 0);
    }
    Handle handle;
    std::vector<std::pair<std::string, orn::AssetListener>> waiting;
};

constexpr int kPlayers = 4;
constexpr int kSounds = 32;

void BM_SoundMgrUpdate(benchmark::State& state) {
    eng::TestHost host;
    eng::AudioClip clip("loop", 1.0f);
    BenchAssets assets;
    assets.handle.clip = &clip;
    orn::SoundMgr mgr;
    std::vector<eng::AudioSource*> sources;
    std::vector<std::shared_ptr<orn::SoundEntity>> keep;
    for (int p = 0; p < kPlayers; ++p) {
        auto player = std::make_unique<orn::SoundPlayer>();
        player->SetAssetSource(&assets);
        player->Register("loop");
        assets.Flush();
        orn::SoundPlayer* raw = mgr.AddSoundPlayer("p" + std::to_string(p), std::move(player));
        for (int s = 0; s < kSounds; ++s) {
            auto e = std::make_shared<orn::SoundEntity>("loop", 1.0f, true, 0.0f, 1.0f, 500.0f);
            raw->Play(e);
            sources.push_back(e->Source());
            keep.push_back(e);
        }
    }
    eng::Host::Current().Step();
    mgr.Update(); // warm

    benchmark::DoNotOptimize(sources.data());

    // Each round a batch of updates, then the same checks made directly as many times: a busy moment of the
    // machine slows one round, not one side.
    constexpr int kBatch = 16;
    orn_bench::Pairs rounds;
    std::int64_t frames = 0;
    std::uint64_t count = 0;
    int playing = 0;
    for (auto _ : state) {
        const orn_bench::AllocScope allocs;
        const auto t0 = Clock::now();
        for (int n = 0; n < kBatch; ++n) mgr.Update();
        const auto t1 = Clock::now();
        count += allocs.Count();
        for (int n = 0; n < kBatch; ++n) {
            for (eng::AudioSource* s : sources)
                playing += s->isPlaying() ? 1 : 0;
            benchmark::DoNotOptimize(playing);
        }
        rounds.Add(Ns(t0, t1), Ns(t1, Clock::now()));
        frames += kBatch;
    }
    if (count != 0) orn_bench::Fail(state, "SoundMgr.Update allocated on a frame where no sound ended");
    if (sources.size() != static_cast<std::size_t>(kPlayers * kSounds) || !keep.back()->IsPlaying())
        orn_bench::Fail(state, "sounds are not playing");
    state.counters["allocs_per_update"] =
        frames ? static_cast<double>(count) / static_cast<double>(frames) : 0;
    orn_bench::AtMost(state, "ratio_vs_direct", rounds.Ratio(), 3.0);
    mgr.Clear();
}
BENCHMARK(BM_SoundMgrUpdate);

} // namespace
