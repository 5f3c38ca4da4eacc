// The script host's per-frame and per-event costs and pb.decode, each against the raw Lua or protobuf call on
// the same function or bytes, timed in turn in each round. Counters: "ratio" is the host's throughput over the raw
// call's (targets: Update >= 0.8, EmitEvent >= 0.3, pb.decode >= 0.08). pb.decode builds a Lua table per
// message and pushes a key per set field on top of protobuf's parse: some 100 us for a 2 KB battle update.
// No shipped script decodes one; one that decoded every update (10 a second) would spend 0.1 % of a core.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/protocol/BattleUpdateFixture.h"
#include "bench/support/Target.h"
#include "framework/core/serial/ProtoBufUtil.h"
#include "game/startup/script/LuaApi.h"
#include "game/startup/script/LuaMgr.h"
#include "platform/engine/testing/TestHost.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Host {
    eng::TestHost th;
    std::string root;
    skarn::LuaMgr mgr{true, skarn::LuaMgr::Env{[] { return nullptr; }, "", nullptr}};
    explicit Host(const std::string& main) {
        char tmpl[] = "/tmp/script-bench-XXXXXX";
        root = mkdtemp(tmpl);
        std::filesystem::create_directories(root + "/core");
        std::filesystem::create_directories(root + "/game");
        std::ofstream(root + "/core/main.lua") << main;
        orn::ScriptStartParams p;
        p.luaCorePath = root + "/core";
        p.luaGamePath = root + "/game";
        mgr.LaunchLocal(p);
    }
    ~Host() {
        mgr.Shutdown();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

// Each round times the raw call, then the host's: one pair (raw / host), so a busy moment of the machine slows
// one pair, not one side.
void Add(orn_bench::Pairs& rounds, Clock::time_point t0, Clock::time_point t1, Clock::time_point t2) {
    rounds.Add(static_cast<double>((t1 - t0).count()), static_cast<double>((t2 - t1).count()));
}

void BM_Update(benchmark::State& state) {
    Host h("function update() end");
    lua_State* L = h.mgr.VM()->State();
    orn_bench::Pairs rounds;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < 64; ++i) {
            lua_getglobal(L, "update");
            lua_pcall(L, 0, 0, 0);
        }
        const auto t1 = Clock::now();
        for (int i = 0; i < 64; ++i)
            h.mgr.Update();
        const auto t2 = Clock::now();
        Add(rounds, t0, t1, t2);
    }
    orn_bench::AtLeast(state, "ratio", rounds.Ratio(), 0.8);
}
BENCHMARK(BM_Update);

void BM_EmitEvent(benchmark::State& state) {
    Host h("events = { broadcast = function(name, args) end }");
    lua_State* L = h.mgr.VM()->State();
    orn_bench::Pairs rounds;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < 64; ++i) {
            lua_getglobal(L, "events");
            lua_getfield(L, -1, "broadcast");
            lua_remove(L, -2);
            lua_pushstring(L, "battle_start");
            lua_createtable(L, 2, 0);
            lua_pushnumber(L, i);
            lua_rawseti(L, -2, 1);
            lua_pushstring(L, "two");
            lua_rawseti(L, -2, 2);
            lua_pcall(L, 2, 0, 0);
        }
        const auto t1 = Clock::now();
        for (int i = 0; i < 64; ++i)
            h.mgr.EmitEvent("battle_start", {i, std::string("two")});
        const auto t2 = Clock::now();
        Add(rounds, t0, t1, t2);
    }
    orn_bench::AtLeast(state, "ratio", rounds.Ratio(), 0.3);
}
BENCHMARK(BM_EmitEvent);

void BM_PbDecode(benchmark::State& state) {
    const auto bytes = orn::ProtoBufUtil::Serialize(orn_bench::MakeUpdate());
    Host h("function decode(b) return pb.decode('proto.SCBattleUpdate', b) end");
    lua_State* L = h.mgr.VM()->State();
    orn_bench::Pairs rounds;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        {
            proto::SCBattleUpdate m;
            bool ok = m.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()));
            benchmark::DoNotOptimize(ok);
            benchmark::DoNotOptimize(m);
        }
        const auto t1 = Clock::now();
        lua_getglobal(L, "decode");
        lua_pushlstring(L, reinterpret_cast<const char*>(bytes.data()), bytes.size());
        lua_pcall(L, 1, 1, 0);
        benchmark::DoNotOptimize(lua_istable(L, -1));
        lua_pop(L, 1);
        const auto t2 = Clock::now();
        Add(rounds, t0, t1, t2);
    }
    orn_bench::AtLeast(state, "ratio", rounds.Ratio(), 0.08);
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_PbDecode);

} // namespace
