#!/usr/bin/env bash
# Two builds of the program answer generated scripts alike: the Linux one and
# the Windows one under wine, every line end of the Windows one CR LF.
#   usage: same_answers.sh path/to/intset path/to/intset.exe [SCRIPTS]
set -u
native=$1 windows=$2 count=${3:-20}
wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
for ((seed = 1; seed <= count; seed++)); do
    # Every command, bad and out-of-range numbers, words split over lines,
    # values from all seven buckets, and a quit somewhere or nowhere.
    awk -v seed="$seed" 'BEGIN {
        srand(seed)
        n = 200 + int(rand() * 2000)
        for (i = 0; i < n; i++) {
            r = rand()
            v = rand() < 0.8 ? int(rand() * 100) - 50 : int(rand() * 4294967296) - 2147483648
            if (r < 0.3) print "add " v
            else if (r < 0.45) print "delete " v
            else if (r < 0.65) print "search " v
            else if (r < 0.7) print "add\n" v
            else if (r < 0.75) printf "search %dabc\n", v
            else if (r < 0.8) print "delete -"
            else if (r < 0.83) print "add 99999999999"
            else if (r < 0.86) print "ADD " v
            else if (r < 0.9) print "add " v "\r"
            else print "show"
        }
        if (rand() < 0.5) print "quit\nshow"
    }' > "$work/in"
    # Deadlines that only a hang reaches; status 124 says one was.
    timeout 300 "$native" < "$work/in" > "$work/native" 2>&1
    native_status=$?
    WINEDEBUG=-all timeout 300 "$wine" "$windows" < "$work/in" > "$work/windows" 2>&1
    windows_status=$?
    if perl -0777 -ne 'exit(/(?<!\r)\n/ ? 1 : 0)' "$work/windows" \
        && tr -d '\r' < "$work/windows" | cmp -s - "$work/native" \
        && [[ $native_status == 0 && $windows_status == 0 ]]; then
        echo "ok: script $seed ($(wc -l < "$work/in") lines)"
    else
        echo "FAIL: script $seed: statuses $native_status and $windows_status"
        tr -d '\r' < "$work/windows" | diff - "$work/native" | head -n 5
        failures=$((failures + 1))
    fi
done
echo "$((count - failures)) passed, $failures failed"
((failures == 0))
