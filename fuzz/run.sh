#!/usr/bin/env bash
# Builds the fuzz target and fuzzes for a while on one core, from the seed
# corpus, with command-sized inputs and the dictionary of command words.
#   usage: bash fuzz/run.sh [SECONDS]    (default: 600)
# Nothing is left in the source tree but the build folder: what the run grows
# stays in a temporary folder, which is removed, and an input that fails is
# kept in a temporary folder of its own, named at the end. Copy it into
# fuzz/regressions/ once the fault is mended, so that it stays found.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
cmake --preset fuzz > /dev/null
cmake --build --preset fuzz > /dev/null
corpus=$(mktemp -d)
findings=$(mktemp -d)
trap 'rm -rf "$corpus"; rmdir "$findings" 2> /dev/null || echo "failing inputs: $findings"' EXIT
build/fuzz/fuzz/intset_fuzz -max_len=512 -dict=fuzz/intset.dict -max_total_time="$seconds" \
    -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" fuzz/corpus fuzz/regressions
