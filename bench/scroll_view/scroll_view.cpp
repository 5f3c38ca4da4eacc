// The recycling list's per-frame step: a vertical view 600 high, 100-high items, one per line, scrolled by
// setting the content position. The 10,000-element list is compared with an 8-element list of the same
// visible size (nothing recycles):
// - 1 px per frame: ratio large/small (target <= 1.5, independent of N);
// - one screen per frame: the large list against the small list re-bound in full every frame (target <= 1.5).
// Counters: binds and heap allocations per frame; a steady step must allocate nothing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "bench/support/AllocCounter.h"
#include "bench/support/Target.h"
#include "framework/ui/widget/OrnDynamicScrollView.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/testing/TestHost.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"

namespace {

struct Element : orn::ScrollElement {
    explicit Element(int v) : value(v) {}
    int value;
};

struct Item : orn::OrnDynamicScrollViewItem {
    void SetData(const orn::ScrollElement* e) override {
        benchmark::DoNotOptimize(shown = static_cast<const Element*>(e)->value);
    }
    int shown = 0;
};

struct View {
    orn::OrnDynamicScrollView* view = nullptr;
    eng::RectTransform* content = nullptr;
    float range = 0;

    View(eng::SceneObject* parent, Item* prefab, int n) {
        eng::SceneObject* root = eng::SceneObject::Create("ScrollView", parent->transform());
        root->AddComponent<eng::RectTransform>()->SetSizeDelta({400, 600});
        eng::SceneObject* vp = eng::SceneObject::Create("Viewport", root->transform());
        auto* vrt = vp->AddComponent<eng::RectTransform>();
        vrt->SetAnchors({0, 0}, {1, 1});
        vrt->SetSizeDelta({0, 0});
        vrt->SetPivot({0, 1});
        eng::SceneObject* c = eng::SceneObject::Create("Content", vp->transform());
        content = c->AddComponent<eng::RectTransform>();
        content->SetAnchors({0, 1}, {0, 1});
        content->SetPivot({0, 1});
        auto* scroll = root->AddComponent<eng::ScrollArea>();
        scroll->horizontal = false;
        scroll->vertical = true;
        scroll->SetViewport(vrt);
        scroll->SetContent(content);
        view = root->AddComponent<orn::OrnDynamicScrollView>();
        view->ItemPrefab = prefab;
        view->scrollViewAlignmentInfo.fitScrollViewWidth = true;
        view->scrollViewAlignmentInfo.itemHeight = 100;
        view->scrollViewAlignmentInfo.maxItemsPerLine = 1;
        auto list = std::make_shared<orn::ScrollElementList>();
        for (int i = 0; i < n; ++i)
            list->push_back(std::make_shared<Element>(i));
        view->SetItemData(list);
        range = 100.0f * static_cast<float>(n) - 600;
    }
    void Scroll(float y) {
        content->SetAnchoredPosition({0, y});
        view->Update();
    }
};

template <class F> double Seconds(int first, int frames, F&& step) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int f = first; f < first + frames; ++f)
        step(f);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_ScrollViewStep(benchmark::State& state) {
    eng::TestHost th;
    eng::SceneObject* canvas = eng::SceneObject::Create("Canvas");
    canvas->AddComponent<eng::RectTransform>();
    eng::SceneObject* tpl = eng::SceneObject::Create("Item", canvas->transform());
    tpl->AddComponent<eng::RectTransform>();
    Item* prefab = tpl->AddComponent<Item>();
    View large(canvas, prefab, 10000);
    View small(canvas, prefab, 8);
    th.Step(); // start: pools made, first binds
    constexpr int FRAMES = 10000;

    // Stretches of the two sides of a ratio in turn: a busy moment slows one pair, not one side. The large
    // view's fine scroll runs whole before its jumps, which would break its 1 px steps.
    constexpr int STRETCH = 500;
    orn_bench::Pairs fine, screen;
    std::int64_t allocs = 0, frames = 0, binds = 0;
    for (auto _ : state) {
        for (int s = 0; s < FRAMES; s += STRETCH) {
            const std::int64_t b0 = large.view->bindCount();
            const std::int64_t a0 = orn_bench::Allocations();
            const double fineLarge = Seconds(s, STRETCH, [&](int f) { large.Scroll(static_cast<float>(f)); });
            allocs += orn_bench::Allocations() - a0;
            binds += large.view->bindCount() - b0;
            frames += STRETCH;
            fine.Add(fineLarge,
                     Seconds(s, STRETCH, [&](int f) { small.Scroll(static_cast<float>(f % 200)); }));
        }
        for (int s = 0; s < FRAMES; s += STRETCH) {
            const std::int64_t a1 = orn_bench::Allocations();
            const double jumpLarge = Seconds(s, STRETCH, [&](int f) {
                large.Scroll(static_cast<float>((static_cast<std::int64_t>(f) * 600) % 999000));
            });
            allocs += orn_bench::Allocations() - a1;
            frames += STRETCH;
            screen.Add(jumpLarge, Seconds(s, STRETCH, [&](int) {
                           small.view->ForceUpdateScrollView();
                           small.Scroll(0);
                       }));
        }
    }
    orn_bench::AtMost(state, "ratio_1px", fine.Ratio(), 1.5);
    orn_bench::AtMost(state, "ratio_screen", screen.Ratio(), 1.5);
    state.counters["binds_per_frame_1px"] = static_cast<double>(binds) / (frames / 2.0);
    orn_bench::AtMost(state, "allocs_per_frame", static_cast<double>(allocs) / static_cast<double>(frames),
                      0);
    if (allocs != 0) orn_bench::Fail(state, "the view's steady step allocated");
}
BENCHMARK(BM_ScrollViewStep)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
