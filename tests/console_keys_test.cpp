/*
 * Feeds hand-built console key events through editor::ConsoleKeys and checks that the bytes coming
 * out are those a terminal would send: UTF-8 text, control bytes and escape sequences. Small
 * helpers build the events, run a list of them through one translator and, for the last test, pass
 * the bytes on through editor::KeyReader to the editor's key table. The first two tests stop at
 * the bytes; the last goes the whole way from a key to its Command. Translator and reader are made
 * anew for each call, so no half-finished character or sequence passes from one row to the next.
 */
#include "system/console_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "editor/bindings.h"
#include "editor/keys.h"

namespace {

using editor::Command;
using editor::ConsoleKey;
namespace console = editor::console;

// The plain names are the left-hand keys. The right-hand ones have bits of their own, so rows with
// them check that both sides come to the same bytes: Ctrl-Left gives \x1b[1;5D with either Ctrl.
constexpr std::uint32_t CTRL = console::LEFT_CTRL;
constexpr std::uint32_t ALT = console::LEFT_ALT;
constexpr std::uint32_t SHIFT = console::SHIFT;
// AltGr arrives as this pair of bits, and only this pair counts as AltGr: with it a printable
// character comes out bare, while right Alt with right Ctrl, or left Alt with left Ctrl, puts an
// escape byte before it.
constexpr std::uint32_t ALT_GR = console::RIGHT_ALT | console::LEFT_CTRL;
constexpr std::uint32_t RIGHT_CTRL = console::RIGHT_CTRL;
constexpr std::uint32_t RIGHT_ALT = console::RIGHT_ALT;

// A key pressed once, as the console reports it.
ConsoleKey press(std::uint16_t virtualKey, char16_t unit = 0, std::uint32_t modifiers = 0) {
    // The values go by position: pressed, repeat count, virtual key, UTF-16 unit, modifiers. A
    // unit of 0 means that no character came with the key, so the bytes must follow from the key
    // and modifiers, as 'C' with CTRL comes to 0x03.
    return {true, 1, virtualKey, unit, modifiers};
}

// In the rows a release gives no bytes, except that of Alt (0x12) carrying a character, which is
// how one composed on the keypad arrives.
ConsoleKey release(std::uint16_t virtualKey, char16_t unit = 0, std::uint32_t modifiers = 0) {
    return {false, 1, virtualKey, unit, modifiers};
}

std::string bytesOf(const std::vector<ConsoleKey>& events) {
    // One translator must see the whole list, since the first half of a surrogate pair has to be
    // remembered until the event that brings the second.
    editor::ConsoleKeys keys;
    std::string out;
    for (const ConsoleKey& event : events) {
        // The bytes of all events gather in one string, so translate has to append: Page Up and
        // then Insert leave \x1b[5~\x1b[2~.
        keys.translate(event, out);
    }
    return out;
}

// The commands of the editor's key table that the bytes come to.
std::vector<std::optional<Command>> commandsOf(const std::string& bytes) {
    // The reader is kept across bytes because a sequence such as \x1b[1;5D becomes a key only
    // after several of them.
    editor::KeyReader reader;
    std::vector<std::optional<Command>> commands;
    for (const char byte : bytes) {
        // The cast keeps bytes above 0x7f from turning negative where char is signed. Only keys
        // that feed returns are collected; nothing is flushed after the last byte.
        for (const editor::Key& key : reader.feed(static_cast<unsigned char>(byte))) {
            // A key without a command still gets its entry, an empty one, so the size of the
            // result counts keys and not commands.
            commands.push_back(editor::commandOf(key));
        }
    }
    return commands;
}

struct Row {
    const char* name;
    std::vector<ConsoleKey> events;
    // A std::string rather than a C string, because Ctrl-Space and Ctrl-2 expect one zero byte,
    // which a plain literal would turn into an empty string.
    std::string bytes;
};

TEST(ConsoleKeys, EventsBecomeTheBytesOfATerminal) {
    // Two sums explain many rows. Halves 0xd83d and 0xde00 make 0x10000 + 0x3d * 0x400 + 0x200 =
    // 0x1f600, in UTF-8 f0 9f 98 80. The number before a sequence's last character is 1, plus 1
    // for Shift, 2 for Alt and 4 for Ctrl, so Shift-Ctrl-Right has 6. Literals such as "\x1b" "b"
    // are split because a hex escape would take the following b as another digit.
    const std::vector<Row> rows = {
        {"a letter, its release nothing", {press('A', u'a'), release('A', u'a')}, "a"},
        {"Shift with a letter", {press(0x10, 0, SHIFT), press('A', u'A', SHIFT)}, "A"},
        {"a character of two bytes", {press(0xde, u'é')}, "\xc3\xa9"},
        {"a character of three bytes", {press(0, u'€')}, "\xe2\x82\xac"},
        {"a character beyond the BMP, in two halves",
         {press(0, u'\xd83d'), press(0, u'\xde00')},
         "\xf0\x9f\x98\x80"},
        {"a second half alone is dropped", {press(0, u'\xde00'), press('A', u'a')}, "a"},
        {"a first half with no second is dropped", {press(0, u'\xd83d'), press('A', u'a')}, "a"},
        {"Enter", {press(0x0d, u'\r')}, "\r"},
        {"Tab", {press(0x09, u'\t')}, "\t"},
        {"Shift-Tab", {press(0x09, u'\t', SHIFT)}, "\x1b[Z"},
        {"Escape", {press(0x1b, u'\x1b')}, "\x1b"},
        {"Escape, no character given", {press(0x1b)}, "\x1b"},
        {"Backspace", {press(0x08, u'\b')}, "\x7f"},
        {"Ctrl-Backspace", {press(0x08, u'\x7f', CTRL)}, "\x08"},
        {"Alt-Backspace", {press(0x08, u'\b', ALT)}, "\x1b\x7f"},
        {"Ctrl-A, the character given", {press('A', u'\x01', CTRL)}, "\x01"},
        {"Ctrl-C, no character given", {press('C', 0, CTRL)}, "\x03"},
        {"Ctrl-Z", {press('Z', u'\x1a', CTRL)}, "\x1a"},
        {"Ctrl-underscore", {press(0xbd, u'\x1f', CTRL | SHIFT)}, "\x1f"},
        {"Ctrl-Space", {press(0x20, 0, CTRL)}, std::string("\0", 1)},
        {"Alt-b",
         {press(0x12, 0, ALT), press('B', u'b', ALT)},
         "\x1b"
         "b"},
        {"Alt-Ctrl-B", {press('B', 0, ALT | CTRL)}, "\x1b\x02"},
        {"Alt with a character beyond the BMP",
         {press(0, u'\xd83d', ALT), press(0, u'\xde00', ALT)},
         "\x1b\xf0\x9f\x98\x80"},
        {"AltGr types the layout's character, no Alt", {press('E', u'€', ALT_GR)}, "\xe2\x82\xac"},
        {"Alt and keypad digits: the character as Alt is released",
         {press(0x12, 0, ALT), press(0x61, 0, ALT), release(0x61, 0, ALT), release(0x12, u'é')},
         "\xc3\xa9"},
        {"Alt pressed and released, nothing typed", {press(0x12, 0, ALT), release(0x12)}, ""},
        {"a held key, its repeat count", {{true, 3, 'X', u'x', 0}}, "xxx"},
        {"Up", {press(0x26)}, "\x1b[A"},
        {"Down", {press(0x28)}, "\x1b[B"},
        {"Right", {press(0x27)}, "\x1b[C"},
        {"Left", {press(0x25)}, "\x1b[D"},
        {"Ctrl-Left", {press(0x25, 0, CTRL)}, "\x1b[1;5D"},
        {"Alt-Right", {press(0x27, 0, ALT)}, "\x1b[1;3C"},
        {"Shift-Ctrl-Right", {press(0x27, 0, CTRL | SHIFT)}, "\x1b[1;6C"},
        {"Home", {press(0x24)}, "\x1b[H"},
        {"End", {press(0x23)}, "\x1b[F"},
        {"Delete", {press(0x2e)}, "\x1b[3~"},
        {"Ctrl-Delete", {press(0x2e, 0, CTRL)}, "\x1b[3;5~"},
        {"Page Up, Insert", {press(0x21), press(0x2d)}, "\x1b[5~\x1b[2~"},
        {"a held arrow", {{true, 2, 0x25, 0, 0}}, "\x1b[D\x1b[D"},
        {"right Ctrl with a letter, no character given", {press('C', 0, RIGHT_CTRL)}, "\x03"},
        {"right Ctrl with a letter, the character given",
         {press('W', u'\x17', RIGHT_CTRL)},
         "\x17"},
        {"right Ctrl-Left", {press(0x25, 0, RIGHT_CTRL)}, "\x1b[1;5D"},
        {"right Ctrl-Backspace", {press(0x08, u'\x7f', RIGHT_CTRL)}, "\x08"},
        {"right Alt with a letter",
         {press('B', u'b', RIGHT_ALT)},
         "\x1b"
         "b"},
        {"right Alt-Left", {press(0x25, 0, RIGHT_ALT)}, "\x1b[1;3D"},
        {"right Alt-Backspace", {press(0x08, u'\b', RIGHT_ALT)}, "\x1b\x7f"},
        {"right Alt-Escape", {press(0x1b, u'\x1b', RIGHT_ALT)}, "\x1b\x1b"},
        {"right Alt with right Ctrl is no AltGr",
         {press('E', u'e', RIGHT_ALT | RIGHT_CTRL)},
         "\x1b"
         "e"},
        {"left Alt with left Ctrl is no AltGr",
         {press('E', u'e', ALT | CTRL)},
         "\x1b"
         "e"},
        {"AltGr with Space types a space", {press(0x20, u' ', ALT_GR)}, " "},
        {"AltGr with a control character is Ctrl-Alt", {press('B', 0, ALT_GR)}, "\x1b\x02"},
        {"Shift-Home", {press(0x24, 0, SHIFT)}, "\x1b[1;2H"},
        {"Shift-Delete", {press(0x2e, 0, SHIFT)}, "\x1b[3;2~"},
        {"Shift-Alt-Ctrl-Right", {press(0x27, 0, SHIFT | ALT | CTRL)}, "\x1b[1;8C"},
        {"Alt-Ctrl-Up, the right keys", {press(0x26, 0, RIGHT_ALT | RIGHT_CTRL)}, "\x1b[1;7A"},
        {"Ctrl-2", {press('2', 0, CTRL)}, std::string("\0", 1)},
        {"Ctrl with another digit", {press('3', 0, CTRL)}, ""},
        {"a held key with Alt",
         {{true, 2, 'X', u'x', ALT}},
         "\x1b"
         "x\x1b"
         "x"},
        {"the first character beyond the BMP",
         {press(0, u'\xd800'), press(0, u'\xdc00')},
         "\xf0\x90\x80\x80"},
        {"the last character", {press(0, u'\xdbff'), press(0, u'\xdfff')}, "\xf4\x8f\xbf\xbf"},
        {"U+20000", {press(0, u'\xd840'), press(0, u'\xdc00')}, "\xf0\xa0\x80\x80"},
        {"U+3FFFD", {press(0, u'\xd8bf'), press(0, u'\xdffd')}, "\xf0\xbf\xbf\xbd"},
        {"the characters around the surrogates",
         {press(0, u'\xd7ff'), press(0, u'\xe000')},
         "\xed\x9f\xbf\xee\x80\x80"},
        {"a first half, then another pair",
         {press(0, u'\xd83d'), press(0, u'\xd83d'), press(0, u'\xde00')},
         "\xf0\x9f\x98\x80"},
        {"a pair after a pair",
         {press(0, u'\xd83d'), press(0, u'\xde00'), press(0, u'\xd83d'), press(0, u'\xde01')},
         "\xf0\x9f\x98\x80\xf0\x9f\x98\x81"},
        {"a second half after a whole pair is dropped",
         {press(0, u'\xd83d'), press(0, u'\xde00'), press(0, u'\xde01')},
         "\xf0\x9f\x98\x80"},
        {"a named key between the halves drops the first",
         {press(0, u'\xd83d'), press(0x25), press(0, u'\xde00')},
         "\x1b[D"},
        {"a held second half types the character once",
         {press(0, u'\xd83d'), {true, 3, 0, u'\xde00', 0}},
         "\xf0\x9f\x98\x80"},
        {"a release between the halves",
         {press(0, u'\xd83d'), release(0, u'\xd83d'), press(0, u'\xde00')},
         "\xf0\x9f\x98\x80"},
        {"modifiers alone, a function key",
         {press(0x10, 0, SHIFT), press(0x11, 0, CTRL), press(0x12, 0, ALT), press(0x70)},
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // EXPECT lets the loop go on after a mismatch, so one run reports all failing rows, each
        // under its name from the trace.
        EXPECT_EQ(bytesOf(row.events), row.bytes);
    }
}

// Every key of a sequence or a control byte of its own: held, it comes as
// many times as the console says, and it drops a first half of a surrogate
// pair waiting before it.
TEST(ConsoleKeys, EachNamedKeyComesAsOftenAsItIsHeld) {
    const struct {
        const char* name;
        ConsoleKey key;
        // The bytes of a single press; the held case below expects them three times over.
        std::string bytes;
    } keys[] = {
        {"Up", press(0x26), "\x1b[A"},
        {"Down", press(0x28), "\x1b[B"},
        {"Right", press(0x27), "\x1b[C"},
        {"Left", press(0x25), "\x1b[D"},
        {"Home", press(0x24), "\x1b[H"},
        {"End", press(0x23), "\x1b[F"},
        {"Insert", press(0x2d), "\x1b[2~"},
        {"Delete", press(0x2e), "\x1b[3~"},
        {"Page Up", press(0x21), "\x1b[5~"},
        {"Page Down", press(0x22), "\x1b[6~"},
        {"Backspace", press(0x08, u'\b'), "\x7f"},
        {"Escape", press(0x1b, u'\x1b'), "\x1b"},
        {"Shift-Tab", press(0x09, u'\t', SHIFT), "\x1b[Z"},
    };
    for (const auto& key : keys) {
        SCOPED_TRACE(key.name);
        // The table is const and press sets the count to 1, so the count is raised on a copy.
        ConsoleKey held = key.key;
        held.repeat = 3;
        EXPECT_EQ(bytesOf({held}), key.bytes + key.bytes + key.bytes);
        // The second half after the key shows whether the first was really dropped: had it been
        // kept, the four bytes of U+1F600 would follow the key's own.
        EXPECT_EQ(bytesOf({press(0, u'\xd83d'), key.key, press(0, u'\xde00')}), key.bytes);
    }
}

// The keys of the README's table, pressed at a console, come to the same
// commands as at a terminal.
TEST(ConsoleKeys, EditingKeysComeToTheirCommands) {
    struct Case {
        const char* name;
        ConsoleKey key;
        Command command;
    };
    // Some commands are reached by different routes: Home by its own key and by right Ctrl-A,
    // where no character is given and the control byte must be worked out from the letter.
    const std::vector<Case> cases = {
        {"Left", press(0x25), Command::Left},
        {"Ctrl-Left", press(0x25, 0, CTRL), Command::WordLeft},
        {"Alt-Right", press(0x27, 0, ALT), Command::WordRight},
        {"Home", press(0x24), Command::Home},
        {"End", press(0x23), Command::End},
        {"Delete", press(0x2e), Command::DeleteForward},
        {"Backspace", press(0x08, u'\b'), Command::DeleteBack},
        {"Alt-Backspace", press(0x08, u'\b', ALT), Command::KillWordBack},
        {"Alt-B", press('B', u'b', ALT), Command::WordLeft},
        {"Alt-D", press('D', u'd', ALT), Command::KillWordForward},
        {"Ctrl-W", press('W', u'\x17', CTRL), Command::KillToSpace},
        {"Ctrl-Y", press('Y', u'\x19', CTRL), Command::Yank},
        {"Ctrl-underscore", press(0xbd, u'\x1f', CTRL | SHIFT), Command::Undo},
        {"Up", press(0x26), Command::Previous},
        {"Down", press(0x28), Command::Next},
        {"Ctrl-R", press('R', 0, CTRL), Command::SearchBack},
        {"Tab", press(0x09, u'\t'), Command::CompleteWord},
        {"Enter", press(0x0d, u'\r'), Command::Accept},
        {"Ctrl-C", press('C', u'\x03', CTRL), Command::Interrupt},
        {"Ctrl-D", press('D', u'\x04', CTRL), Command::DeleteOrEnd},
        {"Ctrl-Z", press('Z', u'\x1a', CTRL), Command::Suspend},
        {"right Ctrl-Left", press(0x25, 0, RIGHT_CTRL), Command::WordLeft},
        {"right Ctrl-A", press('A', 0, RIGHT_CTRL), Command::Home},
        {"right Alt-F", press('F', u'f', RIGHT_ALT), Command::WordRight},
        {"right Alt-Backspace", press(0x08, u'\b', RIGHT_ALT), Command::KillWordBack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::optional<Command>> commands = commandsOf(bytesOf({c.key}));
        // Exactly one key must come out: Alt-B's two bytes may not be read as Escape and then b.
        // ASSERT leaves the test here, because indexing an empty vector below would be undefined;
        // the cases after a failing one are then not run.
        ASSERT_EQ(commands.size(), 1U);
        // An empty optional equals no command, so a key that the table doesn't bind fails here
        // too.
        EXPECT_EQ(commands[0], c.command);
    }
}

}  // namespace
