#!/usr/bin/env bash
# Builds the fuzz targets and fuzzes each for a share of the time on one core,
# from its seed corpus, with command-sized inputs: the prompt loop and the
# console (a third of the time, with the dictionary of command words), then
# the completion, the command line, the line editor and the terminal layer
# (a sixth each).
#   usage: bash fuzz/run.sh [SECONDS]    (default: 600)
# Nothing is left in the source tree but the build folder: what a run grows
# stays in a temporary folder, which is removed, and an input that fails is
# kept in a temporary folder of its own, named at the end. Copy it into the
# target's seed folder (fuzz/regressions/ for the loop) once the fault is
# mended, so that it stays found.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
cmake --preset fuzz > /dev/null
cmake --build --preset fuzz > /dev/null
corpus=$(mktemp -d)
findings=$(mktemp -d)
trap 'rm -rf "$corpus"; rmdir "$findings" 2> /dev/null || echo "failing inputs: $findings"' EXIT

# fuzz TARGET SECONDS SEEDS...: one target's run, from a fresh corpus folder.
fuzz() {
    local target=$1 time=$2
    shift 2
    mkdir "$corpus/$target"
    echo "== $target for $time s"
    "build/fuzz/fuzz/$target" -max_len=512 -max_total_time="$time" -print_final_stats=1 \
        -artifact_prefix="$findings/$target-" "$corpus/$target" "$@"
}
# libFuzzer's entropic schedule keeps, at every execution, the frequency of
# each feature seen; over the whole program's few thousand features that
# took half the time of each run, and the faults planted are found as fast
# without it. So it is for the line editor (8% more inputs a second, and a
# planted fault in Alt-D found in 4 to 32 s where the entropic schedule took
# 31 s to more than 60) and for the terminal layer, whose inputs are short.
fuzz intset_fuzz $((seconds / 3)) -entropic=0 -dict=fuzz/intset.dict fuzz/corpus fuzz/regressions
fuzz completion_fuzz $((seconds / 6)) -dict=fuzz/intset.dict fuzz/completion_corpus
fuzz command_line_fuzz $((seconds / 6)) fuzz/command_line_corpus
fuzz editor_fuzz $((seconds / 6)) -entropic=0 fuzz/editor_corpus
fuzz terminal_fuzz $((seconds / 6)) -entropic=0 fuzz/terminal_corpus
