// Keys from the bytes a terminal sends: UTF-8 characters, control
// characters, and the escape sequences of the editing keys, each read whole
// to its final byte however the bytes are split over reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "editor/utf8.h"

namespace editor {

enum class KeyName : std::uint8_t {
    None,       // a sequence of no editing key (function keys, Insert, Page Up, the keypad)
    Character,  // a character, printable or control, in `code`
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    Delete,
    CursorReport,  // the terminal's answer to ESC [ 6 n, in `row` and `column`, when one is awaited
};

struct Key {
    KeyName name = KeyName::None;
    char32_t code = 0;    // KeyName::Character: the character
    bool alt = false;     // Alt held, or ESC typed before the key; with Left and Right, also
                          // Ctrl or Meta (a word move)
    bool pasted = false;  // a character between the marks of a bracketed paste
    int row = 0;          // KeyName::CursorReport: where the cursor is, counted from 1
    int column = 0;

    friend bool operator==(const Key&, const Key&) = default;
};

// Turns bytes into keys, one byte at a time. Bytes that are no UTF-8 are
// dropped; a sequence with more parameter bytes than are kept is read to its
// end and dropped whole.
class KeyReader {
public:
    // Takes the next byte; returns the keys it completes (most often none or
    // one; more when a byte ends a run of pasted bytes that looked like the
    // paste's end mark). The keys are valid until the next call.
    std::span<const Key> feed(unsigned char byte);

    // Whether ESC [ row ; column R is read as KeyName::CursorReport. Off, as
    // it starts, the sequence is no key: xterm sends it for F3 with Shift,
    // Ctrl or Alt.
    void awaitReport(bool awaited) { reportAwaited = awaited; }

    // Whether a bracketed paste has begun and not yet ended.
    [[nodiscard]] bool pasting() const { return state == State::Paste; }

    // The most parameter bytes kept of a sequence.
    static constexpr std::size_t LONGEST_SEQUENCE = 16;

private:
    enum class State : std::uint8_t {
        Ground,    // between keys
        Escape,    // ESC has come
        Escape2,   // ESC ESC: Alt with a sequence, as rxvt sends it
        Sequence,  // ESC [ or ESC O, reading parameters up to the final byte
        Linux,     // ESC [ [: the Linux console's F1 to F5, one byte to come
        Paste,     // inside a bracketed paste
    };

    // ESC [ or ESC O has come (after a second ESC when `altered`): a sequence starts.
    void startSequence(unsigned char byte, bool altered);
    void escaped(unsigned char byte, bool twice);
    void ground(unsigned char byte);
    void sequence(unsigned char byte);
    void paste(unsigned char byte);
    void endPaste();
    // Decodes UTF-8; a complete character becomes a key.
    void character(unsigned char byte, bool alt, bool pasted);
    void emit(Key key);

    State state = State::Ground;
    bool alt = false;           // the sequence or character being read has Alt
    char intro = 0;             // '[' or 'O'
    std::string parameters;     // the parameter bytes kept
    bool overlong = false;      // more parameter bytes came than are kept
    std::size_t pasteMark = 0;  // how much of the paste's end mark has come
    bool reportAwaited = false;
    Utf8Reader utf8;  // a character being read
    Key keys[8];
    std::size_t count = 0;
};

}  // namespace editor
