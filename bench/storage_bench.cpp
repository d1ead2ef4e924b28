// How the cost of the set's operations grows with its size. Values are drawn
// either from the exact-square range, where they fill four of the seven
// buckets, or from all 32-bit values, which fill all seven.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <unordered_set>
#include <utility>
#include <vector>

#include "storage/int_set.h"

namespace {

enum Spread { Square, Random };

// Setting up and restoring between timings must change the set as intended.
void require(bool done) {
    if (!done) {
        std::abort();
    }
}

// A set of `size` values, and a pool of values that are not in it.
struct Filled {
    IntSet table;
    std::vector<std::int32_t> members;
    std::vector<std::int32_t> absent;
};

// Builds each set once: the larger ones take seconds to fill.
Filled& filled(Spread spread, std::size_t size) {
    static std::map<std::pair<Spread, std::size_t>, std::unique_ptr<Filled>> cache;
    std::unique_ptr<Filled>& entry = cache[{spread, size}];
    if (entry) {
        return *entry;
    }
    const std::size_t pool = std::max<std::size_t>(size / 10, 16);
    std::mt19937 random(20261222);
    std::vector<std::int32_t> values;
    if (spread == Square) {
        values.resize(2 * 46340 + 1);
        std::iota(values.begin(), values.end(), -46340);
        std::shuffle(values.begin(), values.end(), random);
    } else {
        std::unordered_set<std::int32_t> seen;
        while (values.size() < size + pool) {
            const auto value = static_cast<std::int32_t>(random());
            if (seen.insert(value).second) {
                values.push_back(value);
            }
        }
    }
    entry = std::make_unique<Filled>();
    entry->members.assign(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(size));
    entry->absent.assign(values.begin() + static_cast<std::ptrdiff_t>(size),
                         values.begin() + static_cast<std::ptrdiff_t>(size + pool));
    for (const std::int32_t value : entry->members) {
        require(entry->table.add(value));
    }
    return *entry;
}

Filled& setUp(benchmark::State& state, Spread spread) {
    const auto size = static_cast<std::size_t>(state.range(0));
    state.SetComplexityN(state.range(0));
    state.SetLabel(spread == Square ? "four buckets" : "seven buckets");
    return filled(spread, size);
}

// Adds absent values; each time the pool is used up, takes them out again
// outside the timing, so the set stays within a tenth of its size.
void add(benchmark::State& state, Spread spread) {
    Filled& set = setUp(state, spread);
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(set.table.add(set.absent[next]));
        if (++next == set.absent.size()) {
            state.PauseTiming();
            for (const std::int32_t value : set.absent) {
                require(set.table.remove(value));
            }
            next = 0;
            state.ResumeTiming();
        }
    }
    for (std::size_t i = 0; i < next; ++i) {
        require(set.table.remove(set.absent[i]));
    }
}

// Removes the last tenth of the members added, which stand at the ends of
// their buckets; once all are gone, puts them back there outside the timing.
void remove(benchmark::State& state, Spread spread) {
    Filled& set = setUp(state, spread);
    const std::size_t pool = set.absent.size();
    const std::size_t first = set.members.size() - pool;
    std::size_t next = first;
    for (auto _ : state) {
        benchmark::DoNotOptimize(set.table.remove(set.members[next]));
        if (++next == set.members.size()) {
            state.PauseTiming();
            for (std::size_t i = first; i < next; ++i) {
                require(set.table.add(set.members[i]));
            }
            next = first;
            state.ResumeTiming();
        }
    }
    for (std::size_t i = first; i < next; ++i) {
        require(set.table.add(set.members[i]));
    }
}

// Looks up members spread over the whole set and absent values in turn.
void search(benchmark::State& state, Spread spread) {
    Filled& set = setUp(state, spread);
    const std::size_t stride = set.members.size() / set.absent.size();
    std::size_t next = 0;
    for (auto _ : state) {
        const std::size_t i = next / 2 % set.absent.size();
        const std::int32_t value = next % 2 == 0 ? set.members[i * stride] : set.absent[i];
        benchmark::DoNotOptimize(set.table.search(value));
        ++next;
    }
}

void toString(benchmark::State& state, Spread spread) {
    Filled& set = setUp(state, spread);
    for (auto _ : state) {
        benchmark::DoNotOptimize(set.table.toString());
    }
}

// Sizes 10^2 to 10^5; the exact-square range holds 92,681 values, so its
// largest set has 80,000.
void squareSizes(benchmark::internal::Benchmark* b) {
    b->Arg(100)->Arg(1000)->Arg(10000)->Arg(80000)->Complexity(benchmark::oN);
}
void randomSizes(benchmark::internal::Benchmark* b) {
    b->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN);
}

BENCHMARK_CAPTURE(add, square, Square)->Apply(squareSizes);
BENCHMARK_CAPTURE(add, random, Random)->Apply(randomSizes);
BENCHMARK_CAPTURE(search, square, Square)->Apply(squareSizes);
BENCHMARK_CAPTURE(search, random, Random)->Apply(randomSizes);
BENCHMARK_CAPTURE(remove, square, Square)->Apply(squareSizes);
BENCHMARK_CAPTURE(remove, random, Random)->Apply(randomSizes);
BENCHMARK_CAPTURE(toString, square, Square)->Apply(squareSizes);
BENCHMARK_CAPTURE(toString, random, Random)->Apply(randomSizes);

}  // namespace

BENCHMARK_MAIN();
