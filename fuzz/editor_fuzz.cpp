// Fuzz target: the line editor against a model of its key table, written
// apart from the editor's code. The first byte is the terminal's width (1 to
// 200 columns); the second how many bytes each read of the terminal brings
// (its low four bits: 1 to 16, or with 0x40 256 to 4096 by 256; the line is
// drawn after each read, as the editor draws keys typed ahead), and with its
// bits 0x30 how the terminal takes a change of size: never changed (0), cut
// as xterm does (1 or 3), wrapped again as tmux does (2). The rest are the
// bytes typed, where the terminal changes its size at 0xFE, no byte of UTF-8,
// followed by the new width and how the terminal answers the cursor report
// asked then: at once, late (after as many bytes typed as the bits 0x1C say,
// read as keys), or never; a terminal that cuts takes the rows from the
// bits 0xE0 too. With the second byte's bit 0x80, 0xFF 0xFE stands for a
// run of the byte before it (STRETCH). After every byte, the line the editor
// holds and its cursor must be the model's, and so must what the byte made of
// it: a line entered (and which), the end of the input, a line withdrawn, a
// stop or a quit. The model knows every key of the table (text, moves,
// deletions, kills and yanks, Ctrl-T, undo, the history and the hint it
// gives, the searches, Tab over the completion below, pastes) as the common
// terminals send them; at a sequence it does not know it gives up for the
// rest of the input, and only weaker things are checked: the line holds no
// control character and no byte that was not typed as text, and the cursor
// stays on a character of the line. The model groups characters into graphemes and
// words by classes written from Unicode's own files (character_classes.tab),
// not by the editor's table. What is drawn, fed to a small VT100 screen at
// each line's end and at the end of the input, uses only what that screen
// knows and shows the prompt and the line on the rows above the cursor once
// it is entered, as one line that wraps from row to row (unless its first
// row went off the top of the screen while it was edited).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Completion from the word before the cursor when it is ASCII, made only of
// the word and its first byte, repeated: a single match, two that share more
// than the word, a list with some left out, or nothing, by the word's length.
// Each Tab adds a byte or two, as the program's completions do, not the word
// again: a line that doubled at each Tab would be at its longest within a
// few keys, and every key after would cost as much as a long line does.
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
    const auto longer = [&](std::size_t by) { return word + std::string(by, word.front()); };
    switch (word.size() % 4) {
    case 0:
        found.words = {longer(1)};
        found.complete = true;
        break;
    case 1: found.words = {longer(1), longer(2)}; break;
    case 2:
        for (std::size_t i = 0; i < 3 && found.words.size() < limit; ++i) {
            found.words.push_back(longer(i));
        }
        found.more = 3;
        break;
    default: break;
    }
    return found;
}

// The marks: each byte x of the line, so that a key marks, unmarks and moves
// marks as it types, deletes and recalls. Drawn, they change no byte of the
// line, which the model checks at every byte, nor what the screen shows.
std::size_t markX(std::string_view text, std::size_t unchanged, std::vector<editor::Mark>& marks) {
    while (!marks.empty() && marks.back().to > unchanged) {
        marks.pop_back();
    }
    for (std::size_t i = unchanged; i < text.size(); ++i) {
        if (text[i] == 'x') {
            marks.push_back({i, i + 1});
        }
    }
    return unchanged;
}

// ---- The model ----

// What a character is to the keys: the only places that class characters,
// over the classes that character_classes.py writes from Unicode's own files,
// apart from the editor's table.

namespace classes {

// How a character joins others into a grapheme: Grapheme_Cluster_Break's
// values, as the editor takes them (character_classes.py).
enum Joins : std::uint8_t { OTHER, CONTROL, EXTEND, ZWJ, REGIONAL, L, V, T, LV, LVT };

constexpr std::uint8_t WORD = 0x10;   // a letter, a digit or a mark
constexpr std::uint8_t SPACE = 0x20;  // White_Space

// A run of characters of one class, from its first.
struct Run {
    char32_t first;
    std::uint8_t of;  // Joins, WORD and SPACE
};

constexpr Run RUNS[] = {
#include "character_classes.tab"
};

}  // namespace classes

// The class of `c`.
std::uint8_t classOf(char32_t c) {
    const auto* after =
        std::upper_bound(std::begin(classes::RUNS), std::end(classes::RUNS), c,
                         [](char32_t x, const classes::Run& run) { return x < run.first; });
    return after == std::begin(classes::RUNS) ? 0 : (after - 1)->of;
}

classes::Joins joins(char32_t c) {
    return static_cast<classes::Joins>(classOf(c) & 0x0fu);
}

// Whether `c` makes words.
bool isWordCharacter(char32_t c) {
    if (c < 0x80) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }
    return (classOf(c) & classes::WORD) != 0;
}

// Whether `c` is white space, where Ctrl-W stops.
bool isWhiteSpace(char32_t c) {
    return c < 0x80 ? c == ' ' || (c >= '\t' && c <= '\r') : (classOf(c) & classes::SPACE) != 0;
}

// Whether a grapheme whose last character so far is `previous` goes on with
// `c`, as Unicode's extended grapheme clusters do for typed text: marks join
// what comes before them, a zero-width joiner what is either side of it, two
// regional indicators make a flag (`open`: `previous` may begin one, being
// none's second half), and Hangul jamo spell syllables; a control character
// stands alone.
bool extendsGrapheme(char32_t previous, char32_t c, bool open) {
    using namespace classes;
    if (previous < 0x80 && c < 0x80) {
        return false;  // text typed in ASCII is a grapheme a character
    }
    const Joins before = joins(previous);
    const Joins after = joins(c);
    if (before == CONTROL || after == CONTROL) {
        return false;
    }
    if (after == EXTEND || after == ZWJ || before == ZWJ) {
        return true;
    }
    switch (before) {
    case REGIONAL: return after == REGIONAL && open;
    case L: return after == L || after == V || after == LV || after == LVT;
    case V:
    case LV: return after == V || after == T;
    case T:
    case LVT: return after == T;
    default: return false;
    }
}

// The line's text is UTF-8 of whole characters, as the model put it there.
std::size_t lengthOf(unsigned char lead) {
    return lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
}

char32_t codeAt(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lengthOf(lead);
    if (length == 1) {
        return lead;
    }
    char32_t code = lead & (0x7fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        code = (code << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3fu);
    }
    return code;
}

void append(std::string& text, char32_t c) {
    if (c < 0x80) {
        text += static_cast<char>(c);
        return;
    }
    const int length = c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    const unsigned lead = length == 2 ? 0xc0 : length == 3 ? 0xe0 : 0xf0;
    text += static_cast<char>(lead | (c >> (6 * (length - 1))));
    for (int i = length - 2; i >= 0; --i) {
        text += static_cast<char>(0x80 | ((c >> (6 * i)) & 0x3f));
    }
}

// The end of the grapheme that begins at `at`.
std::size_t stepOn(std::string_view text, std::size_t at) {
    char32_t previous = codeAt(text, at);
    bool open = true;
    at += lengthOf(static_cast<unsigned char>(text[at]));
    while (at < text.size()) {
        const char32_t c = codeAt(text, at);
        if (!extendsGrapheme(previous, c, open)) {
            break;
        }
        open = !(joins(previous) == classes::REGIONAL && joins(c) == classes::REGIONAL);
        previous = c;
        at += lengthOf(static_cast<unsigned char>(text[at]));
    }
    return at;
}

// The start of the character that holds the byte before `at`.
std::size_t characterBefore(std::string_view text, std::size_t at) {
    do {
        --at;
    } while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xc0) == 0x80);
    return at;
}

// The start of the grapheme that ends at or holds the byte before `at`: the
// graphemes are found forth from the nearest place before `at` where one
// surely begins, whatever came before: a character that no rule joins to the
// one before it (a regional indicator after another may or may not be).
std::size_t stepBack(std::string_view text, std::size_t at) {
    std::size_t start = characterBefore(text, at);
    while (start > 0) {
        const char32_t previous = codeAt(text, characterBefore(text, start));
        const char32_t c = codeAt(text, start);
        if (!extendsGrapheme(previous, c, true) && !extendsGrapheme(previous, c, false)) {
            break;
        }
        start = characterBefore(text, start);
    }
    for (std::size_t end = stepOn(text, start); end < at; end = stepOn(text, start)) {
        start = end;
    }
    return start;
}

bool isSpace(char32_t c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// What the key table says, as the model reads it.
enum class Do {
    Nothing,
    Insert,
    Paste,
    Accept,
    Left,
    Right,
    Home,
    End,
    WordLeft,
    WordRight,
    DeleteBack,
    DeleteForward,
    DeleteOrEnd,
    KillToEnd,
    KillToStart,
    KillToSpace,
    KillWordForward,
    KillWordBack,
    Yank,
    Transpose,
    Undo,
    ClearScreen,
    SearchBack,
    SearchForward,
    Abort,
    Previous,
    Next,
    First,
    Last,
    Complete,
    Interrupt,
    Suspend,
    Quit,
};

// The control characters, by value.
constexpr Do CONTROL[32] = {
    Do::Nothing,     Do::Home,        Do::Left,       Do::Interrupt,      // @ A B C
    Do::DeleteOrEnd, Do::End,         Do::Right,      Do::Abort,          // D E F G
    Do::DeleteBack,  Do::Complete,    Do::Accept,     Do::KillToEnd,      // H I J K
    Do::ClearScreen, Do::Accept,      Do::Next,       Do::Nothing,        // L M N O
    Do::Previous,    Do::Nothing,     Do::SearchBack, Do::SearchForward,  // P Q R S
    Do::Transpose,   Do::KillToStart, Do::Nothing,    Do::KillToSpace,    // T U V W
    Do::Nothing,     Do::Yank,        Do::Suspend,    Do::Nothing,        // X Y Z [
    Do::Quit,        Do::Nothing,     Do::Nothing,    Do::Undo,           // \ ] ^ _
};

// A number of a sequence's parameters, as terminals read one: past 1000 it
// stays 1000.
int numberOf(std::string_view digits) {
    int number = 0;
    for (const char digit : digits) {
        number = std::min(number * 10 + (digit - '0'), 1000);
    }
    return number;
}

// The VT220 keys by their number.
Do numberedKey(int number) {
    switch (number) {
    case 1:
    case 7: return Do::Home;
    case 4:
    case 8: return Do::End;
    case 3: return Do::DeleteForward;
    default: return Do::Nothing;
    }
}

// The key of the sequence ESC `intro` `parameters` `final`, `intro` being '['
// or 'O' (after ESC twice when `altered`, as rxvt sends Alt). The parameters
// are numbers apart by ';', the second the modifier, 1 + (Shift 1, Alt 2,
// Ctrl 4, Meta 8); Alt, Ctrl and Meta make Left and Right word moves, and so
// does a lone number above 1 before an arrow's letter. rxvt sends its arrows
// in small letters, with Ctrl after 'O'. The VT220 keys end in '~', or in
// rxvt's '^', '$' or '@', after a number. Other parameter bytes, 16 of them
// or more, and other final bytes make no key.
Do sequenceKey(char intro, std::string_view parameters, char final, bool altered) {
    if (parameters.size() >= 16
        || parameters.find_first_not_of("0123456789;") != std::string_view::npos) {
        return Do::Nothing;
    }
    const std::size_t semicolon = parameters.find(';');
    const int first = numberOf(parameters.substr(0, semicolon));
    int modifier = 1;
    if (semicolon != std::string_view::npos) {
        modifier = numberOf(parameters.substr(semicolon + 1));
    } else if (final >= 'A' && final <= 'D' && first > 1) {
        modifier = first;
    }
    const bool word = altered || ((modifier - 1) & (2 | 4 | 8)) != 0;
    const bool rxvtWord = altered || intro == 'O';
    switch (final) {
    case 'A':
    case 'a': return Do::Previous;
    case 'B':
    case 'b': return Do::Next;
    case 'C': return word ? Do::WordRight : Do::Right;
    case 'D': return word ? Do::WordLeft : Do::Left;
    case 'c': return rxvtWord ? Do::WordRight : Do::Right;
    case 'd': return rxvtWord ? Do::WordLeft : Do::Left;
    case 'H': return Do::Home;
    case 'F': return Do::End;
    case '~':
    case '^':
    case '$':
    case '@': return intro == '[' ? numberedKey(first) : Do::Nothing;
    default: return Do::Nothing;
    }
}

// The keys with Alt, or after Esc, that have a binding of their own.
Do withAlt(unsigned char byte) {
    switch (byte) {
    case 'b':
    case 'B': return Do::WordLeft;
    case 'f':
    case 'F': return Do::WordRight;
    case 'd':
    case 'D': return Do::KillWordForward;
    case '<': return Do::First;
    case '>': return Do::Last;
    case 0x7f:
    case 0x08: return Do::KillWordBack;
    default: return byte < ' ' ? CONTROL[byte] : Do::Nothing;
    }
}

class Model {
public:
    static constexpr std::size_t LONGEST = 16384;
    static constexpr std::size_t HISTORY = 1000;
    static constexpr std::size_t UNDO_STEPS = 100;
    static constexpr std::size_t UNDO_BYTES = 4 * LONGEST;
    static constexpr std::size_t HISTORY_BYTES = std::size_t{1} << 20;
    static constexpr std::size_t EDITS_BYTES = std::size_t{1} << 20;

    // Takes a byte; says what the keys it completes made of the line.
    editor::Event feed(unsigned char byte) {
        event = editor::Event::None;
        if (!lost) {
            read(byte);
        }
        return event;
    }

    // A new line begins, as the harness begins one after each event.
    void begin() {
        forget();
        listing = false;
    }

    bool lost = false;     // a key it does not know has come
    bool listing = false;  // a Tab came, which may list matches and draw the line below them
    std::string text;      // the line shown, during a search the line found
    std::size_t cursor = 0;
    std::string entered;  // the last line entered

private:
    // ---- Reading the bytes ----
    enum class Reading { Ground, Escape, EscapeTwice, Sequence, Linux, Paste };

    void read(unsigned char byte) {
        switch (reading) {
        case Reading::Ground: ground(byte); break;
        case Reading::Escape: escaped(byte); break;
        case Reading::EscapeTwice:
            if (byte == '[' || byte == 'O') {
                startSequence(byte, true);
            } else {
                reading = Reading::Ground;
                ground(byte);
            }
            break;
        case Reading::Sequence: sequenceByte(byte); break;
        case Reading::Linux:
            reading = Reading::Ground;
            if (byte < ' ') {
                ground(byte);
            }
            break;
        case Reading::Paste: pasteByte(byte); break;
        }
    }

    void ground(unsigned char byte) {
        if (byte == 0x1b) {
            pending = 0;
            reading = Reading::Escape;
        } else {
            decode(byte, false, false);
        }
    }

    void escaped(unsigned char byte) {
        if (byte == '[' || byte == 'O') {
            startSequence(byte, false);
            return;
        }
        if (byte == 0x1b) {
            reading = Reading::EscapeTwice;
            return;
        }
        reading = Reading::Ground;
        if (byte >= 0x80) {
            decode(byte, true, false);
        } else {
            act(withAlt(byte), 0);
        }
    }

    void startSequence(unsigned char byte, bool twice) {
        reading = Reading::Sequence;
        sequence.assign(1, static_cast<char>(byte));
        altered = twice;
    }

    void sequenceByte(unsigned char byte) {
        if (sequence == "[" && !altered && byte == '[') {
            reading = Reading::Linux;
            return;
        }
        if (byte < ' ') {
            reading = Reading::Ground;  // cut short: the sequence is dropped
            ground(byte);
            return;
        }
        sequence += static_cast<char>(byte);
        const bool parameter =
            (byte >= '0' && byte <= '?') || (byte >= ' ' && byte <= '/' && byte != '$');
        if (parameter) {
            return;
        }
        reading = Reading::Ground;
        if (byte > '~') {
            return;
        }
        const std::string_view parameters =
            std::string_view(sequence).substr(1, sequence.size() - 2);
        if (parameters.size() < 16
            && parameters.find_first_not_of("0123456789;") == std::string_view::npos
            && std::count(parameters.begin(), parameters.end(), ';') > 1) {
            lost = true;  // how the editor reads a third number is its own
            return;
        }
        if (sequence == "[200~") {
            reading = Reading::Paste;
            mark = 0;
            pending = 0;
            last = Last::Other;  // a paste is a change of its own
            return;
        }
        act(sequenceKey(sequence[0], parameters, static_cast<char>(byte), altered), 0);
    }

    // A byte of a paste. The end mark, begun and broken off, is text after
    // all; ESC with no '[' after it, or a control character other than a tab
    // or a line end, ends the paste and is read as typed.
    void pasteByte(unsigned char byte) {
        static constexpr std::string_view END = "\x1b[201~";
        if (static_cast<char>(byte) == END[mark]) {
            pending = 0;
            if (++mark == END.size()) {
                endPaste();
            }
            return;
        }
        if (mark == 1) {
            endPaste();
            escaped(byte);
            return;
        }
        for (std::size_t i = 0; i < mark; ++i) {
            pastedCharacter(static_cast<unsigned char>(END[i]));
        }
        mark = 0;
        if (byte == 0x1b) {
            mark = 1;
        } else if (byte == 0x7f || (byte < ' ' && byte != '\t' && byte != '\r' && byte != '\n')) {
            endPaste();
            pending = 0;
            ground(byte);
        } else {
            decode(byte, false, true);
        }
    }

    // UTF-8, typed or pasted; what is no UTF-8 is dropped.
    void decode(unsigned char byte, bool alt, bool pasted) {
        if (pending > 0) {
            if ((byte & 0xc0) == 0x80) {
                continueCharacter(byte);
                return;
            }
            pending = 0;
        }
        if (byte >= 0x80) {
            startCharacter(byte, alt, pasted);
        } else if (!pasted && (byte < ' ' || byte == 0x7f)) {
            act(byte == 0x7f ? Do::DeleteBack : CONTROL[byte], 0);
        } else if (pasted) {
            pastedCharacter(byte);
        } else {
            act(Do::Insert, byte);
        }
    }

    void startCharacter(unsigned char lead, bool alt, bool pasted) {
        if (lead < 0xc2 || lead > 0xf4) {
            return;
        }
        partialLength = lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
        pending = partialLength - 1;
        partial = lead & (0x7fu >> partialLength);
        partialAlt = alt;
        partialPasted = pasted;
    }

    void continueCharacter(unsigned char byte) {
        partial = (partial << 6) | (byte & 0x3fu);
        if (--pending > 0) {
            return;
        }
        const char32_t least = partialLength == 2 ? 0x80 : partialLength == 3 ? 0x800 : 0x10000;
        const bool valid =
            partial >= least && partial <= 0x10ffff && !(partial >= 0xd800 && partial <= 0xdfff);
        if (valid && !partialAlt) {
            character(partial, partialPasted);
        }
    }

    void character(char32_t c, bool pasted) {
        if (pasted) {
            pastedCharacter(c);
        } else if (c > 0x9f) {
            act(Do::Insert, c);  // a C1 control typed is no key
        }
    }

    // A pasted line end is Enter, CR and LF one after the other one; a
    // pasted line that does not fit is dropped to its line end.
    void pastedCharacter(char32_t c) {
        const bool lineEnd = c == '\r' || c == '\n';
        const bool pair = pastedReturn && c == '\n';
        pastedReturn = c == '\r';
        if (pair) {
            return;
        }
        if (refusing) {
            refusing = !lineEnd;
            return;
        }
        act(lineEnd ? Do::Accept : Do::Paste, c);
    }

    void endPaste() {
        reading = Reading::Ground;
        pastedReturn = false;
        refusing = false;
    }

    // ---- The line ----
    enum class Last { Other, Typing, Pasting, Kill };

    // An undo step: the line and cursor to go back to; how many bytes the
    // change moved (what it took out and put in), and, when it only put text
    // in, where that text ends.
    struct Step {
        std::string text;
        std::size_t cursor = 0;
        std::size_t bytes = 0;
        std::size_t insertedUpTo = std::string::npos;
    };

    struct Entry {
        std::string text;
        std::string edited;
        bool changed = false;
        std::vector<Step> undo;
    };

    static std::string textOfCharacter(char32_t c) {
        std::string t;
        if (c == '\t' || c == '\n' || c == '\r') {
            t.push_back(' ');
        } else if (c >= ' ' && !(c >= 0x7f && c <= 0x9f)) {
            append(t, c);
        }
        return t;
    }

    void act(Do does, char32_t code) {
        // A key that ends a search acts on the line found, where no hint was shown.
        const bool hinted = !searching;
        if (does != Do::Nothing && !(searching && searchKey(does, code))) {
            last = hinted && takeHint(does) ? Last::Other : lineKey(does, code);
        }
    }

    // Right, End or Alt-F at the line's end: the rest of the newest history
    // line longer than the line that begins with it goes in, or its first
    // word; false where there is none.
    bool takeHint(Do does) {
        if ((does != Do::Right && does != Do::End && does != Do::WordRight) || text.empty()
            || cursor != text.size()) {
            return false;
        }
        for (std::size_t i = history.size(); i-- > 0;) {
            const std::string& line = history[i].text;
            if (line.size() > text.size() && line.compare(0, text.size(), text) == 0) {
                std::string rest = line.substr(text.size());
                if (does == Do::WordRight) {
                    std::swap(text, rest);  // the word's end in the hint alone
                    const std::size_t end = wordEnd(0);
                    std::swap(text, rest);
                    rest.resize(end);
                }
                change(cursor, 0, rest, cursor + rest.size());
                return true;
            }
        }
        return false;
    }

    // A key during a search: whether it was one of the search's own; any
    // other ends the search first, with the line found.
    bool searchKey(Do does, char32_t code) {
        switch (does) {
        case Do::Suspend: event = editor::Event::Suspend; return true;  // as a stop from outside
        case Do::Quit: event = editor::Event::Quit; return true;
        case Do::Insert:
        case Do::Paste: searchType(code); return true;
        case Do::DeleteBack: searchShorten(); return true;
        case Do::KillToSpace: searchFromMatch(true); return true;
        case Do::Yank: searchFromMatch(false); return true;
        case Do::SearchBack: searchAgain(false); return true;
        case Do::SearchForward: searchAgain(true); return true;
        case Do::Abort: endSearch(false); return true;
        default: endSearch(true); return false;
        }
    }

    // A key on the line; what it was, for the next.
    Last lineKey(Do does, char32_t code) {
        const std::size_t size = text.size();
        switch (does) {
        case Do::Insert: {
            const std::string t = textOfCharacter(code);
            if (!t.empty()) {
                change(cursor, 0, t, cursor + t.size(), Last::Typing);
            }
            return Last::Typing;
        }
        case Do::Paste: return paste(code);
        case Do::Accept:
            entered = text;
            enter();
            event = editor::Event::Line;
            break;
        case Do::Interrupt:
            forget();
            event = editor::Event::Withdrawn;
            break;
        case Do::DeleteOrEnd:
            if (text.empty()) {
                forget();
                event = editor::Event::End;
                break;
            }
            return deleteKey(Do::DeleteForward);
        case Do::Suspend: event = editor::Event::Suspend; break;
        case Do::Quit: event = editor::Event::Quit; break;  // the line goes as the next begins
        case Do::Left: cursor = cursor > 0 ? stepBack(text, cursor) : 0; break;
        case Do::Right: cursor = cursor < size ? stepOn(text, cursor) : size; break;
        case Do::Home: cursor = 0; break;
        case Do::End: cursor = size; break;
        case Do::WordLeft: cursor = wordStart(cursor); break;
        case Do::WordRight: cursor = wordEnd(cursor); break;
        case Do::Yank:
            if (!killed.empty()) {
                change(cursor, 0, killed, cursor + killed.size());
            }
            break;
        case Do::Transpose: transpose(); break;
        case Do::Undo:
            if (!undo.empty()) {
                text = std::move(undo.back().text);
                cursor = undo.back().cursor;
                undo.pop_back();
            }
            break;
        case Do::SearchBack:
        case Do::SearchForward: startSearch(does == Do::SearchForward); break;
        case Do::Previous:
        case Do::Next:
        case Do::First:
        case Do::Last: walk(does); break;
        case Do::Complete: completeWord(); break;
        case Do::Abort:
        case Do::ClearScreen:
        case Do::Nothing: break;
        default: return deleteKey(does);
        }
        return Last::Other;
    }

    // The keys that delete or kill.
    Last deleteKey(Do does) {
        switch (does) {
        case Do::DeleteBack:
            if (cursor > 0) {
                const std::size_t from = stepBack(text, cursor);
                change(from, cursor - from, {}, from);
            }
            return Last::Other;
        case Do::DeleteForward:
            if (cursor < text.size()) {
                change(cursor, stepOn(text, cursor) - cursor, {}, cursor);
            }
            return Last::Other;
        case Do::KillToEnd: return kill(cursor, text.size(), false);
        case Do::KillToStart: return kill(0, cursor, true);
        case Do::KillToSpace: {
            std::size_t from = cursor;
            while (from > 0 && isWhiteSpace(codeAt(text, stepBack(text, from)))) {
                from = stepBack(text, from);
            }
            while (from > 0 && !isWhiteSpace(codeAt(text, stepBack(text, from)))) {
                from = stepBack(text, from);
            }
            return kill(from, cursor, true);
        }
        case Do::KillWordForward: return kill(cursor, wordEnd(cursor), false);
        case Do::KillWordBack: return kill(wordStart(cursor), cursor, true);
        default: return Last::Other;
        }
    }

    // Up, Down, Alt-< and Alt->.
    void walk(Do does) {
        if (does == Do::Previous && at > 0) {
            recall(at - 1);
        } else if (does == Do::Next && at < history.size()) {
            recall(at + 1);
        } else if (does == Do::First && !history.empty()) {
            recall(0);
        } else if (does == Do::Last) {
            recall(history.size());
        }
    }

    void startSearch(bool onward) {
        store();
        savedAt = found = at;
        savedCursor = foundAt = cursor;
        searching = true;
        forward = onward;
        failed = false;
        matched = false;
        pattern.clear();
    }

    std::size_t wordStart(std::size_t from) const {
        while (from > 0 && !isWordCharacter(codeAt(text, stepBack(text, from)))) {
            from = stepBack(text, from);
        }
        while (from > 0 && isWordCharacter(codeAt(text, stepBack(text, from)))) {
            from = stepBack(text, from);
        }
        return from;
    }

    std::size_t wordEnd(std::size_t from) const {
        while (from < text.size() && !isWordCharacter(codeAt(text, from))) {
            from = stepOn(text, from);
        }
        while (from < text.size() && isWordCharacter(codeAt(text, from))) {
            from = stepOn(text, from);
        }
        return from;
    }

    // `length` bytes at `from` become `put`, the cursor then at `after`; an
    // undo goes back to the line as it is, the cursor after the text put
    // back. Characters typed one after another are one step. A line longer
    // than is kept is not made.
    bool change(std::size_t from, std::size_t length, const std::string& put, std::size_t after,
                Last run = Last::Other) {
        if (text.size() - length + put.size() > LONGEST) {
            return false;
        }
        if (run != Last::Other && last == run && length == 0 && !undo.empty()
            && undo.back().insertedUpTo == from) {
            undo.back().bytes += put.size();
            undo.back().insertedUpTo += put.size();
        } else {
            undo.push_back({text, from + length, length + put.size(),
                            length == 0 ? from + put.size() : std::string::npos});
        }
        std::size_t bytes = 0;
        for (const Step& step : undo) {
            bytes += step.bytes;
        }
        // The editor counts what its steps take in memory, which is more
        // than their text by what the allocator rounds up: near its bound,
        // which steps it keeps is its own.
        lost = lost || bytes > UNDO_BYTES / 3;
        std::size_t dropped = 0;
        while (undo.size() - dropped > UNDO_STEPS) {
            ++dropped;
        }
        undo.erase(undo.begin(), undo.begin() + static_cast<std::ptrdiff_t>(dropped));
        text.replace(from, length, put);
        cursor = after;
        return true;
    }

    // A pasted character goes in with those pasted before it, one step; one
    // that does not fit takes that step back, and the line refuses the rest.
    Last paste(char32_t code) {
        const std::string t = textOfCharacter(code);
        if (text.size() + t.size() > LONGEST) {
            if (last == Last::Pasting) {
                text = std::move(undo.back().text);
                cursor = undo.back().cursor;
                undo.pop_back();
            }
            refusing = true;
            return Last::Other;
        }
        if (t.empty()) {
            return last;
        }
        change(cursor, 0, t, cursor + t.size(), Last::Pasting);
        return Last::Pasting;
    }

    // A kill of nothing is none: the last kill stays, and the next does not
    // gather with it.
    Last kill(std::size_t from, std::size_t to, bool backward) {
        if (from == to) {
            return Last::Other;
        }
        const std::string removed = text.substr(from, to - from);
        if (last != Last::Kill) {
            killed.clear();
        }
        killed.insert(backward ? 0 : killed.size(), removed);
        change(from, to - from, {}, from);
        return Last::Kill;
    }

    void transpose() {
        if (cursor == 0) {
            return;
        }
        std::size_t middle = cursor;
        if (cursor == text.size()) {
            middle = stepBack(text, cursor);
            if (middle == 0) {
                return;
            }
        }
        const std::size_t first = stepBack(text, middle);
        const std::size_t end = stepOn(text, middle);
        const std::string swapped =
            text.substr(middle, end - middle) + text.substr(first, middle - first);
        if (change(first, end - first, swapped, end)) {
            undo.back().cursor = middle;  // taken back, the cursor goes between the two
        }
    }

    void completeWord() {
        listing = true;
        const editor::Matches matches = complete(std::string_view(text).substr(0, cursor), 1000);
        if (matches.words.empty()) {
            return;
        }
        std::string put;
        if (matches.complete) {
            put =
                matches.words.front().substr(std::min(matches.typed, matches.words.front().size()));
            put.push_back(' ');
        } else if (matches.more == 0) {
            std::string shared = matches.words.front();
            for (const std::string& word : matches.words) {
                std::size_t same = 0;
                while (same < shared.size() && same < word.size() && shared[same] == word[same]) {
                    ++same;
                }
                shared.resize(same);
            }
            if (shared.size() > matches.typed) {
                put = shared.substr(matches.typed);
            }
        }
        if (!put.empty()) {
            change(cursor, 0, put, cursor + put.size());
        }
    }

    // ---- The history ----
    [[nodiscard]] const std::string& textOf(std::size_t slot) const {
        if (slot == history.size()) {
            return typing;
        }
        const Entry& entry = history[slot];
        return entry.changed ? entry.edited : entry.text;
    }

    void store() {
        if (at == history.size()) {
            typing = text;
            typingUndo = std::move(undo);
        } else {
            Entry& entry = history[at];
            entry.changed = text != entry.text;
            entry.edited = entry.changed ? text : std::string();
            entry.undo = std::move(undo);
            std::size_t edits = 0;
            for (const Entry& e : history) {
                edits += e.edited.size();
                for (const Step& step : e.undo) {
                    edits += step.bytes + 100;
                }
            }
            lost = lost || edits > EDITS_BYTES / 4;  // as for the undo steps
        }
        undo.clear();
    }

    void load(std::size_t slot) {
        at = slot;
        text = textOf(slot);
        cursor = text.size();
        std::vector<Step>& kept = slot == history.size() ? typingUndo : history[slot].undo;
        undo = std::move(kept);
        kept.clear();
    }

    void recall(std::size_t slot) {
        if (slot != at) {
            store();
            load(slot);
        }
    }

    void enter() {
        const std::string line = text;
        forget();
        bool blank = true;
        for (const char c : line) {
            blank = blank && isSpace(static_cast<unsigned char>(c));
        }
        if (!blank && (history.empty() || history.back().text != line)) {
            history.push_back({line, {}, false, {}});
            historyBytes += line.size();
            if (history.size() > HISTORY) {
                historyBytes -= history.front().text.size();
                history.pop_front();
            }
            lost = lost || historyBytes > HISTORY_BYTES / 4;  // as for the undo steps
        }
        at = history.size();
    }

    void forget() {
        for (Entry& entry : history) {
            entry.changed = false;
            entry.edited.clear();
            entry.undo.clear();
        }
        at = history.size();
        typing.clear();
        typingUndo.clear();
        text.clear();
        cursor = 0;
        undo.clear();
        last = Last::Other;
        searching = false;
    }

    // ---- The search ----
    // Looks for the pattern from `offset` of the line in `slot` on, towards
    // older lines or newer ones; passes over the lines that are the same as
    // the one found last.
    bool find(std::size_t slot, std::size_t offset, bool onward) {
        const std::string before = textOf(found);
        for (std::size_t s = slot;; onward ? ++s : --s) {
            if (s > history.size()) {
                return false;
            }
            const std::string_view in = textOf(s);
            if (!(matched && s != found && in == before)) {
                const std::size_t where =
                    onward ? in.find(pattern, s == slot ? offset : 0)
                           : in.rfind(pattern, s == slot ? offset : std::string::npos);
                if (where != std::string::npos) {
                    found = s;
                    foundAt = where;
                    matched = true;
                    text = in;
                    cursor = where;
                    return true;
                }
            }
            if (!onward && s == 0) {
                return false;
            }
        }
    }

    void searchType(char32_t code) {
        const std::string t = textOfCharacter(code);
        if (t.empty() || pattern.size() + t.size() > LONGEST) {
            return;
        }
        pattern += t;
        if (!failed && !find(found, foundAt, forward)) {
            failed = true;
        }
    }

    // Ctrl-W, Ctrl-Y: what follows the match in the line shown goes into the
    // pattern, the word there or the rest of the line; nothing after a failure.
    void searchFromMatch(bool word) {
        const std::size_t from = foundAt + pattern.size();
        if (failed || from >= text.size() || (word && !isWordCharacter(codeAt(text, from)))) {
            return;
        }
        const std::size_t to = word ? wordEnd(from) : text.size();
        if (pattern.size() + (to - from) > LONGEST) {
            return;
        }
        pattern += text.substr(from, to - from);
        if (!failed && !find(found, foundAt, forward)) {
            failed = true;
        }
    }

    // Backspace: a grapheme less to look for, from the match shown on; with
    // nothing left, the line as before the search.
    void searchShorten() {
        if (pattern.empty()) {
            return;
        }
        pattern.erase(stepBack(pattern, pattern.size()));
        if (pattern.empty()) {
            found = savedAt;
            foundAt = savedCursor;
            matched = false;
            text = textOf(savedAt);
            cursor = savedCursor;
            failed = false;
            return;
        }
        failed = !find(found, foundAt, forward);
    }

    // Ctrl-R or Ctrl-S again: the next match that way, or, turned, from the
    // match shown; with nothing typed, the last search's pattern.
    void searchAgain(bool onward) {
        const bool turned = onward != forward;
        forward = onward;
        if (pattern.empty()) {
            if (!lastPattern.empty()) {
                pattern = lastPattern;
                failed = !find(found, foundAt, onward);
            }
            return;
        }
        if (failed && !turned) {
            return;
        }
        bool again = false;
        if (turned) {
            again = find(found, foundAt, onward);
        } else if (onward) {
            again = find(found, foundAt + 1, true);
        } else if (foundAt > 0) {
            again = find(found, foundAt - 1, false);
        } else if (found > 0) {
            again = find(found - 1, std::string::npos, false);
        }
        failed = !again;
    }

    void endSearch(bool keep) {
        if (!pattern.empty()) {
            lastPattern = pattern;
        }
        searching = false;
        pattern.clear();
        const std::size_t slot = keep ? found : savedAt;
        const std::size_t where = keep ? foundAt : savedCursor;
        load(slot);
        cursor = where;
        last = Last::Other;
    }

    editor::Event event = editor::Event::None;
    Reading reading = Reading::Ground;
    std::string sequence;  // of an escape sequence begun, after its ESC
    bool altered = false;  // ESC came twice before it
    std::size_t mark = 0;  // how much of a paste's end mark has come
    char32_t partial = 0;  // a UTF-8 character begun
    int pending = 0;       // its bytes still to come
    int partialLength = 0;
    bool partialAlt = false;
    bool partialPasted = false;
    bool pastedReturn = false;  // the last key was a pasted CR
    bool refusing = false;      // a pasted line too long is being dropped

    std::vector<Step> undo;
    Last last = Last::Other;
    std::string killed;
    std::deque<Entry> history;
    std::size_t historyBytes = 0;  // the text of its lines
    std::size_t at = 0;
    std::string typing;
    std::vector<Step> typingUndo;

    bool searching = false;
    bool forward = false;
    bool failed = false;
    bool matched = false;  // the search has found a line
    std::string pattern;
    std::string lastPattern;
    std::size_t found = 0;
    std::size_t foundAt = 0;
    std::size_t savedAt = 0;
    std::size_t savedCursor = 0;
};

// The harness compares by hand: libFuzzer hooks memcmp, and every call of it
// would cost a note of its arguments.
bool same(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

// Where the last clearing of the screen is in what was drawn.
std::size_t lastClear(std::string_view drawn) {
    for (std::size_t i = drawn.size(); i >= 4; --i) {
        if (drawn[i - 1] == 'J' && drawn[i - 2] == '2' && drawn[i - 3] == '['
            && drawn[i - 4] == '\x1b') {
            return i - 4;
        }
    }
    return std::string_view::npos;
}

// ---- The screen ----

// Shows the screen's rows, each wrapping into the next marked with '+', and
// the cursor, before a check about them fails.
void dump(const Screen& screen) {
    for (int r = 0; r < screen.rows(); ++r) {
        std::fprintf(stderr, "%c|%s\n", screen.wraps(r) ? '+' : ' ', screen.row(r).c_str());
    }
    std::fprintf(stderr, "cursor at row %d, column %d\n", screen.cursorRow(),
                 screen.cursorColumn());
}

void checkRows(bool holds, const Screen& screen, const char* what) {
    if (!holds) {
        dump(screen);
    }
    check(holds, what);
}

// After Enter: the rows above the cursor, up from the one just above it,
// hold the prompt and the line, as the painter says it shows them, and they
// are one line for the terminal: each wraps into the next, the last ends
// there, and (`fresh`) the row above the first does not wrap into it; the
// first is `start`, where that is known.
// A drawing afresh (after Ctrl-L, a listing, a stop) shows the prompt from
// its last row on.
void checkScreen(const Screen& screen, std::string_view line, bool fresh, int start) {
    const std::string_view prompt = PROMPT;
    const int width = screen.columns();
    const std::string expected = editor::filled(std::string(prompt) + std::string(line), width);
    const std::string tail = editor::filled(
        std::string(prompt.substr(editor::lastRowStart(prompt, width))) + std::string(line), width);
    check(screen.cursorColumn() == 0, "the line entered is not left on a fresh row");
    const int last = screen.cursorRow() - 1;
    for (const std::string* shows : {&expected, &tail}) {
        for (int first = last; first >= 0; --first) {
            if (screen.text(first, last) != *shows) {
                continue;
            }
            checkRows(start < 0 || first == start, screen,
                      "the line entered is not drawn from the row where it began");
            if (width == 1) {
                return;  // a row of one column cannot be emptied but whole, which ends its wrap
            }
            for (int r = first; r < last; ++r) {
                checkRows(screen.wraps(r), screen,
                          "a row of the line entered does not wrap into the next");
            }
            checkRows(!screen.wraps(last), screen, "the line entered wraps into the row after it");
            checkRows(!fresh || first == 0 || !screen.wraps(first - 1), screen,
                      "the row above the line entered wraps into it");
            return;
        }
    }
    checkRows(false, screen, "the screen does not show the prompt and the line entered");
}

// The screen, fed what was drawn in pieces of a line or more; and where the
// line being edited began on it, to tell whether its first row was ever
// scrolled off the top, as on a terminal it may be.
class Shown {
public:
    explicit Shown(Screen& into) : screen(into) {}

    // A line begins where the cursor is.
    void begin() {
        top = screen.cursorRow();
        base = screen.scrolled();
        whole = true;
        exact = true;
    }

    // Feeds what was drawn; a cleared screen starts again at its top.
    void feed(std::string& drawn) {
        const std::size_t clear = lastClear(drawn);
        if (clear != std::string::npos) {
            take(std::string_view(drawn).substr(0, clear));
            top = 0;
            base = screen.scrolled();
            exact = true;
            take(std::string_view(drawn).substr(clear));
        } else {
            take(drawn);
        }
        drawn.clear();
        if (!screen.ok()) {
            check(false, screen.fault().c_str());
        }
    }

    // The terminal takes a new size as `rewraps` says: it wraps its rows
    // again on the new width (tmux), or cuts them (xterm), where the line's
    // first row stays, unless it scrolls off the top.
    void resize(int columns, int rows, bool rewraps) {
        if (columns == screen.columns() && rows == screen.rows()) {
            return;  // the same size: the terminal changes nothing
        }
        if (!rewraps) {
            screen.resize(columns, rows);
            whole = whole && firstRow() >= 0;
            return;
        }
        // The line's rows up to the cursor's, wrapped again, take at most as
        // many rows as their cells fill when each row holds one column less
        // than the width (a wide character that does not fit), one more for
        // each row that ends without wrapping.
        const int first = firstRow();
        int cells = 0;
        int breaks = 0;
        for (int r = std::max(first, 0); r <= screen.cursorRow(); ++r) {
            cells += screen.columns();
            breaks += r < screen.cursorRow() && !screen.wraps(r) ? 1 : 0;
        }
        screen.reflow(columns);
        const int rowsAbove =
            (cells + std::max(columns - 1, 1) - 1) / std::max(columns - 1, 1) + breaks - 1;
        top = screen.cursorRow() - rowsAbove;  // as high as the line can start
        base = screen.scrolled();
        whole = whole && first >= 0 && top >= 0;
        exact = false;
    }

    // The row the line begins on, where it is known; -1 otherwise.
    [[nodiscard]] int start() const { return exact && whole ? firstRow() : -1; }

    bool whole = true;  // no row of the line has gone off the top

private:
    void take(std::string_view bytes) {
        screen.feed(bytes);
        whole = whole && firstRow() >= 0;
    }

    [[nodiscard]] int firstRow() const { return top - (screen.scrolled() - base); }

    Screen& screen;
    int top = 0;
    int base = 0;
    bool exact = true;  // `top` is where the line begins, not a bound
};

bool insideCharacter(std::string_view text, std::size_t at) {
    return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xc0) == 0x80;
}

// How the terminal of an input takes a change of size, and the byte that
// stands for one among the keys (0xFE, which is no UTF-8) where it changes.
enum class Terminal { Fixed, Cuts, Rewraps };
constexpr unsigned char RESIZE = 0xfe;

// How the terminal answers the cursor report asked after a change of size.
enum class Answer { AtOnce, Late, Never };

// With the top bit of the second byte set, the two bytes 0xff 0xfe (no
// UTF-8) stand for the byte before them another STRETCH times, while the
// keys stay under STRETCHED bytes: pastes and lines past the line's room
// are reached from short inputs, and seldom, for a long input is slow.
// Within such a run only the events are compared, and the line at its
// end, and the run comes in one read, as a paste does, so that a run costs
// no more than its length.
constexpr std::size_t STRETCH = 1024;
constexpr std::size_t STRETCHED = 20000;

// One input's run: the keys it types, given to the editor and the model,
// and the screen that shows what the editor draws.
class Run {
public:
    Run(const std::uint8_t* data, std::size_t size, Screen& into, std::string& drawn)
        : width(1 + data[0] % 200),
          read(readOf(data[1])),
          terminal(terminalOf(data[1])),
          screen(into),
          shown(into),
          edit(complete, {}, markX),
          out(drawn) {
        const bool stretch = (data[1] & 0x80u) != 0;
        for (std::size_t k = 2; k < size; ++k) {
            if (stretch && data[k] == 0xff && k + 1 < size && data[k + 1] == 0xfe && !keys.empty()
                && keys.size() + STRETCH < STRETCHED
                && (terminal == Terminal::Fixed
                    || static_cast<unsigned char>(keys.back()) != RESIZE)) {
                keys.append(STRETCH, keys.back());
                inRun.resize(keys.size(), true);
                inRun.back() = false;
                ++k;
            } else {
                keys += static_cast<char>(data[k]);
                inRun.push_back(false);
            }
        }
        for (const char c : keys) {
            const auto byte = static_cast<unsigned char>(c);
            typed[byte] = true;
            if (byte == '\t' || byte == '\r' || byte == '\n') {
                typed[static_cast<unsigned char>(' ')] = true;
            }
        }
        screen.reset(width, rows);
        out.clear();
    }

    void run() {
        begin();
        for (std::size_t i = 0; i < keys.size();) {
            const auto byte = static_cast<unsigned char>(keys[i]);
            if (terminal != Terminal::Fixed && byte == RESIZE) {
                // RESIZE, the width, and how the terminal answers.
                if (i + 2 >= keys.size()) {
                    break;
                }
                resize(static_cast<unsigned char>(keys[i + 1]),
                       static_cast<unsigned char>(keys[i + 2]));
                i += 3;
                continue;
            }
            type(i, byte);
            ++i;
        }
        check(model.lost || same(edit.text(), model.text), "the line is not the model's");
        edit.draw(out);
        shown.feed(out);
    }

private:
    static std::size_t readOf(unsigned how) {
        const std::size_t n = 1 + how % 16;
        return (how & 0x40u) != 0 ? 256 * n : n;
    }

    static Terminal terminalOf(unsigned how) {
        const unsigned kind = (how >> 4) & 3u;
        return kind == 0 ? Terminal::Fixed : kind == 2 ? Terminal::Rewraps : Terminal::Cuts;
    }

    void begin() {
        shown.feed(out);
        shown.begin();
        model.begin();
        guessed = false;
        redrawn = false;
        resized = false;
        edit.begin(PROMPT, {width, rows}, out);
    }

    // Types one byte: the answers due come first, and a read ends after
    // `read` bytes, or with the run they are in.
    void type(std::size_t i, unsigned char byte) {
        if (!late.empty() && lateAfter == 0) {
            for (const char c : late) {
                typed[static_cast<unsigned char>(c)] = true;
                key(i, static_cast<unsigned char>(c), true);
            }
            late.clear();
        }
        key(i, byte, !inRun[i]);
        lateAfter -= lateAfter > 0 ? 1 : 0;
        // A run comes in one read, as a paste does, whatever its length.
        if (++inRead >= read && !inRun[i]) {
            edit.draw(out);  // the end of a read
            inRead = 0;
        }
    }

    // Gives the editor and the model one byte, and checks what it made.
    // `compare`: the line too, not only the event (see STRETCH).
    void key(std::size_t i, unsigned char byte, bool compare) {
        const editor::Event event = edit.take(byte, out);
        const editor::Event expected = model.feed(byte);
        const std::string_view text = edit.text();
        if (!model.lost
            && (event != expected
                || (compare && (!same(text, model.text) || edit.cursor() != model.cursor)))) {
            std::fprintf(stderr,
                         "after byte %zu: the editor has \"%.*s\" at %zu (event %d), "
                         "the model \"%s\" at %zu (event %d)\n",
                         i, static_cast<int>(text.size()), text.data(), edit.cursor(),
                         static_cast<int>(event), model.text.c_str(), model.cursor,
                         static_cast<int>(expected));
            check(false, "the key does not do to the line what the key table says");
        }
        if (model.lost) {
            check(edit.cursor() <= text.size(), "the cursor is past the end of the line");
            check(!insideCharacter(text, edit.cursor()), "the cursor is inside a character");
        }
        switch (event) {
        case editor::Event::Line: entered(); break;
        case editor::Event::End:
        case editor::Event::Withdrawn:
        case editor::Event::Quit: begin(); break;
        case editor::Event::Suspend:
            edit.redraw(out);
            redrawn = true;
            break;
        case editor::Event::None: break;
        }
    }

    void entered() {
        const std::string_view line = edit.line();
        check(!line.empty() && line.back() == '\n', "a line without its line end");
        const std::string_view body = line.substr(0, line.size() - 1);
        if (!model.lost) {
            check(same(body, model.entered), "the line entered is not what the keys make of it");
        }
        for (const char b : body) {
            const auto lineByte = static_cast<unsigned char>(b);
            check(lineByte >= ' ' && lineByte != 0x7f, "a control character in the line");
            check(typed[lineByte], "a byte in the line that was not typed");
        }
        shown.feed(out);
        if (shown.whole) {
            // Where the line begins is checked after a change of size, which
            // the painter must predict; a line taller than the window is drawn
            // by rules of its own.
            const bool moved = !resized || guessed || redrawn || model.listing;
            checkScreen(screen, body, !guessed, moved ? -1 : shown.start());
        }
        begin();
    }

    // A change of size, between two reads, to the width that `columns`
    // gives; `manner`: how the terminal answers (the low two bits; for a
    // late answer, how many bytes typed come before it; for a terminal that
    // cuts, the rows too).
    void resize(unsigned char columns, unsigned char manner) {
        width = 1 + columns % 200;
        if (terminal == Terminal::Cuts) {
            rows = 1 + ((manner >> 5) + ROWS - 1) % ROWS;
        }
        check(model.lost || same(edit.text(), model.text), "the line is not the model's");
        edit.draw(out);
        shown.feed(out);
        // The other kind of terminal, to tell whether the answer tells the
        // two apart, as the painter learns it from the cursor's column.
        const bool sameSize = width == screen.columns() && rows == screen.rows();
        static Screen other(1, 1);
        other = screen;
        if (terminal == Terminal::Rewraps) {
            other.resize(width, rows);
        } else {
            other.reflow(width);
        }
        shown.resize(width, rows, terminal == Terminal::Rewraps);
        const editor::CursorReport report{screen.cursorRow() + 1, screen.cursorColumn() + 1};
        const Answer answer = (manner & 3u) == 1   ? Answer::Late
                              : (manner & 3u) == 2 ? Answer::Never
                                                   : Answer::AtOnce;
        if (answer == Answer::Late) {
            late +=
                "\x1b[" + std::to_string(report.row) + ";" + std::to_string(report.column) + "R";
            lateAfter = (manner >> 2) & 7u;
        }
        kindKnown = kindKnown
                    || (answer == Answer::AtOnce && other.cursorColumn() != screen.cursorColumn());
        guessed = guessed || !(sameSize || kindKnown);
        resized = true;
        edit.resize({width, rows}, out,
                    answer == Answer::AtOnce ? std::optional(report) : std::nullopt);
        shown.feed(out);
        inRead = 0;
    }

    int width;
    int rows = ROWS;
    const std::size_t read;
    const Terminal terminal;
    std::string keys;
    std::vector<bool> inRun;  // each key's: within a run of STRETCH
    bool typed[256] = {};     // the bytes typed, and a space for a tab or a line end
    Screen& screen;
    Shown shown;
    editor::Editor edit;
    Model model;
    std::string& out;
    // The line was drawn again after a change of size where the painter
    // could not tell the kind of terminal (no answer, or one alike on both).
    bool guessed = false;
    bool redrawn = false;       // afresh after a stop, below what was there
    bool kindKnown = false;     // an answer has told the painter the kind of terminal
    bool resized = false;       // the window changed its size during the line
    std::size_t inRead = 0;     // bytes of the read so far
    std::string late;           // answers still to come, as keys
    std::size_t lateAfter = 0;  // after how many more bytes typed
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    // Both kept from one input to the next, for their memory.
    static Screen screen(1, 1);
    static std::string out;
    Run(data, size, screen, out).run();
    return 0;
}
