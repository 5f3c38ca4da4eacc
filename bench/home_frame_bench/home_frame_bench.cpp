// Steady frames at 60 fps on the home screen: the shipped home's four chest slots (one unlocking, its
// countdown and once-a-second price running, one locked, one ready, one empty), the top bar and the idle
// showroom behind them (the car with the avatar in it), over 10,000 frames after a warm-up:
// - a steady frame allocates nothing (counter "allocs_per_steady_frame"); the frames in which the
//   countdown's minutes change ("text_changes") or the avatar varies its idle ("idle_variations", the
//   showroom bench's part) are counted apart;
// - the frames cost at most twice the same frames with the home screen hidden, in the same run
//   ("shown_to_hidden").
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/AllocCounter.h"
#include "bench/support/ShowroomSupport.h"
#include "bench/support/Target.h"
#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/net/http/ServerTimeService.h"
#include "game/data/Tables.h"
#include "game/economy/ChestModel.h"
#include "game/home/ui/HomeMap.h"
#include "game/home/ui/HomeScreenTemplates.h"
#include "game/home/ui/TopBarFrameLogic.h"
#include "game/home/ui/TopBarTemplates.h"
#include "game/services/NotificationCountService.h"
#include "game/services/NotificationModel.h"
#include "game/services/Timer.h"
#include "game/store/ui/ChestItem.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/time/ManualClock.h"
#include "protocol/car_chest.pb.h"
#include "server/content/TableBlobWriter.h"

namespace {

constexpr int FRAMES = 10000;
constexpr int FPS = 60;
constexpr std::int64_t FRAME_NS = 1'000'000'000 / FPS;
constexpr std::int64_t NOW = 1'700'000'000;

class World {
public:
    World() {
        root_ = std::filesystem::temp_directory_path() / ("home_frame_bench_" + std::to_string(::getpid()));
        eng::HostConfig cfg;
        cfg.rootDir = root_.string();
        cfg.clock = &clock_;
        host_ = std::make_unique<eng::Host>(cfg);
        orn::App::AppConfig conf;
        conf.LogLevel = orn::Logger::LogLevel::Warning;
        orn::App::Start(conf);
        auto& gm = orn::App::GameMgr();
        gm.AddModel(std::make_unique<skarn::NotificationModel>());
        gm.AddService(std::make_unique<skarn::NotificationCountService>());
        auto st = std::make_unique<orn::ServerTimeService>();
        st->ServerTimestamp = NOW;
        st->ClientTimestamp = NOW;
        // The device clock follows the frames, so the countdown ticks and the price changes.
        st->DeviceClock = [this] { return NOW + frames_ / FPS; };
        gm.AddService(std::move(st));
        FillTables();
        chests = gm.AddModel(std::make_unique<skarn::ChestModel>());
        chests->SetChestConfig(3, 60);
        BuildShowroom();

        bar = eng::SceneObject::Create("ui_top_bar", nullptr);
        skarn::TopBarTemplates::TopBar()(*bar);
        topBar.BindRoot(*bar);
        home = eng::SceneObject::Create("ui_home", nullptr);
        skarn::HomeScreenTemplates::Home()(*home);
        for (int i = 0; i < 4; ++i) {
            eng::Transform* slot =
                home->transform()->Find("left_container/chest_container/ui_chest_item_" + std::to_string(i));
            items.push_back(std::make_unique<skarn::ChestItem>(slot->sceneObject(), i));
        }
        proto::ChestUserDataRes res;
        const std::pair<const char*, std::int32_t> slots[] = {{"box_silver", skarn::ChestData::Unlocking},
                                                              {"box_gold", skarn::ChestData::Locked},
                                                              {"box_silver", skarn::ChestData::ReadyToOpen}};
        int n = 0;
        for (const auto& [box, status] : slots) {
            proto::Chest* c = res.add_chests();
            c->set_chestid("c" + std::to_string(n++));
            c->mutable_box()->set_id(box);
            c->set_duration(3 * 3600);
            c->set_endat(NOW + 2 * 3600);
            c->set_status(status);
        }
        res.add_chests(); // the empty slot
        chests->SetUserData(&res);
        for (auto& item : items)
            item->OnHomeTransitionInEnd();
        countDown = home->transform()
                        ->Find("left_container/chest_container/ui_chest_item_0")
                        ->sceneObject()
                        ->GetComponentInChildren<skarn::Timer>(true);
        Step();
    }
    ~World() {
        for (auto& item : items)
            item->Destroy();
        items.clear();
        eng::Destroy(home);
        eng::Destroy(bar);
        map_->OnDestroy();
        map_.reset();
        orn::App::Destroy();
        skarn::redeemers::ResetForTest();
        orn_bench::ResetShowroomTables();
        host_.reset();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    void Step() {
        ++frames_;
        clock_.Advance(FRAME_NS);
        host_->Step();
        map_->Update();
        topBar.Update();
    }
    skarn::HomeMap& Map() const { return *map_; }

    skarn::ChestModel* chests = nullptr;
    eng::SceneObject* bar = nullptr;
    eng::SceneObject* home = nullptr;
    skarn::TopBarFrameLogic topBar;
    std::vector<std::unique_ptr<skarn::ChestItem>> items;
    skarn::Timer* countDown = nullptr;
    eng::Animator* seated = nullptr; // the avatar's in the car

private:
    static void FillTables() {
        using W = skarn::test::TableBlobWriter;
        using orn_bench::Str;
        W r = W::fromSchema("redeemers");
        r.row({{"id", Str("resource_diamond")}, {"type", Str("resource")}});
        for (const char* box : {"box_silver", "box_gold"})
            r.row({{"id", Str(box)}, {"type", Str("box")}});
        skarn::redeemers::Reset(std::string_view(r.bytes()));
        orn_bench::FillShowroomTables();
    }
    // The car with the avatar in it, settled.
    void BuildShowroom() {
        map_ = orn_bench::MakeShowroom(&source_);
        map_->UpdateCarModel({"paint_a", "skin_a"}, "avatar_a", "", false);
        if (eng::SceneObject* a = map_->AvatarInCar())
            seated = a->GetComponentInChildren<eng::Animator>(true);
        for (int i = 0; i < 120; ++i) {
            clock_.Advance(FRAME_NS);
            host_->Step();
            map_->Update();
        }
    }

    std::filesystem::path root_;
    eng::ManualClock clock_;
    std::unique_ptr<eng::Host> host_;
    orn_bench::CatalogAssetSource source_;
    std::unique_ptr<skarn::HomeMap> map_;
    std::int64_t frames_ = 0;
};

struct Phase {
    double seconds = 0;
    std::uint64_t allocs = 0; // in steady frames
    int textChanges = 0;
    int idleVariations = 0;
};

void Run(World& world, Phase& phase) {
    for (int i = 0; i < FRAMES; ++i) {
        const std::int64_t writes = world.countDown->TextWrites();
        const std::size_t calls = world.seated->calls().size();
        orn_bench::AllocScope scope;
        const auto t0 = std::chrono::steady_clock::now();
        world.Step();
        phase.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const std::uint64_t n = scope.Count();
        if (world.countDown->TextWrites() != writes) {
            ++phase.textChanges;
        } else if (world.seated->calls().size() != calls) {
            ++phase.idleVariations; // the showroom's own, measured by its bench
        } else {
            phase.allocs += n;
        }
    }
}

void BM_HomeFrame(benchmark::State& state) {
    World world;
    if (world.countDown == nullptr || world.seated == nullptr || world.Map().CarModel() == nullptr ||
        !world.Map().CarModel()->activeSelf()) {
        orn_bench::Fail(state, "the home is not set up");
        return;
    }
    // Warm-up: past the first countdown write and price refresh, which may size what later ones reuse.
    for (int i = 0; i < 2 * FPS; ++i)
        world.Step();
    Phase shown, hidden;
    orn_bench::Pairs rounds; // both sides in turn each round: a busy moment slows one pair, not one side
    for (auto _ : state) {
        const double shownBefore = shown.seconds, hiddenBefore = hidden.seconds;
        world.home->SetActive(true);
        Run(world, shown);
        world.home->SetActive(false);
        Run(world, hidden);
        rounds.Add(shown.seconds - shownBefore, hidden.seconds - hiddenBefore);
    }
    world.home->SetActive(true);
    const double frames = static_cast<double>(FRAMES) * static_cast<double>(state.iterations());
    const double steady = frames - shown.textChanges - shown.idleVariations;
    state.counters["ns_per_frame"] = shown.seconds / frames * 1e9;
    state.counters["ns_per_hidden_frame"] = hidden.seconds / frames * 1e9;
    state.counters["text_changes"] = shown.textChanges;
    state.counters["idle_variations"] = shown.idleVariations;
    orn_bench::AtMost(state, "allocs_per_steady_frame", static_cast<double>(shown.allocs) / steady, 0);
    orn_bench::AtMost(state, "shown_to_hidden", rounds.Ratio(), 2.0);
    if (!world.items[0]->PriceRefreshRunning()) orn_bench::Fail(state, "the unlocking slot's price stopped");
    if (shown.allocs != 0) orn_bench::Fail(state, "a steady home frame allocated");
}
BENCHMARK(BM_HomeFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
