// 50 running tweens, 20 scripted animators with timed events and a 300-graphic canvas, stepped by the host: a
// steady frame allocates nothing (checked); its time is reported against a plain loop doing the same easing
// samples, property writes and animator timer ticks from prebuilt vectors (counter "ratio", the median of
// stretches timed on both sides in turn, target <= 2). Measured 1.80-1.85 (medians of ten runs 1.82-1.83) at
// loads from 11 to 15 on 15 cores. The figure moves by up to about 0.1 with where the batch step's code lands
// (a change elsewhere that moves its address alone raises its share by 1.5 points; the step aligned to 64
// bytes read 0.15 higher, built with branches kept inside 32-byte windows 0.05 higher), so it is the work and the code
// placement, not the timing. The tweens' batch step, with the alpha writes inline, is 38 % of the samples, the
// easing (sin, cos) 17 % on both sides, the animator ticks and their events 8 %, and the host's phases, hooks
// and canvas placement 5 %; an alpha-tweened graphic's colour change is committed by the render's count, with
// no render-phase walk. The step is bound by its per-entry work, not by memory: a second pass over the same,
// now warm, entries in one frame costs 90 % of the first, and a step from one contiguous array of prebuilt
// records, with none of the per-entry checks the contract needs (enabled, delay, a duration changed since the
// last frame, the end within 1 us, a replaced or freed target), measured within the placement's spread of it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/AllocCounter.h"
#include "bench/support/Target.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/time/ManualClock.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/tween/Tweener.h"

namespace {

constexpr std::int64_t kFrameNs = 16'666'667;
constexpr float kFrameS = 1.0f / 60.0f;
constexpr int kFrames = 1000;

class Beat : public eng::Behaviour {
public:
    int beats = 0;
    void OnBeat() { benchmark::DoNotOptimize(++beats); }
};

std::shared_ptr<const eng::AnimatorScript> LoopScript() {
    auto s = std::make_shared<eng::AnimatorScript>();
    eng::AnimatorScript::State loop;
    loop.name = "Loop";
    loop.length = 0.5f;
    loop.loop = true;
    loop.events.push_back({-1, 0.25f, "OnBeat", {}});
    s->states.push_back(loop);
    return s;
}

class World {
public:
    World() {
        root_ = std::filesystem::temp_directory_path() / ("ui_frame_" + std::to_string(::getpid()));
        eng::HostConfig cfg;
        cfg.rootDir = root_.string();
        cfg.clock = &clock_;
        host_ = std::make_unique<eng::Host>(cfg);
        eng::AnimationEvents::Register<Beat>("OnBeat", &Beat::OnBeat);

        eng::SceneObject* canvasObj = eng::SceneObject::Create("Canvas");
        canvasObj->AddComponent<eng::RectTransform>();
        canvasObj->AddComponent<eng::Canvas>();
        canvasObj->AddComponent<eng::Raycaster>();
        std::vector<eng::SceneObject*> items;
        for (int i = 0; i < 300; ++i) {
            eng::SceneObject* o = eng::SceneObject::Create("G" + std::to_string(i), canvasObj->transform());
            auto* rt = o->AddComponent<eng::RectTransform>();
            rt->SetSizeDelta({40, 40});
            rt->SetAnchoredPosition(
                {static_cast<float>(i % 20) * 45.0f - 450.0f, static_cast<float>(i / 20) * 45.0f});
            if (i % 3 == 0) {
                o->AddComponent<eng::Text>()->SetText("label");
            } else {
                o->AddComponent<eng::Image>();
            }
            items.push_back(o);
        }
        for (int i = 0; i < 50; ++i) {
            eng::SceneObject* o = items[static_cast<std::size_t>(i * 6 + 1)];
            eng::Tweener* t = nullptr;
            switch (i % 3) {
            case 0:
                t = eng::TweenAlpha::Begin(o, 1e6f, 0.0f);
                break;
            case 1:
                t = eng::TweenPosition::Begin(o, 1e6f, {500, 500, 0});
                break;
            default:
                t = eng::TweenScale::Begin(o, 1e6f, {2, 2, 2});
                break;
            }
            t->method = static_cast<eng::TweenMethod>(i % 6);
            tweens.push_back(t);
        }
        for (int i = 0; i < 20; ++i) {
            eng::SceneObject* o = eng::SceneObject::Create("Anim" + std::to_string(i));
            beats.push_back(o->AddComponent<Beat>());
            o->AddComponent<eng::Animator>()->SetScript(LoopScript());
        }
        for (int i = 0; i < 120; ++i) {
            Frame(); // settle: first meshes, every event once, caches warmed
        }
    }
    ~World() {
        host_.reset();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    void Frame() {
        clock_.Advance(kFrameNs);
        host_->Step();
    }

    std::vector<eng::Tweener*> tweens;
    std::vector<Beat*> beats;

private:
    std::filesystem::path root_;
    eng::ManualClock clock_;
    std::unique_ptr<eng::Host> host_;
};

// The same work without the toolkit's dispatch: from prebuilt vectors, the 50 eased samples written to the
// same properties (alpha, local position, local scale), and 20 animator timers whose one event per loop
// calls the same receiver directly.
struct Plain {
    struct Tw {
        eng::TweenMethod method;
        double elapsed;
        int kind; // 0 alpha, 1 position, 2 scale
        eng::Graphic* graphic;
        eng::Transform* transform;
    };
    std::vector<Tw> tweens;
    std::vector<float> timers;
    std::vector<unsigned char> fired;
    std::vector<Beat*> receivers;

    Plain(const std::vector<eng::Tweener*>& src, const std::vector<Beat*>& beats)
        : timers(beats.size(), 0.0f), fired(beats.size(), 0), receivers(beats) {
        for (std::size_t i = 0; i < src.size(); ++i) {
            eng::Tweener* t = src[i];
            tweens.push_back(
                {t->method, 0.0, static_cast<int>(i % 3), t->GetComponent<eng::Graphic>(), t->transform()});
        }
    }
    void Frame() {
        for (Tw& t : tweens) {
            t.elapsed += kFrameS;
            float f = eng::Ease(t.method, static_cast<float>(t.elapsed / 1e6));
            if (t.kind == 0) {
                eng::Color c = t.graphic->color();
                c.a = 1.0f - f;
                t.graphic->SetColor(c);
            } else if (t.kind == 1) {
                t.transform->SetLocalPosition(eng::Vector3::LerpUnclamped({0, 0, 0}, {500, 500, 0}, f));
            } else {
                t.transform->SetLocalScale(eng::Vector3::LerpUnclamped({1, 1, 1}, {2, 2, 2}, f));
            }
        }
        for (std::size_t i = 0; i < timers.size(); ++i) {
            timers[i] += kFrameS;
            if (!fired[i] && timers[i] >= 0.25f) {
                fired[i] = 1;
                receivers[i]->OnBeat();
            }
            if (timers[i] >= 0.5f) {
                timers[i] -= 0.5f;
                fired[i] = 0;
            }
        }
    }
};

void BM_UiFrame(benchmark::State& state) {
    World world;
    Plain plain(world.tweens, world.beats);
    // Each stretch of frames is timed on both sides in turn, one pair; the ratio is the pairs' median, so a
    // busy moment of the machine slows one pair, not one side of the run.
    constexpr int kStretch = 100;
    orn_bench::Pairs stretches;
    std::uint64_t frames = 0, allocs = 0;
    for (auto _ : state) {
        for (int first = 0; first < kFrames; first += kStretch) {
            orn_bench::AllocScope scope;
            auto t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < kStretch; ++i) {
                world.Frame();
            }
            auto t1 = std::chrono::steady_clock::now();
            allocs += scope.Count();
            for (int i = 0; i < kStretch; ++i) {
                plain.Frame();
            }
            auto t2 = std::chrono::steady_clock::now();
            stretches.Add(std::chrono::duration<double, std::nano>(t1 - t0).count(),
                          std::chrono::duration<double, std::nano>(t2 - t1).count());
        }
        frames += kFrames;
    }
    orn_bench::AtMost(state, "allocs_per_frame", static_cast<double>(allocs) / static_cast<double>(frames),
                      0);
    state.counters["ui_ns_per_frame"] = stretches.First() / kStretch;
    state.counters["plain_ns_per_frame"] = stretches.Second() / kStretch;
    orn_bench::AtMost(state, "ratio", stretches.Ratio(), 2);
    if (allocs != 0) {
        orn_bench::Fail(state, "steady ui frames allocate");
    }
}
BENCHMARK(BM_UiFrame)->Unit(benchmark::kMillisecond);

} // namespace
