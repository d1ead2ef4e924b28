// The key table.
#include "editor/bindings.h"

namespace editor {

namespace {

// One row of the key table. For a named key the code is left at 0 and not looked at, since the
// index files such a key by its name and Alt alone.
struct Binding {
    KeyName name;
    char32_t code;  // KeyName::Character: the character
    bool alt;
    Command command;
};

// Keeps the low five bits, which is the byte a terminal sends for Ctrl with that key: 'B' is 0x42
// and gives 0x02, '_' is 0x5f and gives 0x1f.
constexpr char32_t control(char c) {
    return static_cast<char32_t>(c & 0x1f);
}

constexpr KeyName CH = KeyName::Character;

// Each pair of key and Alt belongs here once, as a later row would replace an earlier one in the
// index without notice. Letters with Alt are listed in both cases because the lookup does not fold
// case.
constexpr Binding TABLE[] = {
    {CH, '\r', false, Command::Accept},
    {CH, '\n', false, Command::Accept},
    {KeyName::Left, 0, false, Command::Left},
    {CH, control('B'), false, Command::Left},
    {KeyName::Right, 0, false, Command::Right},
    {CH, control('F'), false, Command::Right},
    {KeyName::Home, 0, false, Command::Home},
    {CH, control('A'), false, Command::Home},
    {KeyName::End, 0, false, Command::End},
    {CH, control('E'), false, Command::End},
    {KeyName::Left, 0, true, Command::WordLeft},
    {CH, 'b', true, Command::WordLeft},
    {CH, 'B', true, Command::WordLeft},
    {KeyName::Right, 0, true, Command::WordRight},
    {CH, 'f', true, Command::WordRight},
    {CH, 'F', true, Command::WordRight},
    {CH, 0x7f, false, Command::DeleteBack},
    {CH, control('H'), false, Command::DeleteBack},
    {KeyName::Delete, 0, false, Command::DeleteForward},
    {CH, control('D'), false, Command::DeleteOrEnd},
    {CH, control('K'), false, Command::KillToEnd},
    {CH, control('U'), false, Command::KillToStart},
    {CH, control('W'), false, Command::KillToSpace},
    {CH, 'd', true, Command::KillWordForward},
    {CH, 'D', true, Command::KillWordForward},
    {CH, 0x7f, true, Command::KillWordBack},
    {CH, control('H'), true, Command::KillWordBack},
    {CH, control('Y'), false, Command::Yank},
    {CH, control('T'), false, Command::Transpose},
    {CH, control('_'), false, Command::Undo},
    {CH, control('L'), false, Command::ClearScreen},
    {CH, control('R'), false, Command::SearchBack},
    {CH, control('S'), false, Command::SearchForward},
    {CH, control('G'), false, Command::Abort},
    {KeyName::Up, 0, false, Command::Previous},
    {CH, control('P'), false, Command::Previous},
    {KeyName::Down, 0, false, Command::Next},
    {CH, control('N'), false, Command::Next},
    {CH, '<', true, Command::First},
    {CH, '>', true, Command::Last},
    {CH, '\t', false, Command::CompleteWord},
    {CH, control('C'), false, Command::Interrupt},
    {CH, control('Z'), false, Command::Suspend},
    {CH, control('\\'), false, Command::Quit},
};

// The table by key, for a lookup in constant time: characters of ASCII,
// and the named keys, each without and with Alt.
struct Index {
    std::optional<Command> ascii[2][128];
    // Sized by CursorReport, which must stay the highest KeyName, or a name after it would index
    // past the end.
    std::optional<Command> named[2][static_cast<int>(KeyName::CursorReport) + 1];
};

// Built during compilation, so a character row with a code of 128 or more fails to compile instead
// of writing outside the array.
constexpr Index INDEX = [] {
    Index index{};
    for (const Binding& binding : TABLE) {
        const int alt = binding.alt ? 1 : 0;
        if (binding.name == KeyName::Character) {
            index.ascii[alt][binding.code] = binding.command;
        } else {
            index.named[alt][static_cast<int>(binding.name)] = binding.command;
        }
    }
    return index;
}();

}  // namespace

// The order of the tests matters: each one narrows what reaches the table below it. An empty
// result means that the key does nothing.
std::optional<Command> commandOf(const Key& key) {
    const bool printable = key.code >= ' ' && (key.code < 0x7f || key.code > 0x9f);
    const int alt = key.alt ? 1 : 0;
    if (key.name != KeyName::Character) {
        return INDEX.named[alt][static_cast<int>(key.name)];
    }
    // Comes before the table so that control characters in a paste are text: a pasted tab gives
    // Paste, not CompleteWord, and a pasted 0x03 does not interrupt.
    if (key.pasted) {
        return key.code == '\r' || key.code == '\n' ? Command::Accept : Command::Paste;
    }
    if (printable && !key.alt) {
        return Command::Insert;
    }
    // What is left from 0x80 up is a control character or has Alt; it must stop here, as the index
    // holds 128 codes.
    if (key.code >= 0x80) {
        return std::nullopt;
    }
    // Esc then a control key of no Alt binding is that key, so that a stray
    // Esc traps none of them (Ctrl-C, Ctrl-D, Enter, Ctrl-Z); Esc then a
    // printable key of none is nothing, as readline has it.
    const std::optional<Command> command = INDEX.ascii[alt][key.code];
    // Alt with Ctrl-H has a row of its own and stays KillWordBack, while Alt with Ctrl-C finds
    // none and falls back to Interrupt.
    if (!command && key.alt && !printable) {
        return INDEX.ascii[0][key.code];
    }
    return command;
}

}  // namespace editor
