// Reading keys from a terminal's bytes.
#include "editor/keys.h"

#include <algorithm>
#include <string_view>

namespace editor {

namespace {

constexpr unsigned char ESC = 0x1b;

// What ends a bracketed paste.
constexpr std::string_view PASTE_END = "\x1b[201~";

// The key of the sequence ESC `intro` `parameters` `final`, `intro` being
// '[' or 'O'; `alt` when ESC came twice, as rxvt sends Alt. Every other
// sequence (function keys, Insert, Page Up and Down, the keypad) is no key.
Key keyOf(char intro, std::string_view parameters, char final, bool alt) {
    // The first parameter and the modifier, 1 + (Shift 1, Alt 2, Ctrl 4,
    // Meta 8): "1;5" is Ctrl; a lone "5" before an arrow is Ctrl as well.
    int first = 0;
    int modifier = 1;
    const std::size_t semicolon = parameters.find(';');
    for (const char c : parameters.substr(0, semicolon)) {
        first = std::min(first * 10 + (c - '0'), 1000);
    }
    if (semicolon != std::string_view::npos) {
        modifier = 0;
        for (const char c : parameters.substr(semicolon + 1)) {
            modifier = std::min(modifier * 10 + (c - '0'), 1000);
        }
    } else if (final >= 'A' && final <= 'D' && first > 1) {
        modifier = first;
    }
    const bool word = alt || ((modifier - 1) & (2 | 4 | 8)) != 0;
    const bool rxvtWord = intro == 'O' || alt;
    switch (final) {
    case 'A': return {KeyName::Up};
    case 'B': return {KeyName::Down};
    case 'C': return {KeyName::Right, 0, word};
    case 'D': return {KeyName::Left, 0, word};
    // rxvt: Ctrl with the arrows after O, Shift after [.
    case 'a': return {KeyName::Up};
    case 'b': return {KeyName::Down};
    case 'c': return {KeyName::Right, 0, rxvtWord};
    case 'd': return {KeyName::Left, 0, rxvtWord};
    case 'H': return {KeyName::Home};
    case 'F': return {KeyName::End};
    // VT220 keys by number; rxvt ends them with ^ for Ctrl, $ for Shift, @ for both.
    case '~':
    case '^':
    case '$':
    case '@':
        if (intro != '[') {
            return {};
        }
        switch (first) {
        case 1:
        case 7: return {KeyName::Home};
        case 4:
        case 8: return {KeyName::End};
        case 3: return {KeyName::Delete};
        default: return {};
        }
    default: return {};
    }
}

// The number of a cursor report's digits, at most 9999 (rows and columns
// are never more).
int reported(std::string_view digits) {
    int n = 0;
    for (const char c : digits) {
        n = std::min(n * 10 + (c - '0'), 9999);
    }
    return n;
}

// A byte that may stand among a sequence's parameters; '$' is rxvt's Shift,
// and ends the sequence.
bool isParameter(unsigned char byte) {
    return (byte >= '0' && byte <= '?') || (byte >= ' ' && byte <= '/' && byte != '$');
}

}  // namespace

void KeyReader::startSequence(unsigned char byte, bool altered) {
    state = State::Sequence;
    alt = altered;
    intro = static_cast<char>(byte);
    parameters.clear();
    overlong = false;
}

std::span<const Key> KeyReader::feed(unsigned char byte) {
    count = 0;
    switch (state) {
    case State::Ground: ground(byte); break;
    case State::Escape: escaped(byte, false); break;
    case State::Escape2: escaped(byte, true); break;
    case State::Sequence: sequence(byte); break;
    case State::Linux:
        // The key's letter, dropped; a control character is read as itself.
        state = State::Ground;
        if (byte < ' ') {
            ground(byte);
        }
        break;
    case State::Paste: paste(byte); break;
    }
    return {keys, count};
}

// The byte after ESC (after ESC ESC when `twice`): a sequence begins, or the
// byte is a key with Alt.
void KeyReader::escaped(unsigned char byte, bool twice) {
    if (byte == '[' || byte == 'O') {
        startSequence(byte, twice);
    } else if (twice) {
        state = State::Ground;  // Alt-ESC is no key
        ground(byte);
    } else if (byte == ESC) {
        state = State::Escape2;
    } else {
        state = State::Ground;
        character(byte, true, false);
    }
}

void KeyReader::ground(unsigned char byte) {
    if (byte == ESC) {
        utf8.reset();  // a character cut short by a key is dropped
        state = State::Escape;
    } else {
        character(byte, false, false);
    }
}

// A byte after ESC [ or ESC O. A byte that cannot belong to a sequence ends
// it: a control character is then read as itself, anything else is dropped.
void KeyReader::sequence(unsigned char byte) {
    if (intro == '[' && !alt && byte == '[' && parameters.empty() && !overlong) {
        state = State::Linux;
        return;
    }
    if (isParameter(byte)) {
        if (parameters.size() < LONGEST_SEQUENCE) {
            parameters.push_back(static_cast<char>(byte));
        } else {
            overlong = true;
        }
        return;
    }
    state = State::Ground;
    if (byte < ' ') {
        ground(byte);
        return;
    }
    if (byte > '~') {
        return;
    }
    const bool numeric = std::all_of(parameters.begin(), parameters.end(),
                                     [](char p) { return (p >= '0' && p <= '9') || p == ';'; });
    if (!numeric || overlong || parameters.size() >= LONGEST_SEQUENCE) {
        emit({});
        return;
    }
    if (intro == '[' && byte == '~' && parameters == "200") {
        state = State::Paste;
        pasteMark = 0;
        utf8.reset();
        return;
    }
    // ESC [ row ; column R, the two numbers there, while a report is awaited.
    const std::string_view numbers = parameters;
    const std::size_t semicolon = numbers.find(';');
    if (reportAwaited && intro == '[' && !alt && byte == 'R' && semicolon != std::string_view::npos
        && semicolon > 0 && semicolon + 1 < numbers.size()
        && numbers.find(';', semicolon + 1) == std::string::npos) {
        emit({.name = KeyName::CursorReport,
              .row = reported(numbers.substr(0, semicolon)),
              .column = reported(numbers.substr(semicolon + 1))});
        return;
    }
    emit(keyOf(intro, parameters, static_cast<char>(byte), alt));
}

// A byte of a bracketed paste: text, unless it ends the paste. Bytes that
// began to look like the end mark and then did not are text after all.
// Terminals take the control characters out of what they paste but for tabs
// and line ends, so any other is typed: it ends the paste and is read as its
// key, and so does an ESC that no '[' follows. A paste whose end mark never
// comes (a terminal gone mid-paste, the mark itself pasted) thus never traps
// the keys typed after it.
void KeyReader::paste(unsigned char byte) {
    if (static_cast<char>(byte) == PASTE_END[pasteMark]) {
        if (++pasteMark == PASTE_END.size()) {
            endPaste();
        }
        return;
    }
    if (pasteMark == 1) {
        endPaste();  // ESC, then no '[': keys typed
        escaped(byte, false);
        return;
    }
    for (std::size_t i = 0; i < pasteMark; ++i) {
        character(static_cast<unsigned char>(PASTE_END[i]), false, true);
    }
    pasteMark = 0;
    if (byte == ESC) {
        pasteMark = 1;
    } else if (byte == 0x7f || (byte < ' ' && byte != '\t' && byte != '\r' && byte != '\n')) {
        endPaste();
        ground(byte);
    } else {
        character(byte, false, true);
    }
}

void KeyReader::endPaste() {
    state = State::Ground;
    pasteMark = 0;
    utf8.reset();
}

void KeyReader::character(unsigned char byte, bool withAlt, bool pasted) {
    if (!utf8.partway()) {
        alt = withAlt;  // a character has the Alt of its first byte
    }
    Utf8Reader::Step step = utf8.feed(byte);
    if (step == Utf8Reader::Step::CutShort) {
        alt = withAlt;  // cut short: dropped, and this byte starts afresh
        step = utf8.feed(byte);
    }
    // Any byte that is no UTF-8 is dropped.
    if (step == Utf8Reader::Step::Character) {
        emit({KeyName::Character, utf8.character(), alt, pasted});
    }
}

void KeyReader::emit(Key key) {
    if (key.name != KeyName::None && count < std::size(keys)) {
        keys[count++] = key;
    }
}

}  // namespace editor
