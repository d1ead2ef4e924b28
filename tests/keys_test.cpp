/*
 * Feeds byte strings to a key reader one byte at a time and checks the keys that come out, then
 * the commands such keys map to, then what a whole editor does with the same kinds of bytes.
 * Readers and editors keep state between bytes, so a half-read sequence, an open paste or a
 * running search carries over from one feed to the next; table rows therefore start with a fresh
 * reader or editor. Most reader tests go through keysOf and expectKeys, while the cursor-report
 * test builds its own readers because awaitReport has to come before the bytes. The editor tests
 * call begin before typing and again after a line is entered, and judge the result by the event,
 * the text and the drawn output.
 */
#include "editor/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/bindings.h"
#include "editor/editor.h"
#include "screen_model.h"

namespace {

using editor::Event;
using editor::Key;
using editor::KeyName;

Key plain(KeyName name) {
    return {name, 0, false, false};
}
// The alt flag on a named key asks for the word-wise form. Ctrl, Alt and Meta with an arrow all
// end up as this one key, so the flag does not tell which modifier was held.
Key word(KeyName name) {
    return {name, 0, true, false};
}
// Control characters are made this way too: Ctrl-C is character(3), Backspace is character(0x7f).
Key character(char32_t c) {
    return {KeyName::Character, c, false, false};
}
Key alt(char32_t c) {
    return {KeyName::Character, c, true, false};
}
// Kept apart from a typed character by its flag, because the two can map to different commands: a
// pasted tab is text, a typed one completes.
Key pasted(char32_t c) {
    return {KeyName::Character, c, false, true};
}

// One reader takes all the bytes, so sequences build up across calls. A single byte can give
// several keys, as when a broken end mark is released as text, hence the inner loop. Bytes still
// waiting for their sequence to finish at the end of the string give no key.
std::vector<Key> keysOf(const std::string& bytes) {
    editor::KeyReader reader;
    std::vector<Key> keys;
    for (const char byte : bytes) {
        // The cast keeps bytes such as 0xc3 at 195 where char is signed; without it they would be
        // passed on as negative numbers.
        for (const Key& key : reader.feed(static_cast<unsigned char>(byte))) {
            keys.push_back(key);
        }
    }
    return keys;
}

// An empty key list in a row states that its bytes are swallowed without giving a key.
struct Row {
    const char* name;
    // Literals for this field are split after a hex escape when the next character is itself a hex
    // digit: "\x1b" "b" is ESC then b, while "\x1bb" would be read as one oversized escape.
    std::string bytes;
    std::vector<Key> keys;
};

// Compares field by field, so that a failure names the field that differs. The row and column of a
// cursor report are not among the fields compared.
void expectKeys(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<Key> keys = keysOf(row.bytes);
        // The sizes must agree before the loop indexes both lists. When they differ, this leaves
        // the function, so later rows of the table go unchecked, though the calling test runs on.
        ASSERT_EQ(keys.size(), row.keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(keys[i].name, row.keys[i].name);
            EXPECT_EQ(keys[i].code, row.keys[i].code);
            EXPECT_EQ(keys[i].alt, row.keys[i].alt);
            EXPECT_EQ(keys[i].pasted, row.keys[i].pasted);
        }
    }
}

// The sequences that terminals send for the editing keys (the same as the
// terminal test sends), and what each is read as.
TEST(KeyReader, ReadsTheEditingKeysAsTerminalsSendThem) {
    // In xterm's form the modifier parameter is 1 plus the sum of Shift 1, Alt 2, Ctrl 4 and Meta
    // 8. So 1;5 is Ctrl, 1;7 is Ctrl with Alt (1+2+4) and 1;9 is Meta, which all give the word
    // form, while 1;2 is Shift alone and leaves the arrow plain.
    const Key left = plain(KeyName::Left);
    const Key wordLeft = word(KeyName::Left);
    const Key wordRight = word(KeyName::Right);
    // For Home, End, Delete, Up and Down the modifiers are dropped: Ctrl-Home must equal Home, and
    // Ctrl-Up must equal Up.
    const Key home = plain(KeyName::Home);
    const Key end = plain(KeyName::End);
    const Key del = plain(KeyName::Delete);
    // The rxvt rows carry the modifier in the last byte instead: ~ for none, ^ for Ctrl, $ for
    // Shift, @ for both. For its arrows a small letter after ESC [ is Shift and after ESC O is
    // Ctrl, so ESC [ d is plain Left but ESC O d is a word left.
    expectKeys({
        {"xterm Left", "\x1b[D", {left}},
        {"xterm Left, application mode", "\x1bOD", {left}},
        {"xterm Shift-Left", "\x1b[1;2D", {left}},
        {"rxvt Shift-Left", "\x1b[d", {left}},
        {"xterm Right", "\x1b[C", {plain(KeyName::Right)}},
        {"xterm Up", "\x1b[A", {plain(KeyName::Up)}},
        {"xterm Down, application mode", "\x1bOB", {plain(KeyName::Down)}},
        {"xterm Ctrl-Up", "\x1b[1;5A", {plain(KeyName::Up)}},
        {"rxvt Alt-Up", "\x1b\x1b[A", {plain(KeyName::Up)}},
        {"rxvt Shift-Down", "\x1b[b", {plain(KeyName::Down)}},
        {"xterm Ctrl-Left", "\x1b[1;5D", {wordLeft}},
        {"xterm Alt-Left", "\x1b[1;3D", {wordLeft}},
        {"xterm Ctrl-Alt-Left", "\x1b[1;7D", {wordLeft}},
        {"xterm Meta-Left", "\x1b[1;9D", {wordLeft}},
        {"old xterm Ctrl-Left", "\x1b[5D", {wordLeft}},
        {"old xterm Ctrl-Left, application mode", "\x1bO5D", {wordLeft}},
        {"rxvt Ctrl-Left", "\x1bOd", {wordLeft}},
        {"rxvt Alt-Left", "\x1b\x1b[D", {wordLeft}},
        {"Alt-b",
         "\x1b"
         "b",
         {alt('b')}},
        {"xterm Ctrl-Right", "\x1b[1;5C", {wordRight}},
        {"xterm Alt-Right", "\x1b[1;3C", {wordRight}},
        {"rxvt Ctrl-Right", "\x1bOc", {wordRight}},
        {"rxvt Alt-Right", "\x1b\x1b[C", {wordRight}},
        {"Alt-f",
         "\x1b"
         "f",
         {alt('f')}},
        {"xterm Home", "\x1b[H", {home}},
        {"xterm Home, application mode", "\x1bOH", {home}},
        {"tmux, screen and the Linux console Home", "\x1b[1~", {home}},
        {"rxvt Home", "\x1b[7~", {home}},
        {"xterm Ctrl-Home", "\x1b[1;5H", {home}},
        {"rxvt Ctrl-Home", "\x1b[7^", {home}},
        {"xterm End", "\x1b[F", {end}},
        {"xterm End, application mode", "\x1bOF", {end}},
        {"tmux, screen and the Linux console End", "\x1b[4~", {end}},
        {"rxvt End", "\x1b[8~", {end}},
        {"Delete", "\x1b[3~", {del}},
        {"xterm Ctrl-Delete", "\x1b[3;5~", {del}},
        {"rxvt Ctrl-Delete", "\x1b[3^", {del}},
        {"rxvt Shift-Delete", "\x1b[3$", {del}},
        {"rxvt Ctrl-Shift-Delete", "\x1b[3@", {del}},
    });
}

// A sequence of no known key must be consumed up to its last byte, or its tail would turn up as
// typed text. The Linux console's F1 shows why: in ESC [ [ A the second bracket does not end the
// sequence, and stopping there would type an A.
TEST(KeyReader, DropsTheSequencesOfOtherKeysWhole) {
    // The rows of zeros pin the limit at fifteen parameter bytes: fourteen zeros and a 1 are Home,
    // one zero more and the sequence is dropped. In the row with 10 after fifteen zeros, keeping
    // just the first sixteen bytes would leave the number 1 and give a false Home.
    expectKeys({
        {"Insert", "\x1b[2~", {}},
        {"Page Up", "\x1b[5~", {}},
        {"Page Down", "\x1b[6~", {}},
        {"xterm F1", "\x1bOP", {}},
        {"xterm F4", "\x1bOS", {}},
        {"F5", "\x1b[15~", {}},
        {"F12", "\x1b[24~", {}},
        {"xterm Ctrl-F5", "\x1b[15;5~", {}},
        {"xterm Shift-F1", "\x1b[1;2P", {}},
        {"rxvt F1", "\x1b[11~", {}},
        {"rxvt Ctrl-F1", "\x1b[11^", {}},
        {"rxvt Shift-Insert", "\x1b[2$", {}},
        {"Linux console F1", "\x1b[[A", {}},
        {"Linux console F5", "\x1b[[E", {}},
        {"keypad Enter", "\x1bOM", {}},
        {"keypad *", "\x1bOj", {}},
        {"keypad 0", "\x1bOp", {}},
        {"xterm Ctrl-Page Up", "\x1b[5;5~", {}},
        {"a sequence with private parameters", "\x1b[?1;2c", {}},
        {"Home's number with a long run of zeros before it",
         "\x1b[" + std::string(15, '0') + "10~",
         {}},
        {"sixteen parameter bytes", "\x1b[" + std::string(15, '0') + "1~", {}},
        {"fifteen are still read", "\x1b[" + std::string(14, '0') + "1~", {plain(KeyName::Home)}},
        {"a stray end of paste", "\x1b[201~", {}},
        {"then the next key is read", "\x1b[5~x", {character('x')}},
        {"xterm Ctrl-F3, or a cursor report none awaits", "\x1b[1;5R", {}},
    });
}

// While a report of the cursor's place is awaited, ESC [ row ; column R is
// one: its numbers, however it is split; anything else is what it always is.
TEST(KeyReader, ReadsACursorReportOnlyWhileOneIsAwaited) {
    // Both numbers must be present, and there must be exactly two. Leading zeros count for
    // nothing, so 005 is 5, and a huge number is held to 9999 rather than overflowing. Awaiting a
    // report leaves other sequences as they are: ESC [ 1;5 C is still a word right.
    const struct {
        const char* name;
        std::string bytes;
        std::vector<Key> keys;
    } rows[] = {
        {"a report", "\x1b[12;40R", {{.name = KeyName::CursorReport, .row = 12, .column = 40}}},
        {"between keys",
         "a\x1b[1;1Rb",
         {character('a'), {.name = KeyName::CursorReport, .row = 1, .column = 1}, character('b')}},
        {"numbers past any screen",
         "\x1b[123456789;005R",
         {{.name = KeyName::CursorReport, .row = 9999, .column = 5}}},
        {"a number missing", "\x1b[;5R", {}},
        {"the column missing", "\x1b[5;R", {}},
        {"one number", "\x1b[5R", {}},
        {"three numbers", "\x1b[1;2;3R", {}},
        {"after a second ESC", "\x1b\x1b[1;5R", {}},
        {"an arrow", "\x1b[1;5C", {{KeyName::Right, 0, true}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        editor::KeyReader reader;
        // Must come before the bytes: without it ESC [ 1;5 R is dropped as the key of another
        // terminal function, as the test above expects.
        reader.awaitReport(true);
        std::vector<Key> keys;
        for (const char byte : row.bytes) {
            for (const Key& key : reader.feed(static_cast<unsigned char>(byte))) {
                keys.push_back(key);
            }
        }
        // Comparing the vectors checks their sizes first, so no separate length check is needed
        // here.
        EXPECT_EQ(keys, row.keys);
    }
}

TEST(KeyReader, ReadsCharactersControlsAndAlt) {
    // The bad UTF-8 rows would decode to forbidden values if only the bits were gathered: e0 80 af
    // gives 0x2f in too many bytes, ed a0 80 gives the surrogate 0xd800, and f4 90 80 80 gives
    // 0x110000. The x after them shows that reading recovers at once. In the last row the arrow
    // discards the half character, so the a9 after it is a stray byte and is dropped as well.
    expectKeys({
        {"text", "ab 1", {character('a'), character('b'), character(' '), character('1')}},
        {"control characters",
         "\x01\x7f\r\t",
         {character(1), character(0x7f), character('\r'), character('\t')}},
        {"two bytes", "\xc3\xa9", {character(0xe9)}},
        {"three bytes", "\xe6\x97\xa5", {character(0x65e5)}},
        {"four bytes", "\xf0\x9f\x98\x80", {character(0x1f600)}},
        {"a stray continuation byte is dropped",
         "a\x80"
         "b",
         {character('a'), character('b')}},
        {"a character cut short is dropped", "\xe6\x97x", {character('x')}},
        {"an overlong form is dropped", "\xe0\x80\xafx", {character('x')}},
        {"a surrogate is dropped", "\xed\xa0\x80x", {character('x')}},
        {"beyond U+10FFFF is dropped", "\xf4\x90\x80\x80x", {character('x')}},
        {"bytes that are never UTF-8", "\xc0\xaf\xff\xfex", {character('x')}},
        {"Esc then x is Alt-x", "\x1bx", {alt('x')}},
        {"Alt-Backspace", "\x1b\x7f", {alt(0x7f)}},
        {"Alt with a character beyond ASCII", "\x1b\xc3\xa9", {alt(0xe9)}},
        {"Alt-<", "\x1b<", {alt('<')}},
        {"ESC ESC then a letter: the letter", "\x1b\x1bx", {character('x')}},
        {"a control character ends a sequence and is read", "\x1b[1\x01", {character(1)}},
        {"ESC inside a sequence starts another", "\x1b[1\x1b[D", {plain(KeyName::Left)}},
        {"a byte beyond ASCII ends a sequence, dropped", "\x1b[1\xc3\xa9x", {character('x')}},
        {"a key cuts a character short", "\xc3\x1b[D\xa9", {plain(KeyName::Left)}},
    });
}

TEST(KeyReader, ReadsABracketedPasteAsText) {
    // Inside a paste an arrow's sequence is just three characters. ESC may begin the end mark, so
    // the bytes that match it are held back: at the x in ESC [ 2 0 x the match fails and all five
    // come out as text. A second ESC likewise releases what was held and starts the match again,
    // which is how the mark begun twice still closes the paste.
    expectKeys({
        {"text and line ends",
         "\x1b[200~a\r\x1b[D\x1b[201~b",
         {pasted('a'), pasted('\r'), pasted(0x1b), pasted('['), pasted('D'), character('b')}},
        {"UTF-8 in a paste", "\x1b[200~\xe6\x97\xa5\x1b[201~", {pasted(0x65e5)}},
        {"what looked like the end mark is text",
         "\x1b[200~\x1b[20x\x1b[201~",
         {pasted(0x1b), pasted('['), pasted('2'), pasted('0'), pasted('x')}},
        {"an end mark begun twice",
         "\x1b[200~\x1b[2\x1b[201~",
         {pasted(0x1b), pasted('['), pasted('2')}},
        {"an empty paste", "\x1b[200~\x1b[201~", {}},
    });
}

// A paste whose end mark never comes ends at a key that no terminal pastes:
// a control character but a tab or a line end, or ESC without its '['.
TEST(KeyReader, EndsAPasteAtAKeyTyped) {
    // The key that ends the paste is delivered as typed, after any held part of an end mark has
    // come out as pasted text. The plain b after Ctrl-C shows that the paste is really over, and
    // the last row that a new one can then begin.
    expectKeys({
        {"Ctrl-C",
         "\x1b[200~a\x03"
         "b",
         {pasted('a'), character(3), character('b')}},
        {"Ctrl-D", "\x1b[200~\x04", {character(4)}},
        {"Backspace", "\x1b[200~a\x7f", {pasted('a'), character(0x7f)}},
        {"tabs and line ends are pasted",
         "\x1b[200~\t\r\n",
         {pasted('\t'), pasted('\r'), pasted('\n')}},
        {"Esc then a key", "\x1b[200~a\x1bx", {pasted('a'), alt('x')}},
        {"Esc then Ctrl-C", "\x1b[200~\x1b\x03", {alt(3)}},
        {"a key sequence", "\x1b[200~\x1bOD", {plain(KeyName::Left)}},
        {"an end mark broken off by Ctrl-C",
         "\x1b[200~\x1b[20\x03",
         {pasted(0x1b), pasted('['), pasted('2'), pasted('0'), character(3)}},
        {"a second paste after", "\x1b[200~\x03\x1b[200~a\x1b[201~", {character(3), pasted('a')}},
    });
}

// No sequence cut short keeps the key after it.
TEST(KeyReader, ReadsAControlKeyThatCutsASequenceShort) {
    // The control key comes without the alt flag here, even after ESC ESC; a single ESC before it
    // would give alt(3). The forty digits are well past the limit on parameters, so a sequence
    // already given up on must still let go at a control character.
    expectKeys({
        {"ESC [", "\x1b[\x03", {character(3)}},
        {"ESC O", "\x1bO\x03", {character(3)}},
        {"ESC [ and parameters", "\x1b[1;5\x03", {character(3)}},
        {"an overlong sequence", "\x1b[" + std::string(40, '1') + "\x03", {character(3)}},
        {"the Linux console's F keys", "\x1b[[\x03", {character(3)}},
        {"ESC ESC", "\x1b\x1b\x03", {character(3)}},
        {"ESC ESC [", "\x1b\x1b[\x03", {character(3)}},
        {"a character cut short", "\xe6\x97\x03", {character(3)}},
    });
}

TEST(KeyReader, ReadsAKeySplitOverReadsOnceItsLastByteHasCome) {
    editor::KeyReader reader;
    const std::string sequence = "\x1b[1;5D";
    // Stops one short of the end: the sequence has six bytes, and the first five must give
    // nothing.
    for (std::size_t i = 0; i + 1 < sequence.size(); ++i) {
        EXPECT_TRUE(reader.feed(static_cast<unsigned char>(sequence[i])).empty()) << i;
    }
    const auto keys = reader.feed(static_cast<unsigned char>(sequence.back()));
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0], word(KeyName::Left));
    EXPECT_FALSE(reader.pasting());
    // The same reader goes on with the mark that opens a paste, which shows that the finished key
    // left nothing behind. The mark gives no key; only pasting() tells that it was read.
    reader.feed(0x1b);
    reader.feed('[');
    reader.feed('2');
    reader.feed('0');
    reader.feed('0');
    reader.feed('~');
    EXPECT_TRUE(reader.pasting());
}

// The key table: keys to commands, and keys of no command.
TEST(Bindings, MapsKeysToCommandsAndOthersToNothing) {
    using editor::Command;
    // An empty command means that the key does nothing, which is a valid answer and not a failure.
    struct Binding {
        const char* name;
        Key key;
        std::optional<Command> command;
    };
    // Alt makes no difference to the control characters that have a command, so a stray Esc cannot
    // hide Ctrl-C or Enter; printable characters with Alt have bindings of their own. Codes from
    // 0x80 need care with a table of 128 entries: 0x88 is 128 past Ctrl-H, and wrapping it round
    // would delete a character. Inserting resumes at 0xa0, just past the last C1 control.
    const Binding rows[] = {
        {"a letter", character('a'), Command::Insert},
        {"a wide character", character(0x65e5), Command::Insert},
        {"a pasted letter", pasted('a'), Command::Paste},
        {"a pasted tab", pasted('\t'), Command::Paste},
        {"a pasted CR", pasted('\r'), Command::Accept},
        {"a pasted LF", pasted('\n'), Command::Accept},
        {"Enter", character('\r'), Command::Accept},
        {"Ctrl-J", character('\n'), Command::Accept},
        {"Ctrl-B", character(2), Command::Left},
        {"Ctrl-Left", word(KeyName::Left), Command::WordLeft},
        {"Alt-b", alt('b'), Command::WordLeft},
        {"Alt-F", alt('F'), Command::WordRight},
        {"Ctrl-H", character(8), Command::DeleteBack},
        {"Alt-Backspace", alt(0x7f), Command::KillWordBack},
        {"Alt-d", alt('d'), Command::KillWordForward},
        {"Ctrl-_", character(0x1f), Command::Undo},
        {"Alt-<", alt('<'), Command::First},
        {"Alt->", alt('>'), Command::Last},
        {"Ctrl-backslash", character(0x1c), Command::Quit},
        {"Esc then Ctrl-C", alt(3), Command::Interrupt},
        {"Esc then Ctrl-D", alt(4), Command::DeleteOrEnd},
        {"Esc then Enter", alt('\r'), Command::Accept},
        {"Esc then Ctrl-Z", alt(0x1a), Command::Suspend},
        {"Esc then Ctrl-backslash", alt(0x1c), Command::Quit},
        {"Esc then Tab", alt('\t'), Command::CompleteWord},
        {"Esc then Ctrl-O: no key, as Ctrl-O", alt(0x0f), std::nullopt},
        {"Alt-x", alt('x'), std::nullopt},
        {"Alt-X", alt('X'), std::nullopt},
        {"Alt-:", alt(':'), std::nullopt},
        {"Ctrl-O", character(0x0f), std::nullopt},
        {"Ctrl-Q", character(0x11), std::nullopt},
        {"Ctrl-X", character(0x18), std::nullopt},
        {"Ctrl-V", character(0x16), std::nullopt},
        {"Ctrl-]", character(0x1d), std::nullopt},
        {"ESC", character(0x1b), std::nullopt},
        {"a C1 control", character(0x9b), std::nullopt},
        {"the first C1 control, past the table of ASCII", character(0x80), std::nullopt},
        {"and with Alt", alt(0x80), std::nullopt},
        {"a C1 control a table's length past Ctrl-H", character(0x88), std::nullopt},
        {"and with Alt, past Alt-Ctrl-H", alt(0x88), std::nullopt},
        {"the last C1 control", character(0x9f), std::nullopt},
        {"a no-break space", character(0xa0), Command::Insert},
        {"Alt with a letter beyond ASCII", alt(0xe9), std::nullopt},
        {"a key of no sequence", plain(KeyName::None), std::nullopt},
    };
    for (const Binding& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(editor::commandOf(row.key), row.command);
    }
}

// The editor over these keys: no key is trapped behind a stray Esc, a paste
// whose end never comes, or a sequence cut short.
TEST(Editor, TrapsNoKey) {
    // The keys must bring about the event with their last byte, or bring about none at all.
    struct EventRow {
        const char* name;
        std::string keys;
        Event event;
        std::string text;  // the line after, when the event leaves one
    };
    // A paste left open, ending in a tab. The tab goes into the line as a space, which is why the
    // rows expect "add 5 " with a space at its end, and why one Backspace leaves "add 5".
    const std::string paste = "\x1b[200~add 5\t";
    // Some rows show by the text that the key after Esc took effect: after ab and Ctrl-B the
    // cursor is before the b, so Ctrl-D deletes it and leaves a; after Ctrl-A the x goes in at the
    // front.
    const EventRow rows[] = {
        {"Esc, Ctrl-C", "ab\x1b\x03", Event::Withdrawn, ""},
        {"Esc, Ctrl-D at an empty line", "\x1b\x04", Event::End, ""},
        {"Esc, Ctrl-D at a line", "ab\x02\x1b\x04", Event::None, "a"},
        {"Esc, Enter", "ab\x1b\r", Event::Line, "ab\n"},
        {"Esc, Ctrl-J", "ab\x1b\n", Event::Line, "ab\n"},
        {"Esc, Ctrl-Z", "ab\x1b\x1a", Event::Suspend, "ab"},
        {"Esc, Ctrl-backslash", "ab\x1b\x1c", Event::Quit, "ab"},
        {"Esc, Ctrl-A", "ab\x1b\x01x", Event::None, "xab"},
        {"Esc, x: nothing", "ab\x1bx", Event::None, "ab"},
        {"Esc Esc, Ctrl-C", "ab\x1b\x1b\x03", Event::Withdrawn, ""},
        {"ESC [, Ctrl-C", "ab\x1b[\x03", Event::Withdrawn, ""},
        {"ESC [ [, Ctrl-C", "ab\x1b[[\x03", Event::Withdrawn, ""},
        {"ESC [ 1 ;, Enter", "ab\x1b[1;\r", Event::Line, "ab\n"},
        {"a paste with no end, Ctrl-C", paste + "\x03", Event::Withdrawn, ""},
        {"a paste with no end, Ctrl-D", paste + "\x04", Event::None, "add 5 "},
        {"a paste with no end, Esc, Enter", paste + "\x1b\r", Event::Line, "add 5 \n"},
        {"a paste with no end, Backspace, Enter", paste + "\x7f\r", Event::Line, "add 5\n"},
        {"a paste with no end, Enter", paste + "\r", Event::Line, "add 5 \n"},
        {"an end mark broken off, Ctrl-C", paste + "\x1b[20\x03", Event::Withdrawn, ""},
    };
    for (const EventRow& row : rows) {
        SCOPED_TRACE(row.name);
        editor::Editor edit(nullptr, {});
        std::string out;
        edit.begin("set> ", {80, 24}, out);
        Event event = Event::None;
        for (const char byte : row.keys) {
            // Checked before each byte, so an event that comes too early fails here instead of
            // being overwritten by the next feed.
            ASSERT_EQ(event, Event::None);
            event = edit.feed(static_cast<unsigned char>(byte), out);
        }
        EXPECT_EQ(event, row.event);
        // An entered line is read with line(), which has the line end on it; otherwise the text
        // still being edited is read. After End or Withdrawn neither is looked at, so the text in
        // those rows has no effect.
        if (event == Event::Line) {
            EXPECT_EQ(edit.line(), row.text);
        } else if (event != Event::End && event != Event::Withdrawn) {
            EXPECT_EQ(edit.text(), row.text);
        }
    }
}

// What is pasted shows as it comes, end mark or none; a read of many bytes
// draws once, after the last, and stops at the first event.
TEST(Editor, DrawsAPasteAsItComes) {
    editor::Editor edit(nullptr, {});
    std::string out;
    edit.begin("set> ", {20, 5}, out);
    for (const char byte : std::string("\x1b[200~add 12\tadd 3")) {
        edit.feed(static_cast<unsigned char>(byte), out);
    }
    // Replays the output on a model of the terminal, so the check is on what a user would see and
    // not on the exact bytes sent. The prompt's 5 columns and the text's 12 put the cursor at
    // column 17, counted from 0.
    Screen screen(20, 5);
    screen.feed(out);
    EXPECT_TRUE(screen.ok()) << screen.fault();
    EXPECT_EQ(screen.row(0), "set> add 12 add 3");
    EXPECT_EQ(screen.cursorColumn(), 17);

    // Closes the paste opened above, types a 4, enters the line and leaves a 5 over: nine bytes in
    // all. Reading stops after the CR, so 8 are taken and the 5 is left for the next line.
    const std::string read = "\x1b[201~4\r5";
    std::size_t taken = 0;
    out.clear();
    EXPECT_EQ(edit.feed(read, out, taken), Event::Line);
    EXPECT_EQ(taken, read.size() - 1);
    EXPECT_EQ(edit.line(), "add 12 add 34\n");
    edit.begin("set> ", {20, 5}, out);
    // The caller hands in the rest itself. substr uses the old count, since arguments are
    // evaluated before feed stores the new one, which counts from the start of the bytes given in
    // this call.
    EXPECT_EQ(edit.feed(std::string_view(read).substr(taken), out, taken), Event::None);
    EXPECT_EQ(taken, 1u);
    EXPECT_EQ(edit.text(), "5");
}

// Ctrl-Z in a search stops the program as a stop from outside does: the
// search goes on after it.
TEST(Editor, KeepsTheSearchOverCtrlZ) {
    editor::Editor edit(nullptr, {});
    std::string out;
    // Returns the event of the last byte; those of earlier bytes are overwritten, so a key whose
    // event matters has to come last.
    const auto type = [&](std::string_view keys) {
        Event event = Event::None;
        for (const char byte : keys) {
            event = edit.feed(static_cast<unsigned char>(byte), out);
        }
        return event;
    };
    edit.begin("set> ", {80, 24}, out);
    // Enters two lines for the search to find, the newer being add 42.
    for (const std::string_view line : {"add 41\r", "add 42\r"}) {
        ASSERT_EQ(type(line), Event::Line);
        edit.begin("set> ", {80, 24}, out);
    }
    // Ctrl-R, then the pattern 4, in two literals so that the digit is not taken into the hex
    // escape. Both lines contain a 4, and the newer is found first.
    type(
        "\x12"
        "4");
    EXPECT_EQ(type("\x1a"), Event::Suspend);
    // Emptied so that the prompt found below can only come from the redraw, not from output before
    // the stop.
    out.clear();
    edit.redraw(out);
    EXPECT_NE(out.find("(reverse-i-search)`4': add 42"), std::string::npos) << out;
    // Extends the pattern to 41, which add 42 does not contain, so the search moves on to the
    // older line. This works only if the search and its pattern outlived the stop.
    type("1");
    EXPECT_EQ(edit.text(), "add 41");
    EXPECT_EQ(type("\x07"), Event::None);  // Ctrl-G: the line before the search
    EXPECT_EQ(edit.text(), "");
}

// Tab lists the matches once: Tab again, nothing typed between, lists
// nothing more; after another key it lists them again.
TEST(Editor, ListsTheMatchesOnce) {
    // Offers two matches when the text before the cursor ends in 1, otherwise none. Beyond the 1
    // already typed, 12 and 13 have nothing in common, so Tab cannot extend the word and has to
    // list them.
    const editor::Complete complete = [](std::string_view before, std::size_t) {
        editor::Matches found;
        if (before.ends_with("1")) {
            found = {1, {"12", "13"}, 0, false};
        }
        return found;
    };
    editor::Editor edit(complete, {});
    std::string out;
    edit.begin("set> ", {80, 24}, out);
    // Clears the output first, so the answer is about this Tab alone.
    const auto tab = [&] {
        out.clear();
        edit.feed('\t', out);
        return out.find("12           13\r\n") != std::string::npos;
    };
    edit.feed('1', out);
    EXPECT_TRUE(tab());
    EXPECT_FALSE(tab());
    // The repeated Tab must write nothing at all, not merely leave out the list.
    EXPECT_EQ(out, "");
    EXPECT_FALSE(tab());
    // Text and cursor end up as they were, so it is the keys pressed in between, not a changed
    // line, that let Tab list again.
    edit.feed(0x02, out);  // Ctrl-B, Ctrl-F: back where it was
    edit.feed(0x06, out);
    EXPECT_TRUE(tab());
}

}  // namespace
