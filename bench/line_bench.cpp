// What a key of an incremental search costs against the bytes of history it
// scans: a pattern found nowhere, so that every line is read to its end,
// looked for back (Ctrl-R) and forth (Ctrl-S), with a first byte that is in
// no line and with one that starts a candidate at every tenth byte.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "editor/bindings.h"
#include "editor/line.h"

namespace {

using editor::Command;
using editor::Line;

// A history of lines `length` bytes long, as many as it keeps: digits,
// spaces and fours, never a '#'.
Line& filled(std::size_t length) {
    static Line line;
    static std::size_t made = 0;
    if (made != length) {
        line = Line();
        for (std::size_t i = 0; i < Line::HISTORY; ++i) {
            std::string text = "add " + std::to_string(i);
            while (text.size() < length) {
                text += " 1234567890";
            }
            text.resize(length);
            line.insert(text);
            line.enter();
        }
        made = length;
    }
    return line;
}

std::size_t historyBytes(std::size_t length) {
    return filled(length).historySize() * length;
}

// One key of a search that fails: the pattern typed after Ctrl-R or Ctrl-S,
// then Ctrl-G.
void search(benchmark::State& state, bool forward, const char* pattern) {
    const auto length = static_cast<std::size_t>(state.range(0));
    Line& line = filled(length);
    if (forward) {
        line.apply(Command::First);
        line.apply(Command::Home);
    }
    const std::string typed(pattern);
    for (auto _ : state) {
        line.apply(forward ? Command::SearchForward : Command::SearchBack);
        for (const char c : typed) {
            line.apply(Command::Insert, static_cast<unsigned char>(c));
        }
        benchmark::DoNotOptimize(line.search().failed);
        line.apply(Command::Abort);
    }
    line.withdraw();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations())
                            * static_cast<std::int64_t>(historyBytes(length)));
}

void back(benchmark::State& state) {
    search(state, false, "#");
}
void backOnFours(benchmark::State& state) {
    search(state, false, "4#");
}
void forth(benchmark::State& state) {
    search(state, true, "#");
}
void forthOnFours(benchmark::State& state) {
    search(state, true, "4#");
}

BENCHMARK(back)->Arg(64)->Arg(4000);
BENCHMARK(backOnFours)->Arg(64)->Arg(4000);
BENCHMARK(forth)->Arg(64)->Arg(4000);
BENCHMARK(forthOnFours)->Arg(64)->Arg(4000);

}  // namespace

BENCHMARK_MAIN();
