// Sorting 10,000 player names of mixed scripts (std::string) in UTF-16 unit order against
// std::string::compare on the same names, timed in turn in each round: the UTF-16 order should keep at least
// half the byte order's rate (0.67-0.75 here, quiet or beside busy loops). The sort reads each name into its units once and then compares bytes; sorting
// with CompareOrdinalUtf16 as the comparison measured 0.44-0.52 here, its decoding near the first difference
// costing more per comparison than memcmp.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "bench/support/Target.h"
#include "framework/core/log/TextUnits.h"

namespace {

std::vector<std::string> MixedNames(std::size_t n) {
    // Each name is in one script (Latin, accented Latin, Cyrillic, CJK, full-width), a quarter of them
    // decorated with an emoji; player names share prefixes often.
    const std::vector<std::vector<std::string>> scripts = {
        {"a", "b", "e", "k", "r", "s", "t", "A", "K", "S", "7", "_"},
        {"a", "\xC3\xA9", "\xC3\xBC", "\xC3\xB1", "l", "o", "\xC3\x85"},
        {"\xD0\x98", "\xD0\xB2", "\xD0\xB0", "\xD0\xBD", "\xD0\xBE"},
        {"\xE5\xBC\xA0", "\xE4\xB8\x89", "\xE7\x8E\x8B", "\xE6\x9D\x8E", "\xE5\xB0\x8F"},
        {"\xEF\xBC\xA1", "\xEF\xBC\xA2", "\xEF\xBC\x91", "\xEF\xBD\x98"}};
    const std::vector<std::string> emoji = {"\xF0\x9F\x98\x80", "\xF0\x9F\x94\xA5", "\xE2\x98\x85"};
    std::mt19937 rng(84);
    std::uniform_int_distribution<std::size_t> script(0, scripts.size() - 1), len(2, 10), deco(0, 3);
    std::vector<std::string> names;
    names.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::vector<std::string>& parts = scripts[script(rng)];
        std::uniform_int_distribution<std::size_t> pick(0, parts.size() - 1);
        std::string s;
        for (std::size_t k = len(rng); k > 0; --k)
            s += parts[pick(rng)];
        if (deco(rng) == 0) s += emoji[pick(rng) % emoji.size()];
        names.push_back(std::move(s));
    }
    return names;
}

// Sorts a fresh copy of the names (the copy is not timed).
template <typename Sort> double SortNanos(const std::vector<std::string>& names, Sort sort) {
    std::vector<std::string> v = names;
    auto t0 = std::chrono::steady_clock::now();
    sort(v);
    double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(v.data());
    return ns;
}

void BM_SortNamesOrdinalUtf16(benchmark::State& state) {
    const std::vector<std::string> names = MixedNames(10000);
    auto utf16 = [](std::vector<std::string>& v) { orn::TextUnits::SortOrdinalUtf16(v); };
    auto bytes = [](std::vector<std::string>& v) {
        std::sort(v.begin(), v.end(),
                  [](const std::string& a, const std::string& b) { return a.compare(b) < 0; });
    };
    // Rate ratio: the byte sort's time over ours, the median of each round's own pair; which side goes first
    // alternates, so neither always meets the caches the other left.
    orn_bench::Pairs rounds;
    bool oursFirst = true;
    for (auto _ : state) {
        double ours = 0, theirs = 0;
        if (oursFirst) {
            ours = SortNanos(names, utf16);
            theirs = SortNanos(names, bytes);
        } else {
            theirs = SortNanos(names, bytes);
            ours = SortNanos(names, utf16);
        }
        oursFirst = !oursFirst;
        rounds.Add(theirs, ours);
    }
    orn_bench::AtLeast(state, "rate_vs_byte_sort", rounds.Ratio(), 0.5);
}
// A fixed 20 rounds: the smoke run's time bound gave one round, the first and coldest, which read 0.42.
BENCHMARK(BM_SortNamesOrdinalUtf16)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
