// The editor's work per key against the length of the line, for callgrind:
// types a line of LENGTH bytes at 80 by 24 columns, then KEYS more keys
// (typing at the end, deleting there, moving left and right in the middle),
// each drawn. Instructions per key at a length are the difference of two
// runs that differ only in KEYS, divided by it:
//   valgrind --tool=callgrind --callgrind-out-file=/dev/null intset_editor_keys 16384 0
//   valgrind --tool=callgrind --callgrind-out-file=/dev/null intset_editor_keys 16384 4000
// With a third argument, `search`, it enters 200 history lines of LENGTH
// bytes instead and then types a reverse search of KEYS keys, each a
// character that the newest line still matches, and prints the bytes drawn
// and the processor time per key:
//   intset_editor_keys 4000 200 search
// With `marked` instead, the line is marked as the program marks it (the
// shell's reader), and a history line that the typed line begins with shows
// a hint after it at every key:
//   valgrind --tool=callgrind --callgrind-out-file=/dev/null intset_editor_keys 16384 4000 marked
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "editor/editor.h"
#include "shell/marks.h"

namespace {

// Enters 200 lines of `length` bytes, a digit repeated, then searches back
// for a run of the newest line's digit, one key at a time.
int search(long length, long keys) {
    editor::Editor edit(nullptr, {});
    std::string out;
    for (int line = 0; line < 200; ++line) {
        edit.begin("set> ", {80, 24}, out);
        for (long i = 0; i < length; ++i) {
            edit.feed(static_cast<unsigned char>('0' + line % 10), out);
        }
        edit.feed('\r', out);
        out.clear();
    }
    edit.begin("set> ", {80, 24}, out);
    edit.feed(0x12, out);  // Ctrl-R
    out.clear();
    std::size_t written = 0;
    const std::clock_t start = std::clock();
    for (long i = 0; i < keys; ++i) {
        edit.feed(static_cast<unsigned char>('0' + 199 % 10), out);
        written += out.size();
        out.clear();
    }
    const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    std::printf("%.0f bytes drawn and %.1f us of processor time a search key\n",
                static_cast<double>(written) / static_cast<double>(keys),
                seconds * 1e6 / static_cast<double>(keys));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool marked = argc == 4 && std::strcmp(argv[3], "marked") == 0;
    if (argc != 3 && !(argc == 4 && (std::strcmp(argv[3], "search") == 0 || marked))) {
        std::fprintf(stderr, "usage: intset_editor_keys LENGTH KEYS [search|marked]\n");
        return 2;
    }
    const long length = std::strtol(argv[1], nullptr, 10);
    const long keys = std::strtol(argv[2], nullptr, 10);
    if (argc == 4 && !marked) {
        return keys > 0 ? search(length, keys) : 2;
    }
    LineMarks marker;
    editor::MarkLine marks = nullptr;
    if (marked) {
        marks = [&marker](std::string_view text, std::size_t unchanged,
                          std::vector<editor::Mark>& found) {
            return marker.mark(nullptr, text, unchanged, found);
        };
    }
    editor::Editor edit(nullptr, {}, marks);
    std::string out;
    std::size_t written = 0;
    if (marked) {
        // The line to be typed and a byte more, in the history.
        edit.begin("set> ", {80, 24}, out);
        for (long i = 0; i <= length; ++i) {
            edit.feed(static_cast<unsigned char>('0' + i % 10), out);
        }
        edit.feed('\r', out);
        out.clear();
    }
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
