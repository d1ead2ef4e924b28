#!/usr/bin/env bash
# End-to-end checks of the built program: scripts piped in, every byte of
# standard output and standard error and the exit status compared.
#   usage: e2e.sh path/to/intset
# INTSET_RUNNER, when set, is a command line that runs the program (valgrind,
# wine). INTSET_VERSION is the version the program must report.
# INTSET_CRLF=1: a Windows program, whose every line end must be CR LF; they
# are then compared as LF, and the checks of POSIX descriptors are skipped.
set -u
bin=$1
version=${INTSET_VERSION:?the version the program reports}
crlf=${INTSET_CRLF:-0}
read -r -a runner <<< "${INTSET_RUNNER:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# Every run has a deadline that only a hang reaches; status 124 says it was hit.
limit=300
intset() { timeout "$limit" "${runner[@]}" "$bin" "$@"; }

# ran NAME: after a run of a Windows program, checks that every line end of
# $work/out and $work/err is CR LF, then makes them LF.
ran() {
    ((crlf)) || return 0
    for stream in out err; do
        if perl -0777 -ne 'exit(/(?<!\r)\n/ ? 1 : 0)' "$work/$stream"; then
            sed -i 's/\r$//' "$work/$stream"
        else
            echo "FAIL: $1: a line end on standard $stream is not CR LF"
            failures=$((failures + 1))
        fi
    done
}

# expect NAME STATUS STDOUT [STDERR]: compares the last run, kept in
# $status, $work/out and $work/err.
expect() {
    printf '%s' "$3" > "$work/want.out"
    printf '%s' "${4:-}" > "$work/want.err"
    if [[ $status == "$2" ]] && cmp -s "$work/want.out" "$work/out" \
        && cmp -s "$work/want.err" "$work/err"; then
        echo "ok: $1"
        return
    fi
    if [[ $status == 124 ]]; then
        echo "FAIL: $1: waited $limit s for the program to end"
    else
        echo "FAIL: $1: status $status, expected $2"
    fi
    diff <(od -c "$work/want.out") <(od -c "$work/out") | head -n 20
    diff "$work/want.err" "$work/err" | head -n 20
    failures=$((failures + 1))
}

# feed NAME INPUT STATUS STDOUT [STDERR]: runs the program on INPUT.
feed() {
    printf '%s' "$2" > "$work/in"
    intset < "$work/in" > "$work/out" 2> "$work/err"
    status=$?
    ran "$1"
    expect "$1" "$3" "$4" "${5:-}"
}

empty='()-()-()-()-()-()-()'
add_error="Error! Please enter only a number after 'add'."

feed "a session ended by quit" \
    $'add 5\nadd 5\ndelete 9\nadd -3\nadd 3\nsearch 3\nsearch 4\nadd abc\nshow\nquit\nshow\n' 0 \
    "set> set> WARNING: duplicate input: 5
set> WARNING: target value not found: 9
set> set> set> true
set> false
set> $add_error
set> set> ()-()-(-3,3)-()-(5)-()-()
set> "

feed "end of input after a command" $'add 1\nshow\n' 0 \
    "set> set> ()-(1)-()-()-()-()-()
set> "
feed "end of input inside a command" 'add' 0 "set> $add_error
set> "
feed "empty input" '' 0 'set> '
feed "CR LF line ends" $'add 2\r\nshow\r\nquit\r\n' 0 \
    "set> set> ()-()-()-()-(2)-()-()
set> "

# The command line: help and version on standard output, anything else one
# line on standard error and status 2; in every case nothing is read.
args() {
    printf 'show\n' > "$work/in"
    { intset "$@" > "$work/out" 2> "$work/err"; status=$?; cat > "$work/rest"; } < "$work/in"
    ran "intset $*"
    if ! cmp -s "$work/in" "$work/rest"; then
        echo "FAIL: intset $*: read its input"
        failures=$((failures + 1))
    fi
}
args --version
expect "--version" 0 "intset $version
"
args -V
expect "-V" 0 "intset $version
"
args --help
if [[ $status == 0 && $(head -n 1 "$work/out") == 'Usage: intset [--help | --version]' ]] \
    && grep -q "intset < FILE" "$work/out" && [[ ! -s $work/err ]]; then
    echo "ok: --help"
else
    echo "FAIL: --help: status $status"
    failures=$((failures + 1))
fi
intset -h < /dev/null | tr -d '\r' > "$work/h"
cmp -s "$work/out" "$work/h" && echo "ok: -h is --help" || { echo "FAIL: -h"; failures=$((failures + 1)); }
args -x
expect "an unknown option" 2 '' "intset: unknown option '-x'
Try 'intset --help'.
"
args cmds.txt
expect "a file named as an argument" 2 '' "intset: unexpected argument 'cmds.txt': commands are read from standard input; to run a file of them, use 'intset < cmds.txt'
Try 'intset --help'.
"
args --version extra
expect "the first of help and version answers, whatever follows" 0 "intset $version
"
args - -
expect "standard input named twice" 2 '' "intset: extra operand '-': standard input is read once
Try 'intset --help'.
"
args $'-\e]0;x\a'
expect "control bytes in an argument are shown escaped" 2 '' "intset: unknown option '-\x1b]0;x\x07'
Try 'intset --help'.
"

# Arguments beyond ASCII are the words they are, never a look-alike option,
# and are refused showing their UTF-8 bytes. Wine makes a Windows program's
# UTF-16 command line from these bytes by the locale's character set, so they
# are passed in a UTF-8 locale.
refused_option() { printf "intset: unknown option '%s'\nTry 'intset --help'.\n" "$1"; }
refused_operand() {
    printf "intset: unexpected argument '%s': commands are read from standard input; to run a file of them, use 'intset < %s'\nTry 'intset --help'.\n" "$1" "$1"
}
while read -r name argument shown kind; do
    LC_ALL=C.UTF-8 args "$(printf '%b' "$argument")"
    expect "$name" 2 '' "$(refused_"$kind" "$shown")
"
done <<'EOF'
fullwidth-hyphen-V               \xef\xbc\x8dV                  \xef\xbc\x8dV                         operand
fullwidth-hyphens-version        \xef\xbc\x8d\xef\xbc\x8dversion \xef\xbc\x8d\xef\xbc\x8dversion       operand
unicode-hyphen-V                 \xe2\x80\x90V                  \xe2\x80\x90V                         operand
fullwidth-a                      \xef\xbd\x81bc                 \xef\xbd\x81bc                        operand
accented-letter                  caf\xc3\xa9                    caf\xc3\xa9                           operand
right-to-left-override           x\xe2\x80\xaetxt.exe           x\xe2\x80\xaetxt.exe                  operand
beyond-the-basic-plane           \xf0\x9f\x98\x80               \xf0\x9f\x98\x80                      operand
option-with-an-accent            --v\xc3\xa9rsion               --v\xc3\xa9rsion                      option
EOF

# '-' names standard input and '--' ends the options: both run as intset does.
for words in - -- '-- -'; do
    printf 'show\n' > "$work/in"
    read -r -a arguments <<< "$words"
    intset "${arguments[@]}" < "$work/in" > "$work/out" 2> "$work/err"
    status=$?
    ran "intset $words"
    expect "intset $words" 0 "set> $empty
set> "
done

# A larger script, generated: every command, bad numbers, long show lines.
awk 'BEGIN {
    srand(3)
    for (i = 0; i < 4000; i++) {
        r = rand(); v = int(rand() * 200) - 100
        if (r < 0.3) print "add " v
        else if (r < 0.5) print "delete " v
        else if (r < 0.8) print "search " v
        else if (r < 0.85) print "add " v "x"
        else if (r < 0.9) print "search -"
        else print "show"
    }
    print "add 2147483648"
}' > "$work/in"
intset < "$work/in" > "$work/out" 2> "$work/err"
status=$?
ran "a generated script"
if [[ $status == 0 && ! -s $work/err ]] && [[ $(grep -o 'set> ' "$work/out" | wc -l) -gt 4000 ]] \
    && grep -q "Error! Please enter only a number after 'add'." "$work/out"; then
    echo "ok: a generated script"
else
    echo "FAIL: a generated script: status $status"
    failures=$((failures + 1))
fi

if ((crlf)); then
    # What follows drives POSIX descriptors and tools.
    if ((failures > 0)); then
        echo "$failures end-to-end check(s) failed"
        exit 1
    fi
    exit 0
fi
intset --version > /dev/full 2> "$work/err"
status=$?
: > "$work/out"
expect "--version into a full device" 1 '' 'intset: write error: No space left on device
'

intset <&- > "$work/out" 2> "$work/err"
status=$?
expect "closed standard input is end of input" 0 'set> '

intset < "$work" > "$work/out" 2> "$work/err"
status=$?
expect "a directory as input is a read error" 1 'set> ' 'intset: read error: Is a directory
'

# A full device fails the first prompt, and the program stops at once
# however much input is still coming.
yes show | intset > /dev/full 2> "$work/err"
status=${PIPESTATUS[1]}
: > "$work/out"
expect "full output device" 1 '' 'intset: write error: No space left on device
'

printf 'show\n' > "$work/in"
intset < "$work/in" 2> "$work/err" >&-
status=$?
: > "$work/out"
expect "closed standard output" 1 '' 'intset: write error: Bad file descriptor
'

# A piped script's output goes out in a handful of writes, not one a line:
# before each read of the input, when the buffer is full, and at the end.
# The line on standard error goes out in one write. LeakSanitizer cannot run
# under strace, so a sanitized build is traced without it.
traced() { ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 timeout "$limit" strace -qq -e signal=none "$@"; }
if [[ ${#runner[@]} -eq 0 ]] && command -v strace > /dev/null && strace -o /dev/null true 2> /dev/null; then
    for ((i = 0; i < 3000; i++)); do echo "add $((i * 65537))"; done > "$work/in"
    printf 'show\nsearch 0\nadd 0\nquit\n' >> "$work/in"
    traced -e trace=read,write -o "$work/trace" "$bin" < "$work/in" > "$work/out" 2> "$work/err"
    status=$?
    prompts=$(grep -o 'set> ' "$work/out" | wc -l)
    writes=$(grep -c '^write(1,' "$work/trace")
    reads=$(grep -c '^read(0,' "$work/trace")
    if ((status == 0 && prompts == 3004 && writes <= reads + 1 && writes <= 4)); then
        echo "ok: a piped script is written in a handful of writes"
    else
        echo "FAIL: $writes writes and $reads reads for $prompts prompts, status $status"
        failures=$((failures + 1))
    fi
    traced -e trace=write -o "$work/trace" "$bin" < "$work/in" > /dev/full 2> "$work/err"
    if [[ $(grep -c '^write(2,' "$work/trace") == 1 ]]; then
        echo "ok: the error line is one write"
    else
        echo "FAIL: the error line took $(grep -c '^write(2,' "$work/trace") writes"
        failures=$((failures + 1))
    fi
elif [[ ${CI:-} == true && ${#runner[@]} -eq 0 ]]; then
    echo "FAIL: strace is missing or cannot trace here, and CI must not pass on a skip"
    failures=$((failures + 1))
else
    echo "skipped: write calls (no strace here, or the program runs under another tool)"
fi

# Words and numbers of any length are read in bounded memory, and what
# follows them is read exactly as it would be.
probe() { (ulimit -v 32768 && exec timeout "$limit" "${runner[@]}" "$bin") < /dev/null > /dev/null 2>&1; }
if probe; then
    bounded() { (ulimit -v 32768 && intset) > "$work/out" 2> "$work/err"; }
    words=$((64 << 20))
    { head -c "$words" /dev/zero; printf ' show\n'; } | bounded
    status=$?
    expect "a 64 MiB word of NUL bytes in 32 MiB" 0 "set> set> $empty
set> "
    { printf 'add '; head -c "$words" /dev/zero | tr '\0' '9'; printf '\nadd 0'; head -c "$words" /dev/zero | tr '\0' '0'; printf '7 show\n'; } | bounded
    status=$?
    expect "numbers of 64 Mi digits in 32 MiB" 0 "set> $add_error
set> set> (7)-()-()-()-()-()-()
set> "
else
    echo "skipped: memory bounds (the program does not start within 32 MiB of address space here)"
fi

if ((failures > 0)); then
    echo "$failures end-to-end check(s) failed"
    exit 1
fi
