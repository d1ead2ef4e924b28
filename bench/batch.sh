#!/usr/bin/env bash
# Feeds built programs two generated 200,000-command scripts and prints, for
# each, commands per second with output to /dev/null and into a pipe, the
# write(2) and read(2) calls it makes, and its heap allocations.
#   usage: bash bench/batch.sh [path/to/intset ...]    (default: build/release/intset)
# Give an older build as a second path to compare the two on the same scripts.
# Needs awk; strace for the system calls, valgrind for the allocations.
set -euo pipefail
bins=("$@")
((${#bins[@]} > 0)) || bins=(build/release/intset)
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

# best SCRIPT BIN PIPE: the best of five runs in nanoseconds, output to
# /dev/null, or through a pipe into cat when PIPE is 1.
best() {
    local best= start elapsed
    for _ in 1 2 3 4 5; do
        start=$(date +%s%N)
        if (($3)); then "$2" < "$work/$1" | cat > /dev/null; else "$2" < "$work/$1" > /dev/null; fi
        elapsed=$(($(date +%s%N) - start))
        if [[ -z $best || $elapsed -lt $best ]]; then best=$elapsed; fi
    done
    echo "$best"
}

printf '%-6s %-28s %11s %11s %8s %7s %9s\n' script program 'cmds/s null' 'cmds/s pipe' writes reads allocs
for script in churn large; do
    for bin in "${bins[@]}"; do
        null=$(best "$script" "$bin" 0)
        pipe=$(best "$script" "$bin" 1)
        writes=n/a reads=n/a allocs=n/a
        if command -v strace > /dev/null; then
            strace -qq -e trace=read,write -e signal=none -o "$work/trace" "$bin" < "$work/$script" | cat > /dev/null
            writes=$(grep -c '^write(1,' "$work/trace" || true)
            reads=$(grep -c '^read(0,' "$work/trace" || true)
        fi
        if command -v valgrind > /dev/null; then
            valgrind --leak-check=no "$bin" < "$work/$script" > /dev/null 2> "$work/valgrind"
            allocs=$(sed -n 's/.*total heap usage: \([0-9,]*\) allocs.*/\1/p' "$work/valgrind" | tr -d ,)
        fi
        awk -v s="$script" -v b="$bin" -v c="$commands" -v null="$null" -v pipe="$pipe" \
            -v w="$writes" -v r="$reads" -v a="$allocs" 'BEGIN {
            printf "%-6s %-28s %11.0f %11.0f %8s %7s %9s\n", s, b, c / (null / 1e9), c / (pipe / 1e9), w, r, a
        }'
    done
done
echo "best of five runs; $(nproc) cores"
