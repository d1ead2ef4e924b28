// The editor's work per key against the length of the line, for callgrind:
// types a line of LENGTH bytes at 80 by 24 columns, then KEYS more keys
// (typing at the end, deleting there, moving left and right in the middle),
// each drawn. Instructions per key at a length are the difference of two
// runs that differ only in KEYS, divided by it:
//   valgrind --tool=callgrind --callgrind-out-file=/dev/null intset_editor_keys 16384 0
//   valgrind --tool=callgrind --callgrind-out-file=/dev/null intset_editor_keys 16384 4000
#include <cstdio>
#include <cstdlib>
#include <string>

#include "editor/editor.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: intset_editor_keys LENGTH KEYS\n");
        return 2;
    }
    const long length = std::strtol(argv[1], nullptr, 10);
    const long keys = std::strtol(argv[2], nullptr, 10);
    editor::Editor edit(nullptr, {});
    std::string out;
    std::size_t written = 0;
    edit.begin("set> ", {80, 24}, out);
    for (long i = 0; i < length; ++i) {
        edit.feed(static_cast<unsigned char>('0' + i % 10), out);
    }
    // A quarter of the keys each: type at the end, delete it, and a Left and
    // a Right in the middle of the line's last row.
    for (long i = 0; i < keys; ++i) {
        switch (i % 4) {
        case 0: edit.feed('7', out); break;
        case 1: edit.feed(0x7f, out); break;   // Backspace
        case 2: edit.feed(0x02, out); break;   // Ctrl-B
        default: edit.feed(0x06, out); break;  // Ctrl-F
        }
        written += out.size();
        out.clear();
    }
    std::printf("%zu bytes drawn by %ld keys\n", written, keys);
    return 0;
}
