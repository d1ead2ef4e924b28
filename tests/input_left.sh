#!/usr/bin/env bash
# Where the program leaves a file on standard input for whoever reads it
# next: just after the last character it used, after quit (doc/behaviour.md's
# example, as written there) and when memory runs out.
#   usage: input_left.sh path/to/intset path/to/intset_failing_allocation
set -u
bin=$(realpath "$1")
failing=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
cd "$work" || exit 1
intset() { "$bin" "$@"; }

# check NAME GOT WANT: compares two texts, shown as od -c when they differ.
check() {
    if [[ $2 == "$3" ]]; then
        echo "ok: $1"
    else
        echo "FAIL: $1"
        diff <(printf '%s' "$3" | od -c) <(printf '%s' "$2" | od -c)
        failures=$((failures + 1))
    fi
}

# The example of doc/behaviour.md; a trailing dot keeps the last line end in $(...).
got=$(printf 'quit\nX\n' > f; (intset; cat) < f; echo .)
check "quit leaves the line end after it and all that follows" "$got" $'set> \nX\n.'

# The second add's node cannot be allocated: the input is left just after
# its number, the last character used.
printf 'add 1\nadd 2\nadd 3\nquit\nX\n' > f
got=$( (INTSET_FAIL_ALLOCATION=2 "$failing" 2> err; echo "status $?"; cat) < f; echo .)
check "out of memory winds the input back" "$got" $'set> set> status 1\n\nadd 3\nquit\nX\n.'
check "out of memory says so" "$(cat err)" "intset: out of memory"

if ((failures > 0)); then
    echo "$failures check(s) failed"
    exit 1
fi
