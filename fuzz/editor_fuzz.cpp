// Fuzz target: the line editor against a small reading of its key table. The
// first byte is the terminal's width (1 to 200 columns); the rest are the
// bytes typed. Each line the editor returns must be what the reading makes of
// the keys typed for it, as long as every key so far is one it knows:
// printable ASCII, Left, Right, Home and End (ESC [ D, C, H, F, and Ctrl-B,
// Ctrl-F, Ctrl-A, Ctrl-E), Backspace (DEL), Delete (ESC [ 3 ~), Ctrl-K,
// Ctrl-U and Enter (CR or LF). After any other key only weaker things are
// checked: the line holds no control character and no byte that was not
// typed as text (a space may stand for a Tab, which completes with a space
// after the word, or a pasted line end). Whatever the keys, the cursor stays
// on a character of the line, and what is drawn, fed to a small VT100 screen,
// uses only what that screen knows and shows the prompt and the line on the
// rows above the cursor once it is entered (unless its first row went off the
// top of the screen while it was edited).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "editor/editor.h"
#include "editor/screen.h"
#include "screen_model.h"

namespace {

constexpr std::string_view PROMPT = "set> ";
constexpr int ROWS = 8;

void check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "editor: %s\n", what);
        std::abort();
    }
}

// The reading of the key table: a line and its cursor, keys in, lines out.
// It reads only the keys it knows; at any other it gives up for good.
class Model {
public:
    // Takes a byte; returns true when it ends a line, now in `entered`.
    bool feed(unsigned char byte) {
        if (lost) {
            return false;
        }
        if (!sequence.empty() || byte == 0x1b) {
            sequence += static_cast<char>(byte);
            return escape();
        }
        if (byte >= ' ' && byte < 0x7f) {
            text.insert(cursor++, 1, static_cast<char>(byte));
            return false;
        }
        switch (byte) {
        case '\r':
        case '\n':
            entered = text;
            text.clear();
            cursor = 0;
            return true;
        case 0x7f:
            if (cursor > 0) {
                text.erase(--cursor, 1);
            }
            break;
        case 0x01: cursor = 0; break;
        case 0x05: cursor = text.size(); break;
        case 0x02: left(); break;
        case 0x06: right(); break;
        case 0x0b: text.erase(cursor); break;
        case 0x15:
            text.erase(0, cursor);
            cursor = 0;
            break;
        default: lost = true;
        }
        return false;
    }

    bool lost = false;  // a key it does not know has come
    std::string entered;

private:
    void left() { cursor = cursor > 0 ? cursor - 1 : 0; }
    void right() { cursor = cursor < text.size() ? cursor + 1 : cursor; }

    bool escape() {
        static constexpr std::string_view KNOWN[] = {"\x1b[D", "\x1b[C", "\x1b[H", "\x1b[F",
                                                     "\x1b[3~"};
        for (std::size_t i = 0; i < std::size(KNOWN); ++i) {
            if (sequence == KNOWN[i]) {
                sequence.clear();
                switch (i) {
                case 0: left(); break;
                case 1: right(); break;
                case 2: cursor = 0; break;
                case 3: cursor = text.size(); break;
                default:
                    if (cursor < text.size()) {
                        text.erase(cursor, 1);
                    }
                }
                return false;
            }
            if (KNOWN[i].starts_with(sequence)) {
                return false;
            }
        }
        lost = true;
        return false;
    }

    std::string text;
    std::size_t cursor = 0;
    std::string sequence;  // an escape sequence begun
};

// Completion from the word before the cursor when it is ASCII, made only of
// the word itself, repeated: a single match, two that share more than the word, a list with
// some left out, or nothing, by the word's length.
editor::Matches complete(std::string_view before, std::size_t limit) {
    const std::size_t start = before.find_last_of(' ');
    const std::string word(before.substr(start == std::string_view::npos ? 0 : start + 1));
    editor::Matches found;
    const bool ascii = std::all_of(word.begin(), word.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (word.empty() || !ascii) {
        return found;  // the program's completions are ASCII: numbers and command words
    }
    found.typed = word.size();
    switch (word.size() % 4) {
    case 0:
        found.words = {word + word};
        found.complete = true;
        break;
    case 1: found.words = {word + word, word + word + word}; break;
    case 2:
        for (std::size_t i = 1; i <= 3 && found.words.size() < limit; ++i) {
            std::string repeated;
            for (std::size_t j = 0; j < i; ++j) {
                repeated += word;
            }
            found.words.push_back(repeated);
        }
        found.more = 3;
        break;
    default: break;
    }
    return found;
}

// After Enter: the rows above the cursor, up from the one just above it,
// hold the prompt and the line, as the painter says it shows them.
// A drawing afresh (after Ctrl-L, a listing, a stop) shows the prompt from
// its last row on.
void checkScreen(const Screen& screen, std::string_view line) {
    const std::string_view prompt = PROMPT;
    const int width = screen.columns();
    const std::string expected = editor::filled(std::string(prompt) + std::string(line), width);
    const std::string tail = editor::filled(
        std::string(prompt.substr(editor::lastRowStart(prompt, width))) + std::string(line), width);
    check(screen.cursorColumn() == 0, "the line entered is not left on a fresh row");
    for (int first = screen.cursorRow() - 1; first >= 0; --first) {
        const std::string there = screen.text(first, screen.cursorRow() - 1);
        if (there == expected || there == tail) {
            return;
        }
    }
    check(false, "the screen does not show the prompt and the line entered");
}

// Where the line being edited began on the screen, to tell whether its first
// row was ever scrolled off the top, as on a terminal it may be.
class LineTop {
public:
    explicit LineTop(const Screen& shown) : screen(shown) {}

    // A line begins where the cursor is.
    void begin() {
        top = screen.cursorRow();
        base = screen.scrolled();
        whole = true;
    }

    // Feeds what was drawn; a cleared screen starts again at its top.
    void feed(Screen& into, std::string_view drawn) {
        if (drawn.find("\x1b[2J") != std::string_view::npos) {
            top = 0;
            base = into.scrolled();
        }
        into.feed(drawn);
        whole = whole && top - (into.scrolled() - base) >= 0;
    }

    bool whole = true;  // no row of the line has gone off the top

private:
    const Screen& screen;
    int top = 0;
    int base = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const int width = 1 + data[0] % 200;
    const std::string_view keys(reinterpret_cast<const char*>(data + 1), size - 1);
    bool typed[256] = {};
    for (const char c : keys) {
        const auto byte = static_cast<unsigned char>(c);
        typed[byte] = true;
        if (byte == '\t' || byte == '\r' || byte == '\n') {
            typed[static_cast<unsigned char>(' ')] = true;
        }
    }

    static Screen screen(1, 1);  // kept from one input to the next, for its memory
    screen.reset(width, ROWS);
    LineTop top(screen);
    editor::Editor edit(complete, {});
    Model model;
    std::string out;
    const auto begin = [&] {
        top.begin();
        edit.begin(PROMPT, {width, ROWS}, out);
    };
    begin();
    for (const char c : keys) {
        const auto byte = static_cast<unsigned char>(c);
        const editor::Event event = edit.feed(byte, out);
        const bool modelEntered = model.feed(byte);
        top.feed(screen, out);
        out.clear();
        check(screen.ok(), screen.fault().c_str());
        const std::string_view text = edit.text();
        check(edit.cursor() <= text.size(), "the cursor is past the end of the line");
        check(edit.cursor() == text.size()
                  || (static_cast<unsigned char>(text[edit.cursor()]) & 0xc0) != 0x80,
              "the cursor is inside a character");
        switch (event) {
        case editor::Event::Line: {
            const std::string_view line = edit.line();
            check(!line.empty() && line.back() == '\n', "a line without its line end");
            const std::string_view body = line.substr(0, line.size() - 1);
            for (const char b : body) {
                const auto lineByte = static_cast<unsigned char>(b);
                check(lineByte >= ' ' && lineByte != 0x7f, "a control character in the line");
                check(typed[lineByte], "a byte in the line that was not typed");
            }
            if (!model.lost) {
                check(modelEntered, "the editor ended a line where the keys did not");
                check(body == model.entered, "the line is not what the keys make of it");
            }
            if (top.whole) {
                checkScreen(screen, body);
            }
            begin();
            break;
        }
        case editor::Event::End:
        case editor::Event::Withdrawn:
        case editor::Event::Quit: begin(); break;
        case editor::Event::Suspend: edit.redraw(out); break;
        case editor::Event::None:
            check(model.lost || !modelEntered, "the keys ended a line where the editor did not");
            break;
        }
        top.feed(screen, out);
        out.clear();
    }
    return 0;
}
