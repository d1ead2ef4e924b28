// The key table: which edit command each key stands for, as in GNU
// readline's emacs mode. There are no modes; a key not in the table does
// nothing.
#pragma once

#include <cstdint>
#include <optional>

#include "editor/keys.h"

namespace editor {

enum class Command : std::uint8_t {
    Insert,           // the key's character goes in before the cursor
    Paste,            // a pasted character goes in before the cursor (see line.h)
    Accept,           // Enter: the line is done
    Left,             // one character back
    Right,            // one character on
    Home,             // to the start of the line
    End,              // to its end
    WordLeft,         // back to the start of this word or the one before
    WordRight,        // on to the end of this word or the next
    DeleteBack,       // the character before the cursor
    DeleteForward,    // the character under the cursor
    DeleteOrEnd,      // Ctrl-D: the character under the cursor; at an empty line, the end
    KillToEnd,        // from the cursor to the end of the line
    KillToStart,      // from the start of the line to the cursor
    KillToSpace,      // back to white space
    KillWordForward,  // on to the end of a word
    KillWordBack,     // back to the start of a word
    Yank,             // the last kill goes in before the cursor
    Transpose,        // swaps the characters either side of the cursor
    Undo,             // takes back the last change
    ClearScreen,      // clears the screen and draws the line at its top
    SearchBack,       // incremental search of the history, towards older lines
    SearchForward,    // the same towards newer ones
    Abort,            // Ctrl-G: ends a search, the line as it was before it
    Previous,         // the history line before this one
    Next,             // the one after
    First,            // the oldest history line
    Last,             // the line being typed
    CompleteWord,     // Tab
    Interrupt,        // Ctrl-C: the line is taken back
    Suspend,          // Ctrl-Z
    Quit,             // Ctrl-backslash
};

// The command `key` stands for; none when the key is in no table. A pasted
// character is pasted, but a pasted line end, which is Enter; a printable
// one inserts itself. A control key with Alt
// (Esc typed before it) that has no binding of its own stands for the key
// without Alt.
std::optional<Command> commandOf(const Key& key);

}  // namespace editor
