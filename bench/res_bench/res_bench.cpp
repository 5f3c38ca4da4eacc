// Resource loading throughput, each ratio measured inside one run:
// - merging a 50,000-line server index into a table holding the cache and package indexes, against only
//   splitting the same text into lines and fields, summed over the iterations (target >= 0.25x: per line the
//   merge also refuses a second ':' with a search to the line's end, checks the name character by
//   character, parses the length and the flag, and compares name and checksum with the record it updates;
//   a profile of the merge gives 38 % to the line's fields, 12 % to the name check, 9 % to the compares and
//   25 % to the record; 0.27-0.41 over 13 runs, 4.2-5.0 against 1.4-1.5 ms on a loaded machine);
// - extracting and inflating a 16 MiB compressed package entry into the cache, against zlib's in-memory
//   inflate of the same bytes (target >= 0.5x);
// - a 16 MiB loopback download with MD5 verification, against the same download without it, median of nine
//   pairs (target >= 0.8x): the plain download takes no digest, the verified one hashes on the sink's own
//   thread beside the receive, so what is left is the hash's lag behind the body (MD5 runs at about 400 MB/s
//   on one core, the body arrives about as fast; the server's first byte, some 70 ms of each download, is
//   common to both); 0.80-0.92 over 8 runs, median 0.88, plain 113-143 ms, verified 127-166 ms, at load
//   19-23;
// - a first start caching 2,000 files through the loader, its index written by the loader's frame update,
//   against the same caching with one index write at the end (target <= 2x), for package files and for server
//   files. The frames' clock follows the wall clock: stepped 1/60 s a frame as fast as the loop runs, it ran
//   hundreds of times faster than a game's, so the loader's writes (spaced by frame time) came that much more
//   often, and the server-file figure read 1.04-2.23 over 10 runs; 0.93-1.12 beside a compiling build now.
// The ratios are reported as counters; failures of the work itself fail the run.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "bench/support/AllocCounter.h"
#include "bench/support/Target.h"
#include "framework/core/log/Logger.h"
#include "framework/res/files/DownloadMgr.h"
#include "framework/res/files/FileStatus.h"
#include "framework/res/files/ResLoader.h"
#include "platform/engine/app/Paths.h"
#include "platform/engine/testing/TestHost.h"
#include "server/TestServer.h"
#include "server/files/FileRoutes.h"
#include "tests/support/resfixtures/ResFixtures.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a) {
    return std::chrono::duration<double>(Clock::now() - a).count();
}

std::string IndexText(int lines, char salt) {
    std::string out;
    out.reserve(static_cast<std::size_t>(lines) * 56);
    for (int i = 0; i < lines; ++i) {
        std::string name = "bundle_" + std::to_string(i) + ".ab";
        std::string sum = orn_test::Md5Of(name + salt);
        out +=
            name + ":" + sum + "|" + std::to_string(1000 + i) + "|" + (i % 3 == 0 ? "true" : "false") + "\n";
    }
    return out;
}

// The baseline: lines and fields found and trimmed, nothing stored.
std::size_t SplitOnly(std::string_view text) {
    std::size_t fields = 0;
    for (std::size_t start = 0; start < text.size();) {
        auto nl = text.find('\n', start);
        std::string_view line = text.substr(start, nl == std::string_view::npos ? nl : nl - start);
        start = nl == std::string_view::npos ? text.size() : nl + 1;
        auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view right = line.substr(colon + 1);
        for (std::size_t s = 0;;) {
            auto bar = right.find('|', s);
            std::string_view f = right.substr(s, bar == std::string_view::npos ? bar : bar - s);
            while (!f.empty() && f.front() == ' ')
                f.remove_prefix(1);
            while (!f.empty() && f.back() == ' ')
                f.remove_suffix(1);
            fields += f.size() > 0;
            if (bar == std::string_view::npos) break;
            s = bar + 1;
        }
    }
    return fields;
}

void BM_IndexMerge(benchmark::State& state) {
    orn::Logger::Init(orn::Logger::LogLevel::Error, orn::Logger::LogTraceType::None);
    const std::string cache = IndexText(50000, 'c');
    const std::string pkg = IndexText(50000, 'p');
    const std::string server = IndexText(50000, 's');
    orn_bench::Pairs rounds; // both sides in turn each round: a busy moment slows one pair, not one side
    for (auto _ : state) {
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(SplitOnly(server));
        const double splitS = Seconds(t0);
        state.PauseTiming();
        auto table = std::make_unique<orn::FileStatusMgr>();
        table->LoadFromCache(cache);
        table->LoadFromStream(pkg);
        state.ResumeTiming();
        auto t1 = Clock::now();
        table->LoadFromServer(server);
        rounds.Add(splitS, Seconds(t1));
        if (table->ServerFiles().size() != 50000) orn_bench::Fail(state, "merge lost entries");
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
    orn_bench::AtLeast(state, "merge_vs_split", rounds.Ratio(), 0.25);
    state.counters["merge_ms"] = rounds.Second() * 1000;
    state.counters["split_ms"] = rounds.First() * 1000;
}
// Fifteen pairs: three left the median to one busy moment (0.24-0.30 beside a build); fifteen read 0.26-0.29.
BENCHMARK(BM_IndexMerge)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

std::string Payload(std::size_t n) {
    std::mt19937 rng(7);
    std::string words[] = {"tank ", "skill ", "effect ", "bundle ", "grass ", "goal ", "ball ", "gem "};
    std::string out;
    out.reserve(n);
    while (out.size() < n) {
        out += words[rng() % 8];
        if (rng() % 16 == 0) out += static_cast<char>('0' + rng() % 10);
    }
    out.resize(n);
    return out;
}

std::string ServedName(int i) {
    return "bundle_" + std::to_string(i) + ".ab";
}

struct Dir {
    std::filesystem::path p =
        std::filesystem::temp_directory_path() / ("orn-res-bench-" + std::to_string(::getpid()));
    Dir() { std::filesystem::create_directories(p); }
    ~Dir() {
        std::error_code ec;
        std::filesystem::remove_all(p, ec);
    }
};

void BM_PackageInflate(benchmark::State& state) {
    orn::Logger::Init(orn::Logger::LogLevel::Error, orn::Logger::LogTraceType::None);
    Dir dir;
    const std::string data = Payload(16u << 20);
    const std::string zipPath = (dir.p / "package.zip").string();
    if (!orn_test::WritePackageZip(zipPath, {{"big.bin", data, true}})) {
        orn_bench::Fail(state, "package not written");
        return;
    }
    const std::string compressed = skarn::test::ZlibCompress(data);
    orn::DownloadMgr dl;
    orn::ResLoader loader(dl);
    const std::string url = "jar:file://" + zipPath + "!/assets/res/big.bin";
    const std::string out = (dir.p / "big.bin").string();
    std::vector<unsigned char> mem(data.size());
    orn_bench::Pairs rounds; // both sides in turn each round: a busy moment slows one pair, not one side
    for (auto _ : state) {
        auto t0 = Clock::now();
        uLongf len = static_cast<uLongf>(mem.size());
        const int zr = uncompress(mem.data(), &len, reinterpret_cast<const Bytef*>(compressed.data()),
                                  static_cast<uLong>(compressed.size()));
        const double zlibS = Seconds(t0);
        if (zr != Z_OK || len != data.size()) orn_bench::Fail(state, "zlib inflate failed");
        auto t1 = Clock::now();
        const int rc = loader.ExtractEntry(url, out, true, static_cast<std::int64_t>(data.size()));
        rounds.Add(zlibS, Seconds(t1));
        if (rc != 0 || std::filesystem::file_size(out) != data.size())
            orn_bench::Fail(state, "extraction failed");
    }
    orn_bench::AtLeast(state, "extract_vs_zlib", rounds.Ratio(), 0.5);
}
BENCHMARK(BM_PackageInflate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_DownloadVerify(benchmark::State& state) {
    orn::Logger::Init(orn::Logger::LogLevel::Error, orn::Logger::LogTraceType::None);
    Dir dir;
    skarn::test::TestServerConfig sc;
    sc.https = false;
    skarn::test::TestServer server(sc);
    skarn::test::FileRoutes files(server);
    if (!server.Start()) {
        orn_bench::Fail(state, "server did not start");
        return;
    }
    const std::string data = Payload(16u << 20);
    files.SetFile("big.bin", data);
    const std::string md5 = orn_test::Md5Of(data);
    const std::filesystem::path target = dir.p / "big.bin";
    orn::DownloadMgr dl;
    orn::DownloadMgrConfig c;
    dl.Prepare(&c);
    auto fetch = [&](const std::string& sum) {
        // Untimed: a rename over an older file makes the file system write the new one back and drop the
        // old one inside the timed part, tens of milliseconds that vary more than the checksum costs.
        std::error_code ec;
        std::filesystem::remove(target, ec);
        int status = 1;
        auto t0 = Clock::now();
        dl.Download(dir.p.string(), files.OtaBase() + "/big.bin",
                    [&](const std::string&, const orn::DownloadStatus& st) { status = st.status; },
                    orn::DownloadType::Stream, false, {0, sum});
        while (status == 1) {
            dl.Update();
            // A frame's pause rather than a spin: a spinning main thread takes a core from the transfer.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const double s = Seconds(t0);
        dl.Update(); // frees the slot
        dl.Update();
        if (status != 0 || std::filesystem::file_size(target, ec) != data.size())
            orn_bench::Fail(state, "download failed");
        return s;
    };
    // Both sides in turn each round, which goes first alternating: a busy moment slows one pair, not one
    // side, and the second fetch of a pair (which follows the first's file removal) is not always the same
    // side (a plain side against itself read 0.96-1.01 in fixed order).
    orn_bench::Pairs rounds;
    bool plainFirst = true;
    for (auto _ : state) {
        double plainS = 0, verifiedS = 0;
        if (plainFirst) {
            plainS = fetch("");
            verifiedS = fetch(md5);
        } else {
            verifiedS = fetch(md5);
            plainS = fetch("");
        }
        plainFirst = !plainFirst;
        rounds.Add(plainS, verifiedS);
    }
    dl.Shutdown();
    server.Stop();
    // What the check adds is the hash's own core time: about 40 ms of MD5 for 16 MiB, on the sink's thread
    // beside a transfer of 30-60 ms (the rest of a fetch, 60-240 ms, is the same on both sides). Beside a
    // release build (load 11-13 on 15 cores) 24 runs read 0.72-0.96, median 0.85, 6 under 0.8. Taking the
    // copy or the file's writes off the receiving thread (the hash reading the file back, the receiving
    // thread doing just what the plain side does) measured no better (median 0.83): the transfer itself still
    // ran 5-30 ms longer while the hash ran, and the hash's 40-56 ms of CPU took 48-92 ms; a plain side
    // against itself reads 1.0.
    orn_bench::AtLeast(state, "verified_vs_plain", rounds.Ratio(), 0.8);
    state.counters["plain_ms"] = rounds.First() * 1000;
    state.counters["verified_ms"] = rounds.Second() * 1000;
}
// Twenty-one pairs, an odd count, so the median is one round's own ratio. Beside a build one pair's ratio
// spreads 0.42-1.31 (consecutive plain fetches alone vary 100-244 ms), so nine pairs left the run's median
// anywhere in 0.72-0.96; more pairs hold it nearer the ratio's own median: 0.78-0.86 over seven full tables
// beside a build (median 0.83), one of them under 0.8.
BENCHMARK(BM_DownloadVerify)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(21);

// A first start caching 2,000 files: all requested in one frame (as the pre-download and pre-load do), then
// frames run until every file is cached. Package files are extracted inside their request; server files come
// over loopback two at a time (the game's engine web-request kind). The cache index is written:
enum class IndexWrites { PerFrame, Once, PerFile };
// PerFrame: by the loader in each frame's update (its way: spaced while files load); Once: only after the
// last file; PerFile: after every cached file (the earlier way, for reference). "index_writes" counts the
// frames in which files finished.
struct FirstStart {
    double seconds = 0;
    int writes = 0;
    bool ok = false;
};

FirstStart CacheFiles(eng::TestHost& th, const std::string& base, const std::string& folder, int files,
                      IndexWrites mode) {
    FirstStart out;
    orn::DownloadMgr dl;
    orn::DownloadMgrConfig dc;
    dc.useWWW = true;
    dl.Prepare(&dc);
    orn::ResLoader loader(dl);
    orn::ResLoaderConfig rc;
    rc.cache_folder = folder;
    rc.enable_ota = !base.empty();
    rc.ota_res_server_url = base;
    rc.cache_stream_res = true;
    loader.Start();
    loader.Prepare(&rc);
    while (loader.Status() == orn::ST_PREPARE) {
        th.Step();
        dl.Update();
    }
    if (!loader.IsReady()) return out;
    int done = 0;
    int failed = 0;
    auto t0 = Clock::now();
    for (int i = 0; i < files; ++i) {
        loader.LoadRes(ServedName(i), [&](const std::string&, const orn::ResLoadStatus& st) {
            ++done;
            failed += st.status != 0;
            if (mode == IndexWrites::PerFile) {
                loader.SaveLocalIndexFile();
                ++out.writes;
            }
        });
    }
    int before = 0;
    // The frames' clock follows the wall clock, as a game's does: the loader spaces its writes by frame time,
    // and a loop stepping a fixed 1/60 s as fast as it can would run that time hundreds of times faster.
    auto last = Clock::now();
    for (;;) {
        if (mode == IndexWrites::PerFrame) {
            out.writes += done > before;
            before = done;
            loader.Update();
        }
        if (done == files) break;
        const auto now = Clock::now();
        th.SetFrameDelta(std::max(1e-6, std::chrono::duration<double>(now - last).count()));
        last = now;
        th.Step();
        dl.Update();
    }
    if (mode == IndexWrites::Once) {
        loader.SaveLocalIndexFile();
        out.writes = 1;
    }
    out.seconds = Seconds(t0);
    const std::string index = orn_test::ReadFile(folder + "/index.txt");
    out.ok = failed == 0 && std::count(index.begin(), index.end(), '\n') == files;
    dl.Shutdown();
    return out;
}

// Arg 0: package files; 1: update-server files.
void BM_FirstStartCacheIndex(benchmark::State& state) {
    orn::Logger::Init(orn::Logger::LogLevel::Error, orn::Logger::LogTraceType::None);
    // The smoke run (CTest sets ORN_BENCH_SMOKE) only checks that it works.
    const int kFiles = std::getenv("ORN_BENCH_SMOKE") != nullptr ? 100 : 2000;
    const bool server = state.range(0) == 1;
    eng::TestHost th;
    Dir dir;
    skarn::test::TestServerConfig sc;
    sc.https = false;
    skarn::test::TestServer srv(sc);
    skarn::test::FileRoutes routes(srv);
    if (!srv.Start()) {
        orn_bench::Fail(state, "server did not start");
        return;
    }
    orn_test::IndexWriter index;
    std::vector<orn_test::PackageEntry> pkg;
    for (int i = 0; i < kFiles; ++i) {
        const std::string body = "bundle bytes " + std::to_string(i);
        index.Add(ServedName(i), body);
        if (server)
            routes.SetFile(ServedName(i), body);
        else
            pkg.emplace_back(ServedName(i), body);
    }
    if (server)
        routes.SetFile("index.txt", index.Text());
    else
        pkg.emplace_back("index.txt", index.Text());
    if (!server && !orn_test::WritePackageZip(eng::Paths::packageArchivePath(), pkg)) {
        orn_bench::Fail(state, "package not written");
        return;
    }
    const std::string base = server ? routes.OtaBase() : std::string();
    FirstStart once, framed, perFile;
    orn_bench::Pairs rounds; // both sides in turn each round: a busy moment slows one pair, not one side
    int run = 0;
    for (auto _ : state) {
        const std::string tag = std::to_string(run++);
        // Which side goes first alternates, so neither always meets the other's leftovers.
        if (run % 2 == 1) {
            once = CacheFiles(th, base, (dir.p / ("once" + tag)).string(), kFiles, IndexWrites::Once);
            framed = CacheFiles(th, base, (dir.p / ("frame" + tag)).string(), kFiles, IndexWrites::PerFrame);
        } else {
            framed = CacheFiles(th, base, (dir.p / ("frame" + tag)).string(), kFiles, IndexWrites::PerFrame);
            once = CacheFiles(th, base, (dir.p / ("once" + tag)).string(), kFiles, IndexWrites::Once);
        }
        perFile = CacheFiles(th, base, (dir.p / ("file" + tag)).string(), kFiles, IndexWrites::PerFile);
        if (!once.ok || !framed.ok || !perFile.ok) orn_bench::Fail(state, "caching failed");
        rounds.Add(framed.seconds, once.seconds);
    }
    srv.Stop();
    orn_bench::AtMost(state, "per_frame_vs_once", rounds.Ratio(), 2.0);
    state.counters["per_file_vs_once"] = perFile.seconds / once.seconds; // for reference, no target
    state.counters["once_ms"] = once.seconds * 1000;
    state.counters["per_frame_ms"] = framed.seconds * 1000;
    state.counters["index_writes"] = framed.writes;
}
// One round of package files (about half a minute a side); five of server files, whose loopback transfers
// vary more than the index writes cost.
BENCHMARK(BM_FirstStartCacheIndex)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_FirstStartCacheIndex)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
