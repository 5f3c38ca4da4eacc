// The inventory's change broadcast and the after-change merge, each as a ratio against a baseline in the
// same run:
// - a push (1031) of 200 records over three types, with the economy listener and four recording listeners:
//   the broadcast costs at most 2.0 times the bare absolute update of the same records (counter
//   "broadcast_ratio"), and allocates only the three event bodies ("extra_allocs" 0);
// - MergeAfterChangeRedeemers over 100 trades of 20 entries costs at most 2.0 times copying the same 2,000
//   entries into a vector ("merge_ratio").
#include <benchmark/benchmark.h>

#include <any>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/AllocCounter.h"
#include "bench/support/Target.h"
#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/events/EventMgr.h"
#include "framework/net/stream/StreamMsg.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/data/RedeemerData.h"
#include "game/data/Tables.h"
#include "game/economy/EconomyController.h"
#include "game/economy/InventoryController.h"
#include "game/economy/UserEconomyModel.h"
#include "game/economy/UserInventoryModel.h"
#include "platform/engine/host/Host.h"
#include "protocol/item_store.pb.h"
#include "protocol/stream_push_chat.pb.h"
#include "server/content/TableBlobWriter.h"

namespace {

// Times two economy paths against plain work on the same data, both sides inside one iteration. A
// World boots a host and the app, fills the redeemers table, registers models, controllers and
// recorders, then sends one push so that later rounds repeat a settled state. The broadcast
// benchmark drives the model and the controller directly with the parsed list, which keeps message
// decoding out of both timings. The merge benchmark needs no World and builds its trades in
// memory. World's order matters: the table and the handlers must be in place before that first
// push.
constexpr int RECORDS = 200;
constexpr int ROUNDS = 200;
const char* const TYPES[] = {"resource", "tank", "tank_blueprint"};

// Indexes 0 to 3 are fixed resource names; from 4 on the prefix comes from i % 3, so 4 gives
// "tank_4", 5 "tank_blueprint_5" and 6 "resource_6". The index in the name keeps the ids distinct.
std::string IdOf(int i) {
    if (i == 0) return "resource_gold";
    if (i == 1) return "resource_diamond";
    if (i == 2) return "resource_xp";
    if (i == 3) return "resource_rb_point";
    return std::string(TYPES[i % 3]) + "_" + std::to_string(i);
}
// Must agree with IdOf: without the i < 4 case, "resource_diamond" (1 % 3 = 1) would be filed as a
// tank. Over 200 records this yields 69 resources, 66 tanks and 65 blueprints.
const char* TypeOf(int i) {
    return i < 4 ? "resource" : TYPES[i % 3];
}

double Seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct Recorder {
    std::size_t seen = 0;
    // The cast is unchecked, so this handler may only be registered for events sent as
    // GeneralEvent. The pointer form of any_cast yields null for another body type, which then
    // goes uncounted instead of throwing.
    void On(const orn::Event& e) {
        const auto* g = static_cast<const orn::GeneralEvent*>(&e);
        if (const auto* body = std::any_cast<skarn::RedeemerChangeBody>(&g->body)) seen += body->size();
    }
};

class World {
public:
    World() {
        root_ = std::filesystem::temp_directory_path() / ("economy_bench_" + std::to_string(::getpid()));
        eng::HostConfig cfg;
        cfg.rootDir = root_.string();
        host_ = std::make_unique<eng::Host>(cfg);
        orn::App::AppConfig conf;
        conf.LogLevel = orn::Logger::LogLevel::Warning;
        orn::App::Start(conf);
        using W = skarn::test::TableBlobWriter;
        auto str = [](const std::string& s) { return skarn::TableValue(std::in_place_index<3>, s); };
        W w = W::fromSchema("redeemers");
        for (int i = 0; i < RECORDS; ++i)
            w.row({{"id", str(IdOf(i))}, {"type", str(TypeOf(i))}});
        const std::string blob = w.bytes();
        skarn::redeemers::Reset(std::string_view(blob));
        auto& gm = orn::App::GameMgr();
        gm.AddModel(std::make_unique<skarn::UserEconomyModel>());
        model = gm.AddModel(std::make_unique<skarn::UserInventoryModel>());
        ctl = gm.AddController(std::make_unique<skarn::InventoryController>());
        gm.AddController(std::make_unique<skarn::EconomyController>());
        for (Recorder& r : recorders)
            for (const char* t : TYPES)
                gm.EventMgr().RegisterHandler(orn::GameGeneralEvents::RedeemerDictChanged(t),
                                              orn::EventMgr::EventHandler(&r, &Recorder::On));
        // The records carry only id and quantity; their types stand in the table filled above.
        // Quantities run from 1 to 200, so none is zero.
        proto::SCRedeemerUpdate push;
        for (int i = 0; i < RECORDS; ++i) {
            proto::Redeemer* r = push.add_redeemers();
            r->set_id(IdOf(i));
            r->set_quantity(i + 1);
        }
        const std::string bytes = push.SerializeAsString();
        msg = orn::StreamMsg(1031, orn::Bytes(bytes.begin(), bytes.end()));
        list = skarn::RedeemerDataHelper::ParseRedeemerDataList(&push.redeemers());
        ctl->OnSCPushRedeemerChanged(msg); // first arrival: every record is filed and every event made
    }
    // The app goes first, while the recorders its handlers point at still exist, as members die
    // only after this body. The host is released before its directory is deleted, and the
    // error_code overload keeps a failed delete from throwing out of a destructor.
    ~World() {
        orn::App::Destroy();
        skarn::redeemers::ResetForTest();
        host_.reset();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    skarn::UserInventoryModel* model = nullptr;
    skarn::InventoryController* ctl = nullptr;
    Recorder recorders[4];
    orn::StreamMsg msg;
    skarn::RedeemerDataList list;

private:
    std::filesystem::path root_;
    std::unique_ptr<eng::Host> host_;
};

void BM_PushBroadcast(benchmark::State& state) {
    World world;
    orn_bench::Pairs rounds; // both sides in turn each round: a busy moment slows one pair, not one side
    std::uint64_t allocs = 0, bodyAllocs = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < ROUNDS; ++i)
            world.model->OnRedeemerUpdate(world.list);
        const double bare = Seconds(t0);
        t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < ROUNDS; ++i)
            world.ctl->Broadcast(world.list);
        rounds.Add(Seconds(t0), bare);
        // What the three bodies alone cost, against one whole broadcast.
        {
            // The inner block ends this count before the next scope opens. The std::any wrapper
            // belongs in it, because an event carries its body in one and that may take a heap
            // block of its own.
            orn_bench::AllocScope s;
            for (const char* t : TYPES)
                benchmark::DoNotOptimize(std::any(world.model->GetChangeBody(t)));
            bodyAllocs = s.Count();
        }
        orn_bench::AllocScope s;
        world.ctl->Broadcast(world.list);
        // Assigned, not added up: the counters report the last iteration.
        allocs = s.Count();
    }
    orn_bench::AtMost(state, "broadcast_ratio", rounds.Ratio(), 2.0);
    // Converted before subtracting, since the unsigned counts would wrap if the broadcast
    // allocated less: 5 against 6 gives -1 here, which still meets the limit of 0.
    orn_bench::AtMost(state, "extra_allocs", static_cast<double>(allocs) - static_cast<double>(bodyAllocs),
                      0);
    state.counters["broadcast_us"] = rounds.First() / ROUNDS * 1e6;
    state.counters["body_allocs"] = static_cast<double>(bodyAllocs);
    if (world.recorders[0].seen == 0) orn_bench::Fail(state, "the listeners heard nothing");
    if (allocs > bodyAllocs) orn_bench::Fail(state, "the broadcast allocated more than its bodies");
}
BENCHMARK(BM_PushBroadcast)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MergeAfterChange(benchmark::State& state) {
    skarn::ProtoTradeList trades;
    std::vector<proto::Redeemer> all;
    for (int t = 0; t < 100; ++t) {
        proto::RedeemerTradeResult* trade = trades.Add();
        for (int e = 0; e < 20; ++e) {
            proto::Redeemer* r = trade->add_afterchange();
            // A trade holds 20 consecutive ids (modulo 60) and starts 7 further on than the one
            // before, so neighbours share 13 and the first seven trades already reach all 60.
            // Trade 8's entry 4 gives 60 % 60 = 0, the id of trade 0's entry 0, with quantity 164
            // against 0.
            r->set_id("redeemer_entry_" + std::to_string((t * 7 + e) % 60));
            r->set_type("resource");
            r->set_quantity(t * 20 + e);
        }
    }
    orn_bench::Pairs rounds; // both sides in turn each round: a busy moment slows one pair, not one side
    std::size_t merged = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 100; ++i) {
            std::vector<proto::Redeemer> out;
            out.reserve(2000);
            for (const auto& t : trades)
                for (const auto& r : t.afterchange())
                    out.push_back(r);
            benchmark::DoNotOptimize(out.data());
        }
        const double copy = Seconds(t0);
        t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 100; ++i) {
            auto out = skarn::RedeemerDataHelper::MergeAfterChangeRedeemers(&trades);
            merged = static_cast<std::size_t>(out->size());
            benchmark::DoNotOptimize(out.get());
        }
        rounds.Add(Seconds(t0), copy);
    }
    orn_bench::AtMost(state, "merge_ratio", rounds.Ratio(), 2.0);
    // The 2,000 entries must collapse to 60 distinct ids, so a merge cannot pass by being fast at
    // dropping entries or leaving duplicates apart.
    if (merged != 60) orn_bench::Fail(state, "the merge lost or invented ids");
}
BENCHMARK(BM_MergeAfterChange)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
