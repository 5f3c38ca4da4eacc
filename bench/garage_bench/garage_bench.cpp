// The garage's two hot paths, each as a ratio in one run:
// - a 50-car "/car/infos" answer applied at once against one rebuild of the resulting garage (target <= 2x:
//   the answer builds and matches its 50 records, then rebuilds once; a rebuild per car would cost some 50x.
//   The rebuild's red-dot pass stopped formatting its ids, which halved the rebuild, 62-72 to 33-41 us,
//   while the records stay 11-22 us: 1.41-1.68x over five runs on a loaded machine, 1.16-1.28x before);
// - the red-dot pass over 60 cars after a blueprint change (warm cost cache, no parsing) against the same
//   walk over cost lists parsed beforehand (target <= 3x: the pass also builds each car's two dot ids and
//   level key and finds its rows).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/AllocCounter.h"
#include "bench/support/Target.h"
#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "game/data/RedeemerData.h"
#include "game/data/Tables.h"
#include "game/economy/InventoryController.h"
#include "game/economy/UserInventoryModel.h"
#include "game/garage/GarageController.h"
#include "game/garage/GarageUtil.h"
#include "game/garage/UserGarageModel.h"
#include "game/services/GameNotificationIDs.h"
#include "game/services/NotificationCountService.h"
#include "game/services/NotificationModel.h"
#include "platform/engine/host/Host.h"
#include "protocol/car_chest.pb.h"
#include "server/content/TableBlobWriter.h"

namespace {

// Measures the garage model's answer handling and the controller's red-dot pass, each beside a
// reference run in the same iteration. A World starts the host and app, writes five small tables,
// registers models, a service and controllers, and prepares an answer for as many cars as asked
// without applying it. Each benchmark applies that answer once before timing, so the timed rounds
// work on a filled garage. Tables, answer, blueprints and level rows build their keys from the
// same car index. Tables and cost cache live outside the World, so its destructor has to reset
// them.
constexpr int CARS = 60;
constexpr int ANSWER = 50;
constexpr int ROUNDS = 20;

std::string CarId(int i) {
    return "car_" + std::to_string(i);
}

double Seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

class World {
public:
    // owned must not exceed CARS, since the tables have rows for 60 cars only. Passing 50 leaves
    // the last ten unowned, passing 60 leaves none.
    explicit World(int owned) {
        root_ = std::filesystem::temp_directory_path() / ("garage_bench_" + std::to_string(::getpid()));
        eng::HostConfig cfg;
        cfg.rootDir = root_.string();
        host_ = std::make_unique<eng::Host>(cfg);
        orn::App::AppConfig conf;
        conf.LogLevel = orn::Logger::LogLevel::Warning;
        orn::App::Start(conf);
        FillTables();
        auto& gm = orn::App::GameMgr();
        gm.AddModel(std::make_unique<skarn::NotificationModel>());
        counts = gm.AddService(std::make_unique<skarn::NotificationCountService>());
        gm.AddModel(std::make_unique<skarn::UserInventoryModel>());
        inventory = gm.AddController(std::make_unique<skarn::InventoryController>());
        garage = gm.AddModel(std::make_unique<skarn::UserGarageModel>());
        ctl = gm.AddController(std::make_unique<skarn::GarageController>());
        for (int i = 0; i < owned; ++i) {
            proto::CarInfo* c = res.add_cars();
            c->set_carid(CarId(i));
            // Level 1 makes the next level 2, the only one the level table has rows for.
            c->set_tanklevel(1);
            c->set_skininuse("skin_" + std::to_string(i));
            for (const char* slot : {"ability", "main_weapon"}) {
                proto::CarSlotInfo* s = c->add_slots();
                s->set_slotname(slot);
                s->set_level(2);
            }
        }
    }
    // The app is destroyed first, so its models and controllers are gone before the tables and the
    // cost cache are emptied. Clearing the cache also lets the next World start cold instead of
    // inheriting parsed costs. The directory goes last, after the host, and a failed delete is
    // ignored.
    ~World() {
        orn::App::Destroy();
        skarn::tank::ResetForTest();
        skarn::tank_level_up::ResetForTest();
        skarn::redeemers::ResetForTest();
        skarn::tank_skin::ResetForTest();
        skarn::skill_basic::ResetForTest();
        skarn::GarageUtil::ClearCostCache();
        host_.reset();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    // Rows refer to each other by id: a tank names its two skills and its blueprint, its level row
    // is keyed like "car_7_lv2", and blueprints and gold each need a redeemers row. An id changed
    // in one place must be changed in the others.
    static void FillTables() {
        using W = skarn::test::TableBlobWriter;
        // The value's type is picked by its position in TableValue: 0 for bool, 1 for the 32-bit
        // integer, 3 for text.
        auto str = [](const std::string& s) { return skarn::TableValue(std::in_place_index<3>, s); };
        auto num = [](std::int32_t v) { return skarn::TableValue(std::in_place_index<1>, v); };
        auto yes = skarn::TableValue(std::in_place_index<0>, true);
        W t = W::fromSchema("tank");
        W l = W::fromSchema("tank_level_up");
        W r = W::fromSchema("redeemers");
        W sk = W::fromSchema("tank_skin");
        W b = W::fromSchema("skill_basic");
        for (const char* id : {"sk_main", "sk_ab"})
            b.row({{"id", str(id)}});
        r.row({{"id", str("resource_gold")}, {"type", str("resource")}});
        for (int i = 0; i < CARS; ++i) {
            const std::string bp = CarId(i) + "_bp";
            // The display order runs against creation order: car_0 gets 60 and car_59 gets 1. The
            // raw string pieces join into JSON such as [{"id":"car_0_bp","q":10}].
            t.row({{"id", str(CarId(i))},
                   {"enabled", yes},
                   {"display_order", num(CARS - i)},
                   {"skill_main_weapon", str("sk_main")},
                   {"skill_ability", str("sk_ab")},
                   {"unlock_items", str(R"([{"id":")" + bp + R"(","q":10}])")}});
            l.row({{"id", str(CarId(i) + "_lv2")},
                   {"level", num(2)},
                   {"upgrade_materials", str(R"([{"id":")" + bp + R"(","q":20}])")},
                   {"upgrade_resources", str(R"([{"id":"resource_gold","q":1000}])")}});
            r.row({{"id", str(bp)}, {"type", str("tank_blueprint")}});
            sk.row({{"id", str("skin_" + std::to_string(i))},
                    {"appearance", str("model_" + std::to_string(i))}});
        }
        const std::string tb = t.bytes(), lb = l.bytes(), rb = r.bytes();
        skarn::tank::Reset(std::string_view(tb));
        skarn::tank_level_up::Reset(std::string_view(lb));
        skarn::redeemers::Reset(std::string_view(rb));
        const std::string skb = sk.bytes(), bb = b.bytes();
        skarn::tank_skin::Reset(std::string_view(skb));
        skarn::skill_basic::Reset(std::string_view(bb));
    }

    skarn::NotificationCountService* counts = nullptr;
    skarn::InventoryController* inventory = nullptr;
    skarn::UserGarageModel* garage = nullptr;
    skarn::GarageController* ctl = nullptr;
    proto::CarInfosRes res;

private:
    std::filesystem::path root_;
    std::unique_ptr<eng::Host> host_;
};

void BM_CarInfosAnswer(benchmark::State& state) {
    World world(ANSWER);
    // Applied once untimed, so that the timed calls update 50 cars already held instead of
    // inserting them.
    world.garage->AddCarsToGarage(world.res.cars());
    orn_bench::Pairs rounds; // both sides in turn each round: a busy moment slows one pair, not one side
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < ROUNDS; ++i)
            world.garage->AddCarsToGarage(world.res.cars());
        const double apply = Seconds(t0);
        t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < ROUNDS; ++i)
            world.garage->UpdateGarageList();
        rounds.Add(apply, Seconds(t0));
    }
    orn_bench::AtMost(state, "answer_to_rebuild_ratio", rounds.Ratio(), 2.0);
    // Seconds for 20 calls become microseconds per call: 0.0008 s gives 0.0008 / 20 * 1e6 = 40.
    state.counters["answer_us"] = rounds.First() / ROUNDS * 1e6;
    state.counters["rebuild_us"] = rounds.Second() / ROUNDS * 1e6;
    // The same 50 ids were applied 61 times, once before timing and 3 x 20 times in it, so a
    // higher count would mean cars were added again instead of matched by id.
    if (world.garage->CarCount() != ANSWER) orn_bench::Fail(state, "the garage does not hold the answer");
}
BENCHMARK(BM_CarInfosAnswer)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RedDotsAfterBlueprints(benchmark::State& state) {
    World world(CARS);
    world.garage->AddCarsToGarage(world.res.cars());
    // Pre-parsed lists: what the pass would cost with no parsing and no cache lookup.
    std::vector<std::pair<std::string, skarn::RedeemerDataList>> parsed;
    for (const auto& car : world.garage->MyCars()) {
        // The lookup can come back null when the next level has no row, so the text below falls
        // back to an empty one instead of dereferencing it.
        const auto row = skarn::GarageUtil::GetTankLevelConfig(car->ID, car->Level + 1);
        parsed.emplace_back(
            skarn::GameNotificationIDs::Fill(skarn::GameNotificationIDs::GARAGE_CAR_FORMAT, car->ID),
            skarn::RedeemerDataHelper::ParseRedeemerDataArray(row ? row->upgrade_materials : ""));
    }
    for (const auto& car : world.garage->GarageList())
        parsed.emplace_back(
            skarn::GameNotificationIDs::Fill(skarn::GameNotificationIDs::GARAGE_NEW_CAR_AVAILABLE_FORMAT,
                                             car->ID),
            skarn::RedeemerDataHelper::ParseRedeemerDataArray(car->Config ? car->Config->unlock_items : ""));
    // 25 blueprints cover both of car_0's blueprint prices, 10 to unlock and 20 for level 2; the
    // change names no other car.
    const skarn::RedeemerDataList change{std::make_shared<skarn::RedeemerData>("car_0_bp", 25)};
    world.inventory->UpdateInventory(change); // warms the cache
    // Read after the warming update, so the first parses are not counted and a later rise means a
    // text was parsed again.
    const std::size_t warm = skarn::GarageUtil::ParseCount();
    orn_bench::Pairs rounds; // both sides in turn each round: a busy moment slows one pair, not one side
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < ROUNDS; ++i) {
            world.ctl->UpdateUpgradeCounts();
            world.ctl->UpdateUnlockCounts();
        }
        const double pass = Seconds(t0);
        t0 = std::chrono::steady_clock::now();
        // The reference keeps the two steps that produce a result, the affordability check and the
        // write to the same count service, and takes the entries in the pass's order: upgrades,
        // then unlocks.
        for (int i = 0; i < ROUNDS; ++i)
            for (const auto& [id, costs] : parsed)
                world.counts->SetNotificationCount(
                    id, skarn::UserInventoryHelper::CheckIsRedeemerEnough(costs) ? 1 : 0);
        rounds.Add(pass, Seconds(t0));
    }
    // One more change goes through the inventory after timing, so the parse check below also
    // covers that route and not just the direct calls.
    world.inventory->UpdateInventory(change);
    orn_bench::AtMost(state, "parses_when_warm", static_cast<double>(skarn::GarageUtil::ParseCount() - warm),
                      0);
    orn_bench::AtMost(state, "red_dot_ratio", rounds.Ratio(), 3.0);
    if (skarn::GarageUtil::ParseCount() != warm) orn_bench::Fail(state, "the warm pass parsed cost texts");
}
BENCHMARK(BM_RedDotsAfterBlueprints)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
