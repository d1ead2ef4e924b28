#!/usr/bin/env python3
"""System calls per pasted byte: the program at a pseudo-terminal, under
strace -c, is sent a bracketed paste of BYTES digits (16,000 by default),
then Enter and Ctrl-D; prints the calls strace counted, each and in all,
and how many of them come per pasted byte.

    usage: python3 bench/paste_calls.py PROGRAM [BYTES]
           (for instance build/release/intset)

Needs strace (Debian: strace). The paste is one write, as a terminal
sends it; the program reads it as the terminal hands it on.
"""
import os
import select
import subprocess
import sys
import tempfile


def wait_for(controller, wanted, seen):
    while wanted not in seen:
        if not select.select([controller], [], [], 60)[0]:
            sys.exit(f"no {wanted!r} within a minute")
        seen += os.read(controller, 65536)
    return seen


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    program = sys.argv[1]
    size = int(sys.argv[2]) if len(sys.argv) == 3 else 16000
    with tempfile.TemporaryDirectory() as folder:
        counts = os.path.join(folder, "counts")
        controller, terminal = os.openpty()
        proc = subprocess.Popen(["strace", "-f", "-c", "-o", counts, program],
                                stdin=terminal, stdout=terminal, stderr=subprocess.DEVNULL,
                                env={"TERM": "xterm"}, start_new_session=True)
        os.close(terminal)
        seen = wait_for(controller, b"set> ", b"")
        paste = b"\x1b[200~" + b"7" * size + b"\x1b[201~"
        os.write(controller, paste)
        # The line is drawn once the paste has ended: its last digits show.
        seen = wait_for(controller, b"7" * min(size, 40) + b"", seen)
        os.write(controller, b"\r")
        seen = wait_for(controller, b"set> ", seen[seen.rfind(b"7"):])
        os.write(controller, b"\x04")
        while select.select([controller], [], [], 60)[0]:
            try:
                if not os.read(controller, 65536):
                    break
            except OSError:
                break
        proc.wait()
        with open(counts) as report:
            lines = report.read().splitlines()
    total = 0
    print(f"a paste of {size} bytes at a pseudo-terminal, then Enter and Ctrl-D:")
    for line in lines:
        fields = line.split()
        if len(fields) >= 5 and fields[0][0].isdigit() and fields[-1] != "total":
            calls = int(fields[3])
            total += calls
            print(f"  {fields[-1]:<16} {calls:>7}")
    print(f"  {'in all':<16} {total:>7}  ({total / size:.4f} a pasted byte)")


if __name__ == "__main__":
    main()
