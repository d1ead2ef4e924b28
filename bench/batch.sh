#!/usr/bin/env bash
# Feeds the built program two generated 200,000-command scripts and prints,
# for each, commands per second, write calls per command and per flush point
# (every prompt and every reply line is one), and heap allocations.
#   usage: bash bench/batch.sh [path/to/intset]    (default: build/release/intset)
# Needs awk; strace for the write calls, valgrind for the allocations.
set -euo pipefail
bin=${1:-build/release/intset}
commands=200000
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A small churning set: values 0 to 31 under add, delete, search and show.
awk -v n="$commands" 'BEGIN {
    srand(1)
    for (i = 0; i < n; i++) {
        r = rand(); v = int(rand() * 32)
        if (r < 0.35) print "add " v
        else if (r < 0.70) print "delete " v
        else if (r < 0.95) print "search " v
        else print "show"
    }
}' > "$work/churn"

# A large set: 10,000 values added, then add, delete and search over twice
# that many values, so that it stays near 10,000.
awk -v n="$commands" 'BEGIN {
    srand(2)
    for (i = 0; i < 10000; i++) print "add " 2 * i
    for (; i < n; i++) {
        r = rand(); v = int(rand() * 20000)
        if (r < 1 / 3) print "add " v
        else if (r < 2 / 3) print "delete " v
        else print "search " v
    }
}' > "$work/large"

printf '%-6s %9s %8s %10s %9s %9s %7s %7s %9s %8s\n' script commands seconds 'cmds/s' writes flushes 'w/cmd' 'w/flush' allocs 'adds'
for script in churn large; do
    # Best of five runs, output to /dev/null.
    best=
    for _ in 1 2 3 4 5; do
        start=$(date +%s%N)
        "$bin" < "$work/$script" > /dev/null
        elapsed=$(($(date +%s%N) - start))
        if [[ -z $best || $elapsed -lt $best ]]; then best=$elapsed; fi
    done
    "$bin" < "$work/$script" > "$work/out"
    prompts=$(grep -o 'set> ' "$work/out" | wc -l)
    lines=$(tr -cd '\n' < "$work/out" | wc -c)
    flushes=$((prompts + lines))
    duplicates=$(grep -c 'WARNING: duplicate input' "$work/out" || true)
    added=$(($(grep -c '^add ' "$work/$script") - duplicates))

    writes=n/a
    if command -v strace > /dev/null; then
        strace -qq -e trace=write -e signal=none -o "$work/trace" "$bin" < "$work/$script" > /dev/null
        writes=$(wc -l < "$work/trace")
    fi
    allocs=n/a
    if command -v valgrind > /dev/null; then
        valgrind --leak-check=no "$bin" < "$work/$script" > /dev/null 2> "$work/valgrind"
        allocs=$(sed -n 's/.*total heap usage: \([0-9,]*\) allocs.*/\1/p' "$work/valgrind" | tr -d ,)
    fi
    awk -v s="$script" -v c="$commands" -v ns="$best" -v w="$writes" -v f="$flushes" \
        -v a="$allocs" -v added="$added" 'BEGIN {
        sec = ns / 1e9
        wc = (w == "n/a") ? "n/a" : sprintf("%.3f", w / c)
        wf = (w == "n/a") ? "n/a" : sprintf("%.3f", w / f)
        printf "%-6s %9d %8.3f %10.0f %9s %9d %7s %7s %9s %8d\n", s, c, sec, c / sec, w, f, wc, wf, a, added
    }'
done
echo "adds: values actually added (each needs one node); $(nproc) cores"
